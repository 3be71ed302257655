import json

import pytest

import korvanth
from pagekit import NS, hover_of, svg_of, tags


def call(payload, name="build_line_chart"):
    return korvanth._korv_call(name, json.dumps(payload))


def yticks(root):
    return [t.text for t in tags(root, "text") if t.get("class") == "zk-yt"]


def test_two_points_page():
    root = svg_of(call({"labels": ["a", "b"], "values": [1, 2]}))
    assert (root.get("width"), root.get("height")) == ("900", "480")
    pl, = tags(root, "polyline")
    assert pl.get("points") == "52,234 880,36"
    assert pl.get("data-pts") == "1.00,2.00" and pl.get("stroke") == "#636efa"
    assert len(tags(root, "circle")) == 2  # markers are on by default here
    assert sum(1 for g in tags(root, "line") if g.get("class") == "zk-gl" and g.get("style")) == 5


@pytest.mark.parametrize("payload", [{}, {"values": [1, 2, 3]}, {"labels": ["a"], "values": [1]},
                                     {"labels": ["a", "b"], "values": [1]}])
def test_too_little_data_draws_nothing(payload):
    assert "<svg" not in call(payload)


@pytest.mark.parametrize("values,ticks", [
    ([0.5, 1], ["0.00", "0.20", "0.40", "0.60", "0.80", "1.00"]),
    ([-3, -1], ["-3.00", "-2.40", "-1.80", "-1.20", "-0.60", "0.00"]),
    ([0, 5000], ["0.00", "1000", "2000", "3000", "4000", "5000"]),
    ([0, 999.999], ["0.00", "200.00", "400.00", "600.00", "800.00", "1000.00"]),
])
def test_value_axis(values, ticks):
    assert yticks(svg_of(call({"labels": ["a", "b"], "values": values}))) == ticks


@pytest.mark.parametrize("n,markers,labels", [(30, 30, 10), (31, 16, 11), (13, 13, 7)])
def test_marker_and_label_steps(n, markers, labels):
    root = svg_of(call({"labels": [str(i) for i in range(n)], "values": list(range(n))}))
    assert len(tags(root, "circle")) == markers
    assert len([t for t in tags(root, "text") if t.get("class") == "zk-xt"]) == labels


def test_marker_colours_follow_the_point_index():
    root = svg_of(call({"labels": list("abcdefghijkl"), "values": list(range(12)), "color_hex": 0x123456}))
    fills = [c.get("fill") for c in tags(root, "circle")]
    assert fills[0] == "#636efa" and fills[1] == "#ef553b" and fills[10] == "#636efa"
    assert tags(root, "polyline")[0].get("stroke") == "#123456"


def test_options():
    page = call({"labels": ["a", "b"], "values": [1, 2], "show_points": False, "gridlines": True, "max_points": 1,
                 "color_hex": 0, "title": "T <&>", "x_label": "X", "y_label": "Y"})
    root = svg_of(page)
    assert not tags(root, "circle")
    assert not [g for g in tags(root, "line") if g.get("style")]
    assert tags(root, "polyline")[0].get("stroke") == "#636efa"
    assert "<title>T &lt;&amp;&gt;</title>" in page
    assert {t.get("class"): t.text for t in tags(root, "text")}["zk-yl"] == "Y"


def test_label_cut_and_empty_title():
    page = call({"labels": ["Temperature", "abcdefghi\u00e9x"], "values": [1, 2]})
    root = svg_of(page)
    assert [t.text for t in tags(root, "text") if t.get("class") == "zk-xt"] == ["Temperatu\u2026", "abcdefghi\u2026"]
    assert root.find(NS + "title").text == "Chart"


def test_nan_and_infinity_in_the_markup():
    # A missing value is no point of the line: the line starts at the next one.
    root = svg_of(korvanth._korv_call("build_line_chart", '{"labels":["a","b","c"],"values":[NaN,2,3]}'))
    assert [p.get("data-pts") for p in tags(root, "polyline")] == ["2.00,3.00"]


def test_sort_moves_points_and_their_tooltips():
    slots = [{"title": t, "kv": []} for t in ["ta", "tb", "tc"]]
    page = call({"labels": ["a", "b", "c"], "values": [2, 3, 1], "sort_order": "desc",
                 "hover_json": json.dumps(slots)})
    root = svg_of(page)
    assert tags(root, "polyline")[0].get("data-pts") == "3.00,2.00,1.00"
    hover = hover_of(page)
    for c in tags(root, "circle"):
        assert hover[int(c.get("data-idx"))]["title"] == "t" + c.get("data-lbl")


def test_basic_line_variant_is_the_default_renderer_with_its_own_defaults():
    p = {"labels": ["a", "b"], "values": [1, 2]}
    fam = svg_of(korvanth._korv_call("line", json.dumps(p)))
    assert not tags(fam, "circle")  # the family's show_points is off unless given
    assert tags(fam, "polyline")[0].get("points") == "52,234 880,36"
