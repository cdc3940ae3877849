"""The journal commands through the harness, on temporary user folders."""
import base64
import json
import os
import subprocess
import unittest

from kvtest import INVOKE, TempHome, invoke

LOGIN = 12345678
SERVER = "  EXAMPLE-LIVE "
ACCOUNT = "12345678-145d3b7e"

PNG = b"\x89PNG\r\n\x1a\n" + b"\x00" * 8
JPG = b"\xff\xd8\xff\xe0" + b"\x00" * 4
GIF = b"GIF89a" + b"\x00" * 4
WEBP = b"RIFF\x00\x00\x00\x00WEBPVP8 "
BMP = b"BM" + b"\x00" * 4


def b64(data):
    return base64.b64encode(data).decode()


def key(trade="d42", login=LOGIN, server=SERVER):
    return {"login": login, "server": server, "trade": trade}


class Journal(TempHome):
    def setUp(self):
        super().setUp()
        self.root = os.path.join(self.env["XDG_DATA_HOME"], "com.kestrelvane.dashboard-mt5", "trade-journal", "v1")
        self.account = os.path.join(self.root, ACCOUNT)

    def trade_dir(self, trade="d42"):
        return os.path.join(self.account, trade)

    def run_calls(self, calls):
        """Runs calls one after another; returns their answers in order."""
        lines = []
        for i, (cmd, args) in enumerate(calls):
            lines += [{"id": i, "cmd": cmd, "args": args}, "sync"]
        answers, _, _ = invoke(lines, env=self.env)
        return [answers[i] for i in range(len(calls))]

    def call(self, cmd, args):
        return self.run_calls([(cmd, args)])[0]

    def assert_error(self, answer, code):
        self.assertEqual(answer, dict(answer, ok=False, error=code), answer)

    def assert_value(self, answer, value):
        self.assertEqual(answer, dict(answer, ok=True, value=value), answer)

    def plant(self, path, content=b""):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)

    def read_bytes(self, path):
        with open(path, "rb") as f:
            return f.read()


class Comments(Journal):
    def test_round_trip_into_the_account_folder(self):
        text = "  <p>Entry \u00e9\u4e2d</p>\r\n"
        answers = self.run_calls([
            ("write_trade_comment", dict(key(), comment=text)),
            ("read_trade_journal", key(server="Example-Live")),
            ("read_trade_journal", key(server="example-live")),
        ])
        self.assert_value(answers[0], {"ok": True})
        self.assertEqual(self.read_bytes(os.path.join(self.trade_dir(), "comment.txt")), text.encode())
        self.assertEqual(os.listdir(self.root), [ACCOUNT])
        for answer in answers[1:]:
            self.assert_value(answer, {"comment": text, "images": []})

    def test_blank_comment_is_stored_and_empty_comment_removes_the_file(self):
        answers = self.run_calls([
            ("write_trade_comment", dict(key(), comment=" \n")),
            ("read_trade_journal", key()),
            ("write_trade_comment", dict(key(), comment="")),
            ("read_trade_journal", key()),
            ("write_trade_comment", dict(key(), comment="")),
        ])
        self.assert_value(answers[1], {"comment": " \n", "images": []})
        self.assert_value(answers[2], {"ok": True})
        self.assert_value(answers[3], {"comment": "", "images": []})
        self.assert_value(answers[4], {"ok": True})
        self.assertEqual(os.listdir(self.trade_dir()), [])  # the folder stays

    def test_empty_comment_on_a_trade_without_notes_creates_nothing(self):
        self.assert_value(self.call("write_trade_comment", dict(key(), comment="")), {"ok": True})
        self.assertFalse(os.path.exists(self.env["XDG_DATA_HOME"]))

    def test_size_limit_is_judged_before_the_key(self):
        answers = self.run_calls([
            ("write_trade_comment", dict(key(login=0), comment="x" * 16777217)),
            ("write_trade_comment", dict(key(), comment="x" * 16777217)),
            ("write_trade_comment", dict(key(), comment="y" * 16777216)),
        ])
        self.assert_error(answers[0], "journal_comment_too_large")
        self.assert_error(answers[1], "journal_comment_too_large")
        self.assert_value(answers[2], {"ok": True})
        self.assertEqual(os.path.getsize(os.path.join(self.trade_dir(), "comment.txt")), 16777216)

    def test_comment_that_is_not_utf8_fails_the_read(self):
        self.plant(os.path.join(self.trade_dir(), "comment.txt"), b"\xff\xfe")
        self.plant(os.path.join(self.trade_dir(), "000001.png"), PNG)
        self.assert_error(self.call("read_trade_journal", key()), "journal_read_failed")

    def test_a_folder_at_the_comment_name_fails_writes(self):
        os.makedirs(os.path.join(self.trade_dir(), "comment.txt", "inside"))
        answers = self.run_calls([
            ("write_trade_comment", dict(key(), comment="a")),
            ("write_trade_comment", dict(key(), comment="")),
        ])
        self.assert_error(answers[0], "journal_write_failed")
        self.assert_error(answers[1], "journal_write_failed")
        self.assertEqual(sorted(os.listdir(self.trade_dir())), ["comment.txt"])  # no temporary left


class Pictures(Journal):
    def test_every_type_is_sniffed_from_the_content(self):
        answers = self.run_calls([("add_trade_image", dict(key(t), data=b64(d))) for t, d in
                                  [("a", PNG), ("b", JPG), ("c", GIF), ("d", WEBP), ("e", BMP)]] +
                                 [("add_trade_image", dict(key("f"), data="Qk1="))])
        expected = [("000001.png", "image/png"), ("000001.jpg", "image/jpeg"), ("000001.gif", "image/gif"),
                    ("000001.webp", "image/webp"), ("000001.bmp", "image/bmp"), ("000001.bmp", "image/bmp")]
        for answer, (name, mime) in zip(answers, expected):
            self.assert_value(answer, {"id": name, "mime": mime})
        self.assertEqual(self.read_bytes(os.path.join(self.trade_dir("f"), "000001.bmp")), b"BM")

    def test_read_returns_pictures_in_number_order_as_padded_base64(self):
        answers = self.run_calls([
            ("add_trade_image", dict(key(), data=b64(GIF))),
            ("add_trade_image", dict(key(), data=b64(PNG)[:10] + "\r\n" + b64(PNG)[10:])),
            ("read_trade_journal", key()),
        ])
        self.assert_value(answers[2], {"comment": "", "images": [
            {"id": "000001.gif", "mime": "image/gif", "data": b64(GIF)},
            {"id": "000002.png", "mime": "image/png", "data": b64(PNG)},
        ]})
        self.assertEqual(list(answers[2]["value"]["images"][0]), ["id", "mime", "data"])

    def test_invalid_data(self):
        for data in ["", "  \r\n", "Qk1", "Q=k1", "Qk\x0b1=", b64(b"<svg></svg>"), b64(b"RIFF1234WEB")]:
            with self.subTest(data=data):
                self.assert_error(self.call("add_trade_image", dict(key(), data=data)), "journal_image_invalid")
        self.assertFalse(os.path.exists(self.env["XDG_DATA_HOME"]))

    def test_size_limits(self):
        too_long = "A" * 34952541
        decoded_too_large = b64(b"BM" + b"\x00" * 26214399)  # 26214401 bytes, text within its limit
        self.assertLessEqual(len(decoded_too_large), 34952540)
        answers = self.run_calls([
            ("add_trade_image", dict(key(login=0), data="A" * 40000000)),
            ("add_trade_image", dict(key(), data=too_long)),
            ("add_trade_image", dict(key(), data=decoded_too_large)),
        ])
        self.assert_error(answers[0], "journal_key_invalid")
        self.assert_error(answers[1], "journal_image_too_large")
        self.assert_error(answers[2], "journal_image_too_large")
        self.assertFalse(os.path.exists(self.env["XDG_DATA_HOME"]))

    def test_fifth_picture_is_refused_and_numbering_continues_after_a_removal(self):
        calls = [("add_trade_image", dict(key(), data=b64(PNG))) for _ in range(4)]
        calls += [
            ("add_trade_image", dict(key(), data=b64(JPG))),
            ("remove_trade_image", dict(key(), id="000002.png")),
            ("add_trade_image", dict(key(), data=b64(JPG))),
            ("remove_trade_image", dict(key(), id="000002.png")),
            ("remove_trade_image", dict(key(), id="000005.jpg")),
            ("add_trade_image", dict(key(), data=b64(GIF))),
        ]
        answers = self.run_calls(calls)
        self.assertEqual([a["value"]["id"] for a in answers[:4]],
                         ["000001.png", "000002.png", "000003.png", "000004.png"])
        self.assert_error(answers[4], "journal_image_limit")
        self.assert_value(answers[5], {"ok": True})
        self.assert_value(answers[6], {"id": "000005.jpg", "mime": "image/jpeg"})
        self.assert_value(answers[7], {"ok": True})  # already removed
        self.assert_value(answers[9], {"id": "000005.gif", "mime": "image/gif"})  # the highest number comes back
        self.assertEqual(sorted(os.listdir(self.trade_dir())),
                         ["000001.png", "000003.png", "000004.png", "000005.gif"])

    def test_concurrent_adds_never_give_a_fifth_picture(self):
        lines = [{"id": i, "cmd": "add_trade_image", "args": dict(key(), data=b64(PNG))} for i in range(12)]
        answers, _, _ = invoke(lines, env=self.env)
        ok = sorted(a["value"]["id"] for a in answers.values() if a["ok"])
        self.assertEqual(ok, ["000001.png", "000002.png", "000003.png", "000004.png"])
        self.assertEqual([a["error"] for a in answers.values() if not a["ok"]], ["journal_image_limit"] * 8)
        self.assertEqual(sorted(os.listdir(self.trade_dir())), ok)

    def test_ids_that_are_not_picture_names(self):
        self.plant(os.path.join(self.account, "x.png"), b"keep")
        for bad in ["../x.png", "1.png", "000001.PNG", "000001.png.bak", "comment.txt", "", "000001.png/"]:
            with self.subTest(id=bad):
                self.assert_error(self.call("remove_trade_image", dict(key(), id=bad)), "journal_key_invalid")
        self.assertEqual(self.read_bytes(os.path.join(self.account, "x.png")), b"keep")
        # The id is judged before the key.
        self.assert_error(self.call("remove_trade_image", dict(key(login=0), id="000001.png")),
                          "journal_key_invalid")

    def test_folder_at_a_picture_name_is_neither_listed_nor_removed(self):
        os.makedirs(os.path.join(self.trade_dir(), "000001.png"))
        answers = self.run_calls([
            ("read_trade_journal", key()),
            ("remove_trade_image", dict(key(), id="000001.png")),
            ("add_trade_image", dict(key(), data=b64(JPG))),
        ])
        self.assert_value(answers[0], {"comment": "", "images": []})
        self.assert_error(answers[1], "journal_write_failed")
        self.assert_value(answers[2], {"id": "000001.jpg", "mime": "image/jpeg"})

    def test_oversized_or_linked_picture_files_are_left_out_of_a_read(self):
        outside = os.path.join(self.home, "outside.png")
        self.plant(outside, PNG)
        self.plant(os.path.join(self.trade_dir(), "comment.txt"), b"note")
        self.plant(os.path.join(self.trade_dir(), "000001.bmp"), b"BM" + b"\x00" * 26214399)
        self.plant(os.path.join(self.trade_dir(), "000002.gif"), GIF)
        os.symlink(outside, os.path.join(self.trade_dir(), "000003.png"))
        self.assert_value(self.call("read_trade_journal", key()), {"comment": "note", "images": [
            {"id": "000002.gif", "mime": "image/gif", "data": b64(GIF)}]})


class Links(Journal):
    """Files or links planted at the journal's own names are never written or read through."""

    def run_with_pid(self, plant, calls):
        """Starts the harness, lets `plant` place files knowing its process id, then runs the calls."""
        proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.env)
        try:
            plant(proc.pid)
            lines = []
            for i, (cmd, args) in enumerate(calls):
                lines += [json.dumps({"id": i, "cmd": cmd, "args": args, "window": "main"}), '{"sync":true}']
            out, err = proc.communicate(("\n".join(lines) + "\n").encode(), timeout=120)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 0, err)
        answers = {o["id"]: o for o in map(json.loads, out.decode().splitlines()) if "id" in o}
        return [answers[i] for i in range(len(calls))]

    def test_link_at_the_temporary_name_is_not_followed(self):
        victim = os.path.join(self.home, "victim")
        self.plant(victim, b"keep")
        os.makedirs(self.trade_dir())

        def plant(pid):
            # The first two atomic writes of the process use counter values 0 and 1.
            os.symlink(victim, os.path.join(self.trade_dir(), ".comment.txt.%d.0.tmp" % pid))
            os.symlink(victim, os.path.join(self.trade_dir(), ".000001.png.%d.1.tmp" % pid))

        # Each write takes the next temporary name past a taken one, never writing through it.
        answers = self.run_with_pid(plant, [
            ("write_trade_comment", dict(key(), comment="new")),
            ("add_trade_image", dict(key(), data=b64(PNG))),
        ])
        self.assert_value(answers[0], {"ok": True})
        self.assert_value(answers[1], {"id": "000001.png", "mime": "image/png"})
        self.assertEqual(self.read_bytes(victim), b"keep")
        self.assertEqual(self.read_bytes(os.path.join(self.trade_dir(), "comment.txt")), b"new")
        self.assertFalse(os.path.islink(os.path.join(self.trade_dir(), "comment.txt")))

    def test_plain_file_at_the_temporary_name_is_not_truncated(self):
        os.makedirs(self.trade_dir())
        stale = []

        def plant(pid):
            stale.append(os.path.join(self.trade_dir(), ".comment.txt.%d.0.tmp" % pid))
            self.plant(stale[0], b"other")

        # A temporary left by an ended process of the same id neither fails the write nor is truncated.
        answers = self.run_with_pid(plant, [("write_trade_comment", dict(key(), comment="new"))])
        self.assert_value(answers[0], {"ok": True})
        self.assertEqual(self.read_bytes(stale[0]), b"other")
        self.assertEqual(self.read_bytes(os.path.join(self.trade_dir(), "comment.txt")), b"new")

    def test_link_at_comment_txt_is_never_read_or_written_through(self):
        secret = os.path.join(self.home, "secret")
        self.plant(secret, b"private")
        os.makedirs(self.trade_dir())
        link = os.path.join(self.trade_dir(), "comment.txt")
        os.symlink(secret, link)
        answers = self.run_calls([
            ("read_trade_journal", key()),
            ("list_trade_journal_marks", {"login": LOGIN, "server": SERVER}),
            ("write_trade_comment", dict(key(), comment="")),
        ])
        self.assert_error(answers[0], "journal_read_failed")
        self.assert_value(answers[1], {"trades": []})
        self.assert_value(answers[2], {"ok": True})
        self.assertFalse(os.path.lexists(link))  # the link went, not its target
        self.assertEqual(self.read_bytes(secret), b"private")

        os.symlink(secret, link)
        self.assert_value(self.call("write_trade_comment", dict(key(), comment="mine")), {"ok": True})
        self.assertFalse(os.path.islink(link))
        self.assertEqual(self.read_bytes(link), b"mine")
        self.assertEqual(self.read_bytes(secret), b"private")

    def test_link_at_a_picture_name_is_replaced_not_written_through(self):
        victim = os.path.join(self.home, "victim.png")
        self.plant(victim, b"keep")
        os.makedirs(self.trade_dir())
        os.symlink(victim, os.path.join(self.trade_dir(), "000001.png"))
        self.assert_value(self.call("add_trade_image", dict(key(), data=b64(PNG))),
                          {"id": "000001.png", "mime": "image/png"})
        self.assertEqual(self.read_bytes(victim), b"keep")
        self.assertEqual(self.read_bytes(os.path.join(self.trade_dir(), "000001.png")), PNG)


class Marks(Journal):
    def test_only_trades_with_notes_are_marked(self):
        self.plant(os.path.join(self.trade_dir("d1"), "comment.txt"), b"note")
        self.plant(os.path.join(self.trade_dir("d2"), "000003.png"), PNG)
        self.plant(os.path.join(self.trade_dir("d3"), "comment.txt"), b"")
        self.plant(os.path.join(self.trade_dir("d4"), "comment.txt"), b"")
        self.plant(os.path.join(self.trade_dir("d4"), "000001.jpg"), JPG)
        self.plant(os.path.join(self.trade_dir("d5"), "notes.png"), PNG)
        os.makedirs(os.path.join(self.trade_dir("d6"), "comment.txt"))
        os.makedirs(self.trade_dir("d7"))
        self.plant(os.path.join(self.trade_dir("d-8"), "comment.txt"), b"note")
        self.plant(os.path.join(self.trade_dir("d" * 41), "comment.txt"), b"note")
        self.plant(os.path.join(self.trade_dir("D" * 40), "comment.txt"), b"note")
        self.plant(os.path.join(self.account, "d9"), b"a plain file")
        answer = self.call("list_trade_journal_marks", {"login": LOGIN, "server": "example-live"})
        self.assertTrue(answer["ok"], answer)
        self.assertEqual(sorted(answer["value"]["trades"]), sorted(["d1", "d2", "d4", "D" * 40]))

    def test_marks_follow_the_commands(self):
        answers = self.run_calls([
            ("list_trade_journal_marks", {"login": LOGIN, "server": SERVER}),
            ("write_trade_comment", dict(key("d1"), comment="a")),
            ("add_trade_image", dict(key("d2"), data=b64(PNG))),
            ("list_trade_journal_marks", {"login": LOGIN, "server": SERVER}),
            ("write_trade_comment", dict(key("d1"), comment="")),
            ("remove_trade_image", dict(key("d2"), id="000001.png")),
            ("list_trade_journal_marks", {"login": LOGIN, "server": SERVER}),
            ("list_trade_journal_marks", {"login": 87654321, "server": SERVER}),
        ])
        self.assert_value(answers[0], {"trades": []})
        self.assertEqual(sorted(answers[3]["value"]["trades"]), ["d1", "d2"])
        self.assert_value(answers[6], {"trades": []})
        self.assert_value(answers[7], {"trades": []})


class Keys(Journal):
    def test_invalid_keys_for_every_command(self):
        bad_keys = [key(login=0), key(login=9007199254740992), key(server=" \t "), key(server="a\tb"),
                    key(server="a\u0085b"), key(server="s" * 32761), key(trade=""), key(trade="d" * 41),
                    key(trade="d-1"), key(trade="d\u00e9")]
        calls = []
        for k in bad_keys:
            calls += [
                ("read_trade_journal", k),
                ("write_trade_comment", dict(k, comment="a")),
                ("add_trade_image", dict(k, data=b64(PNG))),
                ("remove_trade_image", dict(k, id="000001.png")),
            ]
            if k["trade"] == "d42":
                calls.append(("list_trade_journal_marks", {"login": k["login"], "server": k["server"]}))
        for (cmd, args), answer in zip(calls, self.run_calls(calls)):
            with self.subTest(cmd=cmd, login=args["login"], server=args["server"][:10], trade=args.get("trade")):
                self.assert_error(answer, "journal_key_invalid")
        self.assertFalse(os.path.exists(self.env["XDG_DATA_HOME"]))

    def test_largest_login_and_longest_trade_are_accepted(self):
        answer = self.call("write_trade_comment", dict(key(login=9007199254740991, trade="a" * 40), comment="x"))
        self.assert_value(answer, {"ok": True})

    def test_arguments_of_the_wrong_type_get_the_shell_text(self):
        answers = self.run_calls([
            ("read_trade_journal", dict(key(), login="12345678")),
            ("read_trade_journal", dict(key(), login=-1)),
            ("list_trade_journal_marks", {"login": LOGIN, "server": 5}),
        ])
        self.assertTrue(answers[0]["error"].startswith("invalid args `login` for command `read_trade_journal`: "))
        self.assertTrue(answers[1]["error"].startswith("invalid args `login` for command `read_trade_journal`: "))
        self.assertTrue(answers[2]["error"].startswith("invalid args `server` for command `list_trade_journal_marks`: "))


if __name__ == "__main__":
    unittest.main()
