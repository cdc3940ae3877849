"""End-to-end tests of the desktop program: the real binary under Xvfb, driven by WebKitWebDriver.

Run through tests/desktop/run (which provides the D-Bus session and the X server).
"""
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.request

BIN_DIR = os.environ.get("KV_BIN_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin")
APP = os.path.abspath(os.path.join(BIN_DIR, "kestrelvane"))
SHOTS = os.environ.get("KV_DESKTOP_SHOTS") or os.path.join(os.path.dirname(APP), "..", "desktop-shots")
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def wait_until(check, timeout=10.0, what="condition"):
    """Polls `check` until it returns something true; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


class Home:
    """Temporary user folders, and a stand-in for the system's link handler that records what
    it is asked to open."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kv-desktop-")
        self.opened = os.path.join(self.dir, "opened.txt")
        self.env = dict(os.environ)
        for key, sub in (("HOME", ""), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                         ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.dir, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[key] = path
        opener = os.path.join(self.dir, "record-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(opener, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "kv-record-open.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Record open\nNoDisplay=true\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n" % opener)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                "x-scheme-handler/%s=kv-record-open.desktop\n" % s for s in ("http", "https", "mailto")))

    def opened_urls(self):
        try:
            with open(self.opened) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Program:
    """One running kestrelvane, started by the test (so its exit code can be read)."""

    def __init__(self, home, args=(), inspector_port=None):
        env = dict(home.env)
        if inspector_port:
            env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:%d" % inspector_port
        self.log_path = os.path.join(home.dir, "stderr-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([APP, *args], env=env, stdout=subprocess.DEVNULL, stderr=self.log,
                                     stdin=subprocess.DEVNULL)

    def stderr(self):
        with open(self.log_path) as f:
            return f.read()

    def wait(self, timeout=15):
        try:
            return self.proc.wait(timeout=timeout)
        finally:
            self.log.close()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


class Driver:
    """A WebDriver session on a running program."""

    def __init__(self, inspector_port):
        self.port = free_port()
        self.proc = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port,
                                      "--target=127.0.0.1:%d" % inspector_port],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: port_open(self.port), what="WebKitWebDriver")
        s = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {}}})
        if "sessionId" not in s:
            raise AssertionError("no WebDriver session: %r" % (s,))
        self.session = "/session/" + s["sessionId"]
        self.call("POST", self.session + "/timeouts", {"script": 10000, "pageLoad": 2000})

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return json.loads(r.read())["value"]
        except urllib.error.HTTPError as e:
            return json.loads(e.read())["value"]

    def s(self, method, path, body=None):
        return self.call(method, self.session + path, body)

    def js(self, script, *args):
        return self.s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def invoke(self, cmd, args=None):
        """Calls the host from the current window's page: {"ok": …, "value"|"error": …}."""
        return self.s("POST", "/execute/async", {"script": """
            const [cmd, args, done] = arguments;
            window.__KESTRELVANE_SHELL__.invoke(cmd, args).then(
                (value) => done({ok: true, value}), (error) => done({ok: false, error}));""",
                                                  "args": [cmd, args or {}]})

    def handles(self):
        return self.s("GET", "/window/handles")

    def switch(self, handle):
        self.s("POST", "/window", {"handle": handle})
        wait_until(lambda: self.js("return document.readyState === 'complete' && !!window.__KESTRELVANE_SHELL__"),
                   what="the page of the window")

    def find(self, label):
        """Switches to the window whose page has `label` and returns its handle."""
        def look():
            for h in self.handles():
                self.switch(h)
                if self.js("return window.__KESTRELVANE_SHELL__.label") == label:
                    return h
            return None
        return wait_until(look, what="the window " + label)

    def close(self):
        try:
            self.call("DELETE", self.session)
        except Exception:
            pass
        self.proc.terminate()
        self.proc.wait()


def motif_decorations(title):
    """The window's decorations as GTK tells the window manager (None when not said)."""
    out = subprocess.run(["xprop", "-name", title, "_MOTIF_WM_HINTS"], capture_output=True, text=True).stdout
    if "=" not in out:
        return None
    fields = [int(v, 16) for v in out.split("=", 1)[1].replace(" ", "").split(",")]
    return fields[2] if fields[0] & 2 else None


# ---------------------------------------------------------------------------------------------
# Tests. Each is a function taking the fixture it needs; the runner counts them.

def test_main_window(d, app, home):
    rect = d.s("GET", "/window/rect")
    assert (rect["width"], rect["height"]) == (1440, 900), rect
    assert d.s("GET", "/title") == "Kestrelvane v1"
    assert motif_decorations("Kestrelvane v1") == 0, "the main window has system decorations"
    # The user cannot make it smaller than 960 by 640.
    small = d.s("POST", "/window/rect", {"width": 800, "height": 500})
    assert (small["width"], small["height"]) == (960, 640), small
    d.s("POST", "/window/rect", {"width": 1440, "height": 900})


def test_page_comes_from_the_embedded_assets(d, app, home):
    page = d.js("""return {href: location.href, title: document.title, root: !!document.getElementById('root'),
                           scripts: Array.from(document.scripts).map((s) => s.src),
                           label: window.__KESTRELVANE_SHELL__.label,
                           frozen: Object.isFrozen(window.__KESTRELVANE_SHELL__)}""")
    assert page["href"] == "kv://app/index.html", page
    assert page["title"] == "Kestrelvane v1" and page["root"], page
    assert page["scripts"] and all(s.startswith("kv://app/assets/") for s in page["scripts"]), page
    assert page["label"] == "main" and page["frozen"], page
    got = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0];
        Promise.all([fetch('/index.html'), fetch('/no/such/file.js')]).then(async ([a, b]) => done({
            status: a.status, type: a.headers.get('content-type'), csp: a.headers.get('content-security-policy'),
            missing: b.status}), (e) => done(String(e)));""", "args": []})
    assert got["status"] == 200 and got["missing"] == 404, got
    assert got["type"] == "text/html; charset=utf-8", got
    rules = d.js("return Array.from(document.styleSheets).reduce((n, s) => n + s.cssRules.length, 0)")
    assert rules > 0, "the style sheet did not load"
    # An outside script is refused by the content-security policy.
    blocked = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0]; const s = document.createElement('script');
        s.src = 'https://example.com/x.js'; s.onerror = () => done('refused'); s.onload = () => done('loaded');
        document.head.appendChild(s); setTimeout(() => done('no answer'), 3000);""", "args": []})
    assert blocked == "refused", blocked


def test_command_round_trip(d, app, home):
    info = d.invoke("shell|app_info")
    assert info == {"ok": True, "value": {"name": "Kestrelvane v1", "version": "0.1.7",
                                          "identifier": "com.kestrelvane.dashboard-mt5"}}, info
    bad = d.invoke("validate_mt5_terminal_path", {})
    assert bad == {"ok": False, "error": "invalid args `terminalPath` for command `validate_mt5_terminal_path`: "
                                        "command validate_mt5_terminal_path missing required key terminalPath"}, bad
    many = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0];
        Promise.allSettled(Array.from({length: 50}, () => window.__KESTRELVANE_SHELL__.invoke('shell|app_info', {})))
            .then((r) => done(r.filter((x) => x.status === 'fulfilled').length));""", "args": []})
    assert many == 50, many


def test_unknown_commands_reject(d, app, home):
    for name in ("nope_cmd", "Read_mt5_tick", "read_mt5_tick "):
        got = d.invoke(name)
        assert got == {"ok": False, "error": "Command %s not found" % name}, got
    got = d.invoke("shell|no_such_builtin")
    assert not got["ok"], got
    got = d.invoke("shell|open_url", {"url": "file:///etc/passwd"})
    assert not got["ok"], got


def test_navigation_away_is_refused(d, app, home):
    d.s("POST", "/url", {"url": "https://example.com/"})
    assert d.s("GET", "/url") == "kv://app/index.html"
    d.js("location.href = 'https://example.com/elsewhere'")
    d.js("location.href = 'file:///etc/passwd'")
    time.sleep(0.3)  # a navigation that was allowed would have started by now
    assert d.js("return location.href") == "kv://app/index.html"
    assert d.js("return !!window.__KESTRELVANE_SHELL__")
    assert home.opened_urls() == [], "a scripted navigation opened the browser"


def test_external_links_open_in_the_system_handler(d, app, home):
    d.js("""for (const [id, href, target] of arguments[0]) {
              const a = document.createElement('a'); a.id = id; a.href = href; a.textContent = id;
              if (target) a.target = target;
              a.style.cssText = 'display:block;font-size:40px'; document.body.appendChild(a); }""",
         [["blank", "https://example.com/blank", "_blank"], ["plain", "https://example.com/plain", ""],
          ["mail", "mailto:someone@example.com", "_blank"]])
    for id in ("blank", "plain", "mail"):
        e = d.s("POST", "/element", {"using": "css selector", "value": "#" + id})[ELEMENT]
        d.s("POST", "/element/%s/click" % e, {})
    wanted = ["https://example.com/blank", "https://example.com/plain", "mailto:someone@example.com"]
    wait_until(lambda: sorted(home.opened_urls()) == sorted(wanted), what="the links to be opened: %r" % wanted)
    assert d.js("return location.href") == "kv://app/index.html"
    d.js("for (const id of ['blank', 'plain', 'mail']) document.getElementById(id).remove()")


def test_screenshot(d, app, home):
    os.makedirs(SHOTS, exist_ok=True)
    png = base64.b64decode(d.s("GET", "/screenshot"))
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    with open(os.path.join(SHOTS, "main-window.png"), "wb") as f:
        f.write(png)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "screen.png")], check=False)


def test_tab_window_shares_storage_and_events(d, app, home):
    main = d.find("main")
    d.js("localStorage.setItem('kestrelvane.e2e.before', 'from main')")
    created = d.invoke("shell|window_create", {"label": "tab-e2e", "url": "/?tab=e2e"})
    assert created == {"ok": True, "value": None}, created
    again = d.invoke("shell|window_create", {"label": "tab-e2e", "url": "/?tab=e2e"})
    assert not again["ok"], again
    assert not d.invoke("shell|window_create", {"label": "other", "url": "/"})["ok"]
    assert not d.invoke("shell|window_create", {"label": "tab-x", "url": "https://example.com/"})["ok"]
    tab = d.find("tab-e2e")
    page = d.js("return {label: window.__KESTRELVANE_SHELL__.label, search: location.search, "
                "before: localStorage.getItem('kestrelvane.e2e.before')}")
    assert page == {"label": "tab-e2e", "search": "?tab=e2e", "before": "from main"}, page
    rect = d.s("GET", "/window/rect")
    assert (rect["width"], rect["height"]) == (1440, 900), rect
    listen = """window.got = []; window.addEventListener('storage', (e) => got.push(['storage', e.key, e.newValue]));
                window.__KESTRELVANE_SHELL__.listen('kvw://e2e', (p) => got.push(['event', p]));"""
    d.js(listen)
    # The tab window's own command rules: the wipe can be started from the main window only.
    assert d.invoke("open_local_cleanup") == {"ok": False, "error": "main_window_required"}
    d.switch(main)
    d.js(listen)
    d.js("localStorage.setItem('kestrelvane.e2e.after', 'v2')")
    assert d.invoke("shell|event_emit", {"event": "kvw://e2e", "payload": {"n": 1}})["ok"]
    assert d.invoke("shell|event_emit", {"event": "kvw://e2e", "payload": "only tab", "target": "tab-e2e"})["ok"]
    assert not d.invoke("shell|event_emit", {"event": "shell://resized", "payload": 1})["ok"]
    wait_until(lambda: d.js("return got") == [["event", {"n": 1}]], what="the sender's own event")
    d.switch(tab)
    wait_until(lambda: sorted(map(json.dumps, d.js("return got"))) == sorted(map(json.dumps, [
        ["storage", "kestrelvane.e2e.after", "v2"], ["event", {"n": 1}], ["event", "only tab"]])),
        what="the storage and page events in the tab window")


def test_tab_window_close_runs_its_handler_and_keeps_the_program(d, app, home):
    assert len(d.handles()) == 2
    d.find("tab-e2e")
    d.js("""window.__KESTRELVANE_SHELL__.listen('shell://close-requested',
              () => new Promise((r) => setTimeout(() => { localStorage.setItem('kestrelvane.e2e.closed', 'yes'); r(); }, 200)));""")
    d.find("main")
    assert d.invoke("shell|window_close", {"label": "tab-e2e"})["ok"]
    wait_until(lambda: len(d.handles()) == 1, what="the tab window to close")
    assert d.js("return localStorage.getItem('kestrelvane.e2e.closed')") == "yes"
    assert app.proc.poll() is None, "closing a tab window ended the program"


def test_closing_the_main_window_exits_0_with_tab_windows_open(d, app, home):
    assert d.invoke("shell|window_create", {"label": "tab-last", "url": "/?tab=last"})["ok"]
    d.find("tab-last")
    d.find("main")
    d.s("POST", "/execute/sync", {"script": "window.__KESTRELVANE_SHELL__.invoke('shell|window_close', {})",
                                  "args": []})
    assert app.wait() == 0


def test_single_instance_hand_off(home):
    first = Program(home)
    try:
        wait_until(lambda: os.path.exists(os.path.join(home.env["XDG_RUNTIME_DIR"],
                                                       "Kestrelvane.Dashboard.Production.Protocol.sock")),
                   what="the hand-off socket")
        second = subprocess.run([APP], env=home.env, capture_output=True, text=True, timeout=20)
        assert second.returncode == 0, second
        assert second.stderr.splitlines() == ["protocol handoff: receipt_confirmed"], second.stderr
        wait_until(lambda: "protocol dispatch: window_stage=focused controller_stage=not_requested\n" in first.stderr(),
                   what="the first instance's dispatch line")
        for args in (["--x"], ["--clear-local-data", "more"], ["--CLEAR-LOCAL-DATA"]):
            other = subprocess.run([APP, *args], env=home.env, capture_output=True, text=True, timeout=20)
            assert other.returncode == 0 and "protocol" not in other.stderr, (args, other)
        assert first.stderr().count("protocol dispatch:") == 1, first.stderr()
        assert first.proc.poll() is None
        first.proc.send_signal(signal.SIGTERM)
        assert first.wait() == 0
    finally:
        first.kill()


def test_no_display_is_an_abnormal_end_but_the_wipe_touches_nothing(home):
    env = dict(home.env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    run = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=20)
    assert run.returncode < 0 or run.returncode not in (0,), run
    assert "building the application failed" in run.stderr, run.stderr
    os.makedirs(os.path.join(env["XDG_STATE_HOME"], "com.kestrelvane.dashboard-mt5"), exist_ok=True)
    wipe = subprocess.run([APP, "--clear-local-data"], env=env, capture_output=True, text=True, timeout=20)
    assert wipe.returncode == 0, wipe
    assert os.path.isdir(os.path.join(env["XDG_STATE_HOME"], "com.kestrelvane.dashboard-mt5"))


def test_page_storage_survives_a_restart(home):
    def session():
        port = free_port()
        app = Program(home, ["--automation"], inspector_port=port)
        wait_until(lambda: port_open(port) or app.proc.poll() is not None, what="the automation port")
        d = Driver(port)
        d.switch(d.handles()[0])
        return app, d

    app, d = session()
    try:
        d.js("localStorage.setItem('kestrelvane.e2e.kept', 'across restarts')")
        d.s("POST", "/execute/sync", {"script": "window.__KESTRELVANE_SHELL__.invoke('shell|window_close', {})",
                                      "args": []})
        assert app.wait() == 0
    finally:
        d.close()
        app.kill()
    assert os.path.isdir(os.path.join(home.env["XDG_STATE_HOME"], "com.kestrelvane.dashboard-mt5", "webview"))
    app, d = session()
    try:
        assert d.js("return localStorage.getItem('kestrelvane.e2e.kept')") == "across restarts"
    finally:
        d.close()
        app.kill()


DRIVEN = [test_main_window, test_page_comes_from_the_embedded_assets, test_screenshot, test_command_round_trip,
          test_unknown_commands_reject, test_navigation_away_is_refused,
          test_external_links_open_in_the_system_handler, test_tab_window_shares_storage_and_events,
          test_tab_window_close_runs_its_handler_and_keeps_the_program,
          test_closing_the_main_window_exits_0_with_tab_windows_open]
PLAIN = [test_single_instance_hand_off, test_page_storage_survives_a_restart, test_no_display_is_an_abnormal_end_but_the_wipe_touches_nothing]


def main():
    passed = failed = 0

    def report(test, error):
        nonlocal passed, failed
        if error is None:
            passed += 1
            print("ok   " + test.__name__, flush=True)
        else:
            failed += 1
            print("FAIL " + test.__name__ + "\n" + error, flush=True)

    if not os.access(APP, os.X_OK):
        print("FAIL the program is not built: " + APP)
        print("0 passed, 1 failed")
        return 1

    # The driven tests share one program and one WebDriver session, in order.
    home = Home()
    port = free_port()
    app = Program(home, ["--automation"], inspector_port=port)
    driver = None
    try:
        wait_until(lambda: port_open(port) or app.proc.poll() is not None, what="the program's automation port")
        driver = Driver(port)
        driver.switch(driver.handles()[0])
        for test in DRIVEN:
            try:
                test(driver, app, home)
                report(test, None)
            except Exception:
                report(test, traceback.format_exc())
    except Exception:
        report(main, traceback.format_exc() + "\nprogram stderr:\n" + app.stderr())
    finally:
        if driver:
            driver.close()
        app.kill()
        home.cleanup()

    for test in PLAIN:
        home = Home()
        try:
            test(home)
            report(test, None)
        except Exception:
            report(test, traceback.format_exc())
        finally:
            home.cleanup()

    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
