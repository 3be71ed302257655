"""Pages whose lists grow one at a time and together: every catalog row of
both builds whose example holds a list of series (series, a matrix's rows)
is grown along each axis of growth_kit.LIST_AXES: 300 series, 1,000 points,
100 series of 300 points, and one series named by 2,000 characters over
10^4 points, the names growing with the lists they name. Each page stays within
its budget (test_page_growth's bound of its payload): a text written into
every point of every series (a line's "series - x name" for each point)
made pages of series x points x name length. Each row's call is timed
over ten times its series and points together, and may grow near n log n.

CI takes a share of the rows, the same each run (every k-th row from a
seeded offset, KORV_GROWTH_SEED to choose another), beside the rows whose
pages passed their budget before; KORV_SWEEP_WHOLE=1 takes every row. A row
without a list of series is the other growth sweeps' business."""
import os
import random

import pytest

import earlier_kit
import growth_kit
from test_page_growth import bound_of

SAMPLE = 12
WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"

# Rows whose pages grew as series x points (or rows x columns) x name length.
ONCE_OVER = ["stackplot/basic", "stackplot/ribbon", "area/basic", "line/multi", "line/dashed", "parallel/basic",
             "parallel/arc", "parallel/ribbon", "heatmap3d/basic"]

# Rows that are no business of this sweep, with the reason.
SKIP = {}

# Pages known to pass their budget ("build family/variant axis"), with why.
# Strict, so a mend shows here.
OVER = {
    f"{b} {k}": why for b in ("current", "earlier") for k, why in {
    }.items()}

# The call's processor time may grow at most as n ** 1.5 over the span
# (n log n grows about 13 times over ten times the items, a square 100 times).
MOST = 1.5

# Rows whose call is known to grow past that ("build family/variant"), with why.
SLOW = {}


def share(rows, seed):
    if WHOLE:
        return rows
    rnd = random.Random(seed)
    step = max(1, len(rows) // SAMPLE)
    picked = set(rows[rnd.randrange(step)::step]) | (set(ONCE_OVER) & set(rows))
    return [r for r in rows if r in picked]


SEED = int(os.environ.get("KORV_GROWTH_SEED", "20261231"))
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}
AXES = {b: {r: a for r, a in growth_kit.list_axes(d).items() if r not in SKIP} for b, d in BUILDS.items()}
ROWS = {b: share(list(axes), SEED) for b, axes in AXES.items()}


@pytest.fixture(scope="module")
def pages():
    from concurrent.futures import ThreadPoolExecutor

    def one(item):
        build, rows = item
        got = growth_kit.list_pages([r.split("/") for r in rows], BUILDS[build])
        if "error" in got:
            return {f"{build} {r} error": got["error"] for r in rows}
        return {f"{build} {k}": v for k, v in got.items()}

    # a child a few rows, so that one that fails names its own rows
    chunks = [(b, rows[i:i + 4]) for b, rows in ROWS.items() for i in range(0, len(rows), 4)]
    out = {}
    with ThreadPoolExecutor(max_workers=4) as pool:
        for got in pool.map(one, chunks):
            out.update(got)
    return out


KEYS = [f"{b} {r} {a}" for b, rows in ROWS.items() for r in rows for a in AXES[b][r]]


def test_tables_name_catalog_rows():
    names = set(AXES["current"])
    assert set(SKIP) <= names
    assert set(ONCE_OVER) <= names
    assert {k.split(" ")[1] for k in OVER} <= names
    assert {k.split(" ")[1] for k in SLOW} <= names


@pytest.mark.parametrize("key", [
    pytest.param(k, marks=[pytest.mark.xfail(reason=OVER[k], strict=True)] if k in OVER else []) for k in KEYS])
def test_each_list_grown_keeps_its_page_within_budget(pages, key):
    build, row, _ = key.split(" ", 2)
    err = pages.get(f"{build} {row} error")
    assert err is None, err
    size, page, cpu, tail = pages[key]
    assert page <= bound_of(size), f"{key}: {page} bytes from {size} ({cpu:.2f} s): {tail}"


@pytest.mark.parametrize("key", [
    pytest.param(k, marks=[pytest.mark.xfail(reason=SLOW[k], strict=True)] if k in SLOW else [])
    for k in [f"{b} {r}" for b, rows in ROWS.items() for r in rows]])
def test_each_call_grows_near_n_log_n_with_its_series_and_points(pages, key):
    build, row = key.split(" ", 1)
    err = pages.get(f"{key} error")
    assert err is None, err
    (s1, p1), (s2, p2) = growth_kit.LIST_SPAN
    t1, t2 = pages[f"{key} span"]
    e = growth_kit.exponent(t1, t2, s1 * p1, s2 * p2)
    assert e <= MOST, f"{key}: {t1:.3f} s at {s1} x {p1}, {t2:.3f} s at {s2} x {p2}: grows as n^{e:.2f}"
