"""Sets the stop loss and take profit of one open position (0 means none).

Arguments: context (JSON), ticket, sl, tp. Prints one reply object on standard output with the
levels before and after the change and the money the position stands at each level.
"""
import json
import sys

import trade_common as tc


def close_enough(after, sent_level):
    return abs(after - sent_level) <= 1e-9 * max(abs(after), 1.0)


def level_money(mt5, position, levels):
    """{sl, tp}: the profit at each set level in the account's currency, or None when not computable."""
    action = mt5.ORDER_TYPE_BUY if position.type == mt5.POSITION_TYPE_BUY else mt5.ORDER_TYPE_SELL
    money = {}
    for key in ("sl", "tp"):
        level = levels[key]
        if level <= 0:
            money[key] = None
            continue
        profit = mt5.order_calc_profit(action, position.symbol, position.volume, position.price_open, level)
        if profit is None:
            return None
        money[key] = float(profit)
    return money


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    ticket = int(sys.argv[2])
    sl, tp = float(sys.argv[3]), float(sys.argv[4])
    account = tc.connect(mt5, context)
    position = tc.existing_position(mt5, ticket)
    before = {"sl": float(position.sl), "tp": float(position.tp)}
    money_before = level_money(mt5, position, before)
    request = {"action": mt5.TRADE_ACTION_SLTP, "position": ticket, "symbol": position.symbol, "sl": sl, "tp": tp}

    send_at = tc.now_ms()
    result = tc.send(mt5, request, sent, reduced=True)
    changed = tc.read_back(mt5.positions_get, ticket) or None
    receipt = tc.now_ms()
    after = None if changed is None else {"sl": float(changed.sl), "tp": float(changed.tp)}
    done = result["retcode"] == tc.RETCODE_DONE
    if done and after is not None and close_enough(after["sl"], sl) and close_enough(after["tp"], tp):
        outcome = "done"
    elif not done and after is not None and result["retcode"] not in tc.RETCODES_IN_DOUBT:
        outcome = "rejected"
    else:
        outcome = "unknown"
    reply = {
        "ok": True, "sent": True, "ticket": ticket, "context": context, "symbol": position.symbol,
        "side": "buy" if position.type == mt5.POSITION_TYPE_BUY else "sell", "sl": sl, "tp": tp,
        "result": result, "after": after, "before": before, "positionId": int(position.identifier) or None,
        "sendAt": send_at, "receiptTimeMsc": receipt, "outcome": outcome,
    }
    if changed is not None:
        reply["updatedAt"] = int(changed.time_update_msc)
        money_after = level_money(mt5, changed, after)
        if money_before is not None and money_after is not None:
            reply["levelImpact"] = {"currency": account.currency, "before": money_before, "after": money_after}
    return reply


if __name__ == "__main__":
    sys.exit(tc.run("modify_sltp_connector", main))
