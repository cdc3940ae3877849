"""Simulated terminals for tests: a terminal folder in a temporary home, the terminal process,
its controls, and runs of the connector scripts through the embedded interpreter.

    class MyTest(simtest.SimTestCase):
        def test_x(self):
            term = self.make_terminal()            # initialised and running; stopped at cleanup
            out = self.run_script("session_connector.py", "probe", term.path)
            rc = self.read_connector(term.path)    # persistent connector, ready line read
            reply = rc.request("tick", login=..., ...)

Every terminal and connector a test starts is stopped in its cleanup, also when the test fails,
and killed at interpreter exit should a cleanup not run.
"""
import atexit
import hashlib
import json
import os
import select
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from kvtest import BIN_DIR

SIM = os.path.join(BIN_DIR, "kestrelvane-sim")
PYTHON = os.path.join(BIN_DIR, "python", "embedded", "python.exe")
MT5_DIR = os.path.join(BIN_DIR, "mt5")
MODULE_DIR = os.path.join(BIN_DIR, "python", "embedded", "lib")

DEMO = "KestrelMarkets-Demo"
LIVE = "KestrelMarkets-Live"
MAIN_LOGIN = 5120341      # logged in at start, USD, positions and orders
EURO_LOGIN = 5120342      # stored, EUR
LIVE_LOGIN = 80012345     # stored, real account
UNSTORED_LOGIN = 5120399  # exists on the demo server, not remembered by the terminal

_live = set()


@atexit.register
def _kill_leftovers():
    for proc in list(_live):
        if proc.poll() is None:
            proc.kill()


def _wait(proc, timeout):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def connect_socket(folder, timeout=0.2):
    """A connected socket to the terminal of `folder`, or None."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(timeout)
    path = os.path.join(folder, "terminal.sock")
    try:
        if len(path) < 100:
            s.connect(path)
        else:
            fd = os.open(folder, os.O_PATH | os.O_DIRECTORY)
            try:
                s.connect("/proc/self/fd/%d/terminal.sock" % fd)
            finally:
                os.close(fd)
        return s
    except OSError:
        s.close()
        return None


class SimTerminal:
    """One terminal folder and, while it runs, its terminal64.exe process."""

    def __init__(self, folder, env, seed=1, portable=False):
        self.folder = folder
        self.env = env
        self.portable = portable
        self.proc = None
        self.stderr_file = None
        out = subprocess.run([SIM, "init", folder, "--seed", str(seed)] + (["--portable"] if portable else []),
                             capture_output=True, env=env, timeout=60)
        if out.returncode != 0:
            raise AssertionError("kestrelvane-sim init failed: %s" % out.stderr.decode(errors="replace"))
        self.path = out.stdout.decode().strip()

    # ---- process -------------------------------------------------------------------------------

    def start(self, portable=None, wait=True, extra_args=()):
        portable = self.portable if portable is None else portable
        if self.stderr_file is not None:
            self.stderr_file.close()
        self.stderr_file = tempfile.TemporaryFile()
        args = [self.path] + (["/portable"] if portable else []) + list(extra_args)
        proc = subprocess.Popen(args, cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=self.stderr_file)
        _live.add(proc)
        self.proc = proc
        if wait:
            self.wait_ready()
        return proc

    def wait_ready(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc is not None and self.proc.poll() is not None:
                raise AssertionError("terminal exited with %s: %s" % (self.proc.returncode, self.stderr()))
            s = connect_socket(self.folder)
            if s is not None:
                s.close()
                return
            time.sleep(0.01)
        raise AssertionError("terminal did not start listening")

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stderr(self):
        if self.stderr_file is None:
            return ""
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")

    def stop(self, timeout=20):
        """SIGTERM and wait; kills after `timeout`. Returns the exit code (None if it was killed)."""
        if self.proc is None:
            return None
        proc = self.proc
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            code = _wait(proc, timeout)
            if code is None:
                proc.kill()
                proc.wait()
        else:
            code = proc.returncode
        _live.discard(proc)
        self.proc = None
        return code

    def kill(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc is not None:
            _live.discard(self.proc)
        self.proc = None

    def cleanup(self):
        self.clear_control()  # a terminal told to ignore SIGTERM must end too
        self.stop(timeout=5)
        if self.stderr_file is not None:
            self.stderr_file.close()
            self.stderr_file = None

    # ---- controls and files --------------------------------------------------------------------

    def control(self, data):
        """Replaces sim-control.json at once (write and rename)."""
        path = os.path.join(self.folder, "sim-control.json")
        tmp = path + ".test.tmp"
        with open(tmp, "w") as f:
            json.dump(data, f)
        os.replace(tmp, path)

    def read_control(self):
        try:
            with open(os.path.join(self.folder, "sim-control.json")) as f:
                return json.load(f)
        except OSError:
            return None

    def clear_control(self):
        try:
            os.unlink(os.path.join(self.folder, "sim-control.json"))
        except FileNotFoundError:
            pass

    def world(self):
        with open(os.path.join(self.folder, "simulator.json")) as f:
            return json.load(f)

    def data_folder(self, portable=None):
        portable = self.portable if portable is None else portable
        if portable:
            return self.folder
        ident = hashlib.sha256(os.fsencode(os.path.realpath(self.folder))).hexdigest()[:32].upper()
        return os.path.join(self.env["XDG_DATA_HOME"], "KestrelvaneSim", "Terminal", ident)

    def stored_accounts_file(self, portable=None):
        return os.path.join(self.data_folder(portable), "config", "accounts.json")


class ReadConnector:
    """mt5/read_connector.py as the host runs it: one line in, one line out."""

    def __init__(self, terminal_path, env, python=PYTHON, script=None, args=None):
        self.terminal_path = terminal_path
        self.stderr_file = tempfile.TemporaryFile()
        cmd = [python, "-B", script or os.path.join(MT5_DIR, "read_connector.py")]
        cmd += [terminal_path] if args is None else list(args)
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.stderr_file,
                                     env=env, bufsize=0)
        _live.add(self.proc)
        self._buf = b""
        self._next = 0

    def line(self, timeout=20):
        """The next raw output line (bytes, with its line feed), b"" at the end of the output."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no line from the read connector")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                rest, self._buf = self._buf, b""
                return rest
            self._buf += chunk
        line, self._buf = self._buf.split(b"\n", 1)
        return line + b"\n"

    def reply(self, timeout=20):
        return json.loads(self.line(timeout))

    def ready(self, timeout=20):
        return self.reply(timeout)

    def send(self, obj):
        self.proc.stdin.write((json.dumps(obj, separators=(",", ":"), sort_keys=True) + "\n").encode())
        self.proc.stdin.flush()

    def request(self, op, timeout=20, **params):
        """Sends a request as the host builds it and returns the parsed reply line."""
        self._next += 1
        req = dict(params)
        req.update({"terminalPath": self.terminal_path, "requestId": "r-%d" % self._next, "op": op})
        self.send(req)
        return self.reply(timeout)

    @property
    def last_id(self):
        return "r-%d" % self._next

    def wait(self, timeout=20):
        return _wait(self.proc, timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            if _wait(self.proc, 2) is None:
                self.proc.kill()
                self.proc.wait()
        _live.discard(self.proc)
        for stream in (self.proc.stdin, self.proc.stdout, self.stderr_file):
            try:
                stream.close()
            except OSError:
                pass


class Completed:
    def __init__(self, returncode, stdout, stderr):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    def json(self):
        return json.loads(self.stdout)


class SimTestCase(unittest.TestCase):
    """A test case with a temporary home (XDG roots) for terminals and scripts."""

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)  # registered first, so it runs after every terminal is stopped
        self.home = tmp.name
        self.env = dict(os.environ)
        self.env.pop("PYTHONPATH", None)
        self.env["HOME"] = self.home
        self.env["XDG_DATA_HOME"] = os.path.join(self.home, "data")
        self.env["XDG_STATE_HOME"] = os.path.join(self.home, "state")
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.home, "run")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)

    def make_terminal(self, name="term", seed=1, portable=False, start=True):
        term = SimTerminal(os.path.join(self.home, name), self.env, seed=seed, portable=portable)
        self.addCleanup(term.cleanup)
        if start:
            term.start()
        return term

    def run_script(self, script, *args, timeout=30, env=None, python=PYTHON):
        proc = subprocess.Popen([python, "-B", os.path.join(MT5_DIR, script)] + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env or self.env)
        _live.add(proc)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise
        finally:
            _live.discard(proc)
        return Completed(proc.returncode, out, err)

    def read_connector(self, terminal_path, env=None, ready=True, **kw):
        rc = ReadConnector(terminal_path, env or self.env, **kw)
        self.addCleanup(rc.close)
        if ready:
            line = rc.ready()
            self.assertEqual(line, {"requestId": None, "op": "ready", "ok": True})
        return rc


def mt5_module():
    """The stand-in MetaTrader5 module, imported into the test process."""
    import sys
    if MODULE_DIR not in sys.path:
        sys.path.insert(0, MODULE_DIR)
    import MetaTrader5
    return MetaTrader5
