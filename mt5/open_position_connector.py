"""Opens a position at market.

Arguments: context (JSON), symbol, side ("buy"/"sell"), volume text, request id, sl, tp ("null"
for none). Prints one reply object on standard output.
"""
import json
import sys
import time

import trade_common as tc

VOLUME_TOLERANCE = 1e-9
DEAL_LOOKUPS = 10
# Server clocks run up to a day from UTC; deal times are server time.
HISTORY_WINDOW_SECONDS = 3 * 86400


def open_outcome(result, requested):
    """The outcome word the host computes from the same evidence."""
    if result is None:
        return "unknown"
    r, v, d = result["retcode"], result["volume"], result["deal"]
    delta = abs(v - requested)
    if r in (tc.RETCODE_PLACED, tc.RETCODE_ERROR, tc.RETCODE_TIMEOUT, tc.RETCODE_CONNECTION, 0):
        return "unknown"
    if r == tc.RETCODE_DONE:
        if delta <= VOLUME_TOLERANCE:
            return "filled"
        return "partial" if 0 < v < requested else "unknown"
    if r == tc.RETCODE_DONE_PARTIAL:
        return "partial" if 0 < v < requested and delta > VOLUME_TOLERANCE else "unknown"
    return "rejected" if v == 0 and d == 0 else "unknown"


def deals_of(mt5, result):
    """The deals the terminal lists for the order, or None when it cannot be read."""
    deals = mt5.history_deals_get(ticket=result["order"])
    if deals is None:
        return None
    match = [d for d in deals if d.ticket == result["deal"]]
    if match:
        return match
    # Some terminals list a deal by its own ticket only: look in the days around now.
    now = int(time.time())
    deals = mt5.history_deals_get(now - HISTORY_WINDOW_SECONDS, now + HISTORY_WINDOW_SECONDS)
    if deals is None:
        return None
    return [d for d in deals if d.ticket == result["deal"]]


def find_deal(mt5, result, deadline):
    """(deal time in ms, position id, error) for the deal the order made, looked for until the
    monotonic `deadline`: a reply cut off by the host's time limit would lose the fill itself."""
    if result["deal"] == 0:
        return None, None, "deal_missing"
    for attempt in range(DEAL_LOOKUPS):
        if time.monotonic() >= deadline:
            break
        deals = deals_of(mt5, result)
        if deals is None:
            return None, None, "deal_read_failed"
        if deals:
            deal = deals[0]
            if deal.order != result["order"]:
                return None, None, "deal_mismatch"
            position = deal.position_id if deal.position_id > 0 else None
            if deal.time_msc <= 0:
                return None, position, "deal_time_invalid"
            return int(deal.time_msc), position, None
        # History can lag the fill by a moment.
        pause = 0.05 * (attempt + 1)
        if attempt + 1 == DEAL_LOOKUPS or time.monotonic() + pause >= deadline:
            break
        time.sleep(pause)
    return None, None, "deal_not_found"


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    symbol, side, volume_text, request_id = sys.argv[2:6]
    sl, tp = tc.number_arg(sys.argv[6]), tc.number_arg(sys.argv[7])
    volume = float(volume_text)
    tc.connect(mt5, context)
    info = tc.symbol_ready(mt5, symbol)
    tick = mt5.symbol_info_tick(symbol)
    if tick is None:
        raise tc.NotSent("tick_unavailable")
    buy = side == "buy"
    request = {
        "action": mt5.TRADE_ACTION_DEAL,
        "symbol": symbol,
        "volume": volume,
        "type": mt5.ORDER_TYPE_BUY if buy else mt5.ORDER_TYPE_SELL,
        "price": tick.ask if buy else tick.bid,
        "deviation": tc.DEVIATION_POINTS,
        "type_time": mt5.ORDER_TIME_GTC,
    }
    if sl is not None:
        request["sl"] = sl
    if tp is not None:
        request["tp"] = tp
    request = tc.checked_request(mt5, request, info, market=True)

    result = tc.send(mt5, request, sent)
    outcome = open_outcome(result, volume)
    reply = {
        "ok": True, "sent": True, "context": context, "requestId": request_id, "symbol": symbol, "side": side,
        "volumeText": volume_text, "volume": volume, "outcome": outcome, "result": result,
        "dealTimeMsc": None, "dealTimeError": None, "positionId": None,
    }
    if outcome in ("filled", "partial"):
        try:
            msc, position, error = find_deal(mt5, result, tc.budget_end())
        except Exception:  # a missing deal time never spoils the outcome
            msc, position, error = None, None, "deal_read_failed"
        reply.update(dealTimeMsc=msc, dealTimeError=error, positionId=position)
    return reply


if __name__ == "__main__":
    sys.exit(tc.run("open_position_connector", main))
