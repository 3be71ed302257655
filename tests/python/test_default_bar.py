import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"


def call(name, payload):
    return korvanth._korv_call(name, json.dumps(payload))


def svg_of(page):
    m = re.search(r"<svg.*</svg>", page, re.S)
    assert m, "page has no svg"
    return ET.fromstring(m.group(0))


def bars(page):
    return [r for r in svg_of(page).iter(NS + "rect") if "data-idx" in r.attrib]


def values_labels(page):
    return [t.text for t in svg_of(page).iter(NS + "text") if t.get("class") == "zk-val"]


AB = {"labels": ["a", "b"], "values": [1, 2]}


def test_bar_chart_and_hbar_defaults():
    v = call("build_bar_chart", AB)
    assert svg_of(v).get("height") == "480" and svg_of(v).get("width") == "900"
    assert {b.get("x") for b in bars(v)} != {"132"}
    assert values_labels(v) == []
    for name in ["build_hbar", "hbar", "barh", "horizontal_bar"]:
        h = call(name, AB)
        assert svg_of(h).get("height") == "500"
        assert {b.get("x") for b in bars(h)} == {"132"}
        assert values_labels(h) == ["1.00", "2.00"]


def test_vertical_worked_geometry():
    page = call("build_bar_chart", {"labels": ["x", "y", "z"], "values": [1, 2, 4]})
    b = bars(page)
    assert svg_of(page).get("data-zk") == "52,36,828,396"
    assert [r.get("width") for r in b] == ["275"] * 3
    assert (b[1].get("x"), b[1].get("y"), b[1].get("height")) == ("328", "234", "198")


def test_show_text_switches():
    assert values_labels(call("hbar", dict(AB, show_text=False))) == []
    assert values_labels(call("build_bar_chart", {"labels": ["a"], "values": [12345], "show_text": True})) == ["12.35k"]
    assert values_labels(call("build_bar_chart", {"labels": ["a"], "values": [2500], "show_text": True})) == ["2.50k"]


def test_orientation_option():
    page = call("build_bar_chart", dict(AB, orientation="horizontal"))
    assert {b.get("x") for b in bars(page)} == {"132"}
    assert "zk-rot-wrap" not in page
    # The horizontal-bar chart is finished with the automatic turn.
    assert "zk-rot-wrap" not in call("hbar", AB)
    turned = call("hbar", dict(AB, orientation="horizontal"))
    assert "zk-rot-wrap" in turned and {b.get("x") for b in bars(turned)} == {"132"}


def test_colour_groups_and_legend():
    payload = {"labels": ["p", "q", "r"], "values": [1, 2, 3], "color_groups": ["a", "b", "a"],
               "legend_position": "right", "color_hex": 0xFF0000}
    page = call("build_bar_chart", payload)
    assert [b.get("data-series") for b in bars(page)] == ["0", "1", "0"]
    assert {b.get("fill") for b in bars(page)} == {"#ff0000"}
    legend = [g for g in svg_of(page).iter(NS + "g") if g.get("data-legend")]
    assert [g.get("aria-label") for g in legend] == ["a", "b"]
    assert [g.find(NS + "rect").get("y") for g in legend] == ["44", "62"]
    assert [g.find(NS + "rect").get("fill") for g in legend] == ["#636efa", "#ef553b"]
    no_groups = call("build_bar_chart", dict(AB, legend_position="right"))
    assert not [g for g in svg_of(no_groups).iter(NS + "g") if g.get("data-legend")]


def test_sorting_keeps_labels_and_values_paired():
    page = call("build_bar_chart", {"labels": ["lo", "hi", "mid"], "values": [1, 3, 2], "sort_order": "desc"})
    assert [(b.get("data-lbl"), b.get("data-v")) for b in bars(page)] == [("hi", "3.00"), ("mid", "2.00"),
                                                                         ("lo", "1.00")]


def test_labels_are_cut_and_escaped():
    label = "A<B & Cdefghijklmnopq"
    v = call("build_bar_chart", {"labels": [label], "values": [1]})
    cat = [t.text for t in svg_of(v).iter(NS + "text") if t.get("class") == "zk-xt" and t.get("y") == "446"]
    assert cat == ["A<B & Cdefg\u2026"]
    assert bars(v)[0].get("data-lbl") == label
    h = call("hbar", {"labels": [label], "values": [1]})
    assert [t.text for t in svg_of(h).iter(NS + "text") if t.get("x") == "127"] == ["A<B & Cdefghijklm\u2026"]


@pytest.mark.parametrize("payload", [{}, {"labels": ["a"]}, {"values": [1]}])
def test_no_data_gives_no_chart(payload):
    assert "<svg" not in call("build_bar_chart", payload)
    assert "<svg" not in call("hbar", payload)


def test_values_beyond_the_labels_still_scale_the_axis():
    page = call("build_bar_chart", {"labels": ["a"], "values": [1, 2]})
    assert bars(page)[0].get("height") == str(396 // 2)


def test_gridlines_option():
    def styles(page):
        return {l.get("style") for l in svg_of(page).iter(NS + "line") if l.get("class") == "zk-gl"}

    assert styles(call("build_bar_chart", AB)) == {"display:none"}
    assert styles(call("build_bar_chart", dict(AB, gridlines=True))) == {None}


def test_theme_grid_default_is_per_thread():
    import threading

    def styles(page):
        return {l.get("style") for l in svg_of(page).iter(NS + "line") if l.get("class") == "zk-gl"}

    korvanth.theme("dark")
    try:
        assert styles(call("build_bar_chart", dict(AB, gridlines=False))) == {None}
        seen = []
        t = threading.Thread(target=lambda: seen.append(styles(call("build_bar_chart", AB))))
        t.start()
        t.join()
        assert seen == [{"display:none"}]
    finally:
        korvanth._reset_theme()
    assert styles(call("build_bar_chart", AB)) == {"display:none"}


def hover_titles(page):
    m = re.search(r"var data=(\[.*?\]);", page, re.S)
    return [slot.get("title") for slot in json.loads(m.group(1))]


def test_tooltips_follow_their_bars_through_the_sort():
    hover = json.dumps([{"title": "lo"}, {"title": "hi"}, {"title": "mid"}])
    page = call("build_bar_chart", {"labels": ["lo", "hi", "mid"], "values": [1, 3, 2], "sort_order": "asc",
                                    "hover_json": hover})
    lbl = [b.get("data-lbl") for b in bars(page)]
    assert lbl == ["lo", "mid", "hi"]
    assert hover_titles(page) == lbl
    # A partial slot list cannot follow and keeps its order.
    short = call("build_bar_chart", {"labels": ["lo", "hi", "mid"], "values": [1, 3, 2], "sort_order": "asc",
                                     "hover_json": json.dumps([{"title": "x"}])})
    assert hover_titles(short) == ["x"]


@pytest.mark.parametrize("name,payload,want", [
    # 500 bars on a 400 wide plot: slot 0.8, every bar as wide as its slot at
    # L + i * 0.8, where bars a pixel wide at whole pixels lay over each other.
    ("build_bar_chart", {"labels": [str(i) for i in range(500)], "values": [1] * 500, "width": 472},
     lambda b: [r.get("width") for r in b] == ["0.80"] * 500 and b[499].get("x") == "451.20"),
    # 400 bars on it: a slot of a pixel, every bar a pixel at its own whole pixel
    ("build_bar_chart", {"labels": [str(i) for i in range(400)], "values": [1] * 400, "width": 472},
     lambda b: [r.get("width") for r in b] == ["1"] * 400
     and [r.get("x") for r in b] == [str(52 + i) for i in range(400)]),
    # Values below 1: the axis runs to the largest, as for larger values.
    ("build_bar_chart", {"labels": ["a", "b"], "values": [0.5, 0.25]},
     lambda b: [r.get("height") for r in b] == ["396", "198"]),
    # A missing value draws no bar (the others keep their slots).
    ("build_bar_chart", {"labels": ["a"], "values": [float("nan")]}, lambda b: b == []),
    ("hbar", {"labels": ["a", "b"], "values": [float("nan"), 2]},
     lambda b: [(r.get("data-idx"), r.get("data-v")) for r in b] == [("1", "2.00")]),
])
def test_bar_edge_geometry(name, payload, want):
    page = call(name, payload)  # NaN goes out as the NaN token the reader accepts
    assert want(bars(page))


def test_multibyte_character_crossing_the_cut_is_dropped_whole():
    label = "abcdefghij\u00e9z"  # the é takes bytes 11 and 12, past the 11 a cut name keeps
    page = call("build_bar_chart", {"labels": [label], "values": [1]})
    cat = [t.text for t in svg_of(page).iter(NS + "text") if t.get("class") == "zk-xt" and t.get("y") == "446"]
    assert cat == ["abcdefghij\u2026"]


def test_negative_values_never_give_invalid_sizes():
    page = call("build_bar_chart", {"labels": ["a", "b", "c"], "values": [5, -3, 2]})
    rects = bars(page)
    assert [int(r.get("height")) >= 0 for r in rects] == [True, True, True]
    # The negative bar hangs from 0, 3/5 as long as the first one.
    assert int(rects[1].get("y")) == int(rects[0].get("y")) + int(rects[0].get("height"))
    assert abs(int(rects[1].get("height")) - 0.6 * int(rects[0].get("height"))) <= 1
    hpage = call("build_hbar", {"labels": ["a", "b"], "values": [5, -3]})
    assert all(int(r.get("width")) >= 1 for r in bars(hpage))
