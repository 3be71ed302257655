"""KorvDFrame pivot, crosstab, factorize, melt, qcut and interpolate."""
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
        assert (isinstance(y, float) and math.isnan(y) and math.isnan(x)) or x == y, (a, b)


def test_pivot_worked_example_and_words():
    f = zk.KorvDFrame({"i": ["a", "a", "b"], "c": ["x", "x", "y"], "v": [1.0, 3.0, 5.0]})
    p = f.pivot("i", "c", "v")
    assert p.columns() == ["i", "x", "y"] and p.column("i") == ["a", "b"]
    same(p.column("x"), [2.0, nan])
    same(p.column("y"), [nan, 5.0])
    same(f.pivot("i", "c", "v", "count").column("x"), [2.0, nan])
    same(f.pivot("i", "c", "v", "max").column("x"), [3.0, nan])
    for word in ("median", "Sum", ""):
        with pytest.raises(ValueError, match="expected one of mean/sum/count/min/max"):
            f.pivot("i", "c", "v", word)
    with pytest.raises(KeyError, match="no column 'q'"):
        f.pivot("q", "zz", "v")
    allnan = zk.KorvDFrame({"i": ["a"], "c": ["x"], "v": [nan]}).pivot("i", "c", "v", "min")
    same(allnan.column("x"), [nan])
    clash = zk.KorvDFrame({"i": ["a"], "c": ["i"], "v": [1.0]}).pivot("i", "c", "v")
    assert clash.columns() == ["i", "i.1"]


def test_crosstab_and_factorize():
    f = zk.KorvDFrame({"r": ["a", "b", "a"], "c": ["z", "a", "z"], "n": [1.0, nan, 1.0], "b": [True, False, True]})
    assert cols(f.crosstab("r", "c")) == {"r": ["a", "b"], "z": [2.0, 0.0], "a": [0.0, 1.0]}
    assert f.factorize("n") == ([0, 1, 0], ["1", ""])
    assert f.factorize("b") == ([0, 1, 0], ["true", "false"])
    assert zk.KorvDFrame({"t": ["b", "a", "b", ""]}).factorize("t") == ([0, 1, 0, 2], ["b", "a", ""])
    assert zk.KorvDFrame({"r": [], "c": []}).crosstab("r", "c").columns() == ["r"]


def test_melt_kinds_clashes_and_errors():
    f = zk.KorvDFrame({"id": ["a", "b"], "x": [1.0, 2.0], "y": [3.0, 4.0], "t": ["p", "q"]})
    m = f.melt(["id"], ["x", "y"])
    assert cols(m) == {"id": ["a", "b", "a", "b"], "variable": ["x", "x", "y", "y"], "value": [1.0, 2.0, 3.0, 4.0]}
    assert cols(f.unpivot(["id"], ["x", "y"])) == cols(m)
    assert f.melt(["id"], ["x", "t"]).column("value") == ["1", "2", "p", "q"]
    e = f.melt(["id"], [])
    assert e.columns() == ["id", "variable", "value"] and e.shape[0] == 0
    with pytest.raises(KeyError, match="no column 'nope'"):
        f.melt(["nope"], ["also_missing"])
    with pytest.raises(TypeError):
        f.melt("id", ["x"])
    v = zk.KorvDFrame({"variable": ["a"], "x": [1.0]}).melt(["variable"], ["x"])
    assert cols(v) == {"variable": ["a"], "variable.1": ["x"], "value": [1.0]}


def test_qcut_and_interpolate():
    f = zk.KorvDFrame({"v": [5.0, 1.0, 9.0, 3.0, 7.0, 2.0, 8.0, 4.0, 6.0, 10.0]})
    q = f.qcut("v", 4)
    by_value = [b for _, b in sorted(zip(q.column("v"), q.column("v_qbin")))]
    # Right-closed quartiles of 1..10 (edges 1, 3.25, 5.5, 7.75, 10), as pandas.qcut.
    assert by_value == [0, 0, 0, 1, 1, 2, 2, 3, 3, 3]
    with pytest.raises(ValueError, match="q must be at least 1"):
        f.qcut("v", 0)
    assert zk.KorvDFrame({"v": [1.0, 2.0, 3.0]}).qcut("v", 10).column("v_qbin") == [0.0, 4.0, 9.0]
    assert q.qcut("v").columns() == ["v", "v_qbin"]
    same(zk.KorvDFrame({"v": [nan, 1.0, nan, nan, 4.0, nan]}).interpolate("v").column("v"),
         [1.0, 1.0, 2.0, 3.0, 4.0, 4.0])
    same(zk.KorvDFrame({"v": [nan, nan]}).interpolate("v").column("v"), [nan, nan])
    t = zk.KorvDFrame({"a": ["x", "y"], "v": ["1", "3"]}).interpolate("v")
    assert t.columns() == ["a", "v"] and t.column("v") == [1.0, 3.0]


def test_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    rnd = random.Random(2)
    n = 5000
    data = {"i": [rnd.choice("abcdef") for _ in range(n)], "c": [rnd.choice("xyz") for _ in range(n)],
            "v": [rnd.uniform(0, 10) for _ in range(n)]}
    f, df = zk.KorvDFrame(data), pd.DataFrame(data)
    for agg in ("mean", "sum", "min", "max", "count"):
        p = f.pivot("i", "c", "v", agg)
        w = df.pivot_table(index="i", columns="c", values="v", aggfunc=agg, sort=False)
        for c in p.columns()[1:]:
            assert p.column(c) == pytest.approx(list(w.loc[p.column("i"), c]), rel=1e-9)
    ct = f.crosstab("i", "c")
    w = pd.crosstab(df["i"], df["c"])
    for c in ct.columns()[1:]:
        assert ct.column(c) == list(w.loc[ct.column("i"), c].astype(float))
    codes, uniques = f.factorize("i")
    pc, pu = pd.factorize(df["i"])
    assert codes == list(pc) and uniques == list(pu)
    m = f.melt(["i"], ["v"])
    assert m.column("value") == list(df.melt(id_vars=["i"], value_vars=["v"])["value"])
    s = [rnd.uniform(0, 1) if rnd.random() > 0.3 else nan for _ in range(300)]
    got = zk.KorvDFrame({"s": s}).interpolate("s").column("s")
    want = list(pd.Series(s).interpolate(limit_direction="both"))
    assert got == pytest.approx(want, rel=1e-12)


def test_align_update_combine_first_compare():
    a = zk.KorvDFrame({"x": [1.0, nan, 3.0], "t": ["p", "", "r"], "b": [True, False, True]})
    b = zk.KorvDFrame({"x": [9.0, 8.0], "t": ["", "q"], "b": [False, False], "y": [1.0, 2.0]})
    l, r = a.align(b)
    assert l.columns() == r.columns() == ["x", "t", "b", "y"]
    assert l.shape[0] == 3 and r.shape[0] == 2
    same(l.column("y"), [nan, nan, nan])
    u = a.update(b)
    assert u.columns() == ["x", "t", "b"]
    assert u.column("x") == [9.0, 8.0, 3.0] and u.column("t") == ["p", "q", "r"]
    assert u.column("b") == [True, False, True]          # Bool columns are never changed
    c = a.combine_first(b)
    assert c.column("x") == [1.0, 8.0, 3.0] and c.column("t") == ["p", "q", "r"]
    d = a.compare(zk.KorvDFrame({"x": [1.0, nan, 4.0], "t": ["p", "z", "r"], "b": [True, True, True]}))
    assert cols(d) == {"x": [False, False, True], "t": [False, True, False], "b": [False, True, False]}
    mixed = zk.KorvDFrame({"v": [1.0]}).compare(zk.KorvDFrame({"v": ["1"], "w": [2.0]}))
    assert mixed.columns() == ["v"]
    assert zk.KorvDFrame({"a": [1.0]}).compare(zk.KorvDFrame({"b": [1.0, 2.0]})).columns() == []
    with pytest.raises(TypeError, match="other"):
        a.update({"x": [1.0]})


def test_melt_repeats_every_kind_over_many_stretches():
    # Enough rows for several parallel stretches, with id and value columns
    # whose values stop (missing) part way.
    n = 150_000
    f = zk.KorvDFrame({"t": [f"r{i % 97}" for i in range(n)], "b": [i % 2 == 0 for i in range(n)],
                       "s": [float(i) for i in range(100_000)] + [nan] * 50_000, "x": [i * 0.5 for i in range(n)],
                       "y": [float(-i) for i in range(120_000)] + [nan] * 30_000})
    m = f.melt(["t", "b", "s"], ["x", "y"])
    assert len(m) == 2 * n and m.columns() == ["t", "b", "s", "variable", "value"]
    assert m.column("t") == [f"r{i % 97}" for i in range(n)] * 2
    assert m.column("b") == [i % 2 == 0 for i in range(n)] * 2
    same(m.column("s"), ([float(i) for i in range(100_000)] + [nan] * 50_000) * 2)
    assert m.column("variable") == ["x"] * n + ["y"] * n
    same(m.column("value"), [i * 0.5 for i in range(n)] + [float(-i) for i in range(120_000)] + [nan] * 30_000)


def qcut_against_pandas(f, col, values, q):
    """None when qcut answers pandas.qcut(labels=False) row for row, a
    refusal on both sides included; else what differs."""
    pd = pytest.importorskip("pandas")
    np = pytest.importorskip("numpy")
    try:
        want = pd.qcut(values, q, labels=False)
    except ValueError as e:
        assert "Bin edges must be unique" in str(e)
        with pytest.raises(ValueError, match="bin edges must be unique"):
            f.qcut(col, q)
        return None
    got = np.array(f.qcut(col, q).column(col + "_qbin"))
    same = (got == want) | (np.isnan(got) & np.isnan(want))
    return None if same.all() else [(v, g, w) for v, g, w, s in zip(values, got, want, same) if not s][:4]


def test_qcut_of_tips_with_missing_values_matches_pandas():
    np = pytest.importorskip("numpy")
    px_data = pytest.importorskip("plotly.data")
    tips = px_data.tips()["tip"].to_numpy(dtype=float)
    tips[0:240:6] = nan
    assert np.isnan(tips).sum() == 40
    f = zk.KorvDFrame({"tip": tips.tolist()})
    wrong = {q: d for q in range(2, 11) if (d := qcut_against_pandas(f, "tip", tips, q))}
    assert not wrong, wrong
    # A bin is a function of the value: the tips of exactly 2.0 share one,
    # and the missing rows take none.
    b = np.array(f.qcut("tip", 4).column("tip_qbin"))
    assert len(set(b[tips == 2.0])) == 1 and np.isnan(b[np.isnan(tips)]).all()
    # The deciles repeat the edge 2.0, which pandas refuses: so does qcut, naming it.
    with pytest.raises(ValueError, match=r"column 'tip' at q=10 repeat 2\.00 \(edges 1\.00, "):
        f.qcut("tip", 10)


@pytest.mark.parametrize("values,q", [
    ([5.0, 5.0, 5.0], 1),                       # one bin of a constant column: edges 5, 5 and no repeat
    ([5.0, 5.0, 5.0], 2),                       # refused
    ([1.0, 2.0, 3.0], 10),                      # more bins than values: the bins skip
    ([3.0, nan, 1.0, 2.0, 2.0, nan], 3),
    ([x * 1e-300 for x in (5.1, 4.9, 4.7, 4.6, 5.0, 5.4, 4.6, 5.0)], 4),
    ([x * 1e300 for x in (5.1, 4.9, 4.7, 4.6, 5.0, 5.4, 4.6, 5.0)], 4),
])
def test_qcut_edge_cases_match_pandas(values, q):
    f = zk.KorvDFrame({"v": values})
    assert qcut_against_pandas(f, "v", values, q) is None


@pytest.mark.parametrize("values,q", [([-9e307, 9e307], 2), ([-9e307, 9e307, 0.0, 1.0, -1e300], 3),
                                      ([-1.7e308, 1.7e308, 5.0, 1e308, -1e308, 0.0], 4)])
def test_qcut_of_quantiles_past_the_largest_double(values, q):
    # Neighbours further apart than the largest double interpolate at half
    # scale: the bins of the values halved, where pandas' quantile overflows
    # (it puts -9e307 and 9e307 both in bin 1).
    f = zk.KorvDFrame({"v": values})
    pd = pytest.importorskip("pandas")
    want = pd.qcut([v / 2 for v in values], q, labels=False).tolist()
    assert f.qcut("v", q).column("v_qbin") == want


def test_qcut_refuses_what_it_cannot_bin():
    with pytest.raises(ValueError, match=r"qcut: row 1 of column 'v' is -Infinity"):
        zk.KorvDFrame({"v": [1.0, -math.inf, 2.0]}).qcut("v", 2)
    with pytest.raises(ValueError, match="q must be at least 1"):
        zk.KorvDFrame({"v": [1.0, 2.0]}).qcut("v", 0)
    # No number at all: every row missing, no edge to place one against.
    same(zk.KorvDFrame({"v": ["a", "b"]}).qcut("v", 3).column("v_qbin"), [nan, nan])


@pytest.mark.parametrize("q", [True, False])
def test_qcut_refuses_a_bool_q_as_pandas_does(q):
    pd = pytest.importorskip("pandas")
    f = zk.KorvDFrame({"v": [1.0, 2.0, 3.0, 4.0]})
    with pytest.raises(TypeError):
        pd.qcut([1.0, 2.0, 3.0, 4.0], q)
    with pytest.raises(TypeError, match=f"^argument 'q': a bool \\({q}\\) is not a number of quantiles"):
        f.qcut("v", q)
    with pytest.raises(TypeError, match="argument 'q'"):
        f.qcut("v", q=q)
