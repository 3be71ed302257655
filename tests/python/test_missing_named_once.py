"""A number that is not finite is named once, as missing, and none is left
out unsaid: every catalog row of every build, each number list of its
example taking NaN, inf and -inf (and, in a list of sizes, a negative) in
its middle item. The lines naming that item ('b' (-inf), #3 (NaN)) are at
most one; where the item is left out (the page has fewer marks than the
example's own) and its name is not on the page to show its empty slot,
exactly one. (A bar without a value keeps its slot and name and says
nothing: the page shows the gap.)

CI takes a share of the rows, the same each run (every k-th row from a
seeded offset, KORV_MISSING_SEED to choose another), beside the rows of the
families whose lines were mended; KORV_SWEEP_WHOLE=1 takes every row."""
import os
from concurrent.futures import ThreadPoolExecutor

import pytest

import catalog_kit
import earlier_kit
import missing_named_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_MISSING_SEED", "20270101"))
STEP = 4
BUILDS = ("current",) + earlier_kit.FILES

# Families whose missing values were named twice or not at all: their rows
# run in every share.
MENDED = {"treemap", "sunburst", "icicle", "venn", "funnel", "sankey", "hive", "scatterternary", "bubble", "wordcloud",
          "circle_pack", "plot_web", "arc_diagram", "hexbin", "scatter", "boxplot", "joint"}

# Rows that are no business of this sweep, with the reason.
SKIP = {}

# Lists whose item, left out, is shown by the family's own rule rather than
# a line, (family, variant or "*", key): the rule.
OWN_RULE = {
    ("heatmap", "*", "values"): "a cell of the grid: its row and column names stay and the cell is drawn empty",
    ("slope", "highlighted", "left"): "only the three largest movers are named: a row with no change is none of them",
    ("slope", "highlighted", "right"): "only the three largest movers are named: a row with no change is none of them",
    ("dendrogram", "compact", "matrix"): "a collapsed group's card names its first and last members: a missing number "
                                         "regroups the rows, and others stand at its ends",
    ("wordcloud", "labelmap", "category_indices"): "a point without a cluster is drawn in none; the example's cluster "
                                                   "of that one point then holds no point, and its label goes with it",
}

# Lists whose item a row leaves out without naming it yet, ("family/variant",
# key): why. Strict: a list that names its item in every row of the share shows here.
KNOWN = {}


@pytest.fixture(scope="module")
def found():
    args = dict(seed=SEED, step=1 if WHOLE else STEP, always=sorted(MENDED), skip=sorted(SKIP))
    code = f"import json, missing_named_kit as k; print(json.dumps(k.cases_of_rows(**{args!r})))"
    with ThreadPoolExecutor(len(earlier_kit.FILES)) as pool:
        jobs = {b: pool.submit(earlier_kit.run_json, code, b) for b in earlier_kit.FILES}
        out = {"current": missing_named_kit.cases_of_rows(**args)}
        out.update({b: j.result() for b, j in jobs.items()})
    return out


def test_tables_name_catalog_rows():
    rows = {f"{f}/{v}" for f, v in catalog_kit.rows()}
    families = {f for f, _ in catalog_kit.rows()}
    assert set(SKIP) <= rows
    assert {(f, v) for f, v, _ in OWN_RULE if v != "*"} <= set(catalog_kit.rows())
    assert {f for f, _, _ in OWN_RULE} <= families
    assert MENDED <= families and {r for r, _ in KNOWN} <= rows


def faults(cases, row):
    """(named twice, left out unsaid, left out unsaid but known) of a row."""
    family, variant = row.split("/")
    twice, unsaid, known = [], [], set()
    for where, item, named, marks, base, kept, lines in cases:
        key = (row, where.split("[")[0])
        if named > 1:
            twice.append((where, item, lines))
        elif named == 0 and marks < base and not kept:
            if any((family, v, key[1]) in OWN_RULE for v in (variant, "*")):
                continue
            if key in KNOWN:
                known.add(key)
            else:
                unsaid.append((where, item, f"{marks} marks of {base}"))
    return twice, unsaid, known


@pytest.mark.parametrize("build", BUILDS)
def test_a_missing_item_is_named_once(found, build):
    twice, unsaid = {}, {}
    for row, cases in found[build].items():
        t, u, _ = faults(cases, row)
        twice.update({row: t} if t else {})
        unsaid.update({row: u} if u else {})
    assert not twice, f"named more than once: {twice}"
    assert not unsaid, f"left out unsaid: {unsaid}"


@pytest.mark.parametrize("build", BUILDS)
def test_the_known_unsaid_lists_are_still_unsaid(found, build):
    seen = {(r, where.split("[")[0]) for r, cases in found[build].items() for where, *_ in cases}
    still = set().union(*(faults(cases, r)[2] for r, cases in found[build].items()))
    assert (set(KNOWN) & seen) - still == set(), "mended: take these from KNOWN"
