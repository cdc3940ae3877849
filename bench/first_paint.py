#!/usr/bin/env python3
"""First paint of the desktop program beside a bare WebKitGTK window, under Xvfb.

    python3 bench/first_paint.py [--rounds N] [--bin build/bin] [--before BIN] [--shots DIR]

Each round launches the program (and, with --before, a second program to compare, in turn;
automation builds, fresh user folders) and the bare window of
bench/bare_webview (a blank page) in turn, and reads each one's first contentful paint through
WebKitWebDriver: from the launch to the paint (the clock the user sees), and the page's own time
from navigation to the paint; once with the web view's default renderer and once with the one that
presents frames under Xvfb (see RENDERERS). Prints the medians, the program's over the bare
window's as the ratio, and when the frame that first draws the Dashboard was laid out
(bench/dashboard-paint-probe.js). Then one launch of each program filmed by bench/screen_film: the window's area grabbed as fast as it can be
for the first second and a half (--seconds), each frame's share of near-white pixels and what it
shows (the bare screen, the window's dark background, the page's first view, the page beyond it) printed and the frames kept as
PNGs in --shots.
Starts its own X server and D-Bus session when there is no display.
"""
import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
from desktop_e2e import Home, free_port, port_open, wait_until  # noqa: E402


def call(port, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read())["value"]
    except urllib.error.HTTPError as e:
        return json.loads(e.read())["value"]


PAINT = """const p = performance.getEntriesByName('first-contentful-paint')[0];
const n = performance.getEntriesByType('navigation')[0];
return p ? [performance.timeOrigin, p.startTime, n ? n.domContentLoadedEventEnd : 0, n ? n.loadEventEnd : 0] : null"""

# Times the Dashboard's first painted frame (bench/dashboard-paint-probe.js): installed as soon as
# the page's root exists, before the app renders; then read once the frame has been drawn.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "dashboard-paint-probe.js")) as f:
    DASHBOARD_PROBE = "return " + "".join(l for l in f if not l.startswith("//")).strip()
DASHBOARD = "const d = globalThis.__kvDashboard; return d && d.painted !== null ? [d.late, d.painted, d.inserted] : null"


# Under Xvfb the web view's default renderer never presents a frame to the X window, so after the
# first frame each rendering update waits for a fallback: a page whose first frame is still empty
# (the program's, before its script has drawn) paints hundreds of milliseconds later than it would
# on a display that presents. Each side is therefore also measured with the renderer that presents
# here, as a desktop with working graphics would.
RENDERERS = (("default renderer", {}), ("presenting renderer (WEBKIT_DISABLE_DMABUF_RENDERER=1)",
                                        {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}))


def first_paint(command, renderer_env=None, dashboard=False):
    """(launch to first contentful paint, navigation to first contentful paint, launch to navigation,
    navigation to DOMContentLoaded's end, navigation to the load event's end, launch to the
    Dashboard's first painted frame, navigation to it) in ms; with `dashboard` false, or where the
    Dashboard was there before the probe, the last two are None."""
    home = Home()
    env = dict(home.env, **(renderer_env or {}))
    inspector = free_port()
    env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:%d" % inspector
    launched = time.time() * 1000
    app = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    driver = None
    try:
        wait_until(lambda: port_open(inspector) or app.poll() is not None, what="the automation port")
        port = free_port()
        driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % port, "--target=127.0.0.1:%d" % inspector],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: port_open(port), what="WebKitWebDriver")
        session = "/session/" + call(port, "POST", "/session", {"capabilities": {"alwaysMatch": {}}})["sessionId"]
        handle = call(port, "GET", session + "/window/handles")[0]
        call(port, "POST", session + "/window", {"handle": handle})
        late = None
        deadline = time.monotonic() + 10
        while dashboard and late is None and time.monotonic() < deadline:
            # No pause: the probe must be in before the app's first render.
            late = call(port, "POST", session + "/execute/sync", {"script": DASHBOARD_PROBE, "args": []})
        paint = wait_until(lambda: call(port, "POST", session + "/execute/sync", {"script": PAINT, "args": []}),
                           what="the first contentful paint")
        origin, start, loaded, load = paint
        board = None
        if late is False:
            late, board, *_ = wait_until(lambda: call(port, "POST", session + "/execute/sync", {"script": DASHBOARD, "args": []}),
                                     what="the Dashboard's first frame")
        return (origin + start - launched, start, origin - launched, loaded, load,
                None if board is None or late else origin + board - launched, None if board is None or late else board)
    finally:
        for p in (driver, app):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        home.cleanup()


def film(command, film_tool, shots, seconds=1.5):
    """Films one launch; prints each frame's time and near-white share and keeps it as a PNG."""
    home = Home()
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    camera = subprocess.Popen([film_tool, str(seconds), shots], stdout=subprocess.PIPE, text=True)
    # With the default renderer a grab of the screen shows only the window's background (WebDriver's
    # screenshots, drawn by the page's process, show the page): the film uses the renderer that
    # presents under Xvfb.
    env = dict(home.env, **RENDERERS[1][1])
    app = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        lines = camera.communicate(timeout=seconds + 60)[0].split()
    finally:
        app.kill()
        app.wait()
        home.cleanup()
    rows = list(zip(lines[0::2], lines[1::2]))
    print("\nthe first %.1f s after launch, %d frames (share of near-white pixels in the window's area):" %
          (seconds, len(rows)))
    worst = 0.0
    first_page = first_view = None
    for n, (ms, share) in enumerate(rows):
        ppm = os.path.join(shots, "frame-%03d.ppm" % n)
        what = frame_content(ppm)
        if what == "page" and first_page is None:
            first_page = ms
        if what == "first view" and first_view is None:
            first_view = ms
        png = os.path.join(shots, "frame-%03d-%04dms.png" % (n, int(ms)))
        subprocess.run(["convert", ppm, png], check=True)
        os.remove(ppm)
        worst = max(worst, float(share))
        print("  %5s ms  %5.1f %%  %-10s %s" % (ms, float(share) * 100, what, os.path.basename(png)))
    print("worst frame: %.1f %% near-white; the first view shows at %s ms, the page beyond it at %s ms (frames in %s)" %
          (worst * 100, first_view if first_view is not None else "no frame",
           first_page if first_page is not None else "no frame", shots))


def frame_content(ppm):
    """What a filmed frame holds: "screen" (the bare screen, no window yet), "background" (the
    window's plain dark background) or "page" (anything drawn on it), from a grid of samples."""
    with open(ppm, "rb") as f:
        data = f.read()
    # "P6\nW H\n255\n" header, then RGB rows.
    header_end = data.index(b"\n", data.index(b"\n", data.index(b"\n") + 1) + 1) + 1
    width = int(data[3:data.index(b" ", 3)])
    pixels = data[header_end:]
    colours = set()
    for y in range(4, len(pixels) // (3 * width), 8):
        row = y * width * 3
        for x in range(4, width, 8):
            colours.add(pixels[row + 3 * x:row + 3 * x + 3])
    plain = {b"\x0b\x0d\x13", b"\x00\x00\x00"}
    if colours <= {b"\x00\x00\x00"}:
        return "screen"
    if colours <= plain:
        return "background"
    # The page's first view (index.html) draws only its logo and name, at the window's centre.
    height = len(pixels) // (3 * width)
    for y in range(4, height, 8):
        row = y * width * 3
        for x in range(4, width, 8):
            if abs(x - width // 2) > 200 or abs(y - height // 2) > 140:
                if pixels[row + 3 * x:row + 3 * x + 3] not in plain:
                    return "page"
    return "first view"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--before", help="a second program's folder, launched in turn with the first (shown as before)")
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bench_bare_webview"))
    parser.add_argument("--film", default=os.path.join(ROOT, "build", "bench", "bench_screen_film"))
    parser.add_argument("--seconds", type=float, default=1.5, help="how long the launch is filmed")
    parser.add_argument("--shots", default=os.path.join(ROOT, "build", "bench", "first-paint-shots"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        # A black root window, so that only the program can put white on the screen.
        os.execvp("dbus-run-session", ["dbus-run-session", "--", "xvfb-run", "-a", "-s",
                                       "-screen 0 1920x1080x24 -br", sys.executable, *sys.argv])
    programs = [("program", args.bin)] + ([("program before", args.before)] if args.before else [])
    programs = [(label, [os.path.join(os.path.abspath(b), "kestrelvane"), "--automation"]) for label, b in programs]
    bare = [os.path.abspath(args.bare), "--automation"]
    # The bare window once more with its text added by script 30 ms after it starts: what a first
    # frame without content costs on this display, beside the same window whose first frame has it.
    late = bare + ["--late"]
    sides = [(label, command, True) for label, command in programs] + [("bare", bare, False), ("late", late, False)]
    results = {(name, label): [] for name, _ in RENDERERS for label, _, _ in sides}
    for _ in range(args.rounds):
        for name, renderer_env in RENDERERS:
            for label, command, dashboard in sides:
                results[name, label].append(first_paint(command, renderer_env, dashboard))

    def med(rows, i):
        values = [r[i] for r in rows if r[i] is not None]
        return statistics.median(values) if values else float("nan")

    for name, _ in RENDERERS:
        theirs, theirs_late = results[name, "bare"], results[name, "late"]
        print("first contentful paint, %s, median of %d launches each:" % (name, args.rounds))
        for label, _ in programs:
            ours = results[name, label]
            timed = sum(r[5] is not None for r in ours)
            print("%s:" % label)
            print("  launch to paint      program %7.0f ms   bare window %7.0f ms   ratio %.2f" %
                  (med(ours, 0), med(theirs, 0), med(ours, 0) / med(theirs, 0)))
            print("  navigation to paint  program %7.0f ms   bare window %7.0f ms" % (med(ours, 1), med(theirs, 1)))
            print("  the Dashboard's first frame drawn: launch %.0f ms (ratio to the bare window's paint %.2f), "
                  "navigation %.0f ms (%d of %d launches timed)" %
                  (med(ours, 5), med(ours, 5) / med(theirs, 0), med(ours, 6), timed, len(ours)))
            print("  where the program's time goes: launch to navigation %.0f ms (bare window %.0f ms), then "
                  "DOMContentLoaded %.0f ms and load %.0f ms after navigation" %
                  (med(ours, 2), med(theirs, 2), med(ours, 3), med(ours, 4)))
        print("  bare window whose first frame is empty (its text 30 ms later): navigation to paint %.0f ms, "
              "launch to paint %.0f ms" % (med(theirs_late, 1), med(theirs_late, 0)))
    for label, command in programs:
        shots = os.path.abspath(args.shots) if label == "program" else os.path.abspath(args.shots) + "-before"
        print("\n%s:" % label, end="")
        film(command, os.path.abspath(args.film), shots, args.seconds)


if __name__ == "__main__":
    main()
