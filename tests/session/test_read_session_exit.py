"""At exit the harness stops every read session: after reads on two terminals and the end of its
input, both read connectors have been asked to shut down and are gone."""
import json
import os
import re

import kvtest
import simtest


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state in ("Z", "X")
    except FileNotFoundError:
        return True


class ReadSessionExit(simtest.SimTestCase):
    def test_both_connectors_end_with_the_harness(self):
        terms = [self.make_terminal("a"), self.make_terminal("b", seed=2)]
        env = dict(self.env, KESTRELVANE_TRACE="")
        host = kvtest.Harness(env=env)
        self.addCleanup(host.close)
        for term in terms:
            term.control({"argvLog": "argv.jsonl"})
            context = host.value("discover_mt5_terminal", {"terminalPath": term.path})["accountContext"]
            tick = host.value("read_mt5_tick", {"context": context, "symbol": "EURUSD", "timeframe": "M1",
                                                "sessionGeneration": 1})
            self.assertEqual(tick["context"], context)
        pids = []
        for term in terms:
            with open(os.path.join(term.folder, "argv.jsonl")) as f:
                starts = [json.loads(line) for line in f]
            pids += [s["pid"] for s in starts if s["script"] == "read_connector.py"]
        self.assertEqual(len(pids), 2)
        self.assertFalse(any(gone(pid) for pid in pids))

        self.assertEqual(host.close(), 0)
        self.assertTrue(all(gone(pid) for pid in pids), pids)
        trace = host.stderr_text
        for pid in pids:
            self.assertEqual(len(re.findall(r"\] end read_connector pid=%d\n" % pid, trace)), 1, trace)
