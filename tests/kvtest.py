"""Helpers shared by the Python tests: the command harness and temporary user folders."""
import json
import os
import select
import subprocess
import tempfile
import time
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


class Harness:
    """kestrelvane-invoke driven one call at a time, for calls that need the answers of earlier ones.

    `call` writes one line and waits for the answer with its id; events that arrive meanwhile are
    kept in `events`. `close` ends standard input (the harness then runs its exit work) and returns
    the exit code."""

    def __init__(self, env=None):
        self._stderr = tempfile.TemporaryFile()  # a file, so that a chatty harness never blocks on it
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self._stderr, env=env, bufsize=0)
        self.events = []
        self.lines = []  # every output line, as written
        self.stderr_text = ""  # standard error, once closed
        self._answers = {}
        self._buf = b""
        self._next = 0

    def send(self, cmd, args=None, window="main"):
        """Writes one call and returns its id."""
        self._next += 1
        line = {"id": self._next, "cmd": cmd, "args": args or {}, "window": window}
        self.proc.stdin.write((json.dumps(line) + "\n").encode())
        self.proc.stdin.flush()
        return self._next

    def answer(self, ident, timeout=60):
        """The answer line of call `ident` (a dict with ok and value or error)."""
        deadline = time.monotonic() + timeout
        while ident not in self._answers:
            while b"\n" not in self._buf:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no answer to call %d" % ident)
                ready, _, _ = select.select([self.proc.stdout], [], [], left)
                if ready:
                    chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
                    if not chunk:
                        self._stderr.seek(0)
                        raise AssertionError("harness ended: %s" % self._stderr.read().decode(errors="replace"))
                    self._buf += chunk
            raw, self._buf = self._buf.split(b"\n", 1)
            self.lines.append(raw.decode())
            out = json.loads(raw)
            if "event" in out:
                self.events.append(out)
            else:
                self._answers[out["id"]] = out
        return self._answers.pop(ident)

    def call(self, cmd, args=None, timeout=60, window="main"):
        return self.answer(self.send(cmd, args, window), timeout)

    def value(self, cmd, args=None, timeout=60):
        """The value of a call that must succeed."""
        out = self.call(cmd, args, timeout)
        if not out["ok"]:
            raise AssertionError("%s failed: %r" % (cmd, out["error"]))
        return out["value"]

    def close(self, timeout=60):
        if self.proc.stdout.closed:
            return self.proc.returncode
        self.proc.stdin.close()
        try:
            rest = self.proc.stdout.read()
            code = self.proc.wait(timeout=timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
        self.lines += [line for line in rest.decode().splitlines() if line.strip()]
        self._stderr.seek(0)
        self.stderr_text = self._stderr.read().decode(errors="replace")
        self.proc.stdout.close()
        self._stderr.close()
        return code
