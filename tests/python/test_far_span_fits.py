"""Fitted curves, residuals and colour scales over data centred and
stretched to +-1.7e308 (a span past the largest double): the fit lines,
residual points and cell colours stand where the centred data put them, and
every number the page writes reads as a number. In this module and in both
earlier builds (for the families they have)."""
import json
import math
import re

import pytest

import catalog_kit
import earlier_kit
import korvanth
from pagekit import NS, svg_of
from test_value_spans import pair

TABLE = json.loads(korvanth._params_json())
BAD_TEXT = re.compile(r"nan|inf|2147483647|18446744073709551", re.I)
FIT = re.compile(r'stroke-dasharray="6,4"[^>]*d="([^"]*)"')


def example(family, variant, **extra):
    payload = catalog_kit.payload_with_variant(family, variant, catalog_kit.payload_of(TABLE[family][variant]))
    payload.update(extra)
    return pair(payload, "stretched")


def mark_centres(root):
    out = {}
    for g in root.iter():
        if g.get("data-idx") is None:
            continue
        for e in g.iter():
            if e.get("cx") is not None:
                out[g.get("data-idx")] = (float(e.get("cx")), float(e.get("cy")))
                break
            if e.get("d"):
                nums = [float(t) for t in re.findall(r"-?\d+(?:\.\d+)?", e.get("d"))]
                out[g.get("data-idx")] = (sum(nums[0::2]) / len(nums[0::2]), sum(nums[1::2]) / len(nums[1::2]))
                break
    return out


def affine(a, b):
    """The map per axis that takes the centred page's marks onto the
    stretched page's (their padded ends differ by where the double range
    stops them): from the two marks farthest apart."""
    maps = []
    for axis in (0, 1):
        lo = min(a, key=lambda k: a[k][axis])
        hi = max(a, key=lambda k: a[k][axis])
        d = a[hi][axis] - a[lo][axis]
        s = (b[hi][axis] - b[lo][axis]) / d if d else 1.0
        maps.append((s, b[lo][axis] - a[lo][axis] * s))
    forward = lambda p: (p[0] * maps[0][0] + maps[0][1], p[1] * maps[1][0] + maps[1][1])  # noqa: E731
    forward.back = lambda q: ((q[0] - maps[0][1]) / maps[0][0], (q[1] - maps[1][1]) / maps[1][0])
    return forward


def y_along(path, x):
    """The y of a polyline (points in x order) at x, None outside it."""
    for (x0, y0), (x1, y1) in zip(path, path[1:]):
        if x0 <= x <= x1 and x1 > x0:
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0)
    return None


def page_texts(page):
    return ["".join(t.itertext()) for t in svg_of(page).iter(NS + "text")]


FITS = [("regression", "linear"), ("regression", "quadratic"), ("residual", "linear"), ("residual", "quadratic")]


@pytest.mark.parametrize("variant,kind", FITS)
def test_fits_of_stretched_points_stand_where_the_centred_ones_do(variant, kind):
    ref, big = example("scatter", variant, regression_type=kind)
    a_page, b_page = catalog_kit.render("scatter", ref)[0], catalog_kit.render("scatter", big)[0]
    a, b = mark_centres(svg_of(a_page)), mark_centres(svg_of(b_page))
    # every point drawn (a residual past the largest double is one too)
    assert sorted(b) == sorted(a) and a
    move = affine(a, b)
    for k in a:
        got, want = b[k], move(a[k])
        assert abs(got[0] - want[0]) <= 2.5 and abs(got[1] - want[1]) <= 2.5, (k, got, want)
    # the fit line follows its points: no end saturated off the page
    for da, db in zip(FIT.findall(a_page), FIT.findall(b_page)):
        pa = [tuple(map(float, p)) for p in re.findall(r"(-?\d+) (-?\d+)", da)]
        pb = [tuple(map(float, p)) for p in re.findall(r"(-?\d+) (-?\d+)", db)]
        assert len(pa) == len(pb) > 1
        # each point of the stretched line, read back onto the centred page,
        # lies on the centred line
        on = 0
        for q in pb:
            p = move.back(q)
            want = y_along(pa, p[0])
            if want is not None:
                on += 1
                assert abs(p[1] - want) <= 3, (q, p, want)
        assert on >= len(pb) * 0.8
    assert len(FIT.findall(a_page)) == len(FIT.findall(b_page))
    assert not any(BAD_TEXT.search(t) for t in page_texts(b_page)), page_texts(b_page)


# (rows of a scatter matrix with a fit whose end passes the largest double)
B = 1.7e308
SPLOM_ROWS = [[-B, -B, 0.0], [B, B * 0.2, 1.0], [0.0, B, 2.0], [B * 0.5, B, 3.0]]


@pytest.mark.parametrize("scale", [1.0, 1 / B], ids=["stretched", "unit"])
def test_splom_fit_ends_stay_on_the_page(scale):
    rows = [[v * scale for v in r] for r in SPLOM_ROWS]
    page = catalog_kit.render("splom", {"series": rows, "axes": ["a", "b", "c"], "variant": "regression"})[0]
    root = svg_of(page)
    H = float(root.get("height"))
    lines = [e for e in root.iter(NS + "line") if e.get("stroke-width") == "1.6"]
    assert len(lines) == 6
    for e in lines:
        for k in ("y1", "y2"):
            assert -H <= float(e.get(k)) <= 2 * H, (k, e.attrib)


def cell_fills(page):
    return [e.get("fill") for e in svg_of(page).iter() if e.get("data-idx") is not None and e.get("fill")]


def bar_numbers(page):
    """The colour bar's value texts (right of the plot), read back."""
    out = []
    for t in svg_of(page).iter(NS + "text"):
        s = "".join(t.itertext())
        if t.get("text-anchor") == "start" and re.fullmatch(r"-?\d+(\.\d+)?(e-?\d+)?[kMBT]?", s):
            out.append(s)
    return out


HEATMAP_ROWS = [v for v in TABLE["heatmap"] if v not in ("categorical", "log")]


@pytest.mark.parametrize("variant", HEATMAP_ROWS)
def test_stretched_heatmap_colours_its_cells_as_centred(variant):
    # whole numbers name categories and a log scale is no linear one
    ref, big = example("heatmap", variant)
    a_page, b_page = catalog_kit.render("heatmap", ref)[0], catalog_kit.render("heatmap", big)[0]
    a, b = cell_fills(a_page), cell_fills(b_page)
    assert len(a) == len(b) and a
    same = sum(x == y for x, y in zip(a, b))
    assert same >= 0.9 * len(a) and len(set(b)) >= 0.9 * len(set(a)), (variant, len(set(a)), len(set(b)))
    texts = bar_numbers(b_page)
    # the bar's values read apart ("0.00" five times was one colour's worth)
    assert len(set(texts)) == len(texts), texts
    assert not any(BAD_TEXT.search(t) for t in page_texts(b_page))


EARLIER = r"""
import json
import catalog_kit, korvanth
cases = json.loads(%s)
table = json.loads(korvanth._params_json())
print(json.dumps({k: [catalog_kit.render(f, p)[0] for p in ps] for k, (f, ps) in cases.items()
                  if k.split("/")[1] in table.get(f, {})}))
"""


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_the_earlier_files_keep_fits_and_colours_on_stretched_data(which):
    cases = {f"scatter/{v}/{k}": ("scatter", example("scatter", v, regression_type=k)) for v, k in FITS}
    cases.update({f"heatmap/{v}": ("heatmap", example("heatmap", v)) for v in HEATMAP_ROWS})
    got = earlier_kit.run_json(EARLIER % repr(json.dumps(cases)), which)
    assert any(k.startswith("scatter/") for k in got) and any(k.startswith("heatmap/") for k in got)
    for key, (a_page, b_page) in got.items():
        if key.startswith("scatter/"):
            a, b = mark_centres(svg_of(a_page)), mark_centres(svg_of(b_page))
            assert sorted(a) == sorted(b), key
            for d in FIT.findall(b_page):
                assert all(abs(float(v)) < 1e4 for v in re.findall(r"-?\d+", d)), (key, d[:200])
        else:
            a, b = cell_fills(a_page), cell_fills(b_page)
            assert sum(x == y for x, y in zip(a, b)) >= 0.9 * len(a), key
        assert not any(BAD_TEXT.search(t) for t in page_texts(b_page)), key


SLOPE = r"""
import json
import catalog_kit
cases = json.loads(%s)
print(json.dumps([catalog_kit.render("slope", p)[0] for p in cases]))
"""
SLOPE_ROWS = {
    # changes past the largest double, both ways, beside one of 1
    "across": ([-B, 0.0, B], [B, 1.0, -B]),
    "one across": ([-B, 2.0, 5.0], [B * 0.5, 7.0, -1.0]),
    "ordinary": ([1.0, 4.0, 2.0], [3.0, 1.0, 2.5]),
}


@pytest.mark.parametrize("which", ["current", *earlier_kit.FILES])
def test_diverging_slope_bars_measure_changes_past_the_largest_double(which):
    from decimal import Decimal
    cases = [{"labels": ["a", "b", "c"], "left": lv, "right": rv, "variant": "diverging", "show_text": True}
             for lv, rv in SLOPE_ROWS.values()]
    pages = ([catalog_kit.render("slope", p)[0] for p in cases] if which == "current"
             else earlier_kit.run_json(SLOPE % repr(json.dumps(cases)), which))
    for (lv, rv), page in zip(SLOPE_ROWS.values(), pages):
        root = svg_of(page)
        W = float(root.get("width"))
        bars = {int(e.get("data-idx")): e for e in root.iter(NS + "rect") if e.get("data-idx") is not None}
        changes = [Decimal(r) - Decimal(v) for v, r in zip(lv, rv)]
        top = max(abs(c) for c in changes)
        widest = max(float(e.get("width")) for e in bars.values())
        for i, e in bars.items():
            x, w = float(e.get("x")), float(e.get("width"))
            assert 0 <= x and x + w <= W, (i, e.attrib)
            # each bar as long as its change against the largest
            assert abs(w - max(float(abs(changes[i]) / top) * widest, 1)) <= 1.5, (i, w, widest)
        # the changes read back within their three digits, signed
        texts = [t for t in page_texts(page) if re.fullmatch(r"[+-]\d+(\.\d+)?(e\d+)?", t)]
        assert len(texts) == 3, texts
        for t, c in zip(texts, changes):
            assert abs(Decimal(t) - c) <= abs(c) * Decimal("0.006"), (t, c)
        assert not any(BAD_TEXT.search(t) for t in page_texts(page))


@pytest.mark.parametrize("scale", [1.0, B / 10], ids=["unit", "near the largest double"])
def test_a_logistic_fit_of_far_x_draws_its_curve(scale):
    # 0/1 outcomes that overlap, on x centred at 0: the fit's slope is the
    # unit one's over the scale, and no coefficient reads NaN
    x = [v * scale for v in (-9, -7, -5, -4, -2, -1, 0, 1, 2, 4, 5, 7, 9)]
    y = [0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1]
    page, err = catalog_kit.render("scatter", {"x": x, "y": y, "variant": "regression", "regression_type": "logistic"})
    eq = re.findall(r"p = \u03c3\(([^ ]+) \+ ([^ ]+)x\)", page)
    assert len(eq) == 1 and not any(BAD_TEXT.search(t) for t in page_texts(page)), eq
    intercept, slope = map(float, eq[0])
    unit = re.findall(r"p = \u03c3\(([^ ]+) \+ ([^ ]+)x\)",
                      catalog_kit.render("scatter", {"x": [v / scale for v in x], "y": y, "variant": "regression",
                                                     "regression_type": "logistic"})[0])
    assert abs(intercept - float(unit[0][0])) <= 0.002 and math.isclose(slope * scale, float(unit[0][1]), rel_tol=0.01)
    paths = FIT.findall(page) or re.findall(r'stroke-dasharray="6,4"[^>]*d="([^"]*)"', page)
    assert paths and all(abs(float(v)) < 1e4 for v in re.findall(r"-?\d+(?:\.\d+)?", paths[0]))
