"""Point charts past their budget draw a sample of their points from the
whole request: the points at each end of every axis and of the size scale
are kept, each group's first point with them, so the ticks, the size scale,
the key and every group's number and colour are the whole data's, read
back here against numpy of the payload. The page and stderr say how many
points were drawn of how many.

Each case is made when it is drawn, its request and pages kept on disk and
read back one at a time, in both builds; its leading points differ from
the whole (x sorted, the largest size last, the least y late, groups first
seen late, a missing x)."""
import json
import math
import re
from concurrent.futures import ThreadPoolExecutor
from functools import partial

import numpy as np
import pytest

import far_growth_kit
from test_thinned_pages import (BUILDS, check_whole_pairs, check_whole_values, default_palette, draw_written, elements, number,
                                page_note, thinned_lines, unescape)

N = 100_000
MIN_R, MAX_R = 4.0, 40.0


def places(n=N, groups=None, **extra):
    """Bubbles along a sorted x, the least y late, the largest size last and
    one x missing; `groups` names each point's group, those first seen late."""
    x = [float(i) for i in range(n)]
    y = [float((i * 7919) % 1000) for i in range(n)]
    sizes = [1.0 + i % 50 for i in range(n)]
    sizes[-1] = 5000.0
    y[n - n // 5] = -3000.0
    x[5] = None
    out = {"x": x, "y": y, "sizes": sizes, "labels": [f"b{i}" for i in range(n)], **extra}
    if groups:
        out["categories"] = [groups(i, n) for i in range(n)]
    return out


def sorted_groups(i, n):
    return f"g{i * 12 // n}"


def many_groups(i, n):
    """More groups than a sample can keep the first point of, first seen late."""
    return f"g{(n - 1 - i) * 7919 % 20_000}"


def split_cells(n=N, groups=2):
    sizes = [1.0 + i % 50 for i in range(n)]
    sizes[-1] = 5000.0
    return {"variant": "split", "sizes": sizes, "categories": [f"s{i * 2 // n}" if groups == 2 else f"s{(n - 1 - i) * 7919 % groups}" for i in range(n)],
            "x_categories": [f"c{i * 30 // n}" for i in range(n)], "y_categories": [f"r{i * 7 // n}" for i in range(n)]}


def present(payload):
    """The points a bubble is drawn for: x, y and size all present."""
    n = min(len(payload["x"]), len(payload["y"]), len(payload["sizes"]))
    return [i for i in range(n) if all(v is not None and math.isfinite(v)
                                       for v in (payload["x"][i], payload["y"][i], payload["sizes"][i]))]


def tick_ends(page, cls):
    t = [number(s) for s in re.findall(rf'class="{cls}">([^<]*)<', page)]
    return t[0], t[-1]


def check_span(page, cls, values):
    """The axis spans the whole values, padded by 8 % of their range."""
    lo, hi = float(np.min(values)), float(np.max(values))
    pad = 0.08 * (hi - lo)
    first, last = tick_ends(page, cls)
    assert math.isclose(first, lo - pad, abs_tol=0.01 * (hi - lo)), (first, lo - pad)
    assert math.isclose(last, hi + pad, abs_tol=0.01 * (hi - lo)), (last, hi + pad)


def first_seen(names):
    out = {}
    for g in names:
        out.setdefault(g, len(out))
    return out


def key_names(page):
    """The key's names at the page's right, top to bottom."""
    return [unescape(t) for t in re.findall(r'<text x="786" y="\d+" font-family="Arial,sans-serif" font-size="10" '
                                            r'fill="#374151">([^<]*)</text>', page)]


def check_key(page, shown, whole):
    """A key names the whole's groups in the order first seen: a key too
    long for its column its first and "+N more" for the rest; one written
    hidden (the current build's) those the page draws."""
    order = iter(whole)
    assert all(name in order for name in shown), shown[:3]
    if 'data-legend="1" style="display:none"' not in page:
        more = [int(m) for m in re.findall(r'class="zk-leg-more">\+(\d+) more<', page)]
        assert len(shown) + sum(more) == len(whole), (shown[:3], more, len(whole))


def check_colours(page, marks, whole):
    """Each mark in its group's colour by the group's place in the whole,
    its data-series the key entry it is toggled by."""
    palette = default_palette()
    key = re.findall(r'<g data-legend="1"([^>]*) data-series="(\d+)"><rect [^>]*/><text [^>]*>([^<]*)</text>', page)
    entries = {unescape(name): series for _, series, name in key}
    every = any("display:none" in attrs for attrs, *_ in key)
    for m in marks:
        name = unescape(m["data-lbl"])
        assert m["fill"] == palette[whole[name] % len(palette)], m
        assert entries.get(name, None if every else m["data-series"]) == m["data-series"], m


def check_bubbles(payload, page):
    at = present(payload)
    x = np.array([payload["x"][i] for i in at])
    y = np.array([payload["y"][i] for i in at])
    marks = elements(page, "circle", "data-idx=")
    # the size scale's ends: the least size and the largest, the last point's
    radii = [float(m["r"]) for m in marks]
    assert (min(radii), max(radii)) == (MIN_R, MAX_R), (min(radii), max(radii))
    check_span(page, "zk-xt", x)
    check_span(page, "zk-yt", y)
    drawn_y = np.array([float(m["data-y"]) for m in marks])
    assert (drawn_y.min(), drawn_y.max()) == (y.min(), y.max())
    check_whole_values(list(y), page)
    check_whole_pairs(x, y, page)
    variant = payload.get("variant")
    if "categories" in payload and variant in ("categorical", "outlined"):
        check_key(page, key_names(page), list(first_seen(payload["categories"][i] for i in range(len(payload["sizes"])))))
    if "categories" in payload and variant == "categorical":
        check_colours(page, marks, first_seen(payload["categories"]))
    if "categories" in payload and variant in ("deluxe", "plasma"):
        # a bubble keeps its group's number and colour on the whole page
        whole = first_seen(payload["categories"])
        palette = default_palette()
        for m in marks:
            k = whole[unescape(m["data-lbl"])]
            assert (int(m["data-series"]), m["fill"]) == (k, palette[k % len(palette)]), m
    if variant == "gradient":
        # the colour scale's ends: the least and the greatest colour value
        fills = {m["fill"] for m in marks}
        assert {"#636efa", "#f43f5e"} <= fills
    return len(marks), len(at)


def check_split(payload, page):
    halves = elements(page, "path", "data-v=")
    sizes = np.array(payload["sizes"], dtype=float)
    assert max(float(h["data-v"]) for h in halves) == sizes.max()
    # every column, row and group of the whole grid, in the order first seen
    assert {h["data-c"] for h in halves} == set(payload["x_categories"])
    assert {h["data-r"] for h in halves} == set(payload["y_categories"])
    legend = re.findall(r'<text x="798" y="\d+" font-family="Arial,sans-serif" font-size="11" fill="#374151">([^<]*)<',
                        page)
    check_key(page, legend, list(first_seen(payload["categories"])))
    check_whole_values(list(sizes), page)
    return len(halves), len(sizes)


def scattered(variant, n=N, grouping=sorted_groups, **extra):
    """Points along a sorted x, the least y late, one x missing, their
    categories and styles first seen late, the largest colour value last."""
    x = [float(i) for i in range(n)]
    y = [float((i * 7919) % 1000) for i in range(n)]
    y[n - n // 5] = -3000.0
    x[5] = None
    colours = [float(i % 100) for i in range(n)]
    colours[-1] = 1e4
    groups = [grouping(i, n) for i in range(n)]
    out = {"variant": variant, "x": x, "y": y, "labels": [f"p{i}" for i in range(n)], **extra}
    out["color_groups" if out.pop("by_colour_groups", False) else "categories"] = groups
    if variant in ("continuous_hue", "sized", "gradient"):
        out["color_values"] = colours
    if variant == "dual_style":
        out["categories2"] = [f"s{i * 5 // n}" for i in range(n)]
    return out


def points_present(payload):
    n = min(len(payload["x"]), len(payload["y"]))
    return [i for i in range(n) if payload["x"][i] is not None and payload["y"][i] is not None]


def texts_with(page, attrs_text):
    return [unescape(t) for t in re.findall(rf'<text {attrs_text}>([^<]*)</text>', page)]


def check_unnamed(payload, marks):
    """Points the payload names not are named by their place in the whole
    request, as the whole page's cards name them (x is that place)."""
    if payload.get("labels"):
        return
    wrong = [m for m in marks if m.get("data-lbl") != f"Point {int(float(m['data-x'])) + 1}"]
    assert not wrong, wrong[:3]


def check_points(payload, page):
    at = points_present(payload)
    x = np.array([payload["x"][i] for i in at])
    y = np.array([payload["y"][i] for i in at])
    variant = payload["variant"]
    marks = [m for m in elements(page, "(?:g|circle)", "data-idx=") if "data-x" in m]
    got_x = np.array([float(m["data-x"]) for m in marks])
    got_y = np.array([float(m["data-y"]) for m in marks])
    assert (got_x.min(), got_x.max(), got_y.min(), got_y.max()) == (x.min(), x.max(), y.min(), y.max())
    check_unnamed(payload, marks)
    if variant != "facet":
        for cls, v in (("zk-xt", x), ("zk-yt", y)):
            first, last = tick_ends(page, cls)
            span = v.max() - v.min()
            assert v.min() - 0.12 * span <= first <= v.min() and v.max() <= last <= v.max() + 0.12 * span, (cls, first, last)
    check_whole_values(list(y), page)
    check_whole_pairs(x, y, page)
    named = payload.get("categories") or payload["color_groups"]
    groups = list(first_seen(named))
    keys = {"categorical": 'x="786" y="\\d+" font-family="Arial,sans-serif" font-size="10" fill="#374151"',
            "symbols": 'x="772" y="\\d+" font-family="Arial,sans-serif" font-size="11" fill="#1a202c"',
            "facet": 'x="\\d+" y="\\d+" text-anchor="middle" font-family="-apple-system,Arial,sans-serif" '
                     'font-size="11" font-weight="700" fill="#374151"',
            "dual_style": 'x="762" y="\\d+" font-family="Arial,sans-serif" font-size="11" fill="#1a202c"'}
    if variant in keys:
        # every category of the whole, in the order first seen (the dual
        # style's key then its styles)
        want = groups + (list(first_seen(payload["categories2"])) if variant == "dual_style" else [])
        shown = texts_with(page, keys[variant])
        more = [int(m) for m in re.findall(r'class="zk-leg-more">\+(\d+) more<', page)]
        # a key too long for its column names its first entries and counts the rest
        check_key(page, shown, want)
    if variant == "categorical":
        # each point in its category's colour by the category's place in the
        # whole, its key entry (written hidden) the one its marks toggle
        whole, palette = first_seen(named), default_palette()
        fills = re.findall(r'<g data-idx="\d+" data-series="(\d+)"[^>]* data-lbl="([^"]*)"><circle [^>]*fill="([^"]+)"', page)
        assert len(fills) == len(marks)
        check_colours(page, [{"data-series": series, "data-lbl": name, "fill": fill} for series, name, fill in fills],
                      whole)
    if variant in ("continuous_hue", "sized"):
        # the colour bar's or the size key's ends: the least and the greatest colour value
        c = np.array(payload["color_values"])
        shown = [number(t) for t in texts_with(page, 'x="8[25]2" y="\\d+" font-family="Arial,sans-serif" '
                                                     'font-size="1[01]" fill="#(?:6b7280|1a202c)"')]
        assert (min(shown), max(shown)) == (c.min(), c.max()), shown
    return len(marks), len(at)


def trending(variant, n=N):
    """Points rising along a sorted x, the last fifth falling away, so a fit
    of the leading points is not the whole's."""
    x = [float(i) for i in range(n)]
    y = [0.01 * i + (i * 7919) % 1000 - (3.0 * (i - 0.8 * n) if i > 0.8 * n else 0.0) for i in range(n)]
    x[5] = None
    return {"variant": variant, "x": x, "y": y}


def check_fit(payload, page):
    at = points_present(payload)
    x = np.array([payload["x"][i] for i in at])
    y = np.array([payload["y"][i] for i in at])
    slope, intercept = np.polyfit(x, y, 1)
    marks = elements(page, "g", "data-idx=")
    check_unnamed(payload, marks)
    if payload["variant"] == "regression":
        eq = re.search(r'monospace[^>]*>y = (-?[\d.]+)x \+ (-?[\d.]+)   R\u00b2 = ([\d.]+)<', page)
        r2 = 1 - np.sum((y - (slope * x + intercept)) ** 2) / np.sum((y - y.mean()) ** 2)
        assert [float(v) for v in eq.groups()] == [round(slope, 3), round(intercept, 3), round(r2, 3)], eq.groups()
        check_span(page, "zk-yt", y)
        check_whole_values(list(y), page)
        check_whole_pairs(x, y, page)
    else:
        # the residual axis holds the whole fit's largest residual, padded by 9 % of its span
        m = float(np.max(np.abs(y - (slope * x + intercept))))
        first, last = tick_ends(page, "zk-yt")
        assert math.isclose(first, -1.18 * m, rel_tol=0.001) and math.isclose(last, 1.18 * m, rel_tol=0.001), (first, m)
    first, last = tick_ends(page, "zk-xt")
    assert first <= x.min() and last >= x.max(), (first, last)
    return len(marks), len(at)


def wide(n=20_000, k=20):
    """Series over one sorted x, the greatest value last, the least late."""
    series = [[float((i * 7919 + j) % 1000) for i in range(n)] for j in range(k)]
    series[-1][-1] = 1e5
    series[0][n - n // 5] = -3000.0
    return {"variant": "wide_form", "x": [float(i) for i in range(n)], "series": series,
            "series_names": [f"S{j}" for j in range(k)]}


def check_series_points(payload, page):
    x = np.array(payload["x"])
    values = np.array(payload["series"])
    marks = elements(page, "g", "data-idx=")
    for cls, v in (("zk-xt", x), ("zk-yt", values)):
        first, last = tick_ends(page, cls)
        span = v.max() - v.min()
        assert v.min() - 0.12 * span <= first <= v.min() and v.max() <= last <= v.max() + 0.12 * span, (cls, first, last)
    got = np.array([float(m["data-y"]) for m in marks])
    assert (got.min(), got.max()) == (values.min(), values.max())
    check_whole_values(list(values.ravel()), page)
    return len({m["data-x"] for m in marks}), len(x)


CASES = [(f"bubble/{v}", "bubble", partial(places, variant=v, **extra), check_bubbles, "bubbles")
         for v, extra in [("basic", {}), ("categorical", {"groups": sorted_groups}), ("labeled", {}),
                          ("negative", {}), ("outlined", {"groups": sorted_groups}),
                          ("deluxe", {"groups": sorted_groups}), ("plasma", {"groups": sorted_groups}),
                          ("gradient", {})]] + [
    ("bubble/gradient colour values", "bubble",
     partial(places, variant="gradient", color_values=[float(i) for i in range(N)]), check_bubbles, "bubbles"),
    ("bubble/split", "bubble", split_cells, check_split, "bubbles"),
] + [(f"bubble/{v} many groups", "bubble", partial(places, variant=v, groups=many_groups), check_bubbles, "bubbles")
     for v in ("categorical", "outlined")] + [
    ("bubble/split many groups", "bubble", partial(split_cells, groups=20_000), check_split, "bubbles"),
    ("bubble/categorical 10^6", "bubble", partial(places, 1_000_000, groups=sorted_groups, variant="categorical"),
     check_bubbles, "bubbles"),
    ("scatter/wide_form", "scatter", wide, check_series_points, "points"),
    ("scatter/categorical 10^6", "scatter", partial(scattered, "categorical", 1_000_000), check_points, "points"),
] + [(f"scatter/{v}", "scatter", partial(trending, v), check_fit, "points") for v in ("regression", "residual")] + [
    (f"scatter/{v}", "scatter", partial(scattered, v), check_points, "points")
     for v in ("categorical", "labeled", "facet", "symbols", "dual_style", "continuous_hue", "sized", "rug",
               "gradient")] + [
    ("scatter/categorical by color_groups", "scatter", partial(scattered, "categorical", by_colour_groups=True),
     check_points, "points"),
] + [(f"scatter/{v} many groups", "scatter", partial(scattered, v, grouping=many_groups), check_points, "points")
     for v in ("categorical", "symbols", "dual_style")] + [(f"scatter/{v} unnamed", "scatter", partial(scattered, v, labels=[]), check_points, "points")
     for v in ("continuous_hue", "sized", "rug", "gradient")]
KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]


@pytest.fixture(scope="module")
def rows():
    return {build: set(far_growth_kit.rows(where)) for build, where in BUILDS.items()}


@pytest.fixture(scope="module")
def drawn(tmp_path_factory):
    """Each case's request made once and written, drawn in each build; the
    requests and pages stay on disk."""
    where = tmp_path_factory.mktemp("points")

    def one(at):
        _, call, make, *_ = CASES[at]
        path = where / f"{at}.json"
        path.write_text(json.dumps(make()))
        return {build: draw_written(call, build, path, f"{path}.{build}.html") | {"path": path} for build in BUILDS}

    with ThreadPoolExecutor(max_workers=4) as pool:
        every = list(pool.map(one, range(len(CASES))))
    return {(name, build): every[at][build] for at, (name, *_) in enumerate(CASES) for build in BUILDS}


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_thinned_point_page_keeps_the_whole_datas_spans_scales_and_groups(drawn, rows, name, build):
    _, call, _, check, items = next(c for c in CASES if c[0] == name)
    out = drawn[(name, build)]
    text = out["path"].read_text()
    payload = json.loads(text)
    if (call, payload.get("variant", "basic")) not in rows[build]:
        pytest.skip(f"the {build} build has no {call} variant {payload.get('variant')!r}")
    page, err = open(out["page_path"]).read(), out["err"]
    assert far_growth_kit.verdict(far_growth_kit.facts(text, page, err)) is None
    del text
    assert "draws its first" not in err, err[-600:]
    own, total = check(payload, page)
    said = [(int(k), int(n)) for _, k, n, what, _, _ in thinned_lines(err) if what == items]
    assert said == [(own, total)], err[-600:]
    assert own < total
    note = page_note(page)
    assert f"{own:,} of {total:,} {items} drawn" in note, note
