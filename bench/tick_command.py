#!/usr/bin/env python3
"""Tick reads through the full command path against a simulated terminal: read_mt5_tick through
kestrelvane-invoke (dispatcher, runtime, session gate, read connector, answer checks), taken in
turn with the same "tick" request written straight to a read connector of its own, so that the
load of the machine falls on both alike.

    python3 bench/tick_command.py [--requests N] [--bin build/bin]

Prints reads per second through the command path, the median round trips of both roads and their
ratio, and the medians of the answer's `timing` breakdown.
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--requests", type=int, default=2000)
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    args = parser.parse_args()
    os.environ["KV_BIN_DIR"] = os.path.abspath(args.bin)
    sys.path.insert(0, os.path.join(ROOT, "tests"))
    import kvtest
    import simtest

    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_STATE_HOME=os.path.join(home, "state"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env.pop("PYTHONPATH", None)
        term = simtest.SimTerminal(os.path.join(home, "term"), env)
        term.start()
        host = kvtest.Harness(env=env)
        rc = simtest.ReadConnector(term.path, env)
        try:
            assert rc.ready()["ok"] is True
            context = host.value("discover_mt5_terminal", {"terminalPath": term.path})["accountContext"]
            call = {"context": context, "symbol": "EURUSD", "timeframe": "M1", "sessionGeneration": 1}
            params = {"login": context["login"], "server": context["server"], "symbol": "EURUSD",
                      "timeframe": "M1", "generation": 1}
            for _ in range(50):
                host.value("read_mt5_tick", call)
                rc.request("tick", **params)
            command, direct, timings = [], [], []
            command_time = 0.0
            for i in range(args.requests):
                if i % 100 == 0:  # the context is renewed as the page's session loop does
                    context = host.value("discover_mt5_terminal", {"terminalPath": term.path})["accountContext"]
                    call["context"] = context
                t0 = time.perf_counter()
                tick = host.value("read_mt5_tick", call)
                t1 = time.perf_counter()
                reply = rc.request("tick", **params)
                t2 = time.perf_counter()
                if not reply.get("ok"):
                    raise SystemExit("refused: %r" % reply)
                command.append((t1 - t0) * 1000)
                direct.append((t2 - t1) * 1000)
                command_time += t1 - t0
                timings.append(tick["timing"])
        finally:
            rc.close()
            host.close()
            term.stop()

    def med(key):
        values = [t[key] for t in timings if t[key] is not None]
        return statistics.median(values) if values else float("nan")

    c, d = statistics.median(command), statistics.median(direct)
    print("read_mt5_tick through kestrelvane-invoke: %d reads, each followed by one direct read" % args.requests)
    print("  reads/s (command path)     %.0f" % (args.requests / command_time))
    print("  median round trip          command %.3f ms, read connector %.3f ms, ratio %.2f" % (c, d, c / d))
    print("  timing medians             queueMs %.3f, connectorMs %.3f, mt5ReadMs %.3f, natvMs %.3f"
          % (med("queueMs"), med("connectorMs"), med("mt5ReadMs"), med("natvMs")))


if __name__ == "__main__":
    main()
