"""Composite pages: the facet grid, the joint chart, the generic plot, the
chart grid call and the slideshow page, over every registered family."""
import html as htmllib
import json
import os
import re
import sys

import pytest

import korvanth

CALL = korvanth._korv_call
COMPOSITE = {"build_facet", "build_joint", "build_grid", "build_slideshow", "plot_chart", "set_bg"}
KIND_WORDS = {
    "bar": "build_bar", "grouped_bar": "build_grouped_bar", "stacked_bar": "build_stacked_bar", "line": "build_line",
    "lineplot": "build_line", "area": "build_area_chart", "slope": "build_slope", "scatter": "build_scatter_chart",
    "scatterternary": "build_scatter_ternary", "pie": "build_pie", "donut": "build_donut_chart",
    "funnel": "build_funnel", "hist": "build_histogram", "histogram": "build_histogram",
    "ridgeline": "build_ridgeline_chart", "eventplot": "build_eventplot", "box": "build_boxplot",
    "boxplot": "build_boxplot", "violin": "build_violin", "kde": "build_kde_chart", "density": "build_kde_chart",
    "heatmap": "build_heatmap", "correlogram": "build_correlogram", "bubble": "build_bubble", "hexbin": "build_hexbin",
    "splom": "build_splom", "dendrogram": "build_dendrogram", "circle_pack": "build_circle_pack",
    "icicle": "build_icicle", "treemap": "build_treemap", "sunburst": "build_sunburst", "waterfall": "build_waterfall",
    "arc_diagram": "build_arc_diagram", "hive": "build_hive", "chord": "build_chord", "sankey": "build_sankey",
    "parcats": "build_parcats", "venn": "build_venn", "radar": "build_radar_chart", "polar": "build_radar_chart",
    "orbita": "build_orbita", "pulse": "build_pulse", "parallel": "build_parallel", "plot_web": "build_plot_web",
    "gauge": "build_gauge", "bullet": "build_bullet", "dumbbell": "build_dumbbell", "lollipop": "build_lollipop_chart",
    "candlestick": "build_candlestick", "gantt": "build_gantt", "stackplot": "build_stackplot",
    "multiline": "build_multiline_chart", "wordcloud": "build_wordcloud", "facet": "build_facet",
    "facetgrid": "build_facet", "facet_grid": "build_facet", "small_multiples": "build_facet", "joint": "build_joint",
    "jointplot": "build_joint", "bivariate": "build_joint"}
SMALL = {"labels": ["a", "b", "c", "d"], "values": [3, 1, 4, 2], "x": [1, 2, 3, 4], "y": [3, 1, 4, 2],
         "words": ["a", "b", "c", "d"], "categories": ["p", "p", "q", "q"]}


def masked(page):
    """The page with the numbers of its chart-id based names masked."""
    return re.sub(r"(?<=[A-Za-z-])\d+", "#", page)


def family_calls():
    return [n for n in korvanth._korv_list() if n.startswith("build_") and n not in COMPOSITE]


def gallery_payloads():
    """One gallery payload per chart call: a page that draws something."""
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
    import gallery
    out = {}
    for d in gallery.demos():
        out.setdefault(d[0], d[2])
    return out


def srcdocs(page):
    return [htmllib.unescape(s) for s in re.findall(r'srcdoc="([^"]*)"', page)]


def size_meta(page):
    m = re.search(r'<meta name="zk-content-size" content="(-?\d+)x(-?\d+)">', page)
    return int(m.group(1)), int(m.group(2))


# ---- facet grid

@pytest.mark.parametrize("word, builder", KIND_WORDS.items())
def test_facet_cells_of_every_kind_word(word, builder):
    payload = dict(SMALL, family=word, facet_by=["p", "p", "q", "q"])
    page = CALL("build_facet", json.dumps(payload))
    cells = srcdocs(page)
    assert len(cells) == 2 and page.count('class="zk-facet-label"') == 2
    # each cell is the family's own page for its share of the rows
    first = {k: v[:2] for k, v in SMALL.items()}
    first.update(width=320, height=280, title="p")
    assert masked(cells[0]) == masked(CALL(builder, json.dumps(first))), word


def test_facet_splits_rows_and_keeps_other_lists():
    page = CALL("build_facet", json.dumps({"family": "bar", "facet_by": [1, 1.0, "1", True, None],
                                           "values": [1, 2, 3, 4, 5], "labels": ["a", "b", "c", "d"]}))
    labels = re.findall(r'<div class="zk-facet-label">([^<]*)</div>', page)
    assert labels == ["1", "1.0", "true", "?"]
    values = [sorted(float(v) for v in re.findall(r'<rect[^>]*data-v="([^"]+)"', c)) for c in srcdocs(page)]
    assert values == [[1, 3], [2], [4], [5]]


@pytest.mark.parametrize("payload, size", [
    ({"facet_by": list("abcde")}, (1020, 650)),
    ({"facet_by": list("abcde"), "title": "T"}, (1020, 677)),
    ({"facet_by": list("ab"), "cols": 0}, (352, 650)),
    ({"facet_by": list("ab"), "cols": -2}, (1020, 334)),
    ({"facet_by": list("ab"), "cols": 2.5, "cell_width": 100, "cell_height": 50.5}, (360, 334)),
    # absurd sizes saturate instead of wrapping round to small or negative widths
    ({"facet_by": list("ab"), "cols": 2 ** 64 - 1, "cell_width": 2 ** 63 - 1, "cell_height": -2 ** 63},
     (2 ** 63 - 1, -2 ** 63 + 54)),
])
def test_facet_page_size(payload, size):
    assert size_meta(CALL("build_facet", json.dumps(payload))) == size


def test_facet_without_facets_is_the_family_page_and_bad_input_is_empty():
    plain = json.dumps({"family": "bar", "labels": ["a"], "values": [1]})
    page = CALL("build_facet", plain)
    assert "zk-content-size" not in page and "<svg" in page
    assert CALL("build_facet", json.dumps({"family": "Histogram"})) == ""
    assert CALL("build_facet", "[1, 2]") == ""
    assert CALL("build_facet", "{bad") == ""


def test_facet_escapes_title_and_cells():
    page = CALL("build_facet", json.dumps({"family": "bar", "facet_by": ["x"], "title": 'a<b "q"',
                                           "labels": ["it's"], "values": [1]}))
    assert "<title>a&lt;b \"q\"</title>" in page and '<p class="zk-facet-title">a&lt;b "q"</p>' in page
    raw = re.search(r'srcdoc="([^"]*)"', page).group(1)
    assert "<" not in raw and ">" not in raw
    assert raw.count("'") == htmllib.unescape(raw).count("'")
    assert htmllib.unescape(raw).startswith("<!DOCTYPE")


def test_nested_composites_stay_bounded():
    # A joint chart whose main panel is a facet grid of joint charts: every
    # level ends; the depth guard keeps hostile nesting finite.
    page = CALL("build_facet", json.dumps({"family": "joint", "variant": "facet", "facet_by": ["a", "b"],
                                           "x": [1, 2], "y": [2, 1]}))
    assert page.count('class="zk-facet-cell"') == 2
    inner = srcdocs(page)[0]
    assert "zk-joint-grid" in inner


# ---- joint chart

def test_joint_defaults_and_sizes():
    page = CALL("build_joint", "{}")
    assert size_meta(page) == (792, 792)
    assert page.count("<iframe") == 3
    assert size_meta(CALL("build_joint", json.dumps({"width": 500}))) == (532, 792)
    for w in (300, -5):
        assert size_meta(CALL("build_joint", json.dumps({"width": w})))[0] == 368
    assert size_meta(CALL("build_joint", json.dumps({"width": 500.5})))[0] == 792
    assert size_meta(CALL("build_joint", json.dumps({"title": "T"})))[1] == 819


def test_joint_marginals_and_variants():
    none = CALL("build_joint", json.dumps({"marginal": "none", "x": [1, 2], "y": [3, 4]}))
    assert none.count("<iframe") == 1 and size_meta(none) == (792, 792)
    assert CALL("build_joint", json.dumps({"variant": ""})) == ""
    assert CALL("build_joint", json.dumps({"variant": "Hexbin"})) == ""
    rug = CALL("build_joint", json.dumps({"variant": "rug", "marginal": "rug", "x": [1, 2, 3], "y": [3, 1, 2]}))
    assert rug.count("<iframe") == 3
    right = srcdocs(rug)[2]
    assert "transform:rotate(90deg) !important}</style></head>" in right
    assert "'" not in re.findall(r'srcdoc="([^"]*)"', rug)[0]


@pytest.mark.parametrize("variant, main, marginal", [
    ("basic", "build_hexbin", "build_histogram"),
    ("hexbin_kde", "build_hexbin", "build_kde_chart"),
    ("hexbin_outlined_kde", "build_hexbin", "build_kde_chart"),
    ("kde_histogram", "build_kde_chart", "build_histogram"),
    ("layered_bivariate", "build_kde_chart", "build_histogram"),
    ("scatter_bar", "build_scatter_chart", "build_bar"),
])
def test_joint_catalog_variants_draw(variant, main, marginal):
    xs, ys = [1, 2, 2.5, 3, 4], [2, 1, 3, 3.5, 4]
    page = CALL("build_joint", json.dumps({"variant": variant, "x": xs, "y": ys}))
    top, panel, right = srcdocs(page)
    panel_variant = {"hexbin_outlined_kde": "outlined", "kde_histogram": "contour", "layered_bivariate": "contour"}
    want = {"x": xs, "y": ys, "values": xs, "width": 624, "height": 624, "title": ""}
    if variant in panel_variant:
        want["variant"] = panel_variant[variant]
    assert masked(panel) == masked(CALL(main, json.dumps(want)))
    assert "<svg" in top and "<svg" in right
    n = len(xs)
    marg = {"title": "", "values": xs, "x": xs, "y": xs, "labels": [str(i + 1) for i in range(n)],
            "words": [str(i + 1) for i in range(n)], "categories": ["Series"] * n, "series": [xs],
            "sizes": [min(max(abs(v), 1), 60) for v in xs], "width": 624, "height": 130, "colorscale": "",
            "palette": [], "bins": 24, "color_hex": None}
    assert masked(top) == masked(CALL(marginal, json.dumps(marg)))
    # a marginal named in the payload wins over the variant's own
    other = CALL("build_joint", json.dumps({"variant": variant, "marginal": "none", "x": xs, "y": ys}))
    assert other.count("<iframe") == 1


def test_joint_main_panel_payload():
    xs = ["a", 1, None, 2.5]
    page = CALL("build_joint", json.dumps({"x": xs, "y": [1, 2], "values": [9, 8], "variant": "kde_smooth",
                                           "marginal": "none", "bins": 5}))
    (panel,) = srcdocs(page)
    want = {"x": xs, "y": [1, 2], "values": [9, 8], "variant": "contour", "bins": 5, "width": 624, "height": 624,
            "title": ""}
    assert masked(panel) == masked(CALL("build_kde_chart", json.dumps(want)))
    page = CALL("build_joint", json.dumps({"x": [1, 2, 3], "variant": "kde_smooth", "panel_variant": "basic",
                                           "marginal": "none"}))
    want = {"x": [1, 2, 3], "values": [1, 2, 3], "variant": "basic", "width": 624, "height": 624, "title": ""}
    assert masked(srcdocs(page)[0]) == masked(CALL("build_kde_chart", json.dumps(want)))


def test_joint_marginal_reads_only_numbers():
    page = CALL("build_joint", json.dumps({"x": ["a", 1, None, 2.5], "x_values": [7, 8, 9]}))
    top = srcdocs(page)[0]
    marg = {"title": "", "values": [1, 2.5], "x": [1, 2.5], "y": [1, 2.5], "labels": ["1", "2"], "words": ["1", "2"],
            "categories": ["Series"] * 2, "series": [[1, 2.5]], "sizes": [1, 2.5], "width": 624, "height": 130,
            "colorscale": "", "palette": [], "bins": 24, "color_hex": None}
    assert masked(top) == masked(CALL("build_histogram", json.dumps(marg)))
    alias = srcdocs(CALL("build_joint", json.dumps({"x": "no list", "x_values": [7, 8, 9]})))[0]
    marg.update(values=[7, 8, 9], x=[7, 8, 9], y=[7, 8, 9], labels=["1", "2", "3"], words=["1", "2", "3"],
                categories=["Series"] * 3, series=[[7, 8, 9]], sizes=[7, 8, 9])
    assert masked(alias) == masked(CALL("build_histogram", json.dumps(marg)))


def test_joint_title_is_escaped():
    page = CALL("build_joint", json.dumps({"title": "it's <x>"}))
    assert "<title>it&#39;s &lt;x&gt;</title>" in page
    assert '<p class="zk-joint-title">it&#39;s &lt;x&gt;</p>' in page


# ---- generic plot

LINE_DEFAULTS = {"title": "", "color_hex": 6516474, "show_points": True, "width": 900, "height": 480, "x_label": "",
                 "y_label": "", "gridlines": False, "palette": None, "background": None}
SCATTER_DEFAULTS = {k: v for k, v in LINE_DEFAULTS.items() if k != "show_points"}


@pytest.mark.parametrize("payload, delegate, expect", [
    ({"x": [0.5, 2], "y": [3, 4]}, "build_line_chart", dict(LINE_DEFAULTS, labels=["0.5", "2"], values=[3, 4])),
    ({"x": [5, 7, 9]}, "build_line_chart", dict(LINE_DEFAULTS, labels=["0", "1", "2"], values=[5, 7, 9])),
    ({"x": [1, 2], "y": [3, 4], "kind": "scatter"}, "build_scatter_chart", dict(SCATTER_DEFAULTS, x=[1, 2], y=[3, 4])),
    ({"x": [1, 2], "y": [3, 4], "kind": "Scatter"}, "build_line_chart", dict(LINE_DEFAULTS, labels=["1", "2"], values=[3, 4])),
    # A missing number is handed on as missing.
    ({"x": [1, float("nan")]}, "build_line_chart", dict(LINE_DEFAULTS, labels=["0", "1"], values=[1, None])),
    # x labels at the ends of the double range take an exponent, not hundreds of digits
    ({"x": [-1.7e308, 5.666666666666666e307], "y": [1, 2]}, "build_line_chart",
     dict(LINE_DEFAULTS, labels=["-1.7e308", "5.67e307"], values=[1, 2])),
    ({"x": [1e-300, 0.000001], "y": [1, 2]}, "build_line_chart",
     dict(LINE_DEFAULTS, labels=["1e-300", "0.000001"], values=[1, 2])),
    ([[1, 2], [3, 4], "scatter", "T"] + [None] * 9, "build_scatter_chart",
     dict(SCATTER_DEFAULTS, title="T", x=[1, 2], y=[3, 4])),
    ({"x": [1, 2], "palette": [255], "background": "red", "show_points": False, "gridlines": True, "width": 300},
     "build_line_chart", dict(LINE_DEFAULTS, labels=["0", "1"], values=[1, 2], palette=[255], background="red",
                              show_points=False, gridlines=True, width=300)),
])
def test_plot_chart_hands_its_delegate_the_payload(payload, delegate, expect):
    got = CALL("plot_chart", json.dumps(payload))
    assert "<svg" in got
    assert masked(got) == masked(CALL(delegate, json.dumps(expect)))


def test_plot_chart_bad_records_fall_back_to_the_empty_line_chart():
    # The fallback has no points, and the line chart draws nothing for fewer
    # than two: a valid record with two points gives a page, each bad one none.
    assert "<svg" in CALL("plot_chart", json.dumps({"x": [1, 2]}))
    for bad in ['{"x": [1, 2], "width": 900.0}', '{"x": [1, 2], "x": [2, 3]}', '{"x": [1, 2], "title": 5}',
                '{"x": [1, 2], "color_hex": -1}', '{"x": [1, 2], "height": 2147483648}', '"text"',
                '[[1, 2]]', '{"x": [1, "a"]}']:
        assert CALL("plot_chart", bad) == "", bad
    ok = CALL("plot_chart", json.dumps({"x": [1, 2], "foo": {"a": [1]}, "title": "Kept", "x_labels": None}))
    assert "Kept" in ok


def test_plot_chart_labels_from_x_values():
    page = CALL("plot_chart", json.dumps({"x": [3.0, 2.5, 1e-7, -0.0], "y": [1, 2, 3, 4]}))
    for t in (">3<", ">2.5<", ">0.0000001<", ">-0<"):
        assert t in page, t


# ---- grid and slideshow

@pytest.fixture(scope="module")
def family_pages():
    payloads = gallery_payloads()
    return {n: CALL(n, json.dumps(payloads.get(n, SMALL))) for n in family_calls()}


def test_grid_and_slideshow_hold_every_family(family_pages):
    pages = list(family_pages.values())
    assert len(pages) >= 40 and all(pages)
    grid = CALL("build_grid", json.dumps({"charts": pages, "cols": 4}))
    assert srcdocs(grid) == pages or len(re.findall("<iframe", grid)) == len(pages)
    show = CALL("build_slideshow", json.dumps({"charts": pages}))
    docs = [htmllib.unescape(s) for s in re.findall(r'srcdoc="([^"]*)"', show)]
    assert docs == pages
    assert f"1 / {len(pages)}" in show


@pytest.mark.parametrize("payload, size", [
    ({}, "900x8"),
    ({"title": "Sales"}, "900x34"),
])
def test_grid_empty_sizes(payload, size):
    page = CALL("build_grid", json.dumps(payload))
    assert f'<meta name="zk-size" content="{size}">' in page
    assert ('aria-label="Sales"' in page) == ("title" in payload)


def test_grid_settings(family_pages):
    three = [family_pages["build_bar"]] * 3
    page = CALL("build_grid", json.dumps({"charts": three, "cols": 5}))
    assert "grid-template-columns:repeat(3," in page and "gap:16px" in page
    assert "repeat(1," in CALL("build_grid", json.dumps({"charts": three, "cols": 0}))
    assert "repeat(2," in CALL("build_grid", json.dumps({"charts": three}))
    assert "gap:0px" in CALL("build_grid", json.dumps({"charts": three, "gap": -4}))
    assert "html,body{background:transparent;" in page
    assert "html,body{background:;" in CALL("build_grid", json.dumps({"charts": three, "background": ""}))


def test_grid_background_falls_back_to_the_thread_default(family_pages):
    one = [family_pages["build_bar"]]
    korvanth._set_global_background("#102030")
    try:
        assert "html,body{background:#102030;" in CALL("build_grid", json.dumps({"charts": one}))
        assert "html,body{background:red;" in CALL("build_grid", json.dumps({"charts": one, "background": "red"}))
    finally:
        korvanth._reset_global_background()
    assert "html,body{background:transparent;" in CALL("build_grid", json.dumps({"charts": one}))


@pytest.mark.parametrize("payload", ['{"charts": ["a"], "gap": 2.5}', '{"charts": ["a"], "cols": -1}', "{bad"])
def test_grid_read_errors_give_the_empty_grid(payload, capfd):
    page = CALL("build_grid", payload)
    assert '<meta name="zk-size" content="900x8">' in page and "<iframe" not in page
    assert capfd.readouterr().err.count("\n") == 1


def test_slideshow_page():
    assert CALL("build_slideshow", "{}") == ""
    assert CALL("build_slideshow", json.dumps({"charts": []})) == ""
    pages = ['<p a="1">&</p>', "two", "three"]
    page = CALL("build_slideshow", json.dumps({"charts": pages, "interval_ms": 1000, "label": "Q3"}))
    assert '<iframe id="zk-s-0" title="Slide 1 of 3" style="width:900px;height:520px;' in page
    assert '<iframe id="zk-s-1" title="Slide 2 of 3" style="display:none;width:900px' in page
    assert 'srcdoc="<p a=&quot;1&quot;>&amp;</p>"' in page
    assert "width 1000ms linear" in page and "},1000)" in page
    assert 'aria-label="Q3"' in page and ">Q3</div>" in page
    both = CALL("build_slideshow", json.dumps({"charts": pages, "title": 'S"<&', "label": "Q3"}))
    assert 'aria-label="S&quot;&lt;&amp;"' in both
    assert 'aria-label="Slideshow"' in CALL("build_slideshow", json.dumps({"charts": pages}))
    assert CALL("build_slideshow", json.dumps({"charts": pages, "interval_ms": -1})) == ""
    assert CALL("build_slideshow", json.dumps({"charts": pages, "interval_ms": 2.5})) == ""
    one = CALL("build_slideshow", json.dumps({"charts": ["x"], "width": -10}))
    # A width below 0 is no size: the least page's width.
    assert "1 / 1" in one and "width:320px;height:520px" in one and ".zk-prog{width:320px;" in one


def test_composite_call_names_resolve():
    facet = CALL("facet", json.dumps({"family": "bar", "facet_by": ["a"], "values": [1]}))
    assert facet.count('class="zk-facet-cell"') == 1
    for alias in ("small_multiples", "facet_grid", "facetgrid"):
        assert CALL(alias, json.dumps({"family": "bar", "facet_by": ["a"], "values": [1]})).count('class="zk-facet-cell"') == 1
    for alias in ("joint", "jointplot", "joint_plot", "bivariate"):
        assert "zk-joint-grid" in CALL(alias, "{}")
    for alias in ("chart_grid", "grid", "grids", "subplot_grid"):
        assert 'aria-label="Chart grid"' in CALL(alias, "{}")
    for alias in ("chart", "draw", "plot", "render"):
        assert "<svg" in CALL(alias, json.dumps({"x": [1, 2, 3]}))
