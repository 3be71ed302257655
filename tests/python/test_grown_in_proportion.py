"""Every catalog row of both builds with each of its lists grown past its
plot's pixels: every list to 1,500 items (more items than the plot is wide),
a list of series to 500 series (stacks of more segments than the plot is
tall), to 1,500 points and to 40 series of 300 points (groups by bins). On
each page (the example's own too), read with proportion_kit:
  outside     no data mark leaves its svg;
  text        no text the page shows as written (a key's entries too)
              leaves its svg;
  spread      the marks span at least half what they span at the example
              along each axis (a chart is not drawn into one pixel column);
  proportion  where the example's bars, segments and stems stand at one
              scale of their values, every one stays within a pixel of it,
              and every stack is as tall as its total within a pixel;
  together    no two items' bars or stems stand over each other at one
              place, unless a line of the call says so;
  rows        where the items stand in rows of their own (areas on a
              baseline each, at the example or a few items of their own),
              no two share a row, grown too to an item a row ("own").

CI takes every STRIDE-th row of each build (offsets of their own, moved by
KORV_SWEEP_SEED) and the rows named in ALWAYS; KORV_SWEEP_WHOLE=1 takes
every row of both builds."""
import functools
import os

import pytest

import catalog_kit
import earlier_kit
import far_growth_kit
import proportion_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 4
BUILDS = ("current", "earlier")
CHECKS = ("drawn", "outside", "text", "spread", "proportion", "together", "rows")

# Rows read each run: the pages whose lists outgrew their pixels before.
ALWAYS = {"waterfall/basic", "waterfall/stepped", "waterfall/lollipop", "histogram/stacked", "bar/stacked",
          "bar/basic", "bar/grouped_stacked", "bar/multicategory", "bar/marimekko", "bar/relative", "line/filled",
          "candlestick/basic", "lollipop/basic", "lollipop/cleveland", "gantt/basic", "area/stacked",
          "stackplot/basic", "ridgeline/basic"}

# Families the sweep does not read, with the reason.
SKIP = dict.fromkeys(catalog_kit.SCRIPT_DRAWN, "a 3D scene the page's script draws: no svg marks")

# Rows whose example has no data mark the sweep reads (a shape with a box
# of its own under a data-idx), with what they draw instead.
ARCS = "its marks are arcs or curves, whose reach is no box of their end points"
MARKLESS = {
    **dict.fromkeys([f"pie/{v}" for v in ("basic", "donut", "exploded", "kpi", "nested", "nightingale", "pattern",
                                          "proportional", "semi", "subplots")], ARCS),
    **dict.fromkeys([f"sunburst/{v}" for v in ("basic", "depth_fade", "donut", "gapped", "mono", "outlined",
                                               "zoomable")], ARCS),
    **dict.fromkeys([f"chord/{v}" for v in ("arc", "basic", "directed", "mono", "ribbon", "gradient")], ARCS),
    **dict.fromkeys(["pulse/filled", "pulse/outlined", "pulse/radial", "heatmap/polar", "radar/polar_bar",
                     "icicle/radial", "slope/bumps", "slope/curved", "funnel/rounded", "bubble/split"], ARCS),
    **dict.fromkeys([f"gauge/{v}" for v in ("arc270", "basic", "concentric", "glow", "radial", "segmented", "sleek",
                                            "sparkline", "tick")], "a dial of one value: no list of items"),
    "pulse/wave": "one wave through every value: no mark an item",
    **dict.fromkeys([f"wordcloud/{v}" for v in ("basic", "bubble", "context", "cosmos", "image", "labelmap",
                                                "neuron")], "its items are words, placed by the cloud's layout"),
    **dict.fromkeys(["splom/basic", "splom/density", "splom/regression"],
                    "its points stand in panels their groups move into place"),
    "correlogram/ellipse": "its ellipses are turned by their correlation",
    "hexbin/mincnt": "its example fills no cell up to its min_count",
}

# Rows whose value marks are not drawn at one scale of their card's number.
NOT_IN_PROPORTION = {
    "bar/circular": "a bar runs out along its angle from an inner ring",
    "bar/circular_grouped": "a bar runs out along its angle from an inner ring",
    "bar/marimekko": "a segment is as tall as its share of its column, as wide as its column's share",
    **dict.fromkeys([f"bullet/{v}" for v in ("basic", "compare", "minimal", "progress", "segmented", "stacked",
                                             "thermo")], "each bullet is drawn on a scale of its own, its max_vals"),
    "heatmap/unequal": "a cell is as wide as its axes' edges make it, its value a colour",
    "icicle/gapped": "the gaps between nodes are taken from the nodes' extents",
    "lollipop/circular": "a stem runs out along its angle from an inner ring",
    "lollipop/diverging": "its stems run from the values' mean",
    "lollipop/office": "its stems run from their panel's mean line",
    **dict.fromkeys([f"treemap/{v}" for v in ("basic", "flat", "gapped", "heat", "mono", "nested", "outlined",
                                              "trend")], "a node's value is its area, not an extent"),
}

# Growths whose lists no longer mean what the example's do, with why: read,
# they would fault the sweep's growth, not the page.
MISREAD = {
    ("boxplot", "grouped", "series"):
        "its 3 labels name the chunks each series is cut into, not its 3 series: 500 labels over series of 9 "
        "values draw 9 boxes a series",
    **dict.fromkeys([("hive", v, "repeated") for v in ("basic", "curved", "directed", "minimal", "weighted",
                                                       "gradient")],
                    "its axes' names repeated are one axis: every node stands on the first"),
}

# Families whose items stand in rows the sweep reads (areas on a baseline
# each), and their rows it cannot read there, with why.
IN_ROWS = {"ridgeline": "a ridge a category, each on its row's baseline"}
ROWS_UNREAD = {"ridgeline/lines": "its ridges are outlines, no area standing on its row"}

# Rows whose items lie over each other by design.
OVERLAID = {"histogram/overlay": "its two histograms are drawn over each other, each see-through"}

# Faults that still show, (family, variant, growth, check): why (in every
# build unless said). Mend the page, then drop its row.
KNOWN = {
}


def share_at(b):
    return (SEED + b * STRIDE // 2) % STRIDE


@functools.lru_cache(maxsize=None)
def facts():
    """{build: {"family/variant": row facts}} of each build's share."""
    return {b: proportion_kit.facts_in_child(b, STRIDE, share_at(i), frozenset(ALWAYS), frozenset(OVERLAID))
            for i, b in enumerate(BUILDS)}


def faults_by_build():
    """{build: {(family, variant, growth, check): [fault texts]}}."""
    out = {}
    for build, rows in facts().items():
        by_key = out.setdefault(build, {})
        for row, f in rows.items():
            family, variant = row.split("/")
            for growth, texts in f["faults"].items():
                if (family, variant, growth) in MISREAD:
                    continue
                for t in texts:
                    by_key.setdefault((family, variant, growth, proportion_kit.check_of(t)), []).append(t)
    return out


def test_tables_name_catalog_rows_and_checks():
    both = catalog_kit.rows() + far_growth_kit.rows(earlier_kit.module_dir())
    rows = {f"{f}/{v}" for f, v in both}
    families = {f for f, _ in both}
    assert set(SKIP) <= families | set(catalog_kit.SCRIPT_DRAWN)
    assert set(proportion_kit.NOT_STACKED) | set(proportion_kit.DRAWN_VALUES) <= families
    for table in (ALWAYS, MARKLESS, NOT_IN_PROPORTION, OVERLAID, ROWS_UNREAD):
        assert set(table) <= rows
    assert set(IN_ROWS) <= families
    assert {f"{f}/{v}" for f, v, _, _ in KNOWN} <= rows
    assert {c for *_, c in KNOWN} <= set(CHECKS)
    growths = set(catalog_kit.GROWN_BY) | {a for a, *_ in proportion_kit.LIST_AXES} | {"own"}
    assert {f"{f}/{v}" for f, v, _ in MISREAD} <= rows and {g for *_, g in MISREAD} <= growths


@pytest.mark.parametrize("build", BUILDS)
def test_rows_the_sweep_cannot_read_are_named(build):
    got = facts()[build]
    assert sorted(r for r, f in got.items() if not f["marks"]) == sorted(r for r in MARKLESS if r in got)
    unread = sorted(r for r, f in got.items() if f["axis"] and not f["reads"])
    assert unread == sorted(r for r in NOT_IN_PROPORTION if r in got)
    # rows are read where the items stand in rows, and nowhere else
    assert sorted(r for r, f in got.items() if f["rows"]) == \
        sorted(r for r in got if r.split("/")[0] in IN_ROWS and r not in ROWS_UNREAD)


@pytest.mark.parametrize("build", BUILDS)
def test_each_list_grown_keeps_its_marks_in_proportion(build):
    new = {k: v[:2] for k, v in faults_by_build()[build].items() if k not in KNOWN}
    assert new == {}


def test_known_faults_still_show():
    # a mended page drops its row, so the table says what is still wrong
    read = set().union(*(set(rows) for rows in facts().values()))
    shown = set().union(*(set(found) for found in faults_by_build().values()))
    assert sorted(k for k in KNOWN if f"{k[0]}/{k[1]}" in read and k not in shown) == []


def test_overlaid_rows_overlay_their_items():
    # a row named as overlaid draws its items over each other at its example
    for row in OVERLAID:
        family, variant = row.split("/")
        call, payload = catalog_kit.demo_call(family, variant)
        page, err = catalog_kit.render(call, catalog_kit.payload_with_variant(family, variant, payload))
        assert proportion_kit.together_faults(proportion_kit.page_facts(page, family)[1]), row
