import json
import math
import re

import pytest

import korvanth
from pagekit import NS, hover_of, marks, svg_of

VARIANTS = {
    "basic": ["simple", "default"],
    "categorical": ["grouped", "groups", "category"],
    "symbols": ["marker", "markers", "shape", "shapes"],
    "labeled": ["labels", "text", "annotated"],
    "regression": ["trendline", "fit", "ols"],
    "residual": ["residuals", "residplot"],
    "dual_style": ["hue_style", "two_way"],
    "continuous_hue": ["numeric_hue", "colormap"],
    "facet": ["facets", "small_multiples", "relplot"],
    "sized": ["size_scale", "bubble_scatter", "magnitude_size"],
    "wide_form": ["wide", "multi_series", "columns"],
    "rug": ["rugplot", "marginal_ticks", "carpet_ticks"],
}

X = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
Y = [2, 5, 3, 8, 7, 9, 6, 11, 9, 13]
BASE = {"x": X, "y": Y}


def scatter(payload, name="scatter"):
    return korvanth._korv_call(name, json.dumps(payload))


def els(root, tag):
    return list(root.iter(NS + tag))


def key_texts(root):
    """The texts of a key: 11 px, in the page's ink for their grey (on the
    white page the grey reads under 3:1, so the dark title ink)."""
    return [t.text for t in els(root, "text") if t.get("font-size") == "11" and t.get("fill") == "#1a202c"]


def chart_id(page):
    return int(re.search(r'<div id="zkp(\d+)"', page).group(1))


def kind_of(page):
    """Which renderer drew the page, read from its marks."""
    if "<canvas" in page:
        return "canvas"
    root = svg_of(page)
    if root.find(f"{NS}defs/{NS}style") is not None:
        return "default"
    texts = [t.text for t in els(root, "text")]
    m = marks(root)[0]
    if m.tag == NS + "circle":
        return "sized" if "size" in texts else "facet"
    if "data-kv-Residual" in m.attrib:
        return "residual"
    if "data-v" in m.attrib:
        return "continuous_hue"
    if "HUE" in texts:
        return "dual_style"
    if "data-series" in m.attrib:
        return "categorical"
    op = list(m)[0].get("fill-opacity")
    if op == "0.55":
        return "regression"
    if op == "0.70":
        return "labeled"
    if op == "0.82":
        return "rug"
    if op == "0.78":
        return "wide_form" if int(marks(root)[-1].get("data-idx")) >= 10 else "symbols"
    return "basic"


FULL = dict(BASE, categories=list("ABABCACBAC"), labels=list("abcdefghij"),
            color_values=list(range(10)), series=[Y, X])


@pytest.mark.parametrize("name", ["scatter", "build_scatter_chart", "scatter_chart", "scatter_family",
                                  "scatter_unified", "scatters"])
def test_call_names(name):
    assert len(marks(svg_of(scatter(BASE, name)))) == 10


@pytest.mark.parametrize("variant", [v for v in VARIANTS if v != "basic"])
def test_variant_names_and_aliases(variant):
    for word in [variant] + VARIANTS[variant]:
        assert kind_of(scatter(dict(FULL, variant=word))) == variant, word


@pytest.mark.parametrize("word,kind", [
    ("en_fit", "regression"), ("EN_fit", "basic"), ("Regression", "basic"), ("fr-rugplot", "rug"),
    ("fr_labels", "labeled"), ("en-colormap", "continuous_hue"), ("basic", "basic"), ("simple", "basic"),
    ("default", "basic"), ("", "basic"), ("nonsense", "basic"),
])
def test_variant_words(word, kind):
    assert kind_of(scatter(dict(BASE, variant=word))) == kind


@pytest.mark.parametrize("payload,kind", [
    (BASE, "default"),
    (dict(BASE, show_regression=True), "default"),
    (dict(BASE, show_regression=True, symbol="circle"), "regression"),
    (dict(BASE, show_regression=True, variant="rug"), "rug"),
    (dict(BASE, categories=list("ABABCACBAC")), "default"),
    (dict(BASE, color_values=[]), "default"),
    (dict(BASE, color_values=[1]), "continuous_hue"),
    (dict(BASE, symbols=[]), "basic"),
    (dict(BASE, symbol="square"), "basic"),
    (dict(BASE, categories2=["p"] * 10), "basic"),
    (dict(BASE, categories=list("ABABCACBAC"), categories2=list("pq") * 5), "dual_style"),
    (dict(BASE, categories=list("ABABCACBAC"), variant="basic"), "categorical"),
    (dict(BASE, categories=list("ABABCACBAC"), color_values=[1, 2], variant="basic"), "continuous_hue"),
    (dict(BASE, categories=list("AB") * 5, categories2=list("pq") * 5, color_values=[1]), "dual_style"),
    (dict(BASE, series=[Y, X], categories=list("AB") * 5, color_values=[1]), "wide_form"),
])
def test_routes(payload, kind):
    assert kind_of(scatter(payload)) == kind


def test_default_route_and_variant_route_sizes():
    d = svg_of(scatter({"x": [1, 2, 3], "y": [3, 1, 2]}))
    v = svg_of(scatter({"x": [1, 2, 3], "y": [3, 1, 2], "variant": "basic"}))
    assert (d.get("width"), d.get("height")) == ("900", "540")
    assert (v.get("width"), v.get("height")) == ("900", "500")


@pytest.mark.parametrize("labels,values,xs", [
    (["a", "b", "c"], [5, 6, 7], ["0.00", "1.00", "2.00"]),
    (["1.5", "x", "2e1"], [1, 2, 3], ["1.50", "1.00", "20.00"]),
    # Labels that read as NaN or an infinity give a missing x: no point.
    (["+2", " 3", "NaN", "-1e400", "inf"], [1, 2, 3, 4, 5], ["2.00", "1.00"]),
])
def test_x_from_labels(labels, values, xs):
    root = svg_of(scatter({"labels": labels, "values": values}))
    assert [m.get("data-x") for m in marks(root)] == xs
    assert [m.get("data-y") for m in marks(root)] == ["%.2f" % v for v in values[:len(xs)]]


def test_no_points_and_bad_json_give_empty_text():
    a = chart_id(scatter(BASE))
    assert scatter({"title": "t"}) == ""
    assert scatter(dict(FULL, x=[], variant="rug")) == ""
    assert korvanth._korv_call("scatter", "{\"x\": [1,") == ""
    assert chart_id(scatter(BASE)) == a + 1


def test_plain_frame_worked_example():
    page = scatter(dict(BASE, variant="basic", labels=["a", "<b"] + [""] * 3))
    root = svg_of(page)
    assert root.get("data-zk") == "56,38,824,410"
    xt = [int(t.get("x")) for t in els(root, "text") if t.get("class") == "zk-xt"]
    assert xt == [56, 193, 330, 468, 605, 742, 880]
    grid = [l for l in els(root, "line") if l.get("class") == "zk-gl"]
    assert len(grid) == 11 and all(l.get("style") == "display:none" for l in grid)
    m = marks(root)
    assert [e.get("data-lbl") for e in m[:6]] == ["a", "<b", "", "", "", None]
    assert "data-lbl=\"&lt;b\"" in page
    c = list(m[0])[0]
    assert (c.tag, c.get("r"), c.get("fill"), c.get("fill-opacity")) == (NS + "circle", "5.00", "#636efa", "0.75")
    assert hover_of(page) == []


def test_plain_single_point_centred():
    root = svg_of(scatter({"x": [4], "y": [4], "variant": "basic"}))
    c = list(marks(root)[0])[0]
    assert (c.get("cx"), c.get("cy")) == (str(56 + 412), str(38 + 410 - 205))


def test_a_point_missing_a_coordinate_is_not_drawn():
    root = svg_of(scatter({"x": [float("nan"), 1, 2], "y": [1, float("-inf"), 2], "variant": "basic"}))
    assert [(m.get("data-idx"), m.get("data-x"), m.get("data-y")) for m in marks(root)] == [("2", "2.00", "2.00")]


def test_gridlines_option_and_colour():
    root = svg_of(scatter(dict(BASE, variant="basic", gridlines=True, color_hex=0x22C55E)))
    assert all(l.get("style") is None for l in els(root, "line") if l.get("class") == "zk-gl")
    assert list(marks(root)[0])[0].get("fill") == "#22c55e"


def test_categorical_colours_and_legend():
    root = svg_of(scatter(dict(BASE, variant="categorical", categories=["b", "", "a", "b"] + ["c"] * 6)))
    assert root.get("data-zk") == "56,38,704,410"
    m = marks(root)
    assert [e.get("data-series") for e in m[:5]] == ["0", "0", "1", "0", "2"]
    legend = [g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend")]
    assert legend == ["b", "a", "c"]
    assert list(m[2])[0].get("fill") == "#ef553b"


def test_categorical_without_hue():
    root = svg_of(scatter(dict(BASE, variant="categorical")))
    assert root.get("data-zk") == "56,38,824,410"
    assert {e.get("data-series") for e in marks(root)} == {"0"}
    assert all("data-lbl" not in e.attrib for e in marks(root))


def test_symbols_cycle_and_key():
    root = svg_of(scatter(dict(BASE, variant="symbols")))
    tags = [list(e)[0].tag.replace(NS, "") for e in marks(root)]
    assert tags[:9] == ["circle", "rect", "polygon", "polygon", "g", "g", "polygon", "polygon", "circle"]
    root = svg_of(scatter(dict(BASE, variant="symbols", categories=list("ABABCACBA"),
                               symbols=["", "star"])))
    m = marks(root)
    assert list(m[0])[0].tag == NS + "circle"
    assert len(list(m[1])[0].get("points").split()) == 10
    assert list(m[9])[0].get("fill") == "#636efa"
    key = key_texts(root)
    assert key == ["A", "B", "C"]


def test_labeled_captions():
    labels = ["A", "", "abcdefghijklmnopqrstuvwxyz", "x" * 19 + "é", "<&"]
    root = svg_of(scatter(dict(BASE, variant="labeled", labels=labels)))
    caps = [t.text for t in els(root, "text") if t.get("paint-order") == "stroke"]
    assert caps == ["A", "abcdefghijklmnopqrs\u2026", "x" * 19 + "\u2026", "<&"]
    # every named point's card keeps its whole name, its caption drawn, cut or left out
    cards = [e.get("data-lbl") for e in marks(root)]
    assert cards == ["A", None, labels[2], labels[3], "<&"] + [None] * (len(cards) - 5)


def test_residual_axis_and_rows():
    page = scatter({"x": [0, 1, 2, 3], "y": [1, 3, 5, 7], "variant": "residual"})
    root = svg_of(page)
    assert {e.get("data-kv-Residual") for e in marks(root)} <= {"0.00", "-0.00"}
    zero = [l for l in els(root, "line") if l.get("stroke-dasharray") == "6,4"][0]
    # a perfect fit's residuals (all 0) stand on the middle of their axis,
    # where its ticks put 0
    assert zero.get("y1") == str(38 + 410 - 205)
    yt = [t for t in root.iter(NS + "text") if t.get("class") in ("zk-xt", "zk-yt")]
    assert yt[0].get("class") == "zk-yt"


@pytest.mark.parametrize("payload", [
    {"x": [1], "y": [1]}, {"x": [3, 3, 3], "y": [1, 2, 3]},
    {"x": [1, 2], "y": [1, 2], "regression_type": "quadratic"},
])
def test_residual_without_fit_is_empty(payload):
    assert scatter(dict(payload, variant="residual")) == ""


def test_regression_equation_box():
    root = svg_of(scatter({"x": [0, 1, 2], "y": [1, 3, 5], "variant": "regression"}))
    eq = [t.text for t in els(root, "text") if t.get("font-family") == "Menlo,Consolas,monospace"]
    assert eq == ["y = 2.000x + 1.000   R\u00b2 = 1.000"]
    box = [r for r in els(root, "rect") if r.get("rx") == "4"][0]
    assert box.get("width") == "238"
    path = els(root, "path")[0]
    assert path.get("d").count("L") == 60 and path.get("stroke") == "#f43f5e"


@pytest.mark.parametrize("kind,text", [
    ("quadratic", "y = 0.500x\u00b2 + 3.000x + 2.000"),
    ("logistic", None),
    ("LOGISTIC", "y = "),
])
def test_regression_kinds(kind, text):
    xs = [0, 1, 2, 3, 4, 5.5]
    ys = [2 + 3 * x + 0.5 * x * x for x in xs]
    root = svg_of(scatter({"x": xs, "y": ys, "variant": "regression", "regression_type": kind}))
    eq = [t.text for t in els(root, "text") if t.get("font-family") == "Menlo,Consolas,monospace"][0]
    if text is None:
        assert eq.startswith("p = \u03c3(")
    else:
        assert eq.startswith(text)


def test_regression_groups_and_legend():
    root = svg_of(scatter({"x": [1, 2, 3, 4], "y": [1, 2, 3, 4], "categories": ["a", "b", "a", ""],
                           "variant": "regression"}))
    assert root.get("data-zk") == "56,38,724,410"
    names = [t.text for t in els(root, "text") if t.get("fill") == "#374151" and t.get("font-size") == "11"]
    assert names == ["a", "b"]
    rects = [r for r in els(root, "rect") if r.get("width") == "11"]
    assert [r.get("y") for r in rects] == ["38", "58"]
    assert not [t for t in els(root, "text") if t.get("font-family") == "Menlo,Consolas,monospace"]


def test_regression_keeps_precision_far_from_origin():
    xs = [1.7e9 + i for i in range(50)]
    ys = [0.25 * i + 3 for i in range(50)]
    root = svg_of(scatter({"x": xs, "y": ys, "variant": "regression"}))
    eq = [t.text for t in els(root, "text") if t.get("font-family") == "Menlo,Consolas,monospace"][0]
    assert eq.startswith("y = 0.250x") and eq.endswith("R\u00b2 = 1.000")


def test_dual_style_key():
    root = svg_of(scatter(dict(BASE, variant="dual_style", categories=list("ABCABCABCA"),
                               categories2=["p", "q"] * 5)))
    texts = {t.text: t for t in els(root, "text")}
    assert texts["HUE"].get("y") == "42" and texts["STYLE"].get("y") == str(38 + 92)
    assert texts["p"].get("y") == str(38 + 110)
    m = marks(root)
    assert list(m[1])[0].tag == NS + "rect"
    assert set(m[0].attrib) == {"data-idx", "data-x", "data-y", "data-lbl"}
    # a point's card names its colour and its shape category
    assert [e.get("data-lbl") for e in m[:3]] == ["A \u2014 p", "B \u2014 q", "C \u2014 p"]


@pytest.mark.parametrize("cats,cols,rows", [
    (None, 1, 1), (["a", "b"] * 5, 2, 1), (list("abcde") * 2, 3, 2), (list("abcdefghij"), 4, 3),
])
def test_facet_grid(cats, cols, rows):
    p = dict(BASE, variant="facet")
    if cats:
        p["categories"] = cats
    root = svg_of(scatter(p))
    cells = [r for r in els(root, "rect") if r.get("fill") == "none"]
    assert len({r.get("x") for r in cells}) == cols and len({r.get("y") for r in cells}) == rows
    assert len(marks(root)) == 10
    if cats is None:
        assert cells[0].get("width") == str(900 - 32) and cells[0].get("height") == str(500 - 32)


@pytest.mark.parametrize("value", [5e-324, 1e-320, 20.0])
def test_facet_points_of_equal_values_stand_on_their_panel_middle(value):
    # a share of 5e-324 rounds to 0: the panel's span was 0 and every point stood at the svg's corner
    def centres(v):
        root = svg_of(scatter({"x": [v] * 4, "y": [v] * 4, "variant": "facet"}))
        return [(c.get("cx"), c.get("cy")) for c in els(root, "circle") if c.get("data-idx") is not None]
    assert centres(value) == centres(20.0)


def test_facet_radius_floor():
    root = svg_of(scatter(dict(BASE, variant="facet", point_size=1)))
    assert {c.get("r") for c in marks(root)} == {"3.00"}


def test_continuous_hue_bar_and_gradient_id():
    page = scatter(dict(BASE, variant="continuous_hue", color_values=list(range(10))))
    root = svg_of(page)
    stops = [s.get("stop-color") for s in root.iter(NS + "stop")]
    assert stops == ["#636efa", "#7867e4", "#8c61cd", "#a15ab7", "#b653a1", "#cb4c8b", "#df4674", "#f43f5e"]
    grad = root.find(f".//{NS}linearGradient")
    assert grad.get("id") == "zkschg%d" % chart_id(page)
    bar = [r for r in els(root, "rect") if (r.get("fill") or "").startswith("url(")][0]
    assert (bar.get("x"), bar.get("y"), bar.get("height")) == ("834", "44", "398")
    assert root.get("data-zk") == "56,38,764,410"
    assert [list(m)[0].get("fill") for m in marks(root)][::9] == ["#636efa", "#f43f5e"]


def test_continuous_hue_short_and_nan_values():
    root = svg_of(scatter(dict(BASE, variant="continuous_hue", color_values=[5, 7, 9])))
    m = marks(root)
    assert list(m[2])[0].get("fill") == "#f43f5e" and m[1].get("data-v") == "7.00"
    assert m[5].get("data-v") == "5.00" and list(m[5])[0].get("fill") == "#636efa"


def test_sized_legend_worked_example():
    root = svg_of(scatter(dict(BASE, variant="sized", color_values=list(range(10)))))
    assert root.get("data-zk") == "56,38,714,410"
    leg = [c for c in els(root, "circle") if "data-idx" not in c.attrib]
    assert [(c.get("cx"), c.get("cy"), c.get("r"), c.get("fill")) for c in leg] == [
        ("794", "94", "4.00", "#636efa"), ("794", "140", "8.67", "#935ec6"),
        ("794", "186", "13.33", "#c44f92"), ("794", "232", "18.00", "#f43f5e")]
    title = [t for t in els(root, "text") if t.text == "size"][0]
    assert (title.get("x"), title.get("y")) == ("782", "52")


def test_sized_without_values():
    root = svg_of(scatter(dict(BASE, variant="sized")))
    assert {c.get("r") for c in marks(root)} == {"4.00"}
    vals = key_texts(root)
    assert vals == ["0.00", "0.33", "0.67", "1.00"]


def test_wide_form_indices_and_key():
    page = scatter({"x": [1, 2, 3], "series": [[1, 2, 3], [4, 5]], "variant": "wide_form"})
    root = svg_of(page)
    assert [m.get("data-idx") for m in marks(root)] == ["0", "1", "2", "3", "4"]
    assert key_texts(root) == ["S1", "S2"]
    assert scatter({"x": [], "series": [[1]], "variant": "wide_form"}) == ""
    assert scatter(dict(BASE, variant="wide_form")) == ""


def test_a_wide_form_key_longer_than_its_page_ends_with_more_and_its_points_name_their_series():
    names = [f"Series {k}" for k in range(40)]
    root = svg_of(scatter({"x": [1, 2], "series": [[k, k + 1] for k in range(40)], "series_names": names,
                           "variant": "wide_form"}))
    texts = [t.text for t in els(root, "text") if t.get("x") == str(900 - 118)]
    more = [int(t[1:].split()[0]) for t in texts if t.startswith("+")]
    shown = [t for t in texts if not t.startswith("+")]
    assert len(more) == 1 and shown == names[:len(shown)] and len(shown) + more[0] == 40
    assert all(float(t.get("y")) <= float(root.get("height")) for t in els(root, "text"))
    assert [m.get("data-lbl") for m in marks(root)] == [n for n in names for _ in range(2)]


def test_facet_titles_fit_their_panels_whole_in_their_titles():
    import catalog_kit
    long = ["A facet named at a length no panel of four holds " + c for c in "WXYZ"]
    root = svg_of(scatter(dict(BASE, variant="facet", categories=(long[:3] + ["Short"]) * 2 + long[3:] * 2)))
    panels = [r for r in els(root, "rect") if r.get("fill") == "none"]
    titles = [t for t in els(root, "text") if t.get("font-weight") == "700"]
    assert len(titles) == len(panels) == 5
    for t, panel, name in zip(titles, panels, long[:3] + ["Short", long[3]]):
        whole = t.find(NS + "title")
        written = t.text or ""
        if name == "Short":
            assert written == name and whole is None
        else:
            assert whole.text == name and written.endswith("\u2026") and name.startswith(written[:-1])
        assert catalog_kit.drawn_width(written, 11, bold=True) <= float(panel.get("width"))
        # each title stands over its own panel
        assert float(panel.get("x")) < float(t.get("x")) < float(panel.get("x")) + float(panel.get("width"))


def test_rug_bands_and_ticks():
    root = svg_of(scatter(dict(BASE, variant="rug")))
    bands = [r for r in els(root, "rect") if r.get("fill") == "#eceefe"]
    assert [(b.get("y"), b.get("height")) for b in bands] == [("432.00", "16.00"), ("38", "410")]
    ticks = [l for l in els(root, "line") if l.get("stroke-linecap") == "round"]
    assert len(ticks) == 20
    assert (ticks[0].get("y1"), ticks[0].get("y2")) == ("448", "432.00")
    assert (ticks[1].get("x1"), ticks[1].get("x2")) == ("56", "72.00")


@pytest.mark.parametrize("max_points,kept", [(100, 100), (2, 10000), (0, 10000), (None, 10000)])
def test_thinning_counts(max_points, kept):
    p = {"y": [math.sin(i / 50) for i in range(10000)], "labels": [str(i) for i in range(10000)],
         "variant": "basic"}
    if max_points is not None:
        p["max_points"] = max_points
    root = svg_of(scatter(p))
    m = marks(root)
    assert len(m) == kept
    assert m[0].get("data-lbl") == "0" and m[-1].get("data-lbl") == "9999"


def test_thinning_keeps_every_list_with_its_point():
    n = 400
    tips = [{"title": "p%d" % i, "kv": []} for i in range(n)]
    p = {"x": list(range(n)), "y": [(i * 37) % 101 for i in range(n)], "max_points": 50,
         "labels": ["L%d" % i for i in range(n)], "color_values": list(range(n)),
         "symbols": ["square" if i % 2 else "circle" for i in range(n)],
         "hover_json": json.dumps(tips)}
    for v in ("basic", "symbols", "continuous_hue"):
        q = dict(p, variant=v)
        if v == "basic":
            del q["color_values"]
        page = scatter(q)
        root = svg_of(page)
        hover = hover_of(page)
        assert len(hover) == 50
        for m in marks(root):
            i = int(m.get("data-idx"))
            src = int(float(m.get("data-x")))
            assert hover[i]["title"] == "p%d" % src
            if v == "basic":
                assert m.get("data-lbl") == "L%d" % src
            if v == "continuous_hue":
                assert float(m.get("data-v")) == src
            if v == "symbols":
                assert (list(m)[0].tag == NS + "rect") == (src % 2 == 1)


def test_series_thinning():
    p = {"x": list(range(50)), "series": [list(range(50)), list(range(20))], "max_points": 10,
         "variant": "wide_form"}
    root = svg_of(scatter(p))
    m = marks(root)
    assert len(m) == 10 + 10
    assert [e.get("data-idx") for e in m[10:]] == [str(10 + i) for i in range(10)]
    p["x"] = list(range(30))
    assert len(marks(svg_of(scatter(p)))) == 10 + 20


def test_series_names():
    page = scatter({"x": [1], "series": [[1], [2], [3]], "series_names": ["a"]})
    root = svg_of(page)
    assert key_texts(root) == ["a", "S2", "S3"]


# The default scatter renderer.

def test_default_frame_and_points():
    root = svg_of(scatter({"x": [0.2, 0.6], "y": [5, 5], "title": "T & <t>"}))
    assert root.get("data-zk") == "56,36,824,456"
    xt = [t.text for t in els(root, "text") if t.get("class") == "zk-xt"]
    # x runs over the data's own 0.4, in two digits of its step; the constant y keeps a unit span
    assert xt == ["0.200", "0.280", "0.360", "0.440", "0.520", "0.600"]
    yt = [t.text for t in els(root, "text") if t.get("class") == "zk-yt"]
    assert yt[0] == "5.00" and yt[-1] == "6.00"
    c = marks(root)
    # the largest x at the plot's right end (truncated, it may fall a pixel short)
    assert c[0].get("cx") == "56" and 56 + 823 <= int(c[1].get("cx")) <= 56 + 824
    assert {e.get("cy") for e in c} == {str(540 - 48)}
    assert [e.get("fill") for e in c] == ["#636efa", "#ef553b"]
    assert root.find(NS + "title").text == "T & <t>"
    assert len([l for l in els(root, "line") if l.get("class") == "zk-gl"]) == 10


def test_default_groups_sizes_and_text():
    p = {"x": [1, 2, 3, 4], "y": [1, 2, 3, 4], "color_groups": ["a", "b", "a"], "sizes": [1, 2, 3],
         "labels": ["Montréal-Nord-Est", "", "c", "d"], "show_text": True, "color_hex": 0xFF0000}
    root = svg_of(scatter(p))
    assert root.get("data-zk") == "56,36,664,456"
    c = marks(root)
    assert [e.get("data-series") for e in c] == ["0", "1", "0", None]
    assert [e.get("r") for e in c] == ["3", "12", "21", "5"]
    assert [e.get("fill") for e in c] == ["#636efa", "#ef553b", "#636efa", "#ff0000"]
    labels = [t.text for t in els(root, "text") if t.get("font-size") == "8"]
    assert labels == ["Montréal-Nor\u2026", "c", "d"]
    legend = [g for g in root.iter(NS + "g") if g.get("data-legend")]
    assert [list(g)[1].text for g in legend] == ["a", "b"]



def diabetes_sizes(column):
    datasets = pytest.importorskip("sklearn.datasets")
    return [float(v) for v in datasets.load_diabetes().data[:60, column]]


# name: sizes, one a point; each under 1 apart unless named so
SIZES = {
    "0.01 to 0.05": lambda: [0.03, 0.01, 0.05, 0.02, 0.04],
    "negative": lambda: [-0.3, -0.1, -0.25, -0.2],
    "1e-9 apart": lambda: [2e-9, 1e-9, 3e-9],
    "missing one": lambda: [float("nan"), 0.4, 0.2, 0.3],
    "diabetes s1": lambda: diabetes_sizes(4),
    "diabetes bmi": lambda: diabetes_sizes(2),
    "1 and more apart": lambda: [1.0, 3.0, 2.0, 1.5],
}


def check_radii(page, sizes):
    radii = {int(c.get("data-idx")): int(c.get("r")) for c in marks(svg_of(page))}
    present = [(s, radii[i]) for i, s in enumerate(sizes) if not math.isnan(s)]
    assert len(radii) == len(present)
    by_size = sorted(present)
    # the smallest size takes the smallest radius, the largest the largest, in order between
    assert by_size[0][1] == 3 and by_size[-1][1] == 21, by_size
    assert all(a[1] <= b[1] for a, b in zip(by_size, by_size[1:])), by_size
    if len(present) <= 5:
        # a few sizes spread over the range each get a radius of their own
        assert len({r for _, r in present}) == len({s for s, _ in present}), present


@pytest.mark.parametrize("case", list(SIZES))
def test_default_radii_span_the_sizes(case):
    sizes = SIZES[case]()
    n = len(sizes)
    check_radii(scatter({"x": list(range(n)), "y": list(range(n)), "sizes": sizes}), sizes)
    # equal sizes all take the smallest radius, whatever their value
    for v in (0.5, 1e-9, 7.0):
        root = svg_of(scatter({"x": [1, 2, 3], "y": [1, 2, 3], "sizes": [v] * 3}))
        assert [c.get("r") for c in marks(root)] == ["3"] * 3


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_spans_the_sizes(which):
    import earlier_kit
    cases = {k: f() for k, f in SIZES.items() if not k.startswith("diabetes")}
    payloads = {k: {"x": list(range(len(v))), "y": list(range(len(v))), "sizes": v} for k, v in cases.items()}
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        f"cases = json.loads({json.dumps(json.dumps(payloads))})\n"
        "print(json.dumps({k: korvanth._korv_call('scatter', json.dumps(p)) for k, p in cases.items()}))", which)
    assert rc == 0, err
    pages = json.loads(out)
    for k, sizes in cases.items():
        check_radii(pages[k], sizes)

def test_default_fit_curve():
    root = svg_of(scatter({"x": [0, 10], "y": [0, 10], "show_regression": True}))
    pts = els(root, "polyline")[0].get("points").split()
    assert len(pts) == 81
    assert pts[0] == "56,%d" % (36 + 456) and pts[-1] == "%d,36" % (56 + 824)
    for kind in ("Linear", "quadratic", ""):
        root = svg_of(scatter({"x": [0, 10], "y": [0, 10], "show_regression": True, "regression_type": kind}))
        assert not els(root, "polyline")
    root = svg_of(scatter({"x": [0, 1, 2, 3], "y": [0, 1, 100, 1e6], "show_regression": True,
                           "regression_type": "exp"}))
    ys = [int(p.split(",")[1]) for p in els(root, "polyline")[0].get("points").split()]
    assert min(ys) >= 0 and max(ys) <= 456 + 136


def test_canvas_threshold_and_layer():
    small = scatter({"x": list(range(3000)), "y": list(range(3000))})
    assert "<canvas" not in small and small.count("<circle") == 3000
    n = 3001
    page = scatter({"x": list(range(n)), "y": list(range(n)), "title": "it's </script>\\",
                    "color_groups": ["g'1", "</script>"] * 2000, "gridlines": True})
    assert "<canvas id=\"zkcv%d\"" % chart_id(page) in page
    assert "'it\\'s \\x3C/script\\x3E\\\\'" in page
    assert page.count("</script>") == page.count("<script")
    assert "var GN=['g\\'1','\\x3C/script\\x3E'];" in page
    assert "ctx.fillText('n=3001'" in page


def test_canvas_ungrouped_colour():
    page = scatter({"x": list(range(4000)), "y": [1] * 4000})
    assert "var GC=['#636efa'];var GN=[];" in page
    assert "rY=0.00" in page


@pytest.mark.parametrize("extra,said", [
    ({}, True),
    ({"color_groups": list("ABABCACBAC")}, True),
    ({"variant": "basic"}, False),
    ({"variant": "categorical"}, False),
    ({"categories2": list("pq") * 5}, False),
])
def test_categories_left_unread_by_the_default_route_are_named(extra, said, capfd):
    capfd.readouterr()
    scatter(dict(BASE, categories=list("ABABCACBAC"), **extra))
    err = capfd.readouterr().err
    line = "'categories' is not read by the chart drawn without a variant (variant 'categorical' reads it)"
    assert (line in err) == said, err
    if said:
        assert err.count("\n") == 1 and err.startswith("korvanth: ")


# Group names are found by a hash of the name: the same groups, in order of
# first appearance, as a search of the names seen so far finds.
MIXED = ["b", "a", "b", "", "é", "a", "c", "B", "b ", "é", "", "c", "a"]


def first_seen(names, skip_empty=False):
    table, index = [], []
    for g in names:
        if g not in table and not (skip_empty and g == ""):
            table.append(g)
        index.append(table.index(g) if g in table else 0)
    return table, index


def legend_names(root):
    return [list(g)[-1].text or "" for g in root.iter(NS + "g") if g.get("data-legend")]


@pytest.mark.parametrize("groups", [MIXED, MIXED[:9], MIXED * 3])
@pytest.mark.parametrize("variant", [None, "categorical", "symbols", "labeled", "dual_style"])
def test_group_lookup_keeps_first_appearance(groups, variant):
    n = len(groups)
    p = {"x": list(range(n)), "y": [(i * 7) % 5 for i in range(n)]}
    if variant is None:
        # the default route, groups shorter than the points
        p["color_groups"] = groups[:-2]
        table, index = first_seen(groups[:-2])
    else:
        p.update(categories=groups, categories2=groups[::-1], labels=groups, variant=variant)
        table, index = first_seen(groups, skip_empty=True)
    root = svg_of(scatter(p))
    if variant in (None, "categorical"):
        assert [m.get("data-series") for m in marks(root)] == [str(k) for k in index] + [None] * (n - len(index))
        assert legend_names(root) == table
    # one colour (and in the symbols variant one shape) per group, another for the next
    look = []
    for m in marks(root):
        e = list(m)[0] if len(m) else m
        look.append((e.get("fill") or e.get("stroke"), e.tag if variant == "symbols" else None))
    seen = {}
    for k, v in zip(index, look):
        assert seen.setdefault(k, v) == v, (k, v, seen[k])
    assert len(set(seen.values())) == min(len(table), 10)


def test_canvas_groups_keep_first_appearance():
    groups = MIXED * 250
    page = scatter({"x": list(range(len(groups))), "y": list(range(len(groups))), "color_groups": groups})
    table, _ = first_seen(groups)
    names = re.search(r"var GN=\[(.*?)\];var GL", page).group(1)
    assert names == ",".join("'%s'" % g for g in table)
