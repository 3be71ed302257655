"""KorvDFrame cell-wise rewrites and derived columns, beside pandas where
both mean the same."""
import math
import random

import pytest

import korvanth as zk

nan = float("nan")
inf = float("inf")


def same(a, b):
    assert len(a) == len(b), (a, b)
    for x, y in zip(a, b):
        assert (isinstance(y, float) and math.isnan(y) and math.isnan(x)) or (x == y and (
            not isinstance(y, float) or y != 0 or math.copysign(1, x) == math.copysign(1, y))), (a, b)


def one(values, method, *args, out=None):
    f = getattr(zk.KorvDFrame({"c": values}), method)("c", *args) if method not in ("abs", "round") else \
        getattr(zk.KorvDFrame({"c": values}), method)(*args)
    return f.column(out or "c")


@pytest.mark.parametrize("decimals,values,want", [
    (0, [2.5, -2.5, 0.5, 1.5], [3.0, -3.0, 1.0, 2.0]),
    (2, [0.125, 1.005], [0.13, 1.0]),
    (3, [3.14159], [3.142]),
    (-1, [25.0, -25.0, 123.4567], [30.0, -30.0, 120.0]),
    (-2, [150.0, 149.0], [200.0, 100.0]),
    # past the factor's range: digits that fine do not exist, or every value rounds to a signed zero
    (400, [1.25, -3.0, 0.0, 1e300], [1.25, -3.0, 0.0, 1e300]),
    (300, [1e10, 0.1], [1e10, 0.1]),
    (-400, [1.25, -3.0, 1e300], [0.0, -0.0, 0.0]),
    (0, [nan, inf], [nan, inf]),
])
def test_round(decimals, values, want):
    same(one(values, "round", decimals), want)


def test_abs_replace_map():
    f = zk.KorvDFrame({"n": [-3.0, -0.0, nan], "t": ["a", "b", "c"], "b": [True, False, True]})
    a = f.abs()
    same(a.column("n"), [3.0, 0.0, nan])
    assert a.column("t") == ["a", "b", "c"] and a.column("b") == [True, False, True]
    same(zk.KorvDFrame({"c": [2.0, -0.0, nan]}).replace("c", 0, 9.0).column("c"), [2.0, 9.0, nan])
    same(zk.KorvDFrame({"c": [2.0, 1.0]}).replace("c", "2", "x").column("c"), [nan, 1.0])
    same(zk.KorvDFrame({"c": [2.0]}).replace("c", True, 5.0).column("c"), [2.0])
    t = zk.KorvDFrame({"c": ["a", "x", "X"]}).replace("c", "x", True)
    assert t.column("c") == ["a", "true", "X"]
    assert zk.KorvDFrame({"c": [True, False]}).replace("c", 1, True).column("c") == [True, True]
    m = zk.KorvDFrame({"c": [1.0, 2.5, nan]}).map_values("c", {"1": "one", "": "none"})
    assert m.column("c") == ["one", "2.5", "none"]
    assert zk.KorvDFrame({"c": [1.0, 2.5, nan]}).map("c", {}).column("c") == ["1", "2.5", ""]
    with pytest.raises(TypeError, match="mapping"):
        zk.KorvDFrame({"c": [1.0]}).map("c", {"1": 2})


def test_where_and_mask():
    f = zk.KorvDFrame({"v": [1.0, 2.0, 3.0, 4.0], "c": [True, False, True, False], "t": ["a", "b", "c", "d"]})
    same(f.where_col("v", "c", "no").column("v"), [1.0, nan, 3.0, nan])
    same(f.mask_col("v", "c", 0).column("v"), [0.0, 2.0, 0.0, 4.0])
    assert f.where_col("t", "c", 3.0).column("t") == ["a", "3", "c", "3"]
    assert f.where_col("t", "c", nan).column("t")[1] == "NaN"
    with pytest.raises(ValueError, match="cond column must be boolean"):
        f.where_col("missing", "v", 0)
    with pytest.raises(KeyError, match="no column 'nope'"):
        f.mask_col("v", "nope", 0)


@pytest.mark.parametrize("method,values,want", [
    ("cumsum", [1.0, nan, 2.0], [1.0, nan, 3.0]),
    ("cumprod", [2.0, nan, 3.0], [2.0, nan, 6.0]),
    ("cummax", [1.0, 3.0, nan, 2.0], [1.0, 3.0, nan, 3.0]),
    ("cummin", [3.0, 1.0, 2.0], [3.0, 1.0, 1.0]),
    ("diff", [1.0, 4.0, nan, 2.0], [0.0, 3.0, nan, nan]),
    ("pct_change", [10.0, 11.0, 0.0, 5.0], [nan, 0.1, -1.0, nan]),
    ("rank", [10.0, nan, 20.0, 10.0], [1.5, nan, 3.0, 1.5]),
    ("normalize", [2.0, 4.0, nan], [0.0, 1.0, nan]),
    ("normalize", [5.0, 5.0], [0.0, 0.0]),
])
def test_derived(method, values, want):
    suffix = {"normalize": "norm"}.get(method, method)
    got = one(values, method, out="c_" + suffix)
    assert got == pytest.approx(want, nan_ok=True)


@pytest.mark.parametrize("p,want", [
    (1, [nan, 1.0, 2.0]), (-1, [2.0, 3.0, nan]), (0, [1.0, 2.0, 3.0]),
    (5, [nan] * 3), (2 ** 63 - 1, [nan] * 3), (-2 ** 63, [nan] * 3),
])
def test_shift(p, want):
    f = zk.KorvDFrame({"c": [1.0, 2.0, 3.0]}).shift("c", p)
    assert f.columns()[-1] == f"c_shift{p}"
    same(f.column(f"c_shift{p}"), want)


def test_bin_and_errors():
    f = zk.KorvDFrame({"c": [0.0, 5.0, 10.0, nan]})
    same(f.bin("c", 2).column("c_bin"), [0.0, 1.0, 1.0, nan])
    same(f.bin("c", 1).column("c_bin"), [0.0, 0.0, 0.0, nan])
    assert f.bin("c").column("c_bin")[2] == 9.0
    with pytest.raises(OverflowError):
        f.bin("c", -1)
    with pytest.raises(TypeError, match="periods"):
        f.shift("c", 1.5)
    with pytest.raises(KeyError, match="no column 'x'"):
        f.cumsum("x")


def test_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    rnd = random.Random(4)
    v = [round(rnd.uniform(-5, 5), 1) if rnd.random() > 0.1 else nan for _ in range(500)]
    f, s = zk.KorvDFrame({"c": v}), pd.Series(v)
    assert f.cumsum("c").column("c_cumsum") == pytest.approx(list(s.cumsum()), nan_ok=True)
    assert f.cummax("c").column("c_cummax") == pytest.approx(list(s.cummax()), nan_ok=True)
    assert f.shift("c", 3).column("c_shift3") == pytest.approx(list(s.shift(3)), nan_ok=True)
    assert f.rank("c").column("c_rank") == pytest.approx(list(s.rank()), nan_ok=True)
    assert f.abs().column("c") == pytest.approx(list(s.abs()), nan_ok=True)


def test_nlargest_nsmallest_sample():
    f = zk.KorvDFrame({"v": [3.0, 9.0, 1.0, 9.0], "i": [0.0, 1.0, 2.0, 3.0]})
    assert f.nlargest("v", 1).column("i") == [1.0]
    assert f.nlargest("v", 10).column("i") == [1.0, 3.0, 0.0, 2.0]
    assert f.top_k("v", 2).column("i") == [1.0, 3.0]
    assert f.nsmallest("v", 2).column("v") == [1.0, 3.0]
    assert f.bottom_k("v", 0).columns() == ["v", "i"] and f.bottom_k("v", 0).shape[0] == 0
    assert zk.KorvDFrame({"b": [False, True]}).nlargest("b", 1).column("b") == [True]
    assert zk.KorvDFrame({"v": [nan, 2.0, 1.0]}).nlargest("v", 2).column("v") == [2.0, 1.0]
    big = zk.KorvDFrame({"r": [float(i) for i in range(100)]})
    a, b = big.sample(5, seed=7).column("r"), big.sample(5, seed=7).column("r")
    assert a == b and a == sorted(a) and len(set(a)) == 5
    assert big.sample(500).column("r") == [float(i) for i in range(100)]
    assert big.sample(0).shape[0] == 0


def test_agg_and_with_columns():
    f = zk.KorvDFrame({"a": [1.0, 2.0], "b": [nan, 1.0], "c": [2.0, 4.0], "e": [nan, nan]})
    r = f.agg({"a": "sum", "b": "count", "c": "mean"})
    # a missing value is not counted
    assert {n: r.column(n) for n in r.columns()} == {"a": [3.0], "b": [1.0], "c": [3.0]}
    assert f.aggregate({}).columns() == [] and f.aggregate({}).shape[0] == 1
    same(f.agg({"e": "max"}).column("e"), [nan])      # no numbers: no maximum
    with pytest.raises(ValueError, match="expected one of count/sum/min/max/mean/avg"):
        f.agg({"a": "median"})
    with pytest.raises(KeyError, match="no column 'z'"):
        f.agg({"z": "sum"})
    base = zk.KorvDFrame({"a": [1.0, 2.0], "b": [0.0, 0.0], "c": [5.0, 6.0]})
    w = base.with_columns({"b": [1, 2], "d": ["x", "y"]})
    assert w.columns() == ["a", "b", "c", "d"] and w.shape[0] == 2
    assert w.column("b") == [1.0, 2.0] and w.column("d") == ["x", "y"]
    with pytest.raises(ValueError, match="^column 'd' has 3 values, the frame has 2 rows$"):
        base.with_columns({"b": [1, 2], "d": ["x", "y", "z"]})
    with pytest.raises(TypeError):
        f.with_columns({"a": "xyz"})


@pytest.mark.parametrize("values,dtype,want", [
    ([1.0, 2.5, nan], "str", ["1", "2.5", ""]),
    (["1", "2.5", ""], "float", [1.0, 2.5, nan]),
    ([0.0, -0.0, 2.0, nan], "bool", [False, False, True, True]),
    (["0", "yes", ""], "boolean", [False, True, True]),
    ([True, False], "float64", [1.0, 0.0]),
    ([True, False], "string", ["true", "false"]),
    (["a", "b"], "object", ["a", "b"]),
    (["3", "x"], "numeric", [3.0, nan]),
])
def test_astype(values, dtype, want):
    f = zk.KorvDFrame({"a": [1.0] * len(values), "c": values, "z": [0.0] * len(values)}).astype("c", dtype)
    assert f.columns() == ["a", "c", "z"]
    same(f.column("c"), want)


def test_astype_errors():
    f = zk.KorvDFrame({"c": [1.0]})
    with pytest.raises(ValueError, match=r"^unsupported dtype 'Float', expected float/str/bool$"):
        f.astype("c", "Float")
    with pytest.raises(KeyError, match="no column 'x'"):
        f.astype("x", "Float")
    pd = pytest.importorskip("pandas")
    v = [0.0, 1.5, nan, -2.0]
    assert zk.KorvDFrame({"c": v}).astype("c", "bool").column("c") == list(pd.Series(v).astype(bool))
