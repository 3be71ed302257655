import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "circle": ["default", "classic"],
    "heatmap": ["heat", "square"],
    "text": ["number", "value"],
    "ellipse": ["oval"],
    "mixed": ["combo", "both"],
    "pie_square": ["pie", "mixed_pie"],
    "circle_legend": ["legend", "scale"],
}

LABELS = ["a <&>", "b", "c", "d"]
M = [[1, 0.8, -0.3, 0.1], [0.8, 1, -0.5, 0.25], [-0.3, -0.5, 1, -0.9], [0.1, 0.25, -0.9, 1]]
DEMO = {"labels": LABELS, "matrix": M,
        "hover_json": json.dumps([{"title": f"cell {i}", "kv": [["i", str(i)]]} for i in range(16)])}


def cg(payload, name="correlogram"):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def signature(page):
    root = svg_of(page)
    return tuple(sorted((e.tag.replace(NS, ""), e.get("data-idx")) for e in marks(root))) + \
        (len([t for t in root.iter(NS + "text") if t.get("class") == "zk-val"]),
         len(list(root.iter(NS + "rect"))))


def test_names_and_aliases_reach_the_correlogram():
    base = re.sub(r"zkp\d+", "#", cg(DEMO, "build_correlogram"))
    for alias in ["corr", "correlation_map", "correlation_matrix", "correlogram", "corrplot"]:
        assert re.sub(r"zkp\d+", "#", cg(DEMO, alias)) == base
    assert "build_correlogram" in korvanth._korv_list()


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(cg(dict(DEMO, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(cg(dict(DEMO, variant=word))) == base, word


def test_variants_differ_and_fallbacks():
    sigs = {v: signature(cg(dict(DEMO, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["", "CIRCLE", "EN_heat", "en_", "nope"]:
        assert signature(cg(dict(DEMO, variant=word))) == sigs["circle"], word


def test_circle_variant_takes_shapes_and_layout():
    a = signature(cg(dict(DEMO, cell_shape="circle", cell_shape2="number", layout="mixed")))
    assert a == signature(cg(dict(DEMO, variant="mixed")))
    for v in VARIANTS:
        if v != "circle":
            assert signature(cg(dict(DEMO, variant=v, cell_shape="square", layout="upper"))) == \
                signature(cg(dict(DEMO, variant=v))), v


@pytest.mark.parametrize("layout,count", [("upper", 6), ("lower", 6), ("mixed", 12), ("full", 16), ("Upper", 16),
                                          ("upperx", 16)])
def test_layout_counts(layout, count):
    assert len(marks(svg_of(cg(dict(DEMO, layout=layout))))) == count


def test_geometry_without_and_with_title_and_legend():
    root = svg_of(cg(DEMO))
    assert (root.get("width"), root.get("height")) == ("560", "520")
    texts = [t for t in root.iter(NS + "text") if t.get("fill") == "#374151"]
    assert (texts[0].get("y"), texts[0].get("font-size")) == ("72.50", "10.50")
    assert (texts[1].get("x"), texts[1].get("y")) == ("109.00", "482.00")
    assert texts[0].text == "a <&>"
    c01 = [m for m in marks(root) if m.get("data-idx") == "1"][0]
    assert (c01.get("cx"), c01.get("cy")) == ("223.00", "69.00")
    root = svg_of(cg(dict(DEMO, title="T")))
    title = [t for t in root.iter(NS + "text") if t.get("class") == "zk-ttl"][0]
    assert (title.get("x"), title.get("y")) == ("280.00", "18")
    assert [t for t in root.iter(NS + "text") if t.get("fill") == "#374151"][0].get("y") == "91.75"
    root = svg_of(cg(dict(DEMO, variant="circle_legend")))
    rects = list(root.iter(NS + "rect"))[1:]
    assert len(rects) == 41 and rects[0].get("x") == "522.00" and rects[0].get("y") == "16.00"
    assert rects[1].get("y") == "27.20" and rects[0].get("height") == "11.70" and rects[-1].get("height") == "448.00"
    assert rects[0].get("fill") == "#ff5959" and rects[39].get("fill") == "#598cff"
    assert rects[19].get("fill") == "#060202" and rects[20].get("fill") == "#020306"
    ticks = [(t.get("x"), t.get("y"), t.text) for t in root.iter(NS + "text") if t.get("fill") == "#64748b"]
    assert ticks == [("541.00", "19.50", "1"), ("541.00", "243.50", "0"), ("541.00", "467.50", "-1")]


@pytest.mark.parametrize("r,colour", [(1, "#ff5959"), (0.9, "#e55050"), (0.5, "#7f2c2c"), (0.1, "#190808"),
                                      (0, "#000000"), (-0.1, "#080d19"), (-0.5, "#2c457f"), (-0.9, "#507de5"),
                                      (-1, "#598cff"), (1.5, "#ff5959"), (-3, "#598cff")])
def test_colour_rule(r, colour):
    root = svg_of(cg({"labels": ["x"], "matrix": [[r]]}))
    assert marks(root)[0].get("fill") == colour


def test_cell_marks():
    size = 456.0  # one label, no title: min(496, 456)
    one = lambda r, v: [e for e in svg_of(cg({"labels": ["x"], "matrix": [[r]], "variant": v})).iter()
                        if e.tag != NS + "svg" and e.get("class") not in ("zk-bg", "zk-card-names") and e.get("fill") != "#374151"]
    c = one(1, "circle")[0]
    assert c.get("r") == f"{0.46 * size:.2f}"
    assert one(0, "circle")[0].get("r") == "1.50"
    e = one(-0.5, "ellipse")[0]
    assert e.get("transform").startswith("rotate(45.00 ") and e.get("ry") == f"{(1 - 0.41) * 0.44 * size:.2f}"
    t = one(0.125, "text")
    # a number cell's card lies on an unpainted rect under its text
    assert [x.text for x in t if x.tag == NS + "text"] == ["0.12"]
    assert [(x.get("fill"), x.get("data-v"), x.get("data-card")) for x in t if x.get("data-idx")] == [
        ("transparent", "0.125", "0,0")]


def test_pie_worked_example_size_40():
    # two labels: cell = min((W-64)/2, (H-64)/2); pick W = H = 144 so the cell is 40
    page = cg({"labels": ["a", "b"], "matrix": [[1, -0.25], [-0.25, 1]], "variant": "pie_square",
               "width": 144, "height": 144})
    root = svg_of(page)
    ring = [c for c in root.iter(NS + "circle") if c.get("stroke") == "#cbd5e1"][0]
    assert (ring.get("cx"), ring.get("cy"), ring.get("r")) == ("112.00", "32.00", "16.80")
    sector = [p for p in root.iter(NS + "path")][0]
    assert sector.get("d") == "M112.00,32.00 L112.00,15.20 A16.80,16.80 0 0,1 128.80,32.00 Z"
    assert sector.get("fill") == "#16223f"


def test_show_values_prints_once_and_value_text_forms():
    root = svg_of(cg(dict(DEMO, show_values=True)))
    assert len([t for t in root.iter(NS + "text") if t.get("class") == "zk-val"]) == 16
    root = svg_of(cg(dict(DEMO, variant="text", show_values=True)))
    vals = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-val"]
    assert len(vals) == 16 and vals[:4] == ["1.00", "0.80", "-0.30", "0.10"]


def test_short_matrix_gives_no_chart():
    for p in [{"labels": ["a", "b"], "matrix": [[1, 0.5]]}, {"matrix": [[1]]}, {}, "{bad"]:
        assert "<svg" not in cg(p)


def test_ragged_rows_are_padded_or_cut_to_the_row_length():
    page = cg({"labels": ["a", "b", "c"], "matrix": [[1, 0.5], [0.5, 1, 0.2, 0.9], [0.3, 0.2, 1]],
               "variant": "text"})
    vals = [t.text for t in svg_of(page).iter(NS + "text") if t.get("class") == "zk-val"]
    # row 0 is padded (its third cell has no value and stays empty), row 1 is
    # cut: row 2 keeps its own values
    assert vals == ["1.00", "0.50", "0.50", "1.00", "0.20", "0.30", "0.20", "1.00"]


# The wine set's names, up to 28 characters. A name of k characters at f px
# is at least 0.5·k·f wide in any sans face (lower-case letters and "_"), so
# a row name ending at x < 0.5·k·f is cut by the left edge, and column names
# wider than their column run into each other unless they are turned.
# (The labels-in-page test in the browser measures the drawn boxes.)
WINE = ["alcohol", "malic_acid", "ash", "alcalinity_of_ash", "magnesium", "total_phenols", "flavanoids",
        "nonflavanoid_phenols", "proanthocyanins", "color_intensity", "hue", "od280/od315_of_diluted_wines",
        "proline"]


def name_texts(root):
    texts = [t for t in root.iter(NS + "text") if t.get("fill") == "#374151"]
    return texts[0::2], texts[1::2]


@pytest.mark.parametrize("kw", [{}, {"title": "Wine"}, {"variant": "circle_legend"}, {"width": 360, "height": 360},
                                {"width": 900, "height": 300}, {"variant": "text", "title": "Wine"}])
def test_long_names_stay_inside_the_page_and_turn_under_narrow_columns(kw):
    n = len(WINE)
    m = [[1.0 if i == j else 0.1 for j in range(n)] for i in range(n)]
    root = svg_of(cg({"labels": WINE, "matrix": m, **kw}))
    rows, cols = name_texts(root)
    # whole, but on a page too small for the longest, which keeps 40 % of its width
    shown = [t.text for t in rows]
    # a cut name reads as cut
    assert shown == [t.text for t in cols] and all(
        s == w or (s.endswith("\u2026") and w.startswith(s[:-1])) for w, s in zip(WINE, shown))
    assert shown == WINE or kw.get("width", 560) < 560
    for t in rows:
        assert float(t.get("x")) >= 0.5 * len(t.text) * float(t.get("font-size")), t.text
    centres = [float(t.get("x")) for t in rows]
    # the longest names are wider than a column on each of these pages
    assert all((t.get("transform") or "").startswith("rotate(-") for t in cols)
    fs = float(cols[0].get("font-size"))
    height = float(root.get("height"))
    row_y = [float(t.get("y")) for t in rows]
    for t in cols:
        angle = float(re.match(r"rotate\(-([\d.]+),", t.get("transform")).group(1))
        x, y = float(t.get("x")), float(t.get("y"))
        assert t.get("text-anchor") == "end" and y > row_y[-1]
        # turned down to the left from its end, it stays inside the page
        w = 0.5 * len(t.text) * fs
        assert y + w * math.sin(math.radians(angle)) <= height, t.text
        assert x - w * math.cos(math.radians(angle)) >= 0, t.text
    assert centres == [centres[0]] * n


def test_short_names_stay_flat_under_their_columns():
    root = svg_of(cg({"labels": ["a", "b", "c", "d"], "matrix": M}))
    rows, cols = name_texts(root)
    assert [t.get("x") for t in rows] == ["48.00"] * 4
    assert all(t.get("transform") is None and t.get("text-anchor") == "middle" for t in cols)
    assert root.get("height") == "520"
