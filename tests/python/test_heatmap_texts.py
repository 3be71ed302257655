"""Heatmap number texts keep inside the svg and read back as their values,
at any size of value: colour bars, value texts in cells, the pivot's totals
and the polar wheel's card and bar; the clustered grid merges as scipy's
average linkage does; a weighted grid finer than its picture is blocked."""
import json
import math
import re
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import catalog_kit
import earlier_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"
UNITS = {"k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}
COMPACT = re.compile(r"(-?\d+(?:\.\d+)?)([kMBT]?)")
# Ten countries' populations over twelve census years (the gapminder set's
# largest), in people: up to 1.3e9.
POP_ROWS = ["China", "India", "United States", "Indonesia", "Brazil", "Pakistan", "Bangladesh", "Nigeria", "Japan",
            "Mexico"]
POP_COLS = [str(y) for y in range(1952, 2008, 5)]
POP_2007 = [1318683096, 1110396331, 301139947, 223547000, 190010647, 169270617, 150448339, 135031164, 127467972,
            108700891]
POP = [round(p * (0.42 + 0.58 * (j / 11) ** 1.3)) for p in POP_2007 for j in range(12)]


def hm(capfd=None, **kw):
    if capfd:
        capfd.readouterr()
    page = korvanth._korv_call("heatmap", json.dumps(kw))
    return page, (capfd.readouterr().err if capfd else "")


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def read_back(text):
    """The number a value text names: "1.32B" is 1.32e9."""
    m = COMPACT.fullmatch(text)
    assert m, text
    return float(m.group(1)) * UNITS.get(m.group(2), 1.0)


def close_to(text, v):
    """The text names v to its last digit: within half a unit of it."""
    m = COMPACT.fullmatch(text)
    digits = m.group(1).split(".")[1] if "." in m.group(1) else ""
    unit = UNITS.get(m.group(2), 1.0)
    return abs(read_back(text) - v) <= 0.5 * 10.0 ** -len(digits) * unit * (1 + 1e-9)


def width_bound(text, px, bold=False):
    """A bound on the drawn width of a number text (Arial's and the wider
    fallback faces' advances)."""
    em = 0.0
    for c in text:
        em += (0.696 if bold else 0.636) if c.isdigit() else 0.39 if c in ".," else 0.42 if c == "-" else \
            (0.78 if bold else 0.87)
    return em * px


def page_size(root):
    return float(root.get("width")), float(root.get("height"))


def bar_texts(root, variant):
    """The colour bar's value texts of a page and their anchors."""
    w, _ = page_size(root)
    texts = list(root.iter(NS + "text"))
    if variant == "bubble":
        return [t for t in texts if t.get("x") == str(int(w) - 54)], "start"
    if variant == "polar":
        return [t for t in texts if t.get("font-size") == "6.5"], None
    right = [t for t in texts if t.get("fill") == "#475569" and t.get("x") == str(int(w) - 53)]
    return (right, "start") if right else ([t for t in texts if t.get("class") == "zk-xt"], "middle")


GRID_BARS = ["basic", "annotated", "unequal", "log", "discrete", "correlation", "density", "contour", "temporal",
             "cluster", "confusion"]


def bar_values(variant, values):
    lo, hi = min(values), max(values)
    if variant == "correlation":
        lo, hi = -max(abs(lo), abs(hi)), max(abs(lo), abs(hi))
    return lo, hi


# Populations of a billion: every colour bar's texts keep inside the svg,
# in one compact form for the whole bar that reads back as the bar's values
# (top to bottom, or left to right); the polar wheel's two ends too.
@pytest.mark.parametrize("variant,bar", [(v, "right") for v in GRID_BARS + ["bubble", "polar"]] +
                         [(v, "bottom") for v in ["basic", "correlation", "log"]])
def test_colour_bar_texts_of_large_values_keep_inside_and_read_back(variant, bar):
    page, _ = hm(labels=POP_ROWS, col_labels=POP_COLS, values=POP, variant=variant, colorbar_position=bar)
    root = svg_of(page)
    w, h = page_size(root)
    texts, anchor = bar_texts(root, variant)
    lo, hi = bar_values(variant, POP)
    if variant == "polar":
        want = [lo, hi]
    elif anchor == "middle":
        want = [lo, (lo + hi) / 2, hi]
    else:
        want = [hi - i * 0.25 * (hi - lo) for i in range(5)]
    got = [t.text for t in texts]
    assert len(got) == len(want), got
    # one form for the bar: compact where two decimals would pass its room
    compact = [bool(re.search(r"[kMB]$", t)) for t in got if t != "0.00"]
    assert all(compact) or not any(compact), got
    assert all(compact) or variant == "polar", got
    for t, v in zip(got, want):
        assert close_to(t, v), (t, v)
    for t in texts:
        x, y, px = float(t.get("x")), float(t.get("y")), float(t.get("font-size"))
        tw = width_bound(t.text, px)
        a = t.get("text-anchor") or "start"
        left = x if a == "start" else x - tw if a == "end" else x - tw / 2
        assert 0 <= left and left + tw <= w and y + 0.25 * px <= h, (t.text, left, left + tw, y, w, h)


# Values that fit today's bars keep their two decimals.
def test_colour_bars_of_ordinary_values_keep_two_decimals():
    page, _ = hm(labels=["a", "b"], col_labels=["x", "y"], values=[0, 25, 50, 100])
    texts, _ = bar_texts(svg_of(page), "basic")
    assert [t.text for t in texts] == ["100.00", "75.00", "50.00", "25.00", "0.00"]


# The earlier build's colour-scaled bubble and scatter charts share one
# colour bar: its ends read compact where two decimals would pass the svg.
@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_gradient_colour_bar_ends_of_large_values_keep_inside(which):
    code = f"""
import json, re, korvanth
out = {{}}
for call in ["bubble", "scatter"]:
    page = korvanth._korv_call(call, json.dumps({{"x": list(range(6)), "y": [1, 3, 2, 5, 4, 6], "sizes": [5, 6, 7, 8, 9, 10],
                                                "color_values": {POP_2007[:5] + [POP_2007[-1]]}, "variant": "gradient"}}))
    out[call] = page[page.index("<svg"):page.index("</svg>") + 6]
print(json.dumps(out))
"""
    for call, svg in earlier_kit.run_json(code, which).items():
        root = ET.fromstring(svg)
        w, _ = page_size(root)
        ends = [t for t in root.iter(NS + "text") if t.get("x") == str(int(w) - 46)]
        assert [t.text for t in ends] == ["1.32B", "108.70M"], call
        for t in ends:
            assert float(t.get("x")) + width_bound(t.text, 10) <= w, call


def cells_with_texts(root):
    """(cell, its value text or None) in page order."""
    out = []
    kids = list(root)
    for i, e in enumerate(kids):
        if e.get("data-idx") is None:
            continue
        nxt = kids[i + 1] if i + 1 < len(kids) else None
        out.append((e, nxt if nxt is not None and nxt.tag == NS + "text" and nxt.get("data-idx") is None
                    and nxt.get("x") is not None and (nxt.get("class") == "zk-val" or e.get("data-r") is None)
                    else None))
    return out


def text_px(t):
    style = t.get("style") or ""
    m = re.search(r"font-size:([\d.]+)px", style)
    return float(m.group(1)) if m else float(t.get("font-size"))


# Value texts in the annotated grid and the pivot table (its totals too):
# each fits its cell's width as drawn and reads back as its value; those
# too wide even compact are left out, and one stderr line counts them.
@pytest.mark.parametrize("variant,width", [("annotated", 720), ("annotated", 420), ("pivot", 720), ("pivot", 520)])
def test_cell_texts_fit_their_cells_or_are_said(capfd, variant, width):
    page, err = hm(capfd, labels=POP_ROWS, col_labels=POP_COLS, values=POP, variant=variant, width=width)
    root = svg_of(page)
    m = np.array(POP, dtype=float).reshape(10, 12)
    written = 0
    asked = 0
    for cell, t in cells_with_texts(root):
        asked += 1
        if t is None:
            continue
        written += 1
        assert close_to(t.text, float(cell.get("data-v"))), (t.text, cell.get("data-v"))
        bold = t.get("class") == "zk-val"
        assert width_bound(t.text, text_px(t), bold) <= float(cell.get("width")) + 1e-9, (t.text, cell.get("width"))
    totals = []
    if variant == "pivot":
        want = list(m.sum(axis=1)) + list(m.sum(axis=0)) + [m.sum()]
        tot_cells = [e for e in root.iter(NS + "rect") if e.get("fill") in ("#1e293b", "#312e81")]
        texts = {(t.get("x"), t.get("y")): t for t in root.iter(NS + "text") if t.get("font-weight") in ("700", "800")
                 and t.get("fill") in ("#fde68a", "#fef3c7")}
        asked += len(tot_cells)
        for cell, v in zip(tot_cells, want):
            x = str(int(cell.get("x")) + int(cell.get("width")) // 2)
            y = str(int(cell.get("y")) + int(cell.get("height")) // 2 + 3)
            t = texts.get((x, y))
            if t is None:
                continue
            totals.append(t.text)
            written += 1
            assert close_to(t.text, v), (t.text, v)
            assert width_bound(t.text, text_px(t), True) <= float(cell.get("width")), (t.text, cell.get("width"))
    lines = [ln for ln in err.splitlines() if "left out" in ln]
    if written == asked:
        assert not lines, err
    else:
        assert len(lines) == 1 and lines[0].startswith("korvanth: heatmap") and \
            f"{asked - written} of {asked} " in lines[0], (err, asked, written)
    if width == 720:
        assert written == asked  # compact texts fit the default cells


# The cells' and totals' texts take one form: all as written where each
# value of a thousand or more fits so, else all compact ("1.32B" beside
# "1318683096.00" reads as two kinds of number).
@pytest.mark.parametrize("variant,labels,cols,values,width,compact", [
    ("annotated", POP_ROWS, POP_COLS, POP, 720, True),
    ("pivot", POP_ROWS, POP_COLS, POP, 720, True),
    ("annotated", ["a", "b"], ["x", "y"], [1200, 3400, 56, 7800], 720, False),
    ("pivot", ["a", "b"], ["x", "y"], [1200, 3400, 56, 7800], 720, False),
    # totals of ten digits where the cells' four fit: all compact, and those
    # too wide even so left out, not written at no size
    ("pivot", list("abcd"), list("wxyz"), [1200, 3400, 56, 7800] * 3 + [1200, 3400, 56, 1.2e9], 400, True),
    ("pivot", list("abcd"), list("wxyz"), [1200, 3400, 56, 7800] * 3 + [1200, 3400, 56, 1.2e9], 320, True),
])
def test_cell_texts_take_one_form(variant, labels, cols, values, width, compact):
    root = svg_of(hm(labels=labels, col_labels=cols, values=values, variant=variant, width=width)[0])
    shown = [t for t in root.iter(NS + "text") if t.text and t.text not in labels + cols and COMPACT.fullmatch(t.text)]
    texts = [t.text for t in shown if abs(read_back(t.text)) >= 1000]
    assert texts
    assert {bool(COMPACT.fullmatch(t).group(2)) for t in texts} == {compact}, texts
    assert all(text_px(t) >= 7 for t in shown), [(t.text, text_px(t)) for t in shown]


# The polar wheel: a correlation's card names its value in the shared value
# form, without a unit unless the caller names one; the colour bar and its
# ends stand inside the svg; the legend swatches are outlined, so that one
# coloured like the page still shows.
@pytest.mark.parametrize("unit", [None, "gCO2e/kWh"])
def test_polar_card_bar_and_swatches(unit):
    rng = np.random.default_rng(4)
    rows = [f"feature {i}" for i in range(5)]
    m = np.corrcoef(rng.normal(size=(40, 5)), rowvar=False)
    kw = dict(labels=rows, col_labels=rows, values=m.ravel().tolist(), variant="polar")
    if unit:
        kw["unit_description"] = unit
    page, _ = hm(**kw)
    root = svg_of(page)
    w, h = page_size(root)
    i = page.index("var data=") + len("var data=")
    cards = json.JSONDecoder().raw_decode(page[i:])[0]
    for k, card in enumerate(cards):
        value = dict(card["kv"])["Intensite"]
        if unit:
            assert value.endswith(" " + unit)
            value = value[:-len(unit) - 1]
        assert float(value) == m.ravel()[k], (value, m.ravel()[k])
    bar = next(r for r in root.iter(NS + "rect") if r.get("fill") == "url(#ph-cscale)")
    assert float(bar.get("y")) + float(bar.get("height")) <= h
    ends = [t for t in root.iter(NS + "text") if t.get("font-size") == "6.5"]
    assert [t.text for t in ends] == [f"{m.min():.2f}", f"{m.max():.2f}" + (" " + unit if unit else "")]
    for t in ends:
        assert float(t.get("y")) + 2 <= h
    swatches = [r for r in root.iter(NS + "rect") if r.get("width") == "8" and r.get("height") == "8"]
    assert len(swatches) == 5 and all(s.get("stroke") and float(s.get("stroke-width")) > 0 for s in swatches)
    assert "gCO2e" not in page or unit


def cluster_page(m, **kw):
    r, c = m.shape
    return korvanth._korv_call("heatmap", json.dumps(dict(
        labels=[f"r{i}" for i in range(r)], col_labels=[f"c{j}" for j in range(c)], values=m.ravel().tolist(),
        variant="cluster", **kw)))


def page_orders(page, c):
    cells = re.findall(r'<rect data-idx="(\d+)"[^>]*data-r="r(\d+)" data-c="c(\d+)"', page)
    return [int(x[1]) for x in cells if int(x[0]) % c == 0], [int(x[2]) for x in cells if int(x[0]) < c]


def row_merges(page, order):
    """The row tree's merges read back from its lines: the leaves each joins
    and the x its joining line stands at."""
    lines = re.findall(r'<line x1="([-\d.]+)" y1="([-\d.]+)" x2="([-\d.]+)" y2="([-\d.]+)" stroke="#94a3b8"', page)
    lines = [tuple(map(float, l)) for l in lines][:3 * (len(order) - 1)]
    ys = sorted({l[1] for l in lines[0::3]} | {l[1] for l in lines[1::3]})
    # leaves stand at equal steps from the grid top
    step = None
    active = {}
    merges = []
    for k in range(0, len(lines), 3):
        (lx, yl, xm, _), (rx, yr, _, _), (vx, _, _, _) = lines[k:k + 3]
        parts = []
        for y in (yl, yr):
            key = min(active, key=lambda a: abs(a - y)) if active else None
            if key is not None and abs(key - y) < 0.02:
                parts.append(active.pop(key))
            else:
                parts.append(None)
        merges.append(((yl, parts[0]), (yr, parts[1]), vx))
        active[(yl + yr) / 2] = ("merge", len(merges) - 1)
    # leaves: the children that no merge made, in y order
    leaf_ys = sorted(y for (a, b, _) in merges for (y, p) in (a, b) if p is None)
    leaf_of = {y: order[i] for i, y in enumerate(leaf_ys)}
    sets = []
    for (a, b, x) in merges:
        s = set()
        for (y, p) in (a, b):
            s |= {leaf_of[y]} if p is None else sets[p[1]][0]
        sets.append((frozenset(s), x))
    return sets


def scipy_merges(m, top_x=12.0, zero_x=145.0):
    from scipy.cluster.hierarchy import linkage
    z = linkage(m, "average")
    mem = [frozenset([i]) for i in range(len(m))]
    top = max(z[-1, 2], 1e-9)
    out = []
    for a, b, h, _ in z:
        mem.append(mem[int(a)] | mem[int(b)])
        out.append((mem[-1], h / top * (top_x - zero_x) + zero_x))
    return out


def random_matrix(seed):
    return np.random.default_rng(seed).random((40, 30)).round(3)


def duplicated_matrix(seed):
    rng = np.random.default_rng(seed)
    return np.repeat(np.repeat(rng.random((8, 6)).round(2), 3, axis=0), 2, axis=1)


# The clustered grid's rows and columns come in scipy's leaf order of its
# average linkage, and its row tree makes scipy's merges at scipy's heights;
# for rows and columns repeated exactly (merged at 0 among many ties) the
# same merges and heights.
@pytest.mark.parametrize("make,seed", [(random_matrix, s) for s in range(4)] + [(duplicated_matrix, s) for s in range(3)])
def test_cluster_merges_as_scipys_average_linkage(make, seed):
    from scipy.cluster.hierarchy import leaves_list, linkage
    m = make(seed)
    page = cluster_page(m)
    rows, cols = page_orders(page, m.shape[1])
    assert sorted(rows) == list(range(m.shape[0])) and sorted(cols) == list(range(m.shape[1]))
    got = row_merges(page, rows)
    want = scipy_merges(m)
    assert {s for s, _ in got} == {s for s, _ in want}
    heights = dict(want)
    for s, x in got:
        assert abs(x - heights[s]) <= 0.011, (sorted(s), x, heights[s])
    if make is random_matrix:
        assert rows == leaves_list(linkage(m, "average")).tolist()
        assert cols == leaves_list(linkage(m.T, "average")).tolist()


# Integer matrices tie everywhere: their pages are those of the exhaustive
# pair scan (digests of its svg), so ties resolve as they always have.
@pytest.mark.parametrize("seed,shape,top,digest", [
    (1, (30, 20), 3, "614e3bd040afa29b7a208d7634647937"),
    (2, (45, 12), 2, "8e5b17186906c2392dfe19087fcc66df"),
    (3, (25, 40), 4, "330470ca08d0f2a5506ac7fccb578444"),
    (4, (60, 8), 1, "a6ee08c67d1349ba903f4c1310f4e522"),
])
def test_tied_integer_matrices_cluster_as_before(seed, shape, top, digest):
    m = np.random.default_rng(seed).integers(0, top + 1, shape).astype(float)
    page = cluster_page(m)
    assert catalog_kit.svg_digest(page) == digest


def weights(n, f):
    return [f(i) for i in range(n)]


# The unequal grid of 3000 x 3000 cells is drawn in blocks, as the other
# grids, each as wide and as high as its cells' weights together.
def test_unequal_grid_finer_than_the_picture_is_blocked(capfd):
    n = 3000
    vals = [(i * 7919) % 97 for i in range(n * n)]
    page, err = hm(capfd, labels=[f"r{i}" for i in range(n)], col_labels=[f"c{j}" for j in range(n)], values=vals,
                   variant="unequal")
    assert len(page) < 60_000_000
    root = svg_of(page)
    w, h = page_size(root)
    cells = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]
    first_row = [e for e in cells if e.get("y") == cells[0].get("y")]
    kx = -(-n // len(first_row))
    ky = -(-n // (len(cells) // len(first_row)))
    assert len(cells) == -(-n // kx) * -(-n // ky) and kx > 1 and ky > 1
    assert f"blocks of {kx} x {ky} cells" in err
    for e in cells:
        x, y = float(e.get("x")), float(e.get("y"))
        assert 0 <= x and x + float(e.get("width")) <= w and 0 <= y and y + float(e.get("height")) <= h
    col_w = weights(n, lambda i: abs(math.sin(1.31 * i)) * 1.6 + 1)
    block = [sum(col_w[b * kx:(b + 1) * kx]) for b in range(len(first_row))]
    gw = sum(float(e.get("width")) for e in first_row)
    for e, bw in zip(first_row, block):
        assert abs(float(e.get("width")) - bw / sum(block) * gw) <= 1.0
