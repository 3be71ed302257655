"""Value axes at the ends of the number line: data whose largest value lies
far below 1, data near the largest double, and the tick labels of both.

A tick label reads as its number (with the K/M/B/T suffix the axes write),
no two ticks of one axis read the same, and together they cover the data.
Bars and points keep their proportions at any scale.
"""
import re
from decimal import Decimal

import pytest

from pagekit import NS, call_chart as call, svg_of

UNIT = {"k": Decimal(10) ** 3, "M": Decimal(10) ** 6, "B": Decimal(10) ** 9, "T": Decimal(10) ** 12}


def tick_value(text):
    """A tick label as a number, exactly; past the largest double too."""
    m = re.fullmatch(r"(-?\d+(?:\.\d+)?(?:e-?\d+)?)([kMBT]?)", text)
    assert m, f"tick {text!r} does not read as a number"
    return Decimal(m.group(1)) * UNIT.get(m.group(2), Decimal(1))


def tick_texts(root, cls):
    return [t.text for t in root.iter(NS + "text") if t.get("class") == cls]


def check_axis(texts, values, from_zero=True):
    """The ticks read as numbers, are distinct, carry no "-0.00" and cover the
    values (and 0, on an axis bars grow from); values may be texts past the
    largest double."""
    assert len(texts) >= 5
    assert len(set(texts)) == len(texts), texts
    assert not any(t.startswith("-0.0") and set(t[1:]) <= set("0.") for t in texts), texts
    got = sorted(tick_value(t) for t in texts)
    step = (got[-1] - got[0]) / (len(got) - 1)
    lo, hi = min(Decimal(v) for v in values), max(Decimal(v) for v in values)
    if from_zero:
        lo, hi = min(lo, 0), max(hi, 0)
    # the ends are rounded to the digits the step asks for
    assert got[0] - step / 10 <= lo and got[-1] + step / 10 >= hi, (texts, values)
    return got


def rects(root):
    return [r for r in root.iter(NS + "rect") if "data-idx" in r.attrib]


def size(r, horizontal):
    return float(r.get("width" if horizontal else "height"))


def bar_values(payload):
    """The value of each bar in data-idx order: a series chart numbers its
    bars category by category, series within (k x series count + j)."""
    if "series" not in payload or payload.get("variant") == "multicategory":
        return [x for s in payload.get("series", [payload.get("values")]) for x in s]
    series = payload["series"]
    return [series[j][k] for k in range(len(payload["labels"])) for j in range(len(series))]


TINY = [2.97e-6, 4.37e-6, 1.59e-6]
L3 = ["a", "b", "c"]

# Bar charts of one series or two: (call, payload, horizontal, tick class).
BARS = [
    ("bar", {"labels": L3, "values": TINY}, False, "zk-yt"),
    ("build_bar_chart", {"labels": L3, "values": TINY}, False, "zk-yt"),
    ("build_hbar", {"labels": L3, "values": TINY}, True, "zk-xt"),
    ("bar", {"labels": L3, "values": TINY, "variant": "horizontal"}, True, "zk-xt"),
    ("bar", {"labels": L3, "values": TINY, "theme": "prism"}, False, "zk-yt"),
    ("bar", {"labels": L3, "series": [TINY, [v / 2 for v in TINY]], "series_names": ["p", "q"],
             "variant": "grouped"}, False, "zk-yt"),
    ("bar", {"labels": L3, "series": [TINY], "series_names": ["p"], "variant": "stacked"}, False, "zk-yt"),
    ("bar", {"labels": L3, "series": [TINY], "series_names": ["p"], "variant": "multicategory",
             "categories": ["x", "x", "y"]}, False, "zk-yt"),
]


@pytest.mark.parametrize("name,payload,horizontal,cls", BARS)
@pytest.mark.parametrize("scale", [1.0, 1e3, 1e5])
def test_bars_of_values_below_1_fill_their_axis(name, payload, horizontal, cls, scale):
    # 1e-6, 1e-3 and 0.1 in size: the same picture as bars of 3, 4 and 2.
    p = {k: ([[x * scale for x in s] for s in v] if k == "series" else [x * scale for x in v])
         if k in ("values", "series") else v for k, v in payload.items()}
    root = svg_of(call(name, p))
    bars = sorted(rects(root), key=lambda b: int(b.get("data-idx")))
    values = bar_values(p)
    assert len(bars) == len(values)
    longest = max(range(len(values)), key=lambda i: values[i])
    top = size(bars[longest], horizontal)
    # the longest bar takes most of the plot, not 1 px of a 0..1 axis
    assert top > 150
    for b, v in zip(bars, values):
        assert abs(size(b, horizontal) - v / values[longest] * top) <= 1.5
    check_axis(tick_texts(root, cls), values)


@pytest.mark.parametrize("name", ["line", "build_line_chart"])
@pytest.mark.parametrize("values", [TINY, [-3e-6, 1.2e-6, 4.4e-6, -1e-6], [0.5, 0.25, 0.75]])
def test_lines_of_values_below_1_fill_their_axis(name, values):
    root = svg_of(call(name, {"labels": [f"p{i}" for i in range(len(values))], "values": values}))
    (line,) = [e for e in root.iter(NS + "polyline")]
    ys = [float(p.split(",")[1]) for p in line.get("points").split()]
    # y is linear in the value, and the data's range spans most of the plot
    lo, hi = min(values), max(values)
    for y, v in zip(ys, values):
        want = ys[values.index(lo)] + (v - lo) / (hi - lo) * (ys[values.index(hi)] - ys[values.index(lo)])
        assert abs(y - want) <= 1.5
    assert ys[values.index(lo)] - ys[values.index(hi)] > 150
    check_axis(tick_texts(root, "zk-yt"), values)


@pytest.mark.parametrize("name,payload,cls", [
    ("bar", {"labels": L3, "values": [0, 0, 0]}, "zk-yt"),
    ("build_bar_chart", {"labels": L3, "values": [0, 0, 0]}, "zk-yt"),
    ("line", {"labels": L3, "values": [0, 0, 0]}, "zk-yt"),
    ("bar", {"labels": L3, "series": [[0, 0, 0]], "series_names": ["p"], "variant": "stacked"}, "zk-yt"),
])
def test_all_zero_data_keeps_a_unit_axis(name, payload, cls):
    got = tick_texts(svg_of(call(name, payload)), cls)
    assert got[0] == "0.00" and got[-1] == "1.00"


def box_heights(root):
    return [float(r.get("height")) for r in root.iter(NS + "rect") if "data-idx" in r.attrib]


@pytest.mark.parametrize("variant", ["basic", "grouped", "letter_value"])
def test_boxes_of_tiny_data_keep_their_height(variant):
    series = [[12, 15, 14, 18, 21, 17], [22, 25, 19, 28, 24, 27]]
    pages = {}
    for scale in (1e-6, 1e-3):
        pages[scale] = svg_of(call("boxplot", {"labels": ["A", "B"], "variant": variant,
                                               "series": [[v * scale for v in s] for s in series]}))
    # Below 1 the axis pads by the data's own spread: the same boxes at any scale.
    assert box_heights(pages[1e-6]) == box_heights(pages[1e-3])
    assert max(box_heights(pages[1e-6])) > 60
    check_axis(tick_texts(pages[1e-6], "zk-yt"), [v * 1e-6 for s in series for v in s], from_zero=False)


def test_the_last_x_tick_of_billions_stays_inside_the_svg():
    # A label at the plot's right end, 20 px from the svg's edge, keeps the
    # axis's one form inside the svg: the billions in one unit are short
    # enough to stay centred (the value texts, shown, would take room from
    # the plot).
    root = svg_of(call("build_hbar", {"labels": L3, "values": [3.1e10, 5.1e10, 4.2e10], "show_text": False}))
    texts = tick_texts(root, "zk-xt")
    assert texts == ["0.00", "10.2B", "20.4B", "30.6B", "40.8B", "51B"]
    check_axis(texts, [3.1e10, 5.1e10, 4.2e10])
    last = [t for t in root.iter(NS + "text") if t.get("class") == "zk-xt"][-1]
    # drawn in 9 px type, at most 6 px a character
    reach = {"end": 0, "middle": 3 * len(last.text)}[last.get("text-anchor")]
    assert int(last.get("x")) + reach <= int(root.get("width"))


# (values; the other columns are the labels and a second series of the grouped bars)
HBAR_VALUES = {
    "billions": [3.1e10, 5.1e10, 4.2e10],
    "billions across 0": [-3.1e10, 5.1e10, 4.2e10],
    "thousands across 0": [-2500.0, 12000.0, 800.0],
    "trillions": [1.1e13, 5.4e13, 3e13],
}


@pytest.mark.parametrize("data", ["billions", "billions across 0", "thousands across 0", "trillions", "tips x 1e6",
                                  "msft dates"])
@pytest.mark.parametrize("name", ["build_hbar", "bar", "build_grouped_bar", "build_stacked_bar"])
def test_horizontal_bar_value_axes_take_one_form(columns, data, name):
    values = HBAR_VALUES[data] if data in HBAR_VALUES else columns[data][0][:20]
    labels = [f"r{i}" for i in range(len(values))]
    payload = {"labels": labels, "values": values}
    if name == "bar":
        payload["orientation"] = "h"
    elif name != "build_hbar":
        payload = {"labels": labels, "series": [values, [abs(v) / 2 for v in values]], "orientation": "h"}
    root = svg_of(call(name, payload))
    texts = tick_texts(root, "zk-xt")
    one_form_axis(texts)
    check_axis(texts, values)
    # no digits past those that tell the ticks apart ("10836036934557.99")
    for t in texts:
        digits = re.sub(r"\D", "", t).strip("0")
        assert len(digits) <= 9, texts
    W = int(root.get("width"))
    for t in root.iter(NS + "text"):
        if t.get("class") == "zk-xt":
            # drawn in 9 px type, at most 6 px a character
            w = 6 * len(t.text)
            lo = {"end": -w, "start": 0}.get(t.get("text-anchor"), -w / 2) + int(t.get("x"))
            assert 0 <= lo and lo + w <= W, (t.text, t.get("x"), t.get("text-anchor"))


LARGEST = 1.7976931348623157e308

# (call, payload, horizontal, tick class): bars near the largest double.
HUGE_BARS = [
    ("bar", {"labels": ["a", "b"], "values": [1e308, -1e308]}, False, "zk-yt"),
    ("build_bar_chart", {"labels": ["a", "b"], "values": [1e308, -1e308]}, False, "zk-yt"),
    ("build_hbar", {"labels": ["a", "b", "c"], "values": [-1.7e308, 1.7e308, 5e307]}, True, "zk-xt"),
    ("bar", {"labels": ["a", "b", "c"], "values": [1e308, -5e307, 3e307], "variant": "diverging"}, True, "zk-xt"),
    ("bar", {"labels": ["a", "b"], "series": [[1e308, 1.5e308], [1.2e308, -1e308]], "series_names": ["p", "q"],
             "variant": "grouped"}, False, "zk-yt"),
]


@pytest.mark.parametrize("name,payload,horizontal,cls", HUGE_BARS)
def test_bars_near_the_largest_double_keep_their_proportions(name, payload, horizontal, cls):
    root = svg_of(call(name, payload))
    bars = sorted(rects(root), key=lambda b: int(b.get("data-idx")))
    values = bar_values(payload)
    longest = max(range(len(values)), key=lambda i: abs(values[i]))
    top = size(bars[longest], horizontal)
    assert top > 50
    for b, v in zip(bars, values):
        assert abs(size(b, horizontal) - abs(v) / abs(values[longest]) * top) <= 1.5
    texts = tick_texts(root, cls)
    assert "2147483647" not in texts
    check_axis(texts, values)


@pytest.mark.parametrize("orientation", [None, "horizontal"])
def test_stacks_that_sum_past_the_largest_double_keep_their_heights(orientation):
    series = [[1e308, 1.5e308], [1.2e308, 1e308]]
    p = {"labels": ["a", "b"], "series": series, "series_names": ["p", "q"], "variant": "stacked"}
    if orientation:
        p["orientation"] = orientation
    root = svg_of(call("bar", p))
    bars = rects(root)
    horizontal = orientation is not None
    # data-idx is category * 2 + series: each part as long as its share
    part = {int(b.get("data-idx")): size(b, horizontal) for b in bars}
    unit = part[0] / 1e308
    for k, v in [(0, 1e308), (1, 1.2e308), (2, 1.5e308), (3, 1e308)]:
        assert abs(part[k] - v * unit) <= 1.5
    texts = tick_texts(root, "zk-xt" if horizontal else "zk-yt")
    texts = [t for t in texts if re.fullmatch(r"-?[\d.]+(e\d+)?[kMBT]?", t)]
    got = check_axis(texts, ["2.5e308"])
    # the top tick lies past what a double holds, and says so in its digits
    assert got[-1] > Decimal(LARGEST)


@pytest.mark.parametrize("variant", ["basic", "stack", "normalized", "outline"])
def test_densities_near_the_largest_double_keep_their_shape(variant):
    base = [1, 0.5, -0.3, 0.1, 0.8, 0.45]
    roots = {s: svg_of(call("kde", {"values": [v * s for v in base], "variant": variant}))
             for s in (1.0, 1e300, 1e308)}
    paths = {s: [p.get("d") for p in r.iter(NS + "path")] for s, r in roots.items()}
    # the curve is the same picture at every scale
    assert paths[1e308] == paths[1.0] == paths[1e300]
    ys = tick_texts(roots[1e308], "zk-yt")
    assert len(set(ys)) == len(ys) and tick_value(ys[-1]) > 0
    # a density of values 1e308 apart is about 1e-308
    assert Decimal("1e-310") < tick_value(ys[-1]) < Decimal("1e-307")


@pytest.mark.parametrize("name,payload", [
    ("pie", {"labels": ["a", "b", "c"], "values": [1e308, 5e307, 1.5e308]}),
    ("bar", {"labels": ["a", "b"], "series": [[1e308, 3e307], [1.5e308, 9e307]], "series_names": ["p", "q"],
             "variant": "relative"}),
])
def test_shares_of_values_that_sum_past_the_largest_double(name, payload):
    # The same chart as of the values divided by 1e300.
    small = {k: ([[x / 1e300 for x in s] for s in v] if k == "series" else [x / 1e300 for x in v])
             if k in ("values", "series") else v for k, v in payload.items()}
    geometry = lambda page: [(e.get("d"), e.get("y"), e.get("height")) for e in svg_of(page).iter()
                             if "data-idx" in e.attrib]
    assert geometry(call(name, payload)) == geometry(call(name, small))


def test_the_earlier_build_draws_both_ends_alike():
    # The earlier build shares these axes: its pages of the same extremes
    # keep the same proportions and ticks.
    import json
    import earlier_kit
    cases = {
        "tiny bars": ("bar", {"labels": L3, "values": TINY}),
        "tiny line": ("build_line_chart", {"labels": list("abcd"), "values": [-3e-6, 1.2e-6, 4.4e-6, -1e-6]}),
        "huge bars": ("bar", {"labels": ["a", "b"], "values": [1e308, -1e308]}),
        "huge stacks": ("bar", {"labels": ["a", "b"], "series": [[1e308, 1.5e308], [1.2e308, 1e308]],
                                "series_names": ["p", "q"], "variant": "stacked"}),
        "density": ("kde", {"values": [v * 1e308 for v in (1, 0.5, -0.3, 0.1, 0.8, 0.45)]}),
        "density at 1": ("kde", {"values": [1, 0.5, -0.3, 0.1, 0.8, 0.45]}),
    }
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        f"cases = json.loads({json.dumps(json.dumps(cases))})\n"
        "print(json.dumps({k: korvanth._korv_call(n, json.dumps(p)) for k, (n, p) in cases.items()}))")
    assert rc == 0, err
    pages = {k: svg_of(v) for k, v in json.loads(out).items()}
    bars = sorted(rects(pages["tiny bars"]), key=lambda b: int(b.get("data-idx")))
    assert max(size(b, False) for b in bars) > 150
    for b, v in zip(bars, TINY):
        assert abs(size(b, False) - v / max(TINY) * max(size(x, False) for x in bars)) <= 1.5
    check_axis(tick_texts(pages["tiny bars"], "zk-yt"), TINY)
    check_axis(tick_texts(pages["tiny line"], "zk-yt"), [-3e-6, 4.4e-6])
    a, b = rects(pages["huge bars"])
    assert size(a, False) == size(b, False) > 50
    check_axis(tick_texts(pages["huge bars"], "zk-yt"), [1e308, -1e308])
    stack = tick_texts(pages["huge stacks"], "zk-yt")
    assert "2147483647" not in stack and tick_value(stack[-1]) > Decimal(LARGEST)
    paths = {k: [p.get("d") for p in pages[k].iter(NS + "path")] for k in ("density", "density at 1")}
    assert paths["density"] == paths["density at 1"]


# ---- ticks of values past what two decimals hold ------------------------------------

def huge_ticks(page, classes):
    root = svg_of(page)
    return {cls: tick_texts(root, cls) for cls in classes}


# (call, payload, tick classes holding the values): values near 1e16 and 1e17
HUGE_TICKS = [
    ("histogram", {"values": [1e16, 2e16, 4e16, 1.2e17, 3e16, 2.59e16, 1e17, 5e16]}, ["zk-xt"]),
    ("histogram", {"values": [1e16, 2e16, 4e16, 1.2e17, 3e16, 2.59e16, 1e17, 5e16], "variant": "overlay",
                   "overlay": [9e15, 1.8e16, 3.6e16, 1.08e17]}, ["zk-xt"]),
    ("histogram", {"values": [1e16, 2e16, 4e16, 1.2e17, 3e16, 2.59e16, 1e17, 5e16], "variant": "horizontal"},
     ["zk-yt"]),
    ("histogram", {"values": [2.5e14, 7e14, 1.1e15, 4.4e14]}, ["zk-xt"]),
    ("scatter", {"x": [1e16, 2e16, 4e16, 1.2e17], "y": [3e16, 2.59e16, 1e17, 5e16]}, ["zk-xt", "zk-yt"]),
    ("scatter", {"x": [-1e16, -2e16, -4e16, -1.2e17], "y": [-6e16, 3e16, 1e15, 5e16]}, ["zk-xt", "zk-yt"]),
    ("scatter", {"x": [1.2e17, 1e16], "y": [1.2e17, 1e16], "variant": "basic"}, ["zk-xt", "zk-yt"]),
    ("scatter", {"x": [-1.2e17, -1e16], "y": [-1.2e17, -1e16], "variant": "basic"}, ["zk-xt", "zk-yt"]),
]


def check_huge_ticks(ticks, payload):
    for cls, texts in ticks.items():
        # three digits with their power, never 17 digits and two decimals
        assert all(len(t) <= 8 for t in texts), texts
        values = payload["values"] + payload.get("overlay", []) if "values" in payload else \
            payload["x" if cls == "zk-xt" else "y"]
        check_axis(texts, values, from_zero=False)


@pytest.mark.parametrize("name,payload,classes", HUGE_TICKS)
def test_ticks_near_1e16_are_compact_and_distinct(name, payload, classes):
    check_huge_ticks(huge_ticks(call(name, payload), classes), payload)


def test_narrow_spans_of_huge_values_keep_ticks_apart():
    # Three digits cannot tell ticks 2e11 apart at 1e17: those with room keep
    # their long form (the two at the plot's ends have none).
    x = [1e17, 1e17 + 1e12]
    texts = tick_texts(svg_of(call("scatter", {"x": x, "y": [1, 2]})), "zk-xt")[1:-1]
    assert len(set(texts)) == len(texts) == 4, texts


# ---- the default scatter's axes: the data's own span -----------------------------------

def real_columns(name, a, b, scale=1.0):
    datasets = pytest.importorskip("sklearn.datasets")
    data = getattr(datasets, name)().data
    return [float(v) * scale for v in data[:, a]], [float(v) * scale for v in data[:, b]]


# name: (x, y), each list drawn as its own axis
SPANS = {
    "diabetes bmi, bp": lambda: real_columns("load_diabetes", 2, 3),
    "diabetes age, s5": lambda: real_columns("load_diabetes", 0, 8),
    "iris x 1e-6": lambda: real_columns("load_iris", 0, 1, 1e-6),
    "negative": lambda: ([-0.93, -0.41, -0.72, -0.55], [-3e-5, -1e-5, -2.2e-5, -1.5e-5]),
    "crossing": lambda: ([-0.031, 0.012, 0.047, -0.008], [-4.4e-7, 2.9e-7, 1.1e-7, -1e-7]),
    "constant 5 and 0.25": lambda: ([5.0] * 4, [0.25] * 4),
    "constant 1e-6 and 0": lambda: ([1e-6] * 3, [0.0] * 3),
    "constant -3, span 1 and more": lambda: ([-3.0] * 3, [0.0, 10.0, 4.0]),
}


def check_scatter_axes(page, x, y):
    root = svg_of(page)
    left, top, pw, ph = (int(v) for v in root.get("data-zk").split(","))
    pts = [(int(c.get("cx")), int(c.get("cy"))) for c in root.iter(NS + "circle") if "data-idx" in c.attrib]
    assert len(pts) == len(x)
    for axis, values, cls, px, length in ((0, x, "zk-xt", [p[0] for p in pts], pw),
                                          (1, y, "zk-yt", [p[1] for p in pts], ph)):
        # every point inside the plot
        lo_px, hi_px = (left, left + pw) if axis == 0 else (top, top + ph)
        assert all(lo_px <= p <= hi_px for p in px), (cls, min(px), max(px), lo_px, hi_px)
        got = check_axis(tick_texts(root, cls), values, from_zero=False)
        lo, hi = Decimal(min(values)), Decimal(max(values))
        step = (got[-1] - got[0]) / (len(got) - 1)
        # evenly spaced ticks, each read to two digits of the step
        assert all(abs(g - (got[0] + k * step)) <= step / 20 for k, g in enumerate(got)), got
        # the axis starts at the data
        assert abs(got[0] - lo) <= step / 20, (got, lo)
        if hi > lo:
            # and ends at it, the points spread over the whole plot
            assert abs(got[-1] - hi) <= step / 20, (got, hi)
            assert max(px) - min(px) >= length - 2
        else:
            # a constant column's axis is as wide as its size, 1 at most (and at 0)
            assert 0 < got[-1] - got[0] <= max(min(abs(lo), 1), Decimal(1) if lo == 0 else 0) * Decimal("1.01")


@pytest.mark.parametrize("case", list(SPANS))
def test_default_scatter_axes_fit_the_data(case):
    x, y = SPANS[case]()
    check_scatter_axes(call("scatter", {"x": x, "y": y}), x, y)


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_fits_scatters_and_writes_huge_ticks_compact(which):
    import json
    import earlier_kit
    spans = {k: SPANS[k]() for k in ("diabetes bmi, bp", "iris x 1e-6", "crossing", "constant 5 and 0.25")}
    cases = {**{k: ("scatter", {"x": x, "y": y}) for k, (x, y) in spans.items()},
             **{f"huge {i}": (n, p) for i, (n, p, _) in enumerate(HUGE_TICKS)}}
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        f"cases = json.loads({json.dumps(json.dumps(cases))})\n"
        "print(json.dumps({k: korvanth._korv_call(n, json.dumps(p)) for k, (n, p) in cases.items()}))", which)
    assert rc == 0, err
    pages = json.loads(out)
    for k, (x, y) in spans.items():
        check_scatter_axes(pages[k], x, y)
    for i, (_, payload, classes) in enumerate(HUGE_TICKS):
        check_huge_ticks(huge_ticks(pages[f"huge {i}"], classes), payload)


# ---- one form per axis; spans near the ends of the double range ---------------------

def tick_form(text):
    """The form a tick label is written in; a tick of 0 reads alike in all."""
    if re.fullmatch(r"-?0(\.0+)?", text):
        return None
    if re.fullmatch(r".*[kMBT]", text):
        return "compact " + text[-1]
    if "e" in text:
        return "exponent"
    return "decimals %d" % len(text.partition(".")[2])


def one_form_axis(texts):
    """Every tick in one form, strictly increasing when read back; the values."""
    assert len({f for f in map(tick_form, texts) if f}) <= 1, texts
    assert not any(re.search(r"nan|inf", t, re.I) for t in texts), texts
    got = [tick_value(t) for t in texts]
    assert all(a < b for a, b in zip(got, got[1:])), texts
    return got


def dataset_columns():
    import csv
    import datetime
    from sklearn.datasets import load_iris
    import plotly.data
    rows = list(csv.DictReader(open("/usr/share/matplotlib/mpl-data/sample_data/msft.csv")))
    day = lambda s: datetime.datetime.strptime(s, "%d-%b-%y").replace(tzinfo=datetime.timezone.utc).timestamp()
    iris = load_iris().data
    tips = plotly.data.tips()
    return {
        "iris + 1e6": ([float(v) + 1e6 for v in iris[:, 0]], [float(v) for v in iris[:, 1]]),
        "tips x 1e6": ([float(v) * 1e6 for v in tips.total_bill], [float(v) for v in tips.tip]),
        "msft dates": ([day(r["Date"]) for r in rows], [float(r["Close"]) for r in rows]),
    }


@pytest.fixture(scope="module")
def columns():
    return dataset_columns()


# (call, payload of the column as a, b, tick class, the edges are the column's own)
ONE_FORM = [
    ("scatter", lambda a, b: {"x": a, "y": b}, "zk-xt", True),
    ("scatter", lambda a, b: {"x": b, "y": a}, "zk-yt", True),
    ("histogram", lambda a, b: {"values": a, "bins": 8}, "zk-xt", True),
    ("histogram", lambda a, b: {"values": a, "bins": 10, "variant": "step"}, "zk-xt", True),
    ("histogram", lambda a, b: {"values": a, "bins": 8, "variant": "horizontal"}, "zk-yt", True),
    ("scatter", lambda a, b: {"x": a, "y": b, "variant": "basic"}, "zk-xt", False),
    ("scatter", lambda a, b: {"x": b, "y": a, "variant": "regression"}, "zk-yt", False),
]


@pytest.mark.parametrize("data", ["iris + 1e6", "tips x 1e6", "msft dates"])
@pytest.mark.parametrize("name,make,cls,own_edges", ONE_FORM)
def test_every_tick_of_an_axis_takes_one_form(columns, data, name, make, cls, own_edges):
    a, b = columns[data]
    texts = tick_texts(svg_of(call(name, make(a, b))), cls)
    got = one_form_axis(texts)
    step = (got[-1] - got[0]) / (len(got) - 1)
    if own_edges:
        # the end ticks name the axis's ends, not a value a step away
        assert abs(got[0] - Decimal(min(a))) <= step / 20, texts
        assert abs(got[-1] - Decimal(max(a))) <= step / 20, texts


EXTREME_SPANS = [[1e-307, 2e-307], [1e-320, 2e-320, 3e-320], [-9e307, 9e307], [5e-324, 1e-323]]
SCATTER_VARIANTS = [None, "basic", "categorical", "symbols", "labeled", "regression", "dual_style",
                    "continuous_hue", "sized", "wide_form", "rug"]


def span_payload(span, variant, axis="x"):
    x = (span * 4)[:4]
    other = [1.0, 2.0, 3.0, 4.0]
    p = {"x": x, "y": other} if axis == "x" else {"x": other, "y": x}
    if variant:
        p.update(variant=variant, categories=list("ABAB"), labels=list("abcd"), sizes=[1, 2, 3, 4],
                 series=[other, [v + 1 for v in other]])
        if variant == "continuous_hue":
            p["color_values"] = [1, 2, 3, 4]
    return p


def check_span_page(page, span, axis, own_edges):
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    assert not re.search(r"\b(nan|inf|infinity)\b", svg, re.I), "the picture reads nan or inf"
    root = svg_of(page)
    W, H = int(root.get("width")), int(root.get("height"))
    left, top, pw, ph = (int(v) for v in root.get("data-zk").split(","))
    marks = [e for e in root.iter() if e.get("data-idx") is not None]
    assert marks
    for m in marks:
        for e in m.iter():
            for attr, lo, hi in (("cx", left, left + pw), ("cy", top, top + ph)):
                if e.get(attr) is not None:
                    assert lo <= int(e.get(attr)) <= hi, (attr, e.get(attr), span)
    got = one_form_axis(tick_texts(root, "zk-xt" if axis == "x" else "zk-yt"))
    if own_edges:
        # read back as doubles, the end ticks are the data's ends
        assert float(got[0]) == min(span) and float(got[-1]) == max(span), got
    return W, H


@pytest.mark.parametrize("span", EXTREME_SPANS)
@pytest.mark.parametrize("axis", ["x", "y"])
@pytest.mark.parametrize("variant", SCATTER_VARIANTS)
def test_scatter_spans_near_the_ends_of_the_double_range(span, axis, variant):
    page = call("scatter", span_payload(span, variant, axis))
    # the default scatter's axis is the data's own span
    check_span_page(page, span, axis, own_edges=variant is None)


def canvas_points(page):
    import base64
    import struct
    m = re.search(r"pW=(\d+),pH=(\d+)", page)
    pw, ph = int(m.group(1)), int(m.group(2))
    packed = re.search(r"GD=\['([^']*)'", page).group(1)
    raw = base64.b64decode(packed)
    return pw, ph, list(struct.iter_unpack("<hh", raw))


@pytest.mark.parametrize("span", EXTREME_SPANS)
def test_canvas_scatter_spans_near_the_ends_of_the_double_range(span):
    n = 3001
    parts = [(i % 5) / 4 for i in range(n)]
    x = [span[0] * (1 - t) + span[-1] * t if abs(span[0]) > 1e300 else span[i % len(span)]
         for i, t in enumerate(parts)]
    page = call("scatter", {"x": x, "y": [float(i % 7) for i in range(n)]})
    assert "<canvas" in page
    assert not re.search(r"NaN|Infinity|\binf\b", page.split("<script>", 1)[1].split("var GD=")[0])
    pw, ph, pts = canvas_points(page)
    xs = sorted({px for px, _ in pts})
    assert all(0 <= px < pw and 0 <= py < ph for px, py in pts)
    # values 1e308 apart, and values a few 1e-324 apart, spread over the
    # plot, not onto one pixel
    assert len(xs) == len(set(x)) and xs[0] == 0 and xs[-1] >= pw - 2, xs



def earlier_scatter_pages(cases, which):
    """The scatter pages of named payloads, drawn by an earlier module file."""
    import json
    import earlier_kit
    return earlier_kit.run_json("import json, korvanth\n"
                                f"cases = json.loads({json.dumps(json.dumps(cases))})\n"
                                "print(json.dumps({k: korvanth._korv_call('scatter', json.dumps(p))"
                                " for k, p in cases.items()}))", which)


def test_earlier_files_draw_spans_near_the_ends_of_the_double_range():
    import earlier_kit
    # the default scatter and the earlier build's own gradient variant
    cases = {f"{variant} {span} {axis}": dict(span_payload(span, None, axis), **({"variant": variant} if variant else {}))
             for variant in (None, "gradient") for span in EXTREME_SPANS for axis in "xy"}
    # colours by values 1.8e308 apart run over the whole scale
    cases["colours"] = {"x": [1, 2, 3, 4], "y": [1, 2, 3, 4], "variant": "gradient",
                        "color_values": [-9e307, -3e307, 3e307, 9e307]}
    for which in earlier_kit.FILES:
        pages = earlier_scatter_pages(cases, which)
        fills = [m.find(NS + "circle").get("fill") for m in svg_of(pages.pop("colours")).iter()
                 if m.get("data-idx") is not None]
        assert len(set(fills)) == 4, fills
        for key, page in pages.items():
            variant, rest = key.split(" ", 1)
            span = next(s for s in EXTREME_SPANS if rest.startswith(str(s)))
            check_span_page(page, span, key[-1], own_edges=variant == "None")


SUBNORMAL = [1e-320, 2e-320, 3e-320]


@pytest.mark.parametrize("name,payload,cls", [
    ("bar", {"labels": L3, "values": SUBNORMAL}, "zk-yt"),
    ("build_bar_chart", {"labels": L3, "values": SUBNORMAL}, "zk-yt"),
    ("build_hbar", {"labels": L3, "values": SUBNORMAL}, "zk-xt"),
    ("lollipop", {"labels": L3, "values": SUBNORMAL}, "zk-yt"),
])
def test_subnormal_bars_and_lollipops_read_their_ticks(name, payload, cls):
    page = call(name, payload)
    texts = tick_texts(svg_of(page), cls)
    assert texts and not any(re.search(r"nan|inf", t, re.I) for t in texts), texts
    got = [tick_value(t) for t in texts]
    assert len(set(got)) == len(got) and got[0] == 0, texts


@pytest.mark.parametrize("payload,cls", [
    # whole numbers from 1000 up and thousands from 10000 up write these alike
    ({"x": [999.7, 1001.1, 1000.2], "y": [1, 2, 3], "variant": "basic"}, "zk-xt"),
    ({"x": [999999.95, 1000000.14, 1000000.0], "y": [1, 2, 3], "variant": "basic"}, "zk-xt"),
    ({"x": [1, 2, 3], "y": [999.999, 1000.0, 1000.003], "variant": "basic"}, "zk-yt"),
    ({"x": [1, 2, 3], "y": [1062604800.0, 1055980800.0, 1060000000.0], "variant": "basic"}, "zk-yt"),
])
def test_neighbouring_ticks_read_apart(payload, cls):
    one_form_axis(tick_texts(svg_of(call("scatter", payload)), cls))


# ---- tiny data spreads over the plot as its multiples do ----------------------------

def iris_payload(variant, scale, repeat=1):
    """Iris sepal length by sepal width times `scale`, with what `variant`
    reads: species, labels, petal lengths as sizes or colours, a second series."""
    from sklearn.datasets import load_iris
    iris = load_iris()
    col = lambda j: [float(v) * scale for v in iris.data[:, j]] * repeat
    p = {"x": col(0), "y": col(1)}
    if variant:
        p["variant"] = variant
        species = [str(iris.target_names[t]) for t in iris.target] * repeat
        p.update({
            "categorical": {"categories": species}, "dual_style": {"categories": species, "labels": species},
            "symbols": {"categories": species}, "labeled": {"labels": species}, "facet": {"categories": species},
            "continuous_hue": {"color_values": [float(v) for v in iris.data[:, 2]] * repeat},
            "sized": {"color_values": [float(v) for v in iris.data[:, 2]] * repeat},
            "wide_form": {"series": [p["y"], col(3)]},
        }.get(variant, {}))
    return p


def mark_centres(page):
    """The (cx, cy) of every mark with a data index, in document order."""
    out = []
    for m in svg_of(page).iter():
        if m.get("data-idx") is not None:
            c = next((e for e in m.iter() if e.get("cx") is not None), None)
            if c is not None:
                out.append((float(c.get("cx")), float(c.get("cy"))))
    return out


def check_spread_alike(ones, tiny):
    """Both lists of points the same length and each pair within 2 px."""
    assert ones and len(ones) == len(tiny)
    worst = max(max(abs(a[0] - b[0]), abs(a[1] - b[1])) for a, b in zip(ones, tiny))
    assert worst <= 2, f"points of the tiny data lie up to {worst} px from those of the data itself"


TINY_VARIANTS = [None, "categorical", "symbols", "labeled", "regression", "residual", "dual_style",
                 "continuous_hue", "facet", "sized", "wide_form", "rug"]


@pytest.mark.parametrize("variant", TINY_VARIANTS)
def test_tiny_scatter_points_spread_as_their_multiples_do(variant):
    # iris x 1e-13 spans 3.6e-13: a pad floored at 1e-9 put it on one column
    check_spread_alike(mark_centres(call("scatter", iris_payload(variant, 1.0))),
                       mark_centres(call("scatter", iris_payload(variant, 1e-13))))


def test_the_earlier_files_spread_tiny_scatter_points_as_their_multiples_do():
    import earlier_kit
    cases = {f"{v} {s}": iris_payload(v, s) for v in (None, "gradient", "categorical", "facet") for s in (1.0, 1e-13)}
    for which in earlier_kit.FILES:
        pages = earlier_scatter_pages(cases, which)
        for v in (None, "gradient", "categorical", "facet"):
            check_spread_alike(mark_centres(pages[f"{v} 1.0"]), mark_centres(pages[f"{v} 1e-13"]))


def all_canvas_points(page):
    """Every group's packed points, sorted."""
    import base64
    import struct
    groups = re.search(r"GD=\[([^\]]*)\]", page).group(1)
    return sorted(p for g in re.findall(r"'([^']*)'", groups) for p in struct.iter_unpack("<hh", base64.b64decode(g)))


@pytest.mark.parametrize("name,extra", [("kmeans", {"k": 3}), ("dbscan", {"eps": 0.3, "min_samples": 3, "normalize": True})])
@pytest.mark.parametrize("scale", [1e-13, 1e-300])
def test_cluster_canvases_of_tiny_data_spread_as_their_multiples_do(name, extra, scale):
    pages = [call(name, dict(iris_payload(None, s), **extra)) for s in (1.0, scale)]
    assert all("<canvas" in p for p in pages)
    check_spread_alike(*(all_canvas_points(p) for p in pages))


@pytest.mark.parametrize("scale", [1e-13, 1e-300])
def test_canvas_scatter_of_tiny_data_spreads_as_its_multiples_do(scale):
    # 21 copies of iris: 3150 points take the canvas route, whose span was
    # floored at 1e-12
    pages = [call("scatter", iris_payload(None, s, repeat=21)) for s in (1.0, scale)]
    assert all("<canvas" in p for p in pages)
    (pw, ph, ones), (_, _, tiny) = (canvas_points(p) for p in pages)
    check_spread_alike(ones, tiny)
    assert not re.search(r"NaN|Infinity", pages[1].split("<script>", 1)[1].split("var GD=")[0])


@pytest.mark.parametrize("scale", [1e11, 1e12, 1e13])
@pytest.mark.parametrize("variant,axis", [("basic", "x"), ("regression", "x"), ("basic", "y")])
def test_ticks_too_large_for_the_axis_rule_carry_no_needless_digits(columns, scale, variant, axis):
    # the x rule writes thousands below 2.1e12 and the y rule whole numbers
    # below 2^31: past those the ticks go compact, not to 17-digit decimals
    a = [v * scale / 1e6 for v in columns["tips x 1e6"][0]]
    b = [float(i % 7) for i in range(len(a))]
    payload = {"x": a, "y": b} if axis == "x" else {"x": b, "y": a}
    texts = tick_texts(svg_of(call("scatter", dict(payload, variant=variant))), f"zk-{axis}t")
    got = [tick_value(t) for t in texts]
    assert all(p < q for p, q in zip(got, got[1:])), texts
    assert all(len(re.sub(r"\D", "", t).strip("0")) <= 9 for t in texts), texts
