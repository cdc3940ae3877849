"""Pieces shared by the connector scripts: output lines, the terminal's account identity and the
value cleaning that keeps every answer inside what the dashboard accepts.

Standard library only; the MetaTrader5 module is imported by load_mt5().
"""
import json
import math
import os
import sys
import time
import traceback

SOURCE_SESSION = "MT5 session read-only"
SOURCE_ACCOUNT = "MT5 account history (not internal ledger)"
MAX_SAFE = 9007199254740991

TIMEFRAME_NAMES = ("M1", "M2", "M3", "M4", "M5", "M6", "M10", "M12", "M15", "M20", "M30", "H1", "H2", "H3", "H4",
                   "H6", "H8", "H12", "D1", "W1", "MN1")


class Refusal(Exception):
    """Ends a request with ok false and an error code."""

    def __init__(self, code):
        super().__init__(code)
        self.code = code


def now_ms():
    return time.time_ns() // 1_000_000


def emit(obj):
    """One JSON line on standard output, flushed."""
    sys.stdout.write(json.dumps(obj, separators=(",", ":"), allow_nan=False) + "\n")
    sys.stdout.flush()


def diag(message):
    sys.stderr.write(message.rstrip("\n") + "\n")
    sys.stderr.flush()


def diag_exception(where):
    diag("%s: %s" % (where, traceback.format_exc()))


def load_mt5():
    """The MetaTrader5 module, or None when it is not installed."""
    try:
        import MetaTrader5
    except ImportError:
        return None
    return MetaTrader5


def timeframe_value(mt5, name):
    if name not in TIMEFRAME_NAMES:
        return None
    return getattr(mt5, "TIMEFRAME_" + name, None)


def number(value):
    """A finite float, or None."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        try:
            value = float(value)
        except (TypeError, ValueError):
            return None
    value = float(value)
    return value if math.isfinite(value) else None


def num0(value):
    """A finite float, 0.0 where there is none (fields that must be numbers)."""
    v = number(value)
    return 0.0 if v is None else v


def count(value, low=0):
    """A non-negative safe integer, or `low` where the value is not one."""
    try:
        v = int(value)
    except (TypeError, ValueError, OverflowError):
        return low
    return v if low <= v <= MAX_SAFE else low


def is_control(ch):
    o = ord(ch)
    return o <= 0x1F or 0x7F <= o <= 0x9F


def clean_text(value, max_bytes=128):
    """Text without control characters, cut to `max_bytes` of UTF-8 at a character boundary."""
    text = "" if value is None else str(value)
    text = "".join(" " if is_control(c) else c for c in text)
    data = text.encode("utf-8")
    if len(data) <= max_bytes:
        return text
    return data[:max_bytes].decode("utf-8", errors="ignore")


def is_text_field(value):
    """1 to 128 bytes, no surrounding white space, no control characters."""
    if not isinstance(value, str) or not value or value != value.strip():
        return False
    if len(value.encode("utf-8")) > 128:
        return False
    return not any(is_control(c) for c in value)


def environment(trade_mode):
    if trade_mode == 0:
        return "Demo"
    if trade_mode == 2:
        return "Real"
    return "Unknown"


def permission(flag):
    if flag is True:
        return "allowed"
    if flag is False:
        return "denied"
    return "unknown"


def company_of(account, terminal):
    for source in (account, terminal):
        text = getattr(source, "company", None)
        if isinstance(text, str) and text.strip():
            return clean_text(text, 256)
    return "Unknown"


def projection(terminal_path, account, terminal):
    """The eight identity keys of the account the terminal is logged in to."""
    connected = bool(terminal is not None and terminal.connected)
    env = environment(account.trade_mode)
    return {
        "terminalPath": terminal_path,
        "login": int(account.login),
        "server": clean_text(account.server, 256),
        "company": company_of(account, terminal),
        "currency": clean_text(account.currency, 64),
        "accountEnvironment": env,
        "demo": env == "Demo",
        "connectionStatus": "connected" if connected else "disconnected",
    }


def full_identity(terminal_path, account, terminal):
    """The identity of the one-shot session scripts: the projection with money and permissions."""
    ident = projection(terminal_path, account, terminal)
    ident.update({
        "tradingAllowed": False,
        "balance": num0(account.balance),
        "equity": num0(account.equity),
        "margin": max(num0(account.margin), 0.0),
        "marginFree": num0(account.margin_free),
        "accountTradeAllowed": permission(account.trade_allowed),
        "accountTradeExpert": permission(account.trade_expert),
        "terminalTradeAllowed": permission(terminal.trade_allowed if terminal is not None else None),
    })
    return ident


def connect(mt5, path):
    if not mt5.initialize(path=path):
        diag("connector: initialize failed: %r" % (mt5.last_error(),))
        raise Refusal("terminal_init_failed")


def connected_identity(mt5, path):
    """The full identity of the logged-in account of a connected terminal."""
    terminal = mt5.terminal_info()
    if terminal is None:
        raise Refusal("terminal_info_unavailable")
    account = mt5.account_info()
    if account is None:
        raise Refusal("account_unavailable")
    if not terminal.connected:
        raise Refusal("terminal_disconnected")
    return full_identity(path, account, terminal)


def terminal_folder(terminal_path):
    return os.path.dirname(terminal_path.strip())


def same_folder(a, b):
    try:
        return os.path.realpath(a) == os.path.realpath(b)
    except (TypeError, ValueError):
        return False


def run_one_shot(where, handler, args):
    """Runs a one-shot script's handler and prints its one JSON object; the exit code is 0 for an
    answer and 1 for a refusal."""
    mt5 = load_mt5()
    if mt5 is None:
        emit({"ok": False, "error": "mt5_package_missing"})
        return 1
    try:
        reply = handler(mt5, args)
    except Refusal as r:
        emit({"ok": False, "error": r.code})
        return 1
    except Exception:
        diag_exception(where)
        emit({"ok": False, "error": "connector_failed"})
        return 1
    finally:
        mt5.shutdown()
    emit(reply)
    return 0
