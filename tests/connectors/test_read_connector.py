"""mt5/read_connector.py against a running simulated terminal, spoken to as the host does."""
import time

import contract
import simtest
from simtest import DEMO, EURO_LOGIN, MAIN_LOGIN

mt5 = simtest.mt5_module()

TICK_KEYS = {"requestId", "op", "ok", "connector", "readDurationMs", "tradingAllowed", "source", "identity",
             "terminalPath", "expectedLogin", "expectedServer", "sessionGeneration", "symbol", "timeframe", "tick",
             "currentCandle", "closedCandle", "readTimeMsc"}
CHART_KEYS = (TICK_KEYS - {"closedCandle"}) | {"candles", "dataStatus", "symbolDigits"}


class ReadConnector(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.rc = self.read_connector(self.term.path)
        self.context = {"terminalPath": self.term.path, "login": MAIN_LOGIN, "server": DEMO, "company": "x",
                        "currency": "USD", "accountEnvironment": "Demo", "connectionStatus": "connected",
                        "demo": True, "sessionId": "1-1"}

    def market(self, op, symbol="EURUSD", timeframe="M1", **extra):
        return self.rc.request(op, login=MAIN_LOGIN, server=DEMO, symbol=symbol, timeframe=timeframe,
                               generation=7, **extra)

    def answered(self, reply, op):
        self.assertEqual((reply["requestId"], reply["op"], reply["ok"]), (self.rc.last_id, op, True), reply)
        contract.read_timing(self, reply)
        return reply

    def echo(self, reply, symbol, timeframe):
        contract.projection(self, reply["identity"], self.term.path)
        self.assertEqual((reply["terminalPath"], reply["expectedLogin"], reply["expectedServer"]),
                         (self.term.path, MAIN_LOGIN, DEMO))
        self.assertEqual((reply["source"], reply["tradingAllowed"], reply["sessionGeneration"]),
                         ("MT5 session read-only", False, 7))
        self.assertEqual((reply["symbol"], reply["timeframe"]), (symbol, timeframe))
        self.assertTrue(contract.is_int(reply["readTimeMsc"], 1, contract.MAX_TIME_MSC))

    def test_tick(self):
        for symbol, timeframe in (("EURUSD", "M1"), ("US500", "H4"), ("NZDUSD", "MN1")):
            reply = self.answered(self.market("tick", symbol, timeframe), "tick")
            self.assertEqual(set(reply), TICK_KEYS)
            self.echo(reply, symbol, timeframe)
            contract.tick(self, reply["tick"])
            self.assertIsNotNone(reply["tick"])  # NZDUSD is put into Market Watch on the way
            for key in ("currentCandle", "closedCandle"):
                contract.candle(self, reply[key], symbol)
            self.assertLess(reply["closedCandle"]["timestamp"], reply["currentCandle"]["timestamp"])
            self.assertIsInstance(reply["currentCandle"]["open"], float)
            self.assertIsInstance(reply["currentCandle"]["timestamp"], int)

    def test_chart_latest_page_and_cursor_pages(self):
        latest = self.answered(self.market("chart", "GBPJPY", "H1", before=0), "chart")
        self.assertEqual(set(latest), CHART_KEYS)
        self.echo(latest, "GBPJPY", "H1")
        candles = latest["candles"]
        self.assertEqual(len(candles), 100)
        for c in candles:
            contract.candle(self, c, "GBPJPY")
        times = [c["timestamp"] for c in candles]
        self.assertEqual(times, sorted(set(times)))
        self.assertGreater(latest["currentCandle"]["timestamp"], times[-1])
        self.assertEqual(latest["dataStatus"], {"history": "available", "currentCandle": "available",
                                                "tick": "available"})
        self.assertEqual(latest["symbolDigits"], 3)
        contract.tick(self, latest["tick"])

        cursor = times[0]
        older = self.answered(self.market("chart", "GBPJPY", "H1", before=cursor), "chart")
        page = [c["timestamp"] for c in older["candles"]]
        self.assertTrue(0 < len(page) <= 5000)
        self.assertEqual(page, sorted(set(page)))
        self.assertLess(page[-1], cursor)
        self.assertEqual(page[-1], cursor - 3600000)
        self.assertGreaterEqual(older["currentCandle"]["timestamp"], latest["currentCandle"]["timestamp"])

        # Before the history's start the page is empty.
        empty = self.answered(self.market("chart", "GBPJPY", "D1", before=86400000), "chart")
        self.assertEqual(empty["candles"], [])
        self.assertEqual(empty["dataStatus"]["history"], "empty")
        # A cursor in the future still leaves out the forming candle.
        ahead = self.answered(self.market("chart", "EURUSD", "M5", before=int(time.time() * 1000) + 10 ** 9), "chart")
        self.assertLess(ahead["candles"][-1]["timestamp"], ahead["currentCandle"]["timestamp"])
        self.assertLessEqual(len(ahead["candles"]), 5000)

    def test_symbols(self):
        reply = self.answered(self.rc.request("symbols", login=MAIN_LOGIN, expected=self.context), "symbols")
        self.assertEqual(set(reply) - {"requestId", "op", "ok", "connector", "readDurationMs"},
                         {"tradingAllowed", "source", "identity", "symbols", "readTimeMsc"})
        ident = dict(reply["identity"])
        self.assertEqual(ident.pop("supportedTimeframes"), contract.TIMEFRAMES)
        contract.projection(self, ident, self.term.path)
        symbols = reply["symbols"]
        self.assertGreaterEqual(len(symbols), 25)
        for s in symbols:
            self.assertTrue(contract.SYMBOL_KEYS <= set(s), contract.SYMBOL_KEYS - set(s))
            self.assertTrue(contract.is_text(s["name"], 256))
            self.assertIn(s["status"], contract.SYMBOL_STATUS)
            for key in ("tradeMode", "orderMode", "executionMode", "fillingMode", "digits"):
                self.assertTrue(contract.is_int(s[key], -2 ** 63, 2 ** 63 - 1), key)
            for key in ("point", "tickSize", "tickValue", "volumeMin", "volumeMax", "volumeStep"):
                self.assertTrue(contract.is_num(s[key]) and s[key] > 0, (s["name"], key))
            self.assertTrue(s["tickTime"] is None or contract.is_int(s["tickTime"], 1))
        by_name = {s["name"]: s for s in symbols}
        self.assertEqual(by_name["USDTRY"]["status"], "close_only")
        self.assertEqual(by_name["USDRUB"]["status"], "not_tradeable")
        self.assertEqual(by_name["EURUSD"]["status"], "available")

    def account(self, scope, offset=0, limit=100, start=None, end=None):
        end = end or int(time.time()) + 86400
        start = start or end - 2678400
        return self.rc.request("account", context=self.context, **{"from": start, "to": end}, offset=offset,
                               limit=limit, scope=scope)

    def test_account_snapshot_in_each_scope(self):
        for scope in ("current", "history", "full"):
            reply = self.answered(self.account(scope), "account")
            self.assertEqual((reply["context"], reply["tradingAllowed"], reply["source"]),
                             (self.context, False, "MT5 account history (not internal ledger)"))
            top = reply["receiptTimeMsc"]
            self.assertTrue(contract.is_int(top, 1) and top <= time.time() * 1000 + 5000)
            account = reply["account"]
            self.assertEqual(account["currency"], "USD")
            for key in ("balance", "equity", "margin", "freeMargin"):
                self.assertTrue(contract.is_num(account[key]), key)
            self.assertEqual(set(account["permissions"]), {"accountTradeAllowed", "accountTradeExpert",
                                                           "terminalTradeAllowed"})
            lists = {"positions": contract.POSITION_KEYS, "activeOrders": contract.ORDER_KEYS}
            histories = {"orderHistory": contract.ORDER_KEYS, "dealHistory": contract.DEAL_KEYS}
            wanted = dict(lists if scope != "history" else {}, **(histories if scope != "current" else {}))
            for name in list(lists) + list(histories):
                if name not in wanted:
                    self.assertIsNone(reply[name], (scope, name))
            for section in [account] + [reply[n] for n in wanted]:
                self.assertIsNone(section["sourceTimeMsc"])
                self.assertTrue(1 <= section["receiptTimeMsc"] <= top)
            for name, keys in wanted.items():
                self.assertTrue(reply[name]["items"] or name == "activeOrders", name)
                for item in reply[name]["items"]:
                    contract.record(self, item, keys)
            if "positions" in wanted:
                self.assertIn(0, {p["type"] for p in reply["positions"]["items"]})

    def test_history_paging(self):
        first = self.answered(self.account("history", limit=10), "account")["dealHistory"]
        total = first["total"]
        self.assertGreater(total, 20)
        pages = []
        for offset in range(0, total + 10, 10):
            page = self.answered(self.account("history", offset=offset, limit=10), "account")["dealHistory"]
            self.assertEqual((page["offset"], page["limit"], page["total"]), (offset, 10, total))
            self.assertEqual(len(page["items"]), max(0, min(10, total - offset)))
            self.assertIs(page["hasMore"], offset + 10 < total)
            pages += page["items"]
        self.assertEqual(len({d["ticket"] for d in pages}), total)
        self.assertEqual([d["time_msc"] for d in pages], sorted(d["time_msc"] for d in pages))
        # The window echoes and narrows.
        end = int(time.time()) + 86400
        narrow = self.answered(self.account("history", start=end - 3 * 86400, end=end), "account")["dealHistory"]
        self.assertEqual((narrow["fromTimeSec"], narrow["toTimeSec"]), (end - 3 * 86400, end))
        self.assertLess(narrow["total"], total)

    def test_levels_before_a_change_of_stop_levels(self):
        positions = self.answered(self.account("current"), "account")["positions"]["items"]
        eur = next(p for p in positions if p["symbol"] == "EURUSD")
        self.assertNotIn("levelMoneyBefore", eur)
        self.assertTrue(mt5.initialize(self.term.path))
        self.addCleanup(mt5.shutdown)
        # Below the Bid and below the open price, wherever the market has gone since the position
        # opened, so the money at the new stop is a loss.
        bid = mt5.symbol_info_tick("EURUSD").bid
        res = mt5.order_send({"action": mt5.TRADE_ACTION_SLTP, "position": eur["ticket"],
                              "sl": round(min(bid, eur["price_open"]) - 0.004, 5), "tp": 0})
        self.assertEqual(res.retcode, mt5.TRADE_RETCODE_DONE)
        after = next(p for p in self.account("current")["positions"]["items"] if p["ticket"] == eur["ticket"])
        contract.record(self, after, contract.POSITION_KEYS)
        self.assertEqual(after["levelMoneyBefore"]["sl"], eur["sl"])
        self.assertEqual(after["levelMoneyBefore"]["money"], eur["levelMoney"])
        self.assertEqual(after["levelMoney"]["tp"], None)
        self.assertLess(after["levelMoney"]["sl"], 0)

    def test_refusals_keep_the_connector_serving(self):
        cases = [
            (self.market("tick", "NOSUCH"), "symbol_not_found"),
            (self.rc.request("tick", login=EURO_LOGIN, server=DEMO, symbol="EURUSD", timeframe="M1", generation=1),
             "account_login_mismatch"),
            (self.market("chart", timeframe="M7", before=0), "request_invalid"),
            (self.market("chart", before=-1), "request_invalid"),
            (self.rc.request("account", context=self.context, scope="all"), "request_invalid"),
            (self.rc.request("quote"), "request_invalid"),
        ]
        for i, (reply, code) in enumerate(cases):
            self.assertEqual((reply["requestId"], reply["ok"]), ("r-%d" % (i + 1), False))
            self.assertEqual(contract.error_code(self, reply), code)
        self.answered(self.market("tick"), "tick")
        self.assertEqual(self.answered(self.rc.request("ping"), "ping")["ok"], True)

    def test_many_requests_in_one_process_in_order(self):
        pid = self.rc.proc.pid
        for i in range(150):
            op = ("tick", "ping")[i % 2]
            reply = self.market("tick", "XAUUSD") if op == "tick" else self.rc.request("ping")
            self.assertEqual((reply["requestId"], reply["op"]), ("r-%d" % (i + 1), op))
        self.assertEqual(self.rc.proc.pid, pid)
        self.assertIsNone(self.rc.proc.poll())

    def test_shutdown_answers_and_exits(self):
        reply = self.rc.request("shutdown")
        self.assertEqual(set(reply), {"requestId", "op", "ok", "connector"})
        self.assertEqual((reply["requestId"], reply["op"], reply["ok"]), (self.rc.last_id, "shutdown", True))
        self.assertEqual(self.rc.wait(), 0)
        self.assertEqual(self.rc.line(), b"")

    def test_end_of_input_ends_it(self):
        self.rc.proc.stdin.close()
        self.assertEqual(self.rc.wait(), 0)

    def test_a_restarted_terminal_is_reconnected(self):
        self.answered(self.market("tick"), "tick")
        self.term.stop()
        self.assertEqual(contract.error_code(self, self.market("tick")), "terminal_init_failed")
        self.term.start()
        self.answered(self.market("tick"), "tick")

    def test_a_disconnected_terminal_is_refused(self):
        self.term.control({"terminal": {"disconnected": True}})
        self.assertEqual(contract.error_code(self, self.market("tick")), "terminal_disconnected")


class ReadyLine(simtest.SimTestCase):
    def test_terminal_not_running(self):
        term = self.make_terminal(start=False)
        rc = self.read_connector(term.path, ready=False)
        self.assertEqual(rc.ready(), {"requestId": None, "op": "ready", "ok": False, "error": "terminal_init_failed"})
        self.assertEqual(rc.wait(), 1)

    def test_module_missing(self):
        term = self.make_terminal(start=False)
        # The system interpreter without the embedded lib folder has no MetaTrader5 module.
        rc = self.read_connector(term.path, ready=False, python="/usr/bin/python3")
        self.assertEqual(rc.ready(), {"requestId": None, "op": "ready", "ok": False, "error": "mt5_package_missing"})

    def test_without_a_terminal_path(self):
        rc = self.read_connector("", ready=False, args=[])
        self.assertEqual(rc.ready(), {"requestId": None, "op": "ready", "ok": False, "error": "request_invalid"})
