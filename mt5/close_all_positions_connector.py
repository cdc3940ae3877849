"""Closes a list of open positions one after the other in one run.

Arguments: context (JSON), the tickets as a JSON array. Prints one reply object whose `results`
hold one element per ticket, in the order given.
"""
import json
import sys
import time

import trade_common as tc
from close_position_connector import close_one


def main(mt5, sent):
    context = json.loads(sys.argv[1])
    tickets = json.loads(sys.argv[2])
    tc.connect(mt5, context)
    results = []
    for ticket in tickets:
        if time.monotonic() > tc.budget_end():
            # Better not sent than cut off half way by the host's time limit.
            results.append({"ticket": ticket, "sent": False, "error": "time_budget_exceeded"})
            continue
        one_sent = [False]
        try:
            element = close_one(mt5, context, ticket, one_sent)
            element["sent"] = True
        except tc.NotSent as e:
            element = {"ticket": ticket, "sent": one_sent[0], "error": e.code}
        except Exception:  # one position's failure must not hide the others
            tc.common.diag_exception("close_all_positions_connector")
            element = {"ticket": ticket, "sent": one_sent[0], "error": "connector_failed"}
        sent[0] = sent[0] or element["sent"]
        results.append(element)
    return {"ok": True, "sent": sent[0], "results": results}


if __name__ == "__main__":
    sys.exit(tc.run("close_all_positions_connector", main))
