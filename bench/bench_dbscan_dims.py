"""DBSCAN on rows of more than two columns against scikit-learn, call only.

Run by hand:  PYTHONPATH=build/python /usr/bin/python3 bench/bench_dbscan_dims.py [--other DIR] [--cases C ...]
              [--sizes N ...] [--reps R]
Cases:
  blobs20   blobs of unit spread around ten centres in [0, 30]^20,
            min_samples 5, eps 4.74: two rows of one blob lie about
            sqrt(40) apart, and three quarters of that finds the ten blobs
            with little noise.
  shared3   rows of three columns that all share their first value, the
            other two whole tenths in [0, 50) (data measured to a grid, so
            many pairs lie exactly eps apart as written), eps 0.3,
            min_samples 5. A sweep by the first value alone measures every
            pair here.
  same1, same2, same3, same5
            rows all at one place in 1, 2, 3 and 5 columns, eps 0.5,
            min_samples 5: every row is every other's neighbour.
  five1     one column of five values 0 .. 4, each held by a fifth of the
            rows, eps 0.5, min_samples 5.
For the rows at a few places scikit-learn is given the distinct rows, each
weighted by how many rows share it (sample_weight, which counts toward
min_samples as the rows would), and its labels are spread back to the rows:
fitting the rows themselves keeps every pair of neighbours, 10^10 of them at
10^5 rows. The weighted fit gives the same clusters, and its time is what a
user of it pays.
korvanth's time is `_korv_call("ml_dbscan_fit_predict", text)` on JSON text
made beforehand; scikit-learn's is DBSCAN(...).fit on the array (all
cores). The two are timed in turns, single calls, with an untimed
gc.collect() before each (bench/_timing.rotated); medians of --reps.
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

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import child_json, rotated  # noqa: E402

CASES = {
    # name: (eps, min_samples, rows of n)
    "blobs20": (4.74, 5, lambda n, rng: rng.uniform(0, 30, size=(10, 20))[rng.integers(0, 10, size=n)]
                + rng.normal(0, 1.0, size=(n, 20))),
    "shared3": (0.3, 5, lambda n, rng: np.column_stack(
        [np.full(n, 2.5), rng.integers(0, 500, size=n) / 10, rng.integers(0, 500, size=n) / 10])),
    "same1": (0.5, 5, lambda n, rng: np.zeros((n, 1))),
    "same2": (0.5, 5, lambda n, rng: np.zeros((n, 2))),
    "same3": (0.5, 5, lambda n, rng: np.zeros((n, 3))),
    "same5": (0.5, 5, lambda n, rng: np.zeros((n, 5))),
    "five1": (0.5, 5, lambda n, rng: (np.arange(n) % 5).reshape(-1, 1).astype(float)),
}
# Cases whose rows stand at a few places: the peer fits the distinct rows.
FEW_PLACES = {"same1", "same2", "same3", "same5", "five1"}


class Weighted:
    """The peer's fit of the distinct rows weighted by their counts, with
    labels_ and core_sample_indices_ spread back to every row."""

    def __init__(self, eps, ms, pts):
        self.args, self.pts = (eps, ms), pts

    def fit(self):
        from sklearn.cluster import DBSCAN
        rows, back, counts = np.unique(self.pts, axis=0, return_inverse=True, return_counts=True)
        back = back.reshape(-1)
        m = DBSCAN(eps=self.args[0], min_samples=self.args[1], n_jobs=-1).fit(rows, sample_weight=counts)
        core = np.zeros(len(rows), bool)
        core[m.core_sample_indices_] = True
        self.labels_ = m.labels_[back]
        self.core_sample_indices_ = np.flatnonzero(core[back])
        return self

OTHER = """
import gc, json, sys, time
import korvanth
sys.path.insert(0, {bench!r})
from _timing import rotated
out = {{}}
for key, text in json.loads(open({texts!r}).read()).items():
    got = []
    t, = rotated([lambda: got.append(korvanth._korv_call("ml_dbscan_fit_predict", text))], {reps})
    out[key] = [t, json.loads(got[-1])["labels"]]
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
    import korvanth
    from sklearn.cluster import DBSCAN
    ap = argparse.ArgumentParser()
    ap.add_argument("--other", help="folder of another module build to time beside this one")
    ap.add_argument("--cases", nargs="*", default=list(CASES), choices=list(CASES))
    ap.add_argument("--sizes", type=int, nargs="*", default=[10_000, 30_000, 100_000])
    ap.add_argument("--reps", type=int, default=3)
    a = ap.parse_args()
    runs = []
    for case in a.cases:
        eps, ms, make = CASES[case]
        for n in a.sizes:
            pts = make(n, np.random.default_rng(0))
            runs.append((case, n, eps, ms, pts, json.dumps({"data": pts.tolist(), "eps": eps, "min_samples": ms})))
    other = None
    if a.other:
        path = "/tmp/bench_dbscan_dims_texts.json"
        with open(path, "w") as f:
            json.dump({f"{c}/{n}": text for c, n, _, _, _, text in runs}, f)
        other = child_json(os.path.abspath(a.other), OTHER.format(
            bench=os.path.dirname(os.path.abspath(__file__)), texts=path, reps=a.reps))
        os.remove(path)
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'case':>8} {'rows':>8} {'korvanth s':>11} {'sklearn s':>10} {'x sklearn':>10}"
          + (f" {'other s':>9}" if other else "") + "  labels")
    for case, n, eps, ms, pts, text in runs:
        got, model = [], []
        peer = (lambda: Weighted(eps, ms, pts).fit()) if case in FEW_PLACES else \
            (lambda: DBSCAN(eps=eps, min_samples=ms, n_jobs=-1).fit(pts))
        k, s = rotated([lambda: got.append(korvanth._korv_call("ml_dbscan_fit_predict", text)),
                        lambda: model.append(peer())], a.reps)
        labels = json.loads(got[-1])["labels"]
        m = model[-1]
        row = f"{case:>8} {n:8} {k:11.3f} {s:10.3f} {s / k:10.2f}"
        if other:
            row += f" {other[f'{case}/{n}'][0]:9.3f}"
        row += "  same as sklearn" if same_labels(labels, m.labels_, m.core_sample_indices_) else "  DIFFER from sklearn"
        clusters, noise = len(set(labels) - {-1}), sum(v < 0 for v in labels)
        row += f" ({clusters} clusters, {noise} noise)"
        if other and not same_labels(labels, other[f"{case}/{n}"][1], m.core_sample_indices_):
            row += ", DIFFER from other"
        print(row, flush=True)


if __name__ == "__main__":
    main()
