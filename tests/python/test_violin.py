import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, svg_of

VARIANTS = {
    "basic": ["simple", "kde", "density"],
    "box": ["with_box", "default", "vertical"],
    "quartile": ["quartiles", "lines", "iqr"],
    "mean": ["meanline", "average", "with_mean"],
    "points": ["with_points", "raw", "all_points"],
    "strip": ["swarm", "jitter", "stripplot"],
    "horizontal": ["horiz", "h", "rotated"],
    "split": ["paired", "back_to_back", "mirror"],
    "half": ["asymmetric", "one_sided", "single"],
}
TWO = {"labels": ["A", "B", "A", "B", "A", "B"], "values": [1, 2, 3, 4, 2, 6]}


def vio(payload, name="violin"):
    return korvanth._korv_call(name, json.dumps(payload))


def outlines(root):
    return [p for p in root.iter(NS + "path") if p.get("data-idx") is not None]


def variant_of(page):
    root = svg_of(page)
    o = outlines(root)
    first = o[0]
    d = first.get("d")
    g = [g for g in root.iter(NS + "g") if g.get("data-series") == "0" and not g.get("data-legend")][0]
    # only the horizontal violin's median dot carries its own value
    if any(c.get("data-kv-Median") is not None for c in g.iter(NS + "circle")):
        return "horizontal"
    if first.get("data-kv-Mean") and list(first.attrib).index("data-kv-Mean") < list(first.attrib).index("data-kv-Median"):
        return "mean"
    if g.find(NS + "rect") is not None:
        return "box"
    circles = list(g.iter(NS + "circle"))
    if circles:
        return "strip" if circles[0].get("r") == "3.4" else "points"
    if any(l.get("stroke-dasharray") == "4 3" for l in g.iter(NS + "line")):
        return "quartile"
    if any(l.get("stroke-dasharray") == "5 3" for l in g.iter(NS + "line")):
        return "half"
    if g.find(NS + "text") is None:
        return "split"
    return "basic"


def test_names_and_aliases():
    assert_names_draw_the_same(vio, TWO, "build_violin",
                               ["violin", "violin_chart", "violin_family", "violin_unified", "violins"], listed=False)


@pytest.mark.parametrize("variant,aliases", list(VARIANTS.items()))
def test_every_word_selects_its_variant(variant, aliases):
    for word in [variant] + aliases + ["en_" + variant, "fr-" + aliases[-1]]:
        assert variant_of(vio(dict(TWO, variant=word))) == variant, word


@pytest.mark.parametrize("payload,variant,turned", [
    ({}, "box", False),
    ({"variant": "EN_h"}, "box", False),
    ({"variant": "Horizontal"}, "box", False),
    ({"variant": "en_fr_box"}, "box", False),
    ({"variant": "en_h"}, "horizontal", False),
    ({"variant": "mean", "orientation": "horizontal"}, "horizontal", False),
    ({"orientation": "h"}, "horizontal", False),
    ({"variant": "split", "orientation": "h"}, "split", True),
    ({"variant": "points", "orientation": "h"}, "points", True),
])
def test_orientation_and_finisher(payload, variant, turned):
    page = vio(dict(TWO, **payload))
    assert variant_of(page) == variant
    assert ("rotate(90deg)" in page) == turned


def test_record_defaults_and_generic_keys_ignored():
    root = svg_of(vio(TWO))
    assert (root.get("width"), root.get("height")) == ("900", "500")
    o = outlines(svg_of(vio(dict(TWO, fill_opacity=0.9, stroke_width=7))))
    assert {(p.get("fill-opacity"), p.get("stroke-width")) for p in o} == {("0.55", "1.40")}
    o = outlines(svg_of(vio(dict(TWO, fill_opacity_real=-0.3, box_stroke_width=2))))
    assert {(p.get("fill-opacity"), p.get("stroke-width")) for p in o} == {("-0.30", "2.00")}
    assert "<svg" not in vio({"categories": ["a"], "values": [1]})
    for p in [{}, {"labels": ["a"]}, {"values": [1]}]:
        assert "<svg" not in vio(p)


def test_tooltip_rows_and_sorting_keep_slots_with_groups():
    root = svg_of(vio({"labels": ["lo", "hi", "lo", "hi"], "values": [1, 10, 2, 12], "sort_order": "desc"}))
    o = outlines(root)
    # Drawn hi first, but each keeps the slot of its first appearance.
    assert [(p.get("data-idx"), p.get("data-lbl")) for p in o] == [("1", "hi"), ("0", "lo")]
    assert [k for k in o[0].attrib if k.startswith("data-kv-")] == [
        "data-kv-Median", "data-kv-Q1", "data-kv-Q3", "data-kv-Mean", "data-kv-N"]
    # a count is written as one, as a box's card writes it
    assert o[0].get("data-kv-N") == "2" and o[0].get("data-kv-Median") == "11.00"
    m = outlines(svg_of(vio({"labels": ["a"] * 4, "values": [1, 2, 3, 4], "variant": "mean"})))
    assert [k for k in m[0].attrib if k.startswith("data-kv-")][0] == "data-kv-Mean"
    assert (m[0].get("data-kv-Q1"), m[0].get("data-kv-Q3")) == ("1.75", "3.25")


def test_horizontal_outlines_show_the_upright_cards():
    # every group's card: its row, quartiles, mean and count, a missing value left out
    p = {"labels": ["lo", "hi", "lo", "hi", "lo"], "values": [1, 10, 2, 12, None], "sort_order": "desc"}
    cards = lambda page: [{k: v for k, v in e.attrib.items() if k.startswith("data-")} for e in outlines(svg_of(page))]
    pages = vio(p), vio(dict(p, variant="horizontal"))
    upright, across = cards(pages[0]), cards(pages[1])
    assert across == upright
    # the page script shows the rows' keys as written
    assert all('var kvKeys=["Median","Q1","Q3","Mean","N"]' in page for page in pages)
    assert [(c["data-lbl"], c["data-kv-N"], c["data-kv-Mean"]) for c in across] == [("hi", "2", "11.00"),
                                                                                   ("lo", "2", "1.50")]


def test_one_group_layout_and_all_equal_values():
    root = svg_of(vio({"labels": ["a", "a"], "values": [5, 5]}))
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert ticks[0] == "4.60" and ticks[-1] == "5.40"
    assert [g for g in root.iter(NS + "g") if g.get("data-legend")] == []
    # Equal values: a bell across the axis, not a one-point spike or a flat line.
    d = outlines(root)[0].get("d")
    xs = [int(pt.split()[0]) for pt in d[2:-2].split(" L ")]
    assert len({x for x in xs}) > 10


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("value", [5e-324, 1e-320, 20.0])
def test_equal_values_keep_their_median_among_the_subnormal_numbers(variant, value):
    # two halves of 5e-324 weighed together round to 0: the median stays the
    # value, and the dot of the horizontal median stands where that of 20s does
    page = vio({"labels": ["a"] * 4, "values": [value] * 4, "variant": variant})
    medians = [e for e in svg_of(page).iter() if e.get("data-kv-Median") is not None]
    assert medians and all(float(e.get("data-kv-Median")) == value for e in medians)
    if variant == "horizontal":
        ref = svg_of(vio({"labels": ["a"] * 4, "values": [20.0] * 4, "variant": variant}))
        assert [c.get("cx") for c in svg_of(page).iter(NS + "circle")] == [c.get("cx") for c in ref.iter(NS + "circle")]


def test_horizontal_worked_layout():
    root = svg_of(vio({"labels": ["a"], "values": [1], "variant": "h"}))
    circle = next(root.iter(NS + "circle"))
    assert circle.get("cy") == "204" and circle.get("data-kv-Median") == "1.00"
    label = [t for t in root.iter(NS + "text") if t.get("x") == "56"][0]
    assert label.get("y") == "249"
    two = svg_of(vio(dict(TWO, variant="horizontal")))
    assert [c.get("cy") for c in two.iter(NS + "circle")] == ["125", "324"]
    legend = [(g[0].get("x"), g[0].get("y")) for g in two.iter(NS + "g") if g.get("data-legend")]
    assert legend == [("782", "46"), ("782", "68")]
    ticks = [t.text for t in two.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert ticks[0] == "0.60" and ticks[-1] == "6.40"


def test_box_variant_overlays():
    g = [g for g in svg_of(vio(TWO)).iter(NS + "g") if g.get("data-series") == "0"][0]
    rect = g.find(NS + "rect")
    assert rect.get("fill") == "#1a202c" and int(rect.get("height")) >= 2
    assert g.find(NS + "circle").get("r") == "2.6"


def test_points_and_strip_are_deterministic_and_bounded():
    p = dict(TWO, variant="points", jitter=0)
    cx = {c.get("cx") for c in svg_of(vio(p)).iter(NS + "circle") if c.get("r") == "1.80"}
    assert len(cx) == 2   # on each centre line
    a = re.sub(r"zkp\d+", "", vio(dict(TWO, variant="strip")))
    b = re.sub(r"zkp\d+", "", vio(dict(TWO, variant="strip")))
    assert a == b
    pts = [c for c in svg_of(vio(dict(TWO, variant="points"))).iter(NS + "circle") if c.get("r") == "1.80"]
    assert len(pts) == 6


def test_split_pairs():
    root = svg_of(vio({"labels": ["a", "b", "c"], "values": [1, 2, 3], "variant": "split"}))
    labels = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "10" and t.text and "|" in t.text]
    assert labels == ["a | b"]
    o = outlines(root)
    assert [p.get("fill") for p in o] == ["#636efa", "#ef553b", "#00cc96"]
    assert len([g for g in root.iter(NS + "g") if g.get("data-legend")]) == 3


def test_non_finite_values_make_no_group():
    # NaN tokens become 0 in the chart input; a label with no value makes no group.
    root = svg_of(vio({"labels": ["A", "B", "C"], "values": [1, 5]}))
    assert [p.get("data-lbl") for p in outlines(root)] == ["A", "B"]


def test_labels_cut_and_escaped():
    root = svg_of(vio({"labels": ["ABCDEFGHIJKLMNOPQRST", "<&>"], "values": [1, 2]}))
    assert [p.get("data-lbl") for p in outlines(root)] == ["ABCDEFGHIJKLMNOPQRST", "<&>"]
    shown = [t.text for t in root.iter(NS + "text") if t.get("fill") == "#6b7280" and t.get("class") is None]
    assert "ABCDEFGHIJKLM\u2026" in shown
