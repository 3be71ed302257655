"""KorvDFrame against pandas on the same CSV file, in one run.

Run by hand (needs python3-pandas and a built tree):
    /usr/bin/python3 bench/bench_frame.py [--sizes 1000000,10000000] [--build build] [--reps 3]
For each size it writes one CSV file (id, x, y, g, flag), then, in a fresh
process per library, times read_csv, a query/filter, sort_values on a float
column and on a text column, a rolling mean, a merge and a group-by sum, and reports each one's best time, the ratio and
the process's peak resident memory. Each operation's first call is timed apart (it runs on memory the new
process has not touched yet, which costs both libraries alike); the best is taken over the calls after it,
each with the previous result released. The row counts of the results are
checked to agree.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

CHILD = r"""
import json, resource, sys, time
lib, path, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])

first = {}

def best(fn):
    # The first call of a fresh process lands on memory the process has never touched; it is timed
    # apart. Each timed call starts with the previous result released, as a user's next call would.
    t = time.perf_counter(); out = fn(); first[len(first)] = time.perf_counter() - t
    b = 1e300
    for _ in range(reps):
        out = None
        t = time.perf_counter(); out = fn(); b = min(b, time.perf_counter() - t)
    return b, out

res = {}
if lib == "korvanth":
    import korvanth as k
    res["read_csv"], df = best(lambda: k.KorvDFrame.from_csv(path))
    res["query"], q = best(lambda: df.query("x > 0.5 and g == 'b'"))
    res["filter_gt"], f = best(lambda: df.filter_gt("y", 0.0))
    res["sort_float"], s = best(lambda: df.sort_values("x"))
    res["sort_text"], s2 = best(lambda: df.sort_values(["g", "x"]))
    res["rolling_mean"], r = best(lambda: df.rolling_mean("y", 20))
    keys = k.KorvDFrame({"id": [float(i) for i in range(0, len(df), 10)], "w": [1.0] * ((len(df) + 9) // 10)})
    res["merge"], m = best(lambda: df.merge(keys, "id"))
    res["groupby_sum"], gs = best(lambda: df.groupby("g").sum())
    rows = {"group_x": dict(zip(gs.column("g"), [round(v, 6) for v in gs.column("x")])), "read_csv": len(df), "query": len(q), "filter_gt": len(f), "sort_first": s.iloc(0)["id"],
            "merge": len(m), "roll_last": round(r.iloc(-1)["y_roll20_mean"], 9)}
else:
    import pandas as pd
    res["read_csv"], df = best(lambda: pd.read_csv(path))
    res["query"], q = best(lambda: df[(df.x > 0.5) & (df.g == "b")])
    res["filter_gt"], f = best(lambda: df[df.y > 0.0])
    res["sort_float"], s = best(lambda: df.sort_values("x"))
    res["sort_text"], s2 = best(lambda: df.sort_values(["g", "x"]))
    res["rolling_mean"], r = best(lambda: df.y.rolling(20).mean())
    keys = pd.DataFrame({"id": [float(i) for i in range(0, len(df), 10)], "w": [1.0] * ((len(df) + 9) // 10)})
    res["merge"], m = best(lambda: df.merge(keys, on="id"))
    res["groupby_sum"], gs = best(lambda: df.groupby("g", sort=False).sum(numeric_only=True))
    rows = {"group_x": {k_: round(float(v), 6) for k_, v in gs.x.items()}, "read_csv": len(df), "query": len(q), "filter_gt": len(f), "sort_first": float(s.id.iloc[0]),
            "merge": len(m), "roll_last": round(float(r.iloc[-1]), 9)}
res["first"] = list(first.values())
res["peak_mb"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(json.dumps({"times": res, "rows": rows}))
"""


def write_csv(path, n, seed=0):
    import pandas as pd
    rng = np.random.default_rng(seed)
    pd.DataFrame({
        "id": np.arange(n),
        "x": rng.random(n),
        "y": rng.normal(0, 1, n),
        "g": rng.choice(np.array(["a", "b", "c", "d", "e"]), n),
        "flag": rng.random(n) < 0.3,
    }).to_csv(path, index=False, float_format="%.17g")


def run(lib, path, reps, build):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(build, "python")
    out = subprocess.run([sys.executable, "-c", CHILD, lib, path, str(reps)], capture_output=True, text=True,
                         env=env, check=True)
    return json.loads(out.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1000000")
    ap.add_argument("--build", default="build")
    ap.add_argument("--reps", type=int, default=3)
    a = ap.parse_args()
    for n in [int(s) for s in a.sizes.split(",")]:
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "frame.csv")
            write_csv(path, n)
            mb = os.path.getsize(path) / 1e6
            kv = run("korvanth", path, a.reps, a.build)
            pd_ = run("pandas", path, a.reps, a.build)
        print(f"\n{n:,} rows ({mb:.0f} MB CSV); best of {a.reps} after a first call, which is shown apart")
        print(f"{'operation':<12} {'korvanth s':>11} {'pandas s':>10} {'speed-up':>9}   "
              f"{'first: korvanth s':>17} {'pandas s':>10} {'speed-up':>9}")
        for i, op in enumerate(["read_csv", "query", "filter_gt", "sort_float", "sort_text", "rolling_mean", "merge",
                                "groupby_sum"]):
            k_, p_ = kv["times"][op], pd_["times"][op]
            k1, p1 = kv["times"]["first"][i], pd_["times"]["first"][i]
            print(f"{op:<12} {k_:>11.4f} {p_:>10.4f} {p_ / k_:>8.1f}x   {k1:>17.4f} {p1:>10.4f} {p1 / k1:>8.1f}x")
        print(f"{'peak MB':<12} {kv['times']['peak_mb']:>11.0f} {pd_['times']['peak_mb']:>10.0f}")
        agree = kv["rows"] == pd_["rows"]
        print("results agree:", agree, "" if agree else (kv["rows"], pd_["rows"]))


if __name__ == "__main__":
    main()
