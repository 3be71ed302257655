"""Heatmaps hold every cell inside their picture at any grid size, name rows
and columns only where the names can be read apart, mark a cut name, and
draw the clustered grid at any asked size."""
import json
import math
import re
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import card_kit
import crowd_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = ["basic", "annotated", "categorical", "unequal", "log", "discrete", "correlation", "density",
            "contour", "temporal", "cluster", "bubble", "marginal", "confusion", "pivot", "polar"]
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")
SPAN = " \u2013 "


def hm(**kw):
    return korvanth._korv_call("heatmap", json.dumps(kw))


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def page_box(root):
    w, h = float(root.get("width")), float(root.get("height"))
    if root.get("viewBox"):
        assert [float(x) for x in root.get("viewBox").split()] == [0, 0, w, h]
    return w, h


def mark_box(e):
    """The box a cell, bubble or sector covers."""
    if e.tag == NS + "rect":
        x, y, w, h = (float(e.get(a)) for a in ("x", "y", "width", "height"))
        return x, y, x + w, y + h, w * h
    if e.tag == NS + "circle":
        cx, cy, r = (float(e.get(a)) for a in ("cx", "cy", "r"))
        return cx - r, cy - r, cx + r, cy + r, r * r
    nums = [float(n) for n in NUMBER.findall(e.get("d"))]
    # M p A rx ry 0 0 1 p L p A rx ry 0 0 0 p: the four corners of the sector
    pts = [nums[0:2], nums[7:9], nums[9:11], nums[16:18]]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys), 1.0


UNNAMED = re.compile(r"(\d+) of \d+ row and column names are drawn as one, on no card of their own")


def assert_unnamed_said(page, err, names):
    """A block's card names the first and last of its rows and columns (a
    long one cut with the ellipsis): the names between, on no cell's card,
    are the count stderr gives."""
    held = {n for card in crowd_kit.card_texts(page) for n in re.split(r" \u2013 |\n|: ", card)}
    cut = [n[:-1] for n in held if n.endswith("\u2026")]
    unheld = {n for n in set(names) - held if not any(n.startswith(c) for c in cut)}
    assert len(unheld) == sum(int(n) for n in UNNAMED.findall(err)), err


def grid(rows, cols):
    rl = [f"row {i}" for i in range(rows)]
    cl = [f"col {j}" for j in range(cols)]
    values = [((k * 7919) % 1000) / 10 for k in range(rows * cols)]
    return rl, cl, values


# Grids far past what 720 x 440 holds in 4-unit cells: every cell is drawn
# once, with area, inside the svg's width, height and viewBox (the largest
# still within the page's size budget, which a polar page of 250 x 400
# passes by three times). A wheel holds 52 rings on its page: more rows are
# drawn in blocks, every block once.
@pytest.mark.parametrize("rows,cols", [(200, 10), (120, 120), (250, 120)])
@pytest.mark.parametrize("variant", VARIANTS)
def test_every_cell_of_a_large_grid_lies_inside_the_picture(rows, cols, variant):
    rl, cl, values = grid(rows, cols)
    root = svg_of(hm(labels=rl, col_labels=cl, values=values, variant=variant))
    w, h = page_box(root)
    cells = [e for e in root.iter() if e.get("data-idx") is not None]
    idx = sorted(int(e.get("data-idx")) for e in cells)
    # the clustered grid's trees leave 248 units for 250 rows, and the
    # contour lines over every cell would pass the page's budget: pairs of
    # rows are drawn as one
    if variant in ("cluster", "contour") and rows == 250:
        assert [t for t in root.iter(NS + "text") if t.get("class") == "zk-note"]
        assert idx == list(range(125 * cols))
    elif variant == "polar":
        assert idx == list(range(len(idx))) and len(idx) % cols == 0 and len(idx) // cols <= 52, len(idx)
    else:
        assert idx == list(range(rows * cols))
    for e in cells:
        x1, y1, x2, y2, area = mark_box(e)
        assert area > 0 and x1 >= 0 and y1 >= 0 and x2 <= w + 1e-6 and y2 <= h + 1e-6, \
            (variant, e.get("data-idx"), (x1, y1, x2, y2), (w, h))


# More columns or rows than the grid has units: blocks of cells are drawn as
# one, each the mean of its present values (as numpy's), inside the picture;
# the page and stderr say so, and a block's card names its first and last
# row and column.
# Blocks a unit of the picture each that would pass the page's size budget
# (610 x 1100 in 3 x 3 blocks: 74,900 of them) grow along the longer side
# until they fit, and further where the contour lines over their means would
# pass it.
CONTOUR_BLOCKS = {(610, 1100): (7, 4), (1300, 600): (4, 9)}
# Names of 60 to 80 CJK characters (up to 240 bytes), some short: a
# block's two ends together pass a card's room.
NAMES = {"short": lambda p, i: f"{p}{i}",
         "long CJK": lambda p, i: f"{p}{i:03d}-" + ("\u4e38\u306e\u5185" * (20 + i % 7) if i % 5 else "")}


@pytest.mark.parametrize("rows,cols,width,kx,ky,names", [(610, 1100, 720, 6, 3, "short"),
                                                         (20, 1100, 720, 3, 1, "short"),
                                                         (700, 30, 720, 1, 3, "short"),
                                                         (1300, 600, 720, 3, 7, "short"),
                                                         (700, 30, 720, 1, 3, "long CJK")])
@pytest.mark.parametrize("variant", ["basic", "correlation", "contour", "cluster"])
def test_grids_finer_than_the_picture_are_drawn_in_blocks_and_say_so(capfd, rows, cols, width, kx, ky, names,
                                                                     variant):
    if variant == "contour":
        kx, ky = CONTOUR_BLOCKS.get((rows, cols), (kx, ky))
    rng = np.random.default_rng(rows + cols)
    z = rng.normal(size=(rows, cols))
    z[0, 0] = np.nan
    rl, cl = [NAMES[names]("r", i) for i in range(rows)], [NAMES[names]("c", j) for j in range(cols)]
    values = [None if math.isnan(x) else x for x in z.ravel().tolist()]
    capfd.readouterr()
    page = hm(labels=rl, col_labels=cl, values=values, variant=variant, width=width, title="Blocks")
    err = capfd.readouterr().err
    root = svg_of(page)
    w, h = page_box(root)
    cells = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]
    nr, nc = -(-rows // ky), -(-cols // kx)
    assert len(cells) == nr * nc
    for e in cells:
        x1, y1, x2, y2, area = mark_box(e)
        assert area > 0 and x1 >= 0 and y1 >= 0 and x2 <= w + 1e-6 and y2 <= h + 1e-6
    note = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-note"]
    assert len(note) == 1 and f"{kx} \u00d7 {ky}" in note[0]
    assert f"blocks of {kx} x {ky} cells" in err and "tooltip titles keep" not in err, err
    assert_unnamed_said(page, err, rl + cl)
    if variant == "cluster":
        return  # reordered: the blocks hold other rows
    want = {}
    for i in range(nr):
        for j in range(nc):
            block = z[i * ky:(i + 1) * ky, j * kx:(j + 1) * kx]
            want[(i, j)] = np.nanmean(block)
    for e in cells:
        k = int(e.get("data-idx"))
        i, j = divmod(k, nc)
        assert float(e.get("data-v")) == pytest.approx(want[(i, j)], rel=1e-12, abs=1e-15)
        r0, r1 = i * ky, min(rows, (i + 1) * ky) - 1
        c0, c1 = j * kx, min(cols, (j + 1) * kx) - 1
        for card, first, last in ((e.get("data-r"), rl[r0], rl[r1]), (e.get("data-c"), cl[c0], cl[c1])):
            assert card == first if first == last else card_kit.joined_ends_named(card, first, last, SPAN), \
                (card, first, last)


# Bubbles keep their 8 units and the page grows to hold them, but only up
# to as many bubbles as the band asked has units: past that, blocks of cells
# are drawn as one bubble, the mean of their present values, so the page
# stays bounded (a row of 10^5 cells was once 800,190 px wide); and past as
# many bubbles as a page holds within its size budget, blocks grow, the
# longer side first, until it holds them (100,000 bubbles: about 18 MB).
@pytest.mark.parametrize("rows,cols,kx,ky", [(1, 100_000, 189, 1), (700, 30, 1, 3), (610, 1100, 6, 3),
                                             (250, 400, 2, 2), (120, 300, 1, 1)])
def test_bubbles_past_the_band_are_drawn_in_blocks(capfd, rows, cols, kx, ky):
    rng = np.random.default_rng(rows + cols)
    z = rng.normal(size=(rows, cols))
    z[0, 0] = np.nan
    rl, cl = [f"r{i}" for i in range(rows)], [f"c{j}" for j in range(cols)]
    values = [None if math.isnan(x) else x for x in z.ravel().tolist()]
    capfd.readouterr()
    page = hm(labels=rl, col_labels=cl, values=values, variant="bubble", width=720, height=440)
    err = capfd.readouterr().err
    assert len(page) <= 8 << 20
    assert "left out" not in err, err
    root = svg_of(page)
    w, h = page_box(root)
    assert w <= 190 + 8 * 530 and h <= 140 + 8 * 300 + 200, (w, h)
    assert (f"blocks of {kx} x {ky} cells" in err) == (kx * ky > 1), err
    assert_unnamed_said(page, err, rl + cl)
    cells = [e for e in root.iter(NS + "circle") if e.get("data-idx") is not None]
    nr, nc = -(-rows // ky), -(-cols // kx)
    # a cell of no value is left empty, a block of some keeps their mean
    assert sorted(int(e.get("data-idx")) for e in cells) == list(range(kx * ky == 1, nr * nc))
    for e in cells:
        x1, y1, x2, y2, area = mark_box(e)
        assert area > 0 and x1 >= 0 and y1 >= 0 and x2 <= w + 1e-6 and y2 <= h + 1e-6
        i, j = divmod(int(e.get("data-idx")), nc)
        want = np.nanmean(z[i * ky:(i + 1) * ky, j * kx:(j + 1) * kx])
        assert float(e.get("data-v")) == pytest.approx(want, abs=0.005 + 1e-9)
        c0, c1 = j * kx, min(cols, (j + 1) * kx) - 1
        assert e.get("data-c") == (cl[c0] if c0 == c1 else f"{cl[c0]} \u2013 {cl[c1]}")


# Grids with totals whose cells pass the page's budget (a million cells) are
# drawn in blocks, each cell the mean of its block, beside totals that stay
# the sums of every cell they cover: nothing is cut, and stderr says so.
# The pivot's page is large enough for its totals' texts.
@pytest.mark.parametrize("variant,rows,cols,size,kx,ky", [("marginal", 1000, 1000, {}, 5, 5),
                                                          ("marginal", 300, 1000, {}, 4, 2),
                                                          ("pivot", 1000, 1000, {"width": 8000, "height": 8000}, 7, 6),
                                                          ("pivot", 1000, 301, {}, 2, 4)])
def test_grids_with_totals_past_the_budget_keep_their_data_in_blocks(capfd, variant, rows, cols, size, kx, ky):
    z = (np.arange(rows)[:, None] * np.arange(cols)[None, :] % 10).astype(float)
    z[0, 0] = np.nan
    rl, cl = [f"r{i}" for i in range(rows)], [f"c{j}" for j in range(cols)]
    values = [None if math.isnan(x) else x for x in z.ravel().tolist()]
    capfd.readouterr()
    page = hm(labels=rl, col_labels=cl, values=values, variant=variant, **size)
    err = capfd.readouterr().err
    assert len(page) <= 8 << 20 and "left out: the page" not in err, err
    assert f"blocks of {kx} x {ky} cells, each the mean of its values and each total the sum of its cells" in err
    assert_unnamed_said(page, err, rl + cl)
    root = svg_of(page)
    nr, nc = -(-rows // ky), -(-cols // kx)
    cells = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]
    assert sorted(int(e.get("data-idx")) for e in cells) == list(range(nr * nc))
    for e in cells:
        i, j = divmod(int(e.get("data-idx")), nc)
        assert float(e.get("data-v")) == pytest.approx(np.nanmean(z[i * ky:(i + 1) * ky, j * kx:(j + 1) * kx]))
    col_sums = [np.nansum(z[:, j * kx:(j + 1) * kx]) for j in range(nc)]
    row_sums = [np.nansum(z[i * ky:(i + 1) * ky, :]) for i in range(nr)]
    if variant == "marginal":
        bars = [r for r in root.iter(NS + "rect") if r.get("fill-opacity") == "0.75"]
        col_bars = [int(r.get("height")) for r in bars if r.get("fill") == "#6366f1"]
        row_bars = [int(r.get("width")) for r in bars if r.get("fill") == "#f43f5e"]
        # (a bar's length is cut to whole units)
        assert col_bars == [max(1, int(t / max(col_sums) * 60)) for t in col_sums]
        assert row_bars == [max(1, int(t / max(row_sums) * 50)) for t in row_sums]
    else:
        # a text too wide for its cell takes its compact form: 19.50k
        def read(t):
            return float(t[:-1]) * {"k": 1e3, "M": 1e6}[t[-1]] if t[-1] in "kM" else float(t)

        totals = [read(t.text) for t in root.iter(NS + "text") if t.get("fill") == "#fde68a"]
        grand = [read(t.text) for t in root.iter(NS + "text") if t.get("fill") == "#fef3c7"]
        if size:
            assert totals == pytest.approx(row_sums + col_sums, rel=5e-4)
            assert grand == pytest.approx([np.nansum(z)], rel=5e-4)
        else:
            assert not totals and "value and total texts are left out" in err


# A grid past the page's budget keeps its leading items on every axis (a
# heatmap holds its budget in blocks; a volume is cut): stderr counts what
# each axis loses, not only the longest.
def test_a_grid_cut_to_its_budget_says_both_axes_cut(capfd):
    nx, ny, nz = 60, 80, 100
    field = [math.sin(x * 0.7) * math.sin(y * 0.5) * math.sin(z * 0.3)
             for z in range(nz) for y in range(ny) for x in range(nx)]
    capfd.readouterr()
    korvanth._korv_call("isosurface", json.dumps({"x": list(range(nx)), "y": list(range(ny)), "z": list(range(nz)),
                                                   "field": field, "iso_level": 0.1}))
    err = capfd.readouterr().err
    kept = re.search(r"isosurface draws its first (\d+) of 100 items \(\d+ left out", err)
    assert kept, err
    k = int(kept.group(1))
    for axis, n in (("x", nx), ("y", ny)):
        assert k < n and f"keeps the first {k} of the {n} in '{axis}' ({n - k} left out" in err, err


# Cells shrink to the band, not past it: the grid of equal cells spans the
# same width whatever the column count, and its cells tile it without a gap.
def test_shrunk_cells_tile_the_band():
    rl, cl, values = grid(30, 400)
    root = svg_of(hm(labels=rl, col_labels=cl, values=values))
    row0 = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None][:400]
    xs = [float(e.get("x")) for e in row0]
    ends = [float(e.get("x")) + float(e.get("width")) for e in row0]
    assert all(abs(a - b) < 1e-6 for a, b in zip(ends, xs[1:]))
    assert xs[0] == 100 and abs(ends[-1] - 630) < 1e-6


# A page asked too small (or of no size) for its margins is drawn at the
# least size that holds them and its cells, and says so on stderr; one past
# 32 bits keeps its size. The clustered grid's labels' room is added in 64
# bits and its trees stay on the page.
@pytest.mark.parametrize("variant", ["basic", "cluster", "correlation", "bubble", "marginal", "pivot"])
@pytest.mark.parametrize("width,height,said", [
    (-2**31, 440, True), (720, 2**31 - 1, False), (2**31 - 1, 440, False), (720, -2**31, False),
    (0, 0, True), (1, 1, True), (100, 100, True), (720, 440, False)])
def test_sizes_past_the_margins_and_32_bits(capfd, variant, width, height, said):
    rl = ["alpha", "beta", "gamma", "delta"]
    vals = [0.5, 1, 2, 3, 4, 8, 1, 0.2, 3, 3, 7, 1, 9, 2, 0, 5]
    capfd.readouterr()
    root = svg_of(hm(labels=rl, col_labels=rl, values=vals, variant=variant, width=width, height=height))
    err = capfd.readouterr().err
    w, h = page_box(root)
    assert 0 < w <= 2**31 - 1 and 0 < h <= 2**31 - 1
    if width > 0:
        assert w >= width and (said or w == width)
    if height > 0:
        assert h >= height
    cells = [e for e in root.iter() if e.get("data-idx") is not None]
    assert len(cells) == 16
    for e in cells:
        x1, y1, x2, y2, area = mark_box(e)
        assert area > 0 and x1 >= 0 and y1 >= 0 and x2 <= w and y2 <= h, (e.get("data-idx"), w, h)
    tree = [l for l in root.iter(NS + "line") if l.get("stroke") == "#94a3b8"]
    for l in tree:
        assert all(0 <= float(l.get(a)) <= (w if a[0] == "x" else h) for a in ("x1", "y1", "x2", "y2"))
    if variant == "cluster":
        assert len(tree) == 2 * 3 * 3
    lines = [ln for ln in err.splitlines() if "is drawn" in ln]
    if said and width > 0:
        assert len(lines) == 1 and lines[0].startswith("korvanth: heatmap") and f"{int(w)} x {int(h)} px" in lines[0]
    elif said:
        # A width of no size: the least page's line, or the heatmap's own
        # where its margins take more than the least page.
        assert len(lines) == 1, err
        assert (lines[0].startswith("korvanth: heatmap") and f"{int(w)} x {int(h)} px" in lines[0]
                or f"no page size: the page is drawn at the least size instead, {int(w)} px wide" in lines[0]), err
    else:
        assert not lines, err


def correlation(data):
    data = data[:, data.std(axis=0) > 0]
    return np.corrcoef(data, rowvar=False)


def digits():
    from sklearn.datasets import load_digits
    d = load_digits()
    keep = d.data.std(axis=0) > 0
    names = [n for n, k in zip(d.feature_names, keep) if k]
    return names, correlation(d.data)


def written_names(root, names):
    """The row names (right-aligned, unturned) and column names (turned)
    written on the page, with their anchors."""
    rows, cols = [], []
    for t in root.iter(NS + "text"):
        if t.text is None or t.get("class") == "zk-val":
            continue
        if (t.get("transform") or "").startswith("rotate"):
            cols.append(t)
        elif t.get("text-anchor") == "end" and t.text in names:
            rows.append(t)
    return rows, cols


# The 61 features of the digits' correlation: 4-unit rows and 8-unit columns
# would write 9 px names over each other. Every k-th row and column is named,
# in order from the first, their baselines at least 11 units apart, and the
# cells' cards keep every name.
@pytest.mark.parametrize("variant", ["correlation", "basic", "temporal", "cluster", "marginal", "bubble", "pivot"])
def test_names_too_close_to_read_are_thinned_on_the_digits_correlation(variant):
    names, m = digits()
    root = svg_of(hm(labels=names, col_labels=names, values=m.ravel().tolist(), variant=variant, title="Digits"))
    rows, cols = written_names(root, names)
    cells = [e for e in root.iter() if e.get("data-idx") is not None]
    assert len(cells) == 61 * 61
    order = [c.get("data-r") for c in cells[::61]] if cells[0].get("data-r") else None
    if order:
        assert sorted(order) == sorted(names)
        assert sorted({c.get("data-c") for c in cells}) == sorted(names)
    assert 61 // 8 <= len(rows) < 61 and 61 // 8 <= len(cols) < 61, (len(rows), len(cols))
    ys = [float(t.get("y")) for t in rows]
    assert all(b - a >= 11 - 1e-9 for a, b in zip(ys, ys[1:])), ys
    angle = float(re.match(r"rotate\(-?([\d.]+)", cols[0].get("transform")).group(1))
    xs = [float(t.get("x")) for t in cols]
    assert all((b - a) * math.sin(math.radians(angle)) >= 11 - 1e-9 for a, b in zip(xs, xs[1:])), xs
    # evenly: every k-th from the first
    if order:
        shown = [order.index(t.text) for t in rows]
        assert shown[0] == 0 and len({b - a for a, b in zip(shown, shown[1:])}) == 1, shown


# Names that fit are written whole and every one of them: the wine set's
# thirteen.
def test_names_with_room_are_all_written():
    from sklearn.datasets import load_wine
    d = load_wine()
    names = [str(n) for n in d.feature_names]
    m = correlation(d.data)
    rows, cols = written_names(svg_of(hm(labels=names, col_labels=names, values=m.ravel().tolist(),
                                         variant="correlation")), names + [n[:13] + "\u2026" for n in names])
    assert len(rows) == 13 and len(cols) == 13


# The breast cancer features: a name cut for the axis ends in an ellipsis
# (so "concave points error" never reads "concave points", another feature),
# and the cell's card holds it whole.
@pytest.mark.parametrize("variant", ["correlation", "cluster", "marginal", "bubble", "pivot"])
def test_cut_names_are_marked_and_cards_keep_them_whole(variant):
    from sklearn.datasets import load_breast_cancer
    d = load_breast_cancer()
    names = [str(n) for n in d.feature_names]
    m = correlation(d.data)
    page = hm(labels=names, col_labels=names, values=m.ravel().tolist(), variant=variant, height=900, width=1100)
    root = svg_of(page)
    shown = [t.text for t in root.iter(NS + "text") if t.text and (
        t.get("text-anchor") == "end" or (t.get("transform") or "").startswith("rotate"))]
    shown = [s for s in shown if not NUMBER.fullmatch(s) and s != "TOTAL"]
    assert len(shown) >= 30
    for s in shown:
        if s.endswith("\u2026"):
            whole = [n for n in names if n.startswith(s[:-1])]
            assert whole and all(len(n.encode()) > len(s[:-1].encode()) for n in whole), s
        else:
            assert s in names, s
    assert "concave points" not in shown and "mean smoothnes" not in shown
    assert any(s.startswith("concave point") and s.endswith("\u2026") for s in shown)
    cells = [e for e in root.iter() if e.get("data-idx") is not None]
    if cells[0].get("data-r") is not None:
        assert {c.get("data-r") for c in cells} == set(names)
        assert {c.get("data-c") for c in cells} == set(names)
