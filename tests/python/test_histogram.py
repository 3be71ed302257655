import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, marks, normalise, svg_of, texts

DASH = "\u2013"

VARIANTS = {
    "basic": ["simple", "default", "vertical"],
    "horizontal": ["h", "barh", "hbar"],
    "normalized": ["probability", "density", "norm", "pdf"],
    "cumulative": ["cdf", "cum"],
    "stacked": ["stack", "stack_by"],
    "overlay": ["overlapping", "compare", "ab"],
    "step": ["outline", "stair"],
}


def hist(payload, name="histogram"):
    return korvanth._korv_call(name, json.dumps(payload))


def x_labels(root):
    return [(t.get("x"), t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]


def rotated(page):
    return "rotate(90deg)" in page


# --- dispatch and words ----------------------------------------------------


def test_names_and_aliases_reach_the_histogram():
    p = {"title": "T", "values": [1, 2, 2, 3, 5]}
    assert_names_draw_the_same(hist, p, "build_histogram",
                               ["hist", "histogram", "histogram_family", "histogram_unified", "histograms"])


def kind(page):
    """Which renderer drew a page, told by marks only that renderer writes."""
    root = svg_of(page)
    m = marks(root)
    if "dlxhf" in page:
        return "deluxe"
    if any(e.get("data-kv-Cumulative") for e in m):
        return "cumulative"
    if any(e.get("data-kv-Density") for e in m):
        return "normalized"
    if any(e.get("data-kv-Range") for e in m):
        return "stacked" if any(e.get("fill-opacity") == "0.85" for e in m) else "overlay"
    if any(e.get("fill") == "transparent" for e in m):
        return "step"
    return "horizontal" if all(e.get("x") == "78" for e in m) else "basic"


@pytest.mark.parametrize("variant,aliases", list(VARIANTS.items()))
def test_every_variant_word_and_prefix_selects_its_renderer(variant, aliases):
    p = {"values": [1, 2, 2, 3, 3, 3, 7], "color_groups": ["a", "b"] * 4}
    for word in [variant] + aliases + ["en_" + variant, "fr-" + aliases[0]]:
        assert kind(hist(dict(p, variant=word))) == variant, word


@pytest.mark.parametrize("payload,expected,turned", [
    ({"variant": "Cumulative"}, "basic", False),           # case matters
    ({"variant": "fr_cdf"}, "cumulative", False),
    ({"variant": "vertical", "orientation": "horizontal"}, "horizontal", False),
    ({"variant": "nonsense", "orientation": "barh"}, "horizontal", False),
    # A sideways drawing is never turned a second time by the finisher.
    ({"variant": "cumulative", "orientation": "h"}, "horizontal", False),
    ({"variant": "step", "orientation": "rotated"}, "horizontal", False),
    ({"variant": "step", "theme": "dark"}, "deluxe", False),
    ({"variant": "step", "theme": "fr_dark", "orientation": "h"}, "deluxe", True),
    ({"variant": "horizontal", "theme": "premium", "orientation": "h"}, "deluxe", False),
    ({"overlay": [2, 3]}, "overlay", False),
    ({"overlay": [2, 3], "variant": "normalized"}, "normalized", False),
])
def test_routing_and_finisher(payload, expected, turned):
    page = hist(dict({"values": [1, 2, 2, 3, 4]}, **payload))
    assert kind(page) == expected
    assert rotated(page) == turned


def test_empty_and_unbinnable_inputs_draw_no_chart():
    for p in [{}, {"values": []}, "not json"]:
        page = korvanth._korv_call("histogram", p if isinstance(p, str) else json.dumps(p))
        assert "<svg" not in page
    for v in ["horizontal", "normalized", "cumulative", "step", "stacked", "overlay"]:
        assert "<svg" not in hist({"values": [], "variant": v})


def test_defaults_size_colour_and_palette():
    root = svg_of(hist({"values": [1, 2, 3]}))
    assert (root.get("width"), root.get("height")) == ("860", "380")
    assert {m.get("fill") for m in marks(root)} == {"#636efa"}
    root = svg_of(hist({"values": [1, 2, 3], "color_hex": 0, "palette": [16711680]}))
    assert {m.get("fill") for m in marks(root)} == {"#ff0000"}
    root = svg_of(hist({"values": [1, 2, 3], "color_hex": 0x00ff00, "palette": [16711680]}))
    assert {m.get("fill") for m in marks(root)} == {"#00ff00"}


# --- binning ---------------------------------------------------------------


@pytest.mark.parametrize("n,bins", [(1, 5), (16, 5), (17, 6), (32, 6), (33, 7), (64, 7), (1000, 11)])
def test_automatic_bin_count(n, bins):
    assert len(marks(svg_of(hist({"values": list(range(n))})))) == bins


# A count that cannot be drawn as asked is named on stderr with the count drawn.
@pytest.mark.parametrize("request_,bins,said", [
    (1, 1, None), (3, 3, None), (511, 511, None), (512, 512, None),
    (0, 11, "korvanth: histogram: bins 0 is not a count of bins; the automatic 11 bins are drawn\n"),
    (600, 512, "korvanth: histogram: bins 600 is more than the 512 a histogram draws; 512 bins are drawn\n"),
    (-3, 11, "korvanth: histogram: bins -3 is not a count of bins; the automatic 11 bins are drawn\n"),
    (-2147483648, 11, "korvanth: histogram: bins -2147483648 is not a count of bins; the automatic 11 bins are drawn\n"),
])
@pytest.mark.parametrize("variant", ["basic", "horizontal", "normalized", "cumulative", "step", "stacked", "overlay",
                                     "deluxe"])
def test_requested_bin_count_is_drawn_or_named(variant, request_, bins, said, capfd):
    # 1024 values fill every bin, so grouped variants draw each one too.
    p = {"values": list(range(1024)), "bins": request_}
    if variant == "deluxe":
        p["theme"] = "deluxe"
    elif variant != "basic":
        p["variant"] = variant
    if variant in ("stacked", "overlay"):
        p["color_groups"] = ["a"] * 1024
    capfd.readouterr()
    drawn = hist(p)
    assert len(marks(svg_of(drawn))) == bins
    err = capfd.readouterr().err
    assert err == (said or ""), err


@pytest.mark.parametrize("variant", ["basic", "stacked", "overlay", "normalized", "cumulative", "step"])
def test_a_range_wider_than_the_largest_double_still_bins(variant):
    m = marks(svg_of(hist({"values": [-1e308, 0, 1e308], "bins": 4, "variant": variant})))
    counts = [int(e.get("data-kv-Count")) for e in m]
    assert sum(counts) == 3 and max(counts) == 1


def test_worked_binning_example():
    root = svg_of(hist({"values": [0, 1, 2, 3, 4]}))
    m = marks(root)
    assert [e.get("data-lbl") for e in m] == [f"0.00{DASH}0.80", f"0.80{DASH}1.60", f"1.60{DASH}2.40",
                                              f"2.40{DASH}3.20", f"3.20{DASH}4.00"]
    assert [e.get("data-kv-Count") for e in m] == ["1"] * 5


def test_all_equal_values_get_a_unit_range():
    root = svg_of(hist({"values": [3, 3, 3]}))
    m = marks(root)
    assert m[0].get("data-lbl") == f"2.50{DASH}2.70"
    assert [e.get("data-kv-Count") for e in m] == ["0", "0", "3", "0", "0"]
    # The density view no longer shows 1e12 needles and saturated ticks.
    page = hist({"values": [3, 3, 3], "variant": "normalized"})
    ticks = texts(svg_of(page), "zk-yt")
    assert "2147483647" not in ticks and ticks[-1] != "0.00"
    d = [float(e.get("data-kv-Density")) for e in marks(svg_of(page))]
    assert d == [0.0, 0.0, 5.0, 0.0, 0.0]
    path = [e for e in svg_of(page).iter(NS + "path") if e.get("stroke") == "#f59e0b"][0].get("d")
    ys = [int(p.split()[1]) for p in path.replace("M", "L").split("L")[1:]]
    assert min(ys) < max(ys) - 50   # the curve is a visible bump


# --- renderers -------------------------------------------------------------


def test_sorted_bars_keep_their_bins_and_hover_slots():
    slots = json.dumps([{"title": f"bin{i}", "kv": []} for i in range(3)])
    root = svg_of(hist({"values": [0, 0, 0, 1.5, 3, 3, 3], "bins": 3, "sort_order": "desc", "hover_json": slots}))
    m = marks(root)
    # Counts 3, 1, 3 shown as bins 0, 2, 1; each bar keeps its bin's index.
    assert [e.get("data-kv-Count") for e in m] == ["3", "3", "1"]
    assert [e.get("data-idx") for e in m] == ["0", "2", "1"]
    assert [e.get("data-lbl") for e in m] == [f"0.00{DASH}1.00", f"2.00{DASH}3.00", f"1.00{DASH}2.00"]
    assert [t for _, t in x_labels(root)] == ["0.00", "2.00", "1.00", "3.00"]
    asc = marks(svg_of(hist({"values": [0, 0, 0, 1.5, 3, 3, 3], "bins": 3, "sort_order": "asc"})))
    assert [e.get("data-idx") for e in asc] == ["1", "0", "2"]
    alpha = marks(svg_of(hist({"values": [0, 0, 0, 1.5, 3, 3, 3], "bins": 3, "sort_order": "alpha"})))
    assert [e.get("data-idx") for e in alpha] == ["0", "1", "2"]


@pytest.mark.parametrize("height,labelled", [(14, False), (15, True)])
def test_count_labels_need_a_bar_of_fifteen_pixels(height, labelled):
    # One full bar of height PH = H - 82.
    page = hist({"values": [5], "show_counts": True, "height": 82 + height})
    assert (len(svg_of(page).findall(f".//{NS}text[@class='zk-val']")) == 1) == labelled


def test_basic_bar_geometry_and_gap():
    m = marks(svg_of(hist({"values": [1, 2, 3]})))
    assert [(e.get("x"), e.get("width"), e.get("height")) for e in m][:2] == [("52", "155", "298"), ("209", "155", "0")]
    assert m[0].get("fill-opacity") == "0.80"
    assert {e.get("width") for e in marks(svg_of(hist({"values": [1, 2, 3], "gap": 500})))} == {"1"}


def test_horizontal_layout():
    root = svg_of(hist({"values": [5], "variant": "horizontal"}))
    m = marks(root)
    assert [e.get("width") for e in m] == ["0", "0", "758", "0", "0"]   # the value sits mid-range
    assert len([t for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]) == 6
    root = svg_of(hist({"values": list(range(25)), "bins": 25, "variant": "horizontal"}))
    labels = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert len(labels) == 9 and labels[0] == "0.00"


def test_cumulative_staircase():
    root = svg_of(hist({"values": [0, 1, 2, 3, 4], "variant": "cumulative"}))
    m = marks(root)
    assert [e.get("data-kv-Cumulative") for e in m] == ["0.20", "0.40", "0.60", "0.80", "1.00"]
    assert m[0].get("data-lbl") == "\u2264 0.80"
    assert texts(root, "zk-yt") == ["0.00", "0.20", "0.40", "0.60", "0.80", "1.00"]


def test_step_outline_axis_and_stroke():
    root = svg_of(hist({"values": [0, 0, 0, 1, 1, 2], "bins": 3, "variant": "step"}))
    # A count axis takes whole steps: no tick repeats a count.
    assert texts(root, "zk-yt") == ["0", "1", "2", "3"]
    outline = [p for p in root.iter(NS + "path") if p.get("fill-opacity") == "0.18"][0]
    assert outline.get("stroke-width") == "1.50"
    root = svg_of(hist({"values": [0, 1], "variant": "step", "stroke_width": 2.25}))
    assert [p for p in root.iter(NS + "path") if p.get("fill-opacity") == "0.18"][0].get("stroke-width") == "2.25"


def test_deluxe_worked_example():
    root = svg_of(hist({"values": [1, 2, 3], "theme": "deluxe"}))
    m = marks(root)
    assert [e.get("x") for e in m] == ["52", "209", "367", "524", "682"]
    assert [(e.get("y"), e.get("height")) for e in m] == [("36", "298"), ("334", "1"), ("36", "298"),
                                                          ("334", "1"), ("36", "298")]
    assert [t for _, t in x_labels(root)] == ["1.00", "1.40", "1.80", "2.20", "2.60", "3.00"]
    stops = [g[0].get("stop-color") for g in root.iter(NS + "linearGradient")]
    assert stops == ["#06b6d4", "#636efa", "#8b5cf6", "#f43f5e", "#10b981"]


def test_stacked_worked_example():
    root = svg_of(hist({"values": [1, 2, 3, 4], "variant": "stacked", "color_groups": ["a", "b", "a", "b"]}))
    m = marks(root)
    assert [(e.get("data-idx"), e.get("data-series"), e.get("x"), e.get("y"), e.get("height")) for e in m] == [
        ("0", "0", "52", "36", "298"), ("1", "1", "187", "36", "298"),
        ("3", "0", "458", "36", "298"), ("4", "1", "594", "36", "298")]
    assert m[0].get("data-kv-Range") == f"1.00{DASH}1.60"
    assert x_labels(root) == [("52", "1.00"), ("187", "1.60"), ("323", "2.20"), ("458", "2.80"),
                              ("594", "3.40"), ("730", "4.00")]
    legend = [(g.get("aria-label"), g[0].get("x"), g[0].get("y")) for g in root.iter(NS + "g")
              if g.get("data-legend")]
    assert legend == [("a", "740", "40"), ("b", "740", "60")]
    two = marks(svg_of(hist({"values": [1, 1, 2], "variant": "stacked", "color_groups": ["a", "b", "a"]})))
    assert [(e.get("y"), e.get("height")) for e in two][:2] == [("185", "149"), ("36", "149")]


def test_deluxe_stacked_keeps_the_plain_pages_segments_cards_and_key():
    p = {"values": [1, 2, 3, 4, 4], "variant": "stacked", "color_groups": ["a", "b", "a", "b", "c"]}
    keyed = ("data-idx", "data-series", "data-lbl", "data-kv-Range", "data-kv-Count", "x", "y", "height", "fill")

    def read(page):
        root = svg_of(page)
        key = [(g.get("aria-label"), g[0].get("fill")) for g in root.iter(NS + "g") if g.get("data-legend")]
        return [tuple(e.get(k) for k in keyed) for e in marks(root)], key

    plain, glossy = hist(p), hist(dict(p, theme="deluxe"))
    assert "dlxhf" in glossy
    assert read(glossy) == read(plain) and [n for n, _ in read(plain)[1]] == ["a", "b", "c"]


def drawn_groups(err, n):
    """How many groups a page drew as themselves: all, unless past its size
    budget it folded the others into one 'Other (N items)'."""
    cut = re.search(r"histogram draws (\d+) of %d groups" % n, err)
    return int(cut.group(1)) if cut else n


def test_stacked_many_groups_stay_paired(capfd):
    n = 30000   # groups x bins beyond the dense table (past the page's budget:
    vals = [i % 97 for i in range(n)]   # the groups of fewest values fold into one)
    groups = [f"g{i}" for i in range(n)]
    capfd.readouterr()
    root = svg_of(hist({"values": vals, "color_groups": groups, "variant": "stacked", "bins": 200}))
    m = marks(root)
    k = drawn_groups(capfd.readouterr().err, n)
    assert 1000 < k < n
    other = f"Other ({n - k} items)"
    own = [e for e in m if e.get("data-lbl") != other]
    # each group drawn as itself holds its one value, in its value's bin
    assert len(own) == k and len({e.get("data-lbl") for e in own}) == k
    assert own[0].get("data-lbl") == "g0"
    bins = {int(e.get("data-idx")) for e in m}
    assert all(int(e.get("data-kv-Count")) == 1 for e in own)
    assert all(int(e.get("data-idx")) == round(vals[int(e.get("data-lbl")[1:])] * 199 / 96) for e in own[:300])
    # and the folded groups' counts are the rest, every count drawn once
    assert sum(int(e.get("data-kv-Count")) for e in m) == n and len(bins) == len(set(vals))
    # The overlay of as many groups: one series each, every count drawn once.
    o = marks(svg_of(hist({"values": vals, "color_groups": groups, "variant": "overlay", "bins": 200})))
    k = drawn_groups(capfd.readouterr().err, n)
    assert 1000 < k < n and len({e.get("data-series") for e in o}) == k + 1
    assert sum(int(e.get("data-kv-Count")) for e in o) == n


def stacks_of(root):
    """{bin: (top, bottom, count, segments)} of a stacked page's bars, each
    segment checked to stand on the one before it."""
    out = {}
    for e in marks(root):
        y, h, c = int(e.get("y")), int(e.get("height")), int(e.get("data-kv-Count"))
        top, bottom, count, n = out.get(e.get("data-idx"), (y + h, y + h, 0, 0))
        assert y + h == top, (e.get("data-idx"), y, h, top)
        out[e.get("data-idx")] = (y, bottom, count + c, n + 1)
    return out


# A bin is as tall as its count within a pixel however many groups share it:
# segments rounded one by one drew 200 groups of 20 values' bins a pixel a
# group short (a bin of 60 values 0 px, one of 117 values 22 px where 562 are
# 230), and a bin of one value a group none at all.
@pytest.mark.parametrize("groups,each", [(200, 20), (3, 400), (1500, 2), (20000, 1)])
def test_stacked_bins_are_as_tall_as_their_counts(groups, each, capfd):
    import random
    rnd = random.Random(groups)
    n = groups * each
    vals = [round(rnd.gauss(50, 12), 2) for _ in range(n)]
    capfd.readouterr()
    page = hist({"values": vals, "color_groups": [f"g{i // each}" for i in range(n)], "variant": "stacked"})
    stacks = stacks_of(svg_of(page))
    # every value counted, past the budget too (the groups of fewest folded into one)
    assert sum(c for _, _, c, _ in stacks.values()) == n and "draws its first" not in capfd.readouterr().err
    most = max(c for _, _, c, _ in stacks.values())
    tallest = max(bottom - top for top, bottom, _, _ in stacks.values())
    for key, (top, bottom, count, n) in stacks.items():
        assert abs((bottom - top) - tallest * count / most) <= 1, (key, bottom - top, count, n)


def test_overlay_values_outside_the_main_range_widen_the_bins():
    root = svg_of(hist({"values": [1, 2, 3, 4], "overlay": [2, 3, 3, 10]}))
    m = marks(root)
    b = [e for e in m if e.get("data-series") == "1"]
    # The 10 sits in a bin that covers it, not in the main range's last bin.
    top = [e for e in b if float(e.get("data-kv-Range").split(DASH)[1]) >= 10]
    assert [e.get("data-kv-Count") for e in top] == ["1"]
    assert sum(int(e.get("data-kv-Count")) for e in b) == 4
    assert x_labels(root)[-1][1] == "10.00"
    assert {e.get("data-lbl") for e in m} == {"A", "B"}
    named = svg_of(hist({"values": [1, 2], "overlay": [2], "series_names": ["Before", "After"]}))
    assert {e.get("data-lbl") for e in marks(named)} == {"Before", "After"}
    one = svg_of(hist({"values": [1, 2], "overlay": [2], "series_names": ["Only"]}))
    assert {e.get("data-lbl") for e in marks(one)} == {"A", "B"}


def test_overlay_groups_and_plain_series():
    root = svg_of(hist({"values": [1, 2, 3, 4], "variant": "overlay", "color_groups": ["x", "y", "x", "z"],
                        "overlay": [100]}))
    m = marks(root)
    assert {e.get("fill-opacity") for e in m} == {"0.45"}
    assert {e.get("data-lbl"): e.get("fill") for e in m} == {"x": "#636efa", "y": "#ef553b", "z": "#00cc96"}
    plain = svg_of(hist({"values": [1, 2, 3], "variant": "overlay"}))
    # No legend: the plot keeps a 20 pixel right margin.
    assert [(e.get("x1"), e.get("x2")) for e in plain.iter(NS + "line") if e.get("class") == "zk-ax-x"] == [
        ("56", "840")]


def test_texts_are_escaped():
    page = hist({"title": "<b>&", "values": [1, 2], "variant": "stacked", "color_groups": ["<x>", "y"]})
    assert "<b>&" not in page.split("<script")[0].replace("&lt;b&gt;&amp;", "")
    assert {e.get("data-lbl") for e in marks(svg_of(page))} == {"<x>", "y"}


def test_gridlines_follow_the_thread_default():
    def hidden(page):
        return [("display:none" in (l.get("style") or "")) for l in svg_of(page).iter(NS + "line")
                if l.get("class") == "zk-gl"]
    for v in VARIANTS:
        assert all(hidden(hist({"values": [1, 2, 3], "variant": v})))
        assert not any(hidden(hist({"values": [1, 2, 3], "variant": v, "gridlines": True})))
    if not hasattr(korvanth, "config"):
        return
    try:
        korvanth.config(gridlines=True)
        assert not any(hidden(hist({"values": [1, 2, 3], "gridlines": False})))
    finally:
        korvanth.config(gridlines=False)


def test_the_catalog_row_grown_to_a_hundred_thousand_values_draws_its_bins_whole(capfd):
    # 100,000 values in some 25,000 groups of one or two, the groups of
    # fewest folded into one: the segments rounded one by one were all 0 px
    # under an axis to 7,400
    import catalog_kit
    call, payload = catalog_kit.demo_call("histogram", "stacked")
    grown = catalog_kit.grown(catalog_kit.payload_with_variant("histogram", "stacked", payload), 100_000,
                              distinct=True, spread=True)
    capfd.readouterr()
    stacks = stacks_of(svg_of(hist(grown)))
    assert sum(c for _, _, c, _ in stacks.values()) == len(grown["values"])
    assert "draws its first" not in capfd.readouterr().err
    most = max(c for _, _, c, _ in stacks.values())
    tallest = max(bottom - top for top, bottom, _, _ in stacks.values())
    assert tallest > 200
    for key, (top, bottom, count, n) in stacks.items():
        assert abs((bottom - top) - tallest * count / most) <= 1, (key, bottom - top, count, n)
