"""The simulated terminal as a process and through the stand-in module: folders, process
identity, signals, single instance, stored logins and the terminal controls."""
import json
import os
import signal
import stat
import subprocess
import time

import simtest
from simtest import DEMO, EURO_LOGIN, LIVE, LIVE_LOGIN, MAIN_LOGIN, SIM, UNSTORED_LOGIN

mt5 = simtest.mt5_module()


class FolderAndProcess(simtest.SimTestCase):
    def test_init_creates_a_normal_installation_with_data_in_the_user_folder(self):
        term = self.make_terminal(start=False)
        self.assertEqual(term.path, os.path.join(term.folder, "terminal64.exe"))
        self.assertTrue(os.access(term.path, os.X_OK))
        self.assertFalse(os.path.exists(os.path.join(term.folder, "bases")))
        data = term.data_folder()
        self.assertTrue(data.startswith(self.env["XDG_DATA_HOME"]))
        with open(os.path.join(data, "origin.txt")) as f:
            self.assertEqual(f.read().strip(), os.path.realpath(term.folder))
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(data, "config")).st_mode), 0o700)
        with open(term.stored_accounts_file()) as f:
            stored = json.load(f)["accounts"]
        self.assertEqual([(a["login"], a["server"]) for a in stored],
                         [(MAIN_LOGIN, DEMO), (EURO_LOGIN, DEMO), (LIVE_LOGIN, LIVE)])

    def test_init_refuses_a_folder_that_holds_a_terminal(self):
        term = self.make_terminal(start=False)
        out = subprocess.run([SIM, "init", term.folder], capture_output=True, env=self.env)
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"already holds a terminal", out.stderr)
        out = subprocess.run([SIM, "init", term.folder, "--seed", "x"], capture_output=True, env=self.env)
        self.assertEqual(out.returncode, 2)

    def test_the_terminal_is_a_process_of_its_own_executable_and_ends_on_sigterm(self):
        term = self.make_terminal()
        self.assertEqual(os.readlink("/proc/%d/exe" % term.pid), term.path)
        with open("/proc/%d/comm" % term.pid) as f:
            self.assertEqual(f.read().strip(), "terminal64.exe")
        sock = os.path.join(term.folder, "terminal.sock")
        self.assertEqual(stat.S_IMODE(os.stat(sock).st_mode) & 0o077, 0)  # the user's alone
        self.assertEqual(term.stop(), 0)
        self.assertFalse(os.path.exists(sock))

    def test_portable_mode_keeps_data_in_the_terminal_folder(self):
        term = self.make_terminal(portable=True)
        self.assertTrue(os.path.isdir(os.path.join(term.folder, "bases")))
        self.assertTrue(os.path.isfile(os.path.join(term.folder, "config", "accounts.json")))
        self.assertTrue(mt5.initialize(term.path))
        self.addCleanup(mt5.shutdown)
        info = mt5.terminal_info()
        self.assertEqual(info.data_path, term.folder)
        self.assertEqual(info.path, term.folder)
        self.assertEqual(mt5.account_info().login, MAIN_LOGIN)

    def test_a_fresh_data_folder_has_no_account(self):
        # A portable folder started without /portable uses a new user-folder data folder.
        term = self.make_terminal(portable=True, start=False)
        term.start(portable=False)
        self.assertTrue(mt5.initialize(term.path))
        self.addCleanup(mt5.shutdown)
        self.assertIsNone(mt5.account_info())
        self.assertFalse(mt5.terminal_info().connected)
        self.assertNotEqual(mt5.terminal_info().data_path, term.folder)

    def test_a_second_start_ends_at_once_unless_told_to_stay(self):
        term = self.make_terminal()
        second = subprocess.run([term.path], cwd=term.folder, env=self.env, timeout=20, capture_output=True)
        self.assertEqual(second.returncode, 0)
        term.control({"terminal": {"secondInstance": "stay"}})
        proc = subprocess.Popen([term.path], cwd=term.folder, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(proc.wait)
        self.addCleanup(proc.kill)
        self.assertIsNone(simtest._wait(proc, 0.3))  # still there after a moment
        self.assertEqual(os.readlink("/proc/%d/exe" % proc.pid), term.path)
        self.assertTrue(term.running())

    def test_ignoring_sigterm_is_a_control(self):
        term = self.make_terminal()
        term.control({"terminal": {"ignoreSigterm": True}})
        term.proc.send_signal(signal.SIGTERM)
        self.assertIsNone(simtest._wait(term.proc, 0.5))
        self.assertIn("ignoring SIGTERM", term.stderr())
        term.clear_control()
        self.assertEqual(term.stop(), 0)


class Interface(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.assertTrue(mt5.initialize(self.term.path), mt5.last_error())
        self.addCleanup(mt5.shutdown)

    def test_initialize_fails_when_the_terminal_is_not_running(self):
        other = self.make_terminal("other", start=False)
        self.assertFalse(mt5.initialize(other.path))
        self.assertEqual(mt5.last_error(), (mt5.RES_E_INTERNAL_FAIL_TIMEOUT, "IPC timeout"))
        self.assertIsNone(mt5.account_info())
        self.assertEqual(mt5.last_error()[0], mt5.RES_E_INTERNAL_FAIL_CONNECT)
        self.assertFalse(mt5.initialize(os.path.join(self.home, "missing", "terminal64.exe")))
        self.assertEqual(mt5.last_error()[0], mt5.RES_E_INTERNAL_FAIL_INIT)

    def test_account_and_terminal(self):
        a = mt5.account_info()
        self.assertEqual((a.login, a.server, a.currency, a.trade_mode), (MAIN_LOGIN, DEMO, "USD", 0))
        self.assertAlmostEqual(a.equity, a.balance + a.credit + a.profit, places=2)
        self.assertAlmostEqual(a.margin_free, a.equity - a.margin, places=2)
        self.assertEqual(len(mt5.positions_get()), mt5.positions_total())
        self.assertGreaterEqual(mt5.positions_total(), 3)
        self.assertGreaterEqual(mt5.orders_total(), 2)
        t = mt5.terminal_info()
        self.assertTrue(t.connected and t.trade_allowed)
        self.assertEqual(t.path, self.term.folder)

    def test_login_without_password_uses_the_stored_account(self):
        self.assertTrue(mt5.login(EURO_LOGIN, server=DEMO))
        a = mt5.account_info()
        self.assertEqual((a.login, a.currency), (EURO_LOGIN, "EUR"))
        with open(self.term.stored_accounts_file()) as f:
            seen = {e["login"]: e["lastSeenMsc"] for e in json.load(f)["accounts"]}
        self.assertGreater(seen[EURO_LOGIN], time.time() * 1000 - 60000)
        self.assertTrue(mt5.login(LIVE_LOGIN))  # the stored login names its server
        self.assertEqual(mt5.account_info().server, LIVE)
        self.assertFalse(mt5.login(UNSTORED_LOGIN, server=DEMO))
        self.assertEqual(mt5.last_error(), (mt5.RES_E_AUTH_FAILED, "Terminal: Authorization failed"))
        self.assertEqual(mt5.account_info().login, LIVE_LOGIN)
        self.assertFalse(mt5.login(MAIN_LOGIN, password="wrong", server=DEMO))

    def test_passwords_set_with_the_tool_log_in_and_are_saved_hashed(self):
        mt5.shutdown()
        self.term.stop()
        out = subprocess.run([SIM, "passwd", self.term.folder, str(UNSTORED_LOGIN), DEMO], input=b"s3cret-Pass\n",
                             env=self.env, capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.term.start()
        self.assertTrue(mt5.initialize(self.term.path))
        self.assertTrue(mt5.login(UNSTORED_LOGIN, password="s3cret-Pass", server=DEMO))
        self.assertTrue(mt5.login(MAIN_LOGIN))
        self.assertTrue(mt5.login(UNSTORED_LOGIN, server=DEMO))  # saved by the first login
        for root, _, files in os.walk(self.home):
            for name in files:
                if not os.path.isfile(os.path.join(root, name)):
                    continue
                with open(os.path.join(root, name), "rb") as f:
                    self.assertNotIn(b"s3cret-Pass", f.read(), name)

    def test_symbols_have_realistic_specifications(self):
        symbols = mt5.symbols_get()
        self.assertGreaterEqual(len(symbols), 25)
        self.assertEqual(len(symbols), mt5.symbols_total())
        names = {s.name for s in symbols}
        self.assertTrue({"EURUSD", "USDJPY", "XAUUSD", "US500", "BTCUSD"} <= names)
        for s in symbols:
            self.assertAlmostEqual(s.point, 10 ** -s.digits)
            self.assertGreaterEqual(s.trade_tick_size, s.point)
            self.assertTrue(0 < s.volume_min <= s.volume_max and s.volume_step > 0)
            self.assertIn(s.trade_mode, (0, 1, 2, 3, 4))
        eur = mt5.symbol_info("EURUSD")
        self.assertEqual((eur.digits, eur.trade_contract_size, eur.currency_profit), (5, 100000, "USD"))
        self.assertAlmostEqual(eur.trade_tick_value, 1.0)
        jpy = mt5.symbol_info("USDJPY")
        self.assertAlmostEqual(jpy.trade_tick_value, 100 / jpy.bid, places=3)
        self.assertEqual({s.trade_mode for s in symbols if s.name in ("USDTRY", "USDRUB")}, {0, 3})
        self.assertEqual(len(mt5.symbols_get(group="*JPY*,!EUR*")),
                         len([n for n in names if "JPY" in n and not n.startswith("EUR")]))

    def test_ticks_need_the_symbol_in_market_watch(self):
        self.assertFalse(mt5.symbol_info("NZDUSD").visible)
        self.assertIsNone(mt5.symbol_info_tick("NZDUSD"))
        self.assertTrue(mt5.symbol_select("NZDUSD", True))
        tick = mt5.symbol_info_tick("NZDUSD")
        self.assertTrue(0 < tick.bid < tick.ask)
        self.assertFalse(mt5.symbol_select("XAUUSD", False))  # a position is open on it
        self.assertIsNone(mt5.symbol_info("NOPE"))
        self.assertEqual(mt5.last_error()[0], mt5.RES_E_NOT_FOUND)


class Controls(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()

    def connect(self, timeout=None):
        self.assertTrue(mt5.initialize(self.term.path, timeout=timeout), mt5.last_error())
        self.addCleanup(mt5.shutdown)

    def test_fail_delay_and_disconnect(self):
        self.connect()
        self.term.control({"terminal": {"fail": {"account_info": [-10005, "IPC timeout"]},
                                        "delayMs": {"terminal_info": 150}, "disconnected": True}})
        self.assertIsNone(mt5.account_info())
        self.assertEqual(mt5.last_error(), (-10005, "IPC timeout"))
        start = time.monotonic()
        info = mt5.terminal_info()
        self.assertGreaterEqual(time.monotonic() - start, 0.15)
        self.assertFalse(info.connected)
        self.term.clear_control()
        self.assertTrue(mt5.terminal_info().connected)

    def test_a_hanging_terminal_times_calls_out(self):
        self.connect(timeout=200)
        self.term.control({"terminal": {"hang": True}})
        self.assertIsNone(mt5.account_info())
        self.assertEqual(mt5.last_error(), (mt5.RES_E_INTERNAL_FAIL_TIMEOUT, "IPC timeout"))
        self.term.clear_control()
        self.assertEqual(mt5.account_info().login, MAIN_LOGIN)  # the late answer is passed over

    def test_crash_on_a_call(self):
        self.connect()
        self.term.control({"terminal": {"crashOn": "positions_get"}})
        self.assertIsNone(mt5.positions_get())
        self.assertEqual(mt5.last_error()[0], mt5.RES_E_INTERNAL_FAIL_CONNECT)
        self.assertIsNotNone(simtest._wait(self.term.proc, 10))
        self.assertNotEqual(self.term.proc.returncode, 0)

    def test_the_algorithmic_trading_switch(self):
        self.connect()
        self.term.control({"terminal": {"tradeAllowed": False}})
        self.assertFalse(mt5.terminal_info().trade_allowed)
