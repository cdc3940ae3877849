"""Deletes one pending order.

Arguments: context (JSON), ticket. Prints one reply object on standard output; the order's symbol,
side, volume and type come from the terminal.
"""
import json
import sys

import trade_common as tc


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    ticket = int(sys.argv[2])
    tc.connect(mt5, context)
    order = tc.existing_order(mt5, ticket)
    if order.type not in range(2, 8):
        raise tc.NotSent("order_type_invalid")

    result = tc.send(mt5, {"action": mt5.TRADE_ACTION_REMOVE, "order": ticket}, sent)
    # True when the order is no longer pending, False while it is, None when that cannot be read.
    left = tc.read_back(mt5.orders_get, ticket)
    gone = None if left is None else left is False
    if gone is True and result["retcode"] == tc.RETCODE_DONE:
        outcome = "cancelled"
    elif gone is False and result["retcode"] not in tc.RETCODES_IN_DOUBT:
        outcome = "rejected"
    else:
        outcome = "unknown"
    return {
        "ok": True, "sent": True, "ticket": ticket, "context": context, "symbol": order.symbol,
        "side": tc.side_of_type(order.type), "volume": float(order.volume_current), "orderType": int(order.type),
        "result": result, "orderGone": gone, "outcome": outcome,
    }


if __name__ == "__main__":
    sys.exit(tc.run("cancel_order_connector", main))
