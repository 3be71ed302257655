"""Missing values in the data lists of every chart call.

A NaN (as json.dumps writes it), an infinity or a null in a number list or
matrix row (and in the option lists that run item by item beside the data) is
a missing number: the page still draws, carries no NaN/Infinity text, and the
missing item is left out rather than drawn at 0. Base payloads are the catalog
demos, and the gallery's payload for a call the catalog has no demo of.
"""
import base64
import collections
import copy
import functools
import html
import json
import math
import os
import re
import sys

import pytest

import catalog_kit
import korvanth
from pagekit import NS, call_chart, hover_of, marks, svg_of, tags

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import gallery  # noqa: E402

# Number lists and matrices of the chart data record.
# Option lists that run item by item beside the data read missing numbers too.
ITEM_OPTIONS = {"edges_w", "targets", "max_vals", "comparisons", "history", "points_x", "points_y", "widths", "pull",
                "secondary_values", "color_values", "ranges", "edges_i", "edges_j", "category_indices"}
DATA_KEYS = {"values", "x", "y", "z", "x_values", "y_values", "z_values", "series", "matrix", "open", "high", "low",
             "close", "volume", "sizes", "overlay", "left", "right", "start", "end", "size", "lats", "lons",
             "frequencies", "data", "u", "v", "w", "field"}
WORDS = re.compile(r"(?<![A-Za-z0-9_])(nan|NaN|inf|Infinity)(?![A-Za-z0-9_])")
# Ids that carry the page's chart id or a page counter.
IDS = re.compile(r"(?:\b|_)(zk[A-Za-z_-]*?|c3d|pw|pw-glow|pw-glow-sm|vex|arcg|rbng|dlxpf|csbg|cs-[a-z]+|nr[a-z-]*?|og)-?\d+")

# How a missing item shows, for the calls whose families treat it here:
# "marks" - its mark is gone (fewer data-idx elements or drawn shapes);
# "line" - the line breaks (more pieces) or ends earlier (fewer points);
# "stats" - the page is the page of the payload without that item;
# "differs" - a zero draws nothing either, so the page only differs from
#   the one with a zero (texts such as shares or value labels);
# "like zero" - a zero draws nothing either, and nothing else tells them apart.
KIND = {
    "build_bar": "marks", "build_grouped_bar": "marks", "build_stacked_bar": "marks", "build_hbar": "marks",
    "build_bar_chart": "marks", "build_line": "line", "build_line_chart": "line", "build_area_chart": "line",
    "plot_chart": "line", "build_slope": "marks", "build_scatter_chart": "marks", "build_scatter_ternary": "marks",
    "build_pie": "marks", "build_pie_chart": "marks", "build_donut_chart": "marks", "build_funnel": "marks",
    "build_histogram": "stats", "build_ridgeline_chart": "stats", "build_eventplot": "marks",
    "build_boxplot": "stats", "build_violin": "stats", "build_kde_chart": "stats", "build_heatmap": "marks",
    "build_correlogram": "marks", "build_bubble": "marks", "build_hexbin": "stats", "build_splom": "marks",
    "build_facet": "stats", "build_joint": "stats", "build_dbscan_chart": "stats", "build_kmeans_chart": "stats",
    # pages of pages and page edits: no number list of their own
    "build_grid": None, "build_slideshow": None, "set_bg": None,
    "build_dendrogram": "differs", "build_circle_pack": "marks", "build_icicle": "marks", "build_treemap": "like zero",
    "build_sunburst": "marks", "build_waterfall": "differs", "build_arc_diagram": "marks", "build_hive": "marks",
    "build_chord": "like zero", "build_sankey": "marks", "build_parcats": "marks", "build_venn": "differs",
    "build_radar_chart": "marks", "build_orbita": "marks", "build_pulse": "marks", "build_parallel": "line",
    "build_plot_web": "marks", "build_gauge": "marks", "build_bullet": "marks", "build_dumbbell": "marks",
    "build_lollipop_chart": "marks", "build_candlestick": "marks", "build_gantt": "marks",
    "build_stackplot": "differs", "build_multiline_chart": "line", "build_wordcloud": "marks",
    "build_choropleth": "marks", "build_bubble_map": "marks",
    # 3D pages draw from their data arrays: the missing point is left out of them
    "build_scatter3d_chart": "points", "build_line3d_chart": "points", "build_lollipop3d_chart": "points",
    "build_bubble3d_chart": "points", "build_dumbbell3d_chart": "points", "build_heatmap3d_chart": "points",
    "build_radar3d_chart": "points", "build_sunburst3d_chart": "points", "build_pie3d_chart": "points",
    "build_funnel3d_chart": "points", "build_candlestick3d_chart": "points", "build_bar3d_chart": "points",
    "build_stacked_bar3d_chart": "like zero", "build_kde3d_chart": "stats", "build_violin3d_chart": "stats",
    "build_ridgeline3d_chart": "stats", "build_mesh3d_chart": "points", "build_surface3d_chart": "points",
    "build_wireframe3d_chart": "points", "build_cone_chart": "points", "build_voxels_chart": "points",
    "build_isosurface_chart": "points", "build_streamtube_chart": "points", "build_globe3d_chart": "points",
}
# Variants that hand their drawing to a family of another subsystem.
OTHER_RENDERER = set()
# Variants whose marks are bins or layouts of the whole list rather than items.
VARIANT_KIND = {("build_bar", "distribution"): "stats",
                # stacks take a missing value as adding nothing, and their series'
                # cards say which value is missing; a filled outline only loses a vertex
                ("build_radar_chart", "stacked"): "differs", ("build_radar_chart", "polar_bar"): "differs",
                ("build_radar_chart", "filled"): "differs", ("build_pulse", "wave"): "line",
                # these draw from some of the prices only
                ("build_candlestick", "line"): "differs", ("build_candlestick", "mountain"): "differs",
                ("build_candlestick", "range"): "differs",
                ("build_joint", "scatter_bar"): "marks",
                ("build_pie", "waffle"): "differs", ("build_boxplot", "grouped"): "differs"}


@functools.lru_cache(maxsize=None)
def bases():
    """{call: [(name, payload)]} for every registered chart call."""
    alias = dict(korvanth._korv_aliases())
    out = collections.defaultdict(list)
    for family, variant in catalog_kit.rows():
        fam, payload = catalog_kit.demo_call(family, variant)
        out[alias.get(fam, fam)].append((f"{family}/{variant}", catalog_kit.payload_with_variant(family, variant,
                                                                                                 payload)))
    for demo in gallery.demos() + gallery.part_demos():
        call = alias.get(demo[0], demo[0])
        if call not in out:
            out[call].append((demo[1], demo[2]))
    return out


def chart_calls():
    return [c for c in korvanth._korv_list() if not c.startswith("ml_")]


# The clean-page checks that still fail in families whose missing values are
# handled by the second half of this work: (call, demo) -> the items that fail.
MISSING2_BROKEN = {}
ITEMS = {"missing": (math.nan, None), "infinite": (math.inf, -math.inf)}
MISSING2 = pytest.mark.xfail(strict=False, reason="missing2")


def ours(call, name, payload):
    variant = payload.get("variant", name.split("/")[-1])
    return call in KIND and (call, variant) not in OTHER_RENDERER


def cases(left_out):
    out = []
    for call in chart_calls():
        for name, payload in bases().get(call, [("empty", {})]):
            if left_out and not number_lists(payload, DATA_KEYS | GROUP_LISTS):
                continue
            mine = ours(call, name, payload)
            if left_out:
                out.append(pytest.param(call, name, payload, id=f"{call}-{name}", marks=[] if mine else [MISSING2]))
                continue
            for items in ITEMS:
                broken = not mine and items in MISSING2_BROKEN.get((call, name), set())
                out.append(pytest.param(call, name, payload, items, id=f"{call}-{name}-{items}",
                                        marks=[MISSING2] if broken else []))
    return out


def number_lists(payload, keys=DATA_KEYS):
    """(key, row) of every list of numbers under `keys`; row is None for a flat
    list, else the longest row of a matrix."""
    out = []
    for key, value in payload.items():
        if key not in keys or not isinstance(value, list) or not value:
            continue
        if all(isinstance(e, (int, float)) and not isinstance(e, bool) for e in value):
            out.append((key, None))
        elif all(isinstance(r, list) for r in value) and any(value) and \
                all(isinstance(e, (int, float)) and not isinstance(e, bool) for r in value for e in r):
            out.append((key, max(range(len(value)), key=lambda r: len(value[r]))))
    return out


def with_item(payload, key, row, at, item):
    p = copy.deepcopy(payload)
    (p[key] if row is None else p[key][row])[at] = item
    return p


# Group numbers of the items: group 0 is a group like any other, so an item
# whose group is missing is never drawn as one of group 0.
GROUP_LISTS = {"category_indices"}


# Lists of the same length that do not run beside each other.
INDEPENDENT = {"build_histogram": {"values", "overlay"}}


def without_item(payload, call, key, row, at):
    """The payload without item `at`: from the list itself and, for a flat
    list, from every list of the same length that runs beside it; None when
    that would move a category's first appearance (and so its order)."""
    p = copy.deepcopy(payload)
    if row is not None:
        del p[key][row][at]
        return p
    n = len(payload[key])
    for k, v in p.items():
        if k != key and {k, key} <= INDEPENDENT.get(call, set()):
            continue
        if not isinstance(v, list) or len(v) != n or (k != key and v and all(isinstance(e, list) for e in v)):
            continue
        if k != key and isinstance(v[at], str) and v[at] not in v[:at]:
            return None
        del v[at]
    return p


def render(call, payload):
    page, err = catalog_kit.render(call, payload)
    return page, err


def same(a, b, indices=True):
    """Equal pages, chart ids aside (and mark indices, unless `indices`)."""
    if not indices:
        a, b = (re.sub(r'data-idx=(&quot;|")\d+', r"data-idx=\1#", x) for x in (a, b))
    return IDS.sub(r"\1#", a) == IDS.sub(r"\1#", b)


def kind_of(call, name, payload):
    if call == "build_facet":  # each cell is a page of the facet's family
        family = payload.get("family", "histogram")
        call = dict(korvanth._korv_aliases()).get(family, family)
    variant = payload.get("variant", name.split("/")[-1])
    return VARIANT_KIND.get((call, variant), KIND.get(call, "marks"))


def words(page):
    return collections.Counter(WORDS.findall(page))


def svgs(page):
    """The SVG texts of a page, those of the pages in its frames included."""
    if "<svg" not in page and "srcdoc=" in page:
        return [s for m in re.findall(r'srcdoc="([^"]*)"', page) for s in svgs(html.unescape(m))]
    return [page[page.index("<svg"):page.rindex("</svg>")]] if "<svg" in page else []


def mark_counts(page):
    """(data-idx elements, drawn shapes, value labels) of a page."""
    return (sum(s.count("data-idx=") for s in svgs(page)), sum(len(catalog_kit.SHAPES.findall(s)) for s in svgs(page)),
            sum(s.count('class="zk-val"') for s in svgs(page)))


def points_drawn(page):
    """Length of the X data array of a 3D page."""
    m = re.search(r"\bX=\[([^\]]*)\]", page)
    return len(m.group(1).split(",")) if m and m.group(1) else 0


def line_shape(page):
    """(pieces, coordinate pairs) of the lines and areas of a page."""
    pieces = points = 0
    for s in svgs(page):
        for p in re.findall(r'<polyline[^>]*\bpoints="([^"]*)"', s):
            pieces, points = pieces + 1, points + len(p.split())
        for d in re.findall(r'<path[^>]*\bd="([^"]*)"', s):
            pieces, points = pieces + 1, points + len(re.findall(r"-?\d+(?:\.\d+)?", d)) // 2
    return pieces, points


def positions(lst):
    return sorted({0, len(lst) // 2, len(lst) - 1})


@pytest.mark.parametrize("call,name,payload,items", cases(left_out=False))
def test_a_missing_number_leaves_a_clean_page(call, name, payload, items):
    """NaN and null, or the infinities, anywhere in a data list or an item-number option."""
    clean, _ = render(call, payload)
    base_words = words(clean)
    for key, row in number_lists(payload, DATA_KEYS | ITEM_OPTIONS):
        lst = payload[key] if row is None else payload[key][row]
        for at in positions(lst):
            for item in ITEMS[items]:
                page, err = render(call, with_item(payload, key, row, at, item))
                where = f"{key}[{'' if row is None else f'{row}]['}{at}] = {item}"
                assert catalog_kit.FALLBACK not in err and "failed" not in err, (where, err)
                assert page, where
                if catalog_kit.marks(clean) > 0 and "var GD=[" not in clean:
                    assert catalog_kit.marks(page) > 0, where
                # No NaN or Infinity text beyond what the clean page's own script holds.
                assert not (words(page) - base_words), (where, words(page) - base_words)


@pytest.mark.parametrize("call,name,payload", cases(left_out=True))
def test_the_missing_item_is_left_out(call, name, payload):
    clean, _ = render(call, payload)
    for key, row in number_lists(payload, DATA_KEYS | GROUP_LISTS):
        lst = payload[key] if row is None else payload[key][row]
        # A list the call does not read changes nothing.
        other = lst[0] + 1 if key in GROUP_LISTS else lst[0] * 3 + 7.5
        if same(clean, render(call, with_item(payload, key, row, 0, other))[0]):
            continue
        kind = "differs" if key in GROUP_LISTS else kind_of(call, name, payload)
        for at in positions(lst):
            where = f"{key}[{'' if row is None else f'{row}]['}{at}]"
            missing = render(call, with_item(payload, key, row, at, math.nan))[0]
            assert same(missing, render(call, with_item(payload, key, row, at, None))[0]), where
            zero = render(call, with_item(payload, key, row, at, 0))[0]
            if kind == "stats":
                removed = without_item(payload, call, key, row, at)
                if removed is None:
                    assert not same(missing, zero), where
                else:
                    assert same(missing, render(call, removed)[0], indices=False), where
            elif kind == "marks":
                m, z = mark_counts(missing), mark_counts(zero)
                assert any(a < b for a, b in zip(m, z)), (where, m, z)
            elif kind == "line":
                m, z = line_shape(missing), line_shape(zero)
                assert m[0] > z[0] or m[1] < z[1], (where, m, z)
            elif kind == "points":
                assert points_drawn(missing) < points_drawn(zero), (where, points_drawn(missing), points_drawn(zero))
            elif kind == "like zero":
                assert same(missing, zero), where
            elif not same(clean, render(call, with_item(payload, key, row, at, lst[at] * 3 + 7.5))[0]):
                # (an item the call does not read, as a waterfall total's own
                # value beside the running total it shows, changes nothing)
                assert not same(missing, zero), where


# ---- the same rule seen closely


def svg_root(call, payload):
    return svg_of(call_chart(call, payload))


def test_a_line_breaks_at_a_missing_value_instead_of_diving_to_zero():
    page = call_chart("build_line", '{"labels":["a","b","c","d","e"],"values":[10,NaN,12,13,11],"show_points":true}')
    root = svg_of(page)
    lines = [p.get("points").split() for p in tags(root, "polyline")]
    assert len(lines) == 1 and len(lines[0]) == 3  # 12, 13, 11: the lone 10 has no line to join
    xs = sorted(int(c.get("cx")) for c in tags(root, "circle"))
    assert len(xs) == 4 and int(lines[0][0].split(",")[0]) == xs[1]
    # nothing stands on the zero line at the bottom of the plot (480 - 48)
    ys = [int(c.get("cy")) for c in tags(root, "circle")] + [int(p.split(",")[1]) for p in lines[0]]
    assert max(ys) < 432
    for variant in ("gapped", "stepped", "spline", "dashed", "filled", "connected_scatter"):
        root = svg_root("build_line", {"labels": list("abcdef"), "values": [1, 2, 3, None, 5, 6], "variant": variant,
                                       "x_labels": list("abcdef"), "series": [[1, 2, 3, None, 5, 6]]})
        pieces = [e for e in root.iter() if e.tag in (NS + "polyline", NS + "path") and e.get("data-idx") is not None]
        assert len(pieces) == 2, variant


@pytest.mark.parametrize("variant", ["basic", "annotated", "pivot", "marginal", "bubble"])
def test_an_empty_heatmap_cell_has_no_colour_and_no_number(variant):
    page = call_chart("heatmap", {"labels": ["a", "b"], "col_labels": ["x", "y"], "values": [1, float("nan"), 3, 4],
                                  "variant": variant, "show_values": True})
    root = svg_of(page)
    cells = {m.get("data-idx") for m in marks(root)}
    assert "1" not in cells and {"0", "2", "3"} <= cells
    assert "0.00" not in [t.text for t in tags(root, "text")]


def test_clustering_compares_rows_over_the_cells_both_have():
    # C has only its first cell, equal to B's: over the cells both rows hold
    # it is B's twin. Read as zeros, its empty cells would put it beside A.
    p = {"labels": ["A", "B", "C"], "col_labels": ["w", "x", "y", "z"], "variant": "cluster",
         "values": [0, 0, 0, 0, 10, 10, 10, 10, 10, math.nan, None, math.nan]}
    page = call_chart("heatmap", p)
    svg = svg_text(page)
    rows = [t for t in re.findall(r">([^<>]+)</text>", svg) if t in "ABC"]
    assert len(rows) == 3 and abs(rows.index("C") - rows.index("B")) == 1 and abs(rows.index("C") - rows.index("A")) == 2
    # its empty cells stay undrawn
    assert len(re.findall(r"<rect[^>]*data-idx=", svg)) == 9
    clean = call_chart("heatmap", dict(p, values=[0, 0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10]))
    assert not (words(page) - words(clean))


@pytest.mark.parametrize("order,want", [("asc", ["b", "c", "a", "d"]), ("desc", ["c", "b", "a", "d"])])
def test_sorting_puts_missing_items_last_and_keeps_their_labels(order, want):
    root = svg_root("build_bar_chart", {"labels": ["a", "b", "c", "d"], "values": [None, 1, 2, math.inf],
                                        "sort_order": order})
    assert [t.text for t in tags(root, "text") if t.get("class") == "zk-xt"] == want
    assert [r.get("data-lbl") for r in marks(root)] == want[:2]


def test_statistics_ignore_missing_values():
    values = [3, 1, 4, 1, 5, 9, 2, 6]
    box = svg_root("boxplot", {"labels": ["g"], "series": [values + [None, math.nan]]})
    same_box = svg_root("boxplot", {"labels": ["g"], "series": [values]})
    assert [m.get("data-kv-N") for m in marks(box)] == [m.get("data-kv-N") for m in marks(same_box)] == ["8"]
    hist = call_chart("histogram", {"values": values + [math.inf, None]})
    assert same(hist, call_chart("histogram", {"values": values}))


def long_line(values):
    page = call_chart("build_line", {"values": values, "labels": [str(i) for i in range(len(values))]})
    pts = base64.b64decode(re.search(r"PTS=b64\('([^']*)'\)", page).group(1))
    pairs = [int.from_bytes(pts[k:k + 2], "little", signed=True) for k in range(0, len(pts), 2)]
    return page, list(zip(pairs[::2], pairs[1::2]))


def test_a_long_line_on_the_canvas_keeps_its_gaps():
    values = [math.sin(i / 50) for i in range(4000)]
    plain, plain_pts = long_line(values)
    lift = "if(PTS[2*i]<0){run();pen=0;cc=NaN;continue;}"
    assert lift not in plain and len(plain_pts) == 4000
    values[1000:1100] = [None] * 100
    page, pts = long_line(values)
    assert lift in page and "if(PTS[2*i]<0)continue;" in page
    assert pts[999] != (-1, -1) and all(p == (-1, -1) for p in pts[1000:1100]) and pts[1100] != (-1, -1)
    assert ",N=4000," in page


def test_thinning_keeps_a_gap_wider_than_a_bucket():
    values = [float(i % 7) for i in range(600)]
    values[200:320] = [None] * 120
    hover = json.dumps([{"title": f"t{i}"} for i in range(600)])
    page = call_chart("build_line", {"labels": [str(i) for i in range(600)], "values": values, "max_points": 60,
                                     "hover_json": hover})
    root = svg_of(page)
    assert len(tags(root, "polyline")) == 2
    # the tooltips were thinned with their points; the gap keeps a point of its own
    kept = [int(h["title"][1:]) for h in hover_of(page)]
    assert len(kept) == 60 and kept[0] == 0 and kept[-1] == 599
    assert any(200 <= k < 320 for k in kept) and kept == sorted(kept)


# ---- every value of a list missing


@pytest.mark.parametrize("call,name,payload", [
    pytest.param(call, name, payload, id=f"{call}-{name}")
    for call in chart_calls() for name, payload in bases().get(call, [])])
def test_a_list_without_any_value_leaves_a_clean_page(call, name, payload):
    """Every value of one list missing: nothing is left to draw from it, and
    no index of a last item or cell is taken from an empty list."""
    clean, _ = render(call, payload)
    for key, row in number_lists(payload, DATA_KEYS | ITEM_OPTIONS):
        # one row of a matrix, and then all of them
        for rows in ([None] if row is None else [[row], range(len(payload[key]))]):
            for item in (None, math.inf):
                p = copy.deepcopy(payload)
                for target in ([p[key]] if rows is None else [p[key][r] for r in rows]):
                    target[:] = [item] * len(target)
                page, err = render(call, p)
                where = (key, "all rows" if rows is not None and len(rows) > 1 else row, item)
                assert "failed" not in err, (where, err)
                assert not (words(page) - words(clean)), (where, words(page) - words(clean))



def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>")]


def mark_ids(page):
    """data-idx of every hover mark."""
    return {m.group(1) for m in re.finditer(r'<\w+[^>]*\bdata-idx="(\d+)"', svg_text(page))}


def labels_drawn(page):
    return {m.group(1) for m in re.finditer(r'data-lbl="([^"]*)"', svg_text(page))}


def drawn_texts(page):
    return re.findall(r">([^<>]+)</text>", svg_text(page))


def js_array(page, name):
    m = re.search(r"\b%s=\[([^\]]*)\]" % name, page)
    return [float(v) for v in m.group(1).split(",")] if m and m.group(1) else []


def draw(call, payload):
    page, err = catalog_kit.render(call, payload)
    assert "failed" not in err, err
    return page


TREE = {"labels": ["All", "A", "B", "a1", "a2", "b1"], "parents": ["", "All", "All", "A", "A", "B"],
        "values": [0, 0, 0, 4, 6, 10]}


def test_treemap_leaves_the_missing_tile_out_of_the_shares():
    p = {"labels": ["a", "b", "c", "d"], "values": [10, None, 30, 60]}
    page = draw("treemap", p)
    assert labels_drawn(page) == {"a", "c", "d"}
    shares = [float(v) for v in re.findall(r'data-kv-Pct="([\d.]+)%"', page)]
    assert shares == [10.0, 30.0, 60.0]


@pytest.mark.parametrize("variant", ["basic", "donut", "gapped"])
def test_sunburst_parents_sum_their_present_children(variant):
    p = dict(TREE, values=[0, 0, 0, 4, None, 10], variant=variant)
    page = draw("sunburst", p)
    assert "a2" not in labels_drawn(page)
    y = {m.group(2): float(m.group(1)) for m in re.finditer(r'data-y="([\d.]+)"[^>]*data-lbl="([^"]*)"', page)}
    assert y["A"] == 4 and y["All"] == 14


def test_sankey_link_without_weight_is_not_drawn_and_adds_nothing():
    base = {"labels": ["a", "b", "c"], "edges_i": [0, 0], "edges_j": [1, 2], "edges_w": [5, 5]}
    full = draw("sankey", base)
    gone = draw("sankey", dict(base, edges_w=[5, None]))
    assert len(re.findall(r"data-tgt=", full)) == 2
    assert re.findall(r'data-src="\d+" data-tgt="(\d+)"', gone) == ["1"]
    # node a carries only the present weight: it is as tall as node b
    heights = {i: h for h, i in re.findall(r'height="([\d.]+)"[^>]*rx="2" data-idx="(\d)"', svg_text(gone))}
    assert heights["0"] == heights["1"]


@pytest.mark.parametrize("variant", ["basic", "lines", "filled", "markers", "dashed"])
def test_radar_outline_skips_the_missing_vertex(variant):
    p = {"axes": ["a", "b", "c", "d", "e"], "series": [[5, 4, float("nan"), 2, 1]], "series_names": ["S"],
         "variant": variant}
    polygons = re.findall(r'<g data-series="0"[^>]*><polygon points="([^"]*)"', draw("radar", p))
    assert len(polygons) == 1
    vertices = polygons[0].split()
    assert len(vertices) == 4
    assert "350.00,280.00" not in vertices  # nothing at the centre (cx, cy) for the missing value


@pytest.mark.parametrize("variant", ["basic", "hollow", "ohlc", "heikin", "outlined", "range", "volume"])
def test_candle_with_a_missing_price_is_not_drawn(variant):
    n = 5
    p = {"labels": [f"d{i}" for i in range(n)], "open": [10, 11, 12, 13, 14], "high": [12, 13, None, 15, 16],
         "low": [9, 10, 11, 12, 13], "close": [11, 12, 13, 14, 15], "volume": [5] * n, "variant": variant}
    page = draw("candlestick", p)
    # candle marks carry the prices; the volume bar of d2 stays, its volume is there
    drawn = set(re.findall(r'data-idx="(\d)" data-lbl="[^"]*" data-kv-Open', page))
    assert "2" not in drawn and {"0", "1", "3", "4"} <= drawn
    assert "d2" in drawn_texts(page)


@pytest.mark.parametrize("variant", ["line", "mountain"])
def test_close_line_breaks_at_a_missing_close(variant):
    p = {"labels": list("abcdef"), "open": [1] * 6, "high": [9] * 6, "low": [0] * 6,
         "close": [2, 3, None, 4, 5, 6], "variant": variant}
    page = draw("candlestick", p)
    lines = re.findall(r'<polyline[^>]*points="([^"]*)"', page)
    assert [len(l.split()) for l in lines] == [2, 3]


@pytest.mark.parametrize("variant", ["basic", "radial", "arc270", "sleek", "tick", "segmented", "glow", "concentric"])
@pytest.mark.parametrize("token", ["NaN", "Infinity", "-Infinity"])
def test_gauge_without_a_value_has_no_arc_needle_or_readout(variant, token):
    missing = svg_text(korvanth._korv_call("gauge", '{"value": %s, "variant": "%s"}' % (token, variant)))
    zero = svg_text(korvanth._korv_call("gauge", '{"value": 0, "variant": "%s"}' % variant))
    assert 'class="zk-val"' not in missing or variant == "concentric"
    assert 'stroke="#1e293b" stroke-width="2.5"' not in missing and 'stroke="#0f172a" stroke-width="2.4"' not in missing
    assert missing != zero


def test_wordcloud_leaves_the_word_without_frequency_out():
    p = {"words": ["alpha", "beta", "gamma", "delta"], "frequencies": [40, None, 20, 10]}
    for variant in ["basic", "network", "bubble", "context", "neuron", "cosmos"]:
        page = draw("wordcloud", dict(p, variant=variant))
        drawn = labels_drawn(page)
        assert "beta" not in drawn and {"alpha", "gamma"} <= drawn, variant


@pytest.mark.parametrize("variant", ["basic", "arrow", "delta", "barbell", "glow", "dotted", "ranked"])
def test_dumbbell_draws_only_the_present_end(variant):
    p = {"labels": ["a", "b"], "start": [10, 20], "end": [float("nan"), 40], "variant": variant}
    page = draw("dumbbell", p)
    drawn = mark_ids(page)
    # row 0's start is index 0, its end index 1
    assert "0" in drawn and "1" not in drawn and {"2", "3"} <= drawn


@pytest.mark.parametrize("variant", ["basic", "cleveland", "diverging", "circular", "office", "conditional_color",
                                     "trend", "custom"])
def test_lollipop_missing_value_has_no_stem_and_keeps_its_label(variant):
    p = {"labels": ["north", "south", "east", "west"], "values": [4, None, 6, 3], "variant": variant}
    page = draw("lollipop", p)
    assert "south" not in labels_drawn(page)
    assert "north" in labels_drawn(page)
    if variant != "office":
        assert any("south" in t for t in drawn_texts(page))


@pytest.mark.parametrize("call", ["scatter_3d", "line_3d", "lollipop3d", "bubble3d"])
def test_3d_point_with_a_missing_coordinate_is_left_out(call):
    p = {"x": [1, 2, 3, 4], "y": [5, 6, 7, 8], "z": [9, None, 11, 12], "sizes": [1, 2, 3, 4],
         "color_values": [0, 1, 2, 3]}
    page = draw(call, p)
    assert js_array(page, "X") == [1, 3, 4]
    assert js_array(page, "Z") == [9, 11, 12]
    if call != "lollipop3d":
        assert js_array(page, "C") == [0, 2, 3]  # colours stay with their points
    if call == "bubble3d":
        assert len(js_array(page, "S")) == 3


@pytest.mark.parametrize("variant", ["basic", "stepped", "lollipop", "arrowed", "delta", "horizontal", "trend"])
def test_waterfall_step_without_value_moves_nothing(variant):
    p = {"labels": ["start", "gap", "up", "Total"], "values": [10, None, 5, 0], "variant": variant}
    page = draw("waterfall", p)
    assert "gap" not in labels_drawn(page) and "gap" in drawn_texts(page)
    total = re.search(r'data-idx="3"[^>]*', page).group(0)
    assert 'data-lbl="Total"' in total


def test_hierarchy_and_flow_charts_skip_missing_items():
    page = draw("icicle", dict(TREE, values=[0, 0, 0, 4, None, 10]))
    assert "a2" not in labels_drawn(page) and "a1" in labels_drawn(page)
    cp = draw("circle_pack", {"labels": ["a", "b", "c"], "values": [1, float("nan"), 3], "variant": "flat"})
    assert mark_ids(cp) == {"0", "2"}
    ch = draw("chord", {"labels": ["a", "b"], "matrix": [[0, None], [3, 0]]})
    assert len(re.findall(r'fill-opacity="0.6"', ch)) == 0
    eu = draw("venn", {"labels": ["a", "b"], "values": [4, None], "variant": "euler"})
    assert mark_ids(eu) == {"0"} and "b" in drawn_texts(eu)


def test_maps_leave_countries_without_a_value_unmarked():
    p = {"labels": ["France", "Germany"], "values": [3, None]}
    for call in ["choropleth", "bubble_map"]:
        page = draw(call, p)
        assert set(re.findall(r'data-idx="(\d)"', page)) == {"0"}, call
    globe = draw("globe", {"lats": [1, 2, 3], "lons": [4, None, 6], "values": [1, 2, 3]})
    assert js_array(globe, "X") == [4, 6] and js_array(globe, "C") == [0, 2]


# ---- option lists that run item by item: a missing entry is that item's default

MEKKO = {"labels": ["a", "b", "c"], "series": [[3, 1, 2], [1, 2, 1]], "variant": "marimekko"}
GRID = {"labels": ["r0", "r1", "r2"], "col_labels": ["c0", "c1", "c2"], "values": list(range(1, 10))}
TASKS = {"labels": ["a", "b", "c"], "start": [0, 2, 4], "end": [3, 5, 8], "variant": "progress"}


@pytest.mark.parametrize("call,payload,key,given,default", [
    # widths: a missing width is the width the variant gives an unweighted column
    ("bar", MEKKO, "widths", [3, None, 2], [3, 1, 2]),
    ("bar", MEKKO, "widths", [math.nan, math.inf, 2], [1, 1, 2]),
    ("bar3d", MEKKO, "widths", [3, None, 2], [3, 1, 2]),
    # the unequal grid's own width and height for that column and row
    ("heatmap", dict(GRID, variant="unequal"), "widths", [2, None, 1],
     [2, abs(math.sin(1.31)) * 1.6 + 1, 1]),
    ("heatmap", dict(GRID, variant="unequal"), "ranges", [None, 1, 1], [abs(math.cos(0)) * 1.4 + 1, 1, 1]),
    # other grids: an ordinary cell, the mean of the given weights
    ("heatmap", GRID, "widths", [2, None, 4], [2, 3, 4]),
    # no pull
    ("pie", {"labels": ["a", "b", "c"], "values": [3, 2, 1], "variant": "exploded"}, "pull", [0.2, None, 0.1],
     [0.2, 0, 0.1]),
    # no range band
    ("bullet", {"labels": ["a", "b"], "values": [40, 60], "targets": [50, 70]}, "ranges", [None, 90], [0, 90]),
])
def test_a_missing_option_entry_is_the_items_default(call, payload, key, given, default):
    got = draw(call, dict(payload, **{key: given}))
    assert same(got, draw(call, dict(payload, **{key: default})))
    zeros = [0 if v is None or not math.isfinite(v) else v for v in given]
    if zeros != default:  # and never the page of a 0 there
        assert not same(got, draw(call, dict(payload, **{key: zeros})))


def test_a_missing_progress_has_no_fill_and_no_percentage():
    page = draw("gantt", dict(TASKS, color_values=[0.5, None, 0.2]))
    assert re.findall(r">(\d+)%</text>", svg_text(page)) == ["50", "20"]
    assert re.findall(r">(\d+)%</text>", svg_text(draw("gantt", dict(TASKS, color_values=[0.5, 0, 0.2])))) == \
        ["50", "0", "20"]


def test_list_data_options_leave_the_missing_item_undrawn():
    nested = {"labels": ["a", "b"], "values": [3, 2], "secondary_values": [5, None, 4],
              "secondary_labels": ["p", "q", "r"], "variant": "nested"}
    assert {"p", "r"} <= labels_drawn(draw("pie", nested)) and "q" not in labels_drawn(draw("pie", nested))
    sized = {"x": [1, 2, 3], "y": [3, 1, 2], "color_values": [5, None, 9], "variant": "sized"}
    assert mark_ids(draw("scatter", sized)) == {"0", "2"}


@pytest.mark.parametrize("end", ["edges_i", "edges_j"])
@pytest.mark.parametrize("token", ["NaN", "null", "-Infinity"])
def test_an_edge_with_a_missing_end_is_not_drawn(end, token):
    base = {"labels": ["a", "b", "c"], "edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [5, 5]}
    text = json.dumps(base).replace(f'"{end}": [0, 1]' if end == "edges_i" else f'"{end}": [1, 2]',
                                    f'"{end}": [0, {token}]' if end == "edges_i" else f'"{end}": [1, {token}]')
    page = korvanth._korv_call("sankey", text)
    # the missing index is no node: not node 0
    assert re.findall(r'data-src="(\d+)" data-tgt="(\d+)"', page) == [("0", "1")]


@pytest.mark.parametrize("token", ["null", "NaN", "Infinity"])
def test_a_missing_palette_colour_is_the_default_colour_of_its_series(token):
    base = {"labels": ["a", "b"], "series": [[1, 2], [3, 4]], "series_names": ["p", "q"], "variant": "grouped"}
    text = json.dumps(dict(base, palette=[16711680, 0])).replace("16711680, 0]", f"16711680, {token}]")
    got = korvanth._korv_call("build_bar", text)
    assert same(got, korvanth._korv_call("build_bar", json.dumps(dict(base, palette=[16711680, 0xEF553B]))))
    assert not same(got, korvanth._korv_call("build_bar", json.dumps(dict(base, palette=[16711680, 0]))))


GROUPED = {"category_indices": [0, None, 1]}


@pytest.mark.parametrize("call,payload,mark", [
    ("parallel", {"axes": ["a", "b", "c"], "series": [[1, 2, 3], [3, 2, 1], [2, 2, 2]], "series_names": ["x", "y", "z"],
                  "variant": "categorical"}, r'<polyline\b[^>]*\bdata-series="{i}"[^>]*\bstroke="(#[0-9a-f]+)"'),
    ("wordcloud", {"words": ["a", "b", "c"], "frequencies": [5, 4, 3], "edges_i": [0], "edges_j": [1],
                   "variant": "context"}, r'<text data-idx="{i}"[^>]*\bfill="(#[0-9a-f]+)"'),
])
def test_an_item_without_a_group_takes_no_groups_colour(call, payload, mark):
    page = svg_text(draw(call, dict(payload, **GROUPED)))
    colour = {i: re.search(mark.format(i=i), page).group(1) for i in range(3)}
    # The item is still drawn, in a colour of neither group (group 0 above all).
    assert colour[1] not in (colour[0], colour[2])
    # and the groups named are the given ones
    assert set(re.findall(r">group (-?\d+)<", page)) <= {"0", "1"}


def test_a_point_without_a_cluster_moves_no_cluster_centre():
    _, demo = catalog_kit.demo_call("wordcloud", "labelmap")
    demo = catalog_kit.payload_with_variant("wordcloud", "labelmap", demo)
    missing = copy.deepcopy(demo)
    missing["category_indices"][1] = None
    removed = copy.deepcopy(demo)
    for key in ("points_x", "points_y", "category_indices"):
        del removed[key][1]
    centres = lambda p: re.findall(r"<line x1=\"[^\"]+\" y1=\"[^\"]+\"", svg_text(draw("wordcloud", p)))  # noqa: E731
    assert centres(missing) == centres(removed) != centres(dict(demo, category_indices=[
        0 if i == 1 else c for i, c in enumerate(demo["category_indices"])]))


# Data whose drawn values are all missing, or whose density has no spread:
# no chart is drawn (the call says so), where one present value or a spread
# draws one. (call, payload with nothing to draw, the same with something)
NOTHING_TO_DRAW = [
    ("bar", {"labels": ["a", "b"], "values": [math.nan, None]}, {"labels": ["a", "b"], "values": [math.nan, 2]}),
    ("bar", {"labels": ["a", "b"], "values": [math.inf, math.nan], "variant": "horizontal"},
     {"labels": ["a", "b"], "values": [1, math.nan], "variant": "horizontal"}),
    ("bar", {"labels": ["a", "b"], "values": [math.nan, math.nan], "variant": "pictogram"},
     {"labels": ["a", "b"], "values": [3, math.nan], "variant": "pictogram"}),
    ("bar", {"labels": ["a", "b"], "values": [math.nan, math.nan], "theme": "deluxe"},
     {"labels": ["a", "b"], "values": [math.nan, 4], "theme": "deluxe"}),
    ("bar", {"labels": ["a", "b"], "series": [[math.nan, None], [None, None]], "variant": "stacked"},
     {"labels": ["a", "b"], "series": [[math.nan, None], [None, 5]], "variant": "stacked"}),
    ("bar", {"labels": ["a", "b"], "series": [[math.nan, math.nan]], "variant": "marimekko"},
     {"labels": ["a", "b"], "series": [[1, math.nan]], "variant": "marimekko"}),
    ("histogram", {"values": [math.nan, None, math.inf]}, {"values": [math.nan, 2, 3]}),
    ("histogram", {"values": [math.nan], "variant": "cumulative"}, {"values": [1, 2], "variant": "cumulative"}),
    ("kde", {"x": [math.nan, math.nan], "y": [1, 2], "variant": "contour"},
     {"x": [math.nan, 1, 2], "y": [1, 2, 4], "variant": "contour"}),
    ("kde", {"x": [3, 3, 3], "y": [2, 2, 2], "variant": "levels"},
     {"x": [3, 3, 3], "y": [2, 2, 2], "variant": "levels", "bandwidth": 0.5}),
    ("kde", {"x": [1, 2, 3], "y": [2, 2, 2], "variant": "contour"}, {"x": [1, 2, 3], "y": [2, 3, 2], "variant": "contour"}),
]

EMPTY_PAGES = r"""
import json, korvanth
print(json.dumps([[len(korvanth._korv_call(c, json.dumps(a))), len(korvanth._korv_call(c, json.dumps(b)))]
                  for c, a, b in json.loads(%r)]))
"""


@pytest.mark.parametrize("call,empty,drawn", NOTHING_TO_DRAW)
def test_data_with_nothing_to_draw_draws_no_chart(call, empty, drawn, capfd):
    capfd.readouterr()
    assert korvanth._korv_call(call, json.dumps(empty)) == ""
    assert "no chart drawn" in capfd.readouterr().err
    assert "<svg" in korvanth._korv_call(call, json.dumps(drawn))


def test_data_with_nothing_to_draw_draws_no_chart_in_the_earlier_build_too():
    # The earlier build has no density maps.
    from earlier_kit import run_json
    cases = [c for c in NOTHING_TO_DRAW if c[0] != "kde"]
    lengths = run_json(EMPTY_PAGES % json.dumps(cases))
    assert [a for a, _ in lengths] == [0] * len(cases)
    assert all(b > 0 for _, b in lengths)
