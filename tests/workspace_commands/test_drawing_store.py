"""The drawing store through the command harness: one process, events as the page receives them."""
import json
import unittest

from kvtest import invoke

A = {"tab_id": "tab-1", "pane_id": "pane-a", "session_id": "s1"}
B = {"tab_id": "tab-1", "pane_id": "pane-b", "session_id": "s1"}
EVENT = "kvw://workspace-drawings"


def join(chart, scope="sample", symbol="EURUSD", sync=True):
    return {"cmd": "ws_join_chart", "args": {"chart": chart, "scope": scope, "symbol": symbol,
                                             "syncToolsEnabled": sync}}


def create(chart, op_id, body, scope="sample", symbol="EURUSD"):
    return {"cmd": "ws_create_drawing",
            "args": {"req": {"chart": chart, "scope": scope, "symbol": symbol, "op_id": op_id, "body": body}}}


def update(chart, op_id, drawing, base, body, scope="sample", symbol="EURUSD"):
    return {"cmd": "ws_update_drawing",
            "args": {"req": {"chart": chart, "scope": scope, "symbol": symbol, "op_id": op_id, "id": drawing,
                             "base_revision": base, "body": body}}}


def delete(chart, op_id, drawing, base, scope="sample", symbol="EURUSD"):
    return {"cmd": "ws_delete_drawing",
            "args": {"req": {"chart": chart, "scope": scope, "symbol": symbol, "op_id": op_id, "id": drawing,
                             "base_revision": base}}}


def refusal(code):
    return {"ok": False, "error": {"error": code, "ok": False}}


def run_steps(steps):
    """Runs the calls one at a time and returns, per call, (answer line, events sent during it)."""
    lines = []
    for i, step in enumerate(steps):
        lines.append(dict(step, id=i))
        lines.append("sync")
    _, _, raw = invoke(lines)
    out, pending = [], []
    for line in raw:
        obj = json.loads(line)
        if "event" in obj:
            pending.append((obj, line))
        else:
            out.append((obj, line, pending))
            pending = []
    assert not pending, pending
    return out


class DrawingStoreSequence(unittest.TestCase):
    def test_the_store_end_to_end(self):
        body = {"type": "trend", "pts": [{"time": 1700000000, "price": 1.0845}, {"time": 1700003600, "price": 1.09}],
                "props": {"color": "#ff0000"}, "locked": False}
        at_limit = "x" * (1048576 - 2)  # a JSON string: two quotes around it
        steps = [
            join(A),                                                      # 0
            join(["tab-1", "pane-b", "s1"]),                              # 1: the array form
            create(A, "o1", body),                                        # 2
            create(A, "o1", {"other": True}),                             # 3: replay
            update(B, "u1", 1, 0, body),                                  # 4: stale base revision
            update(B, "u1", 1, 1, dict(body, locked=True)),               # 5
            create(B, "u1", body),                                        # 6: op_id already applied
            delete(A, "d1", 1, 2),                                        # 7
            delete(A, "d2", 1, 3),                                        # 8: tombstone
            create(A, "o2", {"type": "hline"}),                           # 9
            {"cmd": "ws_leave_chart", "args": {"chart": B}},              # 10
            join(B),                                                      # 11: re-join
            update(B, "u2", 2, 4, {"type": "hline"}),                     # 12: made before the re-join
            {"cmd": "ws_chart_snapshot", "args": {"chart": B}},           # 13
            create(A, "big", at_limit),                                   # 14
            create(A, "bigger", at_limit + "x", scope="live|"),           # 15
            join({"tab_id": "tab-2", "pane_id": "p", "session_id": "s"}, scope="live|\t "),  # 16
            create(A, "o3", {}, scope="live|acc"),                        # 17
            join(A, scope="live|"),                                       # 18
            {"cmd": "ws_chart_snapshot", "args": {"chart": A}},           # 19
        ]
        r = run_steps(steps)
        answers = [a for a, _, _ in r]
        events = [[e for e, _ in ev] for _, _, ev in r]

        self.assertEqual(r[0][1], '{"id":0,"ok":true,"value":{"ok":true,"generation":1,"revision":0,"seq":0}}')
        self.assertEqual(answers[1]["value"], {"ok": True, "generation": 2, "revision": 0, "seq": 0})

        # The create: revision 1 and one event naming both charts.
        self.assertEqual(r[2][1], '{"id":2,"ok":true,"value":{"ok":true,"id":1,"revision":1}}')
        self.assertEqual(len(events[2]), 1)
        self.assertEqual(
            r[2][2][0][1],
            '{"event":"kvw://workspace-drawings","payload":{"op_id":"o1",'
            '"chart":{"tab_id":"tab-1","pane_id":"pane-a","session_id":"s1"},"scope":"sample","symbol":"EURUSD",'
            '"revision":1,"effect":"created","id":1,'
            '"body":{"locked":false,"props":{"color":"#ff0000"},'
            '"pts":[{"price":1.0845,"time":1700000000},{"price":1.09,"time":1700003600}],"type":"trend"},'
            '"base_revision":0,'
            '"seq":[[{"tab_id":"tab-1","pane_id":"pane-a","session_id":"s1"},1],'
            '[{"tab_id":"tab-1","pane_id":"pane-b","session_id":"s1"},1]]}}')

        # The retry is answered from the replay log and sends nothing.
        self.assertEqual(r[3][1], '{"id":3,"ok":true,"value":{"ok":true,"id":1,"revision":1,"replayed":true}}')
        self.assertEqual(events[3], [])

        self.assertEqual(r[4][1], '{"id":4,"ok":false,"error":{"error":"stale-revision","ok":false}}')
        self.assertEqual(answers[5]["value"], {"ok": True, "revision": 2})
        self.assertEqual([e["payload"]["effect"] for e in events[5]], ["updated"])
        self.assertEqual(events[5][0]["payload"]["base_revision"], 1)
        self.assertEqual([n for _, n in events[5][0]["payload"]["seq"]], [2, 2])
        self.assertEqual(answers[6], dict(refusal("duplicate-operation"), id=6))

        self.assertEqual(answers[7]["value"], {"ok": True, "revision": 3})
        deleted = events[7][0]["payload"]
        self.assertEqual(list(deleted), ["op_id", "chart", "scope", "symbol", "revision", "effect", "id",
                                         "base_revision", "seq"])
        self.assertEqual((deleted["effect"], deleted["base_revision"]), ("deleted", 2))
        self.assertEqual(answers[8], dict(refusal("already-deleted"), id=8))

        # Leave and re-join: a new generation, numbering resumes where the chart left off.
        self.assertEqual(answers[9]["value"], {"ok": True, "id": 2, "revision": 4})
        self.assertEqual(answers[10]["value"], {"ok": True, "revision": 4})
        self.assertEqual(answers[11]["value"], {"ok": True, "generation": 3, "revision": 4, "seq": 4})
        self.assertEqual(answers[12], dict(refusal("not-member"), id=12))
        self.assertEqual(answers[13]["value"], {"ok": True, "revision": 4, "drawings": []})

        # The body limit is on compact JSON: exactly 1,048,576 bytes pass, and the size is checked
        # before the scope.
        self.assertEqual(answers[14]["value"], {"ok": True, "id": 3, "revision": 5})
        self.assertEqual(events[14][0]["payload"]["body"], at_limit)
        self.assertEqual(answers[15], dict(refusal("body-too-large"), id=15))

        self.assertEqual(answers[16], dict(refusal("invalid-scope"), id=16))
        self.assertEqual(answers[17], dict(refusal("invalid-scope"), id=17))
        self.assertEqual(answers[18], dict(refusal("bad-request"), id=18))
        snapshot = answers[19]["value"]
        self.assertEqual([(d["id"], d["revision"]) for d in snapshot["drawings"]], [(2, 4), (3, 5)])
        self.assertEqual(snapshot["drawings"][0]["body"], {"type": "hline"})

        # Exactly one event per accepted change, in the store's order, sent to every window.
        self.assertEqual([(e["event"], e["payload"]["revision"]) for ev in events for e in ev],
                         [(EVENT, 1), (EVENT, 2), (EVENT, 3), (EVENT, 4), (EVENT, 5)])


class DrawingStoreArguments(unittest.TestCase):
    def test_records_as_objects_or_arrays(self):
        steps = [
            # Other members are ignored; symbol may be null or left out.
            {"cmd": "ws_join_chart", "args": {"chart": dict(A, extra=[1]), "scope": "sample", "symbol": None,
                                              "syncToolsEnabled": True}},
            {"cmd": "ws_set_chart", "args": {"chart": list(A.values()), "symbol": "EURUSD", "scope": None,
                                             "syncToolsEnabled": None}},
            {"cmd": "ws_create_drawing",
             "args": {"req": [list(A.values()), "sample", "EURUSD", "o1", [1, 2]]}},
            {"cmd": "ws_update_drawing",
             "args": {"req": {"chart": A, "scope": "sample", "symbol": "EURUSD", "op_id": "o2", "id": 1,
                              "base_revision": 1, "body": None, "note": "ignored"}}},
            {"cmd": "ws_delete_drawing", "args": {"req": [A, "sample", "EURUSD", "o3", 1, 2]}},
        ]
        answers = [a for a, _, _ in run_steps(steps)]
        self.assertEqual([a["value"] for a in answers], [
            {"ok": True, "generation": 1, "revision": 0, "seq": 0},
            {"ok": True, "generation": 2},
            {"ok": True, "id": 1, "revision": 1},
            {"ok": True, "revision": 2},
            {"ok": True, "revision": 3},
        ])

    def test_malformed_arguments_reject_with_the_shell_text(self):
        good_req = {"chart": A, "scope": "sample", "symbol": "EURUSD", "op_id": "o", "id": 1, "base_revision": 0}
        cases = [
            ("ws_join_chart", {"chart": A, "scope": "sample", "symbol": 5, "syncToolsEnabled": True}, "symbol"),
            ("ws_join_chart", {"chart": A, "scope": None, "syncToolsEnabled": True}, "scope"),
            ("ws_join_chart", {"chart": dict(A, pane_id=1), "scope": "sample", "syncToolsEnabled": True}, "chart"),
            ("ws_join_chart", {"chart": "tab-1", "scope": "sample", "syncToolsEnabled": True}, "chart"),
            ("ws_leave_chart", {"chart": ["a", "b", "c", "d"]}, "chart"),
            ("ws_set_chart", {"chart": A, "syncToolsEnabled": 0}, "syncToolsEnabled"),
            ("ws_delete_drawing", {"req": dict(good_req, id=1.0)}, "req"),
            ("ws_delete_drawing", {"req": dict(good_req, base_revision=-1)}, "req"),
            ("ws_delete_drawing", {"req": dict(good_req, chart=["a", "b"])}, "req"),
            ("ws_delete_drawing", {"req": {k: v for k, v in good_req.items() if k != "op_id"}}, "req"),
            ("ws_update_drawing", {"req": good_req}, "req"),  # no body
            ("ws_create_drawing", {"req": [A, "sample", "EURUSD", "o"]}, "req"),
            ("ws_chart_snapshot", {}, "chart"),
        ]
        answers = [a for a, _, _ in run_steps([{"cmd": c, "args": a} for c, a, _ in cases])]
        for (command, _, key), answer in zip(cases, answers):
            self.assertFalse(answer["ok"])
            self.assertIsInstance(answer["error"], str, answer)
            self.assertTrue(answer["error"].startswith("invalid args `%s` for command `%s`: " % (key, command)),
                            answer)


if __name__ == "__main__":
    unittest.main()
