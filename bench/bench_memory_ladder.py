"""Every catalog row, grown to 10^5 distinct items, under every address-space
limit 10 MB apart from just under what its call needs down to what the
interpreter maps already (tests/python/ladder_kit.py): too long for CI, whose
test takes the six limits just under the need. Prints each row's need, its
rungs and time, and every rung that answered neither its page nor
MemoryError; exits 1 when there is one.

    PYTHONPATH=build/python python3 bench/bench_memory_ladder.py [--step MB] [--workers N] [family ...]

Measured on a shared 4-worker run: the rows of dumbbell, eventplot, gantt,
line and stackplot (28 rows, about 1,000 rungs) take 35-60 s; the rows from
arc_diagram to eventplot (97 rows) about 10 minutes, so the whole catalog
runs for about 35 minutes, wordcloud's layouts of 10^5 words the longest.
"""
import argparse
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

import catalog_kit  # noqa: E402
import ladder_kit  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--step", type=int, default=10, help="MB between limits")
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("families", nargs="*")
    a = ap.parse_args()
    rows = [r for r in catalog_kit.rows() if not a.families or r[0] in a.families]
    steps = [["ladder", a.step, None], ["base"]]

    def run(row):
        t = time.monotonic()
        out = ladder_kit.climb(*row, steps)
        return row, out, time.monotonic() - t

    start = time.monotonic()
    bad = 0
    rungs = 0
    with ThreadPoolExecutor(max_workers=a.workers) as pool:
        for (f, v), out, secs in pool.map(run, rows):
            faults = ladder_kit.faults(out)
            bad += len(faults)
            n = len(out.get("rungs", []))
            rungs += n
            need = out.get("free", {}).get("peak", 0) // ladder_kit.MB
            print(f"{f}/{v}: need {need} MB, {n} rungs, {secs:.1f} s" + (f"  FAULTS {faults}" if faults else ""),
                  flush=True)
    print(f"{len(rows)} rows, {rungs} rungs in {time.monotonic() - start:.0f} s with {a.workers} workers; "
          f"{bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
