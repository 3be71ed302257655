"""Charts of many axes past their budget (parallel coordinates, scatter
matrices) draw a sample of their axes (the first, the last, an even stride
between) and of their lines or rows (those at each drawn axis's least and
greatest value kept), from the whole request: every axis span, range text,
coefficient and fit is the whole data's, read back here against numpy and
pandas of the payload, and every value a mark carries is its own line's.
The page and stderr say how many of each were drawn.

Each case is made when it is drawn, its request and pages kept on disk, in
both builds (the earlier build has no scatter matrix); its leading items
differ from the whole (values rising along the lines or rows, one large
item last, missing values, an axis's least value late)."""
import html
import json
import math
import re
from concurrent.futures import ThreadPoolExecutor
from functools import partial

import numpy as np
import pandas as pd
import pytest

import far_growth_kit
from test_thinned_pages import BUILDS, draw_written, elements, page_note, thinned_lines


def many_lines(variant, lines, axes):
    """Lines over many axes, rising along them with a wobble, the last
    line's last value large, an axis's least value late, values missing on
    axis 5; the highlighted line and the colour axis far from the front,
    groups first seen late."""
    v = [[float(i * (1 + k % 3) + (i * 7919 + k) % 13) for k in range(axes)] for i in range(lines)]
    v[-1][-1] = 1e6
    v[lines - lines // 5][2] = -5000.0
    for i in range(3, lines, 97):
        v[i][5] = None
    return {"variant": variant, "axes": [f"a{k}" for k in range(axes)], "series": v,
            "series_names": [f"L{i}" for i in range(lines)], "highlight_index": lines - 2,
            "category_indices": [i * 6 // lines for i in range(lines)], "color_axis": 7}


def whole(payload):
    return np.array([[np.nan if x is None else x for x in row] for row in payload["series"]], dtype=float)


def card_names(page, key):
    return json.loads(html.unescape(re.search(rf'{key}="([^"]*)"', page).group(1)))


def check_parallel(payload, page):
    v = whole(payload)
    lo, hi = np.nanmin(v, axis=0), np.nanmax(v, axis=0)
    axes = [int(a[1:]) for a in card_names(page, "data-names")]
    lines = [int(s[1:]) for s in card_names(page, "data-series-names")]
    assert axes[0] == 0 and axes[-1] == v.shape[1] - 1, axes[:3] + axes[-3:]
    top, bottom = map(float, re.search(r'<line x1="50" y1="(\d+)" x2="50" y2="(\d+)"', page).groups())
    seen = {k: set() for k in axes}
    for m in elements(page, "polyline", "data-pts="):
        s, a = map(int, m["data-card"].split(","))
        values = [float(x) for x in m["data-pts"].split(",")]
        ys = [float(p.split(",")[1]) for p in m["points"].split()]
        assert len(values) == len(ys)
        for j, (got, y) in enumerate(zip(values, ys)):
            k = axes[a + j]
            # its own line's value, placed on the whole's span of its axis
            assert got == round(v[lines[s], k], 2), (lines[s], k, got)
            assert abs(y - (bottom - (got - lo[k]) / (hi[k] - lo[k]) * (bottom - top))) <= 0.011, (k, got, y)
            seen[k].add(got)
    # each drawn axis's least and greatest value drawn
    for k in axes:
        assert {round(lo[k], 2), round(hi[k], 2)} <= seen[k], (k, lo[k], hi[k])
    # the range texts are the whole's
    for name, least, most in re.findall(r'>(a\d+)</text><text [^>]*font-size="8"[^>]*>([^<]*)</text><text [^>]*'
                                        r'font-size="8"[^>]*>([^<]*)</text>', page):
        k = int(name[1:])
        assert (float(least), float(most)) == (round(lo[k], 1), round(hi[k], 1)), (k, least, most)
    variant = payload["variant"]
    if variant == "highlight":
        h = payload["highlight_index"]
        assert any(m["data-lbl"] == f"L{h}" and m["stroke-width"] == "2.40"
                   for m in elements(page, "polyline", "data-lbl=")), "the highlighted line is not drawn"
    if variant == "categorical":
        groups = payload["category_indices"]
        colour = {}
        for m in elements(page, "polyline", 'stroke-width="1.60"'):
            g = groups[int(m["data-lbl"][1:])]
            assert colour.setdefault(g, m["stroke"]) == m["stroke"], (g, m["stroke"])
        # every group drawn, each in its key's colour
        key = dict(re.findall(r'fill="(#[0-9a-f]{6})"[^>]*/><text [^>]*>group (\d+)</text>', page))
        assert {int(g): c for c, g in key.items()} == colour, (key, colour)
    if variant == "gradient":
        c = payload["color_axis"]
        assert c in axes and re.search(rf'font-size="10" fill="#475569">a{c}</text><rect', page)
    if variant in ("arc", "ribbon"):
        # the key's "+N more" is the whole's where the drawn lines pass its rows; where they all fit, the
        # note says what was left out
        shown = len(elements(page, "rect", "zk-leg-sw"))
        more = re.findall(r'class="zk-leg-more">\+(\d+) more<', page)
        assert more == ([] if shown == len(lines) else [str(v.shape[0] - shown)]), (shown, more)
    return {"axes": (len(axes), v.shape[1]), "lines": (len(lines), v.shape[0])}


def matrix_rows(variant, rows, axes):
    """Rows of a scatter matrix: odd axes rising along the rows, even ones
    scattered, the last row's last value large, values missing on axis 5."""
    v = [[float((i * (k + 3) * 7919) % 1009) + (i * 500.0 / rows) * (k % 2) for k in range(axes)]
         for i in range(rows)]
    v[-1][-1] = 1e5
    for i in range(3, rows, 97):
        v[i][5] = None
    return {"variant": variant, "axes": [f"a{k}" for k in range(axes)], "series": v}


def check_splom(payload, page):
    v = whole(payload)
    frame = pd.DataFrame(v)
    # the diagonal's names (one its panel cuts is whole in the panel's title)
    names = re.findall(r'fill="#f1f5f9"(?:><title>([^<]*)</title></rect)?/?><text [^>]*font-weight="600"[^>]*>'
                       r'([^<]*)</text>', page)
    axes = [int((title or text)[1:]) for title, text in names]
    assert axes[0] == 0 and axes[-1] == v.shape[1] - 1, axes[:3] + axes[-3:]
    n = len(axes)
    side = (900 - 58) / n
    lo, hi = np.nanmin(v, axis=0), np.nanmax(v, axis=0)
    pad_lo, pad_hi = lo - 0.08 * (hi - lo), hi + 0.08 * (hi - lo)

    def px(value, k, at):
        return 46 + at * side + (value - pad_lo[k]) / (pad_hi[k] - pad_lo[k]) * side

    def py(value, k, at):
        return 46 + (at + 1) * side - (value - pad_lo[k]) / (pad_hi[k] - pad_lo[k]) * side

    # the first row of panels: each panel's points span its column's whole range
    panels = {}
    for c in elements(page, "circle", "cx="):
        x, y = float(c["cx"]), float(c["cy"])
        panels.setdefault((int((y - 46) // side), int((x - 46) // side)), []).append((x, y))
    for j in range(1, n):
        if axes[j] == 5:
            continue
        xs = [x for x, _ in panels[(0, j)]]
        assert abs(min(xs) - px(lo[axes[j]], axes[j], j)) <= 0.011 and abs(max(xs) - px(hi[axes[j]], axes[j], j)) <= 0.011
    # (axis 5 misses values: a panel of two full columns has a point a row)
    drawn = len(panels[(0, next(j for j in range(1, n) if axes[j] != 5))])
    if payload["variant"] == "correlation":
        r = frame[axes].corr()
        for m in elements(page, "rect", "data-y="):
            i, j = divmod(int(m["data-idx"]), n)
            assert abs(float(m["data-y"]) - r.iloc[i, j]) <= 0.0051, (axes[i], axes[j], m["data-y"], r.iloc[i, j])
    if payload["variant"] == "regression":
        fits = iter(re.findall(r'<line x1="([-\d.]+)" y1="([-\d.]+)" x2="([-\d.]+)" y2="([-\d.]+)"[^>]*'
                               r'stroke-width="1.6"', page))
        for i in range(n):
            for j in range(n):
                if i == j:
                    continue
                both = frame[[axes[j], axes[i]]].dropna()
                slope, intercept = np.polyfit(both[axes[j]], both[axes[i]], 1)
                x1, y1, x2, y2 = map(float, next(fits))
                ends = [pad_lo[axes[j]], pad_hi[axes[j]]]
                expect = [py(slope * e + intercept, axes[i], i) for e in ends]
                assert abs(y1 - expect[0]) <= 0.02 and abs(y2 - expect[1]) <= 0.02, (axes[i], axes[j], y1, y2, expect)
    return {"axes": (n, v.shape[1]), "rows": (drawn, v.shape[0])}


PARALLEL = ("arc", "basic", "categorical", "density", "gradient", "highlight", "ribbon", "smooth")
CASES = [(f"parallel/{v}", "parallel", partial(many_lines, v, 450, 450), check_parallel) for v in PARALLEL] + [
    ("parallel/basic 10^6", "parallel", partial(many_lines, "basic", 1000, 1000), check_parallel),
    ("parallel/highlight 10^6", "parallel", partial(many_lines, "highlight", 1000, 1000), check_parallel),
    ("parallel/basic dark theme", "parallel", lambda: {**many_lines("basic", 450, 450), "theme": "deluxe"},
     check_parallel),
] + [(f"splom/{v}", "splom", partial(matrix_rows, v, 2500, 40), check_splom)
     for v in ("basic", "correlation", "density", "regression")] + [
    ("splom/correlation many axes", "splom", partial(matrix_rows, "correlation", 400, 250), check_splom),
    ("splom/regression 10^6", "splom", partial(matrix_rows, "regression", 10_000, 100), check_splom),
]
KEYS = [(name, build) for name, *_ in CASES for build in BUILDS]


@pytest.fixture(scope="module")
def rows():
    return {build: set(far_growth_kit.rows(where)) for build, where in BUILDS.items()}


@pytest.fixture(scope="module")
def drawn(tmp_path_factory, rows):
    """Each case's request made once and written, drawn in each build that
    has its variant; the requests and pages stay on disk."""
    where = tmp_path_factory.mktemp("axes")

    def one(at):
        _, call, make, _ = CASES[at]
        path = where / f"{at}.json"
        payload = make()
        path.write_text(json.dumps(payload))
        return {build: draw_written(call, build, path, f"{path}.{build}.html") | {"path": path}
                for build in BUILDS if (call, payload["variant"]) in rows[build]}

    with ThreadPoolExecutor(max_workers=4) as pool:
        every = list(pool.map(one, range(len(CASES))))
    return {(name, build): every[at].get(build) for at, (name, *_) in enumerate(CASES) for build in BUILDS}


@pytest.mark.parametrize("name,build", KEYS, ids=[f"{n} {b}" for n, b in KEYS])
def test_a_page_of_many_axes_past_its_budget_keeps_the_whole_datas_numbers(drawn, name, build):
    _, call, _, check = next(c for c in CASES if c[0] == name)
    out = drawn[(name, build)]
    if out is None:
        pytest.skip(f"the {build} build has no such {call} variant")
    text = out["path"].read_text()
    payload = json.loads(text)
    page, err = open(out["page_path"]).read(), out["err"]
    assert far_growth_kit.verdict(far_growth_kit.facts(text, page, err)) is None
    del text
    assert "draws its first" not in err, err[-600:]
    counts = check(payload, page)
    said = {what: (int(k), int(n)) for _, k, n, what, _, _ in thinned_lines(err)}
    note = page_note(page)
    if not said:
        # drawn whole within its budget
        assert all(k == n for k, n in counts.values()) and not note, (counts, note)
        return
    # each list drawn short of the whole said on the page and on stderr
    short = {what: (k, n) for what, (k, n) in counts.items() if k < n}
    assert said == short and short, err[-600:]
    for what, (k, n) in counts.items():
        assert (f"{k:,} of {n:,} {what} drawn" in note) == (k < n), note
