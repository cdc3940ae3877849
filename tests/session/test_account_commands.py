"""Discovery, stored accounts, the session read and the account snapshot through the command
harness against a running simulated terminal, with the terminal's fault controls for the
answers the host must refuse."""
import json
import time

import kvtest
import simtest
from connectors.contract import DEAL_KEYS, ORDER_KEYS, POSITION_KEYS
from simtest import DEMO, EURO_LOGIN, LIVE, LIVE_LOGIN, MAIN_LOGIN

DISCOVERY = "terminal_discovery_connector.py"
CONTEXT_KEYS = {"terminalPath", "login", "server", "company", "currency", "accountEnvironment",
                "connectionStatus", "demo", "sessionId"}
PAGE_KEYS = {"items", "total", "offset", "limit", "fromTimeSec", "toTimeSec", "hasMore", "sourceTimeMsc",
             "receiptTimeMsc"}


def keys_in_byte_order(text):
    """True when every object in the JSON text has its keys in ascending byte order."""
    ok = [True]

    def hook(pairs):
        names = [k.encode() for k, _ in pairs]
        ok[0] = ok[0] and names == sorted(names)
        return dict(pairs)

    json.loads(text, object_pairs_hook=hook)
    return ok[0]


class AccountCase(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.host = kvtest.Harness(env=self.env)
        self.addCleanup(self.host.close)

    def discover(self):
        return self.host.value("discover_mt5_terminal", {"terminalPath": self.term.path})

    def error_of(self, cmd, args):
        out = self.host.call(cmd, args)
        self.assertFalse(out["ok"], out)
        return out["error"]

    def snapshot_args(self, context, scope="full", offset=0, limit=10):
        now = int(time.time())
        return {"context": context, "fromTimeSec": now - 2678400, "toTimeSec": now, "offset": offset,
                "limit": limit, "scope": scope}

    def faults(self, *rules):
        self.term.control({"faults": list(rules), "argvLog": "argv.jsonl"})

    def script_starts(self, script):
        with open(self.term.folder + "/argv.jsonl") as f:
            return [json.loads(line) for line in f if json.loads(line)["script"] == script]


class AccountCommands(AccountCase):
    def test_discover_list_read_session_and_snapshot(self):
        path = self.term.path
        discovered = self.discover()
        self.assertEqual(set(discovered), {"ok", "tradingAllowed", "source", "identity", "readTimeMsc",
                                           "accountContext"})
        context = discovered["accountContext"]
        self.assertEqual(set(context), CONTEXT_KEYS)
        self.assertEqual({k: context[k] for k in CONTEXT_KEYS - {"sessionId"}},
                         {k: discovered["identity"][k] for k in CONTEXT_KEYS - {"sessionId"}})
        self.assertEqual((context["terminalPath"], context["login"], context["server"], context["demo"]),
                         (path, MAIN_LOGIN, DEMO, True))
        self.assertRegex(context["sessionId"], r"^[0-9]+-[0-9]+$")
        self.assertTrue(keys_in_byte_order(self.host.lines[-1]))
        # The same account keeps its session id.
        self.assertEqual(self.discover()["accountContext"], context)

        stored = self.host.value("list_mt5_stored_accounts", {"terminalPath": path})
        self.assertEqual(set(stored), {"ok", "terminalPath", "source", "accounts"})
        self.assertEqual((stored["ok"], stored["terminalPath"], stored["source"]), (True, path, "appdata"))
        self.assertEqual([(a["login"], a["server"]) for a in stored["accounts"]],
                         [(MAIN_LOGIN, DEMO), (EURO_LOGIN, DEMO), (LIVE_LOGIN, LIVE)])
        for account in stored["accounts"]:
            self.assertEqual(set(account), {"login", "server", "lastSeenMsc"})
        self.assertIsNone(stored["accounts"][2]["lastSeenMsc"])

        session = self.host.value("read_mt5_session", {"terminalPath": path, "expectedLogin": MAIN_LOGIN})
        self.assertEqual(session["accountContext"], context)
        self.assertEqual(session["expectedLogin"], MAIN_LOGIN)
        self.assertEqual(self.error_of("read_mt5_session", {"terminalPath": path, "expectedLogin": EURO_LOGIN}),
                         "account_identity_mismatch")

        snapshot = self.host.value("read_mt5_account_snapshot", self.snapshot_args(context))
        self.assertEqual((snapshot["ok"], snapshot["tradingAllowed"], snapshot["context"]), (True, False, context))
        self.assertEqual(snapshot["source"], "MT5 account history (not internal ledger)")
        self.assertEqual(set(snapshot["timing"]), {"queueMs", "connectorMs", "mt5ReadMs", "natvMs"})
        self.assertEqual(snapshot["account"]["currency"], "USD")
        self.assertEqual(len(snapshot["positions"]["items"]), 4)
        self.assertEqual(len(snapshot["activeOrders"]["items"]), 3)
        for item in snapshot["positions"]["items"]:
            self.assertTrue(POSITION_KEYS <= set(item) <= POSITION_KEYS | {"levelMoneyBefore"}, item)
        for item in snapshot["activeOrders"]["items"] + snapshot["orderHistory"]["items"]:
            self.assertEqual(set(item), ORDER_KEYS)
        for item in snapshot["dealHistory"]["items"]:
            self.assertEqual(set(item), DEAL_KEYS)
        for name in ("orderHistory", "dealHistory"):
            self.assertEqual(set(snapshot[name]), PAGE_KEYS)

        # The deal history page by page: every deal once, the pages agreeing on the total.
        total = snapshot["dealHistory"]["total"]
        self.assertGreater(total, 30)
        tickets, offset = [], 0
        while True:
            page = self.host.value("read_mt5_account_snapshot",
                                   self.snapshot_args(context, "history", offset, 10))["dealHistory"]
            self.assertEqual((page["total"], page["offset"], page["limit"]), (total, offset, 10))
            self.assertEqual(len(page["items"]), min(10, total - offset))
            self.assertEqual(page["hasMore"], offset + 10 < total)
            tickets += [d["ticket"] for d in page["items"]]
            if not page["hasMore"]:
                break
            offset += 10
        self.assertEqual(len(tickets), total)
        self.assertEqual(len(set(tickets)), total)

        current = self.host.value("read_mt5_account_snapshot", self.snapshot_args(context, "current"))
        self.assertIsNone(current["orderHistory"])
        self.assertIsNone(current["dealHistory"])
        history = self.host.value("read_mt5_account_snapshot", self.snapshot_args(context, "history"))
        self.assertIsNone(history["positions"])
        self.assertIsNone(history["activeOrders"])
        stale = dict(context, sessionId="1-1")
        self.assertEqual(self.error_of("read_mt5_account_snapshot", self.snapshot_args(stale)),
                         "account_context_stale")
        self.assertEqual(self.host.close(), 0)


class AccountFaults(AccountCase):
    def identity(self):
        return self.run_script(DISCOVERY, self.term.path).json()["identity"]

    def test_discovery_refusals(self):
        good = self.identity()
        cases = [
            ({"tradingAllowed": True}, "session_identity_invalid"),
            ({"login": 0}, "session_identity_invalid"),
            ({"login": 9007199254740992}, "session_identity_invalid"),
            ({"connectionStatus": "connecting"}, "session_identity_invalid"),
            ({"terminalPath": self.term.path.upper()}, "account_identity_mismatch"),
            ({"currency": ""}, "account_identity_invalid"),
        ]
        for change, code in cases:
            self.faults({"script": DISCOVERY, "mode": "", "action": "merge", "merge": {"identity": dict(good, **change)}})
            self.assertEqual(self.error_of("discover_mt5_terminal", {"terminalPath": self.term.path}), code, change)
        for rule, code in [({"action": "exit_code", "code": 3}, "connector_exit_failed"),
                           ({"action": "refuse", "error": "Terminal_Init"}, "connector_failed"),
                           ({"action": "refuse", "error": "terminal-init"}, "connector_failed"),
                           ({"action": "refuse", "error": "terminal_init_failed"}, "terminal_init_failed"),
                           ({"action": "malformed"}, "connector_json_invalid"),
                           ({"action": "replace", "text": "[1]"}, "connector_response_invalid"),
                           ({"action": "replace", "text": "{\"ok\": true}"}, "session_identity_missing")]:
            self.faults(dict(rule, script=DISCOVERY, mode=""))
            self.assertEqual(self.error_of("discover_mt5_terminal", {"terminalPath": self.term.path}), code, rule)
        # None of them became the current context.
        self.term.clear_control()
        context = self.discover()["accountContext"]
        self.assertEqual(context["login"], MAIN_LOGIN)

    def test_stored_account_refusals(self):
        def reply(accounts):
            return {"ok": True, "terminalPath": self.term.path, "source": "appdata", "accounts": accounts}

        many = [{"login": 1000 + i, "server": DEMO, "lastSeenMsc": None} for i in range(501)]
        one = {"login": MAIN_LOGIN, "server": DEMO, "lastSeenMsc": 1}
        cases = [
            (many[:500], None),
            (many, "stored_accounts_invalid"),
            ([one, dict(one, server=DEMO.lower())], None),
            ([one, dict(one, lastSeenMsc=None)], "stored_accounts_invalid"),
            ([{"login": MAIN_LOGIN, "server": DEMO}], "stored_accounts_invalid"),
            ([dict(one, password="x")], "stored_accounts_invalid"),
            ([dict(one, server=" " + DEMO)], "stored_accounts_invalid"),
        ]
        for accounts, code in cases:
            self.faults({"script": DISCOVERY, "mode": "accounts", "action": "replace", "json": reply(accounts)})
            out = self.host.call("list_mt5_stored_accounts", {"terminalPath": self.term.path})
            if code is None:
                self.assertEqual(out["value"], reply(accounts), len(accounts))
            else:
                self.assertEqual(out.get("error"), code, accounts[-1])
        self.faults({"script": DISCOVERY, "mode": "accounts", "action": "merge", "merge": {"source": "Portable"}})
        self.assertEqual(self.error_of("list_mt5_stored_accounts", {"terminalPath": self.term.path}),
                         "stored_accounts_invalid")

    def test_session_read_passes_the_scripts_error_text(self):
        self.faults({"script": "session_connector.py", "mode": "", "action": "refuse",
                     "error": "Terminal Not Found (retry later)"})
        self.assertEqual(self.error_of("read_mt5_session", {"terminalPath": self.term.path, "expectedLogin": MAIN_LOGIN}),
                         "Terminal Not Found (retry later)")
        self.faults({"script": "session_connector.py", "mode": "", "action": "exit_code", "code": 1})
        self.assertEqual(self.error_of("read_mt5_session", {"terminalPath": self.term.path, "expectedLogin": MAIN_LOGIN}),
                         "connector_exit_failed")

    def test_snapshot_refusals_keep_the_connector(self):
        self.faults()
        context = self.discover()["accountContext"]
        args = self.snapshot_args(context, "full", 0, 5)
        good = self.host.value("read_mt5_account_snapshot", args)
        wrong_more = dict(good["dealHistory"], hasMore=not good["dealHistory"]["hasMore"])
        position = dict(good["positions"]["items"][0], extra=1)
        cases = [
            {"dealHistory": wrong_more},
            {"receiptTimeMsc": int(time.time() * 1000) + 60000},
            {"positions": dict(good["positions"], items=[position])},
            {"tradingAllowed": True},
            {"context": dict(context, sessionId="1-1")},
        ]
        for merge in cases:
            self.faults({"script": "read_connector.py", "op": "account", "action": "merge", "merge": merge})
            self.assertEqual(self.error_of("read_mt5_account_snapshot", args), "account_snapshot_invalid", merge)
        self.faults({"script": "read_connector.py", "op": "account", "action": "refuse", "error": "history_unavailable"})
        self.assertEqual(self.error_of("read_mt5_account_snapshot", args), "history_unavailable")
        self.faults()
        self.assertTrue(self.host.value("read_mt5_account_snapshot", args)["ok"])
        self.assertEqual(len(self.script_starts("read_connector.py")), 1)
