"""Places a pending order (buy/sell limit or stop).

Arguments: context (JSON), symbol, kind, volume text, request id, price, sl, tp, expiration (Unix
seconds); absent values as "null". Prints one reply object on standard output.
"""
import json
import sys

import trade_common as tc


def pending_outcome(result):
    """The outcome word the host computes from the same evidence."""
    if result is None:
        return "unknown"
    r, o, d = result["retcode"], result["order"], result["deal"]
    if r in (tc.RETCODE_PLACED, tc.RETCODE_DONE):
        return "placed" if o > 0 and d == 0 else "unknown"
    if r in (tc.RETCODE_DONE_PARTIAL, tc.RETCODE_ERROR, tc.RETCODE_TIMEOUT, tc.RETCODE_CONNECTION, 0):
        return "unknown"
    return "rejected" if o == 0 and d == 0 else "unknown"


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    symbol, kind, volume_text, request_id = sys.argv[2:6]
    price = float(sys.argv[6])
    sl, tp = tc.number_arg(sys.argv[7]), tc.number_arg(sys.argv[8])
    expiration = None if sys.argv[9] == "null" else int(sys.argv[9])
    volume = float(volume_text)
    if kind not in tc.PENDING_KINDS:
        raise tc.NotSent("kind_invalid")
    tc.connect(mt5, context)
    info = tc.symbol_ready(mt5, symbol)
    request = {
        "action": mt5.TRADE_ACTION_PENDING,
        "symbol": symbol,
        "volume": volume,
        "type": getattr(mt5, "ORDER_TYPE_" + kind.upper()),
        "price": price,
        "type_time": mt5.ORDER_TIME_GTC if expiration is None else mt5.ORDER_TIME_SPECIFIED,
    }
    if expiration is not None:
        # The page counts in Unix seconds; the terminal reads expiry times in server time.
        request["expiration"] = expiration + tc.server_time_offset(mt5, symbol)
    if sl is not None:
        request["sl"] = sl
    if tp is not None:
        request["tp"] = tp
    request = tc.checked_request(mt5, request, info, market=False)

    result = tc.send(mt5, request, sent)
    return {
        "ok": True, "sent": True, "context": context, "requestId": request_id, "symbol": symbol, "kind": kind,
        "volumeText": volume_text, "volume": volume, "price": price, "outcome": pending_outcome(result),
        "result": result,
    }


if __name__ == "__main__":
    sys.exit(tc.run("pending_order_connector", main))
