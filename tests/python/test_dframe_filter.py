"""Row masks, row filters and missing values, beside pandas where they agree."""
import math
import random

import pytest

import korvanth as k

NAN = float("nan")


def nums(df, c):
    return ["nan" if math.isnan(v) else v for v in df.column_f64(c)]


def test_isna_notna():
    df = k.KorvDFrame({"n": [1, NAN], "t": ["a", ""], "b": [True, False], "s": [" ", "x"]})
    na = df.isna()
    assert na.columns() == ["n", "t", "b", "s"]
    assert na.values() == [[False, False, False, False], [True, True, False, False]]
    assert df.notna().values() == [[True, True, True, True], [False, False, True, True]]
    for alias in ("is_null", "isnull"):
        assert getattr(df, alias)().equals(na)
    for alias in ("is_not_null", "notnull"):
        assert getattr(df, alias)().equals(df.notna())
    assert k.KorvDFrame({"a": []}).isna().shape == (0, 1)


def test_isin():
    df = k.KorvDFrame({"x": [1.0, 1.5, NAN], "b": [True, False, True], "t": ["a", "", "b"]})
    cases = [
        ("x", ["1"], [True, False, False]), ("x", ["1.5", ""], [False, True, True]),
        ("x", ["1.0"], [False, False, False]), ("x", [], [False, False, False]),
        ("b", ["True"], [False, False, False]), ("b", ["true"], [True, False, True]),
        ("t", ["", "b", "b"], [False, True, True]),
    ]
    for col, vals, want in cases:
        assert df.isin(col, vals) == want and df.is_in(col, vals) == want
    for bad in ("1", [1, 2], {"1"}):
        with pytest.raises(TypeError, match="values"):
            df.isin("x", bad)
    with pytest.raises(KeyError, match="no column 'q'"):
        df.isin("q", [])


def test_duplicated_and_drop_duplicates():
    df = k.KorvDFrame({"n": [1, 1, 2, 1], "s": ["a", "a", "a", "a"]})
    cases = [(None, [False, True, False, True]), (["s"], [False, True, True, True]), ([], [False, True, True, True])]
    for subset, want in cases:
        assert df.duplicated(subset) == want and df.is_duplicated(subset=subset) == want
        kept = [i for i, d in enumerate(want) if not d]
        assert df.drop_duplicates(subset).column("n") == [df.column("n")[i] for i in kept]
        assert df.dedupe(subset).equals(df.drop_duplicates(subset))
    # -0.0 is the key 0.0; two NaNs of the same bits are one key.
    z = k.KorvDFrame({"v": [0.0, -0.0, NAN, NAN]})
    assert z.duplicated() == [False, True, False, True]
    with pytest.raises(TypeError, match="subset"):
        df.duplicated("s")
    with pytest.raises(KeyError, match="no column 'q'"):
        df.drop_duplicates(["s", "q"])


def test_equals():
    df = k.KorvDFrame({"a": [1, NAN], "b": ["x", "y"]})
    cases = [
        (df.copy(), True),
        (df.select(["b", "a"]), False),
        (k.KorvDFrame({"a": [1, NAN], "b": ["x", "y"]}), True),
        (k.KorvDFrame({"a": ["1", ""], "b": ["x", "y"]}), True),
        (k.KorvDFrame({"a": [1, NAN], "b": ["x", "z"]}), False),
        (k.KorvDFrame({"a": [1, NAN, 3], "b": ["x", "y", "z"]}), False),
        (k.KorvDFrame({"a": [-0.0 + 1, NAN], "b": ["x", "y"]}), True),
    ]
    for other, want in cases:
        assert df.equals(other) is want
    assert k.KorvDFrame({"z": [0.0]}).equals(k.KorvDFrame({"z": [-0.0]}))
    with pytest.raises(TypeError, match="other"):
        df.equals(5)


def test_numeric_filters():
    df = k.KorvDFrame({"x": [0.5, 1, 2, 3, 3.5, NAN]})
    cases = [
        (df.between("x", 1, 3), [1, 2, 3]), (df.between("x", 3, 1), []),
        (df.filter_ge("x", 3), [3, 3.5]), (df.filter_gt("x", 3), [3.5]),
        (df.filter_le("x", 1), [0.5, 1]), (df.filter_lt("x", NAN), []), (df.filter_lt("x", True), [0.5]),
    ]
    for out, want in cases:
        assert df.columns() == out.columns() and nums(out, "x") == want
    t = k.KorvDFrame({"s": ["10", "abc", "7", ""], "b": [True, False, True, False]})
    assert t.filter_gt("s", 5).column("s") == ["10", "7"]
    assert t.filter_gt("b", 0).column("b") == [True, True]
    assert t.between("b", 0, 0).column("b") == [False, False]
    with pytest.raises(TypeError, match="value"):
        df.filter_gt("x", "5")
    with pytest.raises(TypeError, match="value"):
        df.filter_gt("nope", "5")
    with pytest.raises(KeyError, match="no column 'nope'"):
        df.filter_gt("nope", 5)
    with pytest.raises(TypeError, match="lo"):
        df.between("x", None, 1)


def test_equality_and_membership_filters():
    df = k.KorvDFrame({"x": [1.0, 2.5, NAN], "b": [True, False, True], "t": ["5", "x", ""]})
    cases = [
        ("x", 1, [0]), ("x", "1", [0]), ("x", 1.0, [0]), ("x", 2.5, [1]), ("x", "", [2]), ("x", True, []),
        ("x", NAN, []), ("b", True, [0, 2]), ("b", "true", [0, 2]), ("b", 1, []), ("t", 5, [0]), ("t", 5.0, [0]),
    ]
    for col, v, rows in cases:
        got = df.filter_eq(col, v).column("t")
        assert got == [df.column("t")[i] for i in rows], (col, v)
        assert df.where_eq(col, v).column("t") == got
    assert nums(df.filter_in("x", ["1", "2.5"]), "x") == [1.0, 2.5]
    assert df.filter_in("x", []).shape == (0, 3)
    for bad in ([1, 2], "1"):
        with pytest.raises(TypeError, match="values"):
            df.filter_in("x", bad)
    with pytest.raises(TypeError, match="failed to extract enum PyCell"):
        df.filter_eq("x", None)


def test_dropna_and_fills():
    df = k.KorvDFrame({"a": [1, NAN, 3], "s": ["", "u", "v"]})
    cases = [(None, [2]), (["a"], [0, 2]), (["s"], [1, 2]), ([], [0, 1, 2])]
    for subset, rows in cases:
        assert df.dropna(subset).column("s") == [df.column("s")[i] for i in rows]
    with pytest.raises(TypeError, match="subset"):
        df.dropna("a")
    assert k.KorvDFrame({"s": [" "]}).dropna().shape == (1, 1)
    f0 = k.KorvDFrame({"a": [1, NAN], "s": ["", "u"]})
    assert f0.fillna(0).values() == [[1.0, ""], [0.0, "u"]]
    assert f0.fillna("z").values()[0][1] == "z" and math.isnan(f0.fillna("z").values()[1][0])
    assert f0.fillna(True).equals(f0)
    a = k.KorvDFrame({"a": [NAN, 1, NAN, NAN, 2, NAN], "t": ["", "a", "", "b", "", ""], "b": [True] * 6})
    assert nums(a.ffill("a"), "a") == ["nan", 1, 1, 1, 2, 2]
    assert nums(a.bfill("a"), "a") == [1, 1, 2, 2, 2, "nan"]
    assert a.ffill("t").column("t") == ["", "a", "a", "b", "b", "b"]
    assert a.bfill("t").column("t") == ["a", "a", "b", "b", "", ""]
    assert a.ffill("b").equals(a)
    with pytest.raises(KeyError, match="no column 'q'"):
        a.ffill("q")


def test_filters_agree_with_pandas():
    pd = pytest.importorskip("pandas")
    rng = random.Random(5)
    n = 80_000
    data = {"v": [rng.choice([float(rng.randint(0, 20)), NAN]) for _ in range(n)],
            "g": [rng.choice(["p", "q", "r", ""]) for _ in range(n)]}
    df = k.KorvDFrame(data)
    ref = pd.DataFrame(data)
    ref_g = ref.g.replace("", None)
    cases = [
        (df.between("v", 3, 9), ref[ref.v.between(3, 9)]),
        (df.filter_gt("v", 10), ref[ref.v > 10]),
        (df.filter_in("g", ["p", "r"]), ref[ref.g.isin(["p", "r"])]),
        (df.dropna(), ref[ref.v.notna() & ref_g.notna()]),
        (df.drop_duplicates(["v", "g"]), ref.drop_duplicates(["v", "g"])),
    ]
    for got, want in cases:
        assert len(got) == len(want)
        assert got.column("g") == list(want.g)
    assert df.duplicated(["g"]) == ref.duplicated(["g"]).tolist()
    filled = df.ffill("v").column("v")
    assert [x for x in filled if not math.isnan(x)] == [x for x in ref.v.ffill() if not math.isnan(x)]


def test_filters_gather_every_kind_across_blocks():
    # Several gather blocks, a block that keeps nothing, one that keeps
    # everything, and a column whose values stop (missing) part way.
    n = 70_000
    y = [(-1.0 if 16384 <= i < 32768 else 1.0 if 32768 <= i < 49152 else (i % 7) - 3.0) for i in range(n)]
    data = {"y": y, "i": [float(i) for i in range(n)], "t": [f"r{i}" for i in range(n)],
            "b": [i % 3 == 0 for i in range(n)],
            "short": [float(i) for i in range(40_000)] + [float("nan")] * (n - 40_000)}
    df = k.KorvDFrame(data)

    def expect(keep):
        rows = [i for i in range(n) if keep(y[i])]
        return {"i": [float(i) for i in rows], "t": [f"r{i}" for i in rows], "b": [i % 3 == 0 for i in rows],
                "short": [float(i) if i < 40_000 else "nan" for i in rows]}

    cases = [
        (df.filter_gt("y", 0.0), lambda v: v > 0.0),
        (df.filter_le("y", -1.0), lambda v: v <= -1.0),
        (df.between("y", -1.0, 1.0), lambda v: -1.0 <= v <= 1.0),
        (df.query("y > 0"), lambda v: v > 0),
        (df.filter_gt("y", 100.0), lambda v: False),
    ]
    for got, keep in cases:
        want = expect(keep)
        assert len(got) == len(want["i"]) and got.columns() == ["y", "i", "t", "b", "short"]
        assert got.column("i") == want["i"] and got.column("t") == want["t"] and got.column("b") == want["b"]
        assert nums(got, "short") == want["short"]
