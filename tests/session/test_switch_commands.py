"""The account switch, the terminal restart and the terminal inspection through the command
harness against simulated terminals."""
import ctypes
import json
import os
import signal
import time

import kvtest
import simtest
from simtest import DEMO, EURO_LOGIN, LIVE, MAIN_LOGIN

# Short pauses and limits for tests (the harness's own seam); the start pause leaves the started
# terminal time to listen.
TIMING = {"probePauseMs": 20, "closePollMs": 50, "closeLimitMs": 1500, "startPauseMs": 1000}
PR_SET_CHILD_SUBREAPER = 36


def terminal_processes(path):
    """Live processes running from `path`."""
    found = []
    real = os.path.realpath(path)
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                if f.read().rsplit(")", 1)[1].split()[0] in "ZX":
                    continue
            if os.readlink("/proc/%s/exe" % name) == real:
                found.append(int(name))
        except OSError:
            pass
    return found


def cmdline(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return [a.decode() for a in f.read().split(b"\0")[:-1]]


class SwitchCase(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        # A terminal the host starts is not the host's: it is reparented, here to this process,
        # which reaps it at the end.
        libc = ctypes.CDLL(None, use_errno=True)
        self.assertEqual(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0)
        self.addCleanup(libc.prctl, PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0)
        self.env["KV_INVOKE_SWITCH_TIMING"] = json.dumps(TIMING)
        self.env["KESTRELVANE_TRACE"] = ""
        self.host = kvtest.Harness(env=self.env)
        self.addCleanup(self.host.close)

    def adopt_started(self, term):
        """The terminal the host started for `term`, stopped and reaped at cleanup."""
        pids = terminal_processes(term.path)
        self.assertEqual(len(pids), 1, pids)
        pid = pids[0]

        def stop():
            term.clear_control()
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.addCleanup(stop)
        return pid

    def switch(self, term, login, server):
        return self.host.call("switch_mt5_account", {"terminalPath": term.path, "login": login, "server": server},
                              timeout=200)

    def restart(self, term, login, server, acknowledged):
        return self.host.call("restart_mt5_and_switch", {"terminalPath": term.path, "login": login, "server": server,
                                                         "acknowledged": acknowledged}, timeout=200)

    def snapshot(self, context):
        now = int(time.time())
        return self.host.call("read_mt5_account_snapshot", {"context": context, "fromTimeSec": now - 86400,
                                                            "toTimeSec": now, "offset": 0, "limit": 5,
                                                            "scope": "full"})

    def discover(self, term):
        return self.host.value("discover_mt5_terminal", {"terminalPath": term.path})

    def log_scripts(self, term, **terminal):
        control = {"argvLog": "argv.jsonl"}
        if terminal:
            control["terminal"] = terminal
        term.control(control)

    def script_modes(self, term):
        try:
            with open(os.path.join(term.folder, "argv.jsonl")) as f:
                runs = [json.loads(line) for line in f]
        except FileNotFoundError:
            return []
        return [r["argv"][0] for r in runs if r["script"] == "session_connector.py"]

    def steps(self):
        """The switch's and restart's trace lines so far (the harness is closed first)."""
        self.host.close()
        lines = [line.split("] ", 1)[1] for line in self.host.stderr_text.splitlines() if line.startswith("[mt5 ")]
        return [line for line in lines if not line.startswith(("start ", "end ", "killed "))]


class AccountSwitch(SwitchCase):
    def test_a_switch_to_a_stored_account(self):
        term = self.make_terminal()
        old = self.discover(term)["accountContext"]
        self.log_scripts(term)
        out = self.switch(term, EURO_LOGIN, DEMO)
        self.assertTrue(out["ok"], out)
        reply = out["value"]
        self.assertIs(reply["switched"], True)
        self.assertEqual((reply["identity"]["login"], reply["identity"]["server"]), (EURO_LOGIN, DEMO))
        context = reply["accountContext"]
        self.assertEqual((context["terminalPath"], context["login"], context["server"], context["currency"]),
                         (term.path, EURO_LOGIN, DEMO, "EUR"))
        self.assertNotEqual(context["sessionId"], old["sessionId"])
        # The switch run, then one probe that confirms it.
        self.assertEqual(self.script_modes(term), ["switch", "probe"])
        # The new context reads; the old one is gone.
        self.assertTrue(self.snapshot(context)["ok"])
        self.assertEqual(self.snapshot(old)["error"], "account_context_stale")
        # Switching to the account already logged in changes nothing.
        again = self.switch(term, EURO_LOGIN, DEMO)["value"]
        self.assertIs(again["switched"], False)
        self.assertEqual(self.steps()[:4], ["switch: no read process running", "switch process: ok",
                                            "recovery probe 1: target confirmed", "switch: confirmed"])

    def test_arguments_are_checked_before_the_gate(self):
        term = self.make_terminal()
        for login, server in ((0, DEMO), (9007199254740992, DEMO), (EURO_LOGIN, DEMO + " "), (EURO_LOGIN, "")):
            self.assertEqual(self.switch(term, login, server)["error"], "account_data_invalid")
            self.assertEqual(self.restart(term, login, server, True)["error"], "account_data_invalid")
        missing = os.path.join(self.home, "none", "terminal64.exe")
        out = self.host.call("switch_mt5_account", {"terminalPath": missing, "login": EURO_LOGIN, "server": DEMO})
        self.assertEqual(out["error"], "The selected terminal64.exe path does not exist.")

    def test_the_target_login_on_another_server_after_one_probe(self):
        term = self.make_terminal()
        self.log_scripts(term)
        # The live server has no such account: the login is refused and the probe shows the
        # target login connected on the demo server.
        self.assertEqual(self.switch(term, MAIN_LOGIN, LIVE)["error"], "switch_server_mismatch")
        self.assertEqual(self.script_modes(term), ["switch", "probe"])

    def test_a_switch_that_is_not_applied_leaves_no_context(self):
        term = self.make_terminal()
        old = self.discover(term)["accountContext"]
        self.log_scripts(term, fail={"login": [-6, "Terminal: Authorization failed"]})
        self.assertEqual(self.switch(term, EURO_LOGIN, DEMO)["error"], "switch_not_applied")
        # The probes showed the login of before, connected, once: that settles it.
        self.assertEqual(self.script_modes(term), ["switch", "probe"])
        self.assertEqual(self.snapshot(old)["error"], "account_context_stale")
        # Without a login known from before, the same cannot be told.
        self.assertEqual(self.switch(term, EURO_LOGIN, DEMO)["error"], "switch_unknown")
        # Discovery confirms the terminal again.
        fresh = self.discover(term)["accountContext"]
        self.assertTrue(self.snapshot(fresh)["ok"])

    def test_a_failed_switch_run_confirmed_by_the_probe(self):
        term = self.make_terminal()
        # The switch logs in but its answer is lost; the probe shows the target.
        term.control({"faults": [{"script": "session_connector.py", "mode": "switch", "action": "crash"}]})
        out = self.switch(term, EURO_LOGIN, DEMO)
        self.assertTrue(out["ok"], out)
        self.assertIs(out["value"]["switched"], True)
        self.assertEqual(set(out["value"]), {"ok", "switched", "identity", "readTimeMsc", "accountContext"})
        self.assertEqual(out["value"]["accountContext"]["login"], EURO_LOGIN)


class TerminalInspection(SwitchCase):
    def test_stopped_and_running(self):
        term = self.make_terminal(start=False)
        stopped = self.host.value("inspect_mt5_terminal", {"terminalPath": term.path})
        self.assertEqual(stopped, {"ok": True, "terminalPath": term.path, "running": False, "connected": False,
                                   "login": None, "server": None, "positions": 0, "orders": 0})
        term.start()
        running = self.host.value("inspect_mt5_terminal", {"terminalPath": term.path})
        self.assertEqual(running, {"ok": True, "terminalPath": term.path, "running": True, "connected": True,
                                   "login": MAIN_LOGIN, "server": DEMO, "positions": 4, "orders": 3})


class TerminalRestart(SwitchCase):
    def test_a_restart_closes_the_terminal_and_starts_it_again(self):
        term = self.make_terminal()
        old = self.discover(term)["accountContext"]
        old_pid = term.pid
        out = self.restart(term, EURO_LOGIN, DEMO, True)
        self.assertTrue(out["ok"], out)
        self.assertEqual(out["value"]["accountContext"]["login"], EURO_LOGIN)
        # The old process was asked to close and did; a new one runs, in its folder, not portable.
        self.assertEqual(term.proc.wait(10), 0)
        pid = self.adopt_started(term)
        self.assertNotEqual(pid, old_pid)
        self.assertEqual(cmdline(pid), [term.path])
        self.assertEqual(os.readlink("/proc/%d/cwd" % pid), term.folder)
        self.assertEqual(self.snapshot(old)["error"], "account_context_stale")
        self.assertTrue(self.snapshot(out["value"]["accountContext"])["ok"])
        self.assertEqual(self.steps(), ["restart: no read process running", "restart: closing 1 terminal process(es)",
                                        "restart: terminal started pid=%d" % pid, "switch process: ok",
                                        "recovery probe 1: target confirmed", "restart: confirmed"])
        # The started terminal outlives the program.
        self.assertEqual(terminal_processes(term.path), [pid])

    def test_a_portable_terminal_that_is_not_running_is_started_portable(self):
        term = self.make_terminal(portable=True, start=False)
        out = self.restart(term, EURO_LOGIN, DEMO, False)
        self.assertTrue(out["ok"], out)
        pid = self.adopt_started(term)
        self.assertEqual(cmdline(pid), [term.path, "/portable"])
        inspected = self.host.value("inspect_mt5_terminal", {"terminalPath": term.path})
        self.assertEqual((inspected["running"], inspected["login"]), (True, EURO_LOGIN))

    def test_open_items_need_acknowledgement(self):
        term = self.make_terminal()
        old = self.discover(term)["accountContext"]
        self.assertEqual(self.restart(term, EURO_LOGIN, DEMO, False)["error"], "restart_open_items")
        self.assertTrue(term.running())
        # Nothing was closed and the context stays.
        self.assertTrue(self.snapshot(old)["ok"])

    def test_a_terminal_that_ignores_the_close_request(self):
        term = self.make_terminal()
        old = self.discover(term)["accountContext"]
        term.control({"terminal": {"ignoreSigterm": True}})
        started = time.monotonic()
        self.assertEqual(self.restart(term, EURO_LOGIN, DEMO, True)["error"], "terminal_close_timeout")
        self.assertGreaterEqual(time.monotonic() - started, TIMING["closeLimitMs"] / 1000)
        self.assertTrue(term.running())
        self.assertEqual(terminal_processes(term.path), [term.pid])
        self.assertEqual(self.snapshot(old)["error"], "account_context_stale")


if __name__ == "__main__":
    import unittest
    unittest.main()
