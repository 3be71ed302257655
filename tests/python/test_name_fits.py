"""Value texts and names on real data: correlogram values that fit their
cells or are left out with one line; radar, slope and sunburst names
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


def name_width(s, px):
    """The bound the pages fit names by: three quarters of an em a character,
    a whole em for wide ones."""
    return sum(1.0 if ord(c) >= 0x1000 else 0.75 for c in s) * px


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
def test_correlogram_values_fit_their_cells_or_are_left_out_with_one_line(cancer, variant, asked, size):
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
        px = float(t.get("style", "font-size:12px").split(":")[1].rstrip("px"))
        assert px >= 7 and sum(VAL_EM.get(c, 0.78) for c in t.text) * px <= pitch, (t.text, px, pitch)
    n = asked(len(labels))
    lines = [line for line in err.splitlines() if "value texts are left out" in line]
    if len(vals) == n:
        assert lines == []
    else:
        assert lines == [f"korvanth: correlogram: {n - len(vals)} of {n} value texts are left out, their cells too "
                         "small to hold them even at 7 px; a larger width or height would show them"]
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
            lo, hi = extent(t, lambda e: name_width(shown_name(e), 11))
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
