"""The whole allocation-failure sweep, every allocation of every call of
every surface (run by hand; CI takes a strided subset in the test files).

Run:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_alloc_faults.py [surface ...] [--workers N]

Each surface is a test file tests/python/test_alloc_faults_<surface>.py
that defines cases() -> {key: case}: the key is "<group> <name>" (the
group's cases share child processes, no other's), the case a text of
Python defining call() and perhaps warm(), state() and undo()
(tests/python/alloc_faults_kit.py says what each does), or a dict of that
"case" text and options ("build": None or "earlier"; "modes": of "cold"
and "warm"; "interp": False where the interpreter's allocations are not to
be failed; "most": at most so many allocations of a call whose calls take
seconds). A new surface only adds its file with cases(); this bench finds
it.

Every case runs cold (each allocation failed in a process forked off one
that never drew, the interpreter's first INTERP_AT allocations as well, and
every allocation from the first, a quarter, the half, three quarters and
the last on: a shortage that lasts) and warm (each allocation failed in
turn in a process that drew and ran its pool first). Printed: per surface
and group, the cases, the allocations the calls make, the failures tried
and the faults; then each fault. Exits 1 on a fault."""
import argparse
import glob
import importlib
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(os.path.dirname(HERE), "tests", "python")
sys.path.insert(0, TESTS)

import alloc_faults_kit as kit  # noqa: E402

INTERP_AT = kit.INTERP_AT
EVERY = (1, 0.25, 0.5, 0.75, 1.0 - 1e-9)


def surfaces(only):
    found = {}
    for path in sorted(glob.glob(os.path.join(TESTS, "test_alloc_faults_*.py"))):
        name = os.path.basename(path)[len("test_alloc_faults_"):-3]
        if not only or name in only:
            found[name] = importlib.import_module(os.path.basename(path)[:-3])
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("surface", nargs="*", help="surfaces to sweep (default: all)")
    ap.add_argument("--workers", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args()
    total_faults = 0
    listed = []
    for name, module in surfaces(set(args.surface)).items():
        started = time.monotonic()
        cases = module.cases()
        swept = kit.sweep_cases(cases, stride=1, every=EVERY, interp=INTERP_AT, workers=args.workers)
        rows = {}
        for key, outs in swept.items():
            group = key.split(" ", 1)[0]
            r = rows.setdefault(group, {"cases": 0, "allocations": 0, "tried": 0, "faults": 0})
            r["cases"] += 1
            for mode, out in outs.items():
                r["allocations"] += out["count"]
                r["tried"] += len(out["results"])
                bad = kit.faults(out)
                r["faults"] += len(bad)
                listed += [f"{name} {key} ({mode}): {line}" for line in bad]
        secs = time.monotonic() - started
        print(f"{name}: {len(cases)} cases in {secs:.0f} s")
        print(f"  {'group':<10} {'cases':>6} {'allocations':>12} {'tried':>9} {'faults':>7}")
        for group, r in sorted(rows.items()):
            print(f"  {group:<10} {r['cases']:>6} {r['allocations']:>12} {r['tried']:>9} {r['faults']:>7}")
        s = {k: sum(r[k] for r in rows.values()) for k in ("cases", "allocations", "tried", "faults")}
        print(f"  {'all':<10} {s['cases']:>6} {s['allocations']:>12} {s['tried']:>9} {s['faults']:>7}")
        total_faults += s["faults"]
        sys.stdout.flush()
    for line in listed:
        print(line)
    return 1 if total_faults else 0


if __name__ == "__main__":
    sys.exit(main())
