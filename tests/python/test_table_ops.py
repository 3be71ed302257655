"""Table grouping, summary, combination, filters, sorting, column transforms
and chart inputs, with pandas beside where both mean the same thing."""
import math

import pytest

import korvanth as zk

nan = float("nan")


def cols(t):
    return {n: t.column(n) for n in t.columns()}


def same(a, b):
    assert len(a) == len(b), (a, b)
    for x, y in zip(a, b):
        if isinstance(x, float) and math.isnan(x):
            assert isinstance(y, float) and math.isnan(y), (a, b)
        else:
            assert x == y, (a, b)


# ---- grouping and reshaping ----------------------------------------------------

KCV = {"k": ["A", "A", "B"], "c": ["x", "y", "x"], "v": [1, 2, 3]}


def test_pivot_and_grouped_bar_worked_example():
    t = zk.Table(KCV)
    p = t.pivot("k", "c", "v")
    assert p.columns() == ["k", "x", "y"] and p.nrows == 2
    assert cols(p) == {"k": ["A", "B"], "x": [1.0, 3.0], "y": [2.0, 0.0]}
    assert t.to_grouped_bar("k", "c", "v") == {
        "category_labels": ["A", "B"], "values": [1.0, 3.0, 2.0, 0.0], "series_names": ["x", "y"]}
    assert list(t.to_grouped_bar("k", "c", "v")) == ["category_labels", "values", "series_names"]


@pytest.mark.parametrize("agg,values,want", [
    ("sum", [1, 2, 3, 4], 10.0),
    ("mean", [1, 2, 3, 4], 2.5),
    ("avg", [1, 2, 3, 4], 2.5),
    ("median", [1, 2, 3, 4], 2.5),
    ("median", [3, 1, 2], 2.0),
    ("median", [7], 7.0),
    ("median", [nan, 1, 3], 3.0),   # NaN sorts last: the middle of 1, 3, NaN
    ("min", [nan, nan], math.inf),
    ("max", [nan, nan], -math.inf),
    ("min", [3, nan, 1], 1.0),
    ("count", [nan, 1], 2.0),
    ("sum", [1, nan], nan),
])
def test_aggregation_words(agg, values, want):
    t = zk.Table({"g": ["a"] * len(values), "v": values})
    same(t.groupby_agg("g", "v", agg).column("v"), [want])


def test_unknown_aggregation_word_raises_naming_the_words():
    t = zk.Table(KCV)
    for call in (lambda: t.groupby_agg("k", "v", "Mean"), lambda: t.group_by_agg("k", "v", "std"),
                 lambda: t.pivot("k", "c", "v", "average"), lambda: t.to_grouped_bar("k", "c", "v", "")):
        with pytest.raises(ValueError, match="expected one of sum/avg/mean/min/max/count/median"):
            call()


def test_groupby_keys_order_and_missing_columns():
    t = zk.Table({"g": ["b", "a", "b", 2, "2", 2.5], "v": [1, 2, 3, 4, 5, 6]})
    g = t.groupby_agg("g", "v")
    # first appearance, Num 2 and Text "2" share a group
    assert cols(g) == {"g": ["b", "a", "2", "2.5"], "v": [4.0, 2.0, 9.0, 6.0]}
    assert cols(t.group_by_agg("g", "v")) == cols(g)
    with pytest.raises(KeyError, match="no column 'nope'"):
        t.groupby_agg("nope", "zzz")
    with pytest.raises(KeyError, match="no column 'zzz'"):
        t.groupby_agg("g", "zzz")
    with pytest.raises(TypeError, match="agg"):
        t.groupby_agg("g", "v", 3)
    e = zk.Table({"g": [], "v": []})
    assert cols(e.groupby_agg("g", "v")) == {"g": [], "v": []}
    assert cols(e.pivot("g", "g", "v")) == {"g": []}
    assert e.to_grouped_bar("g", "g", "v") == {"category_labels": [], "values": [], "series_names": []}


def test_same_name_for_both_columns_keeps_both_reachable():
    t = zk.Table({"a": ["x", "y", "x"]})
    g = t.groupby_agg("a", "a", "count")
    assert g.columns() == ["a", "a.1"]
    assert cols(g) == {"a": ["x", "y"], "a.1": [2.0, 1.0]}
    p = zk.Table({"k": ["r"], "c": ["k"], "v": [5]}).pivot("k", "c", "v")
    assert cols(p) == {"k": ["r"], "k.1": [5.0]}


def test_a_table_of_columns_of_unequal_length_is_refused():
    for columns, name, n, rows in [({"k": ["A", "B", "C"], "c": ["x", "x", "y"], "v": [1, 2]}, "v", 2, 3),
                                   ({"t": ["x"], "m": [1, "2"]}, "m", 2, 1), ({"a": [1, 2], "s": [5]}, "s", 1, 2),
                                   ({"a": [1], "b": [1, 2, 3]}, "b", 3, 1)]:
        with pytest.raises(ValueError, match=f"^column '{name}' has {n} values?, the table has {rows} rows?$"):
            zk.Table(columns)


def test_groupby_and_pivot_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    import random
    rnd = random.Random(3)
    data = {"k": [rnd.choice("abcde") for _ in range(300)], "c": [rnd.choice("xyz") for _ in range(300)],
            "v": [rnd.uniform(-5, 5) for _ in range(300)]}
    t, df = zk.Table(data), pd.DataFrame(data)
    for agg, pagg in (("sum", "sum"), ("mean", "mean"), ("min", "min"), ("max", "max"), ("count", "count"),
                      ("median", "median")):
        g = t.groupby_agg("k", "v", agg)
        want = df.groupby("k", sort=False)["v"].agg(pagg)
        assert g.column("k") == list(want.index)
        assert g.column("v") == pytest.approx(list(want.values), rel=1e-12)
        p = t.pivot("k", "c", "v", agg)
        wp = df.pivot_table(index="k", columns="c", values="v", aggfunc=pagg, sort=False).fillna(0.0)
        for c in p.columns()[1:]:
            assert p.column(c) == pytest.approx(list(wp.loc[p.column("k"), c]), rel=1e-12)


# ---- summary and combination ---------------------------------------------------

@pytest.mark.parametrize("column,want", [
    ([1, 2, 3, 4], [4.0, 2.5, 1.0, 4.0, 1.118033988749895]),
    ([7], [1.0, 7.0, 7.0, 7.0, 0.0]),
    ([True, False, True], [3.0, 0.6666666666666666, 0.0, 1.0, 0.4714045207910317]),
    ([1, nan, 3], [3.0, nan, 1.0, 3.0, nan]),
])
def test_describe_rows(column, want):
    d = zk.Table({"a": column}).describe()
    assert d.columns() == ["column", "count", "mean", "min", "max", "std"]
    same([d.column(n)[0] for n in d.columns()[1:]], want)
    assert d.column("column") == ["a"]


def test_describe_leaves_out_text_and_empty_columns():
    d = zk.Table({"t": ["x", "y"], "m": [1, "2"], "n": [2.0, 3.0]}).describe()
    assert d.column("column") == ["n"] and d.nrows == 1
    d = zk.Table({"e": [], "f": []}).describe()
    assert d.nrows == 0
    d = zk.Table({"t": ["x"]}).describe()
    assert d.nrows == 0 and d.columns() == ["column", "count", "mean", "min", "max", "std"]


def test_concat_fills_missing_columns_by_the_other_side_kind():
    a = zk.Table({"a": [1, 2], "b": ["p", "q"]})
    b = zk.Table({"b": ["r"], "c": [True]})
    c = a.concat(b)
    assert c.columns() == ["a", "b", "c"] and c.nrows == 3
    same(c.column("a"), [1.0, 2.0, nan])
    assert c.column("b") == ["p", "q", "r"] and c.column("c") == [False, False, True]
    assert cols(a.concat(a)) == {"a": [1.0, 2.0, 1.0, 2.0], "b": ["p", "q", "p", "q"]}


def test_join_inner_left_rename_and_key_texts():
    a = zk.Table({"k": [1, 2, 3], "v": ["a1", "a2", "a3"]})
    b = zk.Table({"k": ["2", "3", "3"], "v": [20, 30, 31], "w": [True, False, True]})
    j = a.join(b, "k")
    assert j.columns() == ["k", "v", "right_v", "w"]
    assert cols(j) == {"k": ["2", "3", "3"], "v": ["a2", "a3", "a3"], "right_v": [20.0, 30.0, 31.0],
                       "w": [True, False, True]}
    l = a.join(b, "k", how="left")
    assert l.column("k") == ["1", "2", "3", "3"]
    same(l.column("right_v"), [nan, 20.0, 30.0, 31.0])
    assert l.column("w") == [False, True, False, True]
    two = zk.Table({"k": ["x", "x"], "i": [1, 2]}).join(zk.Table({"k": ["x"] * 3, "j": [1, 2, 3]}), "k")
    assert two.column("i") == [1.0] * 3 + [2.0] * 3 and two.column("j") == [1.0, 2.0, 3.0] * 2
    empty_right = a.join(zk.Table({"k": [], "z": []}), "k", "left")
    assert empty_right.nrows == 3
    same(empty_right.column("z"), [nan] * 3)


@pytest.mark.parametrize("how", ["LEFT", "outer", "right", ""])
def test_join_unknown_how_raises(how):
    a = zk.Table({"k": [1]})
    with pytest.raises(ValueError, match="expected one of inner/left"):
        a.join(a, "k", how)


def test_join_errors():
    a = zk.Table({"k": [1, 2], "s": [5, nan]})
    with pytest.raises(KeyError, match="no column 'q'"):
        a.join(zk.Table({"q": [1]}), "q")
    with pytest.raises(TypeError, match="other"):
        a.join({"k": [1]}, "k")
    j = a.join(zk.Table({"k": [2, 1]}), "k")
    assert j.column("k") == ["1", "2"]
    same(j.column("s"), [5.0, nan])


def test_join_agrees_with_pandas():
    pd = pytest.importorskip("pandas")
    a = {"k": ["a", "b", "c", "b"], "x": [1.0, 2.0, 3.0, 4.0]}
    b = {"k": ["b", "c", "c", "d"], "y": [10.0, 20.0, 30.0, 40.0]}
    for how in ("inner", "left"):
        j = zk.Table(a).join(zk.Table(b), "k", how)
        w = pd.DataFrame(a).merge(pd.DataFrame(b), on="k", how=how).fillna(-1.0)
        got = list(zip(j.column("k"), j.column("x"), [-1.0 if math.isnan(y) else y for y in j.column("y")]))
        want = list(zip(w["k"], w["x"], w["y"]))
        # rows follow the left rows here; pandas' inner join groups them by key
        assert (got if how == "left" else sorted(got)) == (want if how == "left" else sorted(want))


# ---- filters and sorting -------------------------------------------------------

MIX = {"v": [2, "2", 2.0000000001, "2.0", 2.5, "2.5", True, "true", 1]}


@pytest.mark.parametrize("value,kept", [
    (2, [0, 1, 2]), (2.5, [4, 5]), ("2.0", [3]), (True, [6, 7]), (1, [8]),
])
def test_filter_eq_compares_texts(value, kept):
    t = zk.Table(MIX)
    assert t.filter_eq("v", value).column("v") == [t.column("v")[i] for i in kept]


@pytest.mark.parametrize("method,value,want", [
    ("filter_gt", 9, ["10"]), ("filter_gt", 0, ["10", 3.0]), ("filter_ge", 0, ["w", "10", 3.0]),
    ("filter_lt", 3, ["w"]), ("filter_le", 3, ["w", 3.0]), ("filter_lt", nan, []),
])
def test_comparison_filters(method, value, want):
    t = zk.Table({"v": ["w", "10", 3, nan]})
    assert getattr(t, method)("v", value).column("v") == want


def test_filter_in_and_errors():
    t = zk.Table({"v": [1, "1", "a", 2]})
    assert t.filter_in("v", ["1", "a"]).column("v") == [1.0, "1", "a"]
    assert t.filter_in("v", []).nrows == 0
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        t.filter_in("v", "1")
    with pytest.raises(TypeError, match="argument 'value': Table cells must be int, float, str or bool"):
        t.filter_eq("v", None)
    with pytest.raises(KeyError, match="no column 'x'"):
        t.filter_gt("x", 1)


MIXED_CELLS = {"v": [1, 1.0, 2.5, "1", "1.0", "x", nan, float("inf"), True, False, "True", "true", "", "nan",
                     "None", 0, -0.0, 1e20, "é", 2.0000000001]}


@pytest.mark.parametrize("values", [
    ["1"], ["1.0"], ["nan", "NaN"], ["true", "True"], [""], ["None"], ["x", "x", "1"],
    ["0", "-0", "1e20", "100000000000000000000"], ["é", "e"], ["2", "2.5", "inf"],
])
def test_filter_in_keeps_the_rows_filter_eq_keeps(values):
    # Membership compares each cell's text byte for byte, as filter_eq does;
    # a listed text twice changes nothing.
    t = zk.Table(dict(MIXED_CELLS, r=list(range(len(MIXED_CELLS["v"])))))
    kept = {r for v in values for r in t.filter_eq("v", v).column("r")}
    got = t.filter_in("v", values)
    assert got.column("r") == sorted(kept)
    same(got.column("v"), [MIXED_CELLS["v"][int(r)] for r in sorted(kept)])


def test_sort_stable_reverse_nan_last_and_top_n():
    t = zk.Table({"k": [2, 1, 2, nan], "r": ["r0", "r1", "r2", "r3"]})
    assert t.sort_by("k").column("r") == ["r1", "r0", "r2", "r3"]
    assert t.sort_by("k", desc=True).column("r") == ["r3", "r2", "r0", "r1"]
    assert t.sort("k").column("r") == t.sort_by("k").column("r")
    assert zk.Table({"b": [True, False]}).sort_by("b").column("b") == [False, True]
    u = zk.Table({"k": [5, 9, 1, 7]})
    assert u.top_n("k", 3).column("k") == [9.0, 7.0, 5.0]
    assert u.top_n("k", 0).nrows == 0 and u.top_n("k", 10).column("k") == [9.0, 7.0, 5.0, 1.0]
    with pytest.raises(OverflowError):
        u.top_n("k", -1)
    texts = zk.Table({"k": [3, 1], "s": ["a", ""]}).sort_by("k")
    assert texts.column("s") == ["", "a"]


# ---- column transforms ---------------------------------------------------------

@pytest.mark.parametrize("call,name,want", [
    (lambda t: t.rolling_mean("a", 2), "a_rolling2", [1.0, 1.5, 2.5, 3.5]),
    (lambda t: t.rolling_mean("a", 0), "a_rolling1", [1.0, 2.0, 3.0, 4.0]),
    (lambda t: t.rolling_mean("a", 9), "a_rolling9", [1.0, 1.5, 2.0, 2.5]),
    (lambda t: t.cumsum("a"), "a_cumsum", [1.0, 3.0, 6.0, 10.0]),
    (lambda t: t.rank("a", desc=True), "a_rank", [4.0, 3.0, 2.0, 1.0]),
    (lambda t: t.with_column("c", "div", "a", 0), "c", [0.0] * 4),
    (lambda t: t.with_column("c", "add", "a", True), "c", [2.0, 3.0, 4.0, 5.0]),
    (lambda t: t.with_column("c", "mul", "a", "a"), "c", [1.0, 4.0, 9.0, 16.0]),
])
def test_transforms(call, name, want):
    r = call(zk.Table({"a": [1, 2, 3, 4]}))
    assert r.columns()[-1] == name and r.column(name) == want


def test_transform_edge_rules():
    assert zk.Table({"a": [2, 3, 0, 5]}).pct_change("a").column("a_pct_change") == [0.0, 0.5, -1.0, 0.0]
    assert zk.Table({"a": [10, 30, 20]}).rank("a").column("a_rank") == [1.0, 3.0, 2.0]
    assert zk.Table({"a": [5, 5]}).rank("a", True).column("a_rank") == [2.0, 1.0]
    assert zk.Table({"a": [1, 2, 3]}).zscore("a").column("a_zscore") == pytest.approx(
        [-1.224744871391589, 0.0, 1.224744871391589], rel=1e-15)
    assert zk.Table({"a": [5, 5, 5]}).zscore("a").column("a_zscore") == [0.0, 0.0, 0.0]
    t = zk.Table({"a": [1, 2]}).cumsum("a").cumsum("a")
    assert t.columns() == ["a", "a_cumsum"]
    d = zk.Table({"a": [1, 2], "b": [0, 0]}).with_column("a", "mul", "a", 2)
    assert d.columns() == ["a", "b"] and d.column("a") == [2.0, 4.0]
    with pytest.raises(ValueError, match=r"Table.with_column: unknown op 'pow', expected one of add/sub/mul/div"):
        zk.Table({"a": [1]}).with_column("c", "pow", "nope", 1)
    with pytest.raises(TypeError):
        zk.Table({"a": [1]}).with_column("c", "add", "a", "nope")


def test_transforms_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    import random
    rnd = random.Random(5)
    v = [rnd.uniform(-3, 3) for _ in range(200)]
    t, s = zk.Table({"a": v}), pd.Series(v)
    assert t.cumsum("a").column("a_cumsum") == pytest.approx(list(s.cumsum()), rel=1e-12)
    assert t.rolling_mean("a", 7).column("a_rolling7") == pytest.approx(
        list(s.rolling(7, min_periods=1).mean()), rel=1e-9)
    assert t.rank("a").column("a_rank") == list(s.rank(method="first"))
    assert t.zscore("a").column("a_zscore") == pytest.approx(list((s - s.mean()) / s.std(ddof=0)), rel=1e-9)


# ---- chart inputs and pipe -----------------------------------------------------

def test_chart_inputs_and_pipe():
    t = zk.Table({"x": [1.0, 2.5, True], "y": ["a", "b", "c"], "c": ["p", "q", "r"]})
    assert t.to_scatter("x", "y") == {"x": [1.0, 2.5, 1.0], "y": [0.0, 0.0, 0.0]}
    assert t.to_scatter("x", "x", None) == t.to_scatter("x", "x")
    assert t.to_scatter("x", "x", "x")["categories"] == ["1", "2.5", "true"]
    m = t.to_multiline("x", ["x", "x"])
    assert m == {"x_labels": ["1", "2.5", "true"], "series": [[1.0, 2.5, 1.0]] * 2, "series_names": ["x", "x"]}
    assert t.to_multiline("x", []) == {"x_labels": ["1", "2.5", "true"], "series": [], "series_names": []}
    with pytest.raises(KeyError, match="no column 'missing'"):
        t.to_multiline("x", ["x", "missing"])
    with pytest.raises(KeyError, match="no column 'nox'"):
        t.to_multiline("nox", ["missing"])
    assert t.pipe(len) == 3
    other = t.pipe(lambda u: u)
    assert other is not t and cols(other) == cols(t)
    with pytest.raises(TypeError):
        t.pipe(5)


def test_signatures():
    for name, sig in [("groupby_agg", '(group_col, value_col, agg="sum")'), ("join", '(other, on, how="inner")'),
                      ("top_n", "(col, n, desc=True)"), ("to_scatter", "(x_col, y_col, category_col=None)")]:
        assert getattr(zk.Table, name).__text_signature__ == "($self, " + sig[1:]
