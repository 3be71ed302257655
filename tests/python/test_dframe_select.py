"""Column and row selection, the query language and sorting, beside pandas."""
import math
import random

import pytest

import korvanth as k


def frame():
    return k.KorvDFrame({"a": [1, 2, 3], "b": ["x", "y", "z"], "c": [True, False, True]})


def rows(df):
    return [[("nan" if isinstance(v, float) and math.isnan(v) else v) for v in r] for r in df.values()]


# --- column selection ------------------------------------------------------

def test_column_selection_cases():
    df = frame()
    cases = [
        (lambda d: d.select(["c", "a"]), ["c", "a"], 3),
        (lambda d: d.select([]), [], 3),
        (lambda d: d.select(["a", "a"]), ["a", "a"], 3),
        (lambda d: d.drop(["b", "zz"]), ["a", "c"], 3),
        (lambda d: d.drop(["a", "b", "c"]), [], 3),
        (lambda d: d.rename({"a": "x1", "q": "w"}), ["x1", "b", "c"], 3),
        (lambda d: d.assign("a", [9, 8, 7]), ["a", "b", "c"], 3),
        (lambda d: d.assign("z", [1, 2, 3]), ["a", "b", "c", "z"], 3),
        (lambda d: d.insert(0, "c", [0, 0, 0]), ["c", "a", "b"], 3),
        (lambda d: d.insert(99, "n", [0, 0, 0]), ["a", "b", "c", "n"], 3),
        (lambda d: d.select_dtypes("object"), ["b"], 3),
        (lambda d: d.select_dtypes("Float64"), [], 3),
        (lambda d: d.filter_columns("^[ab]"), ["a", "b"], 3),
        (lambda d: d.columns_like("c"), ["c"], 3),
    ]
    for op, names, n in cases:
        out = op(df)
        assert (out.columns(), len(out)) == (names, n)
    assert df.columns() == ["a", "b", "c"] and len(df) == 3  # receiver unchanged
    assert df.select(["a", "a"]).values() == [[1.0, 1.0], [2.0, 2.0], [3.0, 3.0]]
    assert df.insert(0, "c", [7, 8, 9]).column("c") == [7.0, 8.0, 9.0]
    # A frame without columns takes the new column's length.
    assert len(k.KorvDFrame({}).assign("z", [1, 2])) == 2 and len(df.select([]).insert(0, "z", [1])) == 1


def test_column_selection_errors():
    df = frame()
    cases = [
        (lambda: df.select("a"), TypeError, None),
        (lambda: df.select(["a", "zz"]), KeyError, "no column 'zz'"),
        (lambda: df.drop("a"), TypeError, None),
        (lambda: df.insert(-1, "n", [1]), OverflowError, None),
        (lambda: df.filter_columns("("), ValueError, "missing \\)"),
        (lambda: df.assign("n", "abc"), TypeError, "values"),
        # a column of another length would leave the frame inconsistent
        (lambda: df.assign("a", [9]), ValueError, "^column 'a' has 1 value, the frame has 3 rows$"),
        (lambda: df.assign("z", [1, 2, 3, 4]), ValueError, "^column 'z' has 4 values, the frame has 3 rows$"),
        (lambda: df.insert(99, "n", []), ValueError, "^column 'n' has 0 values, the frame has 3 rows$"),
        (lambda: df.rename(["a"]), TypeError, "mapping"),
        # Two columns under one name would lose one of them.
        (lambda: df.rename({"a": "b"}), ValueError, "rename would give two columns the name 'b'"),
        (lambda: df.rename({"a": "q", "b": "q"}), ValueError, "the name 'q'"),
    ]
    for call, exc, msg in cases:
        with pytest.raises(exc, match=msg):
            call()
    # Swapping names loses nothing and is allowed.
    sw = df.rename({"a": "b", "b": "a"})
    assert sw.columns() == ["b", "a", "c"] and sw.column("b") == [1.0, 2.0, 3.0]


# --- row selection ---------------------------------------------------------

def test_row_selection_cases():
    df = k.KorvDFrame({"i": [0, 1, 2, 3, 4]})
    cases = [
        (df.head(0), []), (df.head(2), [0, 1]), (df.head(10), [0, 1, 2, 3, 4]),
        (df.tail(2), [3, 4]), (df.tail(0), []),
        (df.take([2, 0, 2]), [2, 0, 2]), (df.take([-1]), [4]), (df.take([]), []),
    ]
    for out, want in cases:
        assert out.column("i") == [float(x) for x in want]
    assert df.iloc(-1) == {"i": 4.0} and df.row_at(0) == {"i": 0.0}
    for call, p in [(lambda: df.take([1, 5]), 5), (lambda: df.iloc(-6), -6), (lambda: df.row_at(5), 5)]:
        with pytest.raises(IndexError, match=f"^row index {p} out of range for a frame with 5 rows$"):
            call()
    assert k.KorvDFrame({}).take([]).shape == (0, 0)


def test_transpose():
    df = k.KorvDFrame({"a": [1, 2], "b": ["x", "y"]})
    t = df.transpose()
    assert t.columns() == ["field", "row0", "row1"] and t.values() == [["a", "1", "2"], ["b", "x", "y"]]
    t2 = df.T("b")
    assert t2.columns() == ["field", "x", "y"] and t2.values() == [["a", "1", "2"]]
    e = k.KorvDFrame({"a": [], "b": []}).transpose()
    assert e.columns() == ["field"] and e.column("field") == ["a", "b"]
    # Repeated labels, and a label "field", keep every row reachable.
    d = k.KorvDFrame({"k": ["p", "p", "field"], "v": [1, 2, 3]}).transpose(label_col="k")
    assert d.columns() == ["field", "p", "p.1", "field.1"] and d.values() == [["v", "1", "2", "3"]]
    with pytest.raises(KeyError, match="no column 'q'"):
        df.transpose("q")


# --- query -----------------------------------------------------------------

def query_frame():
    nan = float("nan")
    return k.KorvDFrame({"x": [1, nan, 3], "name": ["Bob", "", "bob"], "flag": [True, False, True]})


def test_query_keeps_rows():
    df = query_frame()
    cases = [
        ("x != 2", [0, 1, 2]), ("x > 0", [0, 2]), ("x == nan", []), ("x != nan", [0, 1, 2]),
        ("x < inf", [0, 2]), ("  x>=3  ", [2]), ("x<=1", [0]),
        ("name == ''", [1]), ("name == 'Bob'", [0]), ('name != "Bob"', [1, 2]),
        ("flag == True", [0, 2]), ("flag != True", [1]),
        ("x > 0 and flag == True", [0, 2]), ("x > 2 or name == ''", [1, 2]),
        ("x\u00a0>\u20031", [2]),  # Unicode white space around the operator
    ]
    x = df.column("x")
    for expr, keep in cases:
        out = df.query(expr)
        assert out.columns() == ["x", "name", "flag"], expr
        got = out.column("name")
        assert got == [df.column("name")[i] for i in keep], expr
        assert df.filter(expr).column("name") == got
    assert len(x) == 3


def test_query_errors():
    df = query_frame()
    cases = [
        ("", ValueError, "cannot parse query clause ''"),
        ("   ", ValueError, "cannot parse query clause ''"),
        ("unit price > 3", ValueError, "cannot parse query clause 'unit price > 3'"),
        ("name == 'salt and pepper'", ValueError, "invalid literal ''salt'"),
        ("x > 1 and x < 2 or x == 3", ValueError, "single combinator"),
        ("name == 'x or y' and x == 1", ValueError, "single combinator"),
        ("x > 1 AND x < 2", ValueError, "invalid literal '1 AND x < 2'"),
        ("x == 1 and ", ValueError, "cannot parse query clause ''"),
        ("x == 1 and", ValueError, "invalid literal '1 and'"),
        ("x =< 5", ValueError, "cannot parse query clause 'x =< 5'"),
        ("x < = 5", ValueError, "invalid literal '= 5'"),
        ("x === 5", ValueError, "invalid literal '= 5'"),
        ("name > 'a'", ValueError, "only ==/!= supported for column 'name'"),
        ("name == 5", ValueError, "type mismatch comparing column 'name'"),
        ("x > 'a'", ValueError, "type mismatch comparing column 'x'"),
        ("flag == true", ValueError, "invalid literal 'true'"),
        ("flag == 1", ValueError, "type mismatch comparing column 'flag'"),
        ("zz == 1", KeyError, "no column 'zz'"),
        # Every piece is parsed before any column is looked up.
        ("zz == 1 and x == what", ValueError, "invalid literal 'what'"),
    ]
    for expr, exc, msg in cases:
        with pytest.raises(exc) as e:
            df.query(expr)
        text = e.value.args[0]
        assert msg in text, (expr, text)
    with pytest.raises(TypeError, match="expr"):
        df.query(5)
    empty = k.KorvDFrame({"x": []})
    assert empty.query("x > 1").shape == (0, 1)
    with pytest.raises(KeyError):
        empty.query("y > 1")


def test_query_agrees_with_pandas():
    pd = pytest.importorskip("pandas")
    rng = random.Random(3)
    n = 70_000
    data = {"v": [rng.choice([rng.uniform(-5, 5), float("nan")]) for _ in range(n)],
            "s": [rng.choice(["a", "b", "c", ""]) for _ in range(n)],
            "f": [rng.random() < 0.5 for _ in range(n)]}
    df = k.KorvDFrame(data)
    ref = pd.DataFrame(data)
    cases = [("v > 1", ref.v > 1), ("v <= -2 or s == 'a'", (ref.v <= -2) | (ref.s == "a")),
             ("v != 0.5 and f == True and s != ''", (ref.v != 0.5) & ref.f & (ref.s != ""))]
    for expr, mask in cases:
        out = df.query(expr)
        want = ref[mask]
        assert len(out) == len(want), expr
        assert out.column("s") == list(want.s) and out.column("f") == list(want.f)


# --- sorting ---------------------------------------------------------------

def test_sort_orders():
    nan = float("nan")
    neg_nan = -float("nan")
    assert math.copysign(1, neg_nan) < 0
    num = k.KorvDFrame({"v": [2.0, nan, -math.inf, 0.0, -0.0, neg_nan, math.inf, -1.0]})
    asc = num.sort_values("v").column("v")
    # A NaN with its sign bit set sorts before -inf, the missing NaN after
    # +inf; -0.0 before 0.0. Descending is the exact reverse.
    signed = [(str(x), math.copysign(1, x)) for x in asc]
    assert signed == [("nan", -1), ("-inf", -1), ("-1.0", -1), ("-0.0", -1), ("0.0", 1), ("2.0", 1),
                      ("inf", 1), ("nan", 1)]
    desc = num.sort_values("v", ascending=False).column("v")
    assert [(str(x), math.copysign(1, x)) for x in desc] == signed[::-1]
    missing_first = k.KorvDFrame({"x": [nan, 2.0, 1.0]}).sort_values("x", ascending=False).column("x")
    assert [str(v) for v in missing_first] == ["nan", "2.0", "1.0"]
    txt = k.KorvDFrame({"t": ["a", "", "B", "ab", "é", "z"]})
    assert txt.sort("t").column("t") == ["", "B", "a", "ab", "z", "é"]
    assert txt.sort("t", False).column("t") == ["é", "z", "ab", "a", "B", ""]
    two = k.KorvDFrame({"b": [True, False, True, False], "n": [2, 9, 1, 3], "i": [0, 1, 2, 3]})
    assert two.sort_values(["b", "n"]).column("i") == [3.0, 1.0, 2.0, 0.0]
    assert two.sort_values(["b", "n", "b"]).column("i") == [3.0, 1.0, 2.0, 0.0]
    # Equal keys keep their row order, in both directions.
    ties = k.KorvDFrame({"k": [1, 0, 1, 0], "i": [0, 1, 2, 3]})
    assert ties.sort_values("k").column("i") == [1.0, 3.0, 0.0, 2.0]
    assert ties.sort_values("k", ascending=False).column("i") == [0.0, 2.0, 1.0, 3.0]
    assert ties.sort_values([]).column("i") == [0.0, 1.0, 2.0, 3.0]
    assert k.KorvDFrame({"a": []}).sort("a").shape == (0, 1)


def test_sort_errors():
    df = frame()
    with pytest.raises(KeyError, match="no column 'zz'"):
        df.sort_values(["a", "zz"])
    with pytest.raises(TypeError, match="failed to extract enum GroupKeys"):
        df.sort_values(5)
    with pytest.raises(TypeError, match="ascending"):
        df.sort_values("a", ascending=1)


def test_sort_agrees_with_pandas():
    pd = pytest.importorskip("pandas")
    rng = random.Random(11)
    n = 100_000
    data = {"g": [rng.choice(["u", "v", "w"]) for _ in range(n)],
            "x": [rng.choice([float(rng.randint(0, 50)), float("nan")]) for _ in range(n)],
            "i": list(range(n))}
    df = k.KorvDFrame(data)
    ref = pd.DataFrame(data)
    for cols, asc in [("x", True), ("x", False), (["g", "x"], True), (["g", "x"], False)]:
        got = df.sort_values(cols, ascending=asc).column("i")
        # Descending is the reverse of ascending: missing values first.
        want = ref.sort_values(cols, ascending=asc, kind="stable", na_position="last" if asc else "first").i.tolist()
        assert got == [float(v) for v in want], (cols, asc)


def test_sort_text_keys_across_blocks():
    # Thousands of distinct texts over several coding blocks, a text column
    # whose values stop (missing, "") part way, and multi-key orders in both
    # directions, against Python's stable sorts pass by pass.
    rng = random.Random(5)
    n = 120_000
    words = ["", "é", "Z", "a", "ab"] + [f"w{j}" for j in range(3000)]
    t = [rng.choice(words) for _ in range(n)]
    short = [rng.choice(["m", "", "b"]) for _ in range(70_000)] + [""] * (n - 70_000)
    x = [rng.choice([float(rng.randint(0, 20)), float("nan")]) for _ in range(n)]
    df = k.KorvDFrame({"t": t, "short": short, "x": x, "i": [float(i) for i in range(n)]})
    cell = {"t": lambda r: t[r], "short": lambda r: short[r], "x": lambda r: x[r]}

    def expect(cols, asc):
        rows = list(range(n))
        for c in reversed(cols):
            if c == "x":
                # NaN last ascending, first descending.
                key = lambda r: (1, 0.0) if math.isnan(x[r]) else (0, x[r])
            else:
                key = cell[c]
            rows.sort(key=key, reverse=not asc)
        return [float(r) for r in rows]

    for cols in (["t"], ["short", "t"], ["t", "x"], ["short", "x", "t"]):
        for asc in (True, False):
            assert df.sort_values(cols, ascending=asc).column("i") == expect(cols, asc), (cols, asc)
