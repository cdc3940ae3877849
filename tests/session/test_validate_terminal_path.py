"""The terminal-path check through the command harness."""
import os
import tempfile
import unittest

from kvtest import invoke

REQUIRED = "A valid absolute terminal path is required."
NOT_TERMINAL = "The selected file must be terminal64.exe."
MISSING = "The selected terminal64.exe path does not exist."


class ValidateTerminalPath(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        root = self._tmp.name
        self.mt5 = os.path.join(root, "MT5")
        os.makedirs(os.path.join(self.mt5, "folder", "terminal64.exe"))
        for name in ("terminal64.exe", "terminal.exe"):
            open(os.path.join(self.mt5, name), "w").close()
        upper = os.path.join(root, "UP")
        os.makedirs(upper)
        open(os.path.join(upper, "TERMINAL64.EXE"), "w").close()
        self.upper = os.path.join(upper, "TERMINAL64.EXE")
        os.symlink(os.path.join(self.mt5, "terminal64.exe"), os.path.join(root, "terminal64.exe"))
        os.makedirs(os.path.join(root, "dangling"))
        os.symlink(os.path.join(root, "gone"), os.path.join(root, "dangling", "terminal64.exe"))
        self.root = root

    def tearDown(self):
        self._tmp.cleanup()

    def check(self, cases):
        answers, _, _ = invoke([{"id": i, "cmd": "validate_mt5_terminal_path", "args": {"terminalPath": path}}
                                for i, (path, _) in enumerate(cases)])
        for i, (path, expected) in enumerate(cases):
            answer = answers[i]
            if expected is None:
                self.assertEqual(answer, {"id": i, "ok": True, "value": None}, repr(path[:80]))
            else:
                self.assertEqual(answer, {"id": i, "ok": False, "error": expected}, repr(path[:80]))

    def test_accepted_paths(self):
        exe = os.path.join(self.mt5, "terminal64.exe")
        self.check([
            (exe, None),
            (" \t" + exe + "\u00a0  ", None),
            ("\u0085" + exe + "\u0085", None),
            (self.upper, None),
            (os.path.join(self.root, "terminal64.exe"), None),  # a link to the file
        ])

    def test_refused_paths(self):
        exe = os.path.join(self.mt5, "terminal64.exe")
        self.check([
            ("", REQUIRED),
            ("   \t ", REQUIRED),
            ("MT5/terminal64.exe", REQUIRED),
            ("C:\\MT5\\terminal64.exe", REQUIRED),
            ("C:terminal64.exe", REQUIRED),
            (exe.replace("/MT5/", "/M\u0085T5/"), REQUIRED),
            (exe.replace("/MT5/", "/M\tT5/"), REQUIRED),
            (exe.replace("/MT5/", "/M\u007fT5/"), REQUIRED),
            (os.path.join(self.mt5, "terminal.exe"), NOT_TERMINAL),
            (os.path.join(self.mt5, "terminal64.exe.bak"), NOT_TERMINAL),
            (exe + "/", NOT_TERMINAL),
            (os.path.join(self.mt5, "folder", "terminal64.exe"), MISSING),
            (os.path.join(self.mt5, "missing", "terminal64.exe"), MISSING),
            (os.path.join(self.root, "dangling", "terminal64.exe"), MISSING),
        ])

    def test_length_is_counted_in_bytes_after_trimming(self):
        tail = "/terminal64.exe"
        def path_of(size, pad=""):
            # Two-byte characters, so bytes and characters differ.
            body = "é" * ((size - len(tail) - 1) // 2)
            body += "a" * (size - len(tail) - 1 - 2 * len(body))
            path = "/" + body + tail
            self.assertEqual(len(path.encode()), size)
            return pad + path + pad
        self.check([
            (path_of(32760), MISSING),
            (path_of(32760, pad="  "), MISSING),
            (path_of(32761), REQUIRED),
        ])


if __name__ == "__main__":
    unittest.main()
