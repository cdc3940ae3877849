"""Closes one open position with an opposite deal for its whole volume.

Arguments: context (JSON), ticket. Prints one reply object on standard output with the volume
still open afterwards.
"""
import json
import sys

import trade_common as tc


def close_one(mt5, context, ticket, sent):
    """The reply fields of one close; NotSent before anything went to the terminal."""
    position = tc.existing_position(mt5, ticket)
    info = tc.symbol_ready(mt5, position.symbol)
    tick = mt5.symbol_info_tick(position.symbol)
    if tick is None:
        raise tc.NotSent("tick_unavailable")
    buy = position.type == mt5.POSITION_TYPE_BUY
    volume = float(position.volume)
    request = {
        "action": mt5.TRADE_ACTION_DEAL,
        "position": ticket,
        "symbol": position.symbol,
        "volume": volume,
        "type": mt5.ORDER_TYPE_SELL if buy else mt5.ORDER_TYPE_BUY,
        "price": tick.bid if buy else tick.ask,
        "deviation": tc.DEVIATION_POINTS,
        "type_time": mt5.ORDER_TIME_GTC,
    }
    request = tc.checked_request(mt5, request, info, market=True)

    result = tc.send(mt5, request, sent)
    left = tc.read_back(mt5.positions_get, ticket)
    remaining = None if left is None else (0.0 if left is False else float(left.volume))
    r = result["retcode"]
    if r == tc.RETCODE_DONE and remaining == 0:
        outcome = "closed"
    elif r in (tc.RETCODE_DONE, tc.RETCODE_DONE_PARTIAL) and remaining is not None and 0 < remaining < volume:
        outcome = "partial"
    elif r not in tc.RETCODES_IN_DOUBT and remaining == volume:
        outcome = "rejected"
    else:
        outcome = "unknown"
    return {
        "ticket": ticket, "context": context, "symbol": position.symbol, "side": "buy" if buy else "sell",
        "volume": volume, "result": result, "remainingVolume": remaining, "outcome": outcome,
    }


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    ticket = int(sys.argv[2])
    tc.connect(mt5, context)
    reply = close_one(mt5, context, ticket, sent)
    reply.update(ok=True, sent=True)
    return reply


if __name__ == "__main__":
    sys.exit(tc.run("close_position_connector", main))
