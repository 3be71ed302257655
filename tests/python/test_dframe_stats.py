"""KorvDFrame distinct values, moments, truth tests, correlations, describe
and get_dummies, beside pandas where both mean the same."""
import math
import random

import pytest

import korvanth as zk

nan = float("nan")


def cols(f):
    return {n: f.column(n) for n in f.columns()}


def test_unique_counts_and_mode():
    f = zk.KorvDFrame({"t": ["b", "a", "b", "", "a", "c"], "n": [1.0, 2.0, 1.0, nan, 2.0, 3.0]})
    assert f.unique("t") == ["b", "a", "", "c"] and f.nunique("t") == 4
    assert f.unique("n") == ["1", "2", "", "3"]
    vc = f.value_counts("t")
    assert cols(vc) == {"t": ["b", "a", "", "c"], "count": [2.0, 2.0, 1.0, 1.0]}
    assert cols(f.counts("t")) == cols(vc)
    assert f.mode("t") == ["b", "a"]
    assert zk.KorvDFrame({"e": []}).mode("e") == []
    # a column named "count" keeps its values reachable
    clash = zk.KorvDFrame({"count": ["x", "x"]}).value_counts("count")
    assert cols(clash) == {"count": ["x"], "count.1": [2.0]}
    with pytest.raises(KeyError, match="no column 'z'"):
        f.unique("z")


@pytest.mark.parametrize("method,values,want", [
    # too few values for the statistic: missing, as pandas has it
    ("sem", [1.0], math.nan),
    ("sem", [1.0, 2.0, 3.0, 4.0], math.sqrt(5 / 3) / 2),
    ("skew", [1.0, 2.0], math.nan),
    ("skew", [5.0, 5.0, 5.0], 0.0),
    ("kurt", [1.0, 2.0, 3.0], math.nan),
])
def test_moments_small_and_flat(method, values, want):
    assert getattr(zk.KorvDFrame({"c": values}), method)("c") == pytest.approx(want, rel=1e-15, nan_ok=True)


@pytest.mark.parametrize("values,any_,all_", [
    ([1.0, nan], True, True), ([0.0], False, False), ([-0.0], False, False), ([], False, True),
    ([0.0, nan], True, False), (["", "", "x"], True, False), (["0", "false"], True, True), ([True, False], True, False),
])
def test_truth_tests(values, any_, all_):
    f = zk.KorvDFrame({"c": values})
    assert f.any("c") is any_ and f.all("c") is all_


def test_correlation_rules():
    f = zk.KorvDFrame({"a": [1.0, 2.0, 3.0], "b": [2.0, 4.0, 7.0], "k": [5.0, 5.0, 5.0], "s": ["x", "y", "z"]})
    assert f.corr("a", "k") == 0.0                   # a constant column
    assert f.corr("a", "a") == pytest.approx(1.0)
    assert f.cov("a", "b") == pytest.approx(2.5)
    assert math.isnan(zk.KorvDFrame({"a": [1.0, nan], "b": [1.0, 2.0]}).corr("a", "b"))
    with pytest.raises(KeyError, match="no column 'x'"):
        f.corr("x", "y")
    m = f.corr_matrix()
    assert m.columns() == ["column", "a", "b", "k"] and m.column("column") == ["a", "b", "k"]
    assert m.column("k") == [0.0, 0.0, 1.0]
    w = f.corrwith(zk.KorvDFrame({"b": [1.0, 2.0, 3.0], "a": ["x", "y", "z"]}))
    assert w.column("column") == ["b"]   # "a" is text there


def test_describe_and_dummies():
    d = zk.KorvDFrame({"x": [1.0, 2.0, 3.0, 4.0], "t": ["a", "b", "c", "d"], "z": [nan] * 4}).describe()
    # A column with nothing in it keeps its row: count 0, the rest missing.
    got = cols(d)
    assert {n: v[0] for n, v in got.items()} == {"column": "x", "count": 4.0, "mean": 2.5, "min": 1.0, "max": 4.0,
                                                 "std": 1.2909944487358056}
    assert got["column"][1] == "z" and got["count"][1] == 0.0
    assert all(math.isnan(got[n][1]) for n in ("mean", "min", "max", "std"))
    assert zk.KorvDFrame({"t": ["a"]}).describe().columns() == ["column", "count", "mean", "min", "max", "std"]
    g = zk.KorvDFrame({"color": ["red", "blue", "red"]}).get_dummies("color")
    assert cols(g) == {"color": ["red", "blue", "red"], "color_red": [1.0, 0.0, 1.0], "color_blue": [0.0, 1.0, 0.0]}
    assert g.get_dummies("color").columns() == g.columns()
    n = zk.KorvDFrame({"n": [1.0, nan, 2.0]}).get_dummies("n")
    assert n.columns() == ["n", "n_1", "n_", "n_2"] and n.column("n_") == [0.0, 1.0, 0.0]


def test_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    rnd = random.Random(9)
    n = 60000
    data = {"a": [rnd.gauss(0, 1) for _ in range(n)], "b": [rnd.expovariate(1) for _ in range(n)],
            "c": [rnd.uniform(0, 1) for _ in range(n)]}
    f, df = zk.KorvDFrame(data), pd.DataFrame(data)
    for c in "abc":
        assert f.sem(c) == pytest.approx(df[c].sem(), rel=1e-9)
        assert f.skew(c) == pytest.approx(df[c].skew(), rel=1e-9)
        assert f.kurt(c) == pytest.approx(df[c].kurt(), rel=1e-9)
    assert f.corr("a", "b") == pytest.approx(df["a"].corr(df["b"]), rel=1e-9)
    assert f.cov("b", "c") == pytest.approx(df["b"].cov(df["c"]), rel=1e-9)
    m = f.corr_matrix()
    want = df.corr()
    for c in "abc":
        assert m.column(c) == pytest.approx(list(want[c]), rel=1e-9)
    d = f.describe()
    pdd = df.describe()
    for i, c in enumerate("abc"):
        for stat in ("count", "mean", "min", "max", "std"):
            assert d.column(stat)[i] == pytest.approx(pdd.loc[stat, c], rel=1e-9)
    t = [rnd.choice("pqr") for _ in range(1000)]
    vc = zk.KorvDFrame({"t": t}).value_counts("t")
    assert dict(zip(vc.column("t"), vc.column("count"))) == {k: float(v) for k, v in pd.Series(t).value_counts().items()}
