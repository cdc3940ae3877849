"""The quote stream: the same seed gives the same ticks and bars, and every bar agrees with the
bars and ticks inside it."""
import time

import simtest

mt5 = simtest.mt5_module()

OFFSET = 7200  # both servers keep UTC+2
ALL_TIMEFRAMES = ["M1", "M2", "M3", "M4", "M5", "M6", "M10", "M12", "M15", "M20", "M30", "H1", "H2", "H3", "H4",
                  "H6", "H8", "H12", "D1", "W1", "MN1"]


def aggregate(rows):
    return (rows[0]["open"], max(r["high"] for r in rows), min(r["low"] for r in rows), rows[-1]["close"],
            sum(r["tick_volume"] for r in rows))


def ohlcv(bar):
    return (bar["open"], bar["high"], bar["low"], bar["close"], bar["tick_volume"])


class QuoteStream(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal(seed=7)
        self.connect(self.term)
        # A server-time window of complete hours well inside the history.
        self.server_now = int(time.time()) + OFFSET
        self.day = (self.server_now // 86400 - 3) * 86400

    def connect(self, term):
        self.assertTrue(mt5.initialize(term.path), mt5.last_error())
        self.addCleanup(mt5.shutdown)

    def test_same_seed_same_quotes_other_seed_other_quotes(self):
        def sample():
            return ([tuple(r) for r in mt5.copy_rates_range("GBPUSD", mt5.TIMEFRAME_M5, self.day, self.day + 86399)],
                    [tuple(t) for t in mt5.copy_ticks_range("XAUUSD", self.day, self.day + 120, mt5.COPY_TICKS_ALL)])

        first = sample()
        twin = self.make_terminal("twin", seed=7)
        other = self.make_terminal("other", seed=8)
        self.connect(twin)
        self.assertEqual(sample(), first)
        self.connect(other)
        self.assertNotEqual(sample()[0], first[0])
        self.assertEqual(len(first[0]), 288)
        self.assertGreater(len(first[1]), 20)

    def test_bars_of_every_timeframe_are_well_formed(self):
        for name in ALL_TIMEFRAMES:
            tf = getattr(mt5, "TIMEFRAME_" + name)
            bars = mt5.copy_rates_from_pos("US500", tf, 0, 60)
            self.assertTrue(bars, name)
            times = bars["time"]
            self.assertEqual(times, sorted(set(times)), name)
            for b in bars:
                self.assertGreaterEqual(b["high"], max(b["open"], b["close"]), name)
                self.assertLessEqual(b["low"], min(b["open"], b["close"]), name)
                # US500 moves in quarter points.
                for p in (b["open"], b["high"], b["low"], b["close"]):
                    self.assertAlmostEqual(p * 4, round(p * 4), places=6)

    def test_longer_bars_aggregate_shorter_ones(self):
        m1 = mt5.copy_rates_range("EURUSD", mt5.TIMEFRAME_M1, self.day, self.day + 86400 - 1)
        self.assertEqual(len(m1), 1440)
        h1 = mt5.copy_rates_range("EURUSD", mt5.TIMEFRAME_H1, self.day, self.day + 86400 - 1)
        self.assertEqual(len(h1), 24)
        for i, bar in enumerate(h1):
            self.assertEqual(bar["time"], self.day + i * 3600)
            self.assertEqual(ohlcv(bar), aggregate(m1[i * 60:(i + 1) * 60]))
        d1 = mt5.copy_rates_range("EURUSD", mt5.TIMEFRAME_D1, self.day, self.day)
        self.assertEqual(ohlcv(d1[0]), aggregate(h1))
        m12 = mt5.copy_rates_range("EURUSD", mt5.TIMEFRAME_M12, self.day, self.day + 3599)
        self.assertEqual([ohlcv(b) for b in m12], [aggregate(m1[i:i + 12]) for i in range(0, 60, 12)])

    def test_weeks_and_months_aggregate_days(self):
        days = mt5.copy_rates_from_pos("AUDUSD", mt5.TIMEFRAME_D1, 0, 400)
        self.assertGreaterEqual(len(days), 150)  # months of history
        weeks = mt5.copy_rates_from_pos("AUDUSD", mt5.TIMEFRAME_W1, 0, 100)
        months = mt5.copy_rates_from_pos("AUDUSD", mt5.TIMEFRAME_MN1, 0, 100)
        # The forming week and month move on between the calls; the others must agree exactly.
        for bars, length in ((weeks[1:-1], 7), (months[:-1], None)):
            for bar in bars:
                end = bar["time"] + length * 86400 if length else None
                inside = [d for d in days if d["time"] >= bar["time"] and (end is None or d["time"] < end)]
                if end is None:
                    later = [m["time"] for m in months if m["time"] > bar["time"]]
                    inside = [d for d in inside if not later or d["time"] < later[0]]
                self.assertTrue(inside)
                self.assertEqual(ohlcv(bar), aggregate(inside))
        # Weeks start on Sunday, months on the first, in server time.
        self.assertTrue(all(time.gmtime(w["time"]).tm_wday == 6 for w in weeks))
        self.assertTrue(all(time.gmtime(m["time"]).tm_mday == 1 for m in months[1:]))

    def test_minute_bars_aggregate_their_ticks(self):
        start = self.day + 5 * 3600
        bars = mt5.copy_rates_range("BTCUSD", mt5.TIMEFRAME_M1, start, start + 299)
        ticks = mt5.copy_ticks_range("BTCUSD", start, start + 299, mt5.COPY_TICKS_ALL)
        self.assertEqual(len(bars), 5)
        for bar in bars:
            inside = [t for t in ticks if bar["time"] * 1000 <= t["time_msc"] < (bar["time"] + 60) * 1000]
            self.assertEqual(ohlcv(bar), (inside[0]["bid"], max(t["bid"] for t in inside),
                                          min(t["bid"] for t in inside), inside[-1]["bid"], len(inside)))
            self.assertTrue(all(t["ask"] > t["bid"] for t in inside))

    def test_the_stream_follows_the_clock(self):
        for _ in range(50):  # a tick between the two reads would move the bar on: read until both agree
            tick = mt5.symbol_info_tick("EURUSD")
            last = mt5.copy_rates_from_pos("EURUSD", mt5.TIMEFRAME_M1, 0, 1)[0]
            if mt5.symbol_info_tick("EURUSD") == tick:
                break
        now_msc = time.time() * 1000 + OFFSET * 1000
        self.assertLess(abs(tick.time_msc - now_msc), 5000)
        self.assertEqual(last["time"], tick.time_msc // 60000 * 60)
        self.assertEqual(last["close"], tick.bid)
        recent = mt5.copy_ticks_from("EURUSD", self.server_now - 120, 100000, mt5.COPY_TICKS_ALL)
        self.assertTrue(recent)
        self.assertLessEqual(recent[-1]["time_msc"], tick.time_msc)
        # Nothing before the history's start.
        self.assertEqual(len(mt5.copy_rates_range("EURUSD", mt5.TIMEFRAME_D1, 0, self.server_now - 200 * 86400)), 0)
