"""Ternary scatters and hexbins past their budget draw fewer marks of their
whole request: a ternary page a sample of its points, those at each end of
every part and of the colour values kept, each point carded and coloured
as its whole page cards and colours it; a hexbin page its cells on a
coarser grid, every point binned; a joint view of either panel its panel
and its margins so. Every number is read back against numpy of the
payload: the parts' spans, a bubble's size scale, the count of points left
out, the counts of all the points, the colour bar, the ticks, the margins'
bars and values. The page and stderr say what was drawn of how much.

These families are of the current build only (the earlier builds have
none of them). Each case is drawn in a child of its own, its request and page
kept on disk; its leading items differ from the whole (parts sorted, the
largest colour value last, x sorted, points missing here and there)."""
import json
import math
import re
from concurrent.futures import ThreadPoolExecutor
from functools import partial

import numpy as np
import pytest

import far_growth_kit
import hist_kit
from test_thinned_pages import default_palette, draw_written, elements, number, thinned_lines, unescape

N = 100_000


def page_note(page):
    """The door's note on a page, in its svg or under its framed panels."""
    return " ".join(unescape(m.group(2)) for m in far_growth_kit.NOTE.finditer(page))


def ternary(variant, n=N):
    """Points whose first part rises along the request, the third falling,
    every seventh point missing a part, the largest colour value last."""
    x = [1.0 + i for i in range(n)]
    y = [float((i * 7919) % 1000) for i in range(n)]
    z = [float(n - i) for i in range(n)]
    for i in range(3, n, 7):
        (x, y, z)[i % 3][i] = None
    out = {"variant": variant, "x": x, "y": y, "z": z}
    if variant == "bubble":
        out["color_values"] = [1.0 + i % 50 for i in range(n)]
        out["color_values"][-1] = 5000.0
        out["color_values"][10] = None
    if variant == "labeled":
        out["labels"] = [f"p{i}" for i in range(n)]
    return out


def ternary_present(payload):
    n = len(payload["x"])
    parts = [payload[k] for k in ("x", "y", "z")]
    if payload["variant"] == "bubble":
        parts.append(payload["color_values"])
    return [i for i in range(n) if all(p[i] is not None for p in parts)]


def check_ternary(payload, page, err):
    at = ternary_present(payload)
    marks = elements(page, "circle", "data-idx=")
    # each drawn point is carded as the whole page cards it: its name, or its place among all
    labels = payload.get("labels")
    whole_at = []
    for m in marks:
        name = unescape(m["data-lbl"])
        i = int(name[1:]) if labels else int(name.removeprefix("Point ")) - 1
        whole_at.append(i)
        assert [float(m[k]) for k in ("data-x", "data-y", "data-z")] == [payload[k][i] for k in "xyz"], (m, i)
    for k in "xyz":
        whole = np.array([payload[k][i] for i in at])
        drawn = np.array([float(m[f"data-{k}"]) for m in marks])
        assert (drawn.min(), drawn.max()) == (whole.min(), whole.max()), k
    # every point missing a part is counted, not those of the drawn part
    missing = len(payload["x"]) - len([i for i in range(len(payload["x"]))
                                       if all(payload[k][i] is not None for k in "xyz")])
    said = re.search(r"ternary: missing values .*? and (\d+) more left out: a point takes its place", err)
    assert int(said.group(1)) + 6 == missing, said.group(0)
    if payload["variant"] == "bubble":
        # the size scale's ends, the largest colour value's bubble drawn, each
        # bubble coloured by its place among all
        radii = [float(m["r"]) for m in marks]
        assert (min(radii), max(radii)) == (4.0, 18.0)
        assert len(payload["x"]) - 1 in whole_at
        palette = default_palette()
        for m, i in zip(marks, whole_at):
            assert m["fill"] == palette[i % len(palette)], (m, i)
    return len(marks), len(at)


def round_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


def hex_cells(payload):
    """The cells the present points fill on the asked grid, and their
    count, as the renderer bins them."""
    x, y = (np.array([np.nan if v is None else v for v in payload[k]], dtype=float) for k in "xy")
    ok = ~(np.isnan(x) | np.isnan(y))
    x, y = x[ok], y[ok]
    margins = payload.get("variant") == "marginals"
    left, top = 56, 100 if margins else 38
    w, h = payload["width"] - (116 if margins else 148), payload["height"] - (152 if margins else 90)
    x0, x1, y0, y1 = bounds(x, y)
    r = max(w / max(payload["bins"], 2) / 1.5, 2.0)
    dx, dy = 1.5 * r, math.sqrt(3) * r
    px = left + (x - x0) / (x1 - x0) * w
    py = (top + h) - (y - y0) / (y1 - y0) * h
    ca, ra = round_away(px / dx), round_away(py / dy)
    cb, rb = round_away((px - dx / 2) / dx), round_away((py - dy / 2) / dy)
    da = (px - ca * dx) ** 2 + (py - ra * dy) ** 2
    db = (px - cb * dx - dx / 2) ** 2 + (py - rb * dy - dy / 2) ** 2
    main = da <= db
    keys = np.stack([np.where(main, ca, cb), np.where(main, ra, rb), (~main).astype(float)], axis=1)
    return len(np.unique(keys, axis=0)), len(x)


def bounds(x, y):
    px, py = 0.05 * max(x.max() - x.min(), 1e-9), 0.05 * max(y.max() - y.min(), 1e-9)
    return x.min() - px, x.max() + px, y.min() - py, y.max() + py


def hexbin(variant, n=1_000_000):
    """A wide plot of fine cells: x sorted along the request (its leading
    points a sliver of the plot), every ninth y missing, the largest y last."""
    rng = np.random.default_rng(7)
    x = np.sort(rng.normal(size=n))
    y = rng.normal(size=n) + x
    y[-1] = 40.0
    ys = [None if i % 9 == 4 else float(v) for i, v in enumerate(y)]
    out = {"variant": variant, "x": x.tolist(), "y": ys, "bins": 2000, "width": 8000, "height": 6000}
    if variant == "weighted":
        out["values"] = rng.random(n).tolist()
    return out


def colour_bar(page):
    return [t for t in re.findall(r'font-size="10" fill="#6b7280">([^<]*)</text>', page)][-2:]


def check_hexbin(payload, page, err):
    variant = payload["variant"]
    x = np.array(payload["x"], dtype=float)
    y = np.array([np.nan if v is None else v for v in payload["y"]], dtype=float)
    ok = ~np.isnan(y)
    x0, x1, y0, y1 = bounds(x[ok], y[ok])
    ticks = [number(t) for t in re.findall(r'class="zk-xt">([^<]*)<', page)]
    assert math.isclose(ticks[0], x0, abs_tol=0.01 * (x1 - x0)) and math.isclose(ticks[-1], x1, abs_tol=0.01 * (x1 - x0))
    ticks = [number(t) for t in re.findall(r'class="zk-yt">([^<]*)<', page)]
    assert math.isclose(ticks[0], y0, abs_tol=0.01 * (y1 - y0)) and math.isclose(ticks[-1], y1, abs_tol=0.01 * (y1 - y0))
    cells = elements(page, "path", "data-idx=")
    got = np.array([float(c["data-y"]) for c in cells])
    if variant == "weighted":
        # the colour bar spans the drawn cells' means
        assert [number(t) for t in colour_bar(page)] == pytest.approx([got.max(), got.min()], abs=0.006)
    else:
        # every present point counted in a drawn cell
        assert got.sum() == ok.sum()
        if variant not in ("nested", "marginals"):
            # (the nested cells' key is of magnitudes, the marginals' margins stand for their bar)
            assert [int(t) for t in colour_bar(page)] == [int(got.max()), int(got.min())]
    if variant == "marginals":
        # the margins' bars: numpy's histograms of every present point
        heights = [float(m["height"]) for m in elements(page, "rect", 'fill="#64748b"')][:40]
        counts, _ = np.histogram(x[ok], bins=40, range=(x0, x1))
        assert heights == pytest.approx(list(counts / counts.max() * 46), abs=0.006)
    whole, present = hex_cells(payload)
    assert present == ok.sum()
    return len(cells), whole


def check_joint(payload, page, err):
    """A joint view of a hexbin panel and histogram margins: every present
    point counted in the panel's cells and in each margin's bars."""
    present = sum(v is not None for v in payload["y"])
    top, panel, right = (unescape(d) for d in re.findall(r'srcdoc="([^"]*)"', page))
    for margin in (top, right):
        assert sum(count for _, _, count, _ in hist_kit.page_marks(margin)) == present
    cells = elements(panel, "path", "data-idx=")
    assert sum(int(c["data-y"]) for c in cells) == present
    whole, _ = hex_cells({**payload, "variant": "basic", "width": payload["width"] - 136,
                          "height": payload["height"] - 136})
    return len(cells), whole


def scatter_bar(n=1_000_000):
    """Points along a sorted x, every ninth y missing, the largest y last."""
    out = hexbin("basic", n)
    return {"variant": "scatter_bar", "x": out["x"], "y": out["y"]}


def check_scatter_bar(payload, page, err):
    """A joint view of a scatter panel and bar margins of each coordinate:
    the panel's points of all the pairs, each margin's bars the values of
    every pair at their own places, its ends among them."""
    at = [i for i, v in enumerate(payload["y"]) if v is not None]
    top, _, right = (unescape(d) for d in re.findall(r'srcdoc="([^"]*)"', page))
    said = []
    for margin, key in ((top, "x"), (right, "y")):
        whole = np.array([payload[key][i] for i in at])
        bars = elements(margin, "rect", "data-idx=")
        for b in bars:
            assert float(b["data-v"]) == whole[int(b["data-lbl"]) - 1], b
        drawn = np.array([float(b["data-v"]) for b in bars])
        assert (drawn.min(), drawn.max()) == (whole.min(), whole.max()), key
        said.append((len(bars), len(at)))
    # the panel's points: a sample of every pair, said as such
    points = [(int(k), int(n)) for _, k, n, what, _, _ in thinned_lines(err) if what == "points"]
    assert [n for _, n in points] == [len(at)], err[-600:]
    return points + said


CASES = [(f"scatterternary/{v}", "scatterternary", partial(ternary, v), check_ternary, "points")
         for v in ("basic", "bubble", "labeled")] + [
    ("scatterternary/bubble 10^6", "scatterternary", partial(ternary, "bubble", 1_000_000), check_ternary, "points"),
    ("hexbin/basic 10^5", "hexbin", partial(hexbin, "basic", N), check_hexbin, "cells"),
    ("joint/basic", "joint", partial(hexbin, "basic"), check_joint, "cells"),
    ("joint/scatter_bar", "joint", scatter_bar, check_scatter_bar, "points")] + [
    (f"hexbin/{v}", "hexbin", partial(hexbin, v), check_hexbin, "cells")
    for v in ("basic", "outlined", "spaced", "highlight", "log_counts", "dotted", "nested", "marginals", "weighted")]


@pytest.fixture(scope="module")
def drawn(tmp_path_factory):
    where = tmp_path_factory.mktemp("shares_and_cells")

    def one(at):
        _, call, make, *_ = CASES[at]
        path = where / f"{at}.json"
        path.write_text(json.dumps(make()))
        return draw_written(call, "current", path, f"{path}.html") | {"path": path}

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip((c[0] for c in CASES), pool.map(one, range(len(CASES)))))


@pytest.mark.parametrize("name", [c[0] for c in CASES])
def test_a_thinned_ternary_or_hexbin_page_writes_the_whole_datas_numbers(drawn, name):
    _, call, _, check, items = next(c for c in CASES if c[0] == name)
    out = drawn[name]
    payload = json.loads(out["path"].read_text())
    page, err = open(out["page_path"]).read(), out["err"]
    assert "draws its first" not in err, err[-600:]
    # (own, total) of each list drawn, as stderr says them in turn
    drawn = check(payload, page, err)
    drawn = drawn if isinstance(drawn, list) else [drawn]
    said = [(int(k), int(n)) for _, k, n, _, _, _ in thinned_lines(err)]
    assert said == drawn, err[-600:]
    note = page_note(page)
    for (own, total), (*_, what, _, _) in zip(drawn, thinned_lines(err)):
        assert own < total
        assert f"{own:,} of {total:,} {what} drawn" in note, note
    assert [what for *_, what, _, _ in thinned_lines(err)][:1] == [items]


def test_a_hexbin_given_a_tooltip_a_point_draws_every_cell_of_its_grid(tmp_path):
    """A tooltip is a cell's (slot k the k-th cell's): given one a point, the
    slots past the cells are for none, and the page of 10^6 of them passed
    its budget by them alone; it draws every cell of the grid asked for,
    each with its own slot."""
    payload = hexbin("basic") | {"bins": 60, "width": 900, "height": 600}
    payload["hover_json"] = json.dumps([{"title": f"p{i}"} for i in range(len(payload["x"]))])
    path = tmp_path / "hovered.json"
    path.write_text(json.dumps(payload))
    out = draw_written("hexbin", "current", path, str(tmp_path / "hovered.html"))
    page, err = open(out["page_path"]).read(), out["err"]
    assert "draws its first" not in err and "draws " not in err, err[-600:]
    cells = elements(page, "path", "data-idx=")
    whole, present = hex_cells(payload)
    assert len(cells) == whole and sum(int(c["data-y"]) for c in cells) == present
    titles = set(re.findall(r'p(\d+)', " ".join(re.findall(r'"title":"(p\d+)"', page))))
    assert titles == {str(k) for k in range(whole)}, (len(titles), whole)
