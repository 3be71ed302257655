"""DBSCAN in 20 dimensions against scikit-learn, call only, one run.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_dbscan_dims.py [--other DIR] [--sizes N ...] [--eps E]
Blobs of unit spread around ten centres in [0, 30]^20, min_samples 5, eps 4.74
(--eps): two rows of one blob lie about sqrt(40) apart, and three quarters
of that finds the ten blobs with little noise. (At eps 3 nearly every row
is noise in 20 dimensions, so the region queries find almost nothing.) The
clusters and noise rows found are printed with each size.
korvanth's time is `_korv_call("ml_dbscan_fit_predict", text)` on JSON text
made beforehand; scikit-learn's is DBSCAN(...).fit on the array (all cores).
The labels are checked to agree: the same noise, and the core points in the
same clusters up to renumbering (a border point may join either of two
clusters it touches: here the nearest core point's, there the first found).
--other DIR times another module build (for example one from before a
change) in its own interpreter on the same text.
"""
import argparse
import json
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import this_and_other  # noqa: E402

KORV = """
import json, time
import numpy as np
import korvanth
out = {{}}
for n in {sizes!r}:
    rng = np.random.default_rng(0)
    centres = rng.uniform(0, 30, size=(10, 20))
    pts = centres[rng.integers(0, 10, size=n)] + rng.normal(0, 1.0, size=(n, 20))
    text = json.dumps({{"data": pts.tolist(), "eps": {eps!r}, "min_samples": 5}})
    t = time.perf_counter()
    reply = json.loads(korvanth._korv_call("ml_dbscan_fit_predict", text))
    out[str(n)] = [time.perf_counter() - t, reply["labels"]]
print(json.dumps(out))
"""


def same_labels(a, b, core):
    a, b = np.asarray(a), np.asarray(b)
    if not np.array_equal(a < 0, b < 0):
        return False
    pairs = {}
    back = {}
    for x, y in zip(a[core], b[core]):
        if pairs.setdefault(x, y) != y or back.setdefault(y, x) != x:
            return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--other", help="folder of another module build to time beside this one")
    ap.add_argument("--sizes", type=int, nargs="*", default=[10_000, 30_000, 100_000])
    ap.add_argument("--eps", type=float, default=round(0.75 * 40 ** 0.5, 2))
    a = ap.parse_args()
    here, other = this_and_other(KORV.format(sizes=a.sizes, eps=a.eps), a.other)
    from sklearn.cluster import DBSCAN
    print(f"{'points':>8} {'korvanth s':>11} {'sklearn s':>10} {'x sklearn':>10}" + (f" {'other s':>9}" if other else "")
          + "  labels")
    for n in a.sizes:
        rng = np.random.default_rng(0)
        centres = rng.uniform(0, 30, size=(10, 20))
        pts = centres[rng.integers(0, 10, size=n)] + rng.normal(0, 1.0, size=(n, 20))
        t = time.perf_counter()
        model = DBSCAN(eps=a.eps, min_samples=5, n_jobs=-1).fit(pts)
        s = time.perf_counter() - t
        k, labels = here[str(n)]
        row = f"{n:8} {k:11.3f} {s:10.3f} {s / k:10.2f}"
        if other:
            row += f" {other[str(n)][0]:9.3f}"
        row += "  same as sklearn" if same_labels(labels, model.labels_, model.core_sample_indices_) else "  DIFFER from sklearn"
        clusters, noise = len(set(labels) - {-1}), sum(v < 0 for v in labels)
        row += f" ({clusters} clusters, {noise} noise)"
        if other and labels != other[str(n)][1]:
            row += ", DIFFER from other"
        print(row, flush=True)


if __name__ == "__main__":
    main()
