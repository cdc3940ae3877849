"""The order commands through the harness: refusals before anything is sent, with their timing lines."""
import os
import unittest

from kvtest import TempHome, invoke


class OrderRefusals(TempHome):
    def setUp(self):
        super().setUp()
        self.mt5 = os.path.join(self.home, "MT5")
        os.makedirs(self.mt5)
        self.terminal = os.path.join(self.mt5, "terminal64.exe")
        open(self.terminal, "w").close()
        self.context = {"terminalPath": self.terminal, "login": 5, "server": "Demo", "company": "Broker",
                        "currency": "USD", "accountEnvironment": "Demo", "connectionStatus": "connected",
                        "demo": True, "sessionId": "1-1"}
        self.log = os.path.join(self.home, "timing.log")
        self.env["MT5_TRADE_TIMING_LOG"] = self.log

    def identity(self, **extra):
        args = {"context": self.context, "terminalPath": self.terminal, "login": 5, "server": "Demo"}
        args.update(extra)
        return args

    def orders(self):
        """Each command with arguments that pass its own checks, and its lane."""
        return [
            ("open_mt5_position", "open", self.identity(symbol="EURUSD", side="buy", volumeText="0.01",
                                                        requestId="r-1", sl=None)),
            ("place_mt5_pending", "pending", self.identity(symbol="EURUSD", kind="buy_limit", volumeText="0.01",
                                                           requestId="r-2", price=1.1, sl=1.09, tp=1.12,
                                                           expiration=1)),
            ("cancel_mt5_order", "cancel", self.identity(ticket=7)),
            ("modify_mt5_pending", "modify_pending", self.identity(ticket=7, price=1.1, sl=0, tp=0)),
            ("modify_mt5_sltp", "sltp", self.identity(ticket=7, sl=0, tp=1000000000)),
            ("close_mt5_position", "close", self.identity(ticket=7)),
            ("close_all_mt5_positions", "close_all", self.identity(tickets=[7, 8])),
        ]

    def timing(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [" ".join(line.split()[:2]) for line in f]

    def test_without_a_stored_context_every_order_is_stale(self):
        orders = self.orders()
        answers, _, _ = invoke([{"id": name, "cmd": name, "args": args} for name, _, args in orders], env=self.env)
        for name, _, _ in orders:
            self.assertEqual(answers[name], {"id": name, "ok": False, "error": "account_context_stale"})
        self.assertEqual(sorted(self.timing()), sorted("%s natv_command_start" % lane for _, lane, _ in orders))

    def test_identity_and_terminal_path(self):
        lines = []
        for name, _, args in self.orders():
            lines.append({"id": name + " login", "cmd": name, "args": dict(args, login=6)})
            lines.append({"id": name + " padded", "cmd": name, "args": dict(args, terminalPath=self.terminal + " ")})
            moved = os.path.join(self.home, "gone", "terminal64.exe")
            context = dict(self.context, terminalPath=moved)
            lines.append({"id": name + " missing", "cmd": name, "args": dict(args, terminalPath=moved,
                                                                             context=context)})
        answers, _, _ = invoke(lines, env=self.env)
        for name, _, _ in self.orders():
            self.assertEqual(answers[name + " login"]["error"], "account_identity_mismatch")
            self.assertEqual(answers[name + " padded"]["error"], "account_identity_mismatch")
            self.assertEqual(answers[name + " missing"]["error"], "The selected terminal64.exe path does not exist.")

    def test_each_command_checks_its_own_arguments_first(self):
        cases = [
            ("open_mt5_position", {"volumeText": "1e1"}, "volume_invalid"),
            ("open_mt5_position", {"login": 0}, "open_request_invalid"),
            ("open_mt5_position", {"side": "Buy"}, "side_invalid"),
            ("place_mt5_pending", {"sl": 1.1, "price": 1.1}, "stop_side_invalid"),
            ("place_mt5_pending", {"expiration": 0}, "expiration_invalid"),
            ("place_mt5_pending", {"kind": "buy-limit"}, "kind_invalid"),
            ("cancel_mt5_order", {"ticket": 9007199254740992}, "cancel_request_invalid"),
            ("modify_mt5_pending", {"price": 0}, "modify_pending_request_invalid"),
            ("modify_mt5_sltp", {"tp": 1000000000.001}, "sltp_request_invalid"),
            ("close_mt5_position", {"ticket": 0}, "close_request_invalid"),
            ("close_all_mt5_positions", {"tickets": [5, 7, 5], "context": None}, "close_request_invalid"),
            ("close_all_mt5_positions", {"tickets": list(range(1, 102))}, "close_request_invalid"),
            ("close_all_mt5_positions", {"server": " Demo"}, "account_identity_mismatch"),
        ]
        orders = {name: args for name, _, args in self.orders()}
        answers, _, _ = invoke([{"id": i, "cmd": name, "args": dict(orders[name], **change)}
                                for i, (name, change, _) in enumerate(cases)], env=self.env)
        for i, (name, change, code) in enumerate(cases):
            self.assertEqual(answers[i]["error"], code, (name, change))

    def test_an_argument_error_writes_no_timing_line(self):
        answers, _, _ = invoke([{"id": 1, "cmd": "close_mt5_position", "args": self.identity(ticket="7")}],
                               env=self.env)
        self.assertTrue(answers[1]["error"].startswith("invalid args `ticket` for command `close_mt5_position`"))
        self.assertEqual(self.timing(), [])


if __name__ == "__main__":
    unittest.main()
