"""Tick, candle-page and symbol-list reads through the command harness against a running
simulated terminal: the answers' exact shapes, candle pages that join into one history, and the
answers the host refuses."""
import kvtest
import simtest
from connectors.contract import SYMBOL_KEYS

TICK_KEYS = {"ok", "tradingAllowed", "context", "source", "expectedServer", "sessionGeneration", "symbol",
             "timeframe", "tick", "currentCandle", "closedCandle", "readTimeMsc", "readDurationMs", "timing"}
CHART_KEYS = {"ok", "tradingAllowed", "context", "source", "expectedServer", "sessionGeneration", "symbol",
              "timeframe", "candles", "currentCandle", "dataStatus", "tick", "symbolDigits", "readTimeMsc",
              "readDurationMs", "timing"}
CANDLE_KEYS = {"timestamp", "symbol", "open", "high", "low", "close", "tickVolume", "realVolume"}
TIMING_KEYS = {"queueMs", "connectorMs", "mt5ReadMs", "natvMs"}
STEP = {"M1": 60000, "H1": 3600000}


class MarketCommands(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.host = kvtest.Harness(env=self.env)
        self.addCleanup(self.host.close)
        self.context = self.host.value("discover_mt5_terminal", {"terminalPath": self.term.path})["accountContext"]

    def read(self, cmd, **args):
        return self.host.call(cmd, dict({"context": self.context, "symbol": "EURUSD", "timeframe": "M1",
                                         "sessionGeneration": 3}, **args))

    def candle(self, candle, symbol="EURUSD"):
        self.assertEqual(set(candle), CANDLE_KEYS)
        self.assertEqual(candle["symbol"], symbol)
        for key in ("open", "high", "low", "close", "tickVolume", "realVolume"):
            self.assertIsInstance(candle[key], float, key)  # written as 64-bit floats, 57.0 not 57
        self.assertIsInstance(candle["timestamp"], int)

    def test_tick(self):
        answer = self.read("read_mt5_tick")
        self.assertTrue(answer["ok"], answer)
        tick = answer["value"]
        self.assertEqual(set(tick), TICK_KEYS)
        self.assertEqual((tick["ok"], tick["tradingAllowed"], tick["source"]), (True, False, "MT5 session read-only"))
        self.assertEqual((tick["context"], tick["expectedServer"]), (self.context, self.context["server"]))
        self.assertEqual((tick["sessionGeneration"], tick["symbol"], tick["timeframe"]), (3, "EURUSD", "M1"))
        self.assertEqual(set(tick["tick"]), {"bid", "ask", "time", "timeMsc"})
        self.assertIsInstance(tick["tick"]["bid"], float)
        self.assertEqual(tick["tick"]["time"], tick["tick"]["timeMsc"] // 1000)
        self.candle(tick["currentCandle"])
        self.candle(tick["closedCandle"])
        self.assertEqual(tick["currentCandle"]["timestamp"] - tick["closedCandle"]["timestamp"], 60000)
        self.assertIsInstance(tick["readDurationMs"], float)
        self.assertEqual(set(tick["timing"]), TIMING_KEYS)
        self.assertTrue(all(v is None or v >= 0 for v in tick["timing"].values()))

    def history(self, timeframe):
        """The latest page and two older ones, oldest first, joined."""
        latest = self.read("read_mt5_chart", timeframe=timeframe)["value"]
        self.assertEqual(set(latest), CHART_KEYS)
        self.assertEqual(len(latest["candles"]), 100)
        self.assertEqual(latest["dataStatus"], {"history": "available", "currentCandle": "available",
                                                "tick": "available"})
        self.assertEqual(latest["symbolDigits"], 5)
        self.assertEqual(latest["currentCandle"]["timestamp"] - latest["candles"][-1]["timestamp"], STEP[timeframe])
        pages = [latest["candles"]]
        for _ in range(2):
            cursor = pages[0][0]["timestamp"] if pages[0] else None
            older = self.read("read_mt5_chart", timeframe=timeframe, beforeTimestamp=cursor)["value"]
            self.assertEqual(set(older), CHART_KEYS)
            self.assertTrue(all(c["timestamp"] < cursor for c in older["candles"]))
            self.assertEqual(older["dataStatus"]["history"], "available" if older["candles"] else "empty")
            pages.insert(0, older["candles"])
        joined = [c for page in pages for c in page]
        for candle in joined:
            self.candle(candle)
        return pages, [c["timestamp"] for c in joined]

    def test_candle_pages_join_without_gaps_or_overlaps(self):
        pages, times = self.history("M1")
        self.assertEqual([len(p) for p in pages], [5000, 5000, 100])
        self.assertEqual({b - a for a, b in zip(times, times[1:])}, {60000})

        # H1 history starts 190 days back: the first older page reaches its start, the next is empty.
        pages, times = self.history("H1")
        self.assertEqual(len(pages[0]), 0)
        self.assertGreater(len(pages[1]), 4000)
        self.assertEqual({b - a for a, b in zip(times, times[1:])}, {3600000})

    def test_symbol_list(self):
        out = self.host.call("read_mt5_chart_symbols", {"context": self.context})
        self.assertTrue(out["ok"], out)
        value = out["value"]
        self.assertEqual(set(value), {"ok", "tradingAllowed", "context", "identity", "symbols", "readTimeMsc"})
        self.assertEqual(len(value["identity"]["supportedTimeframes"]), 21)
        names = [s["name"] for s in value["symbols"]]
        self.assertIn("EURUSD", names)
        self.assertGreaterEqual(len(names), 30)
        for record in value["symbols"]:
            self.assertTrue(SYMBOL_KEYS <= set(record), record["name"])
        # Records are handed on unchanged, their further keys included.
        self.assertIn("contractSize", value["symbols"][0])

    def test_refused_answers(self):
        self.term.control({"argvLog": "argv.jsonl"})
        good = self.read("read_mt5_tick")["value"]
        closed = dict(good["closedCandle"], timestamp=good["currentCandle"]["timestamp"])
        cases = [
            ("tick", {"sessionGeneration": 3.0}, "chart_context_mismatch"),
            ("tick", {"closedCandle": closed}, "current_boundary_invalid"),
            ("tick", {"expectedLogin": 1}, "account_identity_mismatch"),
            ("tick", {"tick": dict(good["tick"], time=good["tick"]["time"] + 1)}, "chart_answer_invalid"),
            ("chart", {"dataStatus": {"history": "available", "currentCandle": "available", "tick": "empty"}},
             "chart_answer_invalid"),
            ("symbols", {"readTimeMsc": 9007199254740992}, "watchlist_invalid"),
        ]
        commands = {"tick": "read_mt5_tick", "chart": "read_mt5_chart", "symbols": "read_mt5_chart_symbols"}
        for op, merge, code in cases:
            self.term.control({"argvLog": "argv.jsonl", "faults": [
                {"script": "read_connector.py", "op": op, "action": "merge", "merge": merge}]})
            if op == "symbols":
                out = self.host.call(commands[op], {"context": self.context})
            else:
                out = self.read(commands[op])
            self.assertEqual(out.get("error"), code, merge)
        self.term.control({"argvLog": "argv.jsonl"})
        self.assertTrue(self.read("read_mt5_tick")["ok"])
        # Refused answers are not transport failures: one connector served every read.
        with open(self.term.folder + "/argv.jsonl") as f:
            self.assertEqual(sum('"read_connector.py"' in line for line in f), 1)

    def test_argument_checks(self):
        cases = [
            ({"timeframe": "m1"}, "chart_input_invalid"),
            ({"symbol": " "}, "chart_input_invalid"),
            ({"sessionGeneration": 0}, "session_generation_invalid"),
            ({"beforeTimestamp": 8640000000000001}, "history_cursor_invalid"),
            ({"context": dict(self.context, login=float(self.context["login"]))}, "account_context_invalid"),
            ({"context": dict(self.context, sessionId="0-0")}, "account_context_stale"),
        ]
        for args, code in cases:
            self.assertEqual(self.read("read_mt5_chart", **args).get("error"), code, args)
