"""Exact geometry of the bar variants on worked inputs, and their edge rules."""
import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"
ABCD = {"labels": list("abcd"), "values": [10, 20, 30, 40]}


def bar(payload):
    return korvanth._korv_call("bar", json.dumps(payload))


def svg_of(page):
    start = page.index("<svg")
    end = page.rindex("</svg>") + len("</svg>")
    return ET.fromstring(page[start:end])


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def marks(root, tag="rect"):
    return [e for e in root.iter(NS + tag) if "data-idx" in e.attrib]


def texts(root, **attrs):
    return [t for t in root.iter(NS + "text") if all(t.get(k.replace("_", "-")) == v for k, v in attrs.items())]


def first_stops(root):
    """The first stop colour of every body gradient, by bar."""
    out = []
    for g in root.iter(NS + "linearGradient"):
        if "facet" not in g.get("id"):
            out.append(g.find(NS + "stop").get("stop-color"))
    return out


# --- styled bars -------------------------------------------------------------


def test_deluxe_horizontal_axis_and_labels():
    root = svg_of(bar(dict(ABCD, theme="dark", orientation="h")))
    grid = [l for l in root.iter(NS + "line") if l.get("class") == "zk-gl"]
    assert [l.get("x1") for l in grid] == ["52", "217", "383", "548", "714", "880"]
    assert {(l.get("y1"), l.get("y2"), l.get("stroke")) for l in grid} == {("38", "428", "#1e293b")}
    ticks = [(t.get("x"), t.get("y"), t.text) for t in texts(root, fill="#64748b")]
    assert ticks == [("52", "442", "0.00"), ("217", "442", "8.00"), ("383", "442", "16.00"),
                     ("548", "442", "24.00"), ("714", "442", "32.00"), ("880", "442", "40.00")]
    cats = [(t.get("x"), t.get("y"), t.text) for t in texts(root, text_anchor="end")]
    assert cats == [("46", "90", "a"), ("46", "188", "b"), ("46", "285", "c"), ("46", "383", "d")]
    # no value labels and no axis lines in this layout, even when asked
    root = svg_of(bar(dict(ABCD, theme="dark", orientation="h", show_values=True)))
    assert not texts(root, fill="#ffffff")
    assert not [l for l in root.iter(NS + "line") if l.get("stroke-width") == "1.5"]


def test_deluxe_vertical_marks():
    root = svg_of(bar(dict(ABCD, theme="deluxe", show_values=True)))
    assert first_stops(root) == ["#06b6d4", "#636efa", "#8b5cf6", "#f43f5e"]
    strips = [(r.get("x"), r.get("y"), r.get("width")) for r in root.iter(NS + "rect") if r.get("height") == "3"]
    assert strips == [("85", "331", "140"), ("292", "233", "140"), ("499", "136", "140"), ("706", "38", "140")]
    # the values, in the ink that reads on their bars as the theme draws them
    values = [(t.get("x"), t.get("y"), t.text) for t in texts(root, fill_opacity="0.85")]
    assert values == [("155", "343", "10.00"), ("362", "245", "20.00"), ("569", "148", "30.00"),
                      ("776", "50", "40.00")]
    axes = [(l.get("x1"), l.get("y1"), l.get("x2"), l.get("y2"), l.get("stroke"))
            for l in root.iter(NS + "line") if l.get("stroke-width") == "1.5"]
    assert axes == [("52", "38", "52", "428", "#64748b"), ("52", "428", "880", "428", "#64748b")]


def test_prism_marks():
    root = svg_of(bar(dict(ABCD, theme="prism", show_values=True)))
    cats = [(t.get("x"), t.get("y"), t.text) for t in texts(root, font_size="10", fill="#6b7280")]
    assert cats == [("155", "442", "a"), ("362", "442", "b"), ("569", "442", "c"), ("776", "442", "d")]
    # corner lines of bar 0: e = 25 on a 140 wide bar
    corners = [(l.get("x1"), l.get("y1"), l.get("x2"), l.get("y2"))
               for l in root.iter(NS + "line") if l.get("stroke") == "#ffffff"]
    assert corners[:2] == [("110", "331", "85", "356"), ("200", "331", "225", "356")]
    glow = [(r.get("x"), r.get("width")) for r in root.iter(NS + "rect") if r.get("filter") == "url(#prsmf)"]
    assert glow == [("85", "39"), ("292", "39"), ("499", "39"), ("706", "39")]
    values = [(t.get("x"), t.get("y"), t.text) for t in texts(root, fill="#1e293b")]
    assert values == [("155", "345", "10.00"), ("362", "247", "20.00"), ("569", "150", "30.00"),
                      ("776", "52", "40.00")]


@pytest.mark.parametrize("theme,palette,stops", [
    # tints toward white, halves away from zero: channel 5 gives 93, channel 0 gives 179
    ("prism", [0xf43f5e], ["#f43f5e", "#f88296", "#fcc5cf"]),
    ("prism", [0x38bdf8], ["#38bdf8", "#7ed4fa", "#c3ebfd"]),
    ("prism", [0x050000], ["#050000", "#5d5959", "#b4b3b3"]),
    # deluxe: base, mid, light
    ("deluxe", [0x636efa], ["#636efa", "#979efc", "#b9befd"]),
    ("deluxe", [0x06b6d4], ["#06b6d4", "#58cee2", "#8fdeec"]),
    ("deluxe", [0xf43f5e], ["#f43f5e", "#f87f93", "#faa9b7"]),
    ("deluxe", [0xffffff], ["#ffffff", "#ffffff", "#ffffff"]),
])
def test_styled_gradient_colours(theme, palette, stops):
    root = svg_of(bar({"labels": ["a"], "values": [1], "theme": theme, "palette": palette}))
    grad = next(root.iter(NS + "linearGradient"))
    assert [s.get("stop-color") for s in grad.iter(NS + "stop")] == stops


@pytest.mark.parametrize("theme,extra,want", [
    # built-in lists repeat: eight prism colours, six deluxe colours
    ("prism", {}, lambda s: s[8] == "#f43f5e" and s[7] == "#f472b6"),
    ("deluxe", {}, lambda s: s[6] == "#06b6d4" and s[5] == "#10b981"),
    ("prism", {"color_hex": 0x2563eb}, lambda s: set(s) == {"#2563eb"}),
    ("deluxe", {"color_hex": 0x2563eb}, lambda s: set(s) == {"#2563eb"}),
    # a palette wins over color_hex
    ("prism", {"color_hex": 0x2563eb, "palette": [0x111111, 0x222222]},
     lambda s: s[:3] == ["#111111", "#222222", "#111111"]),
    ("deluxe", {"color_hex": 0x2563eb, "palette": [0x111111]}, lambda s: set(s) == {"#111111"}),
])
def test_styled_bar_colours(theme, extra, want):
    root = svg_of(bar(dict({"labels": [str(i) for i in range(9)], "values": [1] * 9, "theme": theme}, **extra)))
    assert want(first_stops(root))


# (the axis's ticks below 1000 take two decimals, and so does its top one)
@pytest.mark.parametrize("payload,top_tick", [
    ({"theme": "rainbow"}, "2500.00"),
    ({"theme": "retro"}, "2500.00"),
    ({"theme": "premium", "orientation": "h"}, "2500.00"),
])
def test_styled_large_scale_ticks(payload, top_tick):
    root = svg_of(bar(dict({"labels": ["a"], "values": [2500]}, **payload)))
    ticks = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt" or t.get("fill") == "#64748b"]
    assert ticks[-1] == top_tick
    assert marks(root)[0].get("data-v") == "2500.00"


@pytest.mark.parametrize("theme,corner_lines,labels", [
    # ph 390 and scale 390: heights equal the values
    ("prism", 2, ["17.00", "390.00"]),
    ("dark", 0, ["17.00", "390.00"]),
])
def test_styled_mark_thresholds(theme, corner_lines, labels):
    root = svg_of(bar({"labels": list("abcde"), "values": [10, 11, 16, 17, 390], "theme": theme,
                       "show_values": True}))
    heights = [b.get("height") for b in marks(root)]
    assert heights[:4] == ["10", "11", "16", "17"]
    value_texts = texts(root, fill="#1e293b") if theme == "prism" else texts(root, fill_opacity="0.85")
    assert [t.text for t in value_texts] == labels
    if theme == "prism":
        corner = [l for l in root.iter(NS + "line") if l.get("stroke") == "#ffffff"]
        # bars of 11, 16, 17 and 390 pixels carry two corner lines each, the 10 pixel bar none
        assert len(corner) == corner_lines * 4


# --- circular ----------------------------------------------------------------


def test_circular_ring_labels():
    root = svg_of(bar(dict(ABCD, labels=list("ABCD"), variant="circular", gridlines=True)))
    rings = [(t.get("x"), t.get("y"), t.text) for t in texts(root, font_size="8")]
    assert rings == [("454.00", "158.29", "10.00"), ("454.00", "120.99", "20.00"), ("454.00", "83.70", "30.00"),
                     ("454.00", "46.40", "40.00")]
    # without grid lines no ring and no ring label; without show_values no bar label
    plain = svg_of(bar(dict(ABCD, variant="circular")))
    assert not list(plain.iter(NS + "circle")) and not texts(plain, font_size="8")
    assert not [t for t in plain.iter(NS + "text") if t.get("transform")]


@pytest.mark.parametrize("payload,want", [
    # sectors a (bars 0, 1) and b (bar 2): bars at -33.60, 79.20 and 202.80 degrees
    ({"labels": list("abc"), "values": [1, 2, 3], "color_groups": ["a", "a", "b"], "variant": "circular_grouped"},
     [("-33.60", "start", "#636efa"), ("79.20", "start", "#636efa"), ("382.80", "end", "#ef553b")]),
    # one bar points straight down
    ({"labels": ["a"], "values": [1], "variant": "circular"}, [("90.00", "start", "#636efa")]),
    # one group: no gap, every bar palette[0]
    ({"labels": list("ab"), "values": [1, 2], "color_groups": ["g", "g"], "variant": "circular_grouped"},
     [("0.00", "start", "#636efa"), ("360.00", "end", "#636efa")]),
    # circular ignores color_groups: colours by bar index
    ({"labels": list("ab"), "values": [1, 2], "color_groups": ["g", "g"], "variant": "circular"},
     [("0.00", "start", "#636efa"), ("360.00", "end", "#ef553b")]),
    # a group list of the wrong length gives the plain layout
    ({"labels": list("ab"), "values": [1, 2], "color_groups": ["g"], "variant": "circular_grouped"},
     [("0.00", "start", "#636efa"), ("360.00", "end", "#ef553b")]),
])
def test_circular_angles_and_colours(payload, want):
    root = svg_of(bar(dict(payload, show_values=True)))
    labels = [t for t in root.iter(NS + "text") if t.get("transform")]
    got = [(t.get("transform").split()[0][len("rotate("):], t.get("text-anchor")) for t in labels]
    strokes = [l.get("stroke") for l in marks(root, "line")]
    assert [(a, b, c) for (a, b), c in zip(got, strokes)] == want


@pytest.mark.parametrize("groups", [["b", "a", "b", "", "é", "a", "c", "B", "", "c"], ["g"] * 4 + ["h", "g"]])
def test_circular_sectors_keep_first_appearance(groups):
    # Bars gather into sectors in order of their group's first appearance,
    # each sector in input order, one colour a sector.
    n = len(groups)
    root = svg_of(bar({"labels": [f"l{i}" for i in range(n)], "values": [1 + i % 3 for i in range(n)],
                       "color_groups": groups, "variant": "circular_grouped"}))
    order = list(dict.fromkeys(groups))
    want = sorted(range(n), key=lambda i: order.index(groups[i]))
    lines = marks(root, "line")
    assert [int(l.get("data-idx")) for l in lines] == want
    colour = {}
    for l in lines:
        assert colour.setdefault(groups[int(l.get("data-idx"))], l.get("stroke")) == l.get("stroke")
    assert len(set(colour.values())) == len(order)


def test_circular_one_bar_and_many_bars():
    one = marks(svg_of(bar({"labels": ["a"], "values": [1], "variant": "circular"})), "line")[0]
    assert one.get("x1") == one.get("x2") == "450.00" and one.get("stroke-width") == "26.00"
    assert float(one.get("y2")) > float(one.get("y1"))
    many = marks(svg_of(bar({"labels": [str(i) for i in range(400)], "values": [1] * 400,
                             "variant": "circular"})), "line")
    assert len(many) == 400 and {l.get("stroke-width") for l in many} == {"3.00"}


def test_circular_label_cut_and_pairs():
    long = "abcdefghijklmnopqrst"
    root = svg_of(bar({"labels": [long, "b", "c"], "values": [1, 2], "variant": "circular", "show_values": True}))
    lines = marks(root, "line")
    assert len(lines) == 2 and lines[0].get("data-lbl") == long
    assert [t.text for t in root.iter(NS + "text") if t.get("transform")][0] == long[:13] + "\u2026"
    # a multi-byte character across byte 13 is dropped whole
    label = "abcdefghijkl\u00e9z"
    root = svg_of(bar({"labels": [label], "values": [1], "variant": "circular", "show_values": True}))
    assert [t.text for t in root.iter(NS + "text") if t.get("transform")] == ["abcdefghijkl\u2026"]


# --- population pyramid ------------------------------------------------------


PYRAMID = {"labels": list("abcde"), "series": [[120, 95, 80, 40, 10], [110, 100, 85, 50, 20]],
           "series_names": ["L", "R"], "variant": "population_pyramid"}


def test_pyramid_scale_and_rows():
    root = svg_of(bar(PYRAMID))
    ticks = [(t.get("x"), t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    want = []
    for left, right, value in [(402, 498, "0.00"), (319, 581, "30.00"), (236, 664, "60.00"), (153, 747, "90.00"),
                               (70, 830, "120.00")]:
        want += [(str(left), "452", value), (str(right), "452", value)]
    assert ticks == want
    axis = [(l.get("x1"), l.get("y1"), l.get("x2"), l.get("y2")) for l in root.iter(NS + "line")]
    assert axis == [("450", "42", "450", "436")]
    rects = marks(root)
    assert {r.get("height") for r in rects} == {"63.04"}
    assert rects[0].get("data-idx") == "0" and rects[9].get("data-idx") == "9"
    rows = [(t.get("x"), t.get("y"), t.text) for t in texts(root, font_size="10")]
    assert rows[0] == ("450", "84.90", "a")
    # no legend without a position
    assert not list(root.iter(NS + "circle"))


@pytest.mark.parametrize("extra,check", [
    # all zero: M is 1e-9, every width, data-v and tick reads 0.00
    ({"series": [[0, 0], [0, 0]], "labels": ["a", "b"]},
     lambda root: {r.get("width") for r in marks(root)} == {"0.00"}
     and {t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"} == {"0.00"}),
    # negative values draw as their magnitude
    ({"series": [[-5, 5], [5, -5]], "labels": ["a", "b"]},
     lambda root: {(r.get("width"), r.get("data-v")) for r in marks(root)} == {("332.00", "5.00")}),
    # a short series: the rows past its end are missing and draw no bar on its side
    ({"series": [[4], [4, 2]], "labels": ["a", "b"]},
     lambda root: [(r.get("data-idx"), r.get("width")) for r in marks(root)]
     == [("0", "332.00"), ("1", "332.00"), ("3", "166.00")]),
    # three series: only the first two are drawn
    ({"series": [[1], [2], [3]], "labels": ["a"], "series_names": ["x", "y", "z"]},
     lambda root: [r.get("data-lbl") for r in marks(root)] == ["x \u2014 a", "y \u2014 a"]),
    # one palette colour paints both sides
    ({"palette": [0x123456]}, lambda root: {r.get("fill") for r in marks(root)} == {"#123456"}),
    # W = 200: cx 100 and the half-span stays 20
    ({"width": 200}, lambda root: [t.get("x") for t in root.iter(NS + "text") if t.get("class") == "zk-xt"][-2:]
     == ["32", "168"]),
    # labels past 12 bytes cut with an ellipsis, whole at 12
    ({"labels": ["abcdefghijklmn", "abcdefghijkl"], "series": [[1, 1], [1, 1]]},
     lambda root: [t.text for t in texts(root, font_size="10")] == ["abcdefghijk\u2026", "abcdefghijkl"]),
    # any position word but "none" draws the same legend row
    ({"legend_position": "None"}, lambda root: [c.get("cx") for c in root.iter(NS + "circle")] == ["390", "460"]),
])
def test_pyramid_edges(extra, check):
    assert check(svg_of(bar(dict(PYRAMID, **extra))))


# --- diverging ---------------------------------------------------------------


def zero_x(root):
    return [l.get("x1") for l in root.iter(NS + "line") if l.get("class") == "zk-ax-y"][0]


def value_labels(root):
    return [t for t in root.iter(NS + "text") if t.get("font-weight") == "700" and t.get("font-size") == "11"]


@pytest.mark.parametrize("values,zero,ticks,check", [
    ([2, 4, 10], "226", ["-1.00", "1.40", "3.80", "6.20", "8.60", "11.00"],
     lambda bars: {b.get("x") for b in bars} == {"226"}),
    ([-2, -4, -10], "813", ["-11.00", "-8.60", "-6.20", "-3.80", "-1.40", "1.00"],
     lambda bars: {int(b.get("x")) + int(float(b.get("width"))) for b in bars} == {813}),
    ([0, 0, 0], "238", ["-0.00", "0.00", "0.00", "0.00", "0.00", "0.00"],
     lambda bars: {b.get("width") for b in bars} == {"0.00"}),
])
def test_diverging_domains(values, zero, ticks, check):
    root = svg_of(bar({"title": "t", "labels": list("abc"), "values": values, "variant": "diverging"}))
    assert zero_x(root) == zero
    assert [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"] == ticks
    assert check(marks(root))


def test_diverging_zero_values_label_beside_the_bar():
    root = svg_of(bar({"title": "t", "labels": list("abc"), "values": [0, 0, 0], "variant": "diverging"}))
    assert {(t.get("x"), t.get("text-anchor"), t.get("fill"), t.text) for t in value_labels(root)} == {
        ("244", "start", "#111827", "0.00")}


@pytest.mark.parametrize("extra,check", [
    # empty title: top margin 12, the title element reads "Chart"
    ({"title": ""}, lambda root: root.get("data-zk") == "168,12,704,428" and root.find(NS + "title").text == "Chart"),
    # narrow canvas: the plot keeps 10 pixels
    ({"width": 150}, lambda root: root.get("data-zk") == "168,42,10,398"),
    # bar thickness: 4 at a gap of 1, 0.9 band at or below 0.1
    ({"bar_gap": 1}, lambda root: {b.get("height") for b in marks(root)} == {"4.00"}),
    ({"bar_gap": 0.05}, lambda root: {b.get("height") for b in marks(root)} == {"179.10"}),
    ({"bar_gap": 0.1}, lambda root: {b.get("height") for b in marks(root)} == {"179.10"}),
    # value labels off: bars and category labels stay
    ({"show_values": False},
     lambda root: not value_labels(root) and len(marks(root)) == 2 and len(texts(root, x="160")) == 2),
    # the caption is y_label, centred under the ticks
    ({"y_label": "delta"}, lambda root: [(t.get("x"), t.get("y")) for t in root.iter(NS + "text")
                                         if t.text == "delta"] == [("520", "474")]),
    # extra values take no part in the domain
    ({"values": [-3, 5, 100, -100]}, lambda root: zero_x(root) == "446"),
])
def test_diverging_layout(extra, check):
    payload = dict({"title": "t", "labels": ["n", "p"], "values": [-3, 5], "variant": "diverging"}, **extra)
    assert check(svg_of(bar(payload)))


# --- marimekko ---------------------------------------------------------------


@pytest.mark.parametrize("labels,widths,columns,label_x,weights", [
    # no widths: equal columns
    (list("abc"), None, [("56", "228"), ("284", "228"), ("512", "228")], ["170", "398", "626"],
     ["w=1.00"] * 3),
    # a widths list of the wrong length is ignored whole
    (list("abc"), [1, 2], [("56", "228"), ("284", "228"), ("512", "228")], ["170", "398", "626"],
     ["w=1.00"] * 3),
    # weights adding up to less than 1 leave the right part empty; each
    # column reaches where the next begins (136 + 206 = 0.5 x 684)
    (list("ab"), [0.2, 0.3], [("56", "136"), ("192", "206")], ["124", "295"], ["w=0.20", "w=0.30"]),
    # a negative weight: drawn 1 wide, the next column starts further left;
    # its name and weight would land on the first's, and are left to its card;
    # the first's name, off the page, keeps only its title
    (list("ab"), [-1, 1], [("56", "1"), ("-628", "684")], ["-286"], ["w=-1.00"]),
])
def test_marimekko_columns(labels, widths, columns, label_x, weights):
    p = {"labels": labels, "series": [[1] * len(labels)], "variant": "marimekko"}
    if widths is not None:
        p["widths"] = widths
    root = svg_of(bar(p))
    assert [(r.get("x"), r.get("width")) for r in marks(root)] == columns
    cats = texts(root, fill="#475569")
    assert [t.get("x") for t in cats] == label_x
    assert [t.findtext(NS + "title") or t.text for t in cats] == labels[:len(label_x)]
    assert all(t.text is None for t in cats if t.find(NS + "title") is not None and float(t.get("x")) < 0)
    # the weights' grey reads under 3:1 on the white page: the dark title ink
    assert [t.text for t in texts(root, fill="#1a202c", font_size="9")] == weights


def test_marimekko_segment_labels_follow_height_and_column_width():
    # one 40 pixel column (PW 40), then one 20 pixel column
    for width, allowed in [(256, True), (236, False)]:
        root = svg_of(bar({"labels": ["c"], "series": [[17], [18], [351]], "variant": "marimekko",
                           "show_values": True, "width": width}))
        segs = marks(root)
        # segment values are the semi-bold texts, in the ink their segment's colour reads in
        labelled = {t.text for t in texts(root, font_weight="600")}
        for seg in segs:
            h = int(seg.get("height"))
            assert (seg.get("data-v") in labelled) == (allowed and h >= 18), (width, h)
        assert not allowed or labelled


def test_marimekko_zero_column_and_gaps():
    root = svg_of(bar({"labels": ["a", "b"], "series": [[0, -1], [0, 2]], "variant": "marimekko",
                       "hover_json": json.dumps([{"title": "x", "kv": []}])}))
    segs = marks(root)
    # all-zero column: 1 pixel segments on the axis; the negative value takes no index
    assert [(s.get("data-idx"), s.get("y"), s.get("height"), s.get("data-v")) for s in segs[:2]] == [
        ("0", "428", "1", "0.00"), ("1", "428", "1", "0.00")]
    assert [s.get("data-idx") for s in segs] == ["0", "1", "2"]


# --- pictogram ---------------------------------------------------------------


@pytest.mark.parametrize("extra,check", [
    # icons of at least 8 pixels: gap 1, pitch 9
    ({"values": [2], "icon_size": 5},
     lambda root: [(r.get("x"), r.get("y"), r.get("width")) for r in marks(root)] == [("64", "142", "8"),
                                                                                      ("64", "133", "8")]),
    # at least one icon per column: each icon its own column
    ({"values": [3], "max_icons_per_column": 0},
     lambda root: [(r.get("x"), r.get("y")) for r in marks(root)] == [("74", "112"), ("102", "112"),
                                                                       ("130", "112")]),
    # ten fill one column, eleven start a second at the bottom
    ({"values": [11]}, lambda root: [r.get("x") for r in marks(root)][9:] == ["74", "102"]
     and marks(root)[10].get("y") == "316"),
    # color_hex paints every icon (its item's group holds the colour)
    ({"labels": ["a", "b"], "values": [1, 1], "color_hex": 0x2563eb},
     lambda root: {g.get("fill") for g in marks(root, "g")} == {"#2563eb"}),
    # without it item i takes palette entry i mod the palette length
    ({"labels": ["a", "b", "c"], "values": [1, 1, 1], "palette": [0x111111, 0x222222]},
     lambda root: [g.get("fill") for g in marks(root, "g")] == ["#111111", "#222222", "#111111"]),
    # three labels and five values: three items
    ({"labels": ["a", "b", "c"], "values": [1, 1, 1, 1, 1]},
     lambda root: len(texts(root, fill="#475569")) == 3),
    # the canvas grows for many items, a larger requested width stays
    ({"labels": [str(i) for i in range(30)], "values": [10] * 30}, lambda root: root.get("width") == "1800"),
    ({"values": [1], "width": 2000}, lambda root: root.get("width") == "2000" and marks(root)[0].get("x") == "74"),
    # no axis, grid line or legend
    ({"values": [3], "gridlines": True, "legend_position": "right", "x_label": "x"},
     lambda root: not list(root.iter(NS + "line")) and all("data-idx" in g.attrib for g in root.iter(NS + "g"))),
])
def test_pictogram_layout(extra, check):
    assert check(svg_of(bar(dict({"labels": ["a"], "variant": "pictogram"}, **extra))))


@pytest.mark.parametrize("unit,caption", [(2.5, "Each icon = 2.50 cars"), (0.5, "Each icon = 1.00 cars"),
                                          (-3, "Each icon = 1.00 cars")])
def test_pictogram_caption(unit, caption):
    root = svg_of(bar({"labels": ["a"], "values": [5], "variant": "pictogram", "units_per_icon": unit,
                       "unit_description": "cars"}))
    cap = [t for t in root.iter(NS + "text") if (t.text or "").startswith("Each icon")]
    assert [(t.get("x"), t.get("y"), t.text) for t in cap] == [("50", "48", caption)]


def test_pictogram_hover_is_empty_even_when_given():
    page = bar({"labels": ["a"], "values": [2], "variant": "pictogram",
                "hover_json": json.dumps([{"title": "x", "kv": []}])})
    assert hover_of(page) == []


# --- relative ----------------------------------------------------------------


@pytest.mark.parametrize("rows,shares", [
    ([[0.4], [99.6]], ["", "100%"]),
    ([[2.4], [97.6]], ["2%", "98%"]),
    ([[2.6], [97.4]], ["3%", "97%"]),
    # an exact half goes to the even neighbour
    ([[2.5], [97.5]], ["2%", "98%"]),
    ([[-30], [-70]], ["30%", "70%"]),
])
def test_relative_share_texts(rows, shares):
    rects = marks(svg_of(bar({"labels": ["a"], "series": rows, "variant": "relative"})))
    assert [r.get("data-v") for r in rects] == shares


def test_relative_negative_shares_hang_from_the_zero_line():
    root = svg_of(bar({"labels": ["a"], "series": [[-30], [-70]], "variant": "relative"}))
    rects = marks(root)
    # zero line at half height (42 + 193); -30 % runs down from it, -70 % below that
    assert (rects[0].get("y"), rects[0].get("height")) == ("235", "57")
    assert int(rects[1].get("y")) == 235 + 57 and int(rects[1].get("y")) + int(rects[1].get("height")) == 428


def test_relative_colours_cycle_and_legend_band_stays():
    rows = [[1]] * 11
    root = svg_of(bar({"labels": ["a"], "series": rows, "variant": "relative"}))
    fills = [r.get("fill") for r in marks(root)]
    assert fills[0] == fills[10] == "#636efa" and fills[9] == "#fecb52"
    assert root.get("data-zk") == "56,42,684,386"
    assert not [g for g in root.iter(NS + "g") if g.get("data-legend")]


# --- grouped_stacked ---------------------------------------------------------


@pytest.mark.parametrize("extra,check", [
    # a scale below 1 keeps its own top (the tallest stack): ticks in sixths of 0.3
    ({"series": [[0.2], [0.3]]},
     lambda root: [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
     == ["0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30"]),
    # "1" for series 0 is also series 1's own key: two stacks
    ({"series": [[1], [2], [3]], "offset_groups": ["1"]},
     lambda root: [(r.get("x"), r.get("data-series")) for r in marks(root)] == [("138", "0"), ("138", "1"),
                                                                                 ("411", "2")]),
    # one shared name: one stack centred, (1 - 0.1) x (1 - 0.2) x slot wide
    ({"series": [[1], [2]], "offset_groups": ["k", "k"]},
     lambda root: {(r.get("x"), r.get("width")) for r in marks(root)} == {("152", "492")}),
    # no names: every series its own stack
    ({"series": [[1], [2]]}, lambda root: len({r.get("x") for r in marks(root)}) == 2),
    # a zero value leaves a 1 pixel segment; past a short series' end there is none
    ({"labels": ["a", "b"], "series": [[0, 1], [1]]},
     lambda root: [(r.get("data-idx"), r.get("height"), r.get("data-v")) for r in marks(root)]
     == [("0", "1", "0.00"), ("1", "386", "1.00"), ("2", "386", "1.00")]),
    # no rx without a corner radius
    ({"series": [[1]]}, lambda root: all(r.get("rx") is None for r in marks(root))),
])
def test_grouped_stacked_edges(extra, check):
    assert check(svg_of(bar(dict({"labels": ["a"], "variant": "grouped_stacked"}, **extra))))


# --- crowded category axes ---------------------------------------------------

def _series_payload(variant):
    return lambda names: {"labels": names, "series": [[(i % 7) + 1 for i in range(len(names))]] * 2,
                          "series_names": ["s1", "s2"], "variant": variant}


CROWD_PAYLOADS = {
    "basic": lambda names: {"labels": names, "values": [(i % 9) + 1 for i in range(len(names))]},
    "basic across": lambda names: {"labels": names, "values": [(i % 9) + 1 for i in range(len(names))],
                                   "orientation": "h"},
    "horizontal": lambda names: {"labels": names, "values": [(i % 9) + 1 for i in range(len(names))],
                                 "variant": "horizontal", "show_values": True},
    "diverging": lambda names: {"labels": names, "values": [(i % 9) - 4 for i in range(len(names))],
                                "variant": "diverging"},
    "relative": _series_payload("relative"),
    "grouped_stacked": _series_payload("grouped_stacked"),
    "multicategory": _series_payload("multicategory"),
    "marimekko": _series_payload("marimekko"),
}


def shown_names(page, names):
    index = {n: i for i, n in enumerate(names)}
    return [index[t.text] for t in svg_of(page).iter(NS + "text") if t.text in index]


@pytest.mark.parametrize("variant", sorted(CROWD_PAYLOADS))
def test_crowded_category_names_are_thinned_evenly_and_kept_in_cards(variant):
    names = [f"Region {i}" for i in range(240)]
    page = bar(CROWD_PAYLOADS[variant](names))
    shown = shown_names(page, names)
    # the first name, then every k-th; none written twice
    assert shown and shown[0] == 0 and len(set(shown)) == len(shown)
    if variant != "marimekko":  # columns of their own widths take what room is free
        step = shown[1] - shown[0]
        assert step > 1 and all(b - a == step for a, b in zip(shown, shown[1:]))
    assert len(shown) < len(names)
    # a name left unwritten still reaches its marks' cards
    for i in set(range(len(names))) - set(shown):
        assert re.search(re.escape(names[i]) + r"(?!\d)", page), names[i]


@pytest.mark.parametrize("variant", sorted(CROWD_PAYLOADS))
def test_an_uncrowded_axis_keeps_every_name(variant):
    for names in (["Only"], ["North", "South", "East", "West"]):
        assert shown_names(bar(CROWD_PAYLOADS[variant](names)), names) == list(range(len(names)))
