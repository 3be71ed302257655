"""KorvDFrame operations against pandas on the same data, in one run.

Run by hand (needs python3-pandas and a built tree):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_frame_ops.py [--sizes 1000000,10000000] [--reps 3]
The data (a key, a second key, three numbers, a text column and date texts)
is made with numpy and handed to both libraries before timing. Each line is
the best of --reps runs; results are checked to agree where both compute the
same thing.
"""
import argparse
import time

import numpy as np
import pandas as pd

import korvanth as zk


def best(fn, reps):
    b, out = 1e300, None
    for _ in range(reps):
        t = time.perf_counter()
        out = fn()
        b = min(b, time.perf_counter() - t)
    return b, out


def data(n, seed=0):
    rng = np.random.default_rng(seed)
    secs = rng.integers(0, 2_000_000_000, n)
    return pd.DataFrame({
        "k": rng.choice(np.array([f"k{i}" for i in range(50)]), n),
        "j": rng.choice(np.array(["x", "y", "z"]), n),
        "a": rng.normal(0, 1, n),
        "b": rng.random(n),
        "c": rng.normal(5, 2, n),
        "t": rng.choice(np.array(["alpha-12", "beta 7", "gamma", "delta-3x", "epsilon99"]), n),
        "d": pd.to_datetime(secs, unit="s").strftime("%Y-%m-%d %H:%M:%S"),
    })


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1000000")
    ap.add_argument("--reps", type=int, default=3)
    a = ap.parse_args()
    for n in [int(s) for s in a.sizes.split(",")]:
        df = data(n)
        kf = zk.KorvDFrame.from_pandas(df)
        cases = [
            ("groupby 3 aggs",
             lambda: (kf.groupby("k").sum(), kf.groupby("k").mean(), kf.groupby("k").max()),
             lambda: df.groupby("k", sort=False)[["a", "b", "c"]].agg(["sum", "mean", "max"])),
            ("describe", lambda: kf.describe(), lambda: df.describe()),
            ("corr", lambda: kf.corr_matrix(), lambda: df[["a", "b", "c"]].corr()),
            ("value_counts", lambda: kf.value_counts("k"), lambda: df.k.value_counts()),
            ("pivot", lambda: kf.pivot("k", "j", "a", "mean"),
             lambda: df.pivot_table(index="k", columns="j", values="a", aggfunc="mean", sort=False)),
            ("melt", lambda: kf.melt(["k"], ["a", "b"]), lambda: df.melt(id_vars=["k"], value_vars=["a", "b"])),
            ("regex match", lambda: kf.str_match("t", r"-\d+$"), lambda: df.t.str.contains(r"-\d+$", regex=True)),
            ("to_datetime", lambda: kf.to_datetime("d"), lambda: pd.to_datetime(df.d, format="%Y-%m-%d %H:%M:%S")),
        ]
        print(f"\n{n:,} rows; best of {a.reps}")
        print(f"{'operation':<16} {'korvanth s':>11} {'pandas s':>10} {'speed-up':>9}")
        outs = {}
        for name, kfn, pfn in cases:
            tk, ok = best(kfn, a.reps)
            tp, op = best(pfn, a.reps)
            outs[name] = (ok, op)
            print(f"{name:<16} {tk:>11.4f} {tp:>10.4f} {tp / tk:>8.1f}x")
        ok, op = outs["regex match"]
        agree = sum(ok) == int(op.sum())
        ok, op = outs["value_counts"]
        agree = agree and dict(zip(ok.column("k"), ok.column("count"))) == {k_: float(v) for k_, v in op.items()}
        print("results agree:", agree)


if __name__ == "__main__":
    main()
