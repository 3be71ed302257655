import json
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "dots"],
    "correlation": ["corr", "heat", "shaded"],
    "density": ["alpha", "overplot", "cloud"],
    "regression": ["trend", "fit", "lm"],
}

DEMO = {"title": "Cars & <trucks>", "axes": ["Speed", "Power", "Range"],
        "series": [[80, 65, 70], [60, 80, 55], [40, 70, 90], [90, 40, 60], [55, 85, 45], [70, 55, 80]],
        "hover_json": json.dumps([{"title": f"panel {i}", "kv": [["i", str(i)]]} for i in range(9)])}


def sp(payload, name="splom"):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def signature(page):
    root = svg_of(page)
    c = list(root.iter(NS + "circle"))
    return (c[0].get("r"), c[0].get("fill-opacity"), len(list(root.iter(NS + "line"))),
            len([r for r in root.iter(NS + "rect") if r.get("data-idx")]))


def test_names_and_aliases_reach_the_splom():
    base = normalise(sp(DEMO, "build_splom"))
    for alias in ["pairplot", "scatter_matrix", "scatterplot_matrix", "splom", "splom_chart"]:
        assert normalise(sp(DEMO, alias)) == base
    assert "build_splom" in korvanth._korv_list()


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(sp(dict(DEMO, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(sp(dict(DEMO, variant=word))) == base, word


@pytest.mark.parametrize("word,expected", [
    ("en_corr", "correlation"), ("fr-heat", "correlation"), ("EN_corr", "basic"), ("Correlation", "basic"),
    ("lm", "regression"), ("fit", "regression"), ("fr_", "basic"),
])
def test_variant_words(word, expected):
    assert signature(sp(dict(DEMO, variant=word))) == signature(sp(dict(DEMO, variant=expected)))


@pytest.mark.parametrize("variant,radius", [("basic", "2.20"), ("regression", "2.20"), ("density", "3.52"),
                                            ("correlation", "1.87")])
def test_default_radii(variant, radius):
    assert {c.get("r") for c in svg_of(sp(dict(DEMO, variant=variant))).iter(NS + "circle")} == {radius}


def test_density_radius_floor_and_negative_point_size():
    assert {c.get("r") for c in svg_of(sp(dict(DEMO, variant="density", point_size=0.5))).iter(NS + "circle")} \
        == {"2.00"}
    for v in VARIANTS:
        rs = {c.get("r") for c in svg_of(sp(dict(DEMO, variant=v, point_size=-3))).iter(NS + "circle")}
        assert not any(r.startswith("-") for r in rs), v


def test_grid_geometry_three_axes():
    root = svg_of(sp(DEMO))
    diag = [r for r in root.iter(NS + "rect") if r.get("fill") == "#f1f5f9"]
    assert [(r.get("x"), r.get("width")) for r in diag] == [("46.00", "280.67"), ("326.67", "280.67"),
                                                            ("607.33", "280.67")]
    assert root.get("data-zk") is None and root.find(NS + "title") is None
    labels = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"]
    assert labels == ["Speed", "Power", "Range"]
    title = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "15"]
    assert title == ["Cars & <trucks>"]


def test_correlation_cells_index_and_values():
    page = sp({"axes": ["a", "b", "c"], "series": [[1, 2, -1], [2, 4, -2], [3, 6, -3]], "variant": "correlation"})
    cells = {r.get("data-idx"): r for r in svg_of(page).iter(NS + "rect") if r.get("data-idx")}
    assert sorted(cells, key=int) == ["1", "2", "3", "5", "6", "7"]
    assert cells["1"].get("data-y") == "1.00" and cells["2"].get("data-y") == "-1.00"
    assert cells["1"].get("fill") == "#67001f" and cells["2"].get("fill") == "#053061"


def test_one_row_two_axes():
    # one row has no coefficient: its cells are empty, not coloured as 0
    for v, check in [("correlation", lambda root: not [r for r in root.iter(NS + "rect") if r.get("data-idx")]),
                     ("regression", lambda root: not list(root.iter(NS + "line")))]:
        root = svg_of(sp({"axes": ["a", "b"], "series": [[1, 2]], "variant": v}))
        assert len(list(root.iter(NS + "circle"))) == 2 and check(root), v


# A coefficient that cannot be taken (a column without spread, fewer than
# two complete rows) is missing: the cell keeps its frame and points and has
# no colour, number or card, as a missing cell of a correlogram. The pair
# (a, b) always has one.
@pytest.mark.parametrize("series,missing", [
    ([[1, 2, 5], [2, 4, 5], [3, 7, 5]], {"2", "5", "6", "7"}),  # c is constant
    ([[1, 2, None], [2, 4, 3], [3, 7, None]], {"2", "5", "6", "7"}),  # one complete (x, c) row
    ([[1, 2, 3], [2, 4, None], [3, 7, 1]], set()),
])
def test_correlation_that_cannot_be_taken_is_missing(series, missing):
    page = sp({"axes": ["a", "b", "c"], "series": series, "variant": "correlation"})
    root = svg_of(page)
    cells = {r.get("data-idx"): r for r in root.iter(NS + "rect") if r.get("data-idx")}
    assert set(cells) == {"1", "2", "3", "5", "6", "7"} - missing
    assert all(re.fullmatch(r"-?[01]\.\d\d", c.get("data-y")) for c in cells.values())
    frames = [r for r in root.iter(NS + "rect") if r.get("fill") == "none" and r.get("stroke") == "#e2e8f0"]
    assert len(frames) == len(missing)
    assert not re.search(r"nan|inf", page[page.index("<svg"):page.rindex("</svg>")], re.I)


def test_regression_line_passes_through_linear_data_and_uses_second_colour():
    page = sp({"axes": ["a", "b"], "series": [[1, 3], [2, 5], [3, 7]], "variant": "regression"})
    lines = list(svg_of(page).iter(NS + "line"))
    assert len(lines) == 2 and lines[0].get("stroke") == "#ef553b"
    page = sp({"axes": ["a", "b"], "series": [[1, 3], [2, 5], [3, 7]], "variant": "regression", "palette": [0x123456]})
    assert {l.get("stroke") for l in svg_of(page).iter(NS + "line")} == {"#123456"}
    # a constant x column gets no line
    page = sp({"axes": ["a", "b"], "series": [[1, 3], [1, 5], [1, 7]], "variant": "regression"})
    assert len(list(svg_of(page).iter(NS + "line"))) == 1


def test_short_rows_are_dropped_and_long_rows_cut():
    root = svg_of(sp({"axes": ["a", "b"], "series": [[1], [1, 2, 99], [3, 4]]}))
    assert len(list(root.iter(NS + "circle"))) == 4


@pytest.mark.parametrize("payload", [{"axes": ["a"], "series": [[1]]}, {"axes": ["a", "b"]},
                                     {"axes": ["a", "b", "c"], "series": [[1, 2]]}, "{bad", {}])
def test_no_grid_gives_no_chart(payload):
    assert "<svg" not in sp(payload)


def test_names_are_fitted_to_the_panel():
    root = svg_of(sp({"axes": ["x" * 40, "y"], "series": [[1, 2], [2, 3]], "width": 258, "height": 258}))
    diag = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "11"]
    edge = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"]
    assert len(diag[0]) == 14 and len(edge[0]) == 15


def test_only_height_given():
    root = svg_of(sp(dict(DEMO, height=600)))
    assert (root.get("width"), root.get("height")) == ("900", "600")


# The pandas habit: one list per column (iris: four columns of 150) reads as
# four long rows, of which four values each are drawn; a row too short for
# every axis is left out too. Each says what it leaves out in one line, and
# naming the form the matrix reads; rows of the axes' length say nothing.
_COLUMNS = [[float(k + 10 * c) for k in range(150)] for c in range(4)]
_ROWS = [list(r) for r in zip(*_COLUMNS)]


@pytest.mark.parametrize("series,said", [
    (_COLUMNS, "584 values beyond the 4 axes in 4 rows are left out"),
    (_ROWS[:5] + [[1.0, 2.0]], "1 row with fewer than 4 values is left out (2 values)"),
    ([_ROWS[0] + [9.0, 9.0]] + _ROWS[1:5] + [[1.0], [2.0, 3.0]],
     "2 values beyond the 4 axes in 1 row are left out; 2 rows with fewer than 4 values are left out (3 values)"),
    (_ROWS, None),
    (_ROWS[:3] + [[None, 1.0, 2.0, 3.0]], None),
], ids=["columns", "short-row", "both", "rows", "rows-with-missing"])
def test_rows_left_out_are_said_with_the_form_read(series, said):
    page, err = catalog_kit.render("splom", {"axes": ["a", "b", "c", "d"], "series": series})
    lines = [l for l in err.splitlines() if l.startswith("korvanth: scatter matrix reads")]
    if said is None:
        assert lines == []
        return
    assert len(lines) == 1, err
    assert "one list per row, a value for each of its 4 axes" in lines[0]
    assert said in lines[0]
    assert "<svg" in page
