"""Missing values (NaN, Infinity and null in the numbers of a payload) in the
hierarchy, flow, radial, gauge, range, word, 3D and map charts: every chart
still draws, writes no "nan"/"inf" text, and the item whose number is missing
is left out instead of being drawn at 0."""
import json
import math
import re
import sys

import pytest

import korvanth
import catalog_kit as ck

FAMILIES = [
    "arc_diagram", "bar_3d", "bubble3d", "bullet", "candlestick", "candlestick3d", "chord", "circle_pack",
    "dendrogram", "dumbbell", "dumbbell3d", "funnel3d", "gantt", "gauge", "globe", "heatmap3d", "hive", "icicle",
    "isosurface", "kde3d", "line_3d", "lollipop", "lollipop3d", "mesh3d", "orbita", "parallel", "parcats", "pie3d",
    "plot_web", "pulse", "radar", "radar3d", "ridgeline3d", "sankey", "scatter_3d", "stacked_bar3d", "stackplot",
    "streamtube", "sunburst", "sunburst3d", "treemap", "venn", "violin3d", "waterfall", "wordcloud",
]

# Calls of these families that the catalog has no demo for.
EXTRA = {
    "build_multiline_chart": {"x_labels": ["a", "b", "c", "d"], "series": [[1, 2, 3, 4], [4, 3, 2, 1]],
                              "series_names": ["Up", "Down"], "show_points": True},
    "build_choropleth": {"labels": ["France", "Germany", "Spain", "Italy"], "values": [3, 5, 2, 4]},
    "build_bubble_map": {"labels": ["France", "Germany", "Spain", "Italy"], "values": [3, 5, 2, 4]},
    "build_surface3d_chart": {"matrix": [[1, 2, 3], [2, 3, 4], [3, 4, 6]]},
    "build_wireframe3d_chart": {"matrix": [[1, 2, 3], [2, 3, 4], [3, 4, 6]]},
    "build_cone_chart": {"x": [0, 1, 2], "y": [0, 1, 2], "z": [0, 0, 1], "u": [1, 0, 1], "v": [0, 1, 1],
                         "w": [1, 1, 0]},
    "build_voxels_chart": {"x": [0, 1, 2], "y": [0, 0, 1], "z": [0, 1, 1]},
}

# Option lists that run item by item beside the data read missing numbers too.
ITEM_OPTIONS = {"edges_w", "targets", "max_vals", "comparisons", "history", "points_x", "points_y"}
DATA_KEYS = {"values", "x", "y", "z", "x_values", "y_values", "z_values", "series", "matrix", "open", "high", "low",
             "close", "volume", "sizes", "size", "start", "end", "lats", "lons", "frequencies", "data", "u", "v",
             "w", "field", "left", "right", "overlay"}

# Number texts of a missing value; the page script's own words (isNaN(,
# Infinity in code) are counted on the page drawn without a missing value.
BAD = re.compile(r"(?<![A-Za-z_$.])(NaN|nan|-?inf|-?Infinity)(?![A-Za-z_(])")
MISSING_TOKENS = {"NaN": "NaN", "null": "null", "Infinity": "Infinity", "-Infinity": "-Infinity"}


def cases():
    rows = []
    for family, variant in ck.rows():
        if family in FAMILIES:
            call, payload = ck.demo_call(family, variant)
            rows.append(pytest.param(call, ck.payload_with_variant(family, variant, payload),
                                     id=f"{family}/{variant}"))
    rows += [pytest.param(call, payload, id=call) for call, payload in EXTRA.items()]
    return rows


def number_lists(payload):
    """(key, row or None) of every number list a missing value may stand in."""
    for key, value in payload.items():
        if key not in DATA_KEYS and key not in ITEM_OPTIONS or not isinstance(value, list) or not value:
            continue
        if all(isinstance(e, (int, float)) and not isinstance(e, bool) for e in value):
            yield key, None
        elif all(isinstance(r, list) and r for r in value):
            for r in sorted({0, len(value) // 2, len(value) - 1}):
                yield key, r


def with_missing(payload, key, row, at, token):
    """The payload text with element `at` of the list (or of its row) written as `token`."""
    p = json.loads(json.dumps(payload))
    target = p[key] if row is None else p[key][row]
    target[at] = "@MISSING@"
    return json.dumps(p).replace('"@MISSING@"', token)


def render_text(call, text):
    import os
    import tempfile
    with tempfile.TemporaryFile(mode="w+b") as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            page = korvanth._korv_call(call, text)
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        return page, err.read().decode("utf-8", "replace")


@pytest.mark.parametrize("call,payload", cases())
def test_a_missing_number_anywhere_keeps_the_page_whole(call, payload):
    base, _ = ck.render(call, payload)
    allowed = len(BAD.findall(base))
    failures = []
    for key, row in number_lists(payload):
        size = len(payload[key] if row is None else payload[key][row])
        for at in sorted({0, size // 2, size - 1}):
            for token in MISSING_TOKENS:
                where = f"{key}{'' if row is None else f'[{row}]'}[{at}]={token}"
                page, err = render_text(call, with_missing(payload, key, row, at, token))
                if "failed" in err:
                    failures.append(f"{where}: {err.strip()}")
                elif base and not page:
                    failures.append(f"{where}: no page")
                elif len(BAD.findall(page)) > allowed:
                    failures.append(f"{where}: {sorted(set(BAD.findall(page)))} in the page")
    assert not failures, "\n".join(failures)


# --- the missing item is absent, not drawn at 0 ------------------------------------------


def svg_part(page):
    return page[page.index("<svg"):page.rindex("</svg>")]


def marks(page):
    """data-idx and data-lbl of every hover mark."""
    return [(m.group(1), re.search(r'data-lbl="([^"]*)"', m.group(0))) for m in
            re.finditer(r'<\w+[^>]*\bdata-idx="(\d+)"[^>]*>', svg_part(page))]


def labels_drawn(page):
    return {m.group(1) for m in re.finditer(r'data-lbl="([^"]*)"', svg_part(page))}


def texts(page):
    return re.findall(r">([^<>]+)</text>", svg_part(page))


def js_array(page, name):
    m = re.search(r"\b%s=\[([^\]]*)\]" % name, page)
    return [float(v) for v in m.group(1).split(",")] if m and m.group(1) else []


def draw(call, payload):
    page, err = ck.render(call, payload)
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
    heights = {i: h for h, i in re.findall(r'height="([\d.]+)"[^>]*rx="2" data-idx="(\d)"', svg_part(gone))}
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
    assert "d2" in texts(page)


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
    missing = svg_part(korvanth._korv_call("gauge", '{"value": %s, "variant": "%s"}' % (token, variant)))
    zero = svg_part(korvanth._korv_call("gauge", '{"value": 0, "variant": "%s"}' % variant))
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
    drawn = {i for i, _ in marks(page)}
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
        assert any("south" in t for t in texts(page))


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
    assert "gap" not in labels_drawn(page) and "gap" in texts(page)
    total = re.search(r'data-idx="3"[^>]*', page).group(0)
    assert 'data-lbl="Total"' in total


def test_hierarchy_and_flow_charts_skip_missing_items():
    page = draw("icicle", dict(TREE, values=[0, 0, 0, 4, None, 10]))
    assert "a2" not in labels_drawn(page) and "a1" in labels_drawn(page)
    cp = draw("circle_pack", {"labels": ["a", "b", "c"], "values": [1, float("nan"), 3], "variant": "flat"})
    assert {i for i, _ in marks(cp)} == {"0", "2"}
    ch = draw("chord", {"labels": ["a", "b"], "matrix": [[0, None], [3, 0]]})
    assert len(re.findall(r'fill-opacity="0.6"', ch)) == 0
    eu = draw("venn", {"labels": ["a", "b"], "values": [4, None], "variant": "euler"})
    assert {i for i, _ in marks(eu)} == {"0"} and "b" in texts(eu)


def test_maps_leave_countries_without_a_value_unmarked():
    p = {"labels": ["France", "Germany"], "values": [3, None]}
    for call in ["choropleth", "bubble_map"]:
        page = draw(call, p)
        assert set(re.findall(r'data-idx="(\d)"', page)) == {"0"}, call
    globe = draw("globe", {"lats": [1, 2, 3], "lons": [4, None, 6], "values": [1, 2, 3]})
    assert js_array(globe, "X") == [4, 6] and js_array(globe, "C") == [0, 2]
