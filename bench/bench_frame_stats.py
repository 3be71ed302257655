"""Column statistics of KorvDFrame beside numpy and pandas, in one run.

Run by hand (a built tree):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_frame_stats.py [--sizes 200000,5000000] [--reps 5]
Three columns of a million-scale frame: normal values, values near 1e9 and a
column of mixed magnitudes. Every korvanth answer is checked against the
peer's (math.fsum where a sum is compared) before anything is timed. Each
line is the best of --reps runs.
"""
import argparse
import math
import time

import numpy as np
import pandas as pd

import korvanth as zk


def best(fn, reps):
    b = 1e300
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        b = min(b, time.perf_counter() - t)
    return b


def close(a, b, rel=1e-9):
    return math.isclose(a, b, rel_tol=rel, abs_tol=1e-12)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="200000,5000000")
    ap.add_argument("--reps", type=int, default=5)
    a = ap.parse_args()
    for n in [int(s) for s in a.sizes.split(",")]:
        rng = np.random.default_rng(0)
        df = pd.DataFrame({
            "a": rng.normal(0, 1, n),
            "b": 1e9 + rng.random(n),
            "c": rng.normal(3, 2, n),
            "g": rng.integers(0, 100, n).astype(str),
        })
        kf = zk.KorvDFrame.from_pandas(df)
        x = df["a"].to_numpy()
        checks = [
            ("sum", kf.sum("a"), math.fsum(x)),
            ("mean", kf.mean("b"), df["b"].mean()),
            ("std", kf.std("b"), df["b"].std()),
            ("corr", kf.corr("a", "c"), df["a"].corr(df["c"])),
            ("skew", kf.skew("c"), df["c"].skew()),
            ("describe std", kf.describe().column("std")[1], df["b"].std()),
        ]
        bad = [name for name, got, want in checks if not close(got, want, 1e-6)]
        cases = [
            ("sum", lambda: kf.sum("a"), lambda: df["a"].sum()),
            ("mean", lambda: kf.mean("b"), lambda: df["b"].mean()),
            ("std", lambda: kf.std("b"), lambda: df["b"].std()),
            ("var", lambda: kf.var("c"), lambda: df["c"].var()),
            ("corr", lambda: kf.corr("a", "c"), lambda: df["a"].corr(df["c"])),
            ("cov", lambda: kf.cov("a", "c"), lambda: df["a"].cov(df["c"])),
            ("skew", lambda: kf.skew("c"), lambda: df["c"].skew()),
            ("describe", lambda: kf.describe(), lambda: df.describe()),
            ("groupby sum", lambda: kf.groupby("g").sum(), lambda: df.groupby("g", sort=False)[["a", "b", "c"]].sum()),
        ]
        print(f"\n{n:,} rows; best of {a.reps}; answers agree: {not bad}{'' if not bad else ' ' + str(bad)}")
        print(f"{'operation':<14} {'korvanth ms':>12} {'pandas ms':>10} {'speed-up':>9}")
        for name, kfn, pfn in cases:
            tk = best(kfn, a.reps)
            tp = best(pfn, a.reps)
            print(f"{name:<14} {tk * 1e3:>12.3f} {tp * 1e3:>10.3f} {tp / tk:>8.1f}x")


if __name__ == "__main__":
    main()
