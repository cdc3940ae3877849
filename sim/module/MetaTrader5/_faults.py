"""Test controls for the connector scripts that use this module.

A test writes sim-control.json into the terminal folder. Its "faults" list changes what the
running script prints on standard output, line by line; "argvLog" makes every script record the
command line it was started with; "moduleMissing" makes importing this module fail. The terminal
itself reads the file's "terminal" object. sim/README.md documents every control.
"""
import fcntl
import json
import os
import re
import sys
import time

CONTROL_NAME = "sim-control.json"
LOCK_NAME = "sim-control.lock"
_WORD = re.compile(r"[a-z_]+")


def terminal_folder_from_argv(argv):
    """The folder of the terminal a script was started for: the first argument naming a
    terminal64.exe, or the terminalPath of a leading JSON context."""
    for arg in argv[1:]:
        if arg.lower().endswith("terminal64.exe"):
            return os.path.dirname(arg.strip())
        if arg.startswith("{"):
            try:
                ctx = json.loads(arg)
            except ValueError:
                continue
            path = ctx.get("terminalPath") if isinstance(ctx, dict) else None
            if isinstance(path, str) and path.lower().strip().endswith("terminal64.exe"):
                return os.path.dirname(path.strip())
    return None


def script_identity(argv):
    script = os.path.basename(argv[0]) if argv else ""
    mode = argv[1] if len(argv) > 1 and _WORD.fullmatch(argv[1]) else ""
    return script, mode


def read_control(folder):
    try:
        with open(os.path.join(folder, CONTROL_NAME), "rb") as f:
            data = json.loads(f.read())
        return data if isinstance(data, dict) else {}
    except (OSError, ValueError):
        return {}


def write_control(folder, data):
    path = os.path.join(folder, CONTROL_NAME)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    with open(tmp, "w") as f:
        json.dump(data, f)
    os.replace(tmp, path)


class Controls:
    def __init__(self, folder, script, mode):
        self.folder = folder
        self.script = script
        self.mode = mode
        self._stamp = None
        self._data = {}

    def data(self):
        try:
            st = os.stat(os.path.join(self.folder, CONTROL_NAME))
            stamp = (st.st_ino, st.st_size, st.st_mtime_ns)
        except OSError:
            stamp = None
        if stamp != self._stamp:
            self._stamp = stamp
            self._data = read_control(self.folder) if stamp else {}
        return self._data

    def _matches(self, rule, op):
        if not isinstance(rule, dict):
            return False
        if "script" in rule and rule["script"] != self.script:
            return False
        if "mode" in rule and rule["mode"] != self.mode:
            return False
        if "op" in rule and rule["op"] != op:
            return False
        return True

    def pick(self, op):
        """The fault to apply to the line answering `op` (None for one-shot scripts), or None."""
        rules = self.data().get("faults")
        if not isinstance(rules, list):
            return None
        candidates = [r for r in rules if self._matches(r, op)]
        if not candidates:
            return None
        if not any("times" in r or "skip" in r for r in candidates):
            return candidates[0]
        # Counted rules are shared by every process: count under a lock, in the file itself.
        with open(os.path.join(self.folder, LOCK_NAME), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            data = read_control(self.folder)
            rules = data.get("faults") if isinstance(data.get("faults"), list) else []
            for rule in rules:
                if not self._matches(rule, op):
                    continue
                if isinstance(rule.get("skip"), int) and rule["skip"] > 0:
                    rule["skip"] -= 1
                    write_control(self.folder, data)
                    return None
                if "times" in rule:
                    if not isinstance(rule["times"], int) or rule["times"] <= 0:
                        continue
                    rule["times"] -= 1
                    write_control(self.folder, data)
                return rule
        return None


def _dumps(value):
    return json.dumps(value, separators=(",", ":"))


_ORPHAN = """
import os, sys, time
end = time.monotonic() + float(sys.argv[1]) / 1000.0
flood = sys.argv[2] == "1"
line = b"orphan diagnostic\\n"
chunk = line * 4096
while time.monotonic() < end:
    try:
        os.write(2, chunk if flood else line)
    except OSError:
        break  # nobody reads it any more
    if not flood:
        time.sleep(0.05)
"""


def _start_orphan(ms, flood):
    """A process in a session of its own that keeps the script's standard streams open for `ms`
    milliseconds (as a terminal the script started would), writing a line to standard error
    every 50 ms, or without a pause when `flood` is set, until nobody reads it."""
    import subprocess
    subprocess.Popen([sys.executable, "-c", _ORPHAN, str(ms), "1" if flood else "0"], start_new_session=True)


class FaultyStdout:
    """Standard output of a script, passed on line by line through the fault rules."""

    def __init__(self, real, controls):
        self._real = real
        self._controls = controls
        self._pending = ""

    def __getattr__(self, name):
        return getattr(self._real, name)

    def write(self, text):
        self._pending += text
        while "\n" in self._pending:
            line, self._pending = self._pending.split("\n", 1)
            self._emit(line, "\n")
        return len(text)

    def flush(self):
        self._real.flush()

    def close_pending(self):
        if self._pending:
            line, self._pending = self._pending, ""
            self._emit(line, "")

    def _emit(self, line, end):
        try:
            obj = json.loads(line)
        except ValueError:
            obj = None
        op = obj.get("op") if isinstance(obj, dict) else None
        rule = self._controls.pick(op)
        if rule is None:
            self._real.write(line + end)
            self._real.flush()
            return
        if isinstance(rule.get("orphanMs"), (int, float)):
            _start_orphan(rule["orphanMs"], rule.get("orphanFlood") is True)
        if isinstance(rule.get("delayMs"), (int, float)):
            time.sleep(rule["delayMs"] / 1000.0)
        action = rule.get("action", "delay")
        out = line
        if action == "refuse":
            refusal = {"ok": False, "error": rule.get("error", "connector_failed")}
            # Read-connector lines carry an op; one-shot answers (trade replies echo a requestId) do not.
            if isinstance(obj, dict) and "op" in obj:
                refusal = {"requestId": obj.get("requestId"), "op": obj.get("op"), **refusal}
            else:
                refusal["sent"] = False
            out = _dumps(refusal)
        elif action == "debug_line":
            self._real.write(rule.get("text", "debug: connector diagnostic") + "\n")
        elif action == "malformed":
            out = rule.get("text", '{"requestId": ')
        elif action == "oversized" and isinstance(obj, dict):
            target = int(rule.get("bytes", 67108865))
            obj["padding"] = ""
            pad = target - len(_dumps(obj).encode())
            obj["padding"] = "x" * max(pad, 0)
            out = _dumps(obj)
        elif action == "merge" and isinstance(obj, dict):
            obj.update(rule.get("merge") or {})
            for key in rule.get("remove") or []:
                obj.pop(key, None)
            out = _dumps(obj)
        elif action == "replace":
            out = rule["text"] if "text" in rule else _dumps(rule.get("json"))
        elif action == "stderr":
            chunk = "e" * 65536
            left = int(rule.get("bytes", 10 * 1024 * 1024))
            while left > 0:
                sys.stderr.write(chunk[:left])
                left -= len(chunk)
            sys.stderr.flush()
        elif action == "crash":
            self._real.flush()
            os._exit(int(rule.get("exitCode", 70)))
        elif action == "hang":
            self._real.flush()
            while True:
                time.sleep(3600)
        self._real.write(out + end)
        self._real.flush()
        if action == "exit_code":
            os._exit(int(rule.get("code", 1)))


_installed = None


def install(folder, argv):
    """Applies the controls of `folder` to this process (once): the argv log, then the output
    rules. Raises ImportError when the controls say the module is missing."""
    global _installed
    if _installed is not None or not folder:
        return
    script, mode = script_identity(argv)
    if script == "__main__.py":
        return  # a module run (python -m ...), not a connector script
    controls = Controls(folder, script, mode)
    data = controls.data()
    if data.get("moduleMissing") is True:
        raise ModuleNotFoundError("No module named 'MetaTrader5'", name="MetaTrader5")
    log = data.get("argvLog")
    if isinstance(log, str) and log:
        entry = {
            "script": script,
            "argv": list(argv[1:]),
            "origArgv": list(getattr(sys, "orig_argv", [])),
            "dontWriteBytecode": bool(sys.flags.dont_write_bytecode),
            "pid": os.getpid(),
        }
        fd = os.open(os.path.join(folder, log), os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
        try:
            os.write(fd, (_dumps(entry) + "\n").encode())
        finally:
            os.close(fd)
    _installed = FaultyStdout(sys.stdout, controls)
    sys.stdout = _installed
    import atexit
    atexit.register(_installed.close_pending)
