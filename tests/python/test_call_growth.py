"""A call's work grows near n log n in what it is given, never as a square:
catalog rows grown from 3,000 to 30,000 distinct, spread items (and with one
number in three made +-1e308, in pairs) are timed in a child interpreter of
their own, and the processor time may grow at most as n ** 1.5 (n log n
grows about 13 times over that span, a square 100 times). A row that answers
30,000 items within a second is timed again from 10,000 to
100,000, where a square shows above the call's own set-up (and the step of
pages past the sizes the allocator and the caches keep at hand weighs less);
a row whose square showed only past that is timed from 30,000 to 300,000.

CI takes a sample of the catalog, the same each run (every k-th row from a
seeded offset, KORV_GROWTH_SEED to choose another), beside the rows that grew
as a square before; bench/bench_catalog_growth.py times every row of both
builds at 10^3, 10^4 and 3 * 10^4."""
import os
import random
from concurrent.futures import ThreadPoolExecutor

import pytest

import earlier_kit
import growth_kit

SMALL, LARGE = 3_000, 30_000
AGAIN = (10_000, 100_000)
MOST = 1.5
QUICK = 1.0
SAMPLE = 24

# Rows whose calls grew as a square, with the sizes that showed it.
ONCE_SQUARE = [
    ("wordcloud", "cosmos", False),    # every name inked against every halo under it
    ("circle_pack", "bubble", False),  # a tail of zero values tested against all before it
    ("circle_pack", "bubble", True),   # +-1e308 beside each other: a packing of vanishing circles
    ("scatterternary", "labeled", False),  # names against a crowd of 10^4 points
]

# Rows whose square showed only past 10^5 items, where the set-up and the
# linear work no longer hide it, with the span timed.
ONCE_LATE = {
    # +-1e308 beside small values: each value text asked every stem near it
    ("lollipop", "diverging", True): (30_000, 300_000),
    # calls once reported at many seconds: exclusive regions of 10^5 sets,
    # and grids of 10^5 and 10^6 cells in the variants with renderers of
    # their own
    ("venn", "exclusive", False): (10_000, 100_000),
    ("heatmap", "marginal", False): (10_000, 100_000),
    ("heatmap", "pivot", False): (10_000, 100_000),
    ("heatmap", "bubble", False): (100_000, 1_000_000),
    ("heatmap", "polar", False): (100_000, 1_000_000),
}

# Rows that are no sweep's business, with the reason.
SKIP = {}

# Rows known to grow past the bound ("family/variant[ edges]"), with why.
KNOWN = {}


def sample(rows, seed):
    rnd = random.Random(seed)
    step = max(1, len(rows) // SAMPLE)
    start = rnd.randrange(step)
    return rows[start::step]


def cases():
    seed = int(os.environ.get("KORV_GROWTH_SEED", "20261231"))
    rows = [r for r in growth_kit.rows() if f"{r[0]}/{r[1]}" not in SKIP]
    picked = [(f, v, e) for (f, v) in sample(rows, seed) for e in (False, True)]
    once = ONCE_SQUARE + list(ONCE_LATE)
    out = [("current", f, v, e) for f, v, e in once]
    out += [("current", f, v, e) for f, v, e in picked if (f, v, e) not in once]
    earlier = {r for r in growth_kit.rows(earlier_kit.module_dir())}
    out += [("earlier", f, v, e) for f, v, e in once if (f, v) in earlier]
    return out


def key(build, f, v, e):
    return f"{build} {f}/{v}" + (" edges" if e else "")


CASES = cases()


def test_tables_name_catalog_rows():
    names = {f"{f}/{v}" for f, v in growth_kit.rows()}
    assert set(SKIP) <= names
    assert {f"{f}/{v}" for f, v, _ in ONCE_LATE} <= names
    assert {k.split(" ")[1] for k in KNOWN} <= names


def timed(case):
    """[(n1, n2, t1, t2, page bytes)] of the spans the row was timed over."""
    build, family, variant, edges = case
    where = growth_kit.MODULE_DIR if build == "current" else earlier_kit.module_dir()
    spans = []
    late = ONCE_LATE.get((family, variant, edges))
    for n1, n2 in [late] if late else ((SMALL, LARGE), AGAIN):
        got = growth_kit.time_row(family, variant, [n1, n2], edges=edges, reps=3, budget=30.0, timeout=600,
                                  module_dir=where)
        if "error" in got:
            return got
        spans.append((n1, n2, got[0][1], got[1][1], got[1][2]))
        if got[1][1] > QUICK:
            break
    return spans


@pytest.fixture(scope="module")
def times():
    # a few children at once: each times its own sizes in turn, so a load
    # that comes and goes weighs on both sizes of a row alike
    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(CASES, pool.map(timed, CASES)))


@pytest.mark.parametrize("case", [
    pytest.param(c, id=key(*c), marks=[pytest.mark.xfail(reason=KNOWN[key(*c)], strict=True)] if key(*c) in KNOWN else [])
    for c in CASES])
def test_work_grows_near_n_log_n(times, case):
    got = times[case]
    assert "error" not in got, got
    for n1, n2, t1, t2, size in got:
        e = growth_kit.exponent(t1, t2, n1, n2)
        assert e <= MOST, f"{key(*case)}: {t1:.3f} s at {n1}, {t2:.3f} s at {n2} ({size} bytes): grows as n^{e:.2f}"
