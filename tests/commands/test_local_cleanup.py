"""The local-data wipe through the harness: the relaunch command and the wipe process."""
import fcntl
import json
import os
import subprocess
import time
import unittest

from kvtest import INVOKE, TempHome, invoke

IDENT = "com.kestrelvane.dashboard-mt5"


class OpenLocalCleanup(TempHome):
    def setUp(self):
        super().setUp()
        self.log = os.path.join(self.home, "boxes.jsonl")
        self.env["KV_INVOKE_BOX_LOG"] = self.log
        self.local = os.path.join(self.env["XDG_STATE_HOME"], IDENT)
        os.makedirs(os.path.join(self.local, "webview"))

    def boxes(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def wait_for_boxes(self, count):
        deadline = time.monotonic() + 20
        while len(self.boxes()) < count:
            self.assertLess(time.monotonic(), deadline, self.boxes())
            time.sleep(0.02)
        return self.boxes()

    def test_only_the_main_window_may_start_it(self):
        answers, _, _ = invoke([{"id": w, "cmd": "open_local_cleanup", "window": w}
                                for w in ("tab-abc", "tab-", "Main", "main ")], env=self.env)
        for w, answer in answers.items():
            self.assertEqual(answer, {"id": w, "ok": False, "error": "main_window_required"})
        time.sleep(0.2)
        self.assertEqual(self.boxes(), [])
        self.assertTrue(os.path.isdir(self.local))

    def test_the_relaunched_program_wipes_after_confirmation(self):
        self.env["KV_INVOKE_BOX_ANSWERS"] = "yes,ok"
        answers, _, _ = invoke([{"id": 1, "cmd": "open_local_cleanup"}], env=self.env)
        self.assertEqual(answers[1], {"id": 1, "ok": True, "value": None})
        boxes = self.wait_for_boxes(2)
        self.assertEqual([(b["buttons"], b["icon"], b["default"], b["answer"]) for b in boxes],
                         [("yes_no", "warning", "no", "yes"), ("ok", "information", "ok", "ok")])
        self.assertEqual(boxes[1]["text"], "Local data cleared.")
        self.assertTrue(all(b["caption"] == "Kestrelvane - Clear local data" for b in boxes))
        self.assertFalse(os.path.exists(self.local))

    def test_a_running_instance_keeps_the_wipe_waiting(self):
        lock = os.path.join(self.env["XDG_RUNTIME_DIR"], "Kestrelvane.Dashboard.Production.Protocol.lock")
        with open(lock, "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            self.env["KV_INVOKE_BOX_ANSWERS"] = "cancel"
            run = subprocess.run([INVOKE, "--clear-local-data"], env=self.env, capture_output=True, timeout=20)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout + run.stderr, b"")
        boxes = self.boxes()
        self.assertEqual([(b["buttons"], b["default"], b["answer"]) for b in boxes],
                         [("retry_cancel", "cancel", "cancel")])
        self.assertTrue(boxes[0]["text"].startswith("Save your work and close all Kestrelvane windows"))
        self.assertTrue(os.path.isdir(self.local))


if __name__ == "__main__":
    unittest.main()
