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
    d = df.head(3).to_chart_data("t", "x")
    assert clean(d["x"]) == ["nan"] * 3 and d["labels"] == ["a"] * 3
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


TEXT_X = [
    # x column, max_points, labels, x values
    (["Asia", "Europe", "Africa", "Asia", "Oceania"], 2000, ["Asia", "Europe", "Africa", "Asia", "Oceania"],
     ["nan"] * 5),
    # reduced: the label of each bucket's middle row, the row its x comes from
    (["Asia", "Europe", "Africa", "Asia", "Oceania"], 2, ["Europe", "Oceania"], ["nan", "nan"]),
    (["Asia", "Europe", "Africa", "Asia", "Oceania"], 3, ["Europe", "Asia", "Oceania"], ["nan"] * 3),
    # texts that read as numbers keep their numbers beside their texts
    (["1990", "x", "", "2001"], 0, ["1990", "x", "", "2001"], [1990.0, "nan", "nan", 2001.0]),
]


@pytest.mark.parametrize("xs,maxp,labels,x", TEXT_X)
def test_a_text_x_column_is_carried_as_labels(xs, maxp, labels, x):
    df = k.KorvDFrame({"c": xs, "y": list(range(len(xs)))})
    d = df.to_chart_data("c", "y", maxp, "sum")
    assert list(d) == ["x", "y", "labels"] and d["labels"] == labels and clean(d["x"]) == x
    m = df.to_chart_data_multi("c", ["y"], maxp, "sum")
    assert list(m) == ["x", "series", "labels"] and m["labels"] == labels and m["series"]["y"] == d["y"]
    # Numbers and flags have no labels.
    assert "labels" not in df.to_chart_data("y", "y", maxp)
    assert "labels" not in k.KorvDFrame({"b": [True, False], "y": [1, 2]}).to_chart_data("b", "y")


def test_gapminder_continents_are_kept():
    import gzip
    import pathlib
    src = pathlib.Path("/usr/share/python3-plotly/datasets/gapminder.csv.gz")
    if not src.exists():
        pytest.skip("plotly's datasets are not installed")
    import csv
    import io
    import tempfile
    text = gzip.decompress(src.read_bytes()).decode()
    rows = list(csv.DictReader(io.StringIO(text)))
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
        f.write(text)
    try:
        df = k.KorvDFrame.from_csv(f.name)
    finally:
        pathlib.Path(f.name).unlink()
    d = df.to_chart_data("continent", "lifeExp")
    assert d["labels"] == [r["continent"] for r in rows]
    assert d["y"] == [float(r["lifeExp"]) for r in rows]
    small = df.to_chart_data("continent", "lifeExp", 10, "max")
    assert len(small["labels"]) == len(small["y"]) == 10 and set(small["labels"]) <= {r["continent"] for r in rows}
