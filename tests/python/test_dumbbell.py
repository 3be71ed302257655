import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "dot"],
    "arrow": ["directional", "delta_arrow", "flow"],
    "delta": ["change", "diff", "signed"],
    "barbell": ["thick", "weighted", "editorial"],
    "glow": ["halo", "neon", "soft"],
    "dotted": ["dashed", "minimal", "thin"],
    "ranked": ["ranking", "ordered", "numbered"],
}

ONE = {"labels": ["A"], "start": [10.0], "end": [50.0]}
THREE = {"title": "T", "labels": ["A", "B", "C"], "start": [20.0, 35.0, 15.0], "end": [60.0, 30.0, 38.0]}


def dumbbell(payload, name="dumbbell"):
    return korvanth._korv_call(name, json.dumps(payload))


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def els(root, tag):
    return list(root.iter(NS + tag))


def draw(variant="basic", base=THREE, **kw):
    return svg_of(dumbbell(dict(base, variant=variant, **kw)))


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def marks(root):
    return [e for e in root.iter() if "data-idx" in e.attrib]


def connectors(root):
    return [e for e in els(root, "line") if e.get("class") is None]


def row_labels(root):
    return [e for e in els(root, "text") if e.get("fill") == "#374151" and e.get("text-anchor") == "end"]


def kind_of(root):
    """Which variant drew the chart, read from its row marks."""
    if root.find(f".//{NS}marker") is not None:
        return "arrow"
    if any(e.get("fill-opacity") == "0.55" for e in els(root, "rect")):
        return "delta"
    if any(e.get("height") == "22" for e in els(root, "rect")):
        return "barbell"
    line = connectors(root)[0]
    return {"2": "basic", "1.4": "glow", "1.5": "dotted", "3.2": "ranked"}[line.get("stroke-width")]


@pytest.mark.parametrize("name", ["dumbbell", "build_dumbbell", "dumbbell_chart", "dumbbell_family",
                                  "dumbbell_plot", "dumbbells"])
def test_call_names(name):
    root = svg_of(dumbbell(THREE, name))
    assert len(marks(root)) == 6


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_variant_names_and_aliases(variant):
    assert kind_of(draw(variant)) == variant
    for a in VARIANTS[variant]:
        assert kind_of(draw(a)) == variant


@pytest.mark.parametrize("word,kind", [
    ("en_arrow", "arrow"), ("fr-arrow", "arrow"), ("fr_delta", "delta"), ("en-glow", "glow"),
    ("EN_arrow", "basic"), ("Arrow", "basic"), ("en_", "basic"), ("dot", "basic"), ("default", "basic"),
    ("classic", "basic"), ("delta_arrow", "arrow"), ("delta", "delta"), ("nonsense", "basic"), ("", "basic"),
])
def test_variant_words(word, kind):
    assert kind_of(draw(word)) == kind


def test_no_variant_is_basic():
    assert kind_of(svg_of(dumbbell(THREE))) == "basic"


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("extra", [{}, {"show_text": True}, {"labels": ["<a&b>", "\"q'", "é" * 12]},
                                   {"width": 100, "height": 50}, {"title": "A & <B>", "x_label": "x<",
                                                                  "y_label": "y&", "sort_order": "alpha"}])
def test_every_variant_well_formed(variant, extra):
    page = dumbbell(dict(THREE, variant=variant, **extra))
    root = svg_of(page)
    assert len(marks(root)) == 6
    assert page.startswith("<!DOCTYPE html>")


def test_one_row_layout_worked_example():
    root = svg_of(dumbbell(dict(ONE, title="Title", x_label="Value", y_label="Group")))
    assert root.get("width") == "1000" and root.get("height") == "500"
    assert root.get("viewBox") == "0 0 1000 500"
    assert root.get("data-zk") == "132,38,848,410"
    (label,) = row_labels(root)
    assert (label.get("x"), label.get("y"), label.text) == ("126", "246", "A")
    dots = els(root, "circle")
    assert [(d.get("cx"), d.get("cy"), d.get("r")) for d in dots] == [("301", "243", "6"), ("980", "243", "6")]
    (line,) = connectors(root)
    assert (line.get("x1"), line.get("y1"), line.get("x2"), line.get("y2")) == ("301", "243", "980", "243")
    assert line.get("stroke") == "#6b7280" and line.get("stroke-width") == "2"
    assert line.get("stroke-linecap") == "round"
    title = [t for t in els(root, "text") if t.get("class") == "zk-ttl"][0]
    assert (title.get("x"), title.get("y"), title.text) == ("556", "26", "Title")
    xl = [t for t in els(root, "text") if t.get("class") == "zk-xl"][0]
    assert (xl.get("x"), xl.get("y"), xl.text) == ("556", "496", "Value")
    yl = [t for t in els(root, "text") if t.get("class") == "zk-yl"][0]
    assert (yl.get("x"), yl.get("y"), yl.get("transform")) == ("14", "243", "rotate(-90,14,243)")
    ticks = [t for t in els(root, "text") if t.get("class") == "zk-xt"]
    assert [t.get("x") for t in ticks] == ["132", "273", "414", "556", "697", "838", "980"]
    assert {t.get("y") for t in ticks} == {"462"}
    grid = [e for e in els(root, "line") if e.get("class") == "zk-gl"]
    assert [g.get("x1") for g in grid] == ["273", "414", "556", "697", "838", "980"]
    assert all(g.get("y1") == "38" and g.get("y2") == "448" for g in grid)
    legends = [g for g in els(root, "g") if g.get("data-legend") == "1"]
    swatches = [g.find(NS + "rect") for g in legends]
    assert [(s.get("x"), s.get("y")) for s in swatches] == [("860", "42"), ("860", "60")]
    assert [g.get("aria-label") for g in legends] == ["Start", "End"]
    assert [s.get("fill") for s in swatches] == ["#636efa", "#22d3ee"]


@pytest.mark.parametrize("start,end,labels", [
    ([20, 50], [40, 90], ["0.00", "15.00", "30.00", "45.00", "60.00", "75.00", "90.00"]),
    # values below 1 span their own axis, up to their largest
    ([0.2, 0.6], [0.3, 0.5], ["0.00", "0.10", "0.20", "0.30", "0.40", "0.50", "0.60"]),
    ([-30, 0], [10, 5], ["-30.00", "-23.33", "-16.67", "-10.00", "-3.33", "3.33", "10.00"]),
    # one form the whole axis: whole numbers, not "8000" beside "10k"
    ([0, 6000], [12000, 100], ["0.00", "2000", "4000", "6000", "8000", "10000", "12000"]),
])
def test_value_axis_ticks(start, end, labels):
    root = svg_of(dumbbell({"labels": ["a", "b"], "start": start, "end": end}))
    assert [t.text for t in els(root, "text") if t.get("class") == "zk-xt"] == labels


def test_row_centres_and_pitch():
    root = draw("basic")
    # PH 410 over three rows: pitch 136.67, centres 38 + 68, 38 + 205, 38 + 341.
    assert [l.get("y1") for l in connectors(root)] == ["106", "243", "379"]


def test_dot_attributes():
    root = draw("basic")
    dots = els(root, "circle")
    assert [d.get("data-idx") for d in dots] == ["0", "1", "2", "3", "4", "5"]
    assert [d.get("data-series") for d in dots] == ["0", "1"] * 3
    assert [d.get("data-y") for d in dots] == ["20.00", "60.00", "35.00", "30.00", "15.00", "38.00"]
    assert dots[1].get("data-lbl") == "A (End)"
    assert dots[2].get("data-lbl") == "B (Start)"


# The value itself; two decimals where they hold it.
@pytest.mark.parametrize("value,text", [(12.346, "12.346"), (1.005, "1.005"), (-0.001, "-0.001"), (7.5, "7.50"),
                                        (-5, "-5.00"), (1.85e17, "1.85e17")])
def test_dot_value_text(value, text):
    root = svg_of(dumbbell({"labels": ["a"], "start": [value], "end": [1.0]}))
    assert els(root, "circle")[0].get("data-y") == text


def test_series_names_in_legend_and_dots():
    root = draw("basic", series_name_start="2010", series_name_end="2020 <now>")
    legends = [g.get("aria-label") for g in els(root, "g") if g.get("data-legend") == "1"]
    assert legends == ["2010", "2020 <now>"]
    assert els(root, "circle")[1].get("data-lbl") == "A (2020 <now>)"


def test_empty_series_name_writes_no_legend_entry():
    root = draw("basic", series_name_end="")
    legends = [g.get("aria-label") for g in els(root, "g") if g.get("data-legend") == "1"]
    assert legends == ["Start"]
    assert els(root, "circle")[1].get("data-lbl") == "A ()"


def test_legend_name_cut_to_twenty_bytes():
    root = draw("basic", series_name_start="x" * 30)
    g = [g for g in els(root, "g") if g.get("data-legend") == "1"][0]
    assert g.get("aria-label") == "x" * 19 + "\u2026"


@pytest.mark.parametrize("label,shown", [
    ("a" * 18, "a" * 18), ("a" * 19, "a" * 17 + "\u2026"), ("a" * 16 + "é", "a" * 16 + "é"),
    ("a" * 16 + "éz", "a" * 16 + "\u2026"),
])
def test_row_label_cut(label, shown):
    root = svg_of(dumbbell({"labels": [label], "start": [1], "end": [2]}))
    assert row_labels(root)[0].text == shown
    assert els(root, "circle")[0].get("data-lbl") == f"{label} (Start)"


def test_label_escaping():
    page = dumbbell({"labels": ["<b>&"], "start": [1], "end": [2]})
    assert ">&lt;b&gt;&amp;</text>" in page
    assert 'data-lbl="&lt;b&gt;&amp; (Start)"' in page
    assert "<b>&" not in svg_text(page)


def test_shortest_list_decides_rows():
    root = svg_of(dumbbell({"labels": ["a", "b", "c"], "start": [1, 2, 3, 4, 5], "end": [1, 2, 3, 4]}))
    assert len(els(root, "circle")) == 6


@pytest.mark.parametrize("payload", [
    {}, {"labels": [], "start": [1], "end": [2]}, {"labels": ["a"], "start": [], "end": [2]},
    {"labels": ["a"], "start": [1]},
])
def test_no_rows_gives_empty_text(payload):
    assert dumbbell(payload) == ""


def test_bad_json_gives_empty_text():
    assert korvanth._korv_call("dumbbell", "{not json") == ""


def chart_id(page):
    return int(re.search(r'<div id="zkp(\d+)"', page).group(1))


def test_chart_ids_advance_and_empty_takes_none():
    a = chart_id(dumbbell(ONE))
    assert dumbbell({}) == ""
    b = chart_id(dumbbell(ONE))
    assert b == a + 1


@pytest.mark.parametrize("palette,colours", [
    (None, ("#636efa", "#22d3ee")), ([0x0000ff], ("#0000ff", "#22d3ee")),
    ([0xff0000, 0x00ff00, 0x123456], ("#ff0000", "#00ff00")),
])
def test_series_colours(palette, colours):
    kw = {} if palette is None else {"palette": palette}
    root = draw("basic", **kw)
    dots = els(root, "circle")
    assert (dots[0].get("fill"), dots[1].get("fill")) == colours


def test_gridlines_hidden_unless_asked():
    hidden = [g for g in els(draw("basic"), "line") if g.get("class") == "zk-gl"]
    assert len(hidden) == 6 and all(g.get("style") == "display:none" for g in hidden)
    shown = [g for g in els(draw("basic", gridlines=True), "line") if g.get("class") == "zk-gl"]
    assert len(shown) == 6 and all(g.get("style") is None for g in shown)


@pytest.mark.parametrize("order,labels", [
    ("desc", ["B", "A", "C"]), ("descending", ["B", "A", "C"]), ("asc", ["C", "A", "B"]),
    ("alpha_desc", ["C", "B", "A"]), ("alpha", ["A", "B", "C"]), ("none", ["A", "B", "C"]),
    ("DESC", ["A", "B", "C"]), ("sideways", ["A", "B", "C"]),
])
def test_sort_order(order, labels):
    root = draw("basic", sort_order=order)
    assert [t.text for t in row_labels(root)] == labels


def test_hover_slots_follow_sorted_rows():
    tips = [{"title": f"{l}-{s}", "kv": []} for l in "ABC" for s in ("start", "end")]
    page = dumbbell(dict(THREE, sort_order="desc", hover_json=json.dumps(tips)))
    assert [h["title"] for h in hover_of(page)] == ["B-start", "B-end", "A-start", "A-end", "C-start", "C-end"]


def test_hover_slots_unsorted_pass_through():
    tips = [{"title": f"t{i}", "kv": [["k", str(i)]]} for i in range(4)]
    page = dumbbell(dict(THREE, hover_json=json.dumps(tips)))
    assert [h["title"] for h in hover_of(page)] == ["t0", "t1", "t2", "t3"]
    assert hover_of(dumbbell(THREE)) == []


def test_thinning_cuts_start_and_labels_not_short_end():
    n = 100
    payload = {"labels": [f"r{i}" for i in range(n)], "start": [float((i * 37) % 23) for i in range(n)],
               "end": [float(i) for i in range(60)], "max_points": 10}
    root = svg_of(dumbbell(payload))
    assert len(row_labels(root)) == 10
    assert row_labels(root)[0].text == "r0" and row_labels(root)[-1].text == "r99"


@pytest.mark.parametrize("mp", [0, 1, 2, 5, 6])
def test_thinning_keeps_everything(mp):
    payload = {"labels": list("abcde"), "start": [1, 5, 2, 8, 3], "end": [2, 2, 2, 2, 2], "max_points": mp}
    assert len(row_labels(svg_of(dumbbell(payload)))) == 5


def test_thinning_keeps_tooltip_pairs():
    n = 20
    tips = [{"title": f"r{i}-{s}", "kv": []} for i in range(n) for s in "se"]
    payload = {"labels": [f"r{i}" for i in range(n)], "start": [float((i * 7) % 5) for i in range(n)],
               "end": [1.0] * n, "max_points": 5, "hover_json": json.dumps(tips)}
    page = dumbbell(payload)
    kept = [t.text for t in row_labels(svg_of(page))]
    assert [h["title"] for h in hover_of(page)] == [f"{k}-{s}" for k in kept for s in "se"]


def test_canvas_size_each_on_its_own():
    assert svg_of(dumbbell(dict(ONE, width=640))).get("data-zk") == "132,38,488,410"
    assert svg_of(dumbbell(dict(ONE, height=300))).get("data-zk") == "132,38,848,210"


def test_horizontal_orientation_keeps_variant_and_turns_page():
    plain = dumbbell(dict(THREE, variant="delta"))
    page = dumbbell(dict(THREE, variant="delta", orientation="horizontal"))
    assert kind_of(svg_of(page)) == "delta"
    assert page != plain
    assert "rotate(90" in page or "rotate(90deg)" in page


def test_tiny_canvas_writes_numbers_as_they_come():
    root = svg_of(dumbbell(dict(ONE, width=100, height=50)))
    assert root.get("data-zk") == "132,38,-52,-40"


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("width,height", [(-5, 500), (1000, -5), (-40, -1), (0, 0)])
def test_canvas_sizes_of_0_or_less_draw_the_least_page(variant, width, height):
    root = svg_of(dumbbell(dict(THREE, variant=variant, width=width, height=height)))
    assert (root.get("width"), root.get("height")) == (str(width if width > 0 else 320), str(height if height > 0 else 240))


# -- arrow, delta, barbell --

def test_arrow_worked_example():
    root = draw("arrow", base=ONE)
    (marker,) = root.iter(NS + "marker")
    assert marker.get("id") == "zk-db-arr" and marker.get("refX") == "8" and marker.get("orient") == "auto"
    (line,) = connectors(root)
    assert (line.get("x1"), line.get("x2"), line.get("y1")) == ("301", "980", "243")
    assert line.get("stroke") == "#475569" and line.get("stroke-width") == "2.2"
    assert line.get("marker-end") == "url(#zk-db-arr)"
    ring, start, end = els(root, "circle")
    assert (ring.get("cx"), ring.get("r"), ring.get("fill"), ring.get("stroke")) == ("301", "5", "#fff", "#636efa")
    assert ring.get("stroke-width") == "2" and "data-idx" not in ring.attrib
    assert (start.get("cx"), start.get("r"), start.get("data-idx")) == ("301", "5", "0")
    assert (end.get("cx"), end.get("r"), end.get("data-idx")) == ("980", "6", "1")


def test_arrow_marker_once_before_first_label():
    page = svg_text(dumbbell(dict(THREE, variant="arrow")))
    assert page.count("<defs>") == 1
    assert page.index("zk-db-arr") < page.index('fill="#374151"')


def test_arrow_falling_row_points_left():
    (line,) = connectors(draw("arrow", base={"labels": ["a"], "start": [50], "end": [10]}))
    assert int(line.get("x2")) < int(line.get("x1"))


@pytest.mark.parametrize("start,end,colour", [(30, 20, "#ef4444"), (20, 30, "#10b981"), (25, 25, "#10b981")])
def test_delta_band_colour(start, end, colour):
    root = draw("delta", base={"labels": ["a"], "start": [start], "end": [end]})
    (band,) = [r for r in els(root, "rect") if r.get("fill-opacity") == "0.55"]
    assert band.get("fill") == colour
    assert (band.get("height"), band.get("rx")) == ("8", "4")
    assert not connectors(root)


def test_delta_band_geometry():
    root = draw("delta", base=ONE)
    (band,) = [r for r in els(root, "rect") if r.get("fill-opacity") == "0.55"]
    assert (band.get("x"), band.get("y"), band.get("width")) == ("301", "239", "679")
    assert [c.get("r") for c in els(root, "circle")] == ["6", "6"]


@pytest.mark.parametrize("variant,height", [("delta", "8"), ("barbell", "10")])
def test_equal_values_give_one_pixel_band(variant, height):
    root = draw(variant, base={"labels": ["a"], "start": [5], "end": [5]})
    (band,) = [r for r in els(root, "rect") if r.get("height") == height]
    assert band.get("width") == "1"


def test_barbell_plates():
    root = draw("barbell")
    plates = [r for r in els(root, "rect") if r.get("height") == "22"]
    assert [p.get("data-idx") for p in plates] == ["0", "1", "2", "3", "4", "5"]
    assert [p.get("data-series") for p in plates] == ["0", "1"] * 3
    assert [p.get("fill") for p in plates[:2]] == ["#636efa", "#22d3ee"]
    # each plate's card names its row and its end, as a dot's does, with its value
    assert [(p.get("data-lbl"), p.get("data-y")) for p in plates] == [
        ("A (Start)", "20.00"), ("A (End)", "60.00"), ("B (Start)", "35.00"), ("B (End)", "30.00"),
        ("C (Start)", "15.00"), ("C (End)", "38.00")]
    assert not els(root, "circle")


def test_barbell_geometry():
    root = draw("barbell", base=ONE)
    bar = [r for r in els(root, "rect") if r.get("height") == "10"][0]
    assert (bar.get("x"), bar.get("y"), bar.get("width"), bar.get("fill"), bar.get("rx")) == \
        ("301", "238", "679", "#475569", "2")
    s, e = [r for r in els(root, "rect") if r.get("height") == "22"]
    assert (s.get("x"), s.get("y"), s.get("width")) == ("294", "232", "14")
    assert (e.get("x"), e.get("y")) == ("973", "232")


# -- glow, dotted, ranked --

def test_glow_row():
    root = draw("glow", base=ONE)
    (line,) = connectors(root)
    assert (line.get("stroke"), line.get("stroke-width"), line.get("stroke-linecap")) == ("#6b7280", "1.4", None)
    h1, h2, d1, d2 = els(root, "circle")
    assert (h1.get("cx"), h1.get("r"), h1.get("fill"), h1.get("fill-opacity")) == ("301", "12", "#636efa", "0.18")
    assert (h2.get("cx"), h2.get("fill")) == ("980", "#22d3ee")
    assert "data-idx" not in h1.attrib and "data-idx" not in h2.attrib
    assert (d1.get("r"), d2.get("r"), d1.get("cy")) == ("5", "5", "243")


def test_dotted_row():
    root = draw("dotted", base=ONE)
    (line,) = connectors(root)
    assert (line.get("stroke"), line.get("stroke-width"), line.get("stroke-dasharray")) == ("#94a3b8", "1.5", "4 3")
    r1, r2, d1, d2 = els(root, "circle")
    assert (r1.get("r"), r1.get("fill"), r1.get("stroke"), r1.get("stroke-width")) == ("5", "#fff", "#636efa", "2.2")
    assert (r2.get("cx"), r2.get("stroke")) == ("980", "#22d3ee")
    assert (d1.get("r"), d2.get("r")) == ("5", "5")


def ranks(root):
    return [t for t in els(root, "text") if t.get("class") == "zk-val"]


def test_ranked_one_row_worked_example():
    root = draw("ranked", base=ONE, show_text=True)
    (rank,) = ranks(root)
    assert (rank.text, rank.get("x"), rank.get("y"), rank.get("fill"), rank.get("font-weight")) == \
        ("#1", "22", "247", "#6366F1", "700")
    (label,) = row_labels(root)
    assert (label.get("x"), label.get("y")) == ("126", "246")
    (line,) = connectors(root)
    assert (line.get("stroke"), line.get("stroke-width"), line.get("stroke-linecap")) == ("#475569", "3.2", "round")
    assert [c.get("r") for c in els(root, "circle")] == ["6", "6"]


def test_ranked_without_show_text_has_no_ranks():
    assert ranks(draw("ranked")) == []
    assert ranks(draw("ranked", show_text=False)) == []


@pytest.mark.parametrize("order", ["none", "desc", "asc", "alpha"])
def test_ranked_numbers_top_to_bottom(order):
    root = draw("ranked", show_text=True, sort_order=order)
    assert [t.text for t in ranks(root)] == ["#3", "#2", "#1"]


def test_ranked_asc_ties_keep_input_order():
    base = {"labels": ["first", "second", "big"], "start": [5, 5, 9], "end": [1, 1, 1]}
    root = draw("ranked", base=base, show_text=True, sort_order="asc")
    assert [t.text for t in row_labels(root)] == ["first", "second", "big"]


@pytest.mark.parametrize("label,shown", [("a" * 20, "a" * 15 + "\u2026"), ("a" * 14 + "éz", "a" * 14 + "\u2026"), ("a" * 16, "a" * 16)])
def test_ranked_label_cut(label, shown):
    root = draw("ranked", base={"labels": [label], "start": [1], "end": [2]})
    assert row_labels(root)[0].text == shown


def test_ranked_escapes_after_cut():
    page = dumbbell({"labels": ["&" * 20], "start": [1], "end": [2], "variant": "ranked"})
    assert ">" + "&amp;" * 15 + "\u2026</text>" in page


@pytest.mark.parametrize("variant", ["glow", "dotted", "ranked", "basic", "arrow"])
def test_falling_row_keeps_start_at_x1(variant):
    (line,) = connectors(draw(variant, base={"labels": ["a"], "start": [50], "end": [10]}))
    assert (line.get("x1"), line.get("x2")) == ("980", "301")


def test_thread_grid_flag_shows_grid_despite_false_option():
    korvanth.config(gridlines=True)
    try:
        grid = [g for g in els(draw("basic", gridlines=False), "line") if g.get("class") == "zk-gl"]
    finally:
        korvanth.config(gridlines=False)
        korvanth._reset_config()
    assert len(grid) == 6 and all(g.get("style") is None for g in grid)


# Rows closer than a line of their names write every k-th name from the top
# (the ranked rows' larger numbers need more); a row whose name is thinned
# keeps it on its marks (data-lbl).
@pytest.mark.parametrize("variant,count,show_text,every", [
    ("basic", 1, False, 1), ("basic", 34, False, 1), ("basic", 80, False, 3), ("delta", 300, False, 9),
    ("barbell", 300, False, 9), ("arrow", 41, False, 2), ("ranked", 60, False, 2), ("ranked", 60, True, 3),
])
def test_crowded_rows_name_every_kth_row(variant, count, show_text, every):
    labels = [f"Row {i}" for i in range(count)]
    root = svg_of(dumbbell({"labels": labels, "start": list(range(count)), "end": [v + 3 for v in range(count)],
                            "variant": variant, "show_text": show_text}))
    named = [t for t in els(root, "text") if (t.text or "").startswith("Row")]
    assert [t.text for t in named] == labels[::every]
    ys = [int(t.get("y")) for t in named]
    assert all(b - a >= 11 for a, b in zip(ys, ys[1:])), ys
    ranks = [int(t.get("y")) for t in els(root, "text") if (t.text or "").startswith("#")]
    assert len(ranks) == (len(named) if show_text and variant == "ranked" else 0)
    assert all(b - a >= 13 for a, b in zip(ranks, ranks[1:])), ranks
    carded = {e.get("data-lbl").split(" (")[0] for e in root.iter() if e.get("data-lbl")}
    assert carded | set(labels[::every]) == set(labels)
