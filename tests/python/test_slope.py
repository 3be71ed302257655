import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, call_chart, hover_of, marks, prefixed_words, svg_of, tags

VARIANTS = {
    "basic": ["default", "direction", "classic"],
    "monochrome": ["mono", "uniform", "single_color"],
    "highlighted": ["highlight", "top", "movers"],
    "bumps": ["bumpchart", "rank", "ranking"],
    "curved": ["curve", "bezier", "smooth"],
    "thick": ["magnitude", "weighted", "weight"],
    "diverging": ["delta", "change", "centered"],
    "stepped": ["step", "elbow", "rectilinear"],
}

BASE = {"labels": ["A", "B", "C", "D", "E"], "left": [1, 5, 3, 4, 2], "right": [2, 1, 4, 4, 9]}


def call(payload, name="slope"):
    return call_chart(name, payload)


def test_names_and_aliases():
    assert_names_draw_the_same(call, BASE, "build_slope",
                               ["slope", "slope_chart", "slope_family", "slopegraph", "slopes"])


def signature(page):
    root = svg_of(page)
    m = marks(root)
    return (m[0].tag, m[0].get("stroke-width"), m[0].get("opacity"), len(tags(root, "circle")), len(m))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(call(dict(BASE, variant=name)))
    for word in aliases + prefixed_words(name):
        assert signature(call(dict(BASE, variant=word))) == base, word


def test_variants_differ_and_other_words_give_basic():
    sigs = {v: signature(call(dict(BASE, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["Mono", "en_", "nope"]:
        assert signature(call(dict(BASE, variant=word))) == sigs["basic"]
    assert signature(call(dict(BASE, variant="fr_movers"))) == sigs["highlighted"]


def test_builder_defaults_and_titles():
    root = svg_of(call({"labels": ["A", "B"], "left": [1, 2], "right": [2, 1]}))
    assert (root.get("width"), root.get("height")) == ("700", "500")
    titles = [t.text for t in tags(root, "text") if t.get("font-size") == "12"]
    assert titles == ["Before", "After"]
    root = svg_of(call({"labels": ["A"], "left": [1], "right": [2], "left_label": "", "width": 900}))
    assert (root.get("width"), root.get("height")) == ("900", "500")
    assert [t.text for t in tags(root, "text") if t.get("font-size") == "12"] == [None, "After"]


@pytest.mark.parametrize("payload", [{"left": [1], "right": [2]}, {"labels": ["a"], "left": [], "right": [2]}, {}])
def test_no_row_no_chart(payload):
    for v in VARIANTS:
        assert "<svg" not in call(dict(payload, variant=v))


def test_rows_are_the_shortest_list():
    root = svg_of(call({"labels": ["a", "b", "c"], "left": [1, 2, 3, 4, 5], "right": [1, 2, 3, 4]}))
    assert len(marks(root)) == 3


def test_basic_worked_example_and_columns():
    page = call({"labels": ["A"], "left": [1], "right": [2], "title": "T"})
    root = svg_of(page)
    line = marks(root)[0]
    assert (line.get("x1"), line.get("y1"), line.get("x2"), line.get("y2")) == ("100", "470", "600", "56")
    assert line.get("stroke") == "#10B981"
    cols = [l for l in tags(root, "line") if l.get("class") == "zk-ax-y"]
    assert [(c.get("x1"), c.get("y1"), c.get("y2")) for c in cols] == [("100", "56", "470"), ("600", "56", "470")]
    labels = [t.text for t in tags(root, "text") if t.get("font-size") == "9"]
    assert labels == ["A (1.00)", "A (2.00)"]
    assert tags(root, "text")[0].get("x") == "350"


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_show_text_false_drops_the_value_labels(variant):
    root = svg_of(call(dict(BASE, variant=variant, show_text=False)))
    assert not [t for t in tags(root, "text") if t.get("font-size") == "9"]
    if variant != "diverging":
        assert not [t for t in tags(root, "text") if t.get("font-weight") == "700" and t.get("font-size") == "10"]


def test_equal_values_sit_on_the_bottom_and_rise_colour():
    root = svg_of(call({"labels": ["A", "B"], "left": [3, 3], "right": [3, 3]}))
    assert {m.get("y1") for m in marks(root)} == {"470"} and {m.get("stroke") for m in marks(root)} == {"#10B981"}


def test_labels_cut_and_escaped():
    root = svg_of(call({"labels": ["abcdefghijklmnop", "abcdefghijklm\u00e9", "a&b"], "left": [1, 2, 3],
                        "right": [1, 2, 3]}))
    texts = [t.text for t in tags(root, "text") if t.get("font-size") == "9"]
    # cut names end in an ellipsis, short enough to stay on the page beside their value
    for t, name, value in [(texts[0], "abcdefghijklmnop", " (1.00)"), (texts[2], "abcdefghijklm\u00e9", " (2.00)")]:
        assert t.endswith("\u2026" + value) and name.startswith(t[:-len(value) - 1]) and len(t) > len(value) + 2
    assert texts[4] == "a&b (3.00)"
    assert marks(root)[0].get("data-lbl") == "abcdefghijklmnop"


def test_monochrome_palette():
    root = svg_of(call(dict(BASE, variant="mono", palette=[0xABCDEF, 0x102030])))
    assert [m.get("stroke") for m in marks(root)] == ["#abcdef", "#102030", "#abcdef", "#102030", "#abcdef"]
    root = svg_of(call(dict(BASE, variant="mono")))
    assert marks(root)[0].get("stroke") == "#636efa"


def test_highlighted_top_three_movers_drawn_last():
    p = {"variant": "highlighted", "labels": ["p0", "p1", "p2", "p3"], "left": [0, 0, 0, 0], "right": [2, 5, 5, 1]}
    root = svg_of(call(p))
    m = marks(root)
    # the muted row first, under the movers, named on its card as they are
    assert [x.get("data-lbl") for x in m] == ["p3", "p0", "p1", "p2"]
    lines = tags(root, "line")
    muted = [l for l in lines if l.get("stroke") == "#6b7280" and l.get("class") is None]
    assert [l.get("data-lbl") for l in muted] == ["p3"] and muted[0].get("y2") == str(56 + int((1 - 1 / 5) * 414))
    assert lines.index(muted[0]) < lines.index(m[1])
    small = svg_of(call(dict(p, labels=p["labels"][:3])))
    assert len(marks(small)) == 3


def test_sort_changes_the_display_order():
    root = svg_of(call(dict(BASE, sort_order="desc")))
    assert [m.get("data-lbl") for m in marks(root)] == ["B", "D", "C", "E", "A"]
    assert [m.get("data-idx") for m in marks(root)] == ["0", "1", "2", "3", "4"]


def test_bumps_worked_examples():
    one = svg_of(call({"variant": "bumps", "labels": ["A"], "left": [1], "right": [2]}))
    assert marks(one)[0].get("d") == "M 100 263 C 275 263 425 263 600 263"
    assert [t.text for t in tags(one, "text") if t.get("font-size") == "9"] == ["A (1.00)", "A (1.00)"]
    two = svg_of(call({"variant": "bumps", "labels": ["A", "B"], "left": [10, 5], "right": [5, 10]}))
    assert [m.get("d") for m in marks(two)] == ["M 100 56 C 275 56 425 470 600 470",
                                               "M 100 470 C 275 470 425 56 600 56"]
    ties = svg_of(call({"variant": "bumps", "labels": ["a", "b", "c"], "left": [3, 3, 1], "right": [1, 2, 3]}))
    assert [m.get("d").split()[2] for m in marks(ties)] == ["56", "263", "470"]


def test_bumps_colours_cycle():
    p = {"variant": "bumps", "labels": [str(i) for i in range(11)], "left": list(range(11)), "right": list(range(11))}
    m = marks(svg_of(call(p)))
    assert m[0].get("stroke") == m[10].get("stroke") == "#636efa"


def test_curved_and_stepped_worked_examples():
    c = marks(svg_of(call({"variant": "curved", "labels": ["A"], "left": [1], "right": [2]})))[0]
    assert (c.get("d"), c.get("stroke")) == ("M 100 470 C 325 470 375 56 600 56", "#10B981")
    s = marks(svg_of(call({"variant": "stepped", "labels": ["A"], "left": [1], "right": [2]})))[0]
    assert s.get("d") == "M 100 470 L 350 470 L 350 56 L 600 56"


@pytest.mark.parametrize("left,right,widths", [
    ([0, 0, 0], [2, 4, 0], ["4.70", "8.20", "1.20"]),
    ([1, 1], [1, 1], ["1.20", "1.20"]),
    ([4, 0], [0, 4], ["8.20", "8.20"]),
])
def test_thick_widths(left, right, widths):
    p = {"variant": "thick", "labels": [str(i) for i in range(len(left))], "left": left, "right": right}
    assert [m.get("stroke-width") for m in marks(svg_of(call(p)))] == widths


def test_diverging_worked_examples():
    root = svg_of(call({"variant": "diverging", "labels": ["A"], "left": [1], "right": [3]}))
    centre = [l for l in tags(root, "line") if l.get("stroke-dasharray") == "4,3"][0]
    assert (centre.get("x1"), centre.get("y1"), centre.get("y2")) == ("350", "56", "470")
    bar = marks(root)[0]
    assert (bar.get("x"), bar.get("y"), bar.get("width"), bar.get("height")) == ("350", "58", "220", "410")
    texts = {t.text: t for t in tags(root, "text")}
    assert texts["\u0394 (After - Before)"].get("y") == "46"
    assert (texts["A"].get("x"), texts["A"].get("y"), texts["A"].get("text-anchor")) == ("342", "267", "end")
    assert (texts["+2.00"].get("x"), texts["+2.00"].get("text-anchor")) == ("576", "start")

    two = svg_of(call({"variant": "diverging", "labels": ["A", "B"], "left": [1, 1], "right": [3, 0]}))
    a, b = marks(two)
    assert (b.get("x"), b.get("y"), b.get("width"), b.get("height"), b.get("fill")) == ("240", "265", "110", "203",
                                                                                     "#F43F5E")
    texts = {t.text: t for t in tags(two, "text")}
    assert (texts["B"].get("x"), texts["B"].get("text-anchor")) == ("358", "start")
    assert (texts["-1.00"].get("x"), texts["-1.00"].get("text-anchor")) == ("234", "end")
    assert {texts["A"].get("y"), texts["B"].get("y")} == {"163", "370"}

    flat = svg_of(call({"variant": "diverging", "labels": ["Z"], "left": [2], "right": [2]}))
    assert marks(flat)[0].get("width") == "1" and "0.00" in [t.text for t in tags(flat, "text")]
    long = svg_of(call({"variant": "diverging", "labels": ["x" * 20], "left": [1], "right": [2]}))
    # a name past 14 bytes reads as cut, and its card holds it whole
    assert "x" * 13 + "\u2026" in [t.text for t in tags(long, "text")] and marks(long)[0].get("data-lbl") == "x" * 20


def test_diverging_many_rows_stay_on_the_drawing():
    n = 80  # 414 / 80 < 8 px per band
    root = svg_of(call({"variant": "diverging", "labels": [str(i) for i in range(n)], "left": [0] * n,
                        "right": list(range(n))}))
    height = int(root.get("height"))
    assert height == 56 + 8 * n + 30
    for m in marks(root):
        assert int(m.get("y")) + int(m.get("height")) <= height - 30
    assert not [t for t in tags(root, "text") if int(t.get("y")) > height]


def test_huge_sizes_saturate_instead_of_wrapping():
    root = svg_of(call({"variant": "curved", "labels": ["A"], "left": [1], "right": [2], "width": 2147483647,
                        "height": -2147483648}))
    m = marks(root)[0]
    assert m.get("d").split()[1] == "100"
    nums = [int(x) for x in re.findall(r"-?\d+", m.get("d"))]
    assert nums[-2] == 2147483647 - 100
    # The least 32-bit height is no size: the page takes the least page's
    # height, and its column stays on it instead of wrapping past it.
    assert root.get("height") == "240"
    col = [l for l in tags(root, "line") if l.get("class") == "zk-ax-y"][0]
    assert 0 < int(col.get("y2")) <= 240


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_sorted_rows_keep_their_tooltips(variant):
    slots = [{"title": "tip-" + l, "kv": []} for l in BASE["labels"]]
    page = call(dict(BASE, variant=variant, sort_order="desc", hover_json=json.dumps(slots)))
    hover = hover_of(page)
    for m in marks(svg_of(page)):
        assert hover[int(m.get("data-idx"))]["title"] == "tip-" + m.get("data-lbl")
    unsorted = hover_of(call(dict(BASE, variant=variant, hover_json=json.dumps(slots))))
    assert [h["title"] for h in unsorted] == ["tip-" + l for l in BASE["labels"]]


# A side with more labels than its height holds (a line of 11 px each between
# y 30 and the svg's foot) writes every k-th of them in order down the side,
# all within the svg and apart; every row keeps its card.
@pytest.mark.parametrize("variant", ["basic", "monochrome", "curved", "stepped", "thick", "bumps"])
@pytest.mark.parametrize("count,height", [(40, 500), (42, 500), (300, 500), (120, 900)])
def test_crowded_sides_label_every_kth_row_within_the_svg(variant, count, height):
    labels = [f"R{i}" for i in range(count)]
    root = svg_of(call({"labels": labels, "left": [(i * 7) % 31 for i in range(count)],
                        "right": [(i * 5) % 23 for i in range(count)], "variant": variant, "height": height}))
    texts = [t for t in tags(root, "text") if t.get("font-size") == "9"]
    for anchor in ("end", "start"):
        ys = sorted(int(t.get("y")) for t in texts if t.get("text-anchor") == anchor)
        assert ys and 30 <= ys[0] - 4 and ys[-1] - 4 <= height - 4, (anchor, ys[:3], ys[-3:])
        assert all(b - a >= 11 for a, b in zip(ys, ys[1:]))
        # as many as the side holds a line apart, and no fewer than half of that
        held = (height - 4 - 30) // 11 + 1
        assert min(count, held) // 2 <= len(ys) <= min(count, held)
    assert {m.get("data-lbl") for m in marks(root)} == set(labels)
