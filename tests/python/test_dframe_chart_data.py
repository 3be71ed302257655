"""Chart-data export: bucket reduction of columns into float lists."""
import math

import pytest

import korvanth as k

NAN = float("nan")


def clean(v):
    return ["nan" if math.isnan(x) else x for x in v]


def test_reduction_rules():
    df = k.KorvDFrame({"x": list(range(10)), "y": [4, 1, 3, 2, NAN, 6, 7, 8, 9, 10]})
    cases = [
        (4, "mean", [1, 4, 7, 9], [8 / 3, "nan", 8.0, 10.0]),
        (4, "sum", [1, 4, 7, 9], [8.0, "nan", 24.0, 10.0]),
        (4, "min", [1, 4, 7, 9], [1.0, 2.0, 7.0, 10.0]),
        (4, "max", [1, 4, 7, 9], [4.0, 6.0, 9.0, 10.0]),
        (4, "first", [1, 4, 7, 9], [4.0, 2.0, 7.0, 10.0]),
        (4, "last", [1, 4, 7, 9], [3.0, 6.0, 9.0, 10.0]),
        (4, "median", [1, 4, 7, 9], [3.0, 6.0, 8.0, 10.0]),
        (0, "mean", list(range(10)), [4, 1, 3, 2, "nan", 6, 7, 8, 9, 10]),
        (10, "sum", list(range(10)), [4, 1, 3, 2, "nan", 6, 7, 8, 9, 10]),
        (9, "first", [1, 3, 5, 7, 9], [4.0, 3.0, "nan", 7.0, 9.0]),
    ]
    for maxp, agg, xs, ys in cases:
        d = df.to_chart_data("x", "y", maxp, agg)
        assert list(d) == ["x", "y"]
        assert d["x"] == [float(v) for v in xs], (maxp, agg)
        got = clean(d["y"])
        assert len(got) == len(ys) and all(
            (g == w == "nan") or (g != "nan" and w != "nan" and math.isclose(g, w)) for g, w in zip(got, ys)), (maxp, agg)
    assert k.KorvDFrame({"v": [4, 1, 3, 2, 0]}).to_chart_data("v", "v", 2, "median")["y"] == [3.0, 2.0]
    # A bucket with no number has no extreme.
    assert clean(k.KorvDFrame({"x": [1, 2, 3], "y": [NAN, NAN, 1]}).to_chart_data("x", "y", 1, "max")["y"]) == [1.0]
    assert clean(k.KorvDFrame({"x": [1, 2, 3, 4], "y": [NAN, NAN, 1, 2]}).to_chart_data("x", "y", 2, "min")["y"]) == ["nan", 1.0]


def test_sizes_kinds_and_errors():
    n = 2001
    df = k.KorvDFrame({"x": list(range(n)), "b": [i % 2 == 0 for i in range(n)], "t": ["a"] * n})
    d = df.to_chart_data("x", "b")
    assert len(d["x"]) == 1001 and d["x"][:2] == [1.0, 3.0] and d["y"][0] == 0.5 and d["y"][-1] == 1.0
    assert clean(df.head(3).to_chart_data("t", "x")["x"]) == ["nan"] * 3
    assert k.KorvDFrame({"x": [], "y": []}).to_chart_data("x", "y") == {"x": [], "y": []}
    for agg in ("avg", "SUM", ""):
        with pytest.raises(ValueError, match=f"unknown agg '{agg}'; expected one of 'mean', 'sum', 'min'"):
            df.to_chart_data("x", "b", 10, agg)
    with pytest.raises(KeyError, match="no column 'q'"):
        df.to_chart_data("q", "zz")
    with pytest.raises(OverflowError):
        df.to_chart_data("x", "b", -1)
    # Missing values stay missing.
    short = k.KorvDFrame({"x": list(range(10)), "y": [1, 2, 3, 4, 5, 6, 7] + [float("nan")] * 3})
    assert clean(short.to_chart_data("x", "y", 0)["y"]) == [1, 2, 3, 4, 5, 6, 7, "nan", "nan", "nan"]


def test_multi():
    df = k.KorvDFrame({"x": list(range(6)), "a": [1, 2, 3, 4, 5, 6], "b": [6, 5, 4, 3, 2, 1]})
    d = df.to_chart_data_multi("x", ["a", "b", "a"], 3, "sum")
    assert list(d) == ["x", "series"] and d["x"] == [1.0, 3.0, 5.0]
    assert d["series"] == {"a": [3.0, 7.0, 11.0], "b": [11.0, 7.0, 3.0]}
    assert df.to_chart_data_multi("x", [])["series"] == {}
    with pytest.raises(TypeError, match="ys"):
        df.to_chart_data_multi("x", "a")
    with pytest.raises(KeyError, match="no column 'q'"):
        df.to_chart_data_multi("x", ["a", "q"])
