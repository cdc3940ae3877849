"""End-to-end tests of the desktop program: the real binary under Xvfb, driven by WebKitWebDriver.

Run through tests/desktop/run (which provides the D-Bus session and the X server).
"""
import base64
import hashlib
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
    """Temporary user folders, and a stand-in for the system's link, folder and text-file handler
    that records what it is asked to open."""

    HANDLED = ("x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "inode/directory",
               "text/plain")

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kv-desktop-")
        self.opened = os.path.join(self.dir, "opened.txt")
        self.env = dict(os.environ)
        for key, sub in (("HOME", ""), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                         ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.dir, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[key] = path
        # The accessibility bridge warns on stderr whenever its bus is slow to answer; the tests
        # read the program's stderr, and nothing here uses accessibility.
        self.env["NO_AT_BRIDGE"] = "1"
        opener = os.path.join(self.dir, "record-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(opener, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "kv-record-open.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Record open\nNoDisplay=true\nExec=%s %%u\n"
                    "MimeType=%s;\n" % (opener, ";".join(self.HANDLED)))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join("%s=kv-record-open.desktop\n" % t for t in self.HANDLED))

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


def wait_for_hand_off_socket(home):
    """Waits until a program started by the test serves the hand-off socket, which it does once
    its main window exists."""
    wait_until(lambda: os.path.exists(os.path.join(home.env["XDG_RUNTIME_DIR"],
                                                   "Kestrelvane.Dashboard.Production.Protocol.sock")),
               what="the hand-off socket")


def started(home):
    """A program of its own with a WebDriver session on its main window."""
    port = free_port()
    app = Program(home, ["--automation"], inspector_port=port)
    try:
        wait_until(lambda: port_open(port) or app.proc.poll() is not None, what="the automation port")
        d = Driver(port)
    except Exception:
        app.kill()
        raise
    d.switch(d.handles()[0])
    return app, d


def xdotool(*args):
    """Drives the real X pointer: the page reads the pointer through the shell, which asks X."""
    subprocess.run(["xdotool", *map(str, args)], check=True)


TABS_KEY = "kestrelvane.app.tabs"
HANDOFF_KEY = "kestrelvane.app.tabHandoff"


def tabs_key(label):
    return TABS_KEY if label == "main" else TABS_KEY + "." + label


def stored(d, key):
    """A JSON value in the page storage that every window shares (None when absent)."""
    text = d.js("return localStorage.getItem(arguments[0])", key)
    return None if text is None else json.loads(text)


def strip_of(d):
    """The current window's tab strip as its page shows it, with each tab's rectangle in screen
    pixels (the shell's scale is 1 under Xvfb)."""
    inner = d.invoke("shell|window_inner_position")["value"]
    strip = d.js("""const strip = document.querySelector('.kvd-tabstrip'); if (!strip) return null;
        const box = (r) => ({left: r.left, top: r.top, right: r.right, bottom: r.bottom});
        return {strip: box(strip.getBoundingClientRect()), sorting: !!strip.querySelector('.kvd-tablist.is-sorting'),
                tabs: [...strip.querySelectorAll('.kvd-tab')].map((t) => ({
                    title: t.querySelector('.kvd-tab-title')?.textContent ?? null,
                    active: t.dataset.active === 'true', ...box(t.getBoundingClientRect())}))}""")
    if strip:
        for r in [strip["strip"], *strip["tabs"]]:
            r["left"] += inner["x"]
            r["right"] += inner["x"]
            r["top"] += inner["y"]
            r["bottom"] += inner["y"]
    return strip


def wait_ready(d, label):
    """Waits until the current window's page has drawn its strip and stored its tabs, which it
    does once its effects run: only then do its listeners hear events."""
    return wait_until(lambda: d.js("return !!document.querySelector('.kvd-tabstrip .kvd-tab')") and
                      stored(d, tabs_key(label)), what="the page of " + label + " to be ready")


def middle(r):
    return int((r["left"] + r["right"]) / 2), int((r["top"] + r["bottom"]) / 2)


def windows(d):
    """Every window of the program: label -> whether it is shown."""
    return {w["label"]: w["visible"] for w in d.invoke("shell|window_list")["value"]}


def outer_position(d, label):
    got = d.invoke("shell|window_outer_position", {"label": label})
    return (got["value"]["x"], got["value"]["y"]) if got["ok"] else None


def stored_when(d, key, test, what):
    """Waits until the stored value under `key` passes `test`, and returns it."""
    def look():
        value = stored(d, key)
        return value if value is not None and test(value) else None
    return wait_until(look, what=what)


def new_tab(d):
    """Clicks "New tab" in the current window and waits until the window has stored it."""
    count = len(stored(d, TABS_KEY)["tabs"])
    button = d.s("POST", "/element", {"using": "css selector", "value": ".kvd-tab-new"})[ELEMENT]
    d.s("POST", "/element/%s/click" % button, {})
    return stored_when(d, TABS_KEY, lambda s: len(s["tabs"]) == count + 1, "the new tab")


def press_and_move(start, *points):
    """Presses the primary button at `start` and moves through `points`, holding it."""
    xdotool("mousemove", *start, "mousedown", 1, *[a for p in points for a in ("mousemove", *p)])


def save_screenshot(d, name):
    """The current window's page, as WebDriver sees it."""
    os.makedirs(SHOTS, exist_ok=True)
    with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
        f.write(base64.b64decode(d.s("GET", "/screenshot")))


def screen_shot(name):
    """The whole X screen: every window where the program put it."""
    os.makedirs(SHOTS, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], check=False)


CLEANUP_CAPTION = "Kestrelvane - Clear local data"


def next_window(listed, seen, what):
    """The first X window that `listed()` gives and `seen` does not hold (it joins `seen`), once
    one is shown."""
    window = wait_until(lambda: next((w for w in listed() if w not in seen), None), what=what)
    seen.add(window)
    return window


def next_box(seen):
    """The X window of the wipe's next message box."""
    def boxes():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % CLEANUP_CAPTION],
                              capture_output=True, text=True).stdout.split()
    return next_window(boxes, seen, "a message box")


def warning_pixels(window):
    """How many pixels of the window have the orange of the warning icon."""
    ppm = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True).stdout
    parts = ppm.split(maxsplit=4)
    if len(parts) < 5 or parts[0] != b"P6":
        return 0
    data = parts[4]
    return sum(1 for i in range(0, len(data) - 2, 3)
               if data[i] > 180 and 90 < data[i + 1] < 190 and data[i + 2] < 90)


def press(window, keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    xdotool("key", keys)


CHOOSER_ROLE = "GtkFileChooserDialog"


def choosers(app):
    """The program's file choosers on the screen, by X window."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), ""],
                           capture_output=True, text=True).stdout.split()
    return [w for w in found if CHOOSER_ROLE in subprocess.run(["xprop", "-id", w, "WM_WINDOW_ROLE"],
                                                               capture_output=True, text=True).stdout]


def start_pick(d, key):
    """Calls pick_mt5_terminal from the page without waiting for it: the answer lands in
    window.picks[key]."""
    d.js("""const key = arguments[0]; window.picks = window.picks || {}; delete window.picks[key];
            window.__KESTRELVANE_SHELL__.invoke('pick_mt5_terminal', {}).then(
                (value) => { window.picks[key] = {ok: true, value}; },
                (error) => { window.picks[key] = {ok: false, error}; });""", key)


def pick_answer(d, key):
    return d.js("return (window.picks || {})[arguments[0]] ?? null", key)


def next_chooser(app, seen):
    """The X window of the program's next file chooser."""
    return next_window(lambda: choosers(app), seen, "a file chooser")


def type_location(window, text):
    """Types `text` into the chooser's location field (Ctrl+L), over what it held."""
    press(window, "ctrl+l")
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "0", text)


def confirm(window, answered):
    """Presses Enter in the chooser until the call has answered: GTK passes over an Enter that
    comes before it has read the folder the field names. Sent to the chooser's own window, so a
    press after it has gone reaches nothing else."""
    def once():
        if not answered():
            subprocess.run(["xdotool", "key", "--window", window, "Return"], capture_output=True)
        return answered()
    return wait_until(once, what="the chooser to answer")


def terminal_folder(home):
    """A folder with a terminal64.exe, the files a listing must leave out, and a folder inside (ASCII:
    xdotool cannot type other letters into GTK under Xvfb)."""
    folder = os.path.join(home.dir, "MT5 Demo 1")
    os.makedirs(os.path.join(folder, "Config"), exist_ok=True)
    for name in ("terminal64.exe", "aaa.exe", "terminal64.exe.log", "notes.txt"):
        open(os.path.join(folder, name), "w").close()
    return folder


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
    # Every answer of a page file carries its whole bytes, the same each time it is asked for:
    # the page, its script, its style sheet and its font, each fetched twice, match each other
    # and, where the built page folder of this source tree is there, the file it was built from.
    files = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0];
        const names = ['/index.html', ...Array.from(document.scripts).map((s) => new URL(s.src).pathname),
            ...Array.from(document.styleSheets).map((s) => new URL(s.href).pathname),
            ...Array.from(document.styleSheets).flatMap((s) => Array.from(s.cssRules))
                .filter((r) => r instanceof CSSFontFaceRule)
                .map((r) => new URL(/url\\("?([^")]+)"?\\)/.exec(r.style.getPropertyValue('src'))[1], location.href).pathname)];
        const digest = (n) => fetch(n).then((r) => r.arrayBuffer()).then(async (b) =>
            [b.byteLength, Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', b)))
                .map((x) => x.toString(16).padStart(2, '0')).join('')]);
        Promise.all(names.map((n) => Promise.all([digest(n), digest(n)]).then(([a, b]) => [n, a, b])))
            .then(done, (e) => done(String(e)));""", "args": []})
    assert isinstance(files, list) and len(files) >= 4, files
    built = os.path.join(os.path.dirname(__file__), "..", "..", "page", "dist")
    for name, first, second in files:
        assert first == second and first[0] > 0, (name, first, second)
        source = os.path.join(built, name.lstrip("/"))
        if os.path.isfile(source) and os.path.getmtime(source) <= os.path.getmtime(APP):
            with open(source, "rb") as f:
                data = f.read()
            assert first == [len(data), hashlib.sha256(data).hexdigest()], (name, first)
    rules = d.js("return Array.from(document.styleSheets).reduce((n, s) => n + s.cssRules.length, 0)")
    assert rules > 0, "the style sheet did not load"
    # The script chunks the page loads after its first paint (the trading tab's parts, the other
    # pages, the chunks they share) come from the embedded origin as scripts, and run.
    chunks = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0];
        const wanted = ['tradingParts', 'pageParts'];
        const check = () => {
            const names = [...document.querySelectorAll('link[rel=modulepreload]')].map((l) => l.href);
            if (!wanted.every((w) => names.some((n) => n.includes('/assets/' + w + '-')))) return setTimeout(check, 50);
            Promise.all(names.map((n) => Promise.all([fetch(n), import(n)]).then(([r]) => [n, r.status, r.headers.get('content-type')])))
                .then((rows) => done(rows), (e) => done(String(e)));
        };
        check();""", "args": []})
    assert isinstance(chunks, list) and len(chunks) >= 2, chunks
    assert all(n.startswith("kv://app/assets/") and status == 200 and kind == "text/javascript; charset=utf-8"
               for n, status, kind in chunks), chunks
    # A trading tab mounts its workspace from the loaded chunk; back on the Dashboard after.
    d.js("[...document.querySelectorAll('.kvd-nav-list button')].find((b) => b.textContent.trim() === 'Trading').click()")
    wait_until(lambda: d.js("return !!document.querySelector('.kvd-trading-view:not([hidden]) .kvw-exit')"),
               what="the trading workspace")
    d.js("document.querySelector('.kvd-trading-view:not([hidden]) .kvw-exit').click()")
    wait_until(lambda: d.js("return !document.querySelector('.kvd-dashboard-view').hidden"), what="the Dashboard")
    # An outside script is refused by the content-security policy.
    blocked = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0]; const s = document.createElement('script');
        s.src = 'https://example.com/x.js'; s.onerror = () => done('refused'); s.onload = () => done('loaded');
        document.head.appendChild(s); setTimeout(() => done('no answer'), 3000);""", "args": []})
    assert blocked == "refused", blocked
    # The page's own start-up script comes first, and the worker it starts is allowed by the policy.
    first = d.js("return document.querySelector('script[type=module]').src")
    assert first.startswith("kv://app/assets/startUp-") and first.endswith(".js"), first
    worker = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0];
        const code = new Blob(['postMessage(new Intl.NumberFormat("en").format(1234.5))'], {type: 'text/javascript'});
        const w = new Worker(URL.createObjectURL(code));
        w.onmessage = (e) => done(e.data); w.onerror = () => done('refused'); setTimeout(() => done('no answer'), 3000);""",
                                  "args": []})
    assert worker == "1,234.5", worker
    # The page as served holds the first view the web view draws before any script, its logo served
    # by the embedded origin under the policy; the app's first render left nothing of it.
    first_view = d.s("POST", "/execute/async", {"script": """
        const done = arguments[0];
        fetch(new URL('/', location.href)).then((r) => r.text()).then((html) => {
            const page = new DOMParser().parseFromString(html, 'text/html');
            const src = page.querySelector('#root > .kv-first-view img')?.getAttribute('src');
            if (!src) return done('no first view');
            const img = new Image();
            img.onload = () => done([src, img.naturalWidth, document.querySelectorAll('.kv-first-view').length]);
            img.onerror = () => done('refused');
            img.src = src;
        }, (e) => done(String(e)));""", "args": []})
    assert first_view == ["/brand/kv-logo.png", 600, 0], first_view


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


def test_reveal_shows_a_folder_and_never_opens_a_file(d, app, home):
    notes = os.path.join(home.dir, "notes.txt")
    with open(notes, "w") as f:
        f.write("x\n")
    before = len(home.opened_urls())
    # A path whose folder is a file has nothing to reveal: that file is not opened instead.
    got = d.invoke("shell|reveal_item_in_dir", {"path": notes + "/inside"})
    assert not got["ok"], got
    assert d.invoke("shell|reveal_item_in_dir", {"path": notes}) == {"ok": True, "value": None}
    # No file manager answers on this bus, so the folder opens in what handles folders.
    wait_until(lambda: home.opened_urls()[before:], what="the folder to be opened")
    assert home.opened_urls()[before:] == [home.dir], home.opened_urls()[before:]


def test_screenshot(d, app, home):
    os.makedirs(SHOTS, exist_ok=True)
    png = base64.b64decode(d.s("GET", "/screenshot"))
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    with open(os.path.join(SHOTS, "main-window.png"), "wb") as f:
        f.write(png)
    screen_shot("screen")


def test_the_terminal_picker_answers_the_chosen_path_or_null(d, app, home):
    folder = terminal_folder(home)
    chosen = os.path.join(folder, "terminal64.exe")
    upper = os.path.join(home.dir, "TERMINAL64.EXE")
    open(upper, "w").close()
    seen = set()
    # What the user does in the chooser (typed paths, then keys) and what the command answers.
    cases = [
        ("a typed full path", [chosen], [], chosen),
        ("the name in capitals", [upper], [], upper),
        # The filter decides what is listed; a typed existing file is taken as it is, and the
        # terminal path rule judges it later.
        ("another existing file", [os.path.join(folder, "notes.txt")], [], os.path.join(folder, "notes.txt")),
        # A file that does not exist, or a folder, is not an answer: the chooser stays until a file is.
        ("a missing file first", [os.path.join(folder, "terminal32.exe"), chosen], [], chosen),
        ("a folder first", [os.path.join(folder, "Config"), chosen], [], chosen),
        ("Escape", [], ["Escape"], None),
        ("the Cancel button", [], ["alt+c"], None),
        ("a typed path, then Cancel", [chosen + "x"], ["alt+c"], None),
    ]
    for what, typed, keys, answer in cases:
        start_pick(d, what)
        window = next_chooser(app, seen)
        if what == "Escape":
            screen_shot("terminal-picker")
        for text in typed[:-1]:
            type_location(window, text)
            press(window, "Return")
        if keys:
            if typed:
                type_location(window, typed[-1])
            for k in keys:
                press(window, k)
            got = wait_until(lambda: pick_answer(d, what), what="the answer to " + what)
        else:
            type_location(window, typed[-1])
            got = confirm(window, lambda: pick_answer(d, what))
        assert got == {"ok": True, "value": answer}, (what, got)
        if answer is not None:
            assert got["value"].encode() == answer.encode(), what
        wait_until(lambda: choosers(app) == [], what="the chooser to go after " + what)


def test_two_terminal_pickers_answer_each_on_its_own(d, app, home):
    """Each call has its own chooser: closing the first one answers it while the second is still open."""
    chosen = os.path.join(terminal_folder(home), "terminal64.exe")
    seen = set()
    start_pick(d, "first")
    first = next_chooser(app, seen)
    start_pick(d, "second")
    second = next_chooser(app, seen)
    press(first, "Escape")
    assert wait_until(lambda: pick_answer(d, "first"), what="the first answer") == {"ok": True, "value": None}
    assert choosers(app) == [second] and pick_answer(d, "second") is None
    type_location(second, chosen)
    assert confirm(second, lambda: pick_answer(d, "second")) == {"ok": True, "value": chosen}
    wait_until(lambda: choosers(app) == [], what="the choosers to go")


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


def test_a_window_never_shown_closes_too(d, app, home):
    d.find("main")
    assert d.invoke("shell|window_create", {"label": "tab-unseen", "url": "/?tab=unseen", "visible": False})["ok"]
    assert windows(d) == {"main": True, "tab-unseen": False}
    assert d.invoke("shell|window_close", {"label": "tab-unseen"})["ok"]
    wait_until(lambda: windows(d) == {"main": True}, what="the window to close")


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
        wait_for_hand_off_socket(home)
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


def test_no_remote_inspection_without_automation(home):
    """The web view's remote inspector lets whoever reaches its port run script in the page; only
    a launch that asked for automation may open it."""
    ports = {"WEBKIT_INSPECTOR_SERVER": free_port(), "WEBKIT_INSPECTOR_HTTP_SERVER": free_port()}
    for key, port in ports.items():
        home.env[key] = "127.0.0.1:%d" % port
    app = Program(home)
    try:
        # The web view starts its inspector before the main window exists, and so before the
        # hand-off socket.
        wait_for_hand_off_socket(home)
        assert [key for key, port in ports.items() if port_open(port)] == [], app.stderr()
        app.proc.send_signal(signal.SIGTERM)
        assert app.wait() == 0
    finally:
        app.kill()


def test_the_application_folders_are_the_users_alone(home):
    """Page storage, chart cache and journal live in these folders; no other user may look in."""
    folders = [os.path.join(home.env[key], "com.kestrelvane.dashboard-mt5") for key in ("XDG_DATA_HOME", "XDG_STATE_HOME")]
    os.makedirs(os.path.join(folders[0], "trade-journal"))
    os.chmod(folders[0], 0o755)
    app = Program(home)
    try:
        wait_for_hand_off_socket(home)
        assert [oct(os.stat(f).st_mode & 0o777) for f in folders] == ["0o700", "0o700"]
        assert os.path.isdir(os.path.join(folders[0], "trade-journal"))
        app.proc.send_signal(signal.SIGTERM)
        assert app.wait() == 0
    finally:
        app.kill()


def test_the_wipe_asks_in_message_boxes(home):
    target = os.path.join(home.env["XDG_STATE_HOME"], "com.kestrelvane.dashboard-mt5")
    os.makedirs(os.path.join(target, "webview"))

    def wipe(*answers):
        """Runs the wipe, answering each box it shows (a warning first) with keys; its exit code."""
        seen = set()  # X reuses the window numbers of a client that has gone
        run = subprocess.Popen([APP, "--clear-local-data"], env=home.env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        try:
            for i, keys in enumerate(answers):
                box = next_box(seen)
                if i == 0:
                    wait_until(lambda: warning_pixels(box) > 100, what="the warning icon")
                press(box, keys)
            out = run.communicate(timeout=15)[0]
            assert out == "", out
            return run.returncode
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()

    first = Program(home)
    try:
        wait_for_hand_off_socket(home)
        # While it runs the wipe waits; Enter takes the default, Cancel.
        assert wipe("Return") == 0
        assert os.path.isdir(os.path.join(target, "webview"))
        first.proc.send_signal(signal.SIGTERM)
        assert first.wait() == 0
    finally:
        first.kill()
    # The confirmation's default is No.
    assert wipe("Return") == 0
    assert os.path.isdir(os.path.join(target, "webview"))
    # Yes, then OK on "Local data cleared.".
    assert wipe("alt+y", "Return") == 0
    assert not os.path.exists(target)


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


def test_tab_moves_into_a_window_of_its_own_and_back(home):
    app, d = started(home)
    try:
        wait_ready(d, "main")
        main = d.find("main")
        d.js("""window.pointer = []; for (const type of ['pointermove', 'pointerup'])
                  window.addEventListener(type, (e) => pointer.push([type, e.clientX, e.clientY]), true);""")

        # The main window's only tab cannot be dragged out: no drag starts and no window opens.
        strip = strip_of(d)
        x, y = middle(strip["tabs"][0])
        below = int(strip["strip"]["bottom"]) + 80
        press_and_move((x, y), (x, y + 10), (x, below))
        inner = d.invoke("shell|window_inner_position")["value"]
        seen = ["pointermove", x - inner["x"], below - inner["y"]]
        wait_until(lambda: seen in d.js("return pointer"), what="the page to see the pointer")
        assert not strip_of(d)["sorting"], "the only tab of the main window was dragged"
        xdotool("mouseup", 1)
        wait_until(lambda: d.js("return pointer.some((p) => p[0] === 'pointerup')"), what="the release")
        assert windows(d) == {"main": True}
        assert [t["title"] for t in strip_of(d)["tabs"]] == ["Tab 1"]

        # A new tab, renamed "Gold" (double-click, type, Enter).
        new_tab(d)
        gold = d.s("POST", "/elements", {"using": "css selector", "value": ".kvd-tab-button"})[1][ELEMENT]
        click = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        d.s("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                              "actions": [{"type": "pointerMove", "origin": {ELEMENT: gold}, "x": 0,
                                                           "y": 0}, *click, *click]}]})
        d.s("DELETE", "/actions")
        field = wait_until(lambda: d.s("POST", "/elements", {"using": "css selector", "value": ".kvd-tab-rename"}),
                           what="the rename field")[0][ELEMENT]
        d.s("POST", "/element/%s/value" % field, {"text": "Gold\ue007"})
        before = stored_when(d, TABS_KEY, lambda s: [t["name"] for t in s["tabs"]] == [None, "Gold"],
                             "the renamed tab to be stored")
        gold_tab = before["tabs"][1]
        strip = strip_of(d)
        first, tab = strip["tabs"]
        x, y = middle(tab)
        # A torn-out tab's window opens with its first tab where the pointer holds this one.
        grab = (first["left"] + (x - tab["left"]), y)
        out = int(strip["strip"]["bottom"]) + 60
        under = lambda p: (p[0] - grab[0], p[1] - grab[1])

        # Torn out and brought straight back: the window that came for it goes again, its stored
        # tabs with it, and the tab stays.
        press_and_move((x, y), (x, y + 10), (x, out))
        early = wait_until(lambda: [l for l in windows(d) if l != "main"], what="a window for the tab")[0]
        xdotool("mousemove", x, y + 10, "mouseup", 1)
        wait_until(lambda: list(windows(d)) == ["main"], what="that window to go")
        wait_until(lambda: stored(d, tabs_key(early)) is None, what="that window's stored tabs to go")
        assert stored(d, TABS_KEY)["tabs"] == before["tabs"]

        # Dragged 36 px or more below the strip, it tears out: a tab window opens under the pointer,
        # hides while the pointer is back over the strip, and follows the pointer outside.
        press_and_move((x, y), (x, y + 10), (x, out))
        label = wait_until(lambda: [l for l in windows(d) if l != "main"], what="the tab window")[0]
        assert label.startswith("tab-") and label != early and len(windows(d)) == 2, windows(d)
        wait_until(lambda: outer_position(d, label) == under((x, out)), what="the window under the pointer")
        assert strip_of(d)["sorting"]
        # Its page comes up and stores the tab while the drag goes on.
        assert stored_when(d, tabs_key(label), lambda s: True, "the tab window's tabs")["tabs"] == [gold_tab]
        xdotool("mousemove", x, y + 10)
        wait_until(lambda: windows(d) == {"main": True, label: False}, what="the window to hide")
        to = (x + 150, out + 250)
        xdotool("mousemove", *to)
        wait_until(lambda: windows(d) == {"main": True, label: True}, what="the window to show again")
        wait_until(lambda: outer_position(d, label) == under(to), what="the window to follow")
        xdotool("mouseup", 1)

        # The tab now lives in that window only, which stays where it was dropped.
        after = stored_when(d, TABS_KEY, lambda s: len(s["tabs"]) == 1, "the main window to let the tab go")
        assert after["tabs"] == before["tabs"][:1] and after["active"] == 0, after
        assert [t["title"] for t in strip_of(d)["tabs"]] == ["Tab 1"]
        held = stored(d, tabs_key(label))
        assert held["tabs"] == [gold_tab] and held["active"] == 0, held
        # It was stored there before it left, so nothing marks it as in transit.
        assert gold_tab["id"] not in (stored(d, HANDOFF_KEY) or {}), stored(d, HANDOFF_KEY)
        assert outer_position(d, label) == under(to)
        assert windows(d) == {"main": True, label: True}
        tab_window = d.find(label)
        wait_ready(d, label)
        assert [(t["title"], t["active"]) for t in strip_of(d)["tabs"]] == [("Gold", True)], strip_of(d)
        save_screenshot(d, "tab-window")
        screen_shot("tab-windows-screen")

        # Dropped on the main window's strip, between its two tabs now: the main window adopts it
        # there and makes it active; the tab window closes and its stored tabs go.
        d.switch(main)
        new_tab(d)
        target = strip_of(d)
        one, three = target["tabs"]
        drop = (int(one["right"]) + 20, middle(target["strip"])[1])
        assert middle(one)[0] < drop[0] < middle(three)[0]
        d.switch(tab_window)
        x, y = middle(strip_of(d)["tabs"][0])
        press_and_move((x, y), (x, y - 10), drop)
        # Out of its own strip the tab gets a window to follow it again, which goes on the drop.
        d.switch(main)
        carrier = wait_until(lambda: [l for l in windows(d) if l not in ("main", label)],
                             what="the window carrying the tab")[0]
        stored_when(d, tabs_key(carrier), lambda s: True, "the carrying window's page")
        xdotool("mouseup", 1)
        wait_until(lambda: list(windows(d)) == ["main"], what="the tab windows to close")
        adopted = stored_when(d, TABS_KEY, lambda s: len(s["tabs"]) == 3, "the main window to adopt the tab")
        assert [t["id"] for t in adopted["tabs"]][:2] == [before["tabs"][0]["id"], gold_tab["id"]], adopted
        assert adopted["tabs"][1] == gold_tab and adopted["active"] == 1, adopted
        assert [(t["title"], t["active"]) for t in strip_of(d)["tabs"]] == [
            ("Tab 1", False), ("Gold", True), ("Tab 3", False)]
        # Each window removed its own key; the removals reach this window's storage a little later.
        wait_until(lambda: d.js("return Object.keys(localStorage).every((k) => !k.startsWith(arguments[0]))",
                                TABS_KEY + "."), what="the tab windows' stored tabs to go")
        save_screenshot(d, "tab-adopted")
    finally:
        d.close()
        app.kill()


def test_page_storage_survives_a_restart(home):
    app, d = started(home)
    try:
        d.js("localStorage.setItem('kestrelvane.e2e.kept', 'across restarts')")
        d.s("POST", "/execute/sync", {"script": "window.__KESTRELVANE_SHELL__.invoke('shell|window_close', {})",
                                      "args": []})
        assert app.wait() == 0
    finally:
        d.close()
        app.kill()
    assert os.path.isdir(os.path.join(home.env["XDG_STATE_HOME"], "com.kestrelvane.dashboard-mt5", "webview"))
    app, d = started(home)
    try:
        assert d.js("return localStorage.getItem('kestrelvane.e2e.kept')") == "across restarts"
    finally:
        d.close()
        app.kill()


def test_the_program_ends_with_a_terminal_picker_open(home):
    """The chooser has no owner: the main window still closes, and the program still ends on a
    signal, while it is open; the call it left answers nothing."""
    for how in ("the main window's close", "SIGTERM"):
        app, d = started(home)
        try:
            start_pick(d, how)
            wait_until(lambda: choosers(app), what="the chooser")
            if how == "SIGTERM":
                app.proc.send_signal(signal.SIGTERM)
            else:
                d.s("POST", "/execute/sync", {"script": "window.__KESTRELVANE_SHELL__.invoke('shell|window_close', {})",
                                              "args": []})
            assert app.wait() == 0, (how, app.stderr())
        finally:
            d.close()
            app.kill()


DRIVEN = [test_main_window, test_page_comes_from_the_embedded_assets, test_screenshot, test_command_round_trip,
          test_unknown_commands_reject, test_navigation_away_is_refused,
          test_external_links_open_in_the_system_handler, test_reveal_shows_a_folder_and_never_opens_a_file,
          test_the_terminal_picker_answers_the_chosen_path_or_null, test_two_terminal_pickers_answer_each_on_its_own,
          test_tab_window_shares_storage_and_events,
          test_tab_window_close_runs_its_handler_and_keeps_the_program, test_a_window_never_shown_closes_too,
          test_closing_the_main_window_exits_0_with_tab_windows_open]
PLAIN = [test_single_instance_hand_off, test_tab_moves_into_a_window_of_its_own_and_back, test_page_storage_survives_a_restart,
         test_no_display_is_an_abnormal_end_but_the_wipe_touches_nothing, test_no_remote_inspection_without_automation,
         test_the_wipe_asks_in_message_boxes, test_the_application_folders_are_the_users_alone,
         test_the_program_ends_with_a_terminal_picker_open]


def main():
    """Runs every test, or those whose names hold one of the words given."""
    passed = failed = 0
    words = sys.argv[1:]

    def chosen(tests):
        return [t for t in tests if not words or any(w in t.__name__ for w in words)]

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
    driven = chosen(DRIVEN)
    if driven:
        home = Home()
        app = driver = None
        try:
            app, driver = started(home)
            for test in driven:
                try:
                    test(driver, app, home)
                    report(test, None)
                except Exception:
                    report(test, traceback.format_exc())
        except Exception:
            report(main, traceback.format_exc() + ("\nprogram stderr:\n" + app.stderr() if app else ""))
        finally:
            if driver:
                driver.close()
            if app:
                app.kill()
            home.cleanup()

    for test in chosen(PLAIN):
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
