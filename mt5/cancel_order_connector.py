"""Deletes one pending order.

Arguments: context (JSON), ticket. Prints one reply object on standard output; the order's symbol,
side, volume and type come from the terminal.
"""
import json
import sys

import trade_common as tc


def order_gone(mt5, ticket):
    """True when the order is no longer pending, False while it is, None when that cannot be read."""
    orders = mt5.orders_get(ticket=ticket)
    if orders is None:
        return None
    return len(orders) == 0


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    ticket = int(sys.argv[2])
    tc.connect(mt5, context)
    orders = mt5.orders_get(ticket=ticket)
    if orders is None:
        raise tc.NotSent("order_read_failed")
    if not orders:
        raise tc.NotSent("order_not_found")
    order = orders[0]
    if order.type not in range(2, 8):
        raise tc.NotSent("order_type_invalid")

    sent[0] = True
    sent_result = mt5.order_send({"action": mt5.TRADE_ACTION_REMOVE, "order": ticket})
    if sent_result is None:
        raise tc.NotSent("order_send_failed")
    result = tc.result_dict(sent_result)
    gone = order_gone(mt5, ticket)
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
