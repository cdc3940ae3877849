"""What the trade scripts share: the connection to the terminal, the filling-mode choice, the trade
result as the host reads it, and the one reply line each script prints.

A script prints exactly one JSON object on standard output and nothing else. It says "sent": false
only while the request certainly has not been handed to the terminal; from order_send on, every
path reports "sent": true, whatever happens next.
"""
import math
import time

import mt5_common as common

# Trade-server return codes.
RETCODE_PLACED = 10008
RETCODE_DONE = 10009
RETCODE_DONE_PARTIAL = 10010
RETCODE_ERROR = 10011
RETCODE_TIMEOUT = 10012
RETCODE_INVALID_FILL = 10030
RETCODE_CONNECTION = 10031
# Codes after which the request may still be executing or its fate is not known.
RETCODES_IN_DOUBT = {0, RETCODE_PLACED, RETCODE_DONE, RETCODE_DONE_PARTIAL, RETCODE_ERROR, RETCODE_TIMEOUT,
                     RETCODE_CONNECTION}

# order_check refusals worth their own code; the others become "order_check_failed".
CHECK_ERRORS = {
    10013: "request_invalid",
    10014: "volume_invalid",
    10015: "price_invalid",
    10016: "stops_invalid",
    10017: "trade_disabled",
    10018: "market_closed",
    10019: "no_money",
    10022: "expiration_invalid",
    10026: "server_trade_disabled",
    10027: "terminal_trade_disabled",
    10030: "filling_invalid",
    10031: "no_connection",
    10033: "orders_limit",
    10034: "volume_limit",
    10035: "order_type_invalid",
}

# The symbol's allowed filling modes (symbol_info().filling_mode flags).
SYMBOL_FILLING_FOK = 1
SYMBOL_FILLING_IOC = 2

# How long a script may keep sending before it stops starting new requests; the host kills it at 20 s.
SEND_BUDGET_SECONDS = 15.0
_STARTED = time.monotonic()

DEVIATION_POINTS = 20

BUY_TYPES = {0, 2, 4, 6}  # buy, buy limit, buy stop, buy stop limit
PENDING_KINDS = {"buy_limit": 2, "sell_limit": 3, "buy_stop": 4, "sell_stop": 5}


class NotSent(common.Refusal):
    """Ends the script with its error code; "sent" in the reply tells whether order_send was reached."""


now_ms = common.now_ms


def budget_end():
    """The monotonic time past which a script starts nothing more: whatever it has done by then must
    still reach the host before the host's time limit."""
    return _STARTED + SEND_BUDGET_SECONDS


def number_arg(text):
    """A decimal argument, or None for "null"."""
    if text == "null":
        return None
    value = float(text)
    if not math.isfinite(value):
        raise ValueError(text)
    return value


def connect(mt5, context):
    """Initialises the terminal named by the context and checks it is signed in to that account."""
    if not isinstance(context, dict) or not isinstance(context.get("terminalPath"), str):
        raise NotSent("context_invalid")
    if not mt5.initialize(path=context["terminalPath"]):
        common.diag("connector: initialize failed: %r" % (mt5.last_error(),))
        raise NotSent("terminal_init_failed")
    account = mt5.account_info()
    if account is None:
        raise NotSent("account_read_failed")
    if account.login != context.get("login") or account.server != context.get("server"):
        raise NotSent("account_mismatch")
    return account


def result_dict(result):
    """The terminal's trade result with the keys the host reads."""
    volume = float(result.volume)
    price = float(result.price)
    return {
        "retcode": int(result.retcode),
        "order": int(result.order),
        "deal": int(result.deal),
        "volume": volume if math.isfinite(volume) else 0.0,
        "price": price if math.isfinite(price) else 0.0,
        "comment": common.clean_text(result.comment, 128),
    }


def reduced_result_dict(result):
    r = result_dict(result)
    del r["volume"]
    del r["price"]
    return r


def check_passed(check):
    return check is not None and check.retcode in (0, RETCODE_DONE)


def check_error(check):
    if check is None:
        return "order_check_failed"
    return CHECK_ERRORS.get(check.retcode, "order_check_failed")


def filling_candidates(mt5, info, market):
    """Filling modes in the order to try: those the symbol allows, then return where it may apply."""
    flags = int(getattr(info, "filling_mode", 0) or 0)
    modes = []
    if flags & SYMBOL_FILLING_FOK:
        modes.append(mt5.ORDER_FILLING_FOK)
    if flags & SYMBOL_FILLING_IOC:
        modes.append(mt5.ORDER_FILLING_IOC)
    modes.append(mt5.ORDER_FILLING_RETURN)
    if not market:
        # Pending orders are filled when they trigger; return suits them first.
        modes = [mt5.ORDER_FILLING_RETURN] + [m for m in modes if m != mt5.ORDER_FILLING_RETURN]
    return modes


def checked_request(mt5, request, info, market):
    """The request with the first filling mode the terminal's check accepts; NotSent otherwise."""
    last = None
    for mode in filling_candidates(mt5, info, market):
        candidate = dict(request, type_filling=mode)
        last = mt5.order_check(candidate)
        if check_passed(last):
            return candidate
        if last is None or last.retcode != RETCODE_INVALID_FILL:
            break
    raise NotSent(check_error(last))


def symbol_ready(mt5, symbol):
    info = mt5.symbol_info(symbol)
    if info is None:
        raise NotSent("symbol_not_found")
    if not info.visible and not mt5.symbol_select(symbol, True):
        raise NotSent("symbol_select_failed")
    return info


def server_time_offset(mt5, symbol):
    """Seconds the trade server's clock runs ahead of UTC, read from the symbol's last quote.

    Server offsets are whole quarter hours; a quote too far off that grid is too old to tell."""
    tick = mt5.symbol_info_tick(symbol)
    if tick is None:
        raise NotSent("tick_unavailable")
    raw = tick.time_msc / 1000.0 - time.time()
    offset = round(raw / 900.0) * 900
    if abs(raw - offset) > 120:
        raise NotSent("server_time_unknown")
    return offset


def send(mt5, request, sent, reduced=False):
    """Hands the request to the terminal: from here on the reply says it was sent. Returns the
    trade result as the host reads it (without volume and price when `reduced`)."""
    sent[0] = True
    result = mt5.order_send(request)
    if result is None:
        raise NotSent("order_send_failed")
    return reduced_result_dict(result) if reduced else result_dict(result)


def existing_order(mt5, ticket):
    """The pending order with this ticket; NotSent when it cannot be read or is not there."""
    orders = mt5.orders_get(ticket=ticket)
    if orders is None:
        raise NotSent("order_read_failed")
    if not orders:
        raise NotSent("order_not_found")
    return orders[0]


def existing_position(mt5, ticket):
    """The open position with this ticket; NotSent when it cannot be read or is not there."""
    positions = mt5.positions_get(ticket=ticket)
    if positions is None:
        raise NotSent("position_read_failed")
    if not positions:
        raise NotSent("position_not_found")
    return positions[0]


def read_back(fetch, ticket):
    """The record after a request: the first of fetch(ticket=…), False when it is gone, None when
    it cannot be read."""
    records = fetch(ticket=ticket)
    if records is None:
        return None
    return records[0] if records else False


def side_of_type(order_type):
    return "buy" if order_type in BUY_TYPES else "sell"


def run(where, main):
    """Runs a script body and prints its one reply; the exit code is 0 when it says ok.

    main(mt5, sent) returns the reply; `sent` is a one-item list the body sets to True right
    before order_send, so a failure from there on is reported as sent."""
    sent = [False]
    mt5 = common.load_mt5()
    if mt5 is None:
        common.emit({"ok": False, "sent": False, "error": "mt5_package_missing"})
        return 1
    try:
        reply = main(mt5, sent)
    except NotSent as e:
        reply = {"ok": False, "sent": sent[0], "error": e.code}
    except Exception:  # the host must get one reply whatever went wrong
        common.diag_exception(where)
        reply = {"ok": False, "sent": sent[0], "error": "connector_failed"}
    finally:
        mt5.shutdown()
    common.emit(reply)
    return 0 if reply.get("ok") is True else 1
