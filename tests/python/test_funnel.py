import json
import math
import re
import sys

import pytest

import korvanth
from pagekit import (
    NS, assert_names_draw_the_same, assert_no_negative_sizes, call_chart, hover_of, marks, normalise,
    prefixed_words, svg_of, svg_text, texts)

VARIANTS = {
    "basic": ["default", "trapezoid", "classic"],
    "stepped": ["bar", "rect", "rectangle"],
    "rounded": ["round", "pill", "smooth"],
    "chevron": ["arrow", "pipeline", "pointer"],
    "pyramid": ["triangle", "cone", "point"],
    "inverted": ["inverse", "reverse", "upside_down"],
    "conversion": ["dropoff", "rate", "steps"],
    "compare": ["multi", "side_by_side", "funnels"],
    "grouped": ["colored", "by_color", "shared_stages"],
}

FULL = {"title": "Sales <&> \"funnel\" 'x'", "labels": ["Visits & <go>", "Signups", "Orders"],
        "values": [1200, 480, 96], "series": [[100, 60, 20], [80, 50, 30]], "series_names": ["North", "South"],
        "category_series": [["a", "b", "c"], ["d", "e", "f"]],
        "hover_json": json.dumps([{"title": "t0", "kv": [["k", "v"]]}])}
ABC = {"labels": ["A", "B", "C"], "values": [100, 50, 25]}


def fn(payload, name="funnel"):
    return call_chart(name, payload)


def shapes(payload):
    return [m.get("d") for m in marks(svg_of(fn(payload)))]


# --- names, aliases and variant words ----------------------------------------


def test_names_and_aliases_reach_the_funnel():
    assert_names_draw_the_same(fn, FULL, "build_funnel",
                               ["funnel", "funnel_chart", "funnel_family", "funnel_unified", "funnels"])


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = normalise(fn(dict(FULL, variant=name)))
    for word in aliases + prefixed_words(name):
        assert normalise(fn(dict(FULL, variant=word))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    single = dict(FULL, series=[])
    pages = {v: normalise(fn(dict(single, variant=v))) for v in VARIANTS if v not in ("compare", "grouped")}
    assert len(set(pages.values())) == len(pages)
    for word in ["Stepped", "STEPPED", "fr_", "en_en_pyramid", "EN_pyramid", "nope", ""]:
        assert normalise(fn(dict(single, variant=word))) == pages["basic"], word


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    FULL,
    {"labels": ["a", "b"], "values": [-50, 0], "series": [[-5, 0], [1e308, 2]]},
    {"labels": ["a", "b", "c"], "values": [1, 2, 3], "width": -40, "height": 0, "series": [[1], [2]]},
    {"labels": [f"stage {i} é" * 3 for i in range(300)], "values": [300 - i for i in range(300)],
     "series": [[300 - i for i in range(300)] for _ in range(5)]},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    root = svg_of(fn(dict(payload, variant=variant)))
    assert_no_negative_sizes(root)
    assert marks(root)


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_nothing_to_draw_gives_an_empty_page(variant):
    for p in [{}, {"labels": ["a"]}, {"values": [1]}, {"series": [[1]]} if variant == "grouped" else {},
              "[1, 2]", "not json"]:
        page = fn(dict(p, variant=variant) if isinstance(p, dict) else p)
        assert "<svg" not in page, p


def test_record_defaults():
    page = fn({"labels": ["A", "B"], "values": [10, 5]})
    root = svg_of(page)
    assert (root.get("width"), root.get("height")) == ("800", "480")
    assert marks(root)[0].get("d") == "M 80 46 L 720 46 L 720 251 L 80 251 Z"
    assert texts(root, "zk-val") == ["100.00%", "10.00", "50.00%", "5.00"]
    assert texts(svg_of(fn({"labels": ["A"], "values": [1], "show_text": False})), "zk-val") == []


@pytest.mark.parametrize("series,names,want", [
    ([[1, 2], [3, 4], [5, 6]], ["North"], ["North", "S2", "S3"]),
    ([[1, 2], [3, 4]], ["North", "Second", "x", "y"], ["North", "Second"]),
])
def test_series_names(series, names, want):
    root = svg_of(fn({"labels": ["a", "b"], "series": series, "series_names": names, "variant": "grouped"}))
    legend = [e.text for e in root.iter(NS + "text") if e.get("font-size") == "10.5"]
    assert legend == want


# --- single-column worked examples --------------------------------------------


@pytest.mark.parametrize("variant,want", [
    ("basic", ["M 80 46 L 720 46 L 720 182 L 80 182 Z", "M 80 185 L 720 185 L 560 321 L 240 321 Z",
               "M 240 324 L 560 324 L 480 460 L 320 460 Z"]),
    ("inverted", ["M 320 46 L 480 46 L 480 182 L 320 182 Z", "M 320 185 L 480 185 L 560 321 L 240 321 Z",
                  "M 240 324 L 560 324 L 720 460 L 80 460 Z"]),
    ("chevron", ["M 80 46 L 704 46 L 720 114 L 704 182 L 80 182 L 96 114 Z",
                 "M 240 185 L 544 185 L 560 253 L 544 321 L 240 321 L 256 253 Z",
                 "M 320 324 L 464 324 L 480 392 L 464 460 L 320 460 L 336 392 Z"]),
    ("pyramid", ["M 80 46 L 720 46 L 720 182 L 80 182 Z", "M 80 185 L 720 185 L 506 321 L 294 321 Z",
                 "M 294 324 L 506 324 L 426 460 L 374 460 Z"]),
    ("conversion", ["M 80 46 L 720 46 L 720 182 L 80 182 Z", "M 80 185 L 720 185 L 560 321 L 240 321 Z",
                    "M 240 324 L 560 324 L 480 460 L 320 460 Z"]),
])
def test_single_column_paths(variant, want):
    assert shapes(dict(ABC, variant=variant)) == want


def test_inverted_puts_the_last_stage_on_top():
    assert [m.get("data-idx") for m in marks(svg_of(fn(dict(ABC, variant="inverted"))))] == ["2", "1", "0"]


@pytest.mark.parametrize("values,xw", [
    ([100, 50, 25], [("80", "640"), ("240", "320"), ("320", "160")]),
    ([100, 0], [("80", "640"), ("400", "2")]),
])
def test_stepped_bars(values, xw):
    root = svg_of(fn({"labels": list("abc")[:len(values)], "values": values, "variant": "stepped"}))
    assert [(m.get("x"), m.get("width")) for m in marks(root)] == xw
    assert {(m.get("rx"), m.get("opacity")) for m in marks(root)} == {("3", "0.92")}


def test_pyramid_drops_names_from_narrow_stages():
    # Stage 2's top edge is 60 px wide: no name, but both columns.
    root = svg_of(fn({"labels": ["a", "b", "narrow"], "values": [1, 0.25, 0.1], "variant": "pyramid",
                      "width": 340}))
    assert "narrow" not in texts(root) and "a" in texts(root)
    assert len(texts(root, "zk-val")) == 6


@pytest.mark.parametrize("values,drops", [
    ([100, 50, 25], [("400", "187", "↓ 50.00%"), ("400", "326", "↓ 50.00%")]),
    ([100, 0, 25], [("400", "187", "↓ 100.00%")]),
    ([50, 100], [("400", "256", "↓ -100.00%")]),
])
def test_conversion_drop_marks(values, drops):
    root = svg_of(fn({"labels": list("abc")[:len(values)], "values": values, "variant": "conversion"}))
    got = [(e.get("x"), e.get("y"), e.text) for e in root.iter(NS + "text") if e.get("fill") == "#dc2626"]
    assert got == drops
    assert "#dc2626" not in fn({"labels": list("ab"), "values": values[:2], "variant": "conversion",
                                "show_text": False})


def test_single_stage_and_zero_values():
    assert shapes({"labels": ["a"], "values": [7]}) == ["M 80 46 L 720 46 L 720 460 L 80 460 Z"]
    d = shapes({"labels": ["a", "b"], "values": [0, 0]})
    assert d[0] == "M 80 46 L 720 46 L 400 251 L 400 251 Z"


def test_stage_texts():
    root = svg_of(fn({"labels": ["x" * 20, "abcdefghijklmnopq" + "é", "R&D <x>"],
                      "values": [2500000, 12345.678, 999.996], "width": 800}))
    names = [e for e in root.iter(NS + "text") if e.get("text-anchor") == "middle"]
    # a name past 18 bytes is cut on a character and marked as cut
    # the last stage, a few pixels wide, has no room for its name: its card holds it
    assert [e.text for e in names] == ["x" * 17 + "\u2026", "abcdefghijklmnopq\u2026"]
    assert [e.get("y") for e in names] == ["118", "257"]
    assert marks(root)[2].get("data-lbl") == "R&D <x>"
    vals = [e for e in root.iter(NS + "text") if e.get("text-anchor") == "start"]
    assert [e.text for e in vals] == ["2.50M", "12.35k", "1000.00"]
    assert {e.get("x") for e in vals} == {"728"}
    pct = [e for e in root.iter(NS + "text") if e.get("text-anchor") == "end"]
    assert {e.get("x") for e in pct} == {"72"}


@pytest.mark.parametrize("values,want", [
    ([1200, 480], ["40.00%", "480.00"]),
    # a negative stage is left out like a missing one: its row stays empty
    ([1000, -1], []),
    ([3, 1], ["33.33%", "1.00"]),
    ([1000, 999999], ["100.00%", "1000.00k"]),
])
def test_stage_percent_and_value_texts(values, want):
    root = svg_of(fn({"labels": ["a", "b"], "values": values}))
    assert texts(root, "zk-val")[2:] == want


def test_sorting_orders_stages_and_tooltips_follow_them():
    slots = [{"title": t, "kv": [["k", t]]} for t in ["A", "B", "C"]]
    for variant in ["basic", "rounded", "stepped", "inverted"]:
        page = fn({"labels": ["A", "B", "C"], "values": [30, 100, 60], "sort_order": "desc", "variant": variant,
                   "hover_json": json.dumps(slots)})
        root = svg_of(page)
        by_idx = {m.get("data-idx"): m.get("data-lbl") for m in marks(root)}
        assert [by_idx[str(k)] for k in range(3)] == ["B", "C", "A"], variant
        assert [s["title"] for s in hover_of(page)] == ["B", "C", "A"], variant
    page = fn({"labels": ["A", "B", "C"], "values": [30, 100, 60], "sort_order": "desc",
               "hover_json": json.dumps(slots[:1])})
    assert hover_of(page) == [{"title": "B", "kv": []}, {"title": "C", "kv": []}, slots[0]]
    page = fn({"labels": ["A", "B", "C"], "values": [30, 100, 60], "sort_order": "DESC",
               "hover_json": json.dumps(slots)})
    assert [m.get("data-lbl") for m in marks(svg_of(page))] == ["A", "B", "C"]
    assert [s["title"] for s in hover_of(page)] == ["A", "B", "C"]


def test_small_heights_keep_drawing():
    d = shapes({"labels": ["a", "b"], "values": [1, 1], "height": 60})
    assert d[0] == "M 80 46 L 720 46 L 720 42 L 80 42 Z"
    # A bar cannot have a negative height in SVG: too little room draws it flat.
    root = svg_of(fn({"labels": ["a", "b"], "values": [1, 1], "height": 60, "variant": "stepped"}))
    assert [m.get("height") for m in marks(root)] == ["0", "0"]


def test_titles_and_palettes():
    root = svg_of(fn(dict(ABC, title="T", palette=[1, 2])))
    title = [e for e in root.iter(NS + "text") if e.text == "T"][0]
    assert (title.get("x"), title.get("y"), title.get("fill")) == ("400", "26", "#1a202c")
    assert [m.get("fill") for m in marks(root)] == ["#000001", "#000002", "#000001"]
    assert [m.get("fill") for m in marks(svg_of(fn(ABC)))] == ["#636efa", "#ef553b", "#00cc96"]


# --- rounded ----------------------------------------------------------------------


def test_rounded_worked_example():
    root = svg_of(fn({"labels": ["Visits", "Signups", "Orders"], "values": [1200, 480, 96], "variant": "rounded"}))
    assert [m.get("d") for m in marks(root)] == [
        "M 90 46 L 710 46 Q 720 46 720 56 L 720 172 Q 720 182 710 182 L 90 182 Q 80 182 80 172 L 80 56 Q 80 46 90 46 Z",
        "M 90 185 L 710 185 Q 720 185 720 195 L 528 311 Q 528 321 518 321 L 282 321 Q 272 321 272 311 L 80 195 Q 80 185 90 185 Z",
        "M 282 324 L 518 324 Q 528 324 528 334 L 425 450 Q 425 460 415 460 L 385 460 Q 375 460 375 450 L 272 334 Q 272 324 282 324 Z",
    ]
    assert texts(root, "zk-val") == ["100.00%", "1.20k", "40.00%", "480.00", "8.00%", "96.00"]
    assert {e.get("y") for e in root.iter(NS + "text") if e.text == "Visits"} == {"118"}


# --- compare -----------------------------------------------------------------------


COMPARE = {"series": [[5000, 2800, 1200, 250], [10, 8, 6, 4]], "series_names": ["Web", "Store"],
           "category_series": [["Visit", "Cart", "Pay", "Done"]], "variant": "compare"}


def test_compare_worked_example():
    root = svg_of(fn(COMPARE))
    paths = marks(root)
    assert [p.get("d") for p in paths[:4]] == [
        "M 20 50 L 388 50 L 388 148 L 20 148 Z", "M 20 150 L 388 150 L 307 248 L 101 248 Z",
        "M 101 250 L 307 250 L 248 348 L 160 348 Z", "M 160 350 L 248 350 L 213 448 L 195 448 Z"]
    assert [p.get("data-idx") for p in paths] == [str(k) for k in range(8)]
    assert paths[0].get("data-group") == "Web" and paths[4].get("data-lbl") == "Store"
    vals = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert [e.text for e in vals[:4]] == ["5.0k · 100.0%", "2.8k · 56.0%", "1.2k · 24.0%", "250 · 5.0%"]
    assert [e.get("y") for e in vals[:4]] == ["97", "197", "297", "397"]
    labels = [e for e in root.iter(NS + "text") if e.get("font-size") == "8.5"]
    assert [e.text for e in labels] == ["Visit", "Cart", "Pay", "Done"]
    assert [e.get("y") for e in labels] == ["109", "209", "309", "409"]
    names = [e for e in root.iter(NS + "text") if e.get("font-size") == "12" and e.get("class") != "zk-val"]
    assert [(e.text, e.get("x")) for e in names] == [("Web", "204"), ("Store", "596")]


@pytest.mark.parametrize("info,want", [
    ("value", ["5.0k", "2.8k"]),
    ("percent_previous", ["100.0%", "56.0%"]),
    ("percent_total", ["54.1%", "30.3%"]),
    ("value+value", ["5.0k · 5.0k", "2.8k · 2.8k"]),
    ("percent_initial+nope+value", ["100.0% · 5.0k", "56.0% · 2.8k"]),
    ("", ["", ""]),
    ("VALUE", ["", ""]),
])
def test_compare_text_info(info, want):
    root = svg_of(fn(dict(COMPARE, text_info=info)))
    vals = [e.text or "" for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert vals[:2] == want


def test_compare_odd_series():
    root = svg_of(fn({"series": [[], [3, 0, 1], [-5000, 2]], "category_series": [["x"]], "variant": "compare",
                      "palette": [1, 2, 3]}))
    paths = marks(root)
    # The negative stage is left out like a missing one; its index stays reserved
    # and the series' first stage is then the one that is there.
    assert [p.get("data-idx") for p in paths] == ["0", "1", "2", "4"]
    assert [p.get("fill") for p in paths] == ["#000002"] * 3 + ["#000003"]
    vals = [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert vals[3] == "2 · 100.0%"
    assert not [e for e in root.iter(NS + "text") if e.get("font-size") == "8.5"]
    cut = svg_of(fn({"series": [[1], [1]], "category_series": [["sixteen bytes ok!"]], "variant": "compare"}))
    # past 16 bytes a stage name is cut, marked as cut; the card keeps it whole
    assert [e.text for e in cut.iter(NS + "text") if e.get("font-size") == "8.5"] == ["sixteen bytes o\u2026"]
    assert marks(cut)[0].get("data-kv-Stage") == "sixteen bytes ok!"


def test_basic_with_several_series_picks_compare_or_grouped():
    two = {"labels": ["a", "b"], "series": [[1, 2], [3, 4]], "values": [1, 2]}
    assert normalise(fn(two)) == normalise(fn(dict(two, variant="grouped")))
    with_cats = dict(two, category_series=[["x", "y"]])
    assert normalise(fn(with_cats)) == normalise(fn(dict(with_cats, variant="compare")))
    one = dict(two, series=[[1, 2]])
    assert marks(svg_of(fn(one)))[0].get("d").startswith("M 80 46")


# --- grouped ------------------------------------------------------------------------


def test_grouped_worked_example():
    root = svg_of(fn({"labels": ["Top", "Bottom"], "series": [[100, 60], [50, 40]], "series_names": ["A", "B"],
                      "variant": "grouped"}))
    paths = marks(root)
    assert [p.get("d") for p in paths] == [
        "M150.00,20 L496.67,20 L496.67,238 L150.00,238 Z", "M496.67,20 L670.00,20 L670.00,238 L496.67,238 Z",
        "M150.00,241 L496.67,241 L444.67,459 L236.67,459 Z", "M496.67,241 L670.00,241 L583.33,459 L444.67,459 Z"]
    vals = [(e.text, e.get("x"), e.get("y")) for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert vals == [("100.00", "323.33", "133"), ("50.00", "583.33", "133"), ("60.00", "340.67", "354"),
                    ("40.00", "514.00", "354")]
    stages = [(e.text, e.get("x"), e.get("y")) for e in root.iter(NS + "text") if e.get("text-anchor") == "end"]
    assert stages == [("Top", "138", "133"), ("Bottom", "138", "354")]
    heading = [e for e in root.iter(NS + "text") if e.text == "group"][0]
    assert (heading.get("x"), heading.get("y")) == ("694", "30")
    swatches = [(e.get("x"), e.get("y")) for e in root.iter(NS + "rect") if e.get("width") == "11"]
    assert swatches == [("694", "41"), ("694", "61")]
    names = [(e.text, e.get("x"), e.get("y")) for e in root.iter(NS + "text") if e.get("font-size") == "10.5"]
    assert names == [("A", "710", "50"), ("B", "710", "70")]


def test_grouped_value_label_threshold_and_short_series():
    # Widths of 16, 30 and 40 px of 520: no text in a segment of 16 px or less,
    # a smaller one where the value fits only so, the shown size where it fits.
    root = svg_of(fn({"labels": ["s"], "series": [[16], [504]], "variant": "grouped"}))
    assert texts(root, "zk-val") == ["504.00"]
    root = svg_of(fn({"labels": ["s"], "series": [[30], [490]], "variant": "grouped"}))
    assert [(e.text, e.get("font-size")) for e in root.iter(NS + "text") if e.get("class") == "zk-val"] == [
        ("30.00", "8.50"), ("490.00", "12")]
    root = svg_of(fn({"labels": ["s"], "series": [[40], [480]], "variant": "grouped"}))
    assert texts(root, "zk-val") == ["40.00", "480.00"]
    root = svg_of(fn({"labels": ["a", "b"], "series": [[5], [-3, float("nan")]], "variant": "grouped",
                      "sort_order": "desc"}))
    # The missing stage draws nothing, nor does the negative one (left out like
    # a missing one) or the stage past the short group's end; their indices stay
    # reserved.
    assert [m.get("data-v") for m in marks(root)] == ["5.00"]
    assert [m.get("data-idx") for m in marks(root)] == ["0"]
    assert texts(svg_of(fn({"labels": ["a"], "series": [[5], [5]], "variant": "grouped", "show_text": False})),
                 "zk-val") == []


def test_grouped_cuts_and_palette():
    root = svg_of(fn({"labels": ["x" * 30], "series": [[1]] * 5, "variant": "grouped", "palette": [1, 2, 3],
                      "series_names": ["fifteen bytes!!" + "é" + "z"]}))
    # the name cut within the room left of the stages, marked as cut; the card keeps it whole
    shown = [t for t in texts(root) if t and t.startswith("x")]
    assert len(shown) == 1 and shown[0].endswith("\u2026") and len(shown[0]) <= 22
    assert marks(root)[0].get("data-kv-Stage") == "x" * 30
    assert [e.text for e in root.iter(NS + "text") if e.get("font-size") == "10.5"][0] == "fifteen bytes!!\u2026"
    assert marks(root)[0].get("data-lbl") == "fifteen bytes!!éz"
    assert [m.get("fill") for m in marks(root)] == ["#000001", "#000002", "#000003", "#000001", "#000002"]


def continent_populations():
    """Stages: the continents by their 2007 population; groups: 1952, 1977, 2007."""
    data = pytest.importorskip("plotly.data")
    df = data.gapminder()
    pop = df.groupby(["year", "continent"])["pop"].sum().astype(float)
    names = pop[2007].sort_values(ascending=False).index.tolist()
    return names, [[float(pop[year][c]) for c in names] for year in (1952, 1977, 2007)]


def segments(page):
    """[(top left, top right, bottom right, bottom left)] x of every segment, and the svg width."""
    root = svg_of(page)
    return [tuple(float(v) for v in re.findall(r"[ML]([-\d.]+),", m.get("d"))) for m in marks(root)], \
        float(root.get("width"))


GROUPED_SCALES = {
    # (the values, what the widest row then adds up to)
    "near the largest double": (lambda v, top: v / top * 1.7e308, math.isinf),
    "at the largest double": (lambda v, top: v / top * sys.float_info.max, math.isinf),
    "in tiny units": (lambda v, top: v * 1e-300, lambda t: t < 1e-290),
    "below the old floor": (lambda v, top: v / top * 1e-13, lambda t: t < 1e-12),
}


@pytest.mark.parametrize("scale", list(GROUPED_SCALES))
def test_grouped_segments_keep_their_shares_at_every_scale(scale):
    names, groups = continent_populations()
    top = max(max(g) for g in groups)
    base = {"labels": names, "series": groups, "series_names": ["1952", "1977", "2007"], "variant": "grouped"}
    want, width = segments(fn(base))
    values, widest = GROUPED_SCALES[scale]
    scaled = dict(base, series=[[values(v, top) for v in g] for g in groups])
    assert widest(sum(g[0] for g in scaled["series"]))
    got, _ = segments(fn(scaled))
    assert len(got) == len(want) == 15
    for g, w in zip(got, want):
        # each segment as wide as its share, inside the page
        assert g[2] - g[3] > 0 and all(0 <= x <= width for x in g), (scale, g)
        assert max(abs(a - b) for a, b in zip(g, w)) <= 0.01, (scale, g, w)


# --- stages closer than their texts are tall ---------------------------------

SINGLE = ["basic", "stepped", "rounded", "chevron", "pyramid", "inverted", "conversion"]


def text_blocks(page, variant):
    """Each column of stage texts as its labelled stages' (first, last) baselines, top down.

    Single columns: names, percents and values, one text a stage in each column. Compare:
    a column a series, a stage's value over its name 12 px lower, inside the stage or beside it. Grouped: a row's name and
    the values inside it share one baseline."""
    cols = {}
    for t in svg_of(page).iter(NS + "text"):
        size, y, value = t.get("font-size"), t.get("y"), t.get("class") == "zk-val"
        if variant == "compare":
            # a series' name opens its column; its texts stand inside their stage or beside it
            if value:
                cols[col].append([int(y), int(y)])
            elif size == "12":
                col = len(cols)
                cols[col] = []
            elif size == "8.5":
                if not cols[col] or cols[col][-1][0] != int(y) - 12:
                    cols[col].append([int(y) - 12, int(y)])  # a name whose value has no room
                block = cols[col][-1]
                assert int(y) - block[0] == 12, (block, y)
                block[1] = int(y)
        elif variant == "grouped":
            # row names and the values inside the rows, not the legend's heading
            if size == "11" and t.get("font-weight") != "700" or t.get("class") == "zk-val":
                rows = cols.setdefault("rows", [])
                if [int(y), int(y)] not in rows:
                    rows.append([int(y), int(y)])
        elif (size == "11" or value and not (t.text or "").startswith("\u2193")) and y:
            # names, and the percents and values beside them (not the drops between stages)
            cols.setdefault((t.get("x"), t.get("text-anchor")), []).append([int(y), int(y)])
    return {k: sorted(v) for k, v in cols.items()}


def stages(count, variant):
    p = {"labels": [f"stage {i}" for i in range(count)], "values": [count - i for i in range(count)],
         "variant": variant}
    if variant in ("compare", "grouped"):
        # compare: the first series names its stages, the second does not
        p.update(series=[[2 * count - i for i in range(count)], [count - i for i in range(count)]],
                 category_series=[[f"c{i}" for i in range(count)]] if variant == "compare" else [])
    return p


# 3,000 stages keep 104 of them 4 px apart (compare 134 of each series 3 px apart, grouped
# 110 rows 4 px apart); 40 stages sit 10 or 11 px apart; 20 stages 20 to 22 px.
@pytest.mark.parametrize("count", [3000, 40, 20])
@pytest.mark.parametrize("variant", SINGLE + ["compare", "grouped"])
def test_stage_texts_are_no_closer_than_their_height(variant, count):
    check_text_blocks(fn(stages(count, variant)), variant)


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_keeps_stage_texts_apart(which):
    import earlier_kit
    cases = [(v, n) for v in ("basic", "compare", "grouped") for n in (3000, 40, 20)]
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        "from test_funnel import stages\n"
        f"print(json.dumps([korvanth._korv_call('funnel', json.dumps(stages(n, v))) for v, n in {cases!r}]))", which)
    assert rc == 0, err
    for (variant, count), page in zip(cases, json.loads(out), strict=True):
        check_text_blocks(page, variant)


def covered_texts(page):
    """Stage texts whose middle a stage drawn after them covers."""
    covered, seen = [], []
    for e in svg_of(page).iter():
        if e.tag == NS + "text" and e.get("y"):
            seen.append((float(e.get("x")), int(e.get("y")) - 4, e.text))
        elif e.tag == NS + "path" and seen:
            nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", e.get("d"))]
            xs, ys = nums[0::2], nums[1::2]
            covered += [t for t in seen if min(xs) <= t[0] <= max(xs) and min(ys) <= t[1] <= max(ys)]
    return covered


def check_text_blocks(page, variant):
    cols = text_blocks(page, variant)
    assert cols
    if variant in ("compare", "grouped"):
        assert not covered_texts(page)[:3]
    for blocks in cols.values():
        assert len(blocks) > 1
        height = blocks[0][1] - blocks[0][0]
        for a, b in zip(blocks, blocks[1:]):
            # apart enough to read, and every k-th stage labelled, no sparser
            assert 14 <= b[0] - a[1] and b[0] - a[0] <= 2 * (height + 14), (variant, a, b)


# --- compare and grouped funnels past what the plot holds ---------------------

LEFT_OUT = re.compile(r"korvanth: funnel: (\d+) of (\d+) stages are left out: the plot's (\d+) px hold (\d+) stages "
                      r"of a pixel or more, and the first \4( of each series)? are drawn \(a taller height holds "
                      r"more\)\n")


def tipped(count, variant):
    p = stages(count, variant)
    p["hover_json"] = json.dumps([{"title": f"tip {k}", "kv": []} for k in range(2 * count)])
    return p


def check_left_out(page, err, variant, count):
    """Every stage drawn lies inside the svg with a height of a pixel or more; the stages
    kept are the first of each column, as many as the plot holds a pixel each apart by the
    column's gap, each with its own index; stderr names the rest once."""
    root = svg_of(page)
    W, H = int(root.get("width")), int(root.get("height"))
    rows = {}
    for m in marks(root):
        nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", m.get("d"))]
        xs, ys = nums[0::2], nums[1::2]
        assert 0 <= min(xs) and max(xs) <= W and 0 <= min(ys) and max(ys) <= H, (m.get("data-idx"), m.get("d"))
        top, bottom = min(ys), max(ys)
        assert bottom - top >= 1 and ys[0] == ys[1] == top and ys[2] == ys[3] == bottom, m.get("d")
        # an outline as wide as the stage is tall hides its fill
        assert bottom - top > float(m.get("stroke-width", "0")), m.attrib
        rows.setdefault(m.get("data-group"), []).append((int(m.get("data-idx")), top, bottom))
    for t in root.iter(NS + "text"):
        assert 0 <= int(t.get("y")) <= H, t.get("y")
    # compare: series j's stage s is input stage j * count + s; grouped: row s, group j
    gap, plot = (2, H - 80) if variant == "compare" else (3, H - 40)
    kept = len(rows["S1"])
    for j, name in enumerate(["S1", "S2"]):
        idx = [k for k, _, _ in rows[name]]
        assert idx == ([j * count + s for s in range(kept)] if variant == "compare" else
                       [2 * s + j for s in range(kept)])
        tops = [t for _, t, _ in rows[name]]
        assert len(set(b - t for _, t, b in rows[name])) == 1 and len(set(b - a for a, b in zip(tops, tops[1:]))) <= 1
    hover = hover_of(page)
    assert [hover[k]["title"] for k, _, _ in rows["S2"][:2]] == [f"tip {k}" for k, _, _ in rows["S2"][:2]]
    if kept == count:
        assert err == ""
        return
    # the plot holds the kept stages a pixel each, and not one more
    assert kept * (1 + gap) - gap <= plot < (kept + 1) * (1 + gap) - gap
    m = LEFT_OUT.fullmatch(err)
    assert m, err
    left, total, px, held = (int(g) for g in m.groups()[:4])
    stages_in_all = 2 * count if variant == "compare" else count
    assert (total, px, held) == (stages_in_all, plot, kept)
    assert left == stages_in_all - (2 * kept if variant == "compare" else kept)
    assert (m.group(5) is not None) == (variant == "compare")


# A 480 px page: compare's plot of 400 px holds 134 stages, grouped's 440 px 110; 40
# stages fit both, every stage kept and nothing said.
@pytest.mark.parametrize("count", [3000, 600, 40])
@pytest.mark.parametrize("variant", ["compare", "grouped"])
def test_compare_and_grouped_leave_out_stages_past_the_plot(variant, count, capfd):
    page = fn(tipped(count, variant))
    check_left_out(page, capfd.readouterr().err, variant, count)


# Series side by side past what the page's width holds at 24 px gaps: each
# funnel stays in a column of its own, in order, across the page.
@pytest.mark.parametrize("series,width", [(2, 800), (8, 800), (9, 800), (30, 800), (500, 800), (2000, 800),
                                          (40, 300)])
def test_compare_columns_stay_apart_across_the_page(series, width):
    payload = {"series": [[10 + j % 7, 6, 3] for j in range(series)], "series_names": [f"s{j}" for j in range(series)],
               "category_series": [["a", "b", "c"]], "variant": "compare", "width": width}
    root = svg_of(fn(payload))
    spans = {}
    for m in marks(root):
        xs = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", m.get("d"))][0::2]
        lo, hi = spans.get(m.get("data-group"), (math.inf, -math.inf))
        spans[m.get("data-group")] = (min(lo, *xs), max(hi, *xs))
    cols = [spans[f"s{j}"] for j in range(series)]
    assert cols[0][0] >= 20 - 0.01 and cols[-1][1] <= width - 20 + 0.01, (cols[0], cols[-1])
    # each stands right of the one before, none on its neighbour, each as wide as its largest stage says
    assert all(a[1] < b[0] for a, b in zip(cols, cols[1:])), next((a, b) for a, b in zip(cols, cols[1:])
                                                                    if a[1] >= b[0])
    assert all(hi > lo for lo, hi in cols)
    # the columns reach across the page, not into a corner of it
    assert cols[-1][1] - cols[0][0] >= 0.95 * (width - 40)
    for t in root.iter(NS + "text"):
        assert -2 <= float(t.get("x")) <= width + 2, (t.text, t.get("x"))


EARLIER_CALLS = """
import json, os, tempfile, korvanth
from test_funnel import tipped

def call(n, v):
    with tempfile.TemporaryFile() as t:
        saved = os.dup(2)
        os.dup2(t.fileno(), 2)
        try:
            page = korvanth._korv_call('funnel', json.dumps(tipped(n, v)))
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        t.seek(0)
        return page, t.read().decode()

print(json.dumps([call(n, v) for v, n in CASES]))
"""


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_leaves_out_compare_and_grouped_stages(which):
    import earlier_kit
    cases = [(v, n) for v in ("compare", "grouped") for n in (3000, 600, 40)]
    out, err, rc = earlier_kit.run(f"CASES = {cases!r}\n" + EARLIER_CALLS, which)
    assert rc == 0, err
    for (variant, count), (page, page_err) in zip(cases, json.loads(out), strict=True):
        check_left_out(page, page_err, variant, count)


# --- value texts inside the page ----------------------------------------------------

# Advance widths in ems of the bold digits, point, sign and unit letters, the
# widest of the faces a browser may draw them with: value texts (class zk-val)
# show at 12 px semi-bold whatever their own font-size says.
BOLD_EM = {**{d: 0.696 for d in "0123456789"}, ".": 0.381, ",": 0.381, "-": 0.415, "+": 0.838, "M": 0.995}
UNITS = {"k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}


def value_box(e):
    """The estimated horizontal extent of a value text, at its shown size."""
    px = float(e.get("font-size"))
    w = sum(BOLD_EM.get(c, 0.78) for c in e.text) * px
    x = float(e.get("x"))
    anchor = e.get("text-anchor")
    return (x, x + w) if anchor == "start" else (x - w, x) if anchor == "end" else (x - w / 2, x + w / 2)


def read_value(t):
    """A value text read back with its unit, and a unit of its last digit;
    None for a percentage."""
    # (a text too wide for its room shows its first parts and an ellipsis)
    t = t.split(" \u00b7 ")[0].removesuffix("\u2026")
    if t.endswith("%"):
        return None
    unit = UNITS.get(t[-1], 1.0)
    digits = t[:-1] if t[-1] in UNITS else t
    mantissa, _, exp = digits.partition("e")
    decimals = len(mantissa.partition(".")[2])
    return float(digits) * unit, 10.0 ** (int(exp or 0) - decimals) * unit


def gdp_2007():
    data = pytest.importorskip("plotly.data")
    df = data.gapminder()
    d = df[df.year == 2007]
    gdp = (d["pop"] * d["gdpPercap"]).groupby(d["continent"]).sum().sort_values(ascending=False)
    return [str(k) for k in gdp.index], [float(v) for v in gdp.values]


def big_funnels():
    names, gdp = gdp_2007()
    trillions = [9.87e14, 3.2e13, 7.5e12, 1.01e12]
    huge = [1.5e308, 1e300, 6.02e23, 3.5e19, 1e15]
    # the 104 stages the plot holds run through every unit down to ones
    many = [10.0 ** (16 - i * 0.15) * (1 + i % 7 / 10) for i in range(3000)]
    out = []
    for label, values in (("gdp", gdp), ("trillions", trillions), ("huge", huge), ("3000", many)):
        stages = names if label == "gdp" else [f"stage {i}" for i in range(len(values))]
        for v in SINGLE + ["compare", "grouped"]:
            p = {"labels": stages, "values": values, "variant": v}
            if v == "compare":
                p.update(series=[values, [x / 3 for x in values]], category_series=[stages])
            elif v == "grouped":
                p.update(series=[values, [x / 7 for x in values]])
            out.append((label, v, p))
    # eight funnels side by side, and groups of one row: narrow columns and segments
    out.append(("gdp8", "compare", {"labels": names, "values": gdp, "variant": "compare", "category_series": [names],
                                    "series": [[x / (k + 1) for x in gdp] for k in range(8)]}))
    out.append(("gdp5", "grouped", {"labels": ["2007"], "values": gdp, "variant": "grouped",
                                    "series": [[x] for x in gdp]}))
    return out


def check_value_texts(page, payload):
    root = svg_of(page)
    width = float(root.get("width"))
    values = payload["values"] + [x for s in payload.get("series", []) for x in s]
    shown = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert shown
    rows = {}
    for e in shown:
        rows.setdefault(e.get("y"), []).append(value_box(e))
    for boxes in rows.values():
        boxes.sort()
        assert all(a[1] <= b[0] for a, b in zip(boxes, boxes[1:])), boxes
    for e in shown:
        x0, x1 = value_box(e)
        assert 0 <= x0 and x1 <= width, (e.text, x0, x1)
        read = read_value(e.text)
        if read is None:
            continue
        # the text holds the leading digits of a value of the funnel, to its last digit
        back, last = read
        assert any(abs(back - v) <= last * 1.000001 for v in values), e.text
    return shown


@pytest.mark.parametrize("label,variant,payload", big_funnels(), ids=lambda x: x if isinstance(x, str) else "")
def test_value_texts_keep_inside_the_page_and_read_as_their_values(label, variant, payload):
    shown = check_value_texts(fn(payload), payload)
    if label == "gdp" and variant in SINGLE:
        assert sorted(e.text for e in shown if e.get("text-anchor") == "start") == [
            "14.80T", "19.42T", "2.38T", "20.71T", "807.31B"]


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_keeps_value_texts_inside_the_page(which):
    import earlier_kit
    cases = big_funnels()
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        "from test_funnel import big_funnels\n"
        "print(json.dumps([korvanth._korv_call('funnel', json.dumps(p)) for _, _, p in big_funnels()]))", which)
    assert rc == 0, err
    for (_, _, payload), page in zip(cases, json.loads(out), strict=True):
        check_value_texts(page, payload)


# --- the grouped funnel's title and the value texts on its segments ----------------

POPULATION = {"labels": ["Asia", "Africa", "Americas", "Europe", "Oceania"], "series_names": ["1952", "1977", "2007"],
              "series": [[1.4e9, 2.4e8, 3.4e8, 4.1e8, 1.1e7], [2.4e9, 4.2e8, 5.5e8, 5.1e8, 1.8e7],
                         [3.8e9, 9.3e8, 8.9e8, 5.9e8, 2.5e7]], "title": "Population", "variant": "grouped"}


def grouped_pages():
    """(name, payload) of grouped funnels with a title: in every word that draws one, on gapminder's
    continents at every scale, a row of one stage, 3,000 stages and a low page."""
    names, groups = continent_populations()
    top = max(max(g) for g in groups)
    out = [(w, dict(POPULATION, variant=w)) for w in ["grouped"] + VARIANTS["grouped"]]
    out.append(("basic with series", {k: v for k, v in POPULATION.items() if k != "variant"}))
    for scale, (values, _) in GROUPED_SCALES.items():
        out.append((scale, dict(POPULATION, labels=names, series=[[values(v, top) for v in g] for g in groups])))
    gdp_names, gdp = gdp_2007()
    out.append(("one row", {"labels": ["2007"], "series": [[x] for x in gdp], "series_names": gdp_names,
                            "variant": "grouped", "title": "GDP 2007"}))
    out.append(("3000 stages", dict(stages(3000, "grouped"), title="Many")))
    out.append(("low page", dict(POPULATION, height=150)))
    return out


def segment_sides(m):
    """A segment's (top, bottom, x of its left and right sides at y)."""
    xs = [float(v) for v in re.findall(r"[ML]([-\d.]+),", m.get("d"))]
    ys = [int(v) for v in re.findall(r",(-?\d+)", m.get("d"))]
    top, bottom = ys[0], ys[2]

    def at(y):
        a = (min(max(y, top), bottom) - top) / (bottom - top)
        return xs[0] + (xs[3] - xs[0]) * a, xs[1] + (xs[2] - xs[1]) * a
    return top, bottom, at


def check_grouped_page(page):
    root = svg_of(page)
    H = int(root.get("height"))
    segs = marks(root)
    assert segs
    # the title's box, from an em above its baseline to a quarter em below, meets no mark
    title = [e for e in root.iter(NS + "text") if e.get("font-size") == "15"]
    assert len(title) == 1 and title[0].get("y") == "26"
    for m in segs:
        top, bottom, _ = segment_sides(m)
        assert 26 + 15 / 4 < top <= bottom <= H, (m.get("data-idx"), m.get("d"))
    # a value text lies on its own segment across the band its letters take:
    # white on the fill, never past a side onto the page
    by_place = {}
    for m in segs:
        top, bottom, at = segment_sides(m)
        x = sum(at(bottom)) / 2
        by_place.setdefault(top + (bottom - top) // 2 + 4, []).append((x, m, at))
    shown = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    for e in shown:
        y = int(e.get("y"))
        # written at the middle of its segment's bottom edge, on the row's baseline
        [(_, m, at)] = [p for p in by_place[y] if abs(p[0] - float(e.get("x"))) <= 0.02]
        px = float(e.get("font-size"))
        assert 7 <= px <= 12, e.attrib
        x0, x1 = value_box(e)
        for band in (y - px, y + px / 4):
            left, right = at(band)
            assert left - 0.01 <= x0 and x1 <= right + 0.01, (e.text, px, (x0, x1), (left, right), m.get("d"))
        back, last = read_value(e.text)
        assert abs(back - float(m.get("data-v"))) <= last * 1.000001, (e.text, m.get("data-v"))
    return shown


@pytest.mark.parametrize("name,payload", grouped_pages(), ids=lambda x: x if isinstance(x, str) else "")
def test_grouped_rows_keep_under_the_title_and_texts_on_their_segments(name, payload):
    shown = check_grouped_page(fn(payload))
    if name != "3000 stages":
        assert shown
    if name == "grouped":
        # the first row's three values, and the narrow stages' fitted to the slanted sides
        assert [e.text for e in shown][:3] == ["1.40B", "2.40B", "3.80B"]
        assert "890.00M" in [e.text for e in shown]


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_keeps_grouped_rows_under_the_title(which):
    import earlier_kit
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        "from test_funnel import grouped_pages\n"
        "print(json.dumps([korvanth._korv_call('funnel', json.dumps(p)) for _, p in grouped_pages()]))", which)
    assert rc == 0, err
    for (name, _), page in zip(grouped_pages(), json.loads(out), strict=True):
        shown = check_grouped_page(page)
        assert shown or name == "3000 stages", name


def compare_paths(page):
    return [[int(v) for v in re.findall(r"-?\d+", m.get("d"))] for m in marks(svg_of(page))]


def compare_sets():
    """Compare funnels: the mean tip by day for each sex, gapminder's continents in three years,
    and a funnel of small counts beside a large one and one of zeros."""
    data = pytest.importorskip("plotly.data")
    tips = data.tips().groupby(["sex", "day"])["tip"].mean()
    days = ["Thur", "Fri", "Sat", "Sun"]
    names, groups = continent_populations()
    return {
        "tips": {"series": [[float(tips[s][d]) for d in days] for s in ("Female", "Male")],
                 "series_names": ["Female", "Male"], "category_series": [days, days]},
        "gapminder": {"series": groups, "series_names": ["1952", "1977", "2007"], "category_series": [names]},
        "counts": {"series": [[5, 4, 2, 1], [5000, 2800, 1200, 250], [0, 0, 0]],
                   "category_series": [["a", "b", "c", "d"]]},
    }


# (gapminder's populations x 1e-13 are still above 1e-12, so only x 1e-300 shows them lumped)
@pytest.mark.parametrize("name,factor", [("tips", 1e-13), ("tips", 1e-300), ("gapminder", 1e-300),
                                         ("counts", 1e-13), ("counts", 1e-300)])
def test_compare_scale_follows_the_data(name, factor):
    payload = dict(compare_sets()[name], variant="compare")
    want = compare_paths(fn(payload))
    got = compare_paths(fn(dict(payload, series=[[v * factor for v in s] for s in payload["series"]])))
    assert len(got) == len(want) and all(len(g) == len(w) for g, w in zip(got, want))
    for g, w in zip(got, want):
        assert max(abs(a - b) for a, b in zip(g, w)) <= 1, (g, w)
    # every funnel's widest stage spans its column; a funnel of zeros runs from
    # the full column to a point and stays there
    n = len(payload["series"])
    col = (800 - 40 - 24 * (n - 1)) // n
    for i, s in enumerate(payload["series"]):
        first = sum(len(x) for x in payload["series"][:i])
        if not any(s):
            centre = 20 + col // 2 + i * (col + 24)
            assert col - 1 <= got[first][2] - got[first][0] <= col and got[first][4] == got[first][6] == centre
            assert all(p[0] == p[2] == p[4] == p[6] == centre for p in got[first + 1:first + len(s)])
            continue
        widest = max(range(len(s)), key=lambda j: s[j])
        p = got[first + widest]
        assert col - 1 <= max(p[2] - p[0], p[4] - p[6]) <= col, (name, i, p)


SINGLE_COLUMN = ["basic", "stepped", "chevron", "pyramid", "inverted", "conversion", "rounded"]


def tiny_sets():
    """Single-column funnels: gapminder's continents by 2007 population, and small counts."""
    names, groups = continent_populations()
    return {"gapminder": {"labels": names, "values": groups[-1]},
            "counts": {"labels": ["a", "b", "c", "d"], "values": [5, 4, 2, 1]}}


def tiny_pages():
    """(variant, set, factor, payload at x1, payload scaled by factor)."""
    out = []
    for name, base in tiny_sets().items():
        for v in SINGLE_COLUMN:
            for factor in (1e-13, 1e-300):
                payload = dict(base, variant=v, title=f"{name} x{factor:g}")
                out.append((v, name, factor, payload, dict(payload, values=[x * factor for x in base["values"]])))
    return out


def stage_numbers(page):
    """Every stage mark's geometry as integers (path points, or a rectangle's x and width)."""
    return [[int(n) for a in ("d", "x", "width") if m.get(a) for n in re.findall(r"-?\d+", m.get(a))]
            for m in marks(svg_of(page))]


def check_tiny_page(page, want_page, values):
    got, want = stage_numbers(page), stage_numbers(want_page)
    assert len(got) == len(want) and all(len(g) == len(w) for g, w in zip(got, want))
    for g, w in zip(got, want):
        assert max(abs(a - b) for a, b in zip(g, w)) <= 1, (g, w)
    # the value texts keep the values' leading digits (two of them)
    shown = sorted(float(e.text) for e in svg_of(page).iter(NS + "text")
                   if e.get("class") == "zk-val" and e.get("text-anchor") == "start")
    assert len(shown) == len(values)
    for t, v in zip(shown, sorted(values)):
        assert abs(t - v) <= 0.05 * v, (t, v)


@pytest.mark.parametrize("variant,name,factor,plain,tiny", tiny_pages(),
                         ids=[f"{v}-{n}-{f:g}" for v, n, f, _, _ in tiny_pages()])
def test_single_column_scale_follows_tiny_data(variant, name, factor, plain, tiny):
    check_tiny_page(fn(tiny), fn(plain), tiny["values"])


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_scales_tiny_single_column_funnels(which):
    import earlier_kit
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        "from test_funnel import tiny_pages\n"
        "print(json.dumps([[korvanth._korv_call('funnel', json.dumps(p)) for p in (a, b)]"
        " for _, _, _, a, b in tiny_pages()]))", which)
    assert rc == 0, err
    for (v, name, factor, _, tiny), (plain_page, tiny_page) in zip(tiny_pages(), json.loads(out), strict=True):
        check_tiny_page(tiny_page, plain_page, tiny["values"])


STAGES3 = ["a", "b", "c"]


@pytest.mark.parametrize("payload,unread", [
    # basic given several series draws them grouped, or compared with stage names per series
    ({"labels": STAGES3, "series": [[3, 2, 1], [4, 2, 1]], "series_names": ["N", "S"]}, False),
    ({"labels": STAGES3, "series": [[3, 2, 1], [4, 2, 1]], "series_names": ["N", "S"], "variant": "basic"}, False),
    ({"series": [[3, 2, 1], [4, 2, 1]], "series_names": ["N", "S"], "category_series": [STAGES3, STAGES3],
      "variant": "basic"}, False),
    # one column reads no series names
    ({"labels": STAGES3, "values": [3, 2, 1], "series_names": ["N", "S"], "variant": "basic"}, True),
])
def test_basic_with_series_reads_their_names(payload, unread, capfd):
    page = fn(payload)
    err = capfd.readouterr().err
    assert ("'series_names' is not read" in err) == unread, err
    if not unread:
        # the names are drawn
        assert {"N", "S"} <= set(texts(svg_of(page))), texts(svg_of(page))


# --- one number form for the values of a grouped funnel ----------------------

def compact_text(t):
    return t[-1:] in ("k", "M", "B", "T") or "e" in t


def gapminder_grouped(unit):
    names, groups = continent_populations()
    return {"labels": names, "series": [[v / unit for v in g] for g in groups], "series_names": ["1952", "1977", "2007"],
            "variant": "grouped"}


@pytest.mark.parametrize("payload,compact", [
    # plain texts of four digits beside a stage too narrow for its own
    ({"labels": ["Visits", "Sign-ups", "Trials", "Orders", "Renewals"], "variant": "grouped",
      "series": [[12000, 5400, 2300, 950, 410], [8000, 4400, 2600, 1200, 700]]}, True),
    # populations in thousands: seven digits beside six
    (lambda: gapminder_grouped(1e3), True),
    (lambda: gapminder_grouped(1), True),
    ({"labels": ["a", "b", "c"], "series": [[120, 80, 40], [90, 60, 30]], "variant": "grouped"}, False),
], ids=["demo", "gapminder thousands", "gapminder", "small"])
def test_grouped_values_take_one_form_on_a_page(payload, compact):
    shown = texts(svg_of(fn(payload() if callable(payload) else payload)), "zk-val")
    assert len(shown) >= 3 and {compact_text(t) for t in shown} == {compact}, shown
