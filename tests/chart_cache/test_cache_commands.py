"""The chart cache commands through the harness, against temporary user folders."""
import copy
import json
import os
import time

from kvtest import TempHome, invoke

EXAMPLE_KEY = {"terminalIdentity": "d:\\mt5\\terminal64.exe", "server": "Demo-Server", "login": 5012345,
               "symbol": "EURUSD", "timeframe": "M15"}
EXAMPLE_NAME = "b0bfcae714a874b52329cd340f956da2.json"
KEY_ORDER = ["closedCandles", "lastSyncTimeMsc", "login", "newestClosedTimeMsc", "oldestClosedTimeMsc",
             "schemaVersion", "server", "source", "symbol", "symbolDigits", "terminalIdentity", "timeframe"]


def document(key=None, version=2):
    rows = [[1700000000000, 1, 1.5, 0.5, 1.25, 100, 0], [1700000900000, 1.08123, 1.0813, 1.08, 1.081, None, 2.5]]
    if version == 1:
        rows = [r[:5] for r in rows]
    doc = dict(key or EXAMPLE_KEY)
    doc.update({"schemaVersion": version, "source": "MT5 session read-only", "symbolDigits": 5,
                "lastSyncTimeMsc": 1700001000000, "oldestClosedTimeMsc": 1700000000000,
                "newestClosedTimeMsc": 1700000900000, "closedCandles": rows})
    return doc


class CacheCommands(TempHome):
    def folder(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "com.kestrelvane.dashboard-mt5", "chart-cache", "v1")

    def run_calls(self, calls):
        """Runs the calls one after another and returns their answers in order."""
        lines = []
        for i, (cmd, args) in enumerate(calls):
            lines += [{"id": i, "cmd": cmd, "args": args}, "sync"]
        answers, _, _ = invoke(lines, env=self.env)
        return [answers[i] for i in range(len(calls))]

    def write(self, doc):
        return self.run_calls([("write_chart_cache", {"cache": doc})])[0]

    def read(self, key):
        return self.run_calls([("read_chart_cache", {"key": key})])[0]

    def place(self, name, data):
        os.makedirs(self.folder(), exist_ok=True)
        with open(os.path.join(self.folder(), name), "wb") as f:
            f.write(data)

    def test_worked_example(self):
        self.assertEqual(self.write(document()), {"id": 0, "ok": True, "value": {"ok": True}})
        self.assertEqual(os.listdir(self.folder()), [EXAMPLE_NAME])  # and no temporary file
        with open(os.path.join(self.folder(), EXAMPLE_NAME), "rb") as f:
            data = f.read()
        text = data.decode("utf-8")
        # Compact, keys in byte order, whole prices and volumes written as floats.
        self.assertTrue(text.startswith('{"closedCandles":[[1700000000000,1.0,1.5,0.5,1.25,100.0,0.0],'
                                        '[1700000900000,1.08123,1.0813,1.08,1.081,null,2.5]],'
                                        '"lastSyncTimeMsc":1700001000000,"login":5012345,'), text)
        self.assertEqual(list(json.loads(text).keys()), KEY_ORDER)
        self.assertEqual(text, json.dumps(json.loads(text), separators=(",", ":"), sort_keys=True,
                                          ensure_ascii=False))
        self.assertIn('"terminalIdentity":"d:\\\\mt5\\\\terminal64.exe"', text)

        hit = self.read(EXAMPLE_KEY)["value"]
        self.assertEqual(hit["status"], "hit")
        self.assertEqual(hit["cache"], json.loads(text))

    def test_leading_zeros_in_the_name(self):
        key = dict(EXAMPLE_KEY, login=5012356)
        self.assertTrue(self.write(document(key))["ok"])
        self.assertEqual(os.listdir(self.folder()), ["0063a94999fb0745efd179a73649ba5e.json"])

    def test_version_one_reads_back_as_version_two(self):
        self.assertTrue(self.write(document(version=1))["ok"])
        cache = self.read(EXAMPLE_KEY)["value"]["cache"]
        self.assertEqual(cache["schemaVersion"], 2)
        self.assertEqual([r[5:] for r in cache["closedCandles"]], [[None, None], [None, None]])

        # A version-1 file on disk is answered in version-2 form and left as it is.
        original = json.dumps(document(version=1)).encode()
        self.place(EXAMPLE_NAME, original)
        answer = self.read(EXAMPLE_KEY)["value"]
        self.assertEqual(answer["status"], "hit")
        self.assertEqual(answer["cache"]["schemaVersion"], 2)
        with open(os.path.join(self.folder(), EXAMPLE_NAME), "rb") as f:
            self.assertEqual(f.read(), original)

    def test_statuses_and_errors(self):
        zero_login = dict(EXAMPLE_KEY, login=0)
        other_symbol = dict(EXAMPLE_KEY, symbol="GBPUSD")
        unsupported = dict(document(), schemaVersion=3, extra=1)
        thirteen = dict(document(), extra=1)
        answers = self.run_calls([
            ("read_chart_cache", {"key": EXAMPLE_KEY}),
            ("read_chart_cache", {"key": zero_login}),
            ("write_chart_cache", {"cache": dict(document(), login=0)}),
            ("write_chart_cache", {"cache": unsupported}),
            ("write_chart_cache", {"cache": thirteen}),
            ("write_chart_cache", {"cache": document()}),
            ("read_chart_cache", {"key": other_symbol}),
            ("read_chart_cache", {"key": EXAMPLE_KEY}),
        ])
        self.assertEqual(answers[0]["value"], {"status": "miss"})
        self.assertEqual(answers[1]["error"], "cache_key_invalid")
        self.assertEqual(answers[2]["error"], "cache_file_invalid")
        self.assertEqual(answers[3]["error"], "cache_schema_unsupported")
        self.assertEqual(answers[4]["error"], "cache_file_invalid")
        self.assertEqual(answers[5]["value"], {"ok": True})
        self.assertEqual(answers[6]["value"], {"status": "miss"})
        self.assertEqual(answers[7]["value"]["status"], "hit")

    def test_unusable_files_are_invalid(self):
        good = json.dumps(document()).encode()
        wrong_identity = json.dumps(document(dict(EXAMPLE_KEY, server="Live-Server"))).encode()
        for what, data in [("byte-order mark", b"\xef\xbb\xbf" + good), ("trailing text", good + b" []"),
                           ("another identity", wrong_identity), ("not JSON", b"{")]:
            self.place(EXAMPLE_NAME, data)
            self.assertEqual(self.read(EXAMPLE_KEY)["value"], {"status": "invalid"}, what)
        self.place(EXAMPLE_NAME, good + b"\r\n")
        self.assertEqual(self.read(EXAMPLE_KEY)["value"]["status"], "hit")

    def test_write_sweeps_old_and_surplus_files(self):
        os.makedirs(self.folder())
        now = time.time()
        names = ["%032x.json" % i for i in range(300)]
        for i, name in enumerate(names):  # file i is i minutes old
            self.place(name, b"{}")
            os.utime(os.path.join(self.folder(), name), (now - 60 * i, now - 60 * i))
        self.place("%032x.json.1.0.tmp" % 1, b"")
        os.utime(os.path.join(self.folder(), "%032x.json.1.0.tmp" % 1), (now - 7200, now - 7200))
        self.place("notes.txt", b"")
        os.utime(os.path.join(self.folder(), "notes.txt"), (now - 400 * 86400, now - 400 * 86400))

        self.assertTrue(self.write(document())["ok"])
        self.assertEqual(sorted(os.listdir(self.folder())), sorted(names[:255] + [EXAMPLE_NAME, "notes.txt"]))

    def test_concurrent_writes_and_reads(self):
        docs = []
        for n in range(1, 9):
            d = copy.deepcopy(document())
            d["lastSyncTimeMsc"] = 1700001000000 + n
            docs.append(d)
        lines = [{"id": i, "cmd": "write_chart_cache", "args": {"cache": d}} for i, d in enumerate(docs)]
        lines += [{"id": 100 + i, "cmd": "read_chart_cache", "args": {"key": EXAMPLE_KEY}} for i in range(8)]
        answers, _, _ = invoke(lines, env=self.env)
        for i in range(8):
            self.assertEqual(answers[i]["value"], {"ok": True})
            # A read sees nothing, or one whole document.
            self.assertIn(answers[100 + i]["value"]["status"], ("miss", "hit"))
        self.assertEqual(os.listdir(self.folder()), [EXAMPLE_NAME])
        final = self.read(EXAMPLE_KEY)["value"]["cache"]
        self.assertIn(final["lastSyncTimeMsc"], [d["lastSyncTimeMsc"] for d in docs])
