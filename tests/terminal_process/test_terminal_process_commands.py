"""observe_mt5_terminal_process and pick_mt5_terminal through the command harness, against
simulated terminals."""
import json
import os
import subprocess
import time
import unittest

import simtest
from kvtest import invoke


def creation_time(pid):
    """What the host must report for a process: its start in 100 ns intervals since 1601."""
    with open("/proc/stat") as f:
        btime = next(int(line.split()[1]) for line in f if line.startswith("btime "))
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks, hz = int(fields[19]), os.sysconf("SC_CLK_TCK")
    return (btime + 11644473600) * 10**7 + ticks // hz * 10**7 + ticks % hz * 10**7 // hz


class ObserveTerminalProcess(simtest.SimTestCase):
    def observe(self, *paths):
        calls = [{"id": i, "cmd": "observe_mt5_terminal_process", "args": {"terminalPath": p}}
                 for i, p in enumerate(paths)]
        answers, _, _ = invoke(calls, env=self.env)
        return [answers[i] for i in range(len(paths))]

    def test_stopped_running_and_a_restarted_instance(self):
        term = self.make_terminal(start=False)
        other = self.make_terminal("other")  # another folder's terminal never counts
        self.assertEqual(self.observe(term.path)[0], {"id": 0, "ok": True, "value": {"status": "stopped"}})

        term.start()
        first, again = self.observe(term.path, term.path)
        self.assertTrue(first["ok"], first)
        value = first["value"]
        self.assertEqual(value["status"], "running")
        self.assertEqual(value["pid"], term.pid)
        self.assertRegex(value["created"], r"^[1-9][0-9]*$")
        self.assertEqual(int(value["created"]), creation_time(term.pid))
        self.assertEqual(again["value"], value)
        self.assertEqual(self.observe(other.path)[0]["value"]["pid"], other.pid)

        term.stop()
        term.start()
        restarted = self.observe(term.path)[0]["value"]
        self.assertEqual(restarted["status"], "running")
        self.assertNotEqual((restarted["pid"], restarted["created"]), (value["pid"], value["created"]))

    def test_two_instances_of_one_executable_cannot_be_told_apart(self):
        term = self.make_terminal()
        term.control({"terminal": {"secondInstance": "stay"}})
        second = subprocess.Popen([term.path], cwd=term.folder, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        simtest._live.add(second)
        try:
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                with open("/proc/%d/stat" % second.pid) as f:
                    if "(terminal64.exe)" in f.read():
                        break
                time.sleep(0.01)
            self.assertEqual(self.observe(term.path)[0], {"id": 0, "ok": False, "error": "terminal_process_unknown"})
        finally:
            second.terminate()
            second.wait(10)
            simtest._live.discard(second)
        self.assertEqual(self.observe(term.path)[0]["value"]["pid"], term.pid)

    def test_paths_are_resolved_before_they_are_compared(self):
        term = self.make_terminal()
        link = os.path.join(self.home, "linked")
        os.symlink(term.folder, link)
        found = self.observe(os.path.join(link, "terminal64.exe"))[0]
        self.assertEqual(found["value"]["pid"], term.pid)
        # Only an absolute path naming an existing terminal64.exe can be told.
        other_file = os.path.join(term.folder, "simulator.json")
        for path in (os.path.relpath(term.path), other_file, os.path.join(self.home, "none", "terminal64.exe"), ""):
            self.assertEqual(self.observe(path)[0]["error"], "terminal_process_unknown", path)


class PickTerminal(unittest.TestCase):
    def pick(self, answers=None, count=1):
        env = dict(os.environ)
        if answers is not None:
            env["KV_INVOKE_FILE_ANSWERS"] = json.dumps(answers)
        calls = []
        for i in range(count):  # one at a time, so that each takes the next answer
            calls += [{"id": i, "cmd": "pick_mt5_terminal"}, "sync"]
        got, _, _ = invoke(calls, env=env)
        return [got[i] for i in range(count)]

    def test_the_chosen_path_or_null(self):
        chosen, cancelled, left_over = self.pick(["/opt/MT5 Demo/terminal64.exe", None], count=3)
        self.assertEqual(chosen, {"id": 0, "ok": True, "value": "/opt/MT5 Demo/terminal64.exe"})
        self.assertEqual(cancelled, {"id": 1, "ok": True, "value": None})
        self.assertEqual(left_over, {"id": 2, "ok": True, "value": None})


if __name__ == "__main__":
    unittest.main()
