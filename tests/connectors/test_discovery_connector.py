"""mt5/terminal_discovery_connector.py: discovery of the logged-in account, and the stored
accounts read from the terminal's own files."""
import json
import os
import shutil

import contract
import simtest
from simtest import DEMO, EURO_LOGIN, LIVE, LIVE_LOGIN, MAIN_LOGIN


class Discovery(simtest.SimTestCase):
    def run_reply(self, *args):
        out = self.run_script("terminal_discovery_connector.py", *args)
        self.assertEqual(out.stdout.count(b"\n"), 1, out.stdout)
        return out.returncode, out.json()

    def test_discovery(self):
        term = self.make_terminal()
        code, reply = self.run_reply(term.path)
        self.assertEqual(code, 0)
        self.assertEqual(set(reply), {"ok", "tradingAllowed", "source", "identity", "readTimeMsc"})
        self.assertEqual((reply["ok"], reply["tradingAllowed"]), (True, False))
        contract.full_identity(self, reply["identity"], term.path)
        self.assertEqual(reply["identity"]["login"], MAIN_LOGIN)
        # The path is echoed as given, even written another way.
        other = os.path.join(term.folder, ".", "terminal64.exe")
        self.assertEqual(self.run_reply(other)[1]["identity"]["terminalPath"], other)

    def test_discovery_refusals(self):
        term = self.make_terminal()
        term.control({"terminal": {"disconnected": True}})
        self.assertEqual(self.run_reply(term.path), (1, {"ok": False, "error": "terminal_disconnected"}))
        term.control({"terminal": {"fail": {"account_info": [-1, "Terminal: Call failed"]}}})
        self.assertEqual(self.run_reply(term.path), (1, {"ok": False, "error": "account_unavailable"}))
        term.stop()
        self.assertEqual(self.run_reply(term.path), (1, {"ok": False, "error": "terminal_init_failed"}))

    def test_stored_accounts_of_a_normal_installation(self):
        term = self.make_terminal(start=False)  # the store is read from files; the terminal need not run
        code, reply = self.run_reply("accounts", term.path)
        self.assertEqual(code, 0)
        self.assertEqual((reply["ok"], reply["terminalPath"], reply["source"]), (True, term.path, "appdata"))
        self.assertEqual([(a["login"], a["server"]) for a in reply["accounts"]],
                         [(MAIN_LOGIN, DEMO), (EURO_LOGIN, DEMO), (LIVE_LOGIN, LIVE)])
        for a in reply["accounts"]:
            self.assertEqual(set(a), {"login", "server", "lastSeenMsc"})
        self.assertIsNone(reply["accounts"][2]["lastSeenMsc"])
        self.assertGreater(reply["accounts"][0]["lastSeenMsc"], reply["accounts"][1]["lastSeenMsc"])

    def test_portable_and_missing_stores(self):
        portable = self.make_terminal("portable", portable=True, start=False)
        self.assertEqual(self.run_reply("accounts", portable.path)[1]["source"], "portable")
        shutil.rmtree(os.path.join(portable.folder, "config"))
        self.assertEqual(self.run_reply("accounts", portable.path)[1],
                         {"ok": True, "terminalPath": portable.path, "source": "none", "accounts": []})

    def test_entries_the_dashboard_would_refuse_are_left_out(self):
        term = self.make_terminal(start=False)
        store = term.stored_accounts_file()
        entries = [{"login": 7, "server": "A", "lastSeenMsc": 5, "credential": "secret-token"},
                   {"login": 7, "server": "A", "lastSeenMsc": 9},           # repeated pair
                   {"login": 7, "server": "a", "lastSeenMsc": None},        # another server by case
                   {"login": 0, "server": "A", "lastSeenMsc": 1},
                   {"login": 8, "server": " A", "lastSeenMsc": 1},
                   {"login": 9, "server": "A\tB", "lastSeenMsc": 1},
                   {"login": 10, "server": "A", "lastSeenMsc": -4},         # kept, time unknown
                   {"login": 11.0, "server": "A", "lastSeenMsc": 1}]
        entries += [{"login": 100 + i, "server": "Bulk", "lastSeenMsc": i} for i in range(600)]
        with open(store, "w") as f:
            json.dump({"version": 1, "accounts": entries}, f)
        code, reply = self.run_reply("accounts", term.path)
        self.assertEqual(code, 0)
        accounts = reply["accounts"]
        self.assertEqual(len(accounts), 500)
        pairs = [(a["login"], a["server"]) for a in accounts]
        self.assertEqual(len(set(pairs)), 500)
        self.assertEqual(accounts[0], {"login": 699, "server": "Bulk", "lastSeenMsc": 599})
        with open(store, "w") as f:
            json.dump({"version": 1, "accounts": entries[:8]}, f)
        accounts = self.run_reply("accounts", term.path)[1]["accounts"]
        self.assertEqual(accounts, [{"login": 7, "server": "A", "lastSeenMsc": 5},
                                    {"login": 7, "server": "a", "lastSeenMsc": None},
                                    {"login": 10, "server": "A", "lastSeenMsc": None}])
        self.assertNotIn(b"secret-token", self.run_script("terminal_discovery_connector.py", "accounts",
                                                          term.path).stdout)
        with open(store, "w") as f:
            f.write("{broken")
        self.assertEqual(self.run_reply("accounts", term.path), (1, {"ok": False,
                                                                     "error": "stored_accounts_unreadable"}))

    def test_module_missing(self):
        term = self.make_terminal(start=False)
        out = self.run_script("terminal_discovery_connector.py", "accounts", term.path, python="/usr/bin/python3")
        self.assertEqual(json.loads(out.stdout), {"ok": False, "error": "mt5_package_missing"})
