"""The order commands end to end: the harness, the trade scripts and a running simulated terminal.

Each test signs in through discovery (which stores the account context the orders are bound to),
trades, and looks at the result in the next account snapshot and in the terminal's own state."""
import json
import os
import time
import unittest

import simtest
from kvtest import Harness
from simtest import DEMO, MAIN_LOGIN

mt5 = simtest.mt5_module()


def items(section):
    """The records of a snapshot section (a page of items, or a plain list)."""
    return section["items"] if isinstance(section, dict) else section


class OrdersAgainstTerminal(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.timing_log = os.path.join(self.home, "timing.log")
        self.env["MT5_TRADE_TIMING_LOG"] = self.timing_log
        self.harness = Harness(env=self.env)
        self.addCleanup(self.harness.close)
        found = self.harness.call("discover_mt5_terminal", {"terminalPath": self.term.path})
        if found.get("error") == "not_built":
            self.skipTest("terminal discovery is not part of this build")
        self.assertTrue(found["ok"], found)
        self.context = found["value"]["accountContext"]
        self.assertEqual((self.context["login"], self.context["server"]), (MAIN_LOGIN, DEMO))
        self.assertTrue(mt5.initialize(self.term.path), mt5.last_error())
        self.addCleanup(mt5.shutdown)

    def identity(self, **args):
        return dict({"context": self.context, "terminalPath": self.term.path, "login": MAIN_LOGIN, "server": DEMO},
                    **args)

    def order(self, cmd, **args):
        return self.harness.call(cmd, self.identity(**args), timeout=30)

    def done(self, cmd, **args):
        out = self.order(cmd, **args)
        self.assertTrue(out["ok"], out)
        return out["value"]

    def buy(self, symbol="GBPUSD", volume="0.30", request="r-1", **extra):
        return self.done("open_mt5_position", symbol=symbol, side="buy", volumeText=volume, requestId=request,
                         **extra)

    def snapshot(self):
        """The next account snapshot, or None while that command is not built."""
        now = int(time.time())
        out = self.harness.call("read_mt5_account_snapshot",
                                {"context": self.context, "fromTimeSec": now - 86400, "toTimeSec": now + 60,
                                 "offset": 0, "limit": 100, "scope": "current"})
        if out.get("error") == "not_built":
            return None
        self.assertTrue(out["ok"], out)
        return out["value"]

    def positions(self):
        snap = self.snapshot()
        if snap is not None:
            return {p["ticket"]: p for p in items(snap["positions"])}
        return {p.ticket: p._asdict() for p in mt5.positions_get()}

    def orders(self):
        snap = self.snapshot()
        if snap is not None:
            return {o["ticket"]: o for o in items(snap["activeOrders"])}
        return {o.ticket: o._asdict() for o in mt5.orders_get()}

    def test_a_market_buy_fills_and_shows_in_the_next_snapshot(self):
        self.term.control({"argvLog": "argv.jsonl"})
        record = self.buy(sl=1.1)
        self.assertEqual(record["outcome"], "filled")
        self.assertEqual({k: record[k] for k in ("requestId", "symbol", "side", "volumeText", "volume", "sl", "tp",
                                                   "terminalPath", "login", "server", "executedVolume",
                                                   "dealTimeError")},
                         {"requestId": "r-1", "symbol": "GBPUSD", "side": "buy", "volumeText": "0.30",
                          "volume": 0.3, "sl": 1.1, "tp": None, "terminalPath": self.term.path, "login": MAIN_LOGIN,
                          "server": DEMO, "executedVolume": 0.3, "dealTimeError": None})
        self.assertEqual(record["result"]["retcode"], 10009)
        self.assertIsInstance(record["dealTimeMsc"], int)
        position = self.positions()[record["positionId"]]
        self.assertEqual((position["symbol"], position["volume"], position["sl"]), ("GBPUSD", 0.3, 1.1))
        # What the script was given, word for word.
        with open(os.path.join(self.term.folder, "argv.jsonl")) as f:
            (entry,) = [json.loads(line) for line in f if '"open_position_connector.py"' in line]
        self.assertEqual(entry["argv"], [json.dumps(self.context, separators=(",", ":"), sort_keys=True), "GBPUSD",
                                         "buy", "0.30", "r-1", "1.1", "null"])
        self.assertEqual(entry["origArgv"][1], "-B")
        self.assertTrue(entry["dontWriteBytecode"])

    def test_partial_fills_and_rejections_come_back_as_outcomes(self):
        self.term.control({"terminal": {"fillRatio": 0.5}})
        partial = self.buy(volume="0.4")
        self.assertEqual((partial["outcome"], partial["executedVolume"]), ("partial", 0.2))
        self.term.control({"terminal": {"rejectSend": 10019}})
        rejected = self.buy()
        self.assertEqual((rejected["outcome"], rejected["result"]["retcode"], rejected["positionId"]),
                         ("rejected", 10019, None))
        # Refused before sending: an error, and nothing changed.
        self.term.control({"terminal": {"marketClosed": True}})
        self.assertEqual(self.order("open_mt5_position", symbol="GBPUSD", side="buy", volumeText="0.1",
                                    requestId="r-2")["error"], "market_closed")

    def test_every_reply_shape_the_script_can_print(self):
        script = "open_position_connector.py"
        unknown = None
        cases = [
            ({"action": "refuse", "error": "terminal_busy"}, "terminal_busy"),
            ({"action": "refuse", "error": "Terminal Busy"}, "connector_failed"),
            ({"action": "merge", "merge": {"ok": False, "sent": True}}, unknown),
            ({"action": "malformed"}, unknown),
            ({"action": "merge", "merge": {"outcome": "partial"}}, unknown),
            ({"action": "exit_code", "code": 1}, unknown),
            ({"action": "crash"}, unknown),
            ({"action": "merge", "merge": {"context": dict(self.context, login=float(MAIN_LOGIN))}}, unknown),
        ]
        for rule, error in cases:
            self.term.control({"faults": [dict(rule, script=script)]})
            out = self.order("open_mt5_position", symbol="GBPUSD", side="sell", volumeText="0.1", requestId="f-1")
            if error is not None:
                self.assertEqual(out, {"id": out["id"], "ok": False, "error": error}, rule)
                continue
            self.assertTrue(out["ok"], (rule, out))
            self.assertEqual(out["value"]["outcome"], "unknown", rule)
            self.assertIsNone(out["value"]["result"], rule)
        # The same reply with other text after it is not one JSON value.
        self.term.control({"faults": [{"script": script, "action": "replace",
                                       "text": json.dumps({"ok": True, "sent": True}) + " trailing"}]})
        out = self.order("open_mt5_position", symbol="GBPUSD", side="sell", volumeText="0.1", requestId="f-2")
        self.assertEqual(out["value"]["outcome"], "unknown")

    def test_place_modify_and_cancel_a_pending_order(self):
        ask = mt5.symbol_info_tick("USDJPY").ask
        price = round(ask - 2, 3)
        placed = self.done("place_mt5_pending", symbol="USDJPY", kind="buy_limit", volumeText="0.1", requestId="p-1",
                           price=price, sl=round(price - 1, 3), tp=None, expiration=int(time.time()) + 86400)
        self.assertEqual(placed["outcome"], "placed", placed)
        ticket = placed["order"]
        self.assertEqual(self.orders()[ticket]["price_open"], price)

        moved = self.done("modify_mt5_pending", ticket=ticket, price=round(price - 0.5, 3), sl=0, tp=round(price + 1,
                                                                                                          3))
        self.assertEqual((moved["outcome"], moved["kind"], moved["orderType"]), ("done", "buy_limit", 2), moved)
        order = self.orders()[ticket]
        self.assertEqual((order["price_open"], order["sl"], order["tp"]), (round(price - 0.5, 3), 0.0,
                                                                           round(price + 1, 3)))

        cancelled = self.done("cancel_mt5_order", ticket=ticket)
        self.assertEqual((cancelled["outcome"], cancelled["symbol"], cancelled["side"]), ("cancelled", "USDJPY", "buy"))
        self.assertNotIn(ticket, self.orders())
        self.assertEqual(self.order("cancel_mt5_order", ticket=ticket)["error"], "order_not_found")

    def test_move_stop_levels_and_see_their_impact(self):
        position = mt5.positions_get(symbol="EURUSD")[0]
        bid = mt5.symbol_info_tick("EURUSD").bid
        sl, tp = round(bid - 0.004, 5), round(bid + 0.005, 5)
        record = self.done("modify_mt5_sltp", ticket=position.ticket, sl=sl, tp=tp)
        self.assertEqual((record["outcome"], record["sl"], record["tp"], record["positionId"]),
                         ("done", sl, tp, position.identifier), record)
        self.assertEqual(record["before"], {"sl": position.sl, "tp": position.tp})
        impact = record["levelImpact"]
        self.assertEqual(impact["currency"], "USD")
        self.assertAlmostEqual(impact["after"]["sl"], round((sl - position.price_open) * position.volume * 100000, 2))
        self.assertAlmostEqual(impact["after"]["tp"], round((tp - position.price_open) * position.volume * 100000, 2))
        now = self.positions()[position.ticket]
        self.assertEqual((now["sl"], now["tp"]), (sl, tp))

    def test_close_one_and_close_all(self):
        one = self.buy(request="c-1")["positionId"]
        closed = self.done("close_mt5_position", ticket=one)
        self.assertEqual((closed["outcome"], closed["volume"], closed["remainingVolume"]), ("closed", 0.3, 0.0))
        self.assertNotIn(one, self.positions())

        several = [self.buy(symbol=s, volume="0.1", request="c-%s" % s)["positionId"]
                   for s in ("GBPUSD", "AUDUSD", "USDCAD")]
        answer = self.done("close_all_mt5_positions", tickets=several + [one])
        results = answer["results"]
        self.assertEqual([r["ticket"] for r in results], several + [one])
        self.assertEqual([r.get("outcome") for r in results[:3]], ["closed"] * 3)
        self.assertEqual(results[3], {"sent": False, "ticket": one, "terminalPath": self.term.path,
                                      "login": MAIN_LOGIN, "server": DEMO, "error": "position_not_found"})
        left = self.positions()
        self.assertEqual([t for t in several if t in left], [])

    def test_orders_sent_together_run_one_after_the_other(self):
        ids = [self.harness.send("open_mt5_position",
                                 self.identity(symbol="GBPUSD", side="buy", volumeText="0.1", requestId="q-%d" % i))
               for i in range(3)]
        outcomes = [self.harness.answer(i, timeout=60)["value"]["outcome"] for i in ids]
        self.assertEqual(outcomes, ["filled"] * 3)
        with open(self.timing_log) as f:
            events = [line.split()[1] for line in f if line.startswith("open ")]
        runs = [e for e in events if e in ("natv_lane_turn", "natv_response")]
        self.assertEqual(runs, ["natv_lane_turn", "natv_response"] * 3)


if __name__ == "__main__":
    unittest.main()
