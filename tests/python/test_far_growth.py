"""Pages of catalog rows grown far past their examples (10^5 and 10^6
distinct, spread items, catalog_kit.grown) in both builds, and of the plain
calls that once wrote tens of megabytes: each page within its budget (a page
whose marks are on a canvas may pass it by the bytes its numbers take), and a
chart that drew less says so on stderr. Each page is drawn in a child
interpreter of its own. The rows are drawn again with one bare NaN in their
longest value list (growth_kit.DATA), which the chart reads as a missing
number: the page door weighs it as any other.

CI takes every STRIDE_1E5-th row of each build at 10^5 items and every
STRIDE_1E6-th at 10^6 (the two builds from offsets of their own, moved by
KORV_SWEEP_SEED), and as many with the NaN from offsets a third of the way
on; KORV_SWEEP_WHOLE=1 takes every row of both builds at both sizes, both
ways, as bench/bench_catalog_growth.py --pages does (without the NaN)."""
import json
import math
import os
import re

import pytest

import earlier_kit
import far_growth_kit
import growth_kit

WHOLE = os.environ.get("KORV_SWEEP_WHOLE") == "1"
SEED = int(os.environ.get("KORV_SWEEP_SEED", "0"))
STRIDE_1E5 = 1 if WHOLE else 24
STRIDE_1E6 = 1 if WHOLE else 120
BUILDS = {"current": growth_kit.MODULE_DIR, "earlier": earlier_kit.module_dir()}

# Rows the sweep cannot grow this far, with the reason.
SKIP = {}

# Pages known to pass their budget ("family/variant items build"), with why.
# Strict, so a mend shows here.
OVER = {}


# How the rows' value lists are given: as grown, and with one bare NaN.
DATA = ("spread", "bare NaN")


def keys():
    out = []
    for items, stride in zip(far_growth_kit.SIZES, (STRIDE_1E5, STRIDE_1E6)):
        for d, datum in enumerate(DATA):
            out += [(f, v, items, build, datum)
                    for f, v, build in far_growth_kit.strided_rows(BUILDS, stride, SEED, SKIP, shift=d * stride // 3)]
    return out


def key_name(key):
    f, v, items, build, datum = key
    return f"{f}/{v} {items} {build}" + ("" if datum == "spread" else f" {datum}")


KEYS = keys()


@pytest.fixture(scope="module")
def far_pages():
    answers = far_growth_kit.measure_many([(f, v, n, BUILDS[b], d) for f, v, n, b, d in KEYS])
    return dict(zip(map(key_name, KEYS), answers))


def test_named_rows_are_catalog_rows():
    names = {f"{f}/{v}" for f, v in far_growth_kit.rows(growth_kit.MODULE_DIR)}
    assert set(SKIP) <= names
    assert {k.split(" ")[0] for k in OVER} | {k.split(" ")[0] for k in UNNOTED if " current" in k} <= names
    earlier = {f"{f}/{v}" for f, v in far_growth_kit.rows(BUILDS["earlier"])}
    assert {k.split(" ")[0] for k in UNNOTED if " earlier" in k} <= earlier


@pytest.mark.parametrize("key", [pytest.param(key_name(k), marks=pytest.mark.xfail(reason=OVER[key_name(k)],
                                                                                  strict=True))
                                 if key_name(k) in OVER else key_name(k) for k in KEYS])
def test_a_far_grown_page_stays_within_its_budget(far_pages, key):
    out = far_pages[key]
    assert far_growth_kit.verdict(out) is None, (far_growth_kit.verdict(out), out.get("err"))


# Pages whose lines say they hold less than their data but whose page does
# not ("family/variant items build[ datum]"), with why, as grown and with
# the bare NaN. Strict, so a mend shows here.
UNNOTED = {
}
NOTE_KEYS = [k for k in KEYS if k[2] == far_growth_kit.SIZES[0]]


@pytest.mark.parametrize("key", [pytest.param(key_name(k), marks=pytest.mark.xfail(reason=UNNOTED[key_name(k)],
                                                                                  strict=True))
                                 if key_name(k) in UNNOTED else key_name(k) for k in NOTE_KEYS])
def test_a_page_that_draws_less_to_hold_its_budget_says_so_on_the_page(far_pages, key):
    out = far_pages[key]
    assert not out.get("less") or out.get("noted"), out.get("less")


def grid(rows, cols):
    return [[float((i * j) % 17 + 1) for i in range(cols)] for j in range(rows)]


def flat_cells(rows, cols):
    return {"labels": [f"r{j}" for j in range(rows)], "col_labels": [f"c{i}" for i in range(cols)],
            "values": [float((i * j) % 17 + 1) for j in range(rows) for i in range(cols)]}


N = 100_000
# (call, payload) of plain calls that wrote pages of tens of megabytes
PLAIN = [
    ("bar", {"variant": "stacked", "labels": [f"L{i}" for i in range(1000)], "series": grid(300, 1000),
             "series_names": [f"s{j}" for j in range(300)]}),
    ("chord", {"labels": [f"n{i}" for i in range(1000)], "matrix": grid(1000, 1000)}),
    ("treemap", {"labels": [f"t{i}" for i in range(N)], "values": [i % 97 + 1 for i in range(N)],
                 "parents": [f"p{i % 100}" for i in range(N)]}),
    ("parallel", {"axes": ["a", "b", "c", "d", "e"], "series": [[i % 7, i % 5, i % 3, i % 11, i % 13] for i in range(N)]}),
    ("heatmap", flat_cells(1000, 1000)),
    ("venn", {"labels": [f"v{i}" for i in range(N)], "values": [i % 50 + 1 for i in range(N)]}),
    ("correlogram", {"labels": [f"m{i}" for i in range(1000)],
                     "matrix": [[1.0 if i == j else ((i * j) % 19 - 9) / 10 for i in range(1000)]
                                for j in range(1000)], "variant": "circle"}),
    ("line", {"variant": "band", "x_labels": [f"x{i}" for i in range(1000)], "series": grid(200, 1000)}),
    ("heatmap", {**flat_cells(300, 300), "variant": "polar"}),
    ("heatmap", {**flat_cells(1, N), "variant": "bubble"}),
]



@pytest.fixture(scope="module")
def plain_pages():
    import catalog_kit
    return catalog_kit.in_children(far_growth_kit.PLAIN_CHILD, [(c, json.dumps(p)) for c, p in PLAIN], timeout=600)


@pytest.mark.parametrize("at", range(len(PLAIN)), ids=[f"{c}-{p.get('variant', 'basic')}" for c, p in PLAIN])
def test_a_plain_call_of_many_items_stays_within_its_budget(plain_pages, at):
    out = plain_pages[at]
    assert far_growth_kit.verdict(out) is None, (far_growth_kit.verdict(out), out.get("err"))


def volume(n):
    # many folds: a surface of many triangles
    return {"x": list(range(n)), "y": list(range(n)), "z": list(range(n)),
            "field": [math.sin(x * 0.7) * math.sin(y * 0.5) * math.sin(z * 0.3)
                      for z in range(n) for y in range(n) for x in range(n)], "iso_level": 0.1}


# (call, payload) of families still cut to their leading items whose page
# passes its budget: a grid of cells in one list (x fastest). (Bars past
# their budget thin their marks instead: test_thinned_pages.py; lines, areas
# and stacks too: test_thinned_series.py; a chord's matrix folds its groups:
# test_thinned_flows.py; a heatmap's grid, row by row, holds its budget in
# blocks: test_cell_blocks.)
CUT = [("isosurface", volume(60))]


@pytest.mark.parametrize("call,payload", CUT, ids=[c for c, _ in CUT])
def test_a_page_past_its_budget_is_its_leading_items_drawn_and_said_once(call, payload):
    import catalog_kit
    text = json.dumps(payload)
    page, err = catalog_kit.render_text(call, text)
    said = re.findall(r"korvanth: \S+ draws its first (\d+) of (\d+) items \((\d+) left out: "
                      r"the page would pass its size budget\)", err)
    assert len(said) == 1, err
    keep, total, cut = map(int, said[0])
    assert 4 <= keep < total and cut == total - keep
    # and the page says it
    assert f"The first {keep:,} of {total:,} items drawn; the rest left out" in page
    assert far_growth_kit.verdict(far_growth_kit.facts(text, page, err)) is None
    # every list followed the same plan: the page is the one its leading items draw
    again, again_err = catalog_kit.render_text(call, json.dumps(far_growth_kit.leading(payload, keep)))
    # (the page's element ids count the pages drawn)
    assert far_growth_kit.same_page(page, again)
    # and what that draw said is all the page's draws said, beside the cut
    # (its line on the longest lists, and one on each shorter length it cut)
    cut_lines = re.compile(r"korvanth: \S+ (?:draws its first \d+ of \d+ items|keeps the first \d+ of the \d+ in "
                           r"[^\n]*) \(\d+ left out: the page would pass its size budget\)\n")
    assert cut_lines.sub("", err) == again_err
    # a shorter list the cut shortened too (a stack's series) is said with what it lost
    shorter = {k: len(v) for k, v in payload.items() if isinstance(v, list) and keep < len(v) < total}
    for k, n in shorter.items():
        assert re.search(rf"keeps the first {keep} of the {n} in [^\n]*'{k}'[^\n]* \({n - keep} left out", err), err


def with_word(payload, key, word):
    """The payload with the middle number of its list `key` (of its middle
    row, in a matrix) made `word`: a float json.dumps writes bare (NaN,
    Infinity, -Infinity), or None."""
    out = dict(payload)
    rows = [list(r) for r in payload[key]] if isinstance(payload[key][0], list) else None
    target = rows[len(rows) // 2] if rows else list(payload[key])
    target[len(target) // 2] = word
    out[key] = rows if rows else target
    if rows:
        rows[len(rows) // 2] = target
    return out


# (call, payload, the list a word goes into) whose page passes its budget:
# a bare NaN or infinity in it, which the chart reads as a missing number,
# is weighed as null is, and the page cut and said as null's
WORDS = [("bar", {"labels": [f"b{i}" for i in range(N)], "values": [i % 97 + 1 for i in range(N)]}, "values"),
         ("chord", {"labels": [f"n{i}" for i in range(400)], "matrix": grid(400, 400)}, "matrix"),
         ("parallel", PLAIN[3][1], "series"),
         ("line", PLAIN[7][1], "series")]


@pytest.mark.parametrize("word", [math.nan, math.inf, -math.inf], ids=["NaN", "Infinity", "-Infinity"])
@pytest.mark.parametrize("call,payload,key", WORDS, ids=[f"{c}-{p.get('variant', 'basic')}" for c, p, _ in WORDS])
def test_a_bare_number_word_is_weighed_as_a_missing_number(call, payload, key, word):
    import catalog_kit
    text = json.dumps(with_word(payload, key, word))
    assert ("NaN" if math.isnan(word) else "Infinity") in text
    page, err = catalog_kit.render_text(call, text)
    assert far_growth_kit.verdict(far_growth_kit.facts(text, page, err)) is None, (len(page), err)
    null_text = json.dumps(with_word(payload, key, None))
    null_page, null_err = catalog_kit.render_text(call, null_text)
    assert far_growth_kit.verdict(far_growth_kit.facts(null_text, null_page, null_err)) is None
    assert "the page would pass its size budget" in null_err or "drawn in blocks" in null_err, null_err
    assert far_growth_kit.same_page(page, null_page) and err == null_err, (err, null_err)


# (call, payload) whose page passes its budget by what no cut of its lists
# holds: a title of megabytes, written in the page's head, its heading and
# its svg
PAST_BY_TEXT = [("bar", {"title": "T" * (9 << 20), "labels": ["a", "b", "c"], "values": [1, 2, 3]}),
                ("pie", {"title": "T" * (9 << 20), "labels": [f"p{i}" for i in range(100)], "values": [1] * 100}),
                ("line", {"title": "T" * (9 << 20), "labels": ["a", "b"], "values": [1, 2]})]


@pytest.mark.parametrize("call,payload", PAST_BY_TEXT, ids=[c for c, _ in PAST_BY_TEXT])
def test_a_page_no_cut_holds_is_written_whole_and_said_once(call, payload):
    import catalog_kit
    text = json.dumps(payload)
    page, err = catalog_kit.render_text(call, text)
    assert page.count(payload["title"]) >= 2
    said = re.findall(rf"korvanth: {call} writes its page whole past its size budget \((\d+) of (\d+) bytes\): what "
                      r"passes it is no list of items but its texts and frame, written as given\n", err)
    assert said == [(str(len(page.encode())), str(far_growth_kit.CEILING))], err[-600:]
    assert "left out" not in err
