"""Helpers shared by the Python tests: the command harness and temporary user folders."""
import json
import os
import subprocess
import tempfile
import unittest

BIN_DIR = os.environ.get("KV_BIN_DIR") or os.path.join(os.path.dirname(__file__), "..", "build", "bin")
SOURCE_DIR = os.environ.get("KV_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..")
INVOKE = os.path.join(BIN_DIR, "kestrelvane-invoke")


def invoke(lines, env=None, timeout=120, window="main"):
    """Runs the harness on a list of calls and returns (answers by id, events, all output lines).

    Each entry is either a dict {"cmd", "args", "id"?, "window"?}, the string "sync", or a raw
    line (str). Ids default to the entry's position.
    """
    text = []
    for i, entry in enumerate(lines):
        if entry == "sync":
            text.append(json.dumps({"sync": True}))
        elif isinstance(entry, str):
            text.append(entry)
        else:
            call = {"id": entry.get("id", i), "cmd": entry["cmd"], "args": entry.get("args", {})}
            call["window"] = entry.get("window", window)
            text.append(json.dumps(call))
    proc = subprocess.run([INVOKE], input=("\n".join(text) + "\n").encode(), capture_output=True,
                          env=env, timeout=timeout)
    if proc.returncode != 0:
        raise AssertionError("harness exited %d: %s" % (proc.returncode, proc.stderr.decode(errors="replace")))
    out = [json.loads(line) for line in proc.stdout.decode().splitlines() if line.strip()]
    answers = {(o["id"] if isinstance(o["id"], (str, int)) else json.dumps(o["id"])): o for o in out if "id" in o}
    events = [o for o in out if "event" in o]
    return answers, events, proc.stdout.decode().splitlines()


def call1(cmd, args=None, **kw):
    """One call; returns its answer line."""
    answers, _, _ = invoke([{"id": 1, "cmd": cmd, "args": args or {}}], **kw)
    return answers[1]


class TempHome(unittest.TestCase):
    """A test case whose user folders (XDG roots) are temporary."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.home = self._tmp.name
        self.env = dict(os.environ)
        self.env["HOME"] = self.home
        self.env["XDG_DATA_HOME"] = os.path.join(self.home, "data")
        self.env["XDG_STATE_HOME"] = os.path.join(self.home, "state")
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.home, "run")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)

    def tearDown(self):
        self._tmp.cleanup()
