"""Data a page leaves out is said: every catalog row with one of its lists
cut short by one item or made one item longer (a list that runs beside
another of its length), and with an index past the end of what it indexes,
either draws every item or writes a line naming the key; with one of its
numbers missing (NaN), it keeps every name it showed and leaves out no
mark but the missing one's, or says what it left out. Then the cases of
single values a page cannot draw as given (a dial's scale, link weights,
set sizes, a bin count)."""
import html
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


def primary_keys():
    """{alternative key: the key of its field} of the chart data ("x_values":
    "x"): a line names a list by its field's key."""
    text = open(os.path.join(PARSE, "chart_data_fields.inc"), encoding="utf-8").read()
    return {alt: key for key, alt in re.findall(r"^KORV_DATA\((\w+), \w+, (\w+)\)", text, re.M)}


PRIMARY = primary_keys()
PAST = 10 ** 6  # past the end of every list of an example

# Rows and keys a cut cannot be judged by, with the reason.
UNJUDGED = {
    # a matrix and its row names: a cut row of the grid is one cell row fewer, a grid of its own
    ("heatmap", "*", "*"): "lists of equal length are the grid's two axes, not lists beside each other",
    ("correlogram", "*", "*"): "the example's lists of equal length are the axes of one square matrix",
    ("boxplot", "grouped", "labels"): "labels are the categories each series is cut into: a label fewer regroups every value",
    ("parallel", "*", "category_indices"): "a category index picks a palette colour, cycling: it indexes no list",
    ("parallel", "*", "highlight_index"): "only the highlight variant reads it (its line is in the table of single values)",
}

# Checks a row's own rule answers, (family, variant, key, check), with the
# rule: what the check reads as a drop is how the variant draws.
OWN_RULE = {
    ("candlestick", "mountain", "volume", "one longer"): "the mountain draws no volume panel: no volume is drawn",
    ("dendrogram", "compact", "matrix", "holding NaN"): "a collapsed group's card names its first and last "
                                                          "members: a missing number regroups the rows, and others "
                                                          "stand at its ends",
    ("histogram", "overlay", "values", "one longer"): "values and overlay are two samples binned on their own",
    ("histogram", "overlay", "overlay", "one longer"): "values and overlay are two samples binned on their own",
    ("line", "gapped", "series", "holding NaN"): "the line breaks at the missing value and at gaps past the "
                                                  "threshold: a point between the two keeps its marker, with no line",
    ("pulse", "wave", "values", "one longer"): "the wave runs through every value, its one path is one mark",
    ("slope", "highlighted", "left", "holding NaN"): "only the three largest movers are named: a row with no change "
                                                      "is none of them",
    ("slope", "highlighted", "right", "holding NaN"): "only the three largest movers are named: a row with no change "
                                                       "is none of them",
    ("wordcloud", "labelmap", "cluster_labels", "one longer"): "'cluster_labels' is indexed by 'category_indices', "
                                                                "not paired with the points",
}
OWN_RULE.update({("hexbin", v, "values", "one longer"): "only the weighted variant reads 'values' (its own line "
                                                           "names a length that differs)"
                 for f, v in ck.rows() if f == "hexbin" and v != "weighted" and "values" in ck.demo_call(f, v)[1]})
# What the earlier files leave unsaid by their own facts: they write no note
# of the call (the current build's line for labels beside values and series
# beside their names), and read no stage names per series.
EARLIER_NO_CALL_NOTE = {"labels", "values", "series", "series_names"}
EARLIER_UNREAD = {("funnel", "compare", "category_series")}

# Families whose drops are not said yet: named in the report, each row of
# them expected to fail until its family is mended.
NOT_YET = set()


def unjudged(family, variant, key):
    return any(UNJUDGED.get(k) for k in ((family, variant, key), (family, "*", key), (family, "*", "*")))


def new_lines_naming(key, err, before):
    """Lines of `err` that name `key` or its field's key (quoted, or as a
    word) and were not written for the whole payload."""
    keys = {key, PRIMARY.get(key, key)}
    words = [re.compile(r"\b%s\b" % re.escape(k)) for k in keys]
    return [line for line in err.splitlines()
            if line not in before and (any(f"'{k}'" in line for k in keys) or any(w.search(line) for w in words))]


def one_more(items):
    """The list with one item more after its last: a name of its own, a
    number beside the last, a row like the last."""
    last = items[-1]
    if isinstance(last, str):
        return items + [f"{last} and one more"]
    if isinstance(last, (int, float)) and not isinstance(last, bool):
        return items + [last + 1]
    return items + [last]


def with_missing(value):
    """The list with its second number (or its first row's) made NaN; None
    where it holds no numbers."""
    if not isinstance(value, list) or len(value) < 2:
        return None
    if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
        return [value[0], math.nan] + value[2:]
    if isinstance(value[0], list) and len(value[0]) >= 2 and all(
            isinstance(v, (int, float)) and not isinstance(v, bool) for v in value[0]):
        return [with_missing(value[0])] + value[1:]
    return None


NAMED_IN = re.compile(r'<text\b[^>]*>([^<]+)</text>|data-lbl="([^"]*)"')


def names_shown(page, payload):
    """The payload's texts (names) that the page shows in an svg text or a
    mark's label."""
    given = {v for vs in payload.values() if isinstance(vs, list) for v in vs if isinstance(v, str) and v}
    shown = {html.unescape(a or b).strip() for a, b in NAMED_IN.findall(page)}
    return {n for n in given if n in shown or any(n in t for t in shown)}


SCENE_POINTS = re.compile(r"var X=\[([^\]]*)\]")


def drawn_items(page):
    """Marks of a page (catalog_kit.marks); of a 3D scene its script draws,
    the points of its data arrays."""
    m = SCENE_POINTS.search(page) if "<svg" not in page else None
    if m:
        return len([t for t in m.group(1).split(",") if t.strip()])
    return ck.marks(page)


def without_item(payload, key, i=1):
    """The payload with item i taken out of `key` and of every list of its
    length (of each row, for a list of rows): the page of a missing number
    may leave out no more than this one's."""
    n = len(payload[key])
    rows = isinstance(payload[key][0], list)
    out = {}
    for k, v in payload.items():
        if isinstance(v, list) and len(v) == n and not rows:
            v = v[:i] + v[i + 1:]
        elif rows and k == key:
            v = [r[:i] + r[i + 1:] if isinstance(r, list) else r for r in v]
        out[k] = v
    return out


def new_lines(err, before):
    return [line for line in err.splitlines() if line not in before and line.startswith("korvanth: ")]


def own_rule(family, variant, key, check, rules=True):
    return rules and (family, variant, key, check) in OWN_RULE


def silent_drops(family, rules=True):
    """(variant, key, what) of each cut, lengthening or index of a family's
    rows that draws fewer items and says nothing of the key, and of each
    missing number that takes away more than its own mark, or a name,
    without a line."""
    found = []
    for fam, variant in ck.rows():
        if fam != family:
            continue
        call, payload = ck.demo_call(fam, variant)
        page, err = ck.render(call, payload)
        drawn = drawn_items(page)
        lengths = {k: len(v) for k, v in payload.items() if isinstance(v, list)}
        for key, n in lengths.items():
            if n < 2 or unjudged(fam, variant, key) or not any(j != key and m == n for j, m in lengths.items()):
                continue
            cut = dict(payload, **{key: payload[key][:-1]})
            cut_page, cut_err = ck.render(call, cut)
            if not new_lines_naming(key, cut_err, err) and not (drawn and drawn_items(cut_page) >= drawn):
                found.append((variant, key, "cut short by one"))
            # the item past its partners' ends is drawn (a mark more, or its name on the page) or said
            longer = dict(payload, **{key: one_more(payload[key])})
            long_page, long_err = ck.render(call, longer)
            extra = longer[key][-1]
            shown = isinstance(extra, str) and extra in names_shown(long_page, longer)
            if not new_lines_naming(key, long_err, err) and not shown and not drawn_items(long_page) > drawn and \
                    not own_rule(fam, variant, key, "one longer", rules):
                found.append((variant, key, "one longer"))
        before = names_shown(page, payload)
        for key in sorted(lengths):
            missing = with_missing(payload[key])
            if missing is None or unjudged(fam, variant, key) or own_rule(fam, variant, key, "holding NaN", rules):
                continue
            nan_page, nan_err = ck.render(call, dict(payload, **{key: missing}))
            # a missing number's slot and name stay, and no more than its own marks go
            lost = before - names_shown(nan_page, payload)
            # (taken out of each row of a square matrix, an item leaves other
            # flows in its cells, which may draw more than the whole: there the
            # bound is the whole less the missing number's own mark)
            bound = drawn_items(ck.render(call, without_item(payload, key))[0])
            fewer = drawn_items(nan_page) < (bound if bound <= drawn else drawn - 1)
            if not new_lines(nan_err, err) and (lost or fewer):
                found.append((variant, key, f"holding NaN ({'names ' + ', '.join(sorted(lost)[:3]) if lost else 'marks'})"))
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


def test_own_rules_name_rows_whose_check_they_answer():
    rows = set(ck.rows())
    assert {(f, v) for f, v, _, _ in OWN_RULE} <= rows
    for family in sorted({f for f, _, _, _ in OWN_RULE}):
        found = {(family, v, k, what.split(" (")[0]) for v, k, what in silent_drops(family, rules=False)}
        assert {r for r in OWN_RULE if r[0] == family} <= found, family


@pytest.mark.parametrize("which", FILES)
def test_the_earlier_builds_say_what_they_leave_out(which):
    code = """
import json, test_drops_said as t
print(json.dumps({f: t.silent_drops(f) for f in t.FAMILIES}))
"""
    found = {f: [d for d in ds if d[1] not in EARLIER_NO_CALL_NOTE and (f, d[0], d[1]) not in EARLIER_UNREAD]
             for f, ds in run_json(code, which).items()}
    assert {f: d for f, d in found.items() if d} == {}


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
     ["missing value 'B' (NaN) left out: an Euler circle's area"]),
    ("venn", {"labels": ["A", "B"], "values": [-math.inf, 2]}, ["'A' (-inf)"]),
    ("histogram", {"values": [1, 2, 2, 3, 5, 8], "bins": 0}, ["bins 0 is not a count of bins; the automatic"]),
    ("heatmap", {"labels": ["p", "q"], "col_labels": ["a", "b", "c"], "values": [1, 2, 3, 4, 5, 6, 7]},
     ["'values' holds 7 items and the 2 'labels' by 3 'col_labels' make 6 cells: the 1 value past the last cell "
      "is left out"]),
    ("line", {"x_labels": [f"m{i}" for i in range(10)], "values": [1, 2, 3, 4, 5, 6, 7, 8]},
     ["'x_labels' holds 10 items and 'values' 8: the first 8 of each are drawn"]),
    ("scatter", {"labels": ["a", "b", "c"], "x": [1, math.nan, 3], "y": [1, 2, 3], "variant": "labeled"},
     ["missing value 'b' (NaN) left out: a point takes its place from 'x' and 'y'"]),
    ("bullet", {"labels": ["a", "b"], "values": [1, 2], "targets": [2, 2, 9]},
     ["'labels' holds 2 items, 'values' 2 and 'targets' 3: the targets past the 2 bullets are left out"]),
]


# The same, for the current build only: the earlier builds have no volume
# candlesticks, and write no line for a key the variant drawn does not read.
CURRENT_SAID = [
    ("facet", {"family": "bar", "facet_by": ["p", "p", "q"], "labels": ["a", "b", "c"], "values": [1, 2, 3, 4]},
     ["'values' holds 4 items and 'facet_by' 3: it is not split by facet: every panel draws all 4"]),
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


# (call, payload, the one line): data a call draws nothing of, with why and
# what would draw.
NOTHING_SAID = [
    ("heatmap", {"labels": ["p", "q"], "col_labels": ["a", "b", "c"], "values": [1, 2, 3, 4, 5]},
     "'values' holds 5 items and the 2 'labels' by 3 'col_labels' make 6 cells: no chart drawn; the grid takes one "
     "value per cell, row by row"),
    ("isosurface", {"x": [0, 1], "y": [0, 1], "z": [0, 1], "field": [0, 1, 0, 1, 0, 1, 0]},
     "'field' holds 7 items, 'x' 2, 'y' 2 and 'z' 2: the grid of x by y by z has 8 points: no surface is drawn"),
]


@pytest.mark.parametrize("call,payload,line", NOTHING_SAID, ids=lambda x: x if isinstance(x, str) else "")
def test_data_that_draw_nothing_say_why_in_one_line(call, payload, line):
    page, err = ck.render(call, dict(payload, title="T"))
    assert ck.marks(page) == 0 and err == f"korvanth: {call}: {line}\n"


def test_words_without_room_are_counted_in_every_cloud():
    # 142 country names sized by life expectancy: most find no room at the page's size
    pdata = pytest.importorskip("plotly.data")
    g = pdata.gapminder().query("year == 2007")
    for variant in [v for f, v in ck.rows() if f == "wordcloud" and v != "labelmap"]:
        page, err = ck.render("wordcloud", {"words": g.country.tolist(), "frequencies": g.lifeExp.tolist(),
                                            "variant": variant})
        drawn = {m for m in re.findall(r'data-lbl="([^"]*)"', page)}
        lines = [re.fullmatch(r"korvanth: wordcloud: (\d+) of 142 words found no room and are left out", line)
                 for line in err.splitlines()]
        left_out = sum(int(m.group(1)) for m in lines if m)
        assert len(drawn) + left_out == 142 and len(lines) == (1 if left_out else 0), (variant, len(drawn), err)


@pytest.mark.parametrize("variant", [v for f, v in ck.rows() if f == "bar" and "values" in ck.demo_call(f, v)[1]
                                     and not v.startswith("circular")])
def test_a_missing_bar_keeps_its_slot_and_name_and_is_not_drawn_at_0(variant):
    # the missing value rule at work: no bar, no 0, the name stays, nothing to say
    call, payload = ck.demo_call("bar", variant)
    values = list(payload["values"])
    values[1] = math.nan
    page, err = ck.render(call, dict(payload, values=values))
    full, full_err = ck.render(call, payload)
    name = payload["labels"][1]
    assert err == full_err and ck.marks(page) < ck.marks(full)
    marks_named = re.findall(r'<[a-z]+ [^>]*data-idx="[^"]*"[^>]*data-lbl="([^"]*)"', page)
    assert name in names_shown(page, payload) and name not in marks_named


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
