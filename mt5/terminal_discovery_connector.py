"""One-shot discovery script of one terminal. Prints one JSON object.

    terminal_discovery_connector.py TERMINAL_PATH            the logged-in account, if connected
    terminal_discovery_connector.py accounts TERMINAL_PATH   the accounts the terminal remembers

The terminal keeps its remembered logins in config/accounts.json of its data folder: the terminal
folder itself for a portable installation (one with a bases folder), otherwise
$XDG_DATA_HOME/KestrelvaneSim/Terminal/<ID>, ID being the first 32 hexadecimal digits (upper
case) of the SHA-256 of the terminal folder's real path. Saved passwords are never read out.
"""
import hashlib
import json
import os
import sys

from mt5_common import (MAX_SAFE, SOURCE_SESSION, Refusal, connect, connected_identity, diag, is_text_field, now_ms,
                        run_one_shot, terminal_folder)

MAX_ACCOUNTS = 500


def discover(mt5, args):
    if len(args) != 1:
        raise Refusal("request_invalid")
    path = args[0]
    connect(mt5, path)
    return {"ok": True, "tradingAllowed": False, "source": SOURCE_SESSION,
            "identity": connected_identity(mt5, path), "readTimeMsc": now_ms()}


def appdata_root():
    base = os.environ.get("XDG_DATA_HOME", "")
    if not base.startswith("/"):
        base = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "KestrelvaneSim", "Terminal")


def account_store(path):
    """(source, file or None) of the terminal's remembered logins."""
    folder = terminal_folder(path)
    portable = os.path.join(folder, "config", "accounts.json")
    if os.path.isdir(os.path.join(folder, "bases")) and os.path.isfile(portable):
        return "portable", portable
    ident = hashlib.sha256(os.fsencode(os.path.realpath(folder))).hexdigest()[:32].upper()
    roaming = os.path.join(appdata_root(), ident, "config", "accounts.json")
    if os.path.isfile(roaming):
        return "appdata", roaming
    return "none", None


def stored_accounts(args):
    if len(args) != 1:
        raise Refusal("request_invalid")
    path = args[0]
    source, store = account_store(path)
    entries = []
    if store is not None:
        try:
            with open(store, "rb") as f:
                data = json.loads(f.read())
        except (OSError, ValueError):
            diag("discovery: the account store cannot be read")
            raise Refusal("stored_accounts_unreadable")
        raw = data.get("accounts") if isinstance(data, dict) else None
        seen = set()
        for e in raw if isinstance(raw, list) else []:
            if not isinstance(e, dict):
                continue
            login, server, last = e.get("login"), e.get("server"), e.get("lastSeenMsc")
            if isinstance(login, bool) or not isinstance(login, int) or not 1 <= login <= MAX_SAFE:
                continue
            if not is_text_field(server) or (login, server) in seen:
                continue
            if isinstance(last, bool) or not (last is None or (isinstance(last, int) and 0 <= last <= MAX_SAFE)):
                last = None
            seen.add((login, server))
            entries.append({"login": login, "server": server, "lastSeenMsc": last})
    # Most recently used first, never used last; the store's order otherwise.
    entries.sort(key=lambda e: -e["lastSeenMsc"] if e["lastSeenMsc"] is not None else 1)
    return {"ok": True, "terminalPath": path, "source": source, "accounts": entries[:MAX_ACCOUNTS]}


def main():
    args = sys.argv[1:]
    if args and args[0] == "accounts":
        return run_one_shot("discovery", lambda mt5, rest: stored_accounts(rest), args[1:])
    return run_one_shot("discovery", discover, args)


if __name__ == "__main__":
    sys.exit(main())
