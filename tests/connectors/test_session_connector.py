"""mt5/session_connector.py in its four modes against a running simulated terminal."""
import json

import contract
import simtest
from simtest import DEMO, EURO_LOGIN, LIVE, LIVE_LOGIN, MAIN_LOGIN, UNSTORED_LOGIN


class SessionConnector(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()

    def run_ok(self, *args):
        out = self.run_script("session_connector.py", *args)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.count(b"\n"), 1)  # one object, nothing else
        reply = out.json()
        self.assertIs(reply["ok"], True)
        return reply

    def refused(self, *args):
        out = self.run_script("session_connector.py", *args)
        reply = out.json()
        self.assertNotEqual(out.returncode, 0)
        return contract.error_code(self, reply)

    def test_read_session(self):
        reply = self.run_ok(self.term.path, str(MAIN_LOGIN))
        self.assertEqual(set(reply), {"ok", "tradingAllowed", "source", "expectedLogin", "identity", "readTimeMsc"})
        contract.full_identity(self, reply["identity"], self.term.path)
        self.assertEqual((reply["identity"]["login"], reply["identity"]["server"], reply["expectedLogin"]),
                         (MAIN_LOGIN, DEMO, MAIN_LOGIN))
        self.assertTrue(contract.is_int(reply["readTimeMsc"], 1))
        # Another expected login is reported as it is; the caller compares.
        self.assertEqual(self.run_ok(self.term.path, str(EURO_LOGIN))["identity"]["login"], MAIN_LOGIN)
        self.assertEqual(self.refused(self.term.path, "12x"), "request_invalid")
        self.assertEqual(self.refused(self.term.path), "request_invalid")

    def test_switch_to_a_stored_account_and_back(self):
        reply = self.run_ok("switch", self.term.path, str(LIVE_LOGIN), LIVE)
        self.assertEqual(set(reply), {"ok", "tradingAllowed", "source", "switched", "identity", "readTimeMsc"})
        self.assertIs(reply["switched"], True)
        contract.full_identity(self, reply["identity"], self.term.path)
        self.assertEqual((reply["identity"]["login"], reply["identity"]["accountEnvironment"],
                          reply["identity"]["demo"]), (LIVE_LOGIN, "Real", False))
        self.assertIs(self.run_ok("switch", self.term.path, str(LIVE_LOGIN), LIVE)["switched"], False)
        probe = self.run_ok("probe", self.term.path)
        self.assertEqual((probe["login"], probe["server"], probe["connected"]), (LIVE_LOGIN, LIVE, True))
        self.assertIs(self.run_ok("switch", self.term.path, str(MAIN_LOGIN), DEMO)["switched"], True)

    def test_switch_refusals(self):
        self.assertEqual(self.refused("switch", self.term.path, str(UNSTORED_LOGIN), DEMO), "switch_not_applied")
        self.assertEqual(self.refused("switch", self.term.path, str(MAIN_LOGIN), LIVE), "switch_not_applied")
        self.assertEqual(self.refused("switch", self.term.path, str(MAIN_LOGIN), " " + DEMO), "request_invalid")
        self.assertEqual(self.refused("switch", self.term.path, "0", DEMO), "request_invalid")
        self.assertEqual(self.run_ok("probe", self.term.path)["login"], MAIN_LOGIN)

    def test_probe(self):
        reply = self.run_ok("probe", self.term.path)
        self.assertEqual(set(reply), {"ok", "terminalPath", "login", "server", "connected", "identity",
                                      "readTimeMsc"})
        self.assertEqual((reply["terminalPath"], reply["login"], reply["server"], reply["connected"]),
                         (self.term.path, MAIN_LOGIN, DEMO, True))
        contract.full_identity(self, reply["identity"], self.term.path)
        self.term.control({"terminal": {"disconnected": True}})
        reply = self.run_ok("probe", self.term.path)
        self.assertIs(reply["connected"], False)
        self.assertEqual(reply["identity"]["connectionStatus"], "disconnected")
        self.assertEqual(self.refused(self.term.path, str(MAIN_LOGIN)), "terminal_disconnected")

    def test_inspect(self):
        reply = self.run_ok("inspect", self.term.path)
        self.assertEqual(reply, {"ok": True, "terminalPath": self.term.path, "login": MAIN_LOGIN, "server": DEMO,
                                 "connected": True, "positions": 4, "orders": 3, "portable": False})
        portable = self.make_terminal("portable", portable=True)
        self.assertIs(self.run_ok("inspect", portable.path)["portable"], True)

    def test_a_stopped_terminal(self):
        self.term.stop()
        for args in ((self.term.path, str(MAIN_LOGIN)), ("switch", self.term.path, str(MAIN_LOGIN), DEMO),
                     ("probe", self.term.path), ("inspect", self.term.path)):
            self.assertEqual(self.refused(*args), "terminal_init_failed", args)

    def test_module_missing(self):
        out = self.run_script("session_connector.py", "probe", self.term.path, python="/usr/bin/python3")
        self.assertEqual(json.loads(out.stdout), {"ok": False, "error": "mt5_package_missing"})
