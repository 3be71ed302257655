"""DBSCAN and k-means against scikit-learn on the same 2-D points, in one run.

Run by hand (needs python3-sklearn and a built tree):
    /usr/bin/python3 bench/bench_cluster.py [--sizes 10000,100000,1000000] [--build build]
For each size it prints the best time of each library and the ratio; for
DBSCAN whether the core points fall into the same clusters (up to
renumbering) and how many labels differ at all; for k-means both inertias
and their relative gap at the same k and number of restarts.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def blobs(n, seed=0):
    rng = np.random.default_rng(seed)
    centres = rng.uniform(0, 100, size=(12, 2))
    which = rng.integers(0, 12, size=n)
    pts = centres[which] + rng.normal(0, 4.0, size=(n, 2))
    return pts.astype(np.float32).astype(np.float64)  # exact in both precisions


def best_of(fn, reps):
    best, out = 1e300, None
    for _ in range(reps):
        t = time.perf_counter()
        out = fn()
        best = min(best, time.perf_counter() - t)
    return best, out


def same_partition(a, b, mask):
    pairs = {}
    back = {}
    for x, y in zip(a[mask], b[mask]):
        if pairs.setdefault(x, y) != y or back.setdefault(y, x) != x:
            return False
    return True


def run_core(exe, algo, pts, a, b, reps):
    with tempfile.TemporaryDirectory() as d:
        pf, lf = os.path.join(d, "p.f64"), os.path.join(d, "l.i32")
        pts.tofile(pf)
        out = subprocess.run([exe, algo, pf, lf, str(a), str(b), str(reps)], check=True, capture_output=True,
                             text=True).stdout
        labels = np.fromfile(lf, dtype=np.int32)
    vals = dict(line.split() for line in out.strip().splitlines())
    return float(vals["seconds"]), labels, float(vals.get("inertia", "nan"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--build", default="build")
    ap.add_argument("--k", type=int, default=8)
    ap.add_argument("--n-init", type=int, default=3)
    args = ap.parse_args()
    exe = os.path.join(args.build, "bench", "bench_cluster_core")
    from sklearn.cluster import DBSCAN, KMeans
    print(f"{'algo':7} {'n':>9} {'korvanth s':>11} {'sklearn s':>10} {'ratio':>7}  check")
    for n in [int(s) for s in args.sizes.split(",")]:
        pts = blobs(n)
        reps = 3 if n <= 100_000 else 1
        eps = 2.5 / np.sqrt(n / 10_000)
        t_k, lab_k, _ = run_core(exe, "dbscan", pts, eps, 5, reps)
        t_s, model = best_of(lambda: DBSCAN(eps=eps, min_samples=5, n_jobs=-1).fit(pts), reps)
        lab_s = model.labels_
        core = np.zeros(n, bool)
        core[model.core_sample_indices_] = True
        ok = same_partition(lab_k, lab_s, core)
        diff = int(np.sum((lab_k < 0) != (lab_s < 0)))
        print(f"{'dbscan':7} {n:>9} {t_k:>11.4f} {t_s:>10.4f} {t_s / t_k:>7.1f}x  core labels "
              f"{'identical' if ok else 'DIFFER'} up to renumbering; noise/cluster disagreements {diff}")
        t_k, _, inertia_k = run_core(exe, "kmeans", pts, args.k, args.n_init, reps)
        t_s, km = best_of(lambda: KMeans(n_clusters=args.k, n_init=args.n_init, init="k-means++", tol=1e-4,
                                         max_iter=300, random_state=0).fit(pts), reps)
        gap = (inertia_k - km.inertia_) / km.inertia_
        print(f"{'kmeans':7} {n:>9} {t_k:>11.4f} {t_s:>10.4f} {t_s / t_k:>7.1f}x  inertia {inertia_k:.6g} vs "
              f"{km.inertia_:.6g} ({gap * 100:+.3f}%)")


if __name__ == "__main__":
    sys.exit(main())
