"""Data a page leaves out is said: every catalog row with one of its lists
cut short by one item (a list that runs beside another of its length), and
with an index past the end of what it indexes, either draws every item or
writes a line naming the key. Then the cases of single values a page cannot
draw as given (a dial's scale, link weights, set sizes, a bin count)."""
import math
import os
import re

import pytest

import catalog_kit as ck
from earlier_kit import FILES, run_json

HERE = os.path.dirname(os.path.abspath(__file__))
PARSE = os.path.join(HERE, "..", "..", "src", "services", "plot", "chart_input", "parse")


def index_keys():
    """Keys of the chart input record that hold positions in another list:
    the integer lists, and the single indices."""
    keys = set()
    for name, macro in (("chart_options_fields.inc", "KORV_OPTION"), ("chart_data_fields.inc", "KORV_DATA")):
        text = open(os.path.join(PARSE, name), encoding="utf-8").read()
        for key, kind in re.findall(r"^%s\((\w+), (\w+)" % macro, text, re.M):
            if kind in ("I32_LIST", "INT_LIST", "U64_LIST") or (kind == "I32" and key.endswith("_index")):
                keys.add(key)
    keys.discard("mask")  # flags of 0 and 1, not positions
    return keys


INDEX_KEYS = index_keys()
PAST = 10 ** 6  # past the end of every list of an example

# Rows and keys a cut cannot be judged by, with the reason.
UNJUDGED = {
    # a matrix and its row names: a cut row of the grid is one cell row fewer, a grid of its own
    ("heatmap", "*", "*"): "lists of equal length are the grid's two axes, not lists beside each other",
    ("correlogram", "*", "*"): "the example's lists of equal length are the axes of one square matrix",
    ("boxplot", "grouped", "labels"): "labels are the categories each series is cut into: a label fewer regroups every value",
    ("venn", "exclusive", "labels"): "the exclusive variant draws no sizes: a label fewer is a set fewer, as given",
    ("parallel", "*", "category_indices"): "a category index picks a palette colour, cycling: it indexes no list",
    ("parallel", "*", "highlight_index"): "only the highlight variant reads it (its line is in the table of single values)",
}

# Families whose drops are not said yet: named in the report, each row of
# them expected to fail until its family is mended.
NOT_YET = set()


def unjudged(family, variant, key):
    return any(UNJUDGED.get(k) for k in ((family, variant, key), (family, "*", key), (family, "*", "*")))


def new_lines_naming(key, err, before):
    """Lines of `err` that name `key` (quoted, or as a word) and were not
    written for the whole payload."""
    word = re.compile(r"\b%s\b" % re.escape(key))
    return [line for line in err.splitlines() if line not in before and (f"'{key}'" in line or word.search(line))]


def silent_drops(family):
    """(variant, key, what) of each cut or index of a family's rows that
    draws fewer items and says nothing of the key."""
    found = []
    for fam, variant in ck.rows():
        if fam != family:
            continue
        call, payload = ck.demo_call(fam, variant)
        page, err = ck.render(call, payload)
        drawn = ck.marks(page)
        lengths = {k: len(v) for k, v in payload.items() if isinstance(v, list)}
        for key, n in lengths.items():
            if n < 2 or unjudged(fam, variant, key) or not any(j != key and m == n for j, m in lengths.items()):
                continue
            cut = dict(payload, **{key: payload[key][:-1]})
            cut_page, cut_err = ck.render(call, cut)
            if not new_lines_naming(key, cut_err, err) and not (drawn and ck.marks(cut_page) >= drawn):
                found.append((variant, key, "cut short by one"))
        for key in sorted(INDEX_KEYS & set(payload)):
            if unjudged(fam, variant, key):
                continue
            value = payload[key]
            past = value[:-1] + [PAST] if isinstance(value, list) and value else PAST
            past_page, past_err = ck.render(call, dict(payload, **{key: past}))
            if not new_lines_naming(key, past_err, err):
                found.append((variant, key, f"holding {PAST}"))
    return found


FAMILIES = sorted({f for f, _ in ck.rows()})


@pytest.mark.parametrize("family", [
    pytest.param(f, marks=pytest.mark.xfail(strict=True, reason="drops not said yet")) if f in NOT_YET else f
    for f in FAMILIES])
def test_cut_lists_and_far_indices_are_said(family):
    assert silent_drops(family) == []


# (call, payload, what the one line of the family holds): single values a
# page does not draw as given.
SAID = [
    ("sankey", {"labels": ["a", "b"], "edges_i": [0, 5], "edges_j": [1, 1], "edges_w": [1, 2]},
     ["links #1 (5 -> 1) left out", "'labels' (0 to 1)"]),
    ("sankey", {"labels": ["a", "b", "c"], "edges_i": [0, 0, 1], "edges_j": [1, 2, 2], "edges_w": [1, math.inf, math.nan]},
     ["missing values #1 (inf), #2 (NaN) left out"]),
    ("sankey", {"labels": ["a", "b", "c"], "edges_i": [0, 0, 1], "edges_j": [1, 2], "edges_w": [1, 2, 3]},
     ["'edges_i' holds 3 items, 'edges_j' 2 and 'edges_w' 3: the first 2 links are drawn"]),
    ("arc_diagram", {"labels": ["a", "b"], "edges_i": [0, 1], "edges_j": [1, 7]},
     ["links #1 (1 -> 7) left out"]),
    ("arc_diagram", {"labels": ["a", "b", "c"], "edges_i": [0, 2, 1], "edges_j": [1, 2, 1]},
     ["links #1 (2 -> 2), #2 (1 -> 1) left out: a link joins two different nodes"]),
    ("wordcloud", {"points_x": [0, 1, 2], "points_y": [0, 1, 2], "category_indices": [0, 3, 1],
                   "cluster_labels": ["p", "q"], "variant": "labelmap"},
     ["points #1 (3) drawn in a cluster with no label: 'category_indices' holds indices into the 2 items of "
      "'cluster_labels' (0 to 1)"]),
    ("hive", {"axes": ["x", "y"], "labels": ["a", "b"], "categories": ["x", "y"], "edges_i": [0, -1], "edges_j": [1, 0]},
     ["links #1 (-1 -> 0) left out"]),
    ("parallel", {"axes": ["a", "b"], "series": [[1, 2], [2, 1]], "variant": "highlight", "highlight_index": 5},
     ["highlight_index 5 is no series ('series' holds 2): no series is highlighted"]),
    ("parallel", {"axes": ["a", "b"], "series": [[1, 2, 3], [2, 1, 0]]},
     ["'axes' holds 2 items and 'series[0]' 3: the values past the axes are left out"]),
    ("scatter", {"x": [1, 2, 3], "y": [1, 2]}, ["'x' holds 3 items and 'y' 2: the first 2 points are drawn"]),
    ("gauge", {"value": 150, "min_val": 0, "max_val": 100}, ["value 150.00 is past the scale's end 100.00"]),
    ("gauge", {"value": -5, "min_val": 0, "max_val": 100}, ["value -5.00 is below the scale's start 0.00"]),
    ("gauge", {"value": 5, "min_val": 10, "max_val": 0}, ["min_val 10.00 is not below max_val 0.00"]),
    ("gauge", {"value": 5, "min_val": 0, "max_val": math.nan}, ["max_val NaN is no end of a scale: the scale ends at 100.00"]),
    ("gauge", {"value": 5, "min_val": math.nan, "max_val": 10}, ["min_val NaN is no end of a scale: the scale starts at 0.00"]),
    ("gauge", {"value": 5, "min_val": -math.inf, "max_val": math.inf},
     ["min_val -inf is no end of a scale", "max_val inf is no end of a scale"]),
    ("venn", {"labels": ["A", "B", "C"], "values": [3, math.nan, 2], "variant": "euler"},
     ["1 of 3 sets have a missing size"]),
    ("venn", {"labels": ["A", "B"], "values": [-math.inf, 2]}, ["'A' (-inf)"]),
    ("histogram", {"values": [1, 2, 2, 3, 5, 8], "bins": 0}, ["bins 0 is not a count of bins; the automatic"]),
]


# The same, for the current build only: the earlier builds have no volume
# candlesticks, and write no line for a key the variant drawn does not read.
CURRENT_SAID = [
    ("candlestick", {"labels": list("abcdef"), "open": [1, 2, 3, 4, 5, 6], "high": [2, 3, 4, 5, 6, 7],
                     "low": [0, 1, 2, 3, 4, 5], "close": [2, 3, 4, 5, 6, 7], "volume": [5, 5, 5], "max_points": 3,
                     "variant": "volume"},
     ["'volume' holds 3 items and 'candles' 6: the volume panel is not drawn"]),
    ("wordcloud", {"words": ["a", "b"], "frequencies": [2, 1], "category_indices": [0, 9], "variant": "cosmos"},
     ["'category_indices' is not read by variant 'cosmos'"]),
]

# The same, for values that only the earlier builds read (their gradient
# parallel variant colours the lines by one axis).
EARLIER_SAID = [
    ("parallel", {"axes": ["a", "b"], "series": [[1, 2], [2, 1]], "variant": "gradient", "color_axis": 5},
     ["color_axis 5 is no axis ('axes' holds 2): the colours follow axis 0"]),
    ("parallel", {"axes": ["a", "b"], "series": [[1, 2], [2, 1]], "variant": "gradient", "color_axis": -3},
     ["color_axis -3 is no axis"]),
]


@pytest.mark.parametrize("call,payload,parts", SAID + CURRENT_SAID, ids=lambda x: x if isinstance(x, str) else None)
def test_a_value_not_drawn_as_given_is_said(call, payload, parts):
    page, err = ck.render(call, dict(payload, title="T"))
    assert ck.marks(page) > 0
    said = [line for line in err.splitlines() if line.startswith(f"korvanth: {call}: ")]
    for part in parts:
        assert any(part in line for line in said), (part, err)


@pytest.mark.parametrize("variant", [v for f, v in ck.rows() if f == "gauge"])
@pytest.mark.parametrize("ends,drawn", [((0, math.nan), ("0", "100")), ((math.nan, 10), ("0", "10")),
                                        ((-math.inf, math.inf), ("0", "100"))])
def test_a_gauge_end_that_is_no_number_takes_its_default(variant, ends, drawn):
    payload = {"title": "T", "value": 5, "min_val": ends[0], "max_val": ends[1], "variant": variant}
    page, err = ck.render("gauge", payload)
    assert ck.marks(page) > 0
    assert sum("is no end of a scale" in line for line in err.splitlines()) == sum(
        not math.isfinite(e) for e in ends), err
    reference, _ = ck.render("gauge", dict(payload, min_val=float(drawn[0]), max_val=float(drawn[1])))
    strip = lambda p: re.sub(r"zkp\d+", "", p)  # noqa: E731 (pages differ in their chart id)
    assert strip(page) == strip(reference)


def test_a_value_drawn_as_given_says_nothing():
    for call, payload in [("gauge", {"value": 50, "min_val": 0, "max_val": 100}),
                          ("sankey", {"labels": ["a", "b"], "edges_i": [0], "edges_j": [1], "edges_w": [2]}),
                          ("histogram", {"values": [1, 2, 3], "bins": 3}),
                          ("scatter", {"x": [1, 2], "y": [3, 4]}),
                          ("arc_diagram", {"labels": ["a", "b"], "edges_i": [0], "edges_j": [1]}),
                          ("wordcloud", {"points_x": [0, 1], "points_y": [0, 1], "category_indices": [-1, 1],
                                         "cluster_labels": ["p", "q"], "variant": "labelmap"})]:
        page, err = ck.render(call, dict(payload, title="T"))
        assert ck.marks(page) > 0 and err == "", (call, err)


@pytest.mark.parametrize("which", FILES)
def test_the_earlier_builds_say_them_too(which):
    code = """
import json, test_drops_said as t
bad = []
for call, payload, parts in t.SAID + t.EARLIER_SAID:
    page, err = t.ck.render(call, dict(payload, title="T"))
    said = [line for line in err.splitlines() if line.startswith("korvanth: " + call + ": ")]
    bad += [[call, part, err] for part in parts if not any(part in line for line in said)]
print(json.dumps(bad))
"""
    assert run_json(code, which) == []
