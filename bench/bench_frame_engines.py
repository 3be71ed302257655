"""Frames beside the fastest engines: korvanth, polars and DuckDB on one CSV.

Run by hand (node, and the engines installed once into bench/engines, which
is for this bench only and never a module dependency; its lock file and
node_modules stay out of the tree):
    (cd bench/engines && npm install)
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_frame_engines.py [--rows 1000000,10000000] [--reps 2]
The CSV (id, x, y, g, flag) is written once per size; each engine runs in its
own process, best of --reps per operation, and the row counts of every
result are checked to agree. The ratio is the faster peer's time over ours.
Operations: read the CSV, inner join with its own (id, y), group by g for
the sum and the mean of x (two calls here, one query in the peers), sort by
g then x, value_counts of g.
"""
import argparse
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))

KORVANTH = r'''
import json, sys, time
import korvanth as zk
csv, reps = sys.argv[1], int(sys.argv[2])
def best(fn):
    t, rows = 1e300, -1
    for _ in range(reps):
        a = time.perf_counter()
        rows = fn()
        t = min(t, time.perf_counter() - a)
    return [t, rows]
out = {}
out["read_csv"] = best(lambda: zk.KorvDFrame.from_csv(csv).shape[0])
df = zk.KorvDFrame.from_csv(csv)
right = df.select(["id", "y"]).rename({"y": "y_r"})
out["join"] = best(lambda: df.merge(right, "id").shape[0])
gx = df.select(["g", "x"])
def sum_mean():
    g = gx.groupby("g")
    s, m = g.sum(), g.mean()
    return s.shape[0] if s.shape[0] == m.shape[0] else -1
out["groupby"] = best(sum_mean)
out["sort"] = best(lambda: df.sort_values(["g", "x"]).shape[0])
out["value_counts"] = best(lambda: df.value_counts("g").shape[0])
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


def run(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True, check=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="1000000,10000000")
    ap.add_argument("--reps", type=int, default=2)
    ap.add_argument("--dir", default="/tmp")
    a = ap.parse_args()
    runner = os.path.join(HERE, "engines", "run.mjs")
    for n in (int(r) for r in a.rows.split(",")):
        path = os.path.join(a.dir, f"korv_engines_{n}.csv")
        if not os.path.exists(path):
            write_csv(path, n)
        print(f"\n{n:,} rows, load average {os.getloadavg()[0]:.1f}; best of {a.reps}")
        got = {"korvanth": run([sys.executable, "-c", KORVANTH, path, str(a.reps)])}
        for engine in ("polars", "duckdb"):
            got[engine] = run(["node", runner, engine, path, str(a.reps)])
        print(f"{'operation':<13} {'korvanth s':>11} {'polars s':>9} {'duckdb s':>9} {'ratio':>7}  rows")
        for op in got["korvanth"]:
            k, p, d = (got[e][op] for e in ("korvanth", "polars", "duckdb"))
            agree = "agree" if k[1] == p[1] == d[1] else f"DIFFER {k[1]}/{p[1]}/{d[1]}"
            print(f"{op:<13} {k[0]:>11.3f} {p[0]:>9.3f} {d[0]:>9.3f} {min(p[0], d[0]) / k[0]:>6.2f}x  {agree}")


if __name__ == "__main__":
    main()
