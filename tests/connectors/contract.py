"""What the dashboard accepts from the connector scripts, as assertions on their JSON answers:
exact key sets, integers apart from floats, safe ranges and texts."""
import math
import re

MAX_SAFE = 9007199254740991
MAX_TIME_MSC = 8640000000000000
CODE = re.compile(r"[a-z0-9_]{1,64}")
PROJECTION_KEYS = {"terminalPath", "login", "server", "company", "currency", "accountEnvironment", "demo",
                   "connectionStatus"}
FULL_IDENTITY_KEYS = PROJECTION_KEYS | {"tradingAllowed", "balance", "equity", "margin", "marginFree",
                                        "accountTradeAllowed", "accountTradeExpert", "terminalTradeAllowed"}
PERMISSIONS = {"allowed", "denied", "unknown"}
POSITION_KEYS = {"ticket", "identifier", "symbol", "type", "volume", "price_open", "price_current", "sl", "tp",
                 "profit", "swap", "time_msc", "time_update_msc", "levelMoney"}
ORDER_KEYS = {"ticket", "symbol", "type", "state", "volume_initial", "volume_current", "price_open", "price_current",
              "price_stoplimit", "sl", "tp", "time_setup_msc", "time_done_msc"}
DEAL_KEYS = {"ticket", "order", "position_id", "symbol", "type", "entry", "volume", "price", "commission", "swap",
             "profit", "fee", "time_msc", "comment", "magic", "reason"}
SYMBOL_KEYS = {"name", "description", "visible", "selected", "tradeMode", "orderMode", "executionMode",
               "fillingMode", "digits", "point", "tickSize", "tickValue", "tickValueProfit", "tickValueLoss",
               "volumeMin", "volumeMax", "volumeStep", "bid", "ask", "tickTime", "status"}
SYMBOL_STATUS = {"unknown", "no_tick", "available", "close_only", "market_closed", "not_tradeable"}
TIMEFRAMES = ["M1", "M2", "M3", "M4", "M5", "M6", "M10", "M12", "M15", "M20", "M30", "H1", "H2", "H3", "H4", "H6",
              "H8", "H12", "D1", "W1", "MN1"]


def is_int(v, low=0, high=MAX_SAFE):
    return isinstance(v, int) and not isinstance(v, bool) and low <= v <= high


def is_num(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def is_text(v, max_bytes=128, empty=False):
    if not isinstance(v, str) or len(v.encode()) > max_bytes or (not empty and not v):
        return False
    return not any(ord(c) <= 0x1F or 0x7F <= ord(c) <= 0x9F for c in v)


def error_code(tc, reply):
    tc.assertIsNot(reply.get("ok"), True, reply)
    tc.assertRegex(reply.get("error", ""), CODE)
    return reply["error"]


def projection(tc, ident, path):
    tc.assertEqual(set(ident) - {"supportedTimeframes"}, PROJECTION_KEYS)
    tc.assertEqual(ident["terminalPath"], path)
    tc.assertTrue(is_int(ident["login"], 1))
    for key in ("server", "company", "currency"):
        tc.assertTrue(is_text(ident[key], 256), key)
    tc.assertIn(ident["accountEnvironment"], ("Demo", "Real", "Unknown"))
    tc.assertIs(ident["demo"], ident["accountEnvironment"] == "Demo")
    tc.assertEqual(ident["connectionStatus"], "connected")


def full_identity(tc, ident, path):
    tc.assertEqual(set(ident), FULL_IDENTITY_KEYS)
    projection(tc, {k: ident[k] for k in PROJECTION_KEYS}, path)
    tc.assertIs(ident["tradingAllowed"], False)
    for key in ("balance", "equity", "margin", "marginFree"):
        tc.assertTrue(is_num(ident[key]), key)
    tc.assertGreaterEqual(ident["margin"], 0)
    for key in ("accountTradeAllowed", "accountTradeExpert", "terminalTradeAllowed"):
        tc.assertIn(ident[key], PERMISSIONS)


def tick(tc, t):
    if t is None:
        return
    tc.assertEqual(set(t), {"bid", "ask", "timeMsc", "time"})
    tc.assertTrue(is_num(t["bid"]) and t["bid"] > 0)
    tc.assertTrue(t["ask"] is None or (is_num(t["ask"]) and t["ask"] >= t["bid"]))
    tc.assertTrue(is_int(t["timeMsc"], 1, MAX_TIME_MSC))
    tc.assertEqual(t["time"], t["timeMsc"] // 1000)


def candle(tc, c, symbol):
    tc.assertEqual(set(c), {"timestamp", "symbol", "open", "high", "low", "close", "tickVolume", "realVolume"})
    tc.assertTrue(is_int(c["timestamp"], 1, MAX_TIME_MSC))
    tc.assertEqual(c["symbol"], symbol)
    tc.assertTrue(all(is_num(c[k]) for k in ("open", "high", "low", "close")))
    tc.assertLessEqual(c["low"], min(c["open"], c["close"]))
    tc.assertGreaterEqual(c["high"], max(c["open"], c["close"]))
    for key in ("tickVolume", "realVolume"):
        tc.assertTrue(c[key] is None or (is_num(c[key]) and c[key] >= 0))


def read_timing(tc, reply):
    tc.assertTrue(is_num(reply["connector"]["serveMs"]) and reply["connector"]["serveMs"] >= 0)
    tc.assertTrue(is_num(reply["readDurationMs"]) and 0 <= reply["readDurationMs"] <= 20000)


def level_money(tc, value, sl, tp):
    tc.assertEqual(set(value), {"sl", "tp"})
    for key, level in (("sl", sl), ("tp", tp)):
        tc.assertTrue(value[key] is None or (is_num(value[key]) and level > 0), (key, value, level))


def record(tc, item, keys):
    extra = {"levelMoneyBefore"} if keys is POSITION_KEYS else set()
    tc.assertTrue(keys <= set(item) <= keys | extra, set(item) ^ keys)
    for key, value in item.items():
        if key in ("ticket", "identifier"):
            tc.assertTrue(is_int(value, 1), (key, value))
        elif key in ("type", "state", "order", "entry", "magic", "reason", "position_id") or key.endswith("msc"):
            tc.assertTrue(is_int(value), (key, value))
        elif key == "symbol":
            tc.assertTrue(is_text(value, empty=keys is DEAL_KEYS), value)
        elif key == "comment":
            tc.assertTrue(is_text(value, empty=True), value)
        elif key == "levelMoney":
            level_money(tc, value, item["sl"], item["tp"])
        elif key == "levelMoneyBefore":
            tc.assertEqual(set(value), {"sl", "tp", "money"})
            tc.assertNotEqual((value["sl"], value["tp"]), (item["sl"], item["tp"]))
            level_money(tc, value["money"], value["sl"], value["tp"])
        elif key.startswith("volume"):
            tc.assertTrue(is_num(value) and value >= 0, (key, value))
        else:
            tc.assertTrue(is_num(value), (key, value))
