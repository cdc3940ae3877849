"""Crash consistency of the files the host writes: the command harness writes chart cache files,
journal comments and pictures one call after another and is killed with SIGKILL at a random
moment, many times. After each kill every file holds either what the last answered call left or
what the one call in flight would have left, never a part; and the reads see exactly that, never
a temporary file."""
import base64
import json
import os
import random
import signal
import subprocess
import threading
import time
import unittest

from kvtest import INVOKE, TempHome, invoke

# The bounded count of the ordinary test run; KV_LONG=1 (or KV_CRASH_ROUNDS=N) is the long mode
# of 1,000 kills.
ROUNDS = int(os.environ.get("KV_CRASH_ROUNDS") or (1000 if os.environ.get("KV_LONG") == "1" else 40))
CALLS_PER_ROUND = 30
# Half the kills come at a random moment this many seconds after the start (the harness takes
# some 30 ms to start, a call here some 20 ms, most of it before its file work begins); the other
# half come within 2 ms of a new temporary file showing, that is in the middle of a write.
KILL_AFTER = (0.03, 0.25)
KILL_WRITING = (0, 0.002)
SEED = int(os.environ.get("KV_CRASH_SEED", "20"))

APP = "com.kestrelvane.dashboard-mt5"
CACHE_KEY = {"terminalIdentity": "/mt5/terminal64.exe", "server": "Demo-Server", "login": 5012345,
             "symbol": "EURUSD", "timeframe": "M1"}
JOURNAL_KEY = {"login": 5012345, "server": "Demo-Server", "trade": "d42"}
PNG = b"\x89PNG\r\n\x1a\n"


def cache_document(n):
    """Version n of the cache file: thousands of rows, so that a write takes a while."""
    first = 1700000000000
    rows = [[first + i * 60000, n + 1.5, n + 2.5, n + 0.5, n + 1.25, float(i), None] for i in range(3000)]
    doc = dict(CACHE_KEY)
    doc.update({"schemaVersion": 2, "source": "MT5 session read-only", "symbolDigits": 5,
                "lastSyncTimeMsc": first + 3000 * 60000 + n, "oldestClosedTimeMsc": first,
                "newestClosedTimeMsc": rows[-1][0], "closedCandles": rows})
    return doc


def comment(n):
    return ("comment %d " % n) * 20000 + "\u00e9nd"


def picture(n):
    return PNG + bytes([n % 256]) * 150000


class State:
    """What the files should hold: the cache document, the comment and the pictures by name."""

    def __init__(self, cache=None, text=None, pictures=None):
        self.cache, self.text, self.pictures = cache, text, dict(pictures or {})

    def after(self, call):
        kind, value = call
        s = State(self.cache, self.text, self.pictures)
        if kind == "cache":
            s.cache = value
        elif kind == "comment":
            s.text = value or None
        elif kind == "add" and len(s.pictures) < 4:
            number = max([int(name[:6]) for name in s.pictures], default=0) + 1
            s.pictures["%06d.png" % number] = value
        elif kind == "remove":
            s.pictures.pop(value, None)
        return s

    def same(self, other):
        return (self.cache, self.text, self.pictures) == (other.cache, other.text, other.pictures)


def request(call):
    kind, value = call
    if kind == "cache":
        return "write_chart_cache", {"cache": cache_document(value)}
    if kind == "comment":
        return "write_trade_comment", dict(JOURNAL_KEY, comment=value)
    if kind == "add":
        return "add_trade_image", dict(JOURNAL_KEY, data=base64.b64encode(value).decode())
    return "remove_trade_image", dict(JOURNAL_KEY, id=value)


class CrashConsistency(TempHome):
    def find(self, name):
        for folder, dirs, files in os.walk(os.path.join(self.env["XDG_DATA_HOME"], APP)):
            if os.path.basename(folder) == name:
                return folder
        return None

    def cache_dir(self):
        return os.path.join(self.env["XDG_DATA_HOME"], APP, "chart-cache", "v1")

    def on_disk(self):
        """The files as they are, and the temporary files left beside them."""
        state, temporaries = State(), []
        cache_dir = self.cache_dir()
        if os.path.isdir(cache_dir):
            for name in os.listdir(cache_dir):
                if name.endswith(".json"):
                    with open(os.path.join(cache_dir, name), "rb") as f:
                        state.cache = json.loads(f.read().decode())  # a part would not read
                else:
                    temporaries.append(name)
        trade = self.find("d42")
        if trade:
            for name in os.listdir(trade):
                with open(os.path.join(trade, name), "rb") as f:
                    data = f.read()
                if name == "comment.txt":
                    state.text = data.decode()
                elif name.endswith(".png") and not name.startswith("."):
                    state.pictures[name] = data
                else:
                    temporaries.append(name)
        return state, temporaries

    def read_back(self):
        """The same through the read commands."""
        answers, _, _ = invoke([
            {"id": "cache", "cmd": "read_chart_cache", "args": {"key": CACHE_KEY}},
            {"id": "journal", "cmd": "read_trade_journal", "args": JOURNAL_KEY},
        ], env=self.env)
        cache = answers["cache"]["value"]
        journal = answers["journal"]["value"]
        self.assertIn(cache["status"], ("hit", "miss"), cache)
        return State(cache.get("cache"), journal["comment"] or None,
                     {i["id"]: base64.b64decode(i["data"]) for i in journal["images"]})

    def expected(self, state):
        """A state with cache versions replaced by their documents, as the files hold them."""
        return State(None if state.cache is None else cache_document(state.cache), state.text, state.pictures)

    def next_call(self, rng, state, n):
        kind = rng.choice(["cache", "cache", "comment", "add", "remove"])
        if kind == "add" and len(state.pictures) == 4:
            kind = "remove"
        if kind == "remove":
            return ("remove", rng.choice(sorted(state.pictures))) if state.pictures else ("comment", "")
        return {"cache": ("cache", n), "comment": ("comment", comment(n)), "add": ("add", picture(n))}[kind]

    def temporaries(self):
        names = set()
        for folder in (self.cache_dir(), self.find("d42")):
            try:
                names |= {n for n in os.listdir(folder) if n.endswith(".tmp")} if folder else set()
            except FileNotFoundError:
                pass
        return names

    def wait_for_a_write(self, deadline):
        """Returns once a temporary file that was not there before shows (or at the deadline)."""
        before = self.temporaries()
        while time.monotonic() < deadline and not self.temporaries() - before:
            pass

    def run_round(self, rng, state, first):
        """Starts the harness on a run of calls, kills it, and answers (calls, answers seen)."""
        calls, planned = [], state
        for i in range(CALLS_PER_ROUND):
            call = self.next_call(rng, planned, first + i)
            calls.append(call)
            planned = planned.after(call)
        text = ""
        for i, call in enumerate(calls):
            cmd, args = request(call)
            text += json.dumps({"id": i, "cmd": cmd, "args": args}) + "\n" + json.dumps({"sync": True}) + "\n"
        proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=self.env)

        def feed():
            try:
                proc.stdin.write(text.encode())
                proc.stdin.flush()
            except (BrokenPipeError, ValueError):
                pass

        writer = threading.Thread(target=feed)
        writer.start()
        if rng.random() < 0.5:
            time.sleep(rng.uniform(*KILL_AFTER))
        else:
            self.wait_for_a_write(time.monotonic() + 2)
            time.sleep(rng.uniform(*KILL_WRITING))
        proc.send_signal(signal.SIGKILL)
        # What it wrote before it died is still in the pipe.
        out = proc.stdout.read().decode()
        proc.wait()
        writer.join()
        proc.stdin.close()
        proc.stdout.close()
        answers = [json.loads(line) for line in out.splitlines() if line.strip()]
        return calls, [a for a in answers if "id" in a]

    def test_every_file_is_old_or_new_after_sigkill(self):
        rng = random.Random(SEED)
        state = State()
        issued = 0
        interrupted = 0  # rounds whose kill left a temporary file behind
        left = set()
        for round_number in range(ROUNDS):
            calls, answers = self.run_round(rng, state, issued)
            issued += len(calls)
            # One call at a time: every answered call is done, the next one may be.
            self.assertEqual([a["id"] for a in answers], list(range(len(answers))))
            for answer, call in zip(answers, calls):
                self.assertTrue(answer["ok"], (round_number, call[0], answer))
                state = state.after(call)
            in_flight = state.after(calls[len(answers)]) if len(answers) < len(calls) else state

            disk, temporaries = self.on_disk()
            interrupted += bool(set(temporaries) - left)
            left |= set(temporaries)
            candidates = [s for s in (state, in_flight) if self.expected(s).same(disk)]
            self.assertTrue(candidates, "round %d (seed %d): the files are neither the old nor the new state"
                            % (round_number, SEED))
            state = candidates[-1]
            self.assertTrue(self.read_back().same(disk), "round %d: a read saw something else" % round_number)
            if (round_number + 1) % 100 == 0:
                print("crash consistency: %d of %d rounds" % (round_number + 1, ROUNDS), flush=True)
        print("crash consistency: %d rounds, %d left temporary files (seed %d)" % (ROUNDS, interrupted, SEED))


if __name__ == "__main__":
    unittest.main()
