"""Statistics over columns long enough to be split over the pool: the same
frame gives the same bits on every call and on every size of the pool, and
the values stay those of an exact reference.

The columns mix magnitudes (1e16 beside 1, 1e12 beside 1e-3), so a sum whose
additions are grouped differently comes out different in its last bits."""
import json
import math
import os
import struct
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import korvanth as zk

ROWS = 200_003  # not a multiple of any chunk length

# Builds the columns in a child process too: keep it self-contained.
DATA = r'''
import numpy as np
def columns(n):
    rng = np.random.default_rng(7)
    a = rng.normal(0, 1, n) * np.where(rng.random(n) < 0.5, 1e16, 1.0)
    b = rng.normal(0, 1, n) * np.where(rng.random(n) < 0.3, 1e12, 1e-3) + 0.25 * a
    c = 1e9 + rng.random(n)
    c[rng.random(n) < 0.01] = np.nan
    g = np.array(["k%d" % i for i in range(37)])[rng.integers(0, 37, n)]
    return {"a": a, "b": b, "c": c, "g": g}
'''
exec(DATA)


def frame_of(cols):
    return zk.KorvDFrame({k: list(v) for k, v in cols.items()})


def kmeans_inertia(cols):
    pts = np.column_stack([cols["a"][:60_000], cols["b"][:60_000]]).tolist()
    r = json.loads(zk._korv_call("ml_kmeans_fit_predict", json.dumps({"data": pts, "k": 4, "n_init": 1})))
    return [r["inertia"]]


# name -> the floats it gives for a frame (and the columns it was built from).
CASES = {
    "sum": lambda f, c: [f.sum("a"), f.sum("b")],
    "sum skipping NaN": lambda f, c: [f.sum("c")],
    "mean": lambda f, c: [f.mean("a"), f.mean("c")],
    "std": lambda f, c: [f.std("a"), f.std("b"), f.std("c")],
    "var": lambda f, c: [f.var("a"), f.var("c")],
    "sem": lambda f, c: [f.sem("b")],
    "skew": lambda f, c: [f.skew("a"), f.skew("b")],
    "kurt": lambda f, c: [f.kurt("a"), f.kurt("b")],
    "corr": lambda f, c: [f.corr("a", "b")],
    "cov": lambda f, c: [f.cov("a", "b")],
    "corr_matrix": lambda f, c: f.corr_matrix().column("a"),
    "describe": lambda f, c: [x for k in ("mean", "min", "max", "std") for x in f.describe().column(k)],
    "groupby sum": lambda f, c: f.groupby("g").sum().column("a"),
    "groupby mean": lambda f, c: f.groupby("g").mean().column("b"),
    "dataset stats": lambda f, c: (lambda s: [s.sum, s.mean, s.std_dev])(zk.Dataset.from_list(list(c["b"])).par_stats()),
    "kmeans inertia": lambda f, c: kmeans_inertia(c),
}


def bits(values):
    return [struct.pack("<d", float(v)).hex() for v in values]


@pytest.fixture(scope="module")
def cols():
    return columns(ROWS)


@pytest.fixture(scope="module")
def frame(cols):
    return frame_of(cols)


@pytest.mark.parametrize("name", list(CASES))
def test_same_bits_on_every_call(name, frame, cols):
    first = bits(CASES[name](frame, cols))
    for _ in range(20):
        assert bits(CASES[name](frame, cols)) == first


CHILD = DATA + r'''
import json, os, struct, sys
os.sched_setaffinity(0, set(json.loads(sys.argv[1])))
import korvanth as zk
sys.path.insert(0, sys.argv[2])
import test_dframe_reproducible as t
c = columns(t.ROWS)
f = t.frame_of(c)
print(json.dumps({name: t.bits(fn(f, c)) for name, fn in t.CASES.items()}))
'''


def test_same_bits_on_any_pool_size(frame, cols):
    cpus = sorted(os.sched_getaffinity(0))
    # The pool takes its size from the CPUs the process may run on.
    sizes = sorted({1, 2, min(4, len(cpus)), len(cpus)} & set(range(1, len(cpus) + 1)))
    if len(sizes) < 2:
        pytest.skip("one CPU only")
    here = {name: bits(fn(frame, cols)) for name, fn in CASES.items()}
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    for n in sizes:
        out = subprocess.run([sys.executable, "-c", CHILD, json.dumps(cpus[:n]), os.path.dirname(__file__)],
                             capture_output=True, text=True, env=env, timeout=600)
        assert out.returncode == 0, out.stderr
        there = json.loads(out.stdout)
        assert {k for k in here if there[k] != here[k]} == set(), f"{n} CPUs"


def fsum_mean(x):
    return math.fsum(x) / len(x)


def exact_ss(x):
    m = fsum_mean(x)
    return math.fsum((v - m) ** 2 for v in x)


def test_values_match_exact_references(frame, cols):
    a, b = cols["a"], cols["b"]
    c = cols["c"][~np.isnan(cols["c"])]
    pa = pd.Series(a)
    # A plain sum may lose up to about n·eps of the magnitudes it adds.
    tol_sum = lambda x: 1e-10 * math.fsum(abs(v) for v in x)
    rows = [
        (frame.sum("a"), math.fsum(a), tol_sum(a)),
        (frame.sum("c"), math.fsum(c), tol_sum(c)),
        (frame.mean("c"), fsum_mean(c), 1e-12 * 1e9),
        (frame.std("a"), math.sqrt(exact_ss(a) / (len(a) - 1)), 1e-10 * np.std(a)),
        (frame.std("c"), math.sqrt(exact_ss(c) / (len(c) - 1)), 1e-9 * np.std(c)),
        (frame.var("c"), exact_ss(c) / (len(c) - 1), 1e-9 * np.var(c)),
        (frame.cov("a", "b"), pa.cov(pd.Series(b)), 1e-9 * abs(pa.cov(pd.Series(b)))),
        (frame.corr("a", "b"), float(np.corrcoef(a, b)[0, 1]), 1e-10),
        (frame.skew("b"), pd.Series(b).skew(), 1e-8),
        (frame.kurt("a"), pa.kurt(), 1e-8),
    ]
    d = frame.describe()
    assert d.column("column") == ["a", "b", "c"]
    for k, x in enumerate((a, b, c)):
        rows.append((d.column("mean")[k], fsum_mean(x), 1e-10 * math.fsum(abs(v) for v in x) / len(x)))
        rows.append((d.column("std")[k], math.sqrt(exact_ss(x) / (len(x) - 1)), 1e-10 * np.std(x)))
        assert d.column("count")[k] == float(len(x))
        assert (d.column("min")[k], d.column("max")[k]) == (float(x.min()), float(x.max()))
    g = frame.groupby("g").sum()
    for key, got in zip(g.column("g"), g.column("a")):
        x = a[cols["g"] == key]
        rows.append((got, math.fsum(x), tol_sum(x)))
    for got, want, tol in rows:
        assert abs(got - want) <= tol, (got, want)


def one_pass(x):
    s = -0.0
    for v in x:
        s += v
    mean = s / len(x)
    dev = sq = 0.0
    for v in x:
        dev += v - mean
        sq += (v - mean) ** 2
    return s, math.sqrt(max(sq - dev * (dev / len(x)), 0.0) / (len(x) - 1))


# Up to one chunk (32,768 values for describe's kernels, 49,999 for sum) the
# statistics are those of a single pass in row order.
@pytest.mark.parametrize("n,what", [
    (4_096, "describe std"), (32_768, "describe std"), (4_096, "sum"), (49_999, "sum"),
])
def test_one_chunk_is_one_pass_in_order(n, what):
    x = columns(n)["a"]
    f = zk.KorvDFrame({"a": list(x)})
    s, std = one_pass(x)
    if what == "sum":
        assert bits([f.sum("a")]) == bits([s])
    else:
        assert bits(f.describe().column("std")) == bits([std])
