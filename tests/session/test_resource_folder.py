"""A host that cannot tell where its executable lies has no resource folder: it never takes the
interpreter or the connector scripts from its working folder."""
import json
import os
import subprocess
import unittest

import kvtest

HIDE_PROC = 'mount -t tmpfs none /proc && exec "$0"'


def hidden_proc_run(args, **kw):
    """Runs `args` in a mount namespace whose /proc is empty."""
    return subprocess.run(["unshare", "--mount", "sh", "-c", HIDE_PROC] + args, capture_output=True, **kw)


def harness_runs_without_proc():
    """Whether the namespace can be made and the harness starts in it (a sanitizer build cannot)."""
    try:
        return hidden_proc_run([kvtest.INVOKE], input=b'{"sync":true}\n', timeout=60).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


@unittest.skipUnless(harness_runs_without_proc(), "needs a mount namespace to hide /proc")
class UnknownExecutable(kvtest.TempHome):
    def test_nothing_is_started_from_the_working_folder(self):
        work = os.path.join(self.home, "work")
        mark = os.path.join(self.home, "started")
        os.makedirs(os.path.join(work, "mt5"))
        os.makedirs(os.path.join(work, "python", "embedded"))
        interpreter = os.path.join(work, "python", "embedded", "python.exe")
        with open(interpreter, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\n" % mark)
        os.chmod(interpreter, 0o755)
        for name in ("terminal_discovery_connector.py", "session_connector.py", "read_connector.py"):
            open(os.path.join(work, "mt5", name), "w").close()
        terminal = os.path.join(work, "terminal64.exe")
        open(terminal, "w").close()

        calls = [{"id": i, "cmd": cmd, "args": args, "window": "main"} for i, (cmd, args) in enumerate([
            ("discover_mt5_terminal", {"terminalPath": terminal}),
            ("list_mt5_stored_accounts", {"terminalPath": terminal}),
            ("read_mt5_session", {"terminalPath": terminal, "expectedLogin": 5120341}),
        ])]
        text = "".join(json.dumps(c) + "\n" for c in calls)
        proc = hidden_proc_run([kvtest.INVOKE], input=text.encode(), cwd=work, env=self.env, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace"))
        answers = [json.loads(line) for line in proc.stdout.decode().splitlines()]
        self.assertEqual(sorted(a["id"] for a in answers), [0, 1, 2])
        for a in answers:
            self.assertEqual(a["error"], "script_resource_missing", a)
        self.assertFalse(os.path.exists(mark))


if __name__ == "__main__":
    unittest.main()
