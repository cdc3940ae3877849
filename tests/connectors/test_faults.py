"""The controls that make connector scripts misbehave on purpose, so that every error path of
the host can be reached: each action on the read connector and on one-shot scripts, counted
rules, the argv log and a missing module."""
import json
import os
import subprocess
import time

import simtest
from simtest import DEMO, MAIN_LOGIN

READ = "read_connector.py"


class Faults(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()

    def faults(self, *rules, **extra):
        self.term.control(dict({"faults": list(rules)}, **extra))

    def tick(self, rc):
        return rc.request("tick", login=MAIN_LOGIN, server=DEMO, symbol="EURUSD", timeframe="M1", generation=1)

    def send_tick(self, rc, ident):
        rc.send({"requestId": ident, "op": "tick", "terminalPath": self.term.path, "login": MAIN_LOGIN,
                 "server": DEMO, "symbol": "EURUSD", "timeframe": "M1", "generation": 1})

    def test_reply_line_actions(self):
        rc = self.read_connector(self.term.path)
        self.faults({"script": READ, "op": "tick", "action": "refuse", "error": "terminal_init_failed"})
        self.assertEqual(self.tick(rc), {"requestId": "r-1", "op": "tick", "ok": False,
                                         "error": "terminal_init_failed"})
        self.faults({"script": READ, "op": "tick", "action": "merge", "merge": {"requestId": 5, "x": 1},
                     "remove": ["identity"]})
        reply = self.tick(rc)
        self.assertEqual((reply["requestId"], reply["x"]), (5, 1))
        self.assertNotIn("identity", reply)
        self.faults({"script": READ, "op": "tick", "action": "debug_line", "text": "debug: hello"})
        self.send_tick(rc, "r-3")
        self.assertEqual(rc.line(), b"debug: hello\n")
        self.assertEqual(rc.reply()["requestId"], "r-3")
        self.faults({"script": READ, "op": "tick", "action": "malformed"})
        self.send_tick(rc, "r-4")
        self.assertEqual(rc.line(), b'{"requestId": \n')
        self.faults({"script": READ, "op": "ping", "action": "replace", "text": "[1,2]"})
        rc.send({"requestId": "r-5", "op": "ping"})
        self.assertEqual(rc.line(), b"[1,2]\n")
        self.faults({"script": READ, "op": "ping", "action": "delay", "delayMs": 300})
        start = time.monotonic()
        rc.send({"requestId": "r-6", "op": "ping"})
        self.assertEqual(rc.reply()["requestId"], "r-6")
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        self.term.clear_control()
        rc.send({"requestId": "r-7", "op": "ping"})
        self.assertTrue(rc.reply()["ok"])

    def test_oversized_replies_have_the_exact_size(self):
        rc = self.read_connector(self.term.path)
        for size in (65536, 8388609):
            self.faults({"script": READ, "op": "tick", "action": "oversized", "bytes": size})
            self.send_tick(rc, "r-%d" % size)
            line = rc.line()
            self.assertEqual(len(line), size + 1)
            self.assertTrue(json.loads(line)["ok"])

    def test_crash_and_hang(self):
        rc = self.read_connector(self.term.path)
        self.faults({"script": READ, "op": "tick", "action": "crash", "exitCode": 9})
        rc.send({"requestId": "r-1", "op": "tick"})
        self.assertEqual(rc.line(), b"")
        self.assertEqual(rc.wait(), 9)
        self.faults({"script": READ, "op": "ping", "action": "hang"})
        hung = self.read_connector(self.term.path)
        hung.send({"requestId": "r-1", "op": "ping"})
        with self.assertRaises(TimeoutError):
            hung.line(timeout=0.3)
        self.assertIsNone(hung.proc.poll())
        hung.kill()

    def test_an_orphan_keeps_the_pipes_until_nobody_reads_them(self):
        self.faults({"script": "session_connector.py", "mode": "probe", "action": "crash", "orphanMs": 20000})
        proc = subprocess.Popen([simtest.PYTHON, "-B", os.path.join(simtest.MT5_DIR, "session_connector.py"), "probe",
                                 self.term.path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        self.addCleanup(proc.kill)
        self.assertEqual(proc.wait(timeout=30), 70)
        pipe = "pipe:[%d]" % os.fstat(proc.stdout.fileno()).st_ino

        def holders():
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    if os.readlink("/proc/%s/fd/1" % pid) == pipe:
                        found.append(int(pid))
                except OSError:
                    pass
            return found
        held = holders()
        self.assertEqual(len(held), 1)  # the script has ended: the orphan holds its output
        self.assertNotEqual(os.getsid(held[0]), os.getsid(0))
        proc.stdout.close()
        proc.stderr.close()  # nobody reads its standard error any more
        deadline = time.monotonic() + 10
        while holders() and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(holders(), [])

    def test_ready_line_faults(self):
        self.faults({"script": READ, "op": "ready", "action": "refuse", "error": "mt5_package_missing"})
        rc = self.read_connector(self.term.path, ready=False)
        self.assertEqual(rc.ready(), {"requestId": None, "op": "ready", "ok": False, "error": "mt5_package_missing"})

    def test_counted_rules_are_shared_by_processes(self):
        self.faults({"script": "session_connector.py", "mode": "probe", "action": "refuse", "error": "x_1",
                     "skip": 1, "times": 2})
        codes = []
        for _ in range(5):
            out = self.run_script("session_connector.py", "probe", self.term.path)
            codes.append(json.loads(out.stdout).get("error"))
        self.assertEqual(codes, [None, "x_1", "x_1", None, None])
        rule = self.term.read_control()["faults"][0]
        self.assertEqual((rule["skip"], rule["times"]), (0, 0))

    def test_one_shot_actions(self):
        probe = ("session_connector.py", "probe", self.term.path)
        self.faults({"script": "session_connector.py", "mode": "probe", "action": "exit_code", "code": 3})
        out = self.run_script(*probe)
        self.assertEqual(out.returncode, 3)
        self.assertTrue(out.json()["ok"])
        self.faults({"script": "session_connector.py", "mode": "probe", "action": "refuse", "error": "Not A Code"})
        self.assertEqual(self.run_script(*probe).json(), {"ok": False, "error": "Not A Code", "sent": False})
        self.faults({"script": "session_connector.py", "mode": "probe", "action": "stderr", "bytes": 5 << 20})
        out = self.run_script(*probe)
        self.assertEqual((out.returncode, len(out.stderr) >= 5 << 20), (0, True))
        self.assertTrue(out.json()["ok"])
        # A rule for another mode leaves this one alone.
        self.faults({"script": "session_connector.py", "mode": "switch", "action": "crash"})
        self.assertEqual(self.run_script(*probe).returncode, 0)
        self.faults({"script": "session_connector.py", "mode": "", "action": "crash", "exitCode": 4})
        out = self.run_script("session_connector.py", self.term.path, str(MAIN_LOGIN))
        self.assertEqual((out.returncode, out.stdout), (4, b""))
        self.faults({"script": "terminal_discovery_connector.py", "action": "hang"})
        with self.assertRaises(subprocess.TimeoutExpired):
            self.run_script("terminal_discovery_connector.py", self.term.path, timeout=0.5)

    def test_argv_log_and_missing_module(self):
        self.term.control({"argvLog": "argv.jsonl"})
        self.run_script("session_connector.py", "switch", self.term.path, str(MAIN_LOGIN), DEMO)
        self.read_connector(self.term.path).request("shutdown")
        with open(os.path.join(self.term.folder, "argv.jsonl")) as f:
            entries = [json.loads(line) for line in f]
        self.assertEqual([e["script"] for e in entries], ["session_connector.py", READ])
        self.assertEqual(entries[0]["argv"], ["switch", self.term.path, str(MAIN_LOGIN), DEMO])
        self.assertEqual(entries[0]["origArgv"][1:3], ["-B", os.path.join(simtest.MT5_DIR, "session_connector.py")])
        self.assertTrue(entries[0]["dontWriteBytecode"])
        self.term.control({"moduleMissing": True})
        out = self.run_script("session_connector.py", "probe", self.term.path)
        self.assertEqual(out.json(), {"ok": False, "error": "mt5_package_missing"})
        rc = self.read_connector(self.term.path, ready=False)
        self.assertEqual(rc.ready()["error"], "mt5_package_missing")
