"""Numbers a page writes for a reader or a script read back as the data's own
value: data attributes, point lists, 3D arrays, tooltip rows and messages.
Values that two decimals hold exactly keep their two-decimal text."""
import json
import re
from collections import Counter

import numpy as np
import pytest

import catalog_kit
import earlier_kit
import korvanth

LABELS = ["a", "b", "c", "d", "e"]
# Digits past the second decimal, tiny, huge, negative; and values two
# decimals hold, with the texts they have always had.
DIGITS = [1.23456, -2.966, 0.0049, 0.0617, 1e-7]
HUGE = [1.85e17, -2.5e18, 1e300, 123456789012345.67, 2.0 ** 53]
EXACT = [1.5, 30.0, -2.0, 0.25, 1234.5]
EXACT_TEXTS = ["1.50", "30.00", "-2.00", "0.25", "1234.50"]
SETS = {"digits": DIGITS, "huge": HUGE, "exact": EXACT}
# A pie draws slices under a pixel as one; huge slices that all show.
HUGE_SLICES = [1.85e17, 2.5e18, 9.3e17, 2.0 ** 60, 7.7e18]
SATURATED = "184467440737095516"


def kc(name, **kw):
    return catalog_kit.render(name, kw)


def texts(page, attr, tags=None):
    """Texts of attr on the marks (elements carrying data-idx) whose tag is in tags."""
    out = []
    for tag, body in re.findall(r"<(\w+)((?:[^>\"]|\"[^\"]*\")*)>", page):
        if "data-idx=" not in body or (tags and tag not in tags):
            continue
        m = re.search(r"\s" + attr + r'="([^"]*)"', body)
        if m:
            out.extend(m.group(1).split(",") if attr == "data-pts" else [m.group(1)])
    return out


def pos(vs):
    return [abs(v) for v in vs]


# (case, call, payload of the values, attribute, mark tags, the values it carries)
CASES = [
    ("bar", "bar", lambda v: {"labels": LABELS, "values": v}, "data-v", None, lambda v: v),
    ("bar horizontal", "bar", lambda v: {"labels": LABELS, "values": v, "variant": "horizontal"}, "data-v", None,
     lambda v: v),
    ("bar grouped", "bar", lambda v: {"labels": LABELS, "series": [v, v[::-1]], "series_names": ["p", "q"],
                                      "variant": "grouped"}, "data-v", None, lambda v: v + v),
    ("bar stacked", "bar", lambda v: {"labels": LABELS, "series": [pos(v), pos(v)], "series_names": ["p", "q"],
                                      "variant": "stacked"}, "data-v", None, lambda v: pos(v) * 2),
    ("scatter x", "scatter", lambda v: {"x": v, "y": v[::-1]}, "data-x", None, lambda v: v),
    ("scatter y", "scatter", lambda v: {"x": v, "y": v[::-1]}, "data-y", None, lambda v: v),
    ("line points", "line", lambda v: {"labels": LABELS, "values": v, "show_points": True}, "data-pts", None,
     lambda v: v),
    ("line markers", "line", lambda v: {"labels": LABELS, "values": v, "show_points": True}, "data-y", {"circle"},
     lambda v: v),
    ("area", "area", lambda v: {"labels": LABELS, "values": v}, "data-y", {"circle"}, lambda v: v),
    ("lollipop", "lollipop", lambda v: {"labels": LABELS, "values": v}, "data-y", {"circle"}, lambda v: v),
    ("waterfall", "waterfall", lambda v: {"labels": LABELS, "values": v}, "data-y", None, lambda v: v),
    ("pie", "pie", lambda v: {"labels": LABELS, "values": pos(v)}, "data-v", None, pos),
    ("heatmap", "heatmap", lambda v: {"labels": ["r", "s"], "col_labels": LABELS, "values": v + v[::-1]}, "data-v",
     None, lambda v: v + v[::-1]),
    ("candlestick", "candlestick", lambda v: {"labels": LABELS, "open": v, "high": v, "low": v, "close": v},
     "data-kv-Open", {"rect"}, lambda v: v),
    ("default bar", "build_bar_chart", lambda v: {"labels": LABELS, "values": v}, "data-v", None, lambda v: v),
    ("default hbar", "build_hbar", lambda v: {"labels": LABELS, "values": v}, "data-v", None, lambda v: v),
    ("default line", "build_line_chart", lambda v: {"labels": LABELS, "values": v}, "data-pts", None, lambda v: v),
    ("default scatter", "build_scatter_chart", lambda v: {"x": v, "y": v}, "data-y", None, lambda v: v),
]


@pytest.mark.parametrize("name,call,payload,attr,tags,want", CASES, ids=[c[0] for c in CASES])
@pytest.mark.parametrize("which", list(SETS))
def test_attributes_read_back_as_the_data(name, call, payload, attr, tags, want, which):
    vals = HUGE_SLICES if (name, which) == ("pie", "huge") else SETS[which]
    page, err = kc(call, **payload(vals))
    got = texts(page, attr, tags)
    assert Counter(float(t) for t in got) == Counter(want(vals)), (name, got)
    assert SATURATED not in err
    if which == "exact":
        assert all(t == f"{float(t):.2f}" for t in got), got


def test_real_features_read_back_digit_for_digit():
    # The diabetes features are scaled to about 0.05: every digit counts.
    datasets = pytest.importorskip("sklearn.datasets")
    X = datasets.load_diabetes().data[:300]
    x, y = [float(v) for v in X[:, 2]], [float(v) for v in X[:, 3]]
    page, _ = kc("scatter", x=x, y=y)
    assert [float(t) for t in texts(page, "data-x")] == x
    assert [float(t) for t in texts(page, "data-y")] == y


def test_exact_two_decimal_texts_stay():
    page, _ = kc("bar", labels=LABELS, values=EXACT)
    assert texts(page, "data-v") == EXACT_TEXTS
    page, _ = kc("line", labels=LABELS, values=EXACT)
    assert texts(page, "data-pts") == EXACT_TEXTS
    page, _ = kc("scatter", x=EXACT, y=EXACT)
    assert texts(page, "data-x") == EXACT_TEXTS


def test_value_texts_take_the_shortest_form_that_reads_back():
    vals = [1.23456, -2.966, 0.0049, 1e-7, 1.85e17, 1e300, -0.001, 0.1]
    page, _ = kc("bar", labels=[str(i) for i in range(len(vals))], values=vals)
    assert texts(page, "data-v") == ["1.23456", "-2.966", "0.0049", "1e-7", "1.85e17", "1e300", "-0.001", "0.10"]


def test_3d_arrays_hold_the_data():
    vals = DIGITS + HUGE[:2]
    page, _ = kc("scatter_3d", x=vals, y=vals[::-1], z=vals)
    arrays = {k: [float(t) for t in re.search(k + r"=\[([^\]]*)\]", page).group(1).split(",")] for k in "XYZ"}
    assert arrays == {"X": vals, "Y": vals[::-1], "Z": vals}


def test_statistics_of_small_data_keep_two_significant_digits():
    # Box statistics, bin edges and violin rows are labels: two decimals
    # where they show two digits, two significant digits below, where two
    # decimals once read 0.08 for 0.0789 or 0.01 for 0.0123.
    data = [0.0123, 0.0456, 0.0789, 0.1011, 0.1213]
    two = lambda x: float(f"{x:.2g}")
    page, _ = kc("boxplot", labels=["g"], series=[data])
    assert [float(t) for t in texts(page, "data-kv-Median")] == [two(np.median(data))]
    page, _ = kc("histogram", values=data, bins=2)
    assert [float(t) for t in texts(page, "data-kv-Min")][:1] == [two(min(data))]
    page, _ = kc("violin", labels=["g"] * len(data), values=data)
    assert [float(t) for t in texts(page, "data-kv-Median")] == [two(np.median(data))]
    assert [float(t) for t in texts(page, "data-kv-Mean")] == [two(np.mean(data))]
    # Statistics of ordinary data keep their two decimals.
    page, _ = kc("boxplot", labels=["g"], series=[[12, 15, 14, 18, 21]])
    assert texts(page, "data-kv-Median") == ["15.00"]


def test_derived_values_drop_the_arithmetic_noise():
    # A parent's sum, a total and a duration read as the decimal the data
    # gives, to fifteen digits: 12.3 + 45.6 is 57.900000000000006 in doubles.
    page, _ = kc("icicle", labels=["root", "a", "b"], parents=["", "root", "root"], values=[0, 12.3, 45.6])
    assert sorted(texts(page, "data-y")) == ["12.30", "45.60", "57.90"]
    page, _ = kc("waterfall", labels=["a", "b", "Total"], values=[0.1, 0.2, None])
    assert texts(page, "data-y") == ["0.10", "0.20", "0.30"]
    page, _ = kc("gantt", labels=["t"], start=[1.1], end=[2.3])
    assert texts(page, "data-y") == ["1.20"]


def test_card_rows_of_built_slots_carry_the_value():
    # A treemap fills the slots its hover list leaves out, and a map builds
    # its own.
    page, _ = kc("treemap", labels=["a", "b"], values=[0.0049, 2.966], hover_json=json.dumps([{"title": "x", "kv": []}]))
    data = json.loads(re.search(r"var data=(\[.*?\]);\n", page).group(1))
    assert [r[1] for s in data for r in s["kv"] if r[0] == "Valeur"] == ["2.966"], data
    page, _ = kc("choropleth", labels=["FR", "DE"], values=[0.0617, 1.85e17])
    rows = re.findall(r'\["Valeur","([^"]*)"\]', page)
    assert sorted(float(r) for r in rows) == [0.0617, 1.85e17]


@pytest.mark.parametrize("call,payload,needle", [
    ("pie", {"labels": ["x", "y"], "values": [3.0, -2.966]}, "'y' (-2.966)"),
    ("pie", {"labels": ["x", "y"], "values": [3.0, -2.0]}, "'y' (-2.00)"),
    ("pie", {"labels": ["x", "y"], "values": [3.0, -1.85e17]}, "'y' (-1.85e17)"),
    ("bar", {"labels": ["c"], "series": [[1.0], [-1e300]], "series_names": ["p", "q"], "variant": "marimekko"},
     "'q' at 'c' (-1e300)"),
])
def test_messages_name_the_value_itself(call, payload, needle):
    _, err = kc(call, **payload)
    assert needle in err and SATURATED not in err, err


def test_labels_of_huge_values_do_not_saturate():
    # Value labels keep two decimals below 1e15 and write the value's own
    # text past it.
    page, _ = kc("lollipop", labels=["a", "b"], values=[1.85e17, 2.5], show_values=True)
    labels = re.findall(r'fill="#374151">([^<]*)</text>', page)
    assert labels == ["1.85e17", "2.50"], labels
    assert SATURATED not in page


def test_the_earlier_build_writes_the_same_values():
    code = r"""
import json, re, korvanth
vals = [1.23456, -2.966, 0.0049, 1.85e17, 1.5]
out = {}
for name, kw in [("bar", {"labels": list("abcde"), "values": vals}),
                 ("bar_deluxe", {"labels": list("abcde"), "values": vals, "variant": "deluxe"}),
                 ("scatter", {"x": vals, "y": vals})]:
    call = "bar" if name.startswith("bar") else name
    page = korvanth._korv_call(call, json.dumps(kw))
    out[name] = re.findall(r'<(?:rect|circle)[^>]*data-idx="[^"]*"[^>]*data-(?:v|y)="([^"]*)"', page)
print(json.dumps(out))
"""
    got = earlier_kit.run_json(code)
    want = ["1.23456", "-2.966", "0.0049", "1.85e17", "1.50"]
    for name, vals in got.items():
        assert vals == want, (name, vals)
