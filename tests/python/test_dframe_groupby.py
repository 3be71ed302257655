"""KorvDFrame.groupby and its group-by object, side by side with pandas."""
import math
import random

import pytest

import korvanth as zk

nan = float("nan")


def cols(f):
    return {n: f.column(n) for n in f.columns()}


def same(a, b):
    assert len(a) == len(b), (a, b)
    for x, y in zip(a, b):
        assert (math.isnan(x) and math.isnan(y)) if isinstance(x, float) and math.isnan(x) else x == y, (a, b)


F = {"k": ["b", "a", "b", "a", "c"], "v": [1.0, 2.0, 3.0, nan, nan], "t": ["x", "y", "z", "w", "q"]}


@pytest.mark.parametrize("method,want", [
    ("sum", [4.0, 2.0, 0.0]),
    ("mean", [2.0, 2.0, nan]),  # nor a mean
    ("count", [2.0, 1.0, 0.0]),
    ("min", [1.0, 2.0, nan]),   # a group without values has no minimum
    ("max", [3.0, 2.0, nan]),
])
def test_aggregates_per_group_in_first_appearance_order(method, want):
    r = getattr(zk.KorvDFrame(F).groupby("k"), method)()
    assert r.columns() == ["k", "v"]          # the text column is left out
    assert r.column("k") == ["b", "a", "c"]
    same(r.column("v"), want)


def test_size_keys_and_aliases():
    f = zk.KorvDFrame({"k": ["a", "b", "a"], "n": [7.0, 2.5, 7.0]})
    assert cols(f.groupby("k").size()) == {"k": ["a", "b"], "size": [2.0, 1.0]}
    assert cols(f.group_by(["k"]).size()) == cols(f.groupby("k").size())
    # a Num key becomes a Text key column of number texts
    assert f.groupby("n").sum().column("n") == ["7", "2.5"]
    g = zk.KorvDFrame({"k": [1.0, 1.0000000001, nan, nan], "v": [1.0, 2.0, 3.0, 4.0]}).groupby("k").sum()
    assert cols(g) == {"k": ["1", ""], "v": [3.0, 7.0]}


def test_multi_key_groups_compare_values_not_texts():
    # 1 and 1.0000000001 share a text but are two keys; -0.0 is the key 0.0.
    f = zk.KorvDFrame({"a": [0.0, -0.0, 0.0, 1.0, 1.0000000001], "b": ["x"] * 5, "v": [1.0, 2.0, 3.0, 4.0, 5.0]})
    r = f.groupby(["a", "b"]).sum()
    assert cols(r) == {"a": ["0", "1", "1"], "b": ["x", "x", "x"], "v": [6.0, 4.0, 5.0]}


def test_infinite_values_are_values():
    f = zk.KorvDFrame({"k": ["a", "a"], "v": [math.inf, -math.inf]})
    assert f.groupby("k").min().column("v") == [-math.inf]
    assert f.groupby("k").max().column("v") == [math.inf]


def test_agg_transform_and_row_selection():
    f = zk.KorvDFrame({"k": ["a", "b", "a", "a", "b"], "x": [1.0, 5.0, 3.0, 8.0, 7.0], "s": ["1", "2", "3", "4", "5"]})
    g = f.groupby("k")
    r = g.agg({"x": "std", "s": "sum"})
    assert r.columns() == ["k", "x", "s"]
    assert r.column("x") == pytest.approx([math.sqrt(26 / 3), 1.0])   # population deviation, divisor n
    assert r.column("s") == [8.0, 7.0]                               # numerals of a text column
    assert g.agg({}).columns() == ["k"]
    t = g.transform("x", "mean")
    assert t.columns() == ["k", "x", "s", "x_mean"]
    assert t.column("x_mean") == [4.0, 6.0, 4.0, 4.0, 6.0]
    assert t.groupby("k").transform("x", "mean").columns() == t.columns()
    assert g.transform("x", "count").column("x_count") == [3.0, 2.0, 3.0, 3.0, 2.0]
    rows = lambda fr: fr.column("x")
    assert rows(g.head(2)) == [1.0, 5.0, 3.0, 7.0]
    assert rows(g.tail(1)) == [8.0, 7.0]
    assert rows(g.nth(0)) == [1.0, 5.0]
    assert rows(g.nth(-1)) == [8.0, 7.0]
    assert rows(g.nth(2)) == [8.0]
    assert rows(g.nth(-4)) == []
    assert g.head(0).columns() == f.columns() and g.head(0).shape[0] == 0


@pytest.mark.parametrize("call,exc,match", [
    (lambda g: g.agg({"x": "median"}), ValueError, "expected one of mean/sum/min/max/count/std"),
    (lambda g: g.transform("x", "Mean"), ValueError, "expected one of mean/sum/min/max/count/std"),
    (lambda g: g.agg({"x": "sum", "nope": "sum"}), KeyError, "no column 'nope'"),
    (lambda g: g.transform("nope", "sum"), KeyError, "no column 'nope'"),
    (lambda g: g.agg(["x"]), TypeError, "spec"),
    (lambda g: g.head(-1), OverflowError, ""),
    (lambda g: g.nth(2 ** 63), OverflowError, ""),
])
def test_errors(call, exc, match):
    g = zk.KorvDFrame({"k": ["a"], "x": [1.0]}).groupby("k")
    with pytest.raises(exc, match=match):
        call(g)


def test_missing_key_raises_on_every_use_and_empty_keys_are_refused():
    g = zk.KorvDFrame({"k": ["a"]}).groupby("missing")
    for _ in range(2):
        with pytest.raises(KeyError, match="no column 'missing'"):
            g.sum()
    with pytest.raises(ValueError, match="at least one key"):
        zk.KorvDFrame({"k": ["a"]}).groupby([]).size()


def test_name_clashes_keep_every_column_reachable():
    f = zk.KorvDFrame({"size": ["a", "a", "b"], "v": [1.0, 2.0, 3.0]})
    assert cols(f.groupby("size").size()) == {"size": ["a", "b"], "size.1": [2.0, 1.0]}
    k = zk.KorvDFrame({"k": ["1", "1", "2"]}).groupby("k").agg({"k": "count"})
    assert cols(k) == {"k": ["1", "2"], "k.1": [2.0, 1.0]}


def test_agrees_with_pandas():
    pd = pytest.importorskip("pandas")
    rnd = random.Random(11)
    n = 20000  # past one chunk, so the pooled accumulation runs
    data = {"k": [rnd.choice("pqrstu") for _ in range(n)], "j": [rnd.choice("xy") for _ in range(n)],
            "v": [rnd.uniform(-9, 9) if rnd.random() > 0.1 else nan for _ in range(n)]}
    f, df = zk.KorvDFrame(data), pd.DataFrame(data)
    for method in ("sum", "mean", "min", "max", "count"):
        got = getattr(f.groupby(["k", "j"]), method)()
        want = getattr(df.groupby(["k", "j"], sort=False)["v"], method)().reset_index()
        assert got.column("k") == list(want["k"]) and got.column("j") == list(want["j"])
        assert got.column("v") == pytest.approx(list(want["v"]), rel=1e-9)
    assert f.groupby("k").size().column("size") == list(df.groupby("k", sort=False).size().astype(float))
    got = f.groupby("k").agg({"v": "std"}).column("v")
    assert got == pytest.approx(list(df.groupby("k", sort=False)["v"].std(ddof=0)), rel=1e-9)
    assert f.groupby("k").head(3).column("v") == pytest.approx(list(df.groupby("k").head(3)["v"]), nan_ok=True)
    tr = f.groupby("k").transform("v", "sum").column("v_sum")
    assert tr == pytest.approx(list(df.groupby("k")["v"].transform("sum")), rel=1e-9)
