"""One-shot session script of one terminal. Prints one JSON object.

    session_connector.py TERMINAL_PATH EXPECTED_LOGIN     read the logged-in account's identity
    session_connector.py switch TERMINAL_PATH LOGIN SERVER  log in to a stored account
    session_connector.py probe TERMINAL_PATH                which account, connected or not
    session_connector.py inspect TERMINAL_PATH              account, connection, open items, portable
"""
import sys

from mt5_common import (MAX_SAFE, SOURCE_SESSION, Refusal, clean_text, connect, connected_identity, diag, full_identity,
                        is_text_field, now_ms, run_one_shot, same_folder)


def parse_login(text):
    if not isinstance(text, str) or not text.isdigit() or not text.isascii():
        raise Refusal("request_invalid")
    value = int(text)
    if not 1 <= value <= MAX_SAFE:
        raise Refusal("request_invalid")
    return value


def read_session(mt5, args):
    if len(args) != 2:
        raise Refusal("request_invalid")
    path, expected = args[0], parse_login(args[1])
    connect(mt5, path)
    identity = connected_identity(mt5, path)
    return {"ok": True, "tradingAllowed": False, "source": SOURCE_SESSION, "expectedLogin": expected,
            "identity": identity, "readTimeMsc": now_ms()}


def switch(mt5, args):
    if len(args) != 3 or not is_text_field(args[2]):
        raise Refusal("request_invalid")
    path, login, server = args[0], parse_login(args[1]), args[2]
    connect(mt5, path)
    terminal = mt5.terminal_info()
    account = mt5.account_info()
    already = (terminal is not None and terminal.connected and account is not None and account.login == login
               and account.server == server)
    if not already:
        if not mt5.login(login, server=server):
            diag("session connector: login refused: %r" % (mt5.last_error(),))
            raise Refusal("switch_not_applied")
    identity = connected_identity(mt5, path)
    return {"ok": True, "tradingAllowed": False, "source": SOURCE_SESSION, "switched": not already,
            "identity": identity, "readTimeMsc": now_ms()}


def observed(mt5, args):
    """Whatever the terminal of the one path argument shows: (path, terminal, account, answer)."""
    if len(args) != 1:
        raise Refusal("request_invalid")
    path = args[0]
    connect(mt5, path)
    terminal = mt5.terminal_info()
    account = mt5.account_info()
    answer = {
        "ok": True,
        "terminalPath": path,
        "login": int(account.login) if account is not None else None,
        "server": clean_text(account.server, 256) if account is not None else None,
        "connected": bool(terminal is not None and terminal.connected),
    }
    return path, terminal, account, answer


def probe(mt5, args):
    path, terminal, account, answer = observed(mt5, args)
    answer["identity"] = full_identity(path, account, terminal) if account is not None else None
    answer["readTimeMsc"] = now_ms()
    return answer


def inspect(mt5, args):
    path, terminal, account, answer = observed(mt5, args)
    positions = mt5.positions_total() if account is not None else None
    orders = mt5.orders_total() if account is not None else None
    answer["positions"] = positions if isinstance(positions, int) else None
    answer["orders"] = orders if isinstance(orders, int) else None
    answer["portable"] = bool(terminal is not None and same_folder(terminal.data_path, terminal.path))
    return answer


MODES = {"switch": switch, "probe": probe, "inspect": inspect}


def main():
    args = sys.argv[1:]
    mode = MODES.get(args[0]) if args else None
    if mode is None:
        return run_one_shot("session connector", read_session, args)
    return run_one_shot("session connector", mode, args[1:])


if __name__ == "__main__":
    sys.exit(main())
