"""apply and applymap: a Python function per cell."""
import math

import pytest

import korvanth as k

NAN = float("nan")


def test_apply_kinds():
    df = k.KorvDFrame({"n": [1.5, NAN, -2], "t": ["a", "", "bb"], "b": [True, False, True]})
    cases = [
        ("t", len, "float64", [1.0, 0.0, 2.0]),
        ("n", lambda x: x > 0, "bool", [True, False, False]),
        ("n", lambda x: "1" if x > 0 else "2.5", "float64", [1.0, 2.5, 2.5]),
        ("n", lambda x: "true" if x > 0 else "False", "bool", [True, False, False]),
        ("t", lambda s: s.upper(), "object", ["A", "", "BB"]),
        ("n", lambda x: None if x > 0 else 3, "float64", [NAN, 3.0, 3.0]),  # None: missing
        ("b", lambda v: not v, "bool", [False, True, False]),
    ]
    for col, fn, dtype, want in cases:
        out = df.apply(col, fn)
        assert out.columns() == ["n", "t", "b"] and out.dtypes()[col] == dtype, (col, want)
        got = out.column(col)
        assert len(got) == len(want) and all(g == w or (g != g and w != w) for g, w in zip(got, want)), (col, got)
    seen = []
    df.apply("n", lambda x: seen.append(x) or 0)
    assert seen[0] == 1.5 and math.isnan(seen[1]) and seen[2] == -2.0
    got = []
    df.apply("t", lambda s: got.append(s) or 0)
    assert got == ["a", "", "bb"]


def test_applymap_and_failures():
    df = k.KorvDFrame({"a": [1, 2], "s": ["x", "y"]})
    m = df.applymap(lambda v: str(v) * 2)
    assert m.columns() == ["a", "s"] and m.column("a") == ["1.01.0", "2.02.0"] and m.column("s") == ["xx", "yy"]
    empty = k.KorvDFrame({"t": [], "b": []})
    calls = []
    assert empty.applymap(lambda v: calls.append(v)).dtypes() == {"t": "float64", "b": "float64"} and calls == []
    n = []

    def boom(x):
        n.append(x)
        if len(n) == 3:
            raise RuntimeError("third")
        return x

    with pytest.raises(RuntimeError, match="third"):
        k.KorvDFrame({"v": [1, 2, 3, 4]}).apply("v", boom)
    assert len(n) == 3
    with pytest.raises(KeyError, match="no column 'q'"):
        df.apply("q", 5)
    with pytest.raises(TypeError):
        df.apply("a", 5)
    with pytest.raises(TypeError, match="name"):
        df.apply(1, len)
    # func may read the receiver while it runs.
    assert df.apply("a", lambda v: len(df) + v).column("a") == [3.0, 4.0]
