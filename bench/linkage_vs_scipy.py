"""Dendrogram pages from matrix rows against scipy's average linkage, one run.

korvanth's number is the whole page (JSON in, distances, linkage, layout,
SVG out); scipy's is the linkage alone (scipy.cluster.hierarchy.linkage,
method "average", on the same rows). Run by hand:
    PYTHONPATH=build/python /usr/bin/python3 bench/linkage_vs_scipy.py
"""
import json
import random
import statistics
import time

import numpy as np
from scipy.cluster.hierarchy import linkage

import korvanth


def best_of(f, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def main():
    random.seed(7)
    print(f"{'rows':>6} {'korvanth page s':>16} {'scipy linkage s':>16}")
    for n in (1500, 2000):
        rows = [[random.uniform(0, 100) for _ in range(4)] for _ in range(n)]
        payload = json.dumps({"labels": [f"r{i}" for i in range(n)], "matrix": rows})
        arr = np.array(rows)
        k = best_of(lambda: korvanth._korv_call("dendrogram", payload))
        s = best_of(lambda: linkage(arr, method="average"))
        print(f"{n:>6} {k:>16.3f} {s:>16.3f}")


if __name__ == "__main__":
    main()
