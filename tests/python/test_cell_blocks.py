"""A grid of more cells than a page holds is drawn whole, in blocks of cells
each drawn as one mark, the mean of its cells, and its names thinned: the
page holds its budget by its blocks, so the page door never cuts the grid to
its leading rows and columns, whatever the length of its names.

Every catalog row of both builds whose items are cells (cell_blocks_kit:
a flat list of cells over two axes, or a square matrix between one list of
names), at grids of 10^3 x 10^3 and 2 x 10^3 a side and with each axis grown
in turn, with names of 1, 10 and 40 characters on each axis in turn, each
drawn in a child interpreter of its own: the page stays within its budget,
no line says the door cut it, every cell that holds a value (on the sides of
the diagonal the row's layout draws) lies in the block of one mark, and each
mark's value is the mean of its block's cells (the blocks of a reordered
grid, weighted by their cells, sum to the grid's sum).

CI takes every STRIDE-th case of each build (offsets of their own, moved by
KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1 takes every case of both builds."""
import json
import math
import os
import re
from concurrent.futures import ThreadPoolExecutor

import pytest

import catalog_kit
import cell_blocks_kit
import earlier_kit
import far_growth_kit
import growth_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 40
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
# rows x columns: past the picture and the budget both ways, and each axis
# grown in turn (a matrix between names has one side: its square shapes)
SHAPES = ((1000, 1000), (2000, 2000), (10_000, 100), (100, 10_000))
# characters of the row names and of the column names
NAMES = ((1, 1), (10, 1), (40, 1), (1, 10), (1, 40), (10, 10), (40, 40))

# Families whose example is a grid of cells but whose marks are not its
# cells (every variant, of either build), with the reason.
SKIP = {"chord": "its matrix is flows between its names, drawn as ribbons and arcs, not cells",
        "isosurface": "a volume over three axes of numbers, no names, drawn as a surface through its cells; "
                      "10^3 a side would be 10^9 cells"}

# Cases known to break the rule ("family/variant build rows x cols r/c"),
# with why. Strict, so a mend shows here.
KNOWN = {}


def keys():
    out = []
    for b, (build, where) in enumerate(BUILDS.items()):
        cases = []
        for f, v, form in cell_blocks_kit.rows_of(where):
            if f in SKIP:
                continue
            square = form[1] == form[2]
            for rows, cols in SHAPES:
                for rc, cc in NAMES:
                    # one list names both sides of a matrix between names
                    if square and (rows != cols or rc != cc) or not square and rc != 1 and cc != 1:
                        continue
                    cases.append((f, v, form, build, rows, cols, rc, cc))
        at = (SEED + b * STRIDE // 2) % STRIDE
        out += cases[at::STRIDE]
    return out


def key_name(key):
    f, v, _, build, rows, cols, rc, cc = key
    return f"{f}/{v} {build} {rows}x{cols} {rc}/{cc}"


KEYS = keys()


@pytest.fixture(scope="module")
def drawn():
    def one(key):
        f, v, form, build, rows, cols, rc, cc = key
        return cell_blocks_kit.run({"family": f, "variant": v, "form": list(form), "rows": rows, "cols": cols,
                                    "row_chars": rc, "col_chars": cc}, BUILDS[build])

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(map(key_name, KEYS), pool.map(one, KEYS)))


def test_named_rows_are_catalog_rows():
    rows = {f"{f}/{v}" for f, v, _ in cell_blocks_kit.rows_of(growth_kit.MODULE_DIR)}
    assert set(SKIP) <= {r.split("/")[0] for r in rows}
    assert {k.split(" ")[0] for k in KNOWN} <= rows


@pytest.mark.parametrize("key", [pytest.param(key_name(k), marks=pytest.mark.xfail(reason=KNOWN[key_name(k)],
                                                                                  strict=True))
                                 if key_name(k) in KNOWN else key_name(k) for k in KEYS])
def test_a_grid_past_its_page_is_drawn_whole_in_blocks_of_its_means(drawn, key):
    out = drawn[key]
    assert cell_blocks_kit.verdict(out) is None, (cell_blocks_kit.verdict(out), out.get("lines"))


NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def sector_radii(page):
    """(inner radius, outer radius, start angle, end angle) of every sector
    of a polar page, from its path: M p A ... p L p A ... p."""
    svg = page[page.index("<svg"):]
    cx, cy = (float(x) for x in re.search(r'<circle cx="([\d.]+)" cy="([\d.]+)"', svg).groups())
    out = []
    for d in re.findall(r'<path data-idx="\d+" d="([^"]*)"', svg):
        n = [float(x) for x in NUMBER.findall(d)]
        (x0, y0), (x1, y1), (x2, y2) = n[0:2], n[7:9], n[9:11]
        out.append((math.hypot(x0 - cx, y0 - cy), math.hypot(x2 - cx, y2 - cy),
                    math.atan2(y0 - cy, x0 - cx), math.atan2(y1 - cy, x1 - cx)))
    return out


# A wheel of more rings than its band holds apart (two gaps of 0.8 and a
# unit of colour each) drew its rings inside out, their outer edge inside
# their inner one (100 rows on a page of 440); sectors past what the rim
# holds ended before they began. They are drawn in blocks, each ring and
# sector the mean of its cells, and the page says so.
@pytest.mark.parametrize("rows,cols,size,names", [
    (100, 24, 440, 4), (52, 24, 440, 4), (300, 24, 2000, 4), (6, 700, 440, 4), (300, 300, 440, 4),
    (200, 300, 440, 60)])
def test_a_wheel_of_many_rings_and_sectors_draws_each_the_right_way_out(capfd, rows, cols, size, names):
    rl = [f"r{i:03d}".ljust(names, "r") for i in range(rows)]
    cl = [f"c{j:03d}".ljust(names, "c") for j in range(cols)]
    z = [[(r * 7 + c * 3) % 23 + r / rows for c in range(cols)] for r in range(rows)]
    text = json.dumps({"labels": rl, "col_labels": cl, "values": [x for row in z for x in row], "variant": "polar",
                       "width": size, "height": size})
    page, err = catalog_kit.render_text("heatmap", text)
    assert far_growth_kit.verdict(far_growth_kit.facts(text, page, err)) is None
    assert not cell_blocks_kit.DOOR_CUT.search(err), err
    sectors = sector_radii(page)
    assert sectors and all(ro - ri >= 1 - 0.02 for ri, ro, _, _ in sectors), min(ro - ri for ri, ro, _, _ in sectors)
    assert all((a1 - a0) % (2 * math.pi) < math.pi for _, _, a0, a1 in sectors)
    out = cell_blocks_kit.report(text, page, err, rl, cl, z, False)
    assert out["tiled"] and not out["wrong"], out
    blocks = cell_blocks_kit.BLOCKS.search(err)
    assert (blocks is not None) == (len(sectors) < rows * cols), err
    if blocks:
        assert "korvanth: heatmap polar: " in err and "each sector the mean of its values" in err
