"""Value texts and names on real data: correlogram values that fit their
cells or paint them in their colours with one line; radar, slope and sunburst names
inside the svg, cut with an ellipsis where they must be, and whole in a
title or the mark's card."""
import json
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"
ELLIPSIS = "\u2026"
# ems of a number's characters, semi-bold (value texts) and regular
VAL_EM = {**{d: 0.696 for d in "0123456789"}, ".": 0.381, ",": 0.381, "-": 0.415, "+": 0.838}
NUM_EM = {**{d: 0.636 for d in "0123456789"}, ".": 0.318, ",": 0.318, "-": 0.361, "+": 0.838}


def call(name, payload):
    """(svg root, standard error text) of one chart call."""
    page, text = catalog_kit.render(name, payload)
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6]), text


def name_width(s, px, bold=False):
    """A name's width as Chromium draws it here."""
    return catalog_kit.drawn_width(s, px, bold)


def shown_name(t):
    """A text element's own text, without its title."""
    return t.text or ""


def title_of(t):
    title = t.find(NS + "title")
    return None if title is None else title.text


def extent(t, width):
    x, anchor = float(t.get("x")), t.get("text-anchor") or "start"
    w = width(t)
    return {"start": (x, x + w), "end": (x - w, x), "middle": (x - w / 2, x + w / 2)}[anchor]


def assert_cut_names_read_as_cut(t, whole):
    """A name shown whole, or a start of it ending in the ellipsis with the
    whole name beside it."""
    s = shown_name(t)
    if s == whole:
        return False
    assert s.endswith(ELLIPSIS) and whole.startswith(s[:-1]), (s, whole)
    return True


@pytest.fixture(scope="module")
def cancer():
    from sklearn.datasets import load_breast_cancer
    import numpy as np
    d = load_breast_cancer()
    return [str(n) for n in d.feature_names], np.corrcoef(d.data, rowvar=False).round(6).tolist()


@pytest.mark.parametrize("variant,asked", [("text", lambda n: n * n), ("mixed", lambda n: n * (n - 1) // 2)])
@pytest.mark.parametrize("size", [None, 2600])
def test_correlogram_values_fit_their_cells_or_paint_them_with_one_line(cancer, variant, asked, size):
    labels, matrix = cancer
    payload = {"labels": labels, "matrix": matrix, "variant": variant}
    if size:
        payload.update(width=size, height=size)
    svg, err = call("correlogram", payload)
    vals = [t for t in svg.iter(NS + "text") if t.get("class") == "zk-val"]
    # each cell's pitch from the centres of the row names' rows
    names = [t for t in svg.iter(NS + "text") if t.get("text-anchor") == "end" and t.get("transform") is None
             and t.get("class") != "zk-val"]
    rows = [float(t.get("y")) for t in names if t.get("x") == names[0].get("x")]
    pitch = rows[1] - rows[0]
    for t in vals:
        px = float(t.get("font-size"))
        assert px >= 7 and sum(VAL_EM.get(c, 0.78) for c in t.text) * px <= pitch, (t.text, px, pitch)
    # a cell whose number does not fit is painted in the colour its value
    # takes in the colour cells' variant, its number on its card: 30
    # variables (900 cells) wrote no value at all
    colours = {r.get("data-idx"): r.get("fill") for r in call("correlogram", dict(payload, variant="heatmap"))[0]
               .iter(NS + "rect") if r.get("data-idx") is not None}
    painted = [r for r in svg.iter(NS + "rect") if r.get("data-idx") is not None and r.get("fill") != "transparent"
               and r.get("fill-opacity") == "0.85" and r.get("width") == r.get("height")]
    cells = [r for r in painted if r.get("x") and float(r.get("width")) == pitch]
    assert all(r.get("fill") == colours[r.get("data-idx")] for r in cells)
    assert all(r.get("data-v") is not None for r in cells)
    n = asked(len(labels))
    assert len(vals) + len(cells) == n
    assert [line for line in err.splitlines() if "value texts are left out" in line] == []
    lines = [line for line in err.splitlines() if "painted" in line]
    if len(vals) == n:
        assert lines == []
    else:
        assert lines == [f"korvanth: correlogram: {n - len(vals)} of {n} cells are too small to hold their value "
                         "texts even at 7 px and are painted in their values' colours instead, each value on its "
                         "cell's card; a larger width or height would show them"]
    if size:
        assert len(vals) == n


@pytest.fixture(scope="module")
def wine():
    from sklearn.datasets import load_wine
    d = load_wine()
    means = d.data.mean(axis=0)
    return [str(n) for n in d.feature_names], [[float(v / m * 50) for v, m in zip(row, means)]
                                               for row in d.data[:3]]


def test_radar_names_stay_inside_the_svg(wine):
    axes, series = wine
    table = json.loads(korvanth._params_json())
    cut = 0
    for variant in table["radar"]:
        svg, _ = call("radar", {"axes": axes, "series": series, "series_names": ["a", "b", "c"],
                                "variant": variant})
        width = float(svg.get("width"))
        for t in svg.iter(NS + "text"):
            whole = title_of(t) or shown_name(t)
            if whole not in axes:
                continue
            lo, hi = extent(t, lambda e: name_width(shown_name(e), 11, bold=True))
            assert 0 <= lo and hi <= width, (variant, shown_name(t), lo, hi)
            cut += assert_cut_names_read_as_cut(t, whole)
    assert cut > 0


@pytest.fixture(scope="module")
def gains():
    import plotly.data
    g = plotly.data.gapminder()
    a = g[g.year == 1952].set_index("country").lifeExp
    b = g[g.year == 2007].set_index("country").lifeExp
    top = (b - a).sort_values(ascending=False).head(12).index
    return [str(c) for c in top], [float(a[c]) for c in top], [float(b[c]) for c in top]


def test_slope_names_stay_inside_the_svg(gains):
    labels, left, right = gains
    table = json.loads(korvanth._params_json())
    for variant in table["slope"]:
        svg, _ = call("slope", {"labels": labels, "left": left, "right": right, "variant": variant})
        width = float(svg.get("width"))
        marks = {e.get("data-lbl") for e in svg.iter() if e.get("data-lbl")}
        sides = {}
        for t in svg.iter(NS + "text"):
            s = shown_name(t)
            name = s.split(" (")[0] if s.endswith(")") else s
            if not name or t.get("class") == "zk-ttl" or not any(m.startswith(name.rstrip(ELLIPSIS)) for m in labels):
                continue
            size = float(t.get("font-size"))
            lo, hi = extent(t, lambda e: name_width(name, size) + sum(NUM_EM.get(c, 0.65) for c in s[len(name):]) * size)
            assert -0.5 <= lo and hi <= width + 0.5, (variant, s, lo, hi)
            sides.setdefault((t.get("x"), t.get("text-anchor")), []).append(float(t.get("y")))
            if name.endswith(ELLIPSIS):
                assert any(m.startswith(name[:-1]) for m in marks), name
        assert "West Bank and " + " (" not in ET.tostring(svg, encoding="unicode")
        # the labels of one side stand a line apart, within the svg
        height = float(svg.get("height"))
        for ys in sides.values():
            ys.sort()
            assert all(b - a >= 11 for a, b in zip(ys, ys[1:])), (variant, ys)
            assert ys[0] >= 9 and ys[-1] <= height, (variant, ys)


def test_sunburst_names_cut_with_an_ellipsis():
    import plotly.data
    g = plotly.data.gapminder().query("year == 2007")
    labels, parents, values = ["World"], [""], [0]
    for cont, rows in g.groupby("continent"):
        labels.append(cont), parents.append("World"), values.append(0)
        for _, r in rows.iterrows():
            labels.append(r.country), parents.append(cont), values.append(float(r["pop"]))
    table = json.loads(korvanth._params_json())
    cut = 0
    for variant in table["sunburst"]:
        svg, _ = call("sunburst", {"labels": labels, "parents": parents, "values": values, "variant": variant})
        names = [t for t in svg.iter(NS + "text") if t.get("pointer-events") == "none"]
        for t in names:
            s = shown_name(t)
            if s in labels:
                continue
            assert s.endswith(ELLIPSIS) and any(l.startswith(s[:-1]) for l in labels), (variant, s)
            cut += 1
    assert cut > 0


# The name lists of the catalog's example calls; each distinct name becomes
# a long one, the same for every list it is in (parents still name their
# nodes).
NAME_KEYS = ("labels", "series_names", "categories", "axes", "parents", "x_labels", "col_labels", "facet_by",
             "color_groups", "color_labels", "cluster_labels", "subplot_titles", "x_categories", "y_categories",
             "secondary_labels", "categories2")
LONG_NAMES = {
    # 60 characters, each name told from the others by its first three
    "ascii": lambda k: (f"N{k:02d} Wide Mountain Observatory Station of the Northern Ridge")[:60],
    # 60 characters of two-byte letters but the first three
    "multibyte": lambda k: (f"Ж{k:02d} Łódź Ærøskøbing Ñandú Ölçü Ąžuolų Σαλονίκη Ђурђевак Ķēķava")[:60],
}


def long_named(payload, form):
    names = {}
    out = dict(payload)
    for key in NAME_KEYS:
        if isinstance(out.get(key), list) and all(isinstance(s, str) for s in out[key]):
            out[key] = [s and names.setdefault(s, LONG_NAMES[form](len(names))) for s in out[key]]
    return out, list(names.values())


def name_rows():
    rows = []
    for family, variant in catalog_kit.rows():
        if family in catalog_kit.SCRIPT_DRAWN:
            continue
        call_name, payload = catalog_kit.demo_call(family, variant)
        if any(isinstance(payload.get(k), list) for k in NAME_KEYS):
            rows.append((family, variant))
    return rows


def bare_cut(shown, whole):
    """Where a text starts as `whole` does but stops short of it without the
    ellipsis: the start it shows, else None."""
    n = 0
    while n < min(len(shown), len(whole)) and shown[n] == whole[n]:
        n += 1
    if n < 3 or n == len(whole) or shown[n:n + 1] == ELLIPSIS:
        return None
    return shown[:n] if n == len(shown) or not shown[n].isalnum() else None


@pytest.mark.parametrize("form", sorted(LONG_NAMES))
@pytest.mark.parametrize("family,variant", name_rows())
def test_long_names_show_whole_or_cut_with_an_ellipsis(family, variant, form):
    import html
    call_name, payload = catalog_kit.demo_call(family, variant)
    payload, names = long_named(catalog_kit.payload_with_variant(family, variant, payload), form)
    page, _ = catalog_kit.render(call_name, payload)
    if "<svg" not in page:
        pytest.skip("no svg page")
    svg = ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])
    whole_page = html.unescape(page)
    kept = [w for w in names if w in whole_page or json.dumps(w)[1:-1] in page]
    hidden = {id(e) for g in svg.iter() if "display:none" in (g.get("style") or "") for e in g.iter()}
    shown = 0
    for t in svg.iter(NS + "text"):
        s = "".join(t.itertext()) if title_of(t) is None else shown_name(t)
        for whole in names:
            if not s.startswith(whole[:3]):
                continue
            shown += 1
            assert bare_cut(s, whole) is None, (s, whole)
            # where the page names its marks in their cards (or a title), a
            # name shown cut is held whole there too; a tick or a hidden
            # legend entry has no card of its own
            if kept and s != whole and t.get("class") not in ("zk-xt", "zk-yt") and id(t) not in hidden:
                assert whole in kept, (s, whole)
    if not shown:
        pytest.skip("the row shows none of its names")


DENDRO_CASES = {
    # (labels changed, page width): the demo's names all fit as they are
    "demo": ({}, None),
    "one long name": ({3: LONG_NAMES["ascii"](3)}, None),
    "one long multibyte name": ({1: LONG_NAMES["multibyte"](1)}, None),
    "a narrow page": ({0: "Kristiansund", 5: "Villafranca del Bierzo"}, 300),
}


@pytest.mark.parametrize("case", sorted(DENDRO_CASES))
@pytest.mark.parametrize("variant", sorted(json.loads(korvanth._params_json())["dendrogram"]))
def test_dendrogram_leaf_names_fit_apart_inside_the_svg(variant, case):
    changed, width = DENDRO_CASES[case]
    _, payload = catalog_kit.demo_call("dendrogram", variant)
    payload = dict(payload, variant=variant)
    labels = [changed.get(i, s) for i, s in enumerate(payload["labels"])]
    payload["labels"] = labels
    if width:
        payload["width"] = width
    svg, _ = call("dendrogram", payload)
    w = float(svg.get("width"))
    rows = {}
    names = 0
    for t in svg.iter(NS + "text"):
        s, whole = shown_name(t), title_of(t) or shown_name(t)
        if whole not in labels:
            continue
        names += 1
        if s != whole:
            assert s.endswith(ELLIPSIS) and whole.startswith(s[:-1]) and len(s) > 1, (s, whole)
        lo, hi = extent(t, lambda e: name_width(s, float(e.get("font-size"))))
        assert -0.5 <= lo and hi <= w + 0.5, (variant, s, lo, hi)
        rows.setdefault(t.get("y"), []).append((lo, hi, s))
    # the demo's names ("Porto", "Bergen") are shown whole, the compact
    # form's groups hiding theirs; names on one line keep apart
    if case == "demo":
        assert names == (0 if variant == "compact" else len(labels))
        assert all(s in labels for row in rows.values() for _, _, s in row)
    for row in rows.values():
        row.sort()
        assert all(a[1] <= b[0] for a, b in zip(row, row[1:])), (variant, row)
