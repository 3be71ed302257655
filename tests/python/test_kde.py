import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
from catalog_kit import render

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["filled", "default", "single", "multi"],
    "outline": ["line", "stroke", "compare", "no_fill"],
    "stepped": ["step", "stair", "stairs"],
    "rug": ["carpet", "ticks", "rugplot"],
    "histogram": ["hist", "with_hist", "kdehist", "distplot"],
    "normalized": ["pdf", "norm", "density"],
    "cumulative": ["cdf", "cum"],
    "contour": ["bivariate", "kde2d", "joint_density", "smooth"],
    "levels": ["bands", "iso_bands", "ring_contour", "banded"],
    "stack": ["stacked", "layered_stack"],
    "fill": ["stack100", "percent_stack", "filled_stack"],
}

# Two categories with paired y values: every variant draws from it.
FULL = {
    "title": "Heights",
    "x": [1.0, 2.0, 2.5, 3.0, 4.5, 5.0, 5.5, 7.0],
    "y": [2.0, 1.0, 3.0, 2.5, 4.0, 5.0, 4.5, 6.0],
    "categories": ["a", "b", "a", "b", "a", "b", "a", "b"],
}


def kde(payload, name="kde"):
    return korvanth._korv_call(name, json.dumps(payload))


def svg_of(page):
    start = page.index("<svg")
    end = page.rindex("</svg>") + len("</svg>")
    return ET.fromstring(page[start:end])


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def groups(root):
    return [g for g in root.iter(NS + "g") if "data-series" in g.attrib and "data-legend" not in g.attrib]


def y_title(root):
    return [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yl"]


@pytest.mark.parametrize("name", list(VARIANTS))
def test_every_word_of_a_variant_draws_the_same_page(name):
    pages = [normalise(kde(dict(FULL, variant=p + w))) for w in [name] + VARIANTS[name]
             for p in ["", "en_", "fr-"]]
    assert "<svg" in pages[0]
    assert all(p == pages[0] for p in pages), name
    svg_of(pages[0])


def test_variants_draw_different_charts():
    pages = {n: normalise(kde(dict(FULL, variant=n))) for n in VARIANTS}
    assert len(set(pages.values())) == len(pages)


@pytest.mark.parametrize("word", ["Hist", "en_en_hist", "", "CONTOUR", "violin"])
def test_unknown_words_fall_back_to_basic(word):
    assert normalise(kde(dict(FULL, variant=word))) == normalise(kde(FULL))


def test_aliases_reach_the_handler():
    base = normalise(kde(FULL))
    for alias in ["density", "density_plot", "kde_chart", "kde_family", "kdes", "build_kde_chart"]:
        assert normalise(kde(FULL, alias)) == base
    assert "build_kde_chart" in korvanth._korv_list()


def test_three_samples_draw_the_basic_default():
    page = kde({"x": [1, 2, 3]})
    root = svg_of(page)
    assert (root.get("width"), root.get("height")) == ("900", "420")
    assert y_title(root) == ["Density"]
    [g] = groups(root)
    path = g.find(NS + "path")
    assert path.get("fill-opacity") == "0.20"
    pts = g.find(NS + "polyline").get("points").split()
    assert len(pts) == 80 and pts[0].startswith("56.00,") and pts[-1].startswith("880.00,")
    xt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert xt[0] == "0.76" and xt[-1] == "3.24"
    assert hover_of(page) == []


def test_sample_sources():
    base = normalise(kde({"x": [1, 2, 3]}))
    assert normalise(kde({"values": [1, 2, 3]})) == base
    assert normalise(kde({"x": [1, 2, 3], "values": [9, 9]})) == base
    assert "<svg" not in kde({"x": [], "values": [1, 2, 3]})


def test_nothing_to_draw_and_bad_input_never_raise():
    for payload in ["{not json", "{}", json.dumps({"x": []}), json.dumps({"values": [], "variant": "contour"}),
                    json.dumps({"x": [1, 2], "variant": "levels"})]:
        page = korvanth._korv_call("kde", payload)
        assert "<svg" not in page


def test_categories_keep_first_appearance_and_sort_by_mean():
    page = kde({"x": [1, 2, 3], "categories": ["b", "a", "b"]})
    names = [g.get("aria-label") for g in svg_of(page).iter(NS + "g") if g.get("data-legend")]
    assert names == ["b", "a"]
    page = kde({"x": [1, 5, 3, 9], "categories": ["lo", "hi", "lo", "hi"], "sort_order": "desc"})
    names = [g.get("aria-label") for g in svg_of(page).iter(NS + "g") if g.get("data-legend")]
    assert names == ["hi", "lo"]


@pytest.mark.parametrize("variant", ["basic", "outline", "stepped", "rug", "histogram", "normalized", "cumulative",
                                     "stack", "fill"])
@pytest.mark.parametrize("word", ["desc", "asc", "alpha_desc"])
def test_sorted_series_keep_their_own_tooltips(variant, word):
    # Slot s belongs to the s-th category in first appearance, wherever it is drawn.
    page = kde({"x": [1, 5, 3, 9, 4, 4.5], "categories": ["lo", "hi", "lo", "hi", "mid", "mid"],
                "variant": variant, "sort_order": word,
                "hover_json": json.dumps([{"title": t, "kv": []} for t in ["lo", "hi", "mid"]])})
    root = svg_of(page)
    legend = {g.get("data-series"): g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend")}
    hover = hover_of(page)
    drawn = groups(root)
    assert sorted(g.get("data-idx") for g in drawn) == ["0", "1", "2"]
    for g in drawn:
        assert hover[int(g.get("data-idx"))]["title"] == legend[g.get("data-series")]


def test_fill_opacity_and_filled():
    # One percentage scale: a fraction and its percent agree, and it is clamped.
    for value, text in [(0.3, "0.30"), (30, "0.30"), (100, "1.00"), (0.5, "0.50"), (255, "1.00"), (-4, "0.00")]:
        root = svg_of(kde({"x": [1, 2, 3], "fill_opacity": value}))
        assert groups(root)[0].find(NS + "path").get("fill-opacity") == text
    root = svg_of(kde({"x": [1, 2, 3], "filled": False}))
    assert groups(root)[0].find(NS + "path") is None


def test_y_titles_by_variant():
    cases = [("contour", []), ("levels", []), ("normalized", ["Density"]), ("stack", ["Density (stacked)"]),
             ("fill", ["Share (%)"]), ("cumulative", ["Density"])]
    for variant, title in cases:
        assert y_title(svg_of(kde(dict(FULL, variant=variant)))) == title, variant
    assert y_title(svg_of(kde(dict(FULL, variant="cumulative", y_label="")))) == ["Cumulative density (CDF)"]
    assert y_title(svg_of(kde(dict(FULL, variant="normalized", y_label="")))) == ["Density (PDF)"]


def test_histogram_bins():
    for bins, bars in [(None, 10), (0, 10), (10, 10), (11, 11), (-4, 10)]:
        p = {"x": [1, 2, 3], "variant": "hist"}
        if bins is not None:
            p["bins"] = bins
        rects = [r for r in svg_of(kde(p)).iter(NS + "rect") if r.get("rx") == "1"]
        assert len(rects) == bars, bins
        assert all(float(r.get("height")) >= 0 for r in rects)


def test_sizes_below_the_margins_stay_valid():
    for variant in VARIANTS:
        root = svg_of(kde(dict(FULL, variant=variant, width=40, height=-10)))
        for e in root.iter():
            for a in ("width", "height"):
                v = e.get(a)
                if v and not v.endswith("%"):
                    assert float(v) >= 0, (variant, e.tag, a, v)


def test_gridlines_option_false_keeps_a_thread_default_on():
    try:
        korvanth.config(gridlines=True)
        root = svg_of(kde({"x": [1, 2, 3], "gridlines": False}))
        h = [l for l in root.iter(NS + "line") if l.get("class") == "zk-gl" and l.get("y1") == l.get("y2")]
        assert len(h) == 5 and all("display:none" not in (l.get("style") or "") for l in h)
    finally:
        korvanth.config(gridlines=False)
    root = svg_of(kde({"x": [1, 2, 3]}))
    grid = [l for l in root.iter(NS + "line") if l.get("class") == "zk-gl"]
    assert len(grid) == 11 and all("display:none" in l.get("style") for l in grid)


def test_hover_slots_and_escaped_names():
    hover = [{"title": "</script><b>", "kv": [["k", "v"]]}, {"title": "two", "kv": []}]
    page = kde(dict(FULL, categories=["<a&>"] * 4 + ["b"] * 4, hover_json=json.dumps(hover)))
    assert "</script><b>" not in page.split("var data=")[1].split("</script>")[0]
    assert [s["title"] for s in hover_of(page)] == ["</script><b>", "two"]
    root = svg_of(page)
    assert [g.get("data-idx") for g in groups(root)] == ["0", "1"]
    assert [g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend")] == ["<a&>", "b"]


def test_contour_layers_and_points():
    page = kde(dict(FULL, variant="contour"))
    root = svg_of(page)
    points = [c for c in root.iter(NS + "circle")]
    assert [c.get("data-idx") for c in points] == [str(i) for i in range(8)]
    legend = [t.text for t in root.iter(NS + "text") if t.get("fill") == "#475569"]
    assert legend == ["a", "b"]
    # y shorter than x: the points all three lists reach, each with its own
    # category and y, and a line that says so
    page, err = render("kde", dict(FULL, title="T", variant="contour", y=FULL["y"][:-1]))
    root = svg_of(page)
    assert [t.text for t in root.iter(NS + "text") if t.get("fill") == "#475569"] == ["a", "b"]
    assert len(list(root.iter(NS + "circle"))) == 7
    assert "korvanth: kde: 'x' holds 8 items, 'y' 7 and 'categories' 8: the first 7 points are drawn" in err


def test_levels_single_sample_fills_every_cell():
    root = svg_of(kde({"x": [3], "y": [5], "variant": "levels"}))
    cells = [r for r in root.iter(NS + "rect") if r.get("fill-opacity") == "0.95"]
    assert len(cells) == 2500 and all(r.get("stroke") is None for r in cells)


def test_cumulative_curve_runs_from_zero_to_one():
    root = svg_of(kde({"x": [1, 2, 2.5, 3, 8], "variant": "cdf"}))
    [g] = groups(root)
    ys = [float(p.split(",")[1]) for p in g.find(NS + "polyline").get("points").split()]
    assert ys[0] == 368.0 and abs(ys[-1] - 42.0) < 0.02
    assert all(a >= b for a, b in zip(ys, ys[1:]))  # non-decreasing upwards
    assert g.find(NS + "circle").get("cy") == "205.00"


def test_many_samples_stay_bounded():
    xs = [math.sin(i) * 10 for i in range(200000)]
    page = kde({"x": xs, "variant": "rug"})
    lines = [l for l in svg_of(page).iter(NS + "line") if l.get("class") is None]
    assert len(lines) == 200


@pytest.mark.parametrize("variant", ["basic", "normalized", "histogram", "rug"])
def test_equal_values_draw_a_bump_on_a_unit_range(variant):
    root = svg_of(kde({"x": [3, 3, 3], "variant": variant}))
    xt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    yt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert xt[0] == "2.50" and xt[-1] == "3.50"
    assert "2147483647" not in yt and all(float(t) < 100 for t in yt)


def _tip_sets():
    data = pytest.importorskip("plotly.data")
    pytest.importorskip("pandas")
    rng = __import__("random").Random(7)
    return {
        "tips.tip": data.tips()["tip"].tolist(),
        "tips.total_bill": data.tips()["total_bill"].tolist(),
        "iris.sepal_length": data.iris()["sepal_length"].tolist(),
        "gapminder.lifeExp": data.gapminder()["lifeExp"].tolist(),
        # Past the full-sample limit: ranks stand for the samples.
        "gamma 60000": [rng.gammavariate(2.0, 1.5) for _ in range(60000)],
    }


@pytest.mark.parametrize("variant", ["basic", "rug"])
def test_curves_are_densities_as_scipy_draws_them(variant):
    stats = pytest.importorskip("scipy.stats")
    np = pytest.importorskip("numpy")
    for name, xs in _tip_sets().items():
        root = svg_of(kde({"x": xs, "variant": variant}))
        labels = [t for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
        ticks = [(float(t.get("y")) - 4, float(t.text)) for t in labels]
        (y0, v0), (y1, v1) = ticks[0], ticks[-1]
        decimals = len(labels[-1].text.partition(".")[2])
        [g] = groups(root)
        px = np.array([float(p.split(",")[1]) for p in g.find(NS + "polyline").get("points").split()])
        lo, hi = min(xs), max(xs)
        pad = 0.12 * (hi - lo)
        grid = np.linspace(lo - pad, hi + pad, len(px))
        # The same Gaussian kernel and bandwidth (1.06 s n^-1/5).
        ref = stats.gaussian_kde(xs, bw_method=1.06 * len(xs) ** -0.2)(grid)
        # the top label reads the peak to the digits its step shows (0.0332,
        # not 0.03, where the step is below 0.01)
        assert v0 == 0 and abs(v1 - ref.max()) <= 0.5 * 10 ** -decimals + 1e-12, name
        # The curve's shape within half a pixel, its peak on the top tick.
        shape = (y0 - px) / (y0 - px.min())
        assert np.abs(shape - ref / ref.max()).max() * (y0 - y1) < 0.5, name
        # Unit area: with the true peak, and within the top label's rounding.
        assert abs(np.trapz(shape, grid) * ref.max() - 1) < 0.005, name
        assert abs(np.trapz(shape, grid) * v1 - 1) < 0.006 / v1, name


def grown_map(variant, items, **extra):
    call, payload = catalog_kit.demo_call("kde", variant)
    payload = catalog_kit.payload_with_variant("kde", variant, payload)
    return call, dict(catalog_kit.grown(payload, items, distinct=True, spread=True), **extra)


def keys_of(root):
    return [r.get("x") for r in root.iter(NS + "rect") if r.get("width") == "9" and r.get("rx") == "2"]


# A category a few points: each map is a few hundred kilobytes, so a page of
# distinct categories draws the leading maps its budget holds, its legend row
# the leading keys its width holds, and says each in one line. (items the
# catalog example is grown to, whether maps are left out, keys left out)
@pytest.mark.parametrize("variant", ["levels", "contour"])
@pytest.mark.parametrize("items,maps_cut,keys_cut", [(12, False, False), (300, True, True), (3000, True, True)])
@pytest.mark.parametrize("background", [None, "#111827"])
def test_density_maps_of_distinct_categories_stay_within_the_page_budget(variant, items, maps_cut, keys_cut,
                                                                          background):
    call, payload = grown_map(variant, items, **({"background": background} if background else {}))
    text = json.dumps(payload)
    page, err = catalog_kit.render_text(call, text)
    cats = list(dict.fromkeys(payload["categories"]))
    assert len(page) <= max(1 << 20, 200 * len(text)) * 11 // 10, (len(page), len(text))
    lines = [l for l in err.splitlines() if l.startswith("korvanth: ")]
    said_maps = [l for l in lines if "density maps (" in l]
    said_keys = [l for l in lines if "categories (" in l]
    assert len(lines) == len(said_maps) + len(said_keys)
    assert len(said_maps) == int(maps_cut) and len(said_keys) == int(keys_cut)
    if maps_cut:
        assert f" of {len(cats)} density maps (" in said_maps[0]
        assert "left out: the page would pass its size budget" in said_maps[0]
    root = svg_of(page)
    keys = keys_of(root)
    names = [t.text for t in root.iter(NS + "text") if t.get("font-family") == "system-ui,sans-serif"]
    # every point is drawn; the keys kept are the leading categories', in order,
    # and the row's last place names how many it left out
    assert len([c for c in root.iter(NS + "circle") if c.get("data-idx")]) == len(payload["x"])
    if keys_cut:
        assert f"keys its first {len(keys)} of {len(cats)} categories ({len(cats) - len(keys)} left out" in said_keys[0]
        assert names == cats[:len(keys)] + [f"+{len(cats) - len(keys)} more"]
    else:
        assert names == cats
    # the row stays on the page
    assert all(0 <= float(x) and float(x) + 70 <= float(root.get("width")) for x in keys)


@pytest.mark.parametrize("variant", ["levels", "contour"])
@pytest.mark.parametrize("count,kept", [(2, 2), (12, 12), (13, 11), (40, 11)])
def test_the_legend_row_keeps_the_keys_its_width_holds(capfd, variant, count, kept):
    n = 4 * count
    payload = {"x": [(i * 37) % 101 / 10 for i in range(n)], "y": [(i * 53) % 97 / 10 for i in range(n)],
               "categories": [f"c{i % count}" for i in range(n)], "variant": variant}
    root = svg_of(kde(payload))
    err = capfd.readouterr().err
    xs = [int(x) for x in keys_of(root)]
    assert len(xs) == kept
    # evenly spaced at least 70 px apart, the row (and the place naming the
    # rest) within the page
    step = {b - a for a, b in zip(xs, xs[1:])}
    assert len(step) <= 1 and min(step, default=70) >= 70
    assert 0 <= xs[0] and xs[-1] + (70 if kept == count else 140) <= 900
    assert ("keys its first" in err) == (kept < count)


# The title sits across the plot's top edge; where the maps drawn over it
# leave it unreadable it is moved on top of them with a halo of the page
# (once: the title is not written twice), else it keeps its place and bytes.
@pytest.mark.parametrize("variant", ["levels", "contour"])
@pytest.mark.parametrize("items,background,moved", [
    (12, None, False), (12, "#111827", False), (300, None, False), (300, "#111827", True)])
def test_a_title_buried_under_the_maps_is_moved_over_them(variant, items, background, moved):
    call, payload = grown_map(variant, items, **({"background": background} if background else {}))
    page = catalog_kit.render(call, payload)[0]
    titles = re.findall(r"<text[^>]*class=\"zk-ttl\"[^>]*>([^<]*)</text>", page)
    assert titles == [payload["title"]]
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    at = svg.index('class="zk-ttl"')
    # moved: after every cell and point; else before the first cell
    assert (svg.rfind("<circle") < at) == moved
    assert (svg.find("fill-opacity") > at) == (not moved)
    assert ('paint-order="stroke" x=' in svg[svg.rfind("<text", 0, at):at]) == moved
