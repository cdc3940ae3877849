"""The command dispatcher through the harness: name matching, argument reading, command kinds."""
import json
import time
import unittest

from kvtest import TempHome, invoke, call1

# Every command with arguments that pass the argument reading.
VALID = {
    "open_local_cleanup": {},
    "pick_mt5_terminal": {},
    "validate_mt5_terminal_path": {"terminalPath": "/x/terminal64.exe"},
    "discover_mt5_terminal": {"terminalPath": "/x/terminal64.exe"},
    "inspect_mt5_terminal": {"terminalPath": "/x/terminal64.exe"},
    "observe_mt5_terminal_process": {"terminalPath": "/x/terminal64.exe"},
    "list_mt5_stored_accounts": {"terminalPath": "/x/terminal64.exe"},
    "read_mt5_session": {"terminalPath": "/x", "expectedLogin": 5},
    "read_mt5_account_snapshot": {"context": {}, "fromTimeSec": -1, "toTimeSec": 2, "offset": 0, "limit": 4294967295,
                                  "scope": "full"},
    "switch_mt5_account": {"terminalPath": "/x", "login": 1, "server": "s"},
    "restart_mt5_and_switch": {"terminalPath": "/x", "login": 1, "server": "s", "acknowledged": True},
    "read_mt5_tick": {"context": None, "symbol": "EURUSD", "timeframe": "M1", "sessionGeneration": 1},
    "read_mt5_chart": {"context": None, "symbol": "EURUSD", "timeframe": "M1", "sessionGeneration": 1},
    "read_mt5_chart_symbols": {"context": 1},
    "read_chart_cache": {"key": {}},
    "write_chart_cache": {"cache": []},
    "ws_join_chart": {"chart": {"tab_id": "t", "pane_id": "p", "session_id": "s"}, "scope": "sample",
                      "syncToolsEnabled": True},
    "ws_leave_chart": {"chart": ["t", "p", "s"]},
    "ws_set_chart": {"chart": ["t", "p", "s"]},
    "ws_create_drawing": {"req": {"chart": ["t", "p", "s"], "scope": "sample", "symbol": "X", "op_id": "o",
                                  "body": None}},
    "ws_update_drawing": {"req": [["t", "p", "s"], "sample", "X", "o", 1, 0, {}]},
    "ws_delete_drawing": {"req": [["t", "p", "s"], "sample", "X", "o", 1, 0]},
    "ws_chart_snapshot": {"chart": ["t", "p", "s"]},
    "open_mt5_position": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "symbol": "E",
                          "side": "buy", "volumeText": "0.01", "requestId": "r"},
    "place_mt5_pending": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "symbol": "E",
                          "kind": "buy_limit", "volumeText": "0.01", "requestId": "r", "price": 1},
    "modify_mt5_pending": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "ticket": 1,
                           "price": 1.5, "sl": 0, "tp": 0},
    "modify_mt5_sltp": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "ticket": 1, "sl": 0,
                        "tp": 0},
    "cancel_mt5_order": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "ticket": 1},
    "close_mt5_position": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "ticket": 1},
    "close_all_mt5_positions": {"context": {}, "terminalPath": "/x", "login": 1, "server": "s", "tickets": [1, 2]},
    "read_trade_journal": {"login": 1, "server": "s", "trade": "d1"},
    "list_trade_journal_marks": {"login": 1, "server": "s"},
    "write_trade_comment": {"login": 1, "server": "s", "trade": "d1", "comment": ""},
    "add_trade_image": {"login": 1, "server": "s", "trade": "d1", "data": ""},
    "remove_trade_image": {"login": 1, "server": "s", "trade": "d1", "id": "x"},
    "download_update": {},
    "install_update": {"version": "1.0.0"},
    "show_update": {},
    "claim_update_notice": {"version": "1.0.0"},
}


def invalid(key, command, reason):
    return "invalid args `%s` for command `%s`: %s" % (key, command, reason)


def missing(key, command):
    return invalid(key, command, "command %s missing required key %s" % (command, key))


class NameMatching(unittest.TestCase):
    def test_there_are_39_commands(self):
        self.assertEqual(len(VALID), 39)
        answers, _, _ = invoke([{"id": name, "cmd": name, "args": args} for name, args in VALID.items()])
        for name in VALID:
            error = answers[name].get("error", "")
            self.assertFalse(isinstance(error, str) and error.startswith("Command "), (name, answers[name]))
            self.assertFalse(isinstance(error, str) and error.startswith("invalid args"), (name, answers[name]))

    def test_unknown_names(self):
        names = ["Read_mt5_tick", "read_mt5_tick ", " read_mt5_tick", "show_updat", "x",
                 "observe_mt5_terminal_processx", "", "read_MT5_tick", "ws_join_chart\u0000", "shell"]
        answers, _, _ = invoke([{"id": i, "cmd": n} for i, n in enumerate(names)])
        for i, n in enumerate(names):
            self.assertEqual(answers[i], {"id": i, "ok": False, "error": "Command %s not found" % n})


class ArgumentReading(unittest.TestCase):
    def test_failures(self):
        cases = [
            ("read_mt5_tick", {"context": None, "timeframe": "M1", "sessionGeneration": 1},
             missing("symbol", "read_mt5_tick")),
            ("read_mt5_session", {"terminalPath": "/x", "expectedLogin": 12.5}, "expectedLogin"),
            ("read_mt5_session", {"terminalPath": "/x", "expectedLogin": "12"}, "expectedLogin"),
            ("read_mt5_session", {"terminalPath": "/x"}, missing("expectedLogin", "read_mt5_session")),
            ("read_mt5_chart", dict(VALID["read_mt5_chart"], beforeTimestamp=-5), "beforeTimestamp"),
            ("read_mt5_chart", dict(VALID["read_mt5_chart"], beforeTimestamp="5"), "beforeTimestamp"),
            ("read_mt5_account_snapshot", dict(VALID["read_mt5_account_snapshot"], offset=4294967296), "offset"),
            ("read_mt5_account_snapshot", dict(VALID["read_mt5_account_snapshot"], fromTimeSec=1.0), "fromTimeSec"),
            ("close_all_mt5_positions", dict(VALID["close_all_mt5_positions"], tickets=[1, -1]), "tickets"),
            ("close_all_mt5_positions", dict(VALID["close_all_mt5_positions"], tickets=5), "tickets"),
            ("open_mt5_position", dict(VALID["open_mt5_position"], sl="1"), "sl"),
            ("restart_mt5_and_switch", dict(VALID["restart_mt5_and_switch"], acknowledged=1), "acknowledged"),
            ("ws_join_chart", dict(VALID["ws_join_chart"], chart={"tab_id": "t", "pane_id": "p"}), "chart"),
            ("ws_join_chart", dict(VALID["ws_join_chart"], chart=["t", "p"]), "chart"),
            ("ws_join_chart", {"chart": ["t", "p", "s"], "scope": "sample"},
             missing("syncToolsEnabled", "ws_join_chart")),
            ("ws_set_chart", {"chart": ["t", "p", "s"], "syncToolsEnabled": "yes"}, "syncToolsEnabled"),
            ("ws_create_drawing", {"req": {"chart": ["t", "p", "s"], "scope": "sample", "symbol": "X", "op_id": "o"}},
             invalid("req", "ws_create_drawing", "missing field `body`")),
            ("ws_update_drawing", {"req": [["t", "p", "s"], "sample", "X", "o", -1, 0, {}]}, "req"),
            ("install_update", {}, missing("version", "install_update")),
            ("claim_update_notice", {"version": 1}, "version"),
            ("add_trade_image", {"login": 1, "server": "s", "trade": "d1"}, missing("data", "add_trade_image")),
        ]
        answers, _, _ = invoke([{"id": i, "cmd": c, "args": a} for i, (c, a, _) in enumerate(cases)])
        for i, (command, _, expected) in enumerate(cases):
            answer = answers[i]
            self.assertFalse(answer["ok"], (command, answer))
            if expected.startswith("invalid args"):
                self.assertEqual(answer["error"], expected)
            else:
                self.assertTrue(answer["error"].startswith("invalid args `%s` for command `%s`: " % (expected, command)),
                                answer)

    def test_null_or_absent_optional_passes(self):
        answers, _, _ = invoke([
            {"id": 1, "cmd": "read_mt5_chart", "args": dict(VALID["read_mt5_chart"], beforeTimestamp=None)},
            {"id": 2, "cmd": "read_mt5_chart", "args": VALID["read_mt5_chart"]},
            {"id": 3, "cmd": "read_mt5_chart", "args": dict(VALID["read_mt5_chart"], beforeTimestamp=5)},
            {"id": 4, "cmd": "open_mt5_position", "args": dict(VALID["open_mt5_position"], sl=None, tp=1)},
        ])
        for i in (1, 2, 3, 4):
            self.assertFalse(str(answers[i].get("error", "")).startswith("invalid args"), answers[i])

    def test_arguments_are_read_in_table_order(self):
        # Every argument of the order command is wrong: the first in table order is reported.
        bad = {"context": None, "terminalPath": 1, "login": "x", "server": 2, "symbol": 3, "side": 4,
               "volumeText": 5, "requestId": 6, "sl": "a", "tp": "b"}
        order = ["terminalPath", "login", "server", "symbol", "side", "volumeText", "requestId", "sl", "tp"]
        lines = []
        for i, key in enumerate(order):
            args = dict(VALID["open_mt5_position"])
            for later in order[i:]:
                args[later] = bad[later]
            lines.append({"id": key, "cmd": "open_mt5_position", "args": args})
        answers, _, _ = invoke(lines)
        for key in order:
            self.assertTrue(answers[key]["error"].startswith("invalid args `%s` for command `open_mt5_position`" % key),
                            answers[key])


# Built bodies whose answer to the arguments above is a success (on empty user folders; the
# picker's headless chooser is cancelled and answers null); the drawing store's answers are real too.
SUCCEEDS = {"read_trade_journal", "list_trade_journal_marks", "write_trade_comment", "pick_mt5_terminal"}


class CommandKinds(TempHome):
    def test_not_built_bodies_never_answer_success(self):
        answers, _, _ = invoke([{"id": n, "cmd": n, "args": a} for n, a in VALID.items()], env=self.env)
        for name, answer in answers.items():
            if name in SUCCEEDS or name.startswith("ws_"):
                continue
            # Refusing a notice claim is a value, not a claim that anything worked; the wipe's
            # relaunch is built and answers null.
            if answer["ok"] and answer not in ({"id": "claim_update_notice", "ok": True, "value": False},
                                               {"id": "open_local_cleanup", "ok": True, "value": None}):
                self.fail("%s answered %r" % (name, answer))


class Harness(unittest.TestCase):
    def test_window_defaults_to_main_and_ids_echo(self):
        _, _, lines = invoke(['{"id":[1,{"a":2}],"cmd":"nope"}'])
        self.assertEqual(lines, ['{"id":[1,{"a":2}],"ok":false,"error":"Command nope not found"}'])

    def test_builtin_permissions(self):
        answers, _, _ = invoke([
            {"id": 0, "cmd": "shell|window_create", "args": {"label": "tab-abc"}},
            "sync",
            {"id": 1, "cmd": "shell|window_start_dragging", "window": "tab-abc"},
            {"id": 2, "cmd": "shell|window_start_dragging", "window": "other"},
            {"id": 3, "cmd": "shell|open_url", "args": {"url": "file:///etc/passwd"}},
            {"id": 4, "cmd": "shell|open_url", "args": {"url": "https://example.com/"}},
        ])
        self.assertTrue(answers[1]["ok"])
        self.assertFalse(answers[2]["ok"])
        self.assertFalse(answers[3]["ok"])
        self.assertTrue(answers[4]["ok"])

    def test_events_reach_the_output(self):
        answers, events, _ = invoke([
            {"id": 1, "cmd": "shell|event_emit", "args": {"event": "kvw://tab-sync", "payload": {"a": 1}}}])
        self.assertEqual(events, [{"event": "kvw://tab-sync", "payload": {"a": 1}}])

    def test_sync_line_waits(self):
        answers, _, lines = invoke([{"id": 1, "cmd": "download_update"}, "sync", {"id": 2, "cmd": "nope"}])
        self.assertEqual([json.loads(l)["id"] for l in lines], [1, 2])


if __name__ == "__main__":
    unittest.main()
