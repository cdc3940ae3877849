"""The trade scripts against the simulated terminal: what each one sends, what it reports back,
and its word for fills, partial fills, rejections and requests it never sent."""
import importlib
import json
import sys
import time

import simtest
from simtest import DEMO, MAIN_LOGIN

mt5 = simtest.mt5_module()


def script_module(name):
    """A trade script imported into the test process, to call its parts with the stand-in module."""
    if simtest.MT5_DIR not in sys.path:
        sys.path.insert(0, simtest.MT5_DIR)
    return importlib.import_module(name)


class CountingTerminal:
    """The stand-in module, counting the calls of each function."""

    def __init__(self, module):
        self.module = module
        self.calls = {}

    def __getattr__(self, name):
        fn = getattr(self.module, name)
        if not callable(fn):
            return fn

        def counted(*args, **kwargs):
            self.calls[name] = self.calls.get(name, 0) + 1
            return fn(*args, **kwargs)
        return counted


class TradeScripts(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.context = {"terminalPath": self.term.path, "login": MAIN_LOGIN, "server": DEMO,
                        "company": "Kestrel Markets Ltd", "currency": "USD", "accountEnvironment": "Demo",
                        "connectionStatus": "connected", "demo": True, "sessionId": "1-1"}
        self.assertTrue(mt5.initialize(self.term.path), mt5.last_error())
        self.addCleanup(mt5.shutdown)

    def run_trade(self, script, *args, context=None):
        ctx = json.dumps(context or self.context, separators=(",", ":"), sort_keys=True)
        out = self.run_script(script, ctx, *[str(a) for a in args])
        reply = out.json()
        self.assertEqual(out.returncode, 0 if reply.get("ok") is True else 1, out.stderr)
        return reply

    def open(self, symbol="GBPUSD", side="buy", volume="0.3", sl="null", tp="null", request="r-1"):
        return self.run_trade("open_position_connector.py", symbol, side, volume, request, sl, tp)

    def test_a_market_order_fills_at_the_quote_and_reports_its_deal(self):
        before = mt5.symbol_info_tick("GBPUSD")
        reply = self.open(volume="0.30")
        self.assertEqual({k: reply[k] for k in ("ok", "sent", "requestId", "symbol", "side", "volumeText", "volume",
                                                 "outcome", "dealTimeError", "context")},
                         {"ok": True, "sent": True, "requestId": "r-1", "symbol": "GBPUSD", "side": "buy",
                          "volumeText": "0.30", "volume": 0.3, "outcome": "filled", "dealTimeError": None,
                          "context": self.context})
        result = reply["result"]
        self.assertEqual(set(result), {"retcode", "order", "deal", "volume", "price", "comment"})
        self.assertEqual((result["retcode"], result["volume"]), (10009, 0.3))
        self.assertGreaterEqual(result["price"], before.bid)
        (position,) = mt5.positions_get(ticket=reply["positionId"])
        self.assertEqual((position.volume, position.price_open), (0.3, result["price"]))
        (deal,) = [d for d in mt5.history_deals_get(position=position.identifier)]
        self.assertEqual((deal.ticket, deal.time_msc), (result["deal"], reply["dealTimeMsc"]))

    def test_the_deal_lookup_ends_with_the_scripts_time(self):
        # Past the script's budget a fill waits for no history: a reply the host's time limit cuts
        # off would lose the fill itself.
        opened = script_module("open_position_connector")
        reply = self.open(volume="0.1")
        terminal = CountingTerminal(mt5)
        self.assertEqual(opened.find_deal(terminal, reply["result"], time.monotonic()),
                         (None, None, "deal_not_found"))
        self.assertEqual(terminal.calls, {})
        # With time left, the same deal is found.
        self.assertEqual(opened.find_deal(terminal, reply["result"], time.monotonic() + 10),
                         (reply["dealTimeMsc"], reply["positionId"], None))

    def test_partial_fills_slippage_and_rejections(self):
        self.term.control({"terminal": {"fillRatio": 0.5}})
        partial = self.open(volume="0.3")
        self.assertEqual((partial["outcome"], partial["result"]["retcode"], partial["result"]["volume"]),
                         ("partial", 10010, 0.15))
        self.assertIsInstance(partial["dealTimeMsc"], int)

        # 500 points: far more than the quote moves while the script runs.
        self.term.control({"terminal": {"slippagePoints": 500}})
        quote = mt5.symbol_info_tick("GBPUSD")
        slipped = self.open(volume="0.1")
        self.assertEqual(slipped["outcome"], "filled")
        self.assertGreater(slipped["result"]["price"], quote.ask + 400 * 0.00001)

        self.term.control({"terminal": {"rejectSend": 10006}})
        rejected = self.open(volume="0.1")
        self.assertEqual((rejected["outcome"], rejected["result"]["retcode"], rejected["positionId"]),
                         ("rejected", 10006, None))
        self.term.control({"terminal": {"rejectSend": 10012}})
        self.assertEqual(self.open(volume="0.1")["outcome"], "unknown")

    def test_requests_that_never_left_the_script(self):
        self.term.control({"terminal": {"marketClosed": True}})
        self.assertEqual(self.open(), {"ok": False, "sent": False, "error": "market_closed"})
        self.term.clear_control()
        cases = [
            (("USDRUB",), "trade_disabled"),
            (("NOSUCH",), "symbol_not_found"),
            (("GBPUSD", "buy", "1000"), "volume_invalid"),
            (("GBPUSD", "buy", "0.1", "9"), "stops_invalid"),
        ]
        for args, code in cases:
            self.assertEqual(self.open(*args), {"ok": False, "sent": False, "error": code}, args)
        other = dict(self.context, login=5120342)
        self.assertEqual(self.run_trade("open_position_connector.py", "GBPUSD", "buy", "0.1", "r", "null", "null",
                                        context=other),
                         {"ok": False, "sent": False, "error": "account_mismatch"})
        self.term.control({"terminal": {"fail": {"order_send": [-10005, "IPC timeout"]}}})
        self.assertEqual(self.open(), {"ok": False, "sent": True, "error": "order_send_failed"})
        self.term.control({"moduleMissing": True})
        self.assertEqual(self.open(), {"ok": False, "sent": False, "error": "mt5_package_missing"})

    def test_pending_order_life(self):
        ask = mt5.symbol_info_tick("USDJPY").ask
        price = round(ask - 2, 3)
        expiry = int(time.time()) + 86400
        placed = self.run_trade("pending_order_connector.py", "USDJPY", "buy_limit", "0.1", "p-1", price,
                                round(price - 1, 3), round(price + 1, 3), expiry)
        self.assertEqual((placed["outcome"], placed["kind"], placed["price"], placed["result"]["deal"]),
                         ("placed", "buy_limit", price, 0))
        ticket = placed["result"]["order"]
        (order,) = mt5.orders_get(ticket=ticket)
        # The expiry reaches the terminal in its server time (UTC+2).
        self.assertEqual(order.time_expiration, expiry + 7200)

        moved = self.run_trade("modify_pending_connector.py", ticket, round(price - 0.5, 3), 0, 0)
        self.assertEqual((moved["outcome"], moved["orderType"], moved["side"]), ("done", 2, "buy"))
        self.assertEqual(moved["after"], {"price": round(price - 0.5, 3), "sl": 0.0, "tp": 0.0})
        same = self.run_trade("modify_pending_connector.py", ticket, round(price - 0.5, 3), 0, 0)
        self.assertEqual((same["outcome"], same["result"]["retcode"]), ("rejected", 10025))

        gone = self.run_trade("cancel_order_connector.py", ticket)
        self.assertEqual((gone["outcome"], gone["orderGone"], gone["symbol"], gone["volume"]),
                         ("cancelled", True, "USDJPY", 0.1))
        self.assertEqual(mt5.orders_get(ticket=ticket), ())
        self.assertEqual(self.run_trade("cancel_order_connector.py", ticket),
                         {"ok": False, "sent": False, "error": "order_not_found"})
        wrong_side = self.run_trade("pending_order_connector.py", "USDJPY", "buy_limit", "0.1", "p-2",
                                    round(ask + 2, 3), "null", "null", "null")
        self.assertEqual(wrong_side, {"ok": False, "sent": False, "error": "price_invalid"})

    def test_stop_levels_with_their_money(self):
        pos = mt5.positions_get(symbol="EURUSD")[0]
        bid = mt5.symbol_info_tick("EURUSD").bid
        sl, tp = round(bid - 0.004, 5), round(bid + 0.005, 5)
        reply = self.run_trade("modify_sltp_connector.py", pos.ticket, sl, tp)
        self.assertEqual((reply["outcome"], reply["sl"], reply["tp"], reply["positionId"]),
                         ("done", sl, tp, pos.identifier))
        self.assertEqual(reply["before"], {"sl": pos.sl, "tp": pos.tp})
        self.assertEqual(reply["after"], {"sl": sl, "tp": tp})
        self.assertEqual(set(reply["result"]), {"retcode", "order", "deal", "comment"})
        impact = reply["levelImpact"]
        self.assertEqual(impact["currency"], "USD")
        self.assertAlmostEqual(impact["after"]["sl"], round((sl - pos.price_open) * pos.volume * 100000, 2))
        for key in ("updatedAt", "sendAt", "receiptTimeMsc"):
            self.assertIsInstance(reply[key], int)
        cleared = self.run_trade("modify_sltp_connector.py", pos.ticket, 0, 0)
        self.assertEqual(cleared["levelImpact"]["after"], {"sl": None, "tp": None})
        wrong = self.run_trade("modify_sltp_connector.py", pos.ticket, round(bid + 0.01, 5), 0)
        self.assertEqual((wrong["outcome"], wrong["result"]["retcode"]), ("rejected", 10016))

    def test_closes(self):
        ticket = self.open(volume="0.4")["positionId"]
        self.term.control({"terminal": {"fillRatio": 0.5}})
        part = self.run_trade("close_position_connector.py", ticket)
        self.assertEqual((part["outcome"], part["volume"], part["remainingVolume"]), ("partial", 0.4, 0.2))
        self.term.clear_control()
        rest = self.run_trade("close_position_connector.py", ticket)
        self.assertEqual((rest["outcome"], rest["volume"], rest["remainingVolume"], rest["side"]),
                         ("closed", 0.2, 0.0, "buy"))
        self.assertEqual(self.run_trade("close_position_connector.py", ticket),
                         {"ok": False, "sent": False, "error": "position_not_found"})

        tickets = [p.ticket for p in mt5.positions_get()][:3]
        reply = self.run_trade("close_all_positions_connector.py", json.dumps(tickets[:1] + [ticket] + tickets[1:]))
        self.assertEqual((reply["ok"], reply["sent"]), (True, True))
        self.assertEqual([e["ticket"] for e in reply["results"]], tickets[:1] + [ticket] + tickets[1:])
        self.assertEqual(reply["results"][1], {"ticket": ticket, "sent": False, "error": "position_not_found"})
        for e in [reply["results"][0]] + reply["results"][2:]:
            self.assertEqual((e["sent"], e["outcome"], e["remainingVolume"], e["context"]),
                             (True, "closed", 0.0, self.context))
        self.assertEqual([p for p in mt5.positions_get() if p.ticket in tickets], [])

        nothing = self.run_trade("close_all_positions_connector.py", json.dumps([ticket]))
        self.assertEqual(nothing, {"ok": True, "sent": False,
                                   "results": [{"ticket": ticket, "sent": False, "error": "position_not_found"}]})
        left = mt5.positions_get()[0].ticket
        self.term.control({"terminal": {"disconnected": True}})
        self.assertEqual(self.run_trade("close_all_positions_connector.py", json.dumps([left])),
                         {"ok": True, "sent": False,
                          "results": [{"ticket": left, "sent": False, "error": "no_connection"}]})
