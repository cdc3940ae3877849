#!/usr/bin/env python3
"""Round trip of op "tick" through mt5/read_connector.py against a simulated terminal.

    python3 bench/read_connector_tick.py [--requests N] [--bin build/bin]

Prints requests per second, the median and p99 round trip, and the connector's own serving time.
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
    import simtest

    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
        env.pop("PYTHONPATH", None)
        term = simtest.SimTerminal(os.path.join(home, "term"), env)
        term.start()
        rc = simtest.ReadConnector(term.path, env)
        try:
            assert rc.ready()["ok"] is True
            symbols = ["EURUSD", "GBPUSD", "XAUUSD", "US500", "BTCUSD"]
            params = {"login": simtest.MAIN_LOGIN, "server": simtest.DEMO, "timeframe": "M1", "generation": 1}
            for i in range(50):
                rc.request("tick", symbol=symbols[i % len(symbols)], **params)
            rounds, serve = [], []
            start = time.perf_counter()
            for i in range(args.requests):
                t0 = time.perf_counter()
                reply = rc.request("tick", symbol=symbols[i % len(symbols)], **params)
                rounds.append((time.perf_counter() - t0) * 1000)
                if not reply.get("ok"):
                    raise SystemExit("refused: %r" % reply)
                serve.append(reply["connector"]["serveMs"])
            elapsed = time.perf_counter() - start
        finally:
            rc.close()
            term.stop()
    rounds.sort()
    p99 = rounds[min(len(rounds) - 1, int(len(rounds) * 0.99))]
    print("read connector op tick: %d requests" % args.requests)
    print("  requests/s   %.0f" % (args.requests / elapsed))
    print("  median       %.3f ms" % statistics.median(rounds))
    print("  p99          %.3f ms" % p99)
    print("  max          %.3f ms" % rounds[-1])
    print("  serveMs      median %.3f ms (inside the connector)" % statistics.median(serve))


if __name__ == "__main__":
    main()
