"""MetaTrader5: the terminal's Python interface, here for the simulated terminal.

The functions, records and constants follow the public interface; every call goes to the
terminal process whose folder initialize() names, over the local socket in that folder. Rates and
ticks come back as lists of named records that can also be read by field name.
"""
import calendar
import datetime as _dt
import os
import sys

from . import _client, _faults
from ._types import (AccountInfo, OrderCheckResult, OrderSendResult, Rate, RecordArray, SymbolInfo, TerminalInfo,
                     Tick, TradeDeal, TradeOrder, TradePosition, TradeRequest, make)

__version__ = "5.0.4410"
__author__ = "Kestrelvane"

# Result codes of last_error().
RES_S_OK = 1
RES_E_FAIL = -1
RES_E_INVALID_PARAMS = -2
RES_E_NO_MEMORY = -3
RES_E_NOT_FOUND = -4
RES_E_INVALID_VERSION = -5
RES_E_AUTH_FAILED = -6
RES_E_UNSUPPORTED = -7
RES_E_AUTO_TRADING_DISABLED = -8
RES_E_INTERNAL_FAIL = -10000
RES_E_INTERNAL_FAIL_SEND = -10001
RES_E_INTERNAL_FAIL_RECEIVE = -10002
RES_E_INTERNAL_FAIL_INIT = -10003
RES_E_INTERNAL_FAIL_CONNECT = -10004
RES_E_INTERNAL_FAIL_TIMEOUT = -10005

TIMEFRAME_M1 = 1
TIMEFRAME_M2 = 2
TIMEFRAME_M3 = 3
TIMEFRAME_M4 = 4
TIMEFRAME_M5 = 5
TIMEFRAME_M6 = 6
TIMEFRAME_M10 = 10
TIMEFRAME_M12 = 12
TIMEFRAME_M15 = 15
TIMEFRAME_M20 = 20
TIMEFRAME_M30 = 30
TIMEFRAME_H1 = 1 | 0x4000
TIMEFRAME_H2 = 2 | 0x4000
TIMEFRAME_H3 = 3 | 0x4000
TIMEFRAME_H4 = 4 | 0x4000
TIMEFRAME_H6 = 6 | 0x4000
TIMEFRAME_H8 = 8 | 0x4000
TIMEFRAME_H12 = 12 | 0x4000
TIMEFRAME_D1 = 24 | 0x4000
TIMEFRAME_W1 = 1 | 0x8000
TIMEFRAME_MN1 = 1 | 0xC000

COPY_TICKS_ALL = -1
COPY_TICKS_INFO = 1
COPY_TICKS_TRADE = 2

TICK_FLAG_BID = 0x02
TICK_FLAG_ASK = 0x04
TICK_FLAG_LAST = 0x08
TICK_FLAG_VOLUME = 0x10
TICK_FLAG_BUY = 0x20
TICK_FLAG_SELL = 0x40

POSITION_TYPE_BUY = 0
POSITION_TYPE_SELL = 1
POSITION_REASON_CLIENT = 0
POSITION_REASON_MOBILE = 1
POSITION_REASON_WEB = 2
POSITION_REASON_EXPERT = 3

ORDER_TYPE_BUY = 0
ORDER_TYPE_SELL = 1
ORDER_TYPE_BUY_LIMIT = 2
ORDER_TYPE_SELL_LIMIT = 3
ORDER_TYPE_BUY_STOP = 4
ORDER_TYPE_SELL_STOP = 5
ORDER_TYPE_BUY_STOP_LIMIT = 6
ORDER_TYPE_SELL_STOP_LIMIT = 7
ORDER_TYPE_CLOSE_BY = 8

ORDER_STATE_STARTED = 0
ORDER_STATE_PLACED = 1
ORDER_STATE_CANCELED = 2
ORDER_STATE_PARTIAL = 3
ORDER_STATE_FILLED = 4
ORDER_STATE_REJECTED = 5
ORDER_STATE_EXPIRED = 6
ORDER_STATE_REQUEST_ADD = 7
ORDER_STATE_REQUEST_MODIFY = 8
ORDER_STATE_REQUEST_CANCEL = 9

ORDER_FILLING_FOK = 0
ORDER_FILLING_IOC = 1
ORDER_FILLING_RETURN = 2
ORDER_FILLING_BOC = 3

ORDER_TIME_GTC = 0
ORDER_TIME_DAY = 1
ORDER_TIME_SPECIFIED = 2
ORDER_TIME_SPECIFIED_DAY = 3

ORDER_REASON_CLIENT = 0
ORDER_REASON_MOBILE = 1
ORDER_REASON_WEB = 2
ORDER_REASON_EXPERT = 3
ORDER_REASON_SL = 4
ORDER_REASON_TP = 5
ORDER_REASON_SO = 6

DEAL_TYPE_BUY = 0
DEAL_TYPE_SELL = 1
DEAL_TYPE_BALANCE = 2
DEAL_TYPE_CREDIT = 3
DEAL_TYPE_CHARGE = 4
DEAL_TYPE_CORRECTION = 5
DEAL_TYPE_BONUS = 6
DEAL_TYPE_COMMISSION = 7
DEAL_TYPE_COMMISSION_DAILY = 8
DEAL_TYPE_COMMISSION_MONTHLY = 9
DEAL_TYPE_COMMISSION_AGENT_DAILY = 10
DEAL_TYPE_COMMISSION_AGENT_MONTHLY = 11
DEAL_TYPE_INTEREST = 12
DEAL_TYPE_BUY_CANCELED = 13
DEAL_TYPE_SELL_CANCELED = 14
DEAL_DIVIDEND = 15
DEAL_DIVIDEND_FRANKED = 16
DEAL_TAX = 17

DEAL_ENTRY_IN = 0
DEAL_ENTRY_OUT = 1
DEAL_ENTRY_INOUT = 2
DEAL_ENTRY_OUT_BY = 3

DEAL_REASON_CLIENT = 0
DEAL_REASON_MOBILE = 1
DEAL_REASON_WEB = 2
DEAL_REASON_EXPERT = 3
DEAL_REASON_SL = 4
DEAL_REASON_TP = 5
DEAL_REASON_SO = 6
DEAL_REASON_ROLLOVER = 7
DEAL_REASON_VMARGIN = 8
DEAL_REASON_SPLIT = 9

TRADE_ACTION_DEAL = 1
TRADE_ACTION_PENDING = 5
TRADE_ACTION_SLTP = 6
TRADE_ACTION_MODIFY = 7
TRADE_ACTION_REMOVE = 8
TRADE_ACTION_CLOSE_BY = 10

SYMBOL_CALC_MODE_FOREX = 0
SYMBOL_CALC_MODE_FUTURES = 1
SYMBOL_CALC_MODE_CFD = 2
SYMBOL_CALC_MODE_CFDINDEX = 3
SYMBOL_CALC_MODE_CFDLEVERAGE = 4
SYMBOL_CALC_MODE_FOREX_NO_LEVERAGE = 5

SYMBOL_TRADE_MODE_DISABLED = 0
SYMBOL_TRADE_MODE_LONGONLY = 1
SYMBOL_TRADE_MODE_SHORTONLY = 2
SYMBOL_TRADE_MODE_CLOSEONLY = 3
SYMBOL_TRADE_MODE_FULL = 4

SYMBOL_TRADE_EXECUTION_REQUEST = 0
SYMBOL_TRADE_EXECUTION_INSTANT = 1
SYMBOL_TRADE_EXECUTION_MARKET = 2
SYMBOL_TRADE_EXECUTION_EXCHANGE = 3

SYMBOL_FILLING_FOK = 1
SYMBOL_FILLING_IOC = 2

SYMBOL_ORDER_MARKET = 1
SYMBOL_ORDER_LIMIT = 2
SYMBOL_ORDER_STOP = 4
SYMBOL_ORDER_STOP_LIMIT = 8
SYMBOL_ORDER_SL = 16
SYMBOL_ORDER_TP = 32
SYMBOL_ORDER_CLOSEBY = 64

SYMBOL_EXPIRATION_GTC = 1
SYMBOL_EXPIRATION_DAY = 2
SYMBOL_EXPIRATION_SPECIFIED = 4
SYMBOL_EXPIRATION_SPECIFIED_DAY = 8

ACCOUNT_TRADE_MODE_DEMO = 0
ACCOUNT_TRADE_MODE_CONTEST = 1
ACCOUNT_TRADE_MODE_REAL = 2

ACCOUNT_STOPOUT_MODE_PERCENT = 0
ACCOUNT_STOPOUT_MODE_MONEY = 1

ACCOUNT_MARGIN_MODE_RETAIL_NETTING = 0
ACCOUNT_MARGIN_MODE_EXCHANGE = 1
ACCOUNT_MARGIN_MODE_RETAIL_HEDGING = 2

TRADE_RETCODE_REQUOTE = 10004
TRADE_RETCODE_REJECT = 10006
TRADE_RETCODE_CANCEL = 10007
TRADE_RETCODE_PLACED = 10008
TRADE_RETCODE_DONE = 10009
TRADE_RETCODE_DONE_PARTIAL = 10010
TRADE_RETCODE_ERROR = 10011
TRADE_RETCODE_TIMEOUT = 10012
TRADE_RETCODE_INVALID = 10013
TRADE_RETCODE_INVALID_VOLUME = 10014
TRADE_RETCODE_INVALID_PRICE = 10015
TRADE_RETCODE_INVALID_STOPS = 10016
TRADE_RETCODE_TRADE_DISABLED = 10017
TRADE_RETCODE_MARKET_CLOSED = 10018
TRADE_RETCODE_NO_MONEY = 10019
TRADE_RETCODE_PRICE_CHANGED = 10020
TRADE_RETCODE_PRICE_OFF = 10021
TRADE_RETCODE_INVALID_EXPIRATION = 10022
TRADE_RETCODE_ORDER_CHANGED = 10023
TRADE_RETCODE_TOO_MANY_REQUESTS = 10024
TRADE_RETCODE_NO_CHANGES = 10025
TRADE_RETCODE_SERVER_DISABLES_AT = 10026
TRADE_RETCODE_CLIENT_DISABLES_AT = 10027
TRADE_RETCODE_LOCKED = 10028
TRADE_RETCODE_FROZEN = 10029
TRADE_RETCODE_INVALID_FILL = 10030
TRADE_RETCODE_CONNECTION = 10031
TRADE_RETCODE_ONLY_REAL = 10032
TRADE_RETCODE_LIMIT_ORDERS = 10033
TRADE_RETCODE_LIMIT_VOLUME = 10034
TRADE_RETCODE_INVALID_ORDER = 10035
TRADE_RETCODE_POSITION_CLOSED = 10036
TRADE_RETCODE_INVALID_CLOSE_VOLUME = 10038
TRADE_RETCODE_CLOSE_ORDER_EXIST = 10039
TRADE_RETCODE_LIMIT_POSITIONS = 10040
TRADE_RETCODE_REJECT_CANCEL = 10041
TRADE_RETCODE_LONG_ONLY = 10042
TRADE_RETCODE_SHORT_ONLY = 10043
TRADE_RETCODE_CLOSE_ONLY = 10044
TRADE_RETCODE_FIFO_CLOSE = 10045
TRADE_RETCODE_HEDGE_PROHIBITED = 10046

_FAIL = object()
_conn = None
_folder = None
_last_error = (RES_S_OK, "Success")

# Controls of the script's own terminal folder apply from the moment the module is imported.
_faults.install(_faults.terminal_folder_from_argv(sys.argv), sys.argv)


def _set_error(code, message):
    global _last_error
    _last_error = (code, message)


def _drop():
    global _conn
    if _conn is not None:
        _conn.close()
    _conn = None


def _call(fn, **args):
    if _conn is None:
        _set_error(RES_E_INTERNAL_FAIL_CONNECT, "No IPC connection")
        return _FAIL
    try:
        ok, value = _conn.call(fn, args)
    except _client.Timeout:
        _set_error(RES_E_INTERNAL_FAIL_TIMEOUT, "IPC timeout")
        return _FAIL
    except _client.Broken:
        _drop()
        _set_error(RES_E_INTERNAL_FAIL_CONNECT, "No IPC connection")
        return _FAIL
    if ok:
        _set_error(RES_S_OK, "Success")
        return value
    _set_error(*value)
    return _FAIL


def _seconds(value):
    if isinstance(value, _dt.datetime):
        if value.tzinfo is None:
            return calendar.timegm(value.timetuple())
        return int(value.timestamp())
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return int(value)
    raise TypeError("a datetime or a number of seconds is required")


def last_error():
    """(code, description) of the last call."""
    return _last_error


def initialize(path=None, *, login=None, password=None, server=None, timeout=None, portable=False):
    """Connects to the terminal whose terminal64.exe `path` names. The simulated terminal must be
    running already; it is never started from here."""
    global _conn, _folder
    if path is None:
        path = os.path.join(_folder, "terminal64.exe") if _folder else None
    if not isinstance(path, str) or os.path.basename(path.strip()).lower() != "terminal64.exe" or \
            not os.path.isfile(path.strip()):
        _set_error(RES_E_INTERNAL_FAIL_INIT, "IPC initialize failed, MetaTrader 5 x64 not found")
        return False
    folder = os.path.dirname(os.path.abspath(path.strip()))
    _faults.install(folder, sys.argv)
    _drop()
    try:
        _conn = _client.Connection(folder, 60000 if timeout is None else int(timeout))
    except (_client.NotRunning, _client.Timeout):
        _set_error(RES_E_INTERNAL_FAIL_TIMEOUT, "IPC timeout")
        return False
    _folder = folder
    args = {}
    if login is not None:
        args = {"login": int(login), "password": password, "server": server}
    if _call("initialize", **args) is _FAIL:
        _drop()
        return False
    return True


def login(login, password=None, server=None, timeout=60000):
    """Connects the terminal to a trade account; without a password, the one the terminal saved."""
    return _call("login", login=int(login), password=password, server=server, timeout=timeout) is True


def shutdown():
    _drop()
    _set_error(RES_S_OK, "Success")
    return None


def version():
    v = _call("version")
    return None if v is _FAIL else tuple(v)


def terminal_info():
    v = _call("terminal_info")
    return None if v is _FAIL else make(TerminalInfo, v)


def account_info():
    v = _call("account_info")
    return None if v is _FAIL else make(AccountInfo, v)


def symbols_total():
    v = _call("symbols_total")
    return None if v is _FAIL else v


def symbols_get(group=None):
    v = _call("symbols_get", **({} if group is None else {"group": group}))
    return None if v is _FAIL else tuple(make(SymbolInfo, s) for s in v)


def symbol_info(symbol):
    v = _call("symbol_info", symbol=symbol)
    return None if v is _FAIL else make(SymbolInfo, v)


def symbol_info_tick(symbol):
    v = _call("symbol_info_tick", symbol=symbol)
    return None if v is _FAIL else make(Tick, v)


def symbol_select(symbol, enable=True):
    v = _call("symbol_select", symbol=symbol, enable=bool(enable))
    return v is True


def market_book_add(symbol):
    _set_error(RES_E_UNSUPPORTED, "Market depth is not available")
    return False


def market_book_get(symbol):
    _set_error(RES_E_UNSUPPORTED, "Market depth is not available")
    return None


def market_book_release(symbol):
    _set_error(RES_E_UNSUPPORTED, "Market depth is not available")
    return False


def _rates(fn, **args):
    v = _call(fn, **args)
    return None if v is _FAIL else RecordArray(Rate(*row) for row in v)


def copy_rates_from(symbol, timeframe, date_from, count):
    return _rates("copy_rates_from", symbol=symbol, timeframe=int(timeframe), date_from=_seconds(date_from),
                  count=int(count))


def copy_rates_from_pos(symbol, timeframe, start_pos, count):
    return _rates("copy_rates_from_pos", symbol=symbol, timeframe=int(timeframe), start_pos=int(start_pos),
                  count=int(count))


def copy_rates_range(symbol, timeframe, date_from, date_to):
    return _rates("copy_rates_range", symbol=symbol, timeframe=int(timeframe), date_from=_seconds(date_from),
                  date_to=_seconds(date_to))


def _ticks(fn, **args):
    v = _call(fn, **args)
    return None if v is _FAIL else RecordArray(Tick(*row) for row in v)


def copy_ticks_from(symbol, date_from, count, flags):
    return _ticks("copy_ticks_from", symbol=symbol, date_from=_seconds(date_from), count=int(count), flags=int(flags))


def copy_ticks_range(symbol, date_from, date_to, flags):
    return _ticks("copy_ticks_range", symbol=symbol, date_from=_seconds(date_from), date_to=_seconds(date_to),
                  flags=int(flags))


def _filters(symbol=None, group=None, ticket=None, position=None):
    out = {}
    if symbol is not None:
        out["symbol"] = symbol
    if group is not None:
        out["group"] = group
    if ticket is not None:
        out["ticket"] = int(ticket)
    if position is not None:
        out["position"] = int(position)
    return out


def orders_total():
    v = _call("orders_total")
    return None if v is _FAIL else v


def orders_get(symbol=None, group=None, ticket=None):
    v = _call("orders_get", **_filters(symbol, group, ticket))
    return None if v is _FAIL else tuple(make(TradeOrder, o) for o in v)


def positions_total():
    v = _call("positions_total")
    return None if v is _FAIL else v


def positions_get(symbol=None, group=None, ticket=None):
    v = _call("positions_get", **_filters(symbol, group, ticket))
    return None if v is _FAIL else tuple(make(TradePosition, p) for p in v)


def _window(date_from, date_to):
    out = {}
    if date_from is not None:
        out["date_from"] = _seconds(date_from)
    if date_to is not None:
        out["date_to"] = _seconds(date_to)
    return out


def history_orders_total(date_from, date_to):
    v = _call("history_orders_total", **_window(date_from, date_to))
    return None if v is _FAIL else v


def history_orders_get(date_from=None, date_to=None, group=None, ticket=None, position=None):
    v = _call("history_orders_get", **_window(date_from, date_to), **_filters(None, group, ticket, position))
    return None if v is _FAIL else tuple(make(TradeOrder, o) for o in v)


def history_deals_total(date_from, date_to):
    v = _call("history_deals_total", **_window(date_from, date_to))
    return None if v is _FAIL else v


def history_deals_get(date_from=None, date_to=None, group=None, ticket=None, position=None):
    v = _call("history_deals_get", **_window(date_from, date_to), **_filters(None, group, ticket, position))
    return None if v is _FAIL else tuple(make(TradeDeal, d) for d in v)


def order_calc_margin(action, symbol, volume, price):
    v = _call("order_calc_margin", action=int(action), symbol=symbol, volume=float(volume), price=float(price))
    return None if v is _FAIL else v


def order_calc_profit(action, symbol, volume, price_open, price_close):
    v = _call("order_calc_profit", action=int(action), symbol=symbol, volume=float(volume),
              price_open=float(price_open), price_close=float(price_close))
    return None if v is _FAIL else v


_REQUEST_KEYS = set(TradeRequest._fields)


def _request(request):
    if not isinstance(request, dict):
        _set_error(RES_E_INVALID_PARAMS, "Invalid arguments")
        return None
    out = {}
    for key, value in request.items():
        if key not in _REQUEST_KEYS:
            _set_error(RES_E_INVALID_PARAMS, 'Invalid "%s" argument' % key)
            return None
        if key == "expiration" and value is not None:
            value = _seconds(value)
        out[key] = value
    return out


def _request_record(sent):
    return TradeRequest(*(sent.get(f, "" if f in ("symbol", "comment") else 0) for f in TradeRequest._fields))


def order_check(request):
    sent = _request(request)
    if sent is None:
        return None
    v = _call("order_check", request=sent)
    if v is _FAIL:
        return None
    v = dict(v)
    v["request"] = _request_record(sent)
    return make(OrderCheckResult, v)


def order_send(request):
    sent = _request(request)
    if sent is None:
        return None
    v = _call("order_send", request=sent)
    if v is _FAIL:
        return None
    v = dict(v)
    v["request"] = _request_record(sent)
    return make(OrderSendResult, v)
