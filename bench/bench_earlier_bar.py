"""The earlier build's bar page beside the current build's, at 1,000 bars.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_earlier_bar.py [--bars 1000] [--reps 300]
Each build is timed in a child interpreter of its own (both modules are named
korvanth) on the same payload, the two taking turns for --rounds rounds so
that a change of the machine's load falls on both; the best median of each
is kept. Times are the calling thread's CPU time. The earlier build's pages are written by the same writers in their
older form, so its time should stay within 10% of the current one. Prints the
machine's load, both times and their ratio, per variant and theme.
"""
import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from _timing import child_json  # noqa: E402

CASES = [("basic", {}), ("grouped", {"variant": "grouped"}), ("prism", {"theme": "prism"})]

KORV = """
import json, statistics, time
import korvanth

def timed(fn, reps):
    # CPU time of this thread: on a shared machine it moves far less with the
    # load than the wall clock does
    runs = []
    for _ in range(reps):
        t = time.thread_time()
        fn()
        runs.append(time.thread_time() - t)
    return statistics.median(runs)

n, reps, cases = {n!r}, {reps!r}, {cases!r}
labels = ["c%d" % i for i in range(n)]
values = [((i * 7919) % 1000) / 10.0 for i in range(n)]
out = {{}}
for name, extra in cases:
    p = dict(labels=labels, values=values, **extra)
    if extra.get("variant") == "grouped":
        p["series"] = [values, values[::-1]]
        p["series_names"] = ["a", "b"]
    body = json.dumps(p)
    korvanth._korv_call("bar", body)  # first use stays out of the timing
    out[name] = [timed(lambda: korvanth._korv_call("bar", body), reps), len(korvanth._korv_call("bar", body))]
print(json.dumps(out))
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bars", type=int, default=1000)
    ap.add_argument("--reps", type=int, default=300)
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    import korvanth
    build = os.path.dirname(os.path.dirname(os.path.abspath(korvanth.__file__)))
    code = KORV.format(n=a.bars, reps=a.reps, cases=CASES)
    before = os.getloadavg()[0]
    cur, old = {}, {}
    for _ in range(a.rounds):
        for got, folder in ((cur, "python"), (old, os.path.join("earlier", "python"))):
            for name, (t, size) in child_json(os.path.join(build, folder), code).items():
                got[name] = [min(t, got.get(name, [t])[0]), size]
    print(f"load average {before:.1f} before, {os.getloadavg()[0]:.1f} after, on {os.cpu_count()} cores")
    print(f"{a.bars} bars, best of {a.rounds} medians of {a.reps} pages, the builds taking turns")
    print(f"{'case':>8} {'current ms':>11} {'earlier ms':>11} {'ratio':>6} {'current KB':>11} {'earlier KB':>11}")
    for name, _ in CASES:
        (tc, sc), (te, se) = cur[name], old[name]
        print(f"{name:>8} {tc * 1e3:11.3f} {te * 1e3:11.3f} {te / tc:6.3f} {sc / 1024:11.1f} {se / 1024:11.1f}")


if __name__ == "__main__":
    main()
