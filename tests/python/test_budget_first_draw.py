"""A page far past its budget is cut without being drawn whole first.
Catalog rows grown to 10^6 distinct, spread items (catalog_kit.grown, as
test_far_growth grows them), each drawn in a child interpreter of its own:
where the page door cut the page (its line "draws its first K of N items"),
the call's peak resident memory stays within a few times its budget and its
request, where drawing the whole page first held a page of hundreds of
megabytes and a draw's memory a few times that. The page is its kept
request drawn directly, and within its budget; a family that thins its
marks draws its whole request in its form, within the same bounds.

CI takes every STRIDE-th row of each build (offsets of their own, moved by
KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1 takes every row of both builds.
bench/bench_budget_cut.py times the rows against their kept requests."""
import json
import os

import pytest

import budget_cut_kit
import earlier_kit
import far_growth_kit
import growth_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE = 1 if WHOLE else 40
ITEMS = 1_000_000
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}

# The call's peak over its budget plus its request. The request is read
# into a tree of values (several times its text) the cut is written from,
# and a page estimated near its budget (within four times it) is drawn
# whole, as before; the whole page first took up to 60 times.
PEAK = 16

# Rows the sweep cannot grow this far, with the reason.
SKIP = {}

# Rows known to pass PEAK ("family/variant build"), with why. Strict, so a
# mend shows here.
KNOWN = {
    # a canvas page may hold 4 bytes a request byte (39 MB here): its shares
    # of 4^3 to 32^3 cells weigh the whole page at about 40 MB, within four
    # times that, so it is drawn whole first (its 72 MB page held 340-400 MB
    # of 277) and then cut
    "isosurface/basic current": "a canvas page weighed near what it may hold is drawn whole first",
}


KEYS = far_growth_kit.strided_rows(BUILDS, STRIDE, SEED, SKIP)
key_name = far_growth_kit.key_name


@pytest.fixture(scope="module")
def drawn():
    answers = budget_cut_kit.measure_many([(f, v, ITEMS, BUILDS[b]) for f, v, b in KEYS], again=True)
    return dict(zip(map(key_name, KEYS), answers))


def test_named_rows_are_catalog_rows():
    names = {f"{f}/{v}" for f, v in far_growth_kit.rows(growth_kit.MODULE_DIR)}
    assert set(SKIP) <= names
    assert {k.split(" ")[0] for k in KNOWN} <= names


@pytest.mark.parametrize("key", far_growth_kit.key_params(KEYS, KNOWN))
def test_a_page_far_past_its_budget_is_cut_without_its_whole_draw(drawn, key):
    out = drawn[key]
    assert "error" not in out, out["error"]
    bound = PEAK * (far_growth_kit.budget(out["request"]) + out["request"])
    if out["thinned"] and not out["kept"]:
        # drawn whole in its family's form: within its budget and its memory
        assert far_growth_kit.verdict(out) is None
        assert all(1 <= k < n for k, n, _ in out["thinned"]), out["err"]
        assert out["peak"] <= bound, (out["peak"] >> 20, bound >> 20, out["err"])
        return
    if not out["kept"]:
        pytest.skip("the page door kept every item: " + " / ".join(out["err"]))
    kept, total = out["kept"]
    assert 1 <= kept < total, out["err"]
    assert far_growth_kit.verdict(out) is None
    # the page is the one its kept request draws
    assert out["same"], (out["page"], out["again"])
    assert out["peak"] <= bound, (out["peak"] >> 20, bound >> 20, out["err"])


def heatmap_payload(n, **extra):
    return {"labels": [f"r{j}" for j in range(n)], "col_labels": [f"c{i}" for i in range(n)],
            "values": [float((i * j) % 17 + 1) for j in range(n) for i in range(n)], **extra}


N = 100_000
# (call, payload, its lines): requests long enough to be weighed whose page
# stays within its budget, so it is drawn whole, and says what it says
# drawn whole, each line once: none of its shares' draws may take a line
# (a page size said once a call) from it
WITHIN = [
    ("heatmap", heatmap_payload(200, width=50), [
        "heatmap: 200 columns and 200 rows are drawn in blocks of 5 x 1 cells, each the mean of its values (more "
        "cells than the grid's 40 x 300 px)",
        "heatmap: 120 of 400 row and column names are drawn as one, on no card of their own (a block's card names "
        "the first and last of its rows and columns)",
        "heatmap: the page is drawn 230 x 440 px: the width 50 asked cannot hold its margins and cells"]),
    ("pie", {"labels": [f"l{i}" for i in range(N)], "values": [1 + i % 7 for i in range(N)], "width": 0}, [
        f"pie: {N} of {N} slices are narrower than a pixel and are drawn as one slice, 'Other ({N} slices)' "
        "(100.00% of the total)",
        "the width 0 asked is no page size: the page is drawn at the least size instead, 320 px wide (give a "
        "width above 0)"]),
    ("facet", {"family": "bar", "facet_by": [f"f{i}" for i in range(N)], "labels": ["Q1", "Q2"] * (N // 2),
               "values": [i % 9 + 1 for i in range(N)]}, [
        f"facet grid draws its first 64 of {N} facets ({N - 64} left out: a grid draws at most 64, each a framed "
        "page a browser opens in turn)"]),
]


@pytest.mark.parametrize("call,payload,lines", WITHIN, ids=[c for c, _, _ in WITHIN])
def test_a_weighed_page_within_its_budget_is_drawn_whole_and_says_its_own_lines(call, payload, lines):
    import catalog_kit
    text = json.dumps(payload)
    assert len(text) > (8 << 20) // 200, "short of this no page is weighed"
    page, err = catalog_kit.render_text(call, text)
    assert far_growth_kit.verdict(far_growth_kit.facts(text, page, err)) is None
    assert err.splitlines() == ["korvanth: " + line for line in lines]


def test_a_cut_grid_keeps_what_its_budget_holds():
    # A grid of three axes grows as their cube or faster: a cut that read its
    # growth from a draw far past the budget once kept 32, 16 and 10 of 60,
    # 80 and 100 slices (a 78 KB page), where 40 slices draw 5 MB whole.
    import re

    import catalog_kit
    call, payload = catalog_kit.demo_call("isosurface", "basic")
    grown = catalog_kit.grown(catalog_kit.payload_with_variant("isosurface", "basic", payload), 10**6, distinct=True)
    side = len(grown["x"])

    def sliced(n):
        return dict(grown, x=grown["x"][:n], y=grown["y"][:n], z=grown["z"][:n],
                    field=[grown["field"][i + side * j + side * side * k]
                           for k in range(n) for j in range(n) for i in range(n)])

    page, err = catalog_kit.render_text(call, json.dumps(sliced(40)))
    fits = len(page)
    assert "left out" not in err and fits <= far_growth_kit.budget(len(json.dumps(sliced(40))))
    for n in (60, 80, 100):
        text = json.dumps(sliced(n))
        page, err = catalog_kit.render_text(call, text)
        kept = re.search(r"draws its first (\d+) of (\d+) items", err)
        assert kept and int(kept.group(2)) == n, err
        assert 40 <= int(kept.group(1)) < n, err
        assert fits <= len(page) <= far_growth_kit.bound(len(text)), (n, len(page), err)
