"""Frames beside the fastest engines: korvanth, polars and DuckDB on one CSV.

Run by hand (node, and the engines installed once into bench/engines, which
is for this bench only and never a module dependency; its lock file and
node_modules stay out of the tree):
    (cd bench/engines && npm install)
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_frame_engines.py [--rows 1000000,10000000] [--reps 2]
        [--rounds 3] [--cores 0-3] [--only join,sort]
The CSV (id, x, y, g, flag) is written once per size. Each round runs every
engine in its own process, the engines' order turned by one each round, best
of --reps per operation in the round; the row counts of every result are
checked to agree. With --cores every engine runs under `taskset -c` on those
cores with as many threads as they are (POLARS_MAX_THREADS, DuckDB's
threads, korvanth's pool, which takes the affinity mask), so that engines
that spread over every free core do not meet a different load from ours.
Each round's line carries the load average at its start; the summary gives
each engine's median over the rounds and the ratio of the faster peer's
median to ours.
Operations: read the CSV, inner join with its own (id, y), group by g for
the sum and the mean of x (two calls here, one query in the peers), sort by
g then x, value_counts of g.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))

KORVANTH = r'''
import json, sys, time
import korvanth as zk
csv, reps, only = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(",")
def best(fn):
    t, rows = 1e300, -1
    if only != [""] and op_name[0] not in only:
        return [0.0, -1]
    for _ in range(reps):
        a = time.perf_counter()
        rows = fn()
        t = min(t, time.perf_counter() - a)
    return [t, rows]
op_name = [""]
out = {}
def op(name, fn):
    op_name[0] = name
    out[name] = best(fn)
op("read_csv", lambda: zk.KorvDFrame.from_csv(csv).shape[0])
df = zk.KorvDFrame.from_csv(csv)
right = df.select(["id", "y"]).rename({"y": "y_r"})
op("join", lambda: df.merge(right, "id").shape[0])
gx = df.select(["g", "x"])
def sum_mean():
    g = gx.groupby("g")
    s, m = g.sum(), g.mean()
    return s.shape[0] if s.shape[0] == m.shape[0] else -1
op("groupby", sum_mean)
op("sort", lambda: df.sort_values(["g", "x"]).shape[0])
op("value_counts", lambda: df.value_counts("g").shape[0])
print(json.dumps(out))
'''


def write_csv(path, n):
    rng = np.random.default_rng(0)
    ids = rng.permutation(n)
    x = rng.normal(size=n)
    y = rng.random(n)
    g = rng.integers(0, 1000, n)
    flag = rng.random(n) < 0.5
    with open(path, "w") as f:
        f.write("id,x,y,g,flag\n")
        step = 1_000_000
        for a in range(0, n, step):
            b = min(n, a + step)
            f.write("".join(f"{i},{xv!r},{yv!r},g{gv},{'true' if fl else 'false'}\n"
                            for i, xv, yv, gv, fl in zip(ids[a:b].tolist(), x[a:b].tolist(), y[a:b].tolist(),
                                                         g[a:b].tolist(), flag[a:b].tolist())))


def run(cmd, env=None):
    out = subprocess.run(cmd, capture_output=True, text=True, check=True, env=env)
    return json.loads(out.stdout.strip().splitlines()[-1])


def cpu_list(text):
    """The cores of a taskset list such as 0-3,8."""
    cores = set()
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        cores.update(range(int(lo), int(hi or lo) + 1))
    return sorted(cores)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="1000000,10000000")
    ap.add_argument("--reps", type=int, default=2)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cores", help="taskset core list for every engine, e.g. 0-3")
    ap.add_argument("--only", default="", help="operations to time, e.g. join,sort")
    ap.add_argument("--dir", default="/tmp")
    a = ap.parse_args()
    runner = os.path.join(HERE, "engines", "run.mjs")
    env, pin = dict(os.environ), []
    if a.cores:
        threads = len(cpu_list(a.cores))
        pin = ["taskset", "-c", a.cores]
        env.update(POLARS_MAX_THREADS=str(threads), KORV_BENCH_THREADS=str(threads))
    engines = ["korvanth", "polars", "duckdb"]
    for n in (int(r) for r in a.rows.split(",")):
        path = os.path.join(a.dir, f"korv_engines_{n}.csv")
        if not os.path.exists(path):
            write_csv(path, n)
        print(f"\n{n:,} rows; best of {a.reps} a round, {a.rounds} rounds, engines turned each round; "
              f"cores {a.cores or 'all'}", flush=True)
        rounds = {e: [] for e in engines}
        for r in range(a.rounds):
            order = engines[r % 3:] + engines[:r % 3]
            load = os.getloadavg()[0]
            for e in order:
                cmd = ([sys.executable, "-c", KORVANTH, path, str(a.reps), a.only] if e == "korvanth"
                       else ["node", runner, e, path, str(a.reps), a.only])
                rounds[e].append(run(pin + cmd, env))
            line = "  ".join(f"{op} " + "/".join(f"{rounds[e][-1][op][0] * 1e3:.1f}" for e in engines)
                             for op in rounds["korvanth"][-1] if rounds["korvanth"][-1][op][1] >= 0)
            print(f"  round {r + 1} (order {','.join(order)}; load {load:.1f}) ms korvanth/polars/duckdb: {line}",
                  flush=True)
        print(f"{'operation':<13} {'korvanth ms':>11} {'polars ms':>9} {'duckdb ms':>9} {'ratio':>7}  rows  "
              f"(medians of the rounds; load now {os.getloadavg()[0]:.1f})")
        for op in rounds["korvanth"][0]:
            if rounds["korvanth"][0][op][1] < 0:
                continue
            rows = {got[op][1] for e in engines for got in rounds[e]}
            k, p, d = (statistics.median(got[op][0] for got in rounds[e]) for e in engines)
            agree = "agree" if len(rows) == 1 else f"DIFFER {sorted(rows)}"
            print(f"{op:<13} {k * 1e3:>11.1f} {p * 1e3:>9.1f} {d * 1e3:>9.1f} {min(p, d) / k:>6.2f}x  {agree}")


if __name__ == "__main__":
    main()
