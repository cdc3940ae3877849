"""Moves the price, stop loss and take profit of one pending order (0 means no stop level).

Arguments: context (JSON), ticket, price, sl, tp. Prints one reply object on standard output with
the levels read back after the change.
"""
import json
import sys

import trade_common as tc

KINDS = {v: k for k, v in tc.PENDING_KINDS.items()}


def close_enough(after, requested):
    return abs(after - requested) <= 1e-9 * max(abs(after), abs(requested), 1.0)


def read_levels(mt5, ticket):
    o = tc.read_back(mt5.orders_get, ticket)
    if not o:
        return None
    return {"price": float(o.price_open), "sl": float(o.sl), "tp": float(o.tp)}


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    ticket = int(sys.argv[2])
    wanted = {"price": float(sys.argv[3]), "sl": float(sys.argv[4]), "tp": float(sys.argv[5])}
    tc.connect(mt5, context)
    order = tc.existing_order(mt5, ticket)
    if order.type not in KINDS:
        raise tc.NotSent("order_type_unsupported")
    request = {
        "action": mt5.TRADE_ACTION_MODIFY,
        "order": ticket,
        "symbol": order.symbol,
        "price": wanted["price"],
        "sl": wanted["sl"],
        "tp": wanted["tp"],
        "type_time": order.type_time,
        "expiration": order.time_expiration,
    }

    result = tc.send(mt5, request, sent)
    after = read_levels(mt5, ticket)
    done = result["retcode"] == tc.RETCODE_DONE
    if done and after is not None and all(close_enough(after[k], wanted[k]) for k in wanted):
        outcome = "done"
    elif not done and after is not None and result["retcode"] not in tc.RETCODES_IN_DOUBT:
        outcome = "rejected"
    else:
        outcome = "unknown"
    return {
        "ok": True, "sent": True, "ticket": ticket, "context": context, "symbol": order.symbol,
        "side": tc.side_of_type(order.type), "kind": KINDS[order.type], "orderType": int(order.type),
        "result": result, "after": after, "outcome": outcome,
    }


if __name__ == "__main__":
    sys.exit(tc.run("modify_pending_connector", main))
