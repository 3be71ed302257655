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


# --- value labels next to bar ends ------------------------------------------------

# Advance widths in ems of the bold digits, point, sign and unit letters, the
# widest of the faces a browser may draw them with: value texts (class zk-val)
# show at 12 px semi-bold whatever their own font-size says.
BOLD_EM = {**{d: 0.696 for d in "0123456789"}, ".": 0.381, "-": 0.415, "+": 0.838, "M": 0.995}
UNITS = {"k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}
COMPACT = re.compile(r"-?(\d{1,3}\.\d\d[kMBT]?|\d+\.\d\d|\d(\.\d+)?e-?\d+|0\.0*\d\d?)")
BAR_SETS = {
    "billions": [10.2e9, 25e9, 51e9],
    "crossing": [-34e9, 17e9, 51e9],
    "trillions": [1.2e12, 4.5e12, 9.99e14],
    "huge": [2.5e299, -1e300, 1e300],
    "negative": [-42.0, -31.5, -12.25],
    "tiny": [1e-300, 2.5e-300, -4e-300],
    "plain": [24.0, 38.0, 42.0],
}
BAR_CALLS = [
    ("hbar", "build_hbar", {}),
    ("bar horizontal", "bar", {"variant": "horizontal", "show_values": True}),
    ("bar basic h", "bar", {"orientation": "h", "show_values": True}),
    ("hbar grouped legend", "build_hbar", {"color_groups": ["p", "q", "p"], "legend_position": "right"}),
    ("default bar", "build_bar_chart", {"show_text": True}),
    ("bar basic", "bar", {"show_values": True}),
]


def label_box(e):
    """(x0, x1, top, bottom) of a value text at its shown size."""
    px = float(e.get("font-size"))
    w = sum(BOLD_EM.get(c, 0.78) for c in e.text) * px
    x, y = float(e.get("x")), float(e.get("y"))
    anchor = e.get("text-anchor") or "start"
    x0 = x if anchor == "start" else x - w if anchor == "end" else x - w / 2
    return x0, x0 + w, y - 0.8 * px, y + 0.25 * px, px


def read_label(t):
    """A label read back with its unit, and the size of a unit of its last digit."""
    unit = UNITS.get(t[-1], 1.0)
    digits = t[:-1] if t[-1] in UNITS else t
    mantissa, _, exp = digits.partition("e")
    decimals = len(mantissa.partition(".")[2])
    if float(digits) and abs(float(digits)) < 0.1 or exp.startswith("-"):
        # two leading digits of a value that two decimals would read as 0
        return float(digits) * unit, abs(float(digits)) * 0.05
    return float(digits) * unit, 10.0 ** (int(exp or 0) - decimals) * unit


@pytest.mark.parametrize("which", list(BAR_SETS))
@pytest.mark.parametrize("name,call,extra", BAR_CALLS, ids=[c[0] for c in BAR_CALLS])
def test_bar_value_labels_keep_inside_the_page_and_read_as_their_bars(name, call, extra, which):
    from pagekit import NS, svg_of
    values = BAR_SETS[which]
    page, _ = kc(call, labels=["a", "b", "c"], values=values, title="Value labels", **extra)
    root = svg_of(page)
    title = [float(e.get("y")) for e in root.iter(NS + "text") if e.get("class") == "zk-ttl"]
    width, height = float(root.get("width")), float(root.get("height"))
    bars = {e.get("data-idx"): e for e in root.iter(NS + "rect") if e.get("data-v")}
    horizontal = name.startswith("hbar") or name in ("bar horizontal", "bar basic h")
    shown = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    # a bar 15 px long or more has room for its value at one size or another
    long_bars = {k for k, b in bars.items() if float(b.get("width" if horizontal else "height")) >= 15}

    def bar_of(e):
        """The bar in whose row (column) a value text stands."""
        at, lo, size = ("y", "y", "height") if horizontal else ("x", "x", "width")
        c = float(e.get(at)) - (4 if horizontal else 0)
        k, = [k for k, b in bars.items() if float(b.get(lo)) - 1 <= c <= float(b.get(lo)) + float(b.get(size)) + 1]
        return k

    assert long_bars and long_bars <= {bar_of(e) for e in shown}, [e.text for e in shown]
    for e in shown:
        x0, x1, top, bottom, px = label_box(e)
        assert 0 <= x0 and x1 <= width and 0 <= top and bottom <= height, (e.text, x0, x1, top, bottom)
        assert 7 <= px <= 12 and COMPACT.fullmatch(e.text), e.text
        assert top >= title[0] + 4, (e.text, top)  # under the title's descent
        back, last = read_label(e.text)
        bar = bars[bar_of(e)]
        v = float(bar.get("data-v"))
        assert abs(back - v) <= last * 1.000001, (e.text, v)
        if "legend" in name:
            assert x1 <= width - 136, e.text
        if horizontal:
            # on its own side of 0: a negative bar's value lies left of the zero line
            bx, bw = float(bar.get("x")), float(bar.get("width"))
            assert (x1 <= bx + bw if v < 0 else x0 >= bx), (e.text, x0, x1, bx, bw)
        else:
            # and under it for a vertical bar
            by, bh = float(bar.get("y")), float(bar.get("height"))
            assert (top >= by if v < 0 else bottom <= by + bh), (e.text, top, bottom, by, bh)


REGULAR_EM = {**{d: 0.636 for d in "0123456789"}, ".": 0.318, "-": 0.361, "+": 0.838, "k": 0.579, "M": 0.863,
              "B": 0.686, "T": 0.611}
NUMBER = re.compile(r"[-+]?\d[\d.]*(e-?\d+)?[kMBT]?")
WATERFALL = ["Revenue", "Services", "Costs", "Tax", "Net profit"]
# (case, call, payload of the values) of the families that write a value by a bar's or a head's end
END_CASES = [
    ("waterfall horizontal", "waterfall", lambda v: {"labels": WATERFALL, "values": v + [v[0] / 2, None],
                                                     "variant": "horizontal"}),
    ("lollipop cleveland", "lollipop", lambda v: {"labels": LABELS[:3], "values": v, "show_values": True,
                                                  "variant": "cleveland"}),
    ("lollipop conditional", "lollipop", lambda v: {"labels": LABELS[:3], "values": v, "show_values": True,
                                                    "variant": "conditional_color"}),
] + [(f"bullet {v}", "bullet", lambda vals, v=v: {"labels": LABELS[:3], "values": vals, "show_text": True,
                                                  "targets": [abs(x) for x in vals], "variant": v})
     for v in ("basic", "compare", "minimal", "segmented", "stacked")]


@pytest.mark.parametrize("which", list(BAR_SETS))
@pytest.mark.parametrize("name,call,payload", END_CASES, ids=[c[0] for c in END_CASES])
def test_values_by_bar_ends_keep_inside_the_page(name, call, payload, which):
    from pagekit import NS, svg_of
    page, _ = kc(call, **payload(BAR_SETS[which]))
    root = svg_of(page)
    width = float(root.get("width"))
    texts = [e for e in root.iter(NS + "text") if e.text and NUMBER.fullmatch(e.text) and "zk-" not in
             (e.get("class") or "zk-val").replace("zk-val", "")]
    assert texts
    for e in texts:
        if e.get("class") == "zk-val":
            x0, x1 = label_box(e)[:2]
        else:
            w = sum(REGULAR_EM.get(c, 0.65) for c in e.text) * float(e.get("font-size"))
            x = float(e.get("x"))
            anchor = e.get("text-anchor") or "start"
            x0 = x if anchor == "start" else x - w if anchor == "end" else x - w / 2
            x1 = x0 + w
        assert 0 <= x0 and x1 <= width, (e.text, x0, x1, width)


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_build_keeps_bar_value_labels_inside(which):
    from pagekit import NS, svg_of
    sets = [BAR_SETS[k] for k in ("billions", "crossing", "huge", "tiny")]
    code = ("import json, korvanth\n"
            f"sets = {sets!r}\n"
            "print(json.dumps([korvanth._korv_call('build_hbar', json.dumps({'labels': ['a', 'b', 'c'], 'values': v}))"
            " for v in sets]))")
    for page in earlier_kit.run_json(code, which):
        root = svg_of(page)
        shown = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
        assert shown
        for e in shown:
            x0, x1 = label_box(e)[:2]
            assert 0 <= x0 and x1 <= float(root.get("width")) and COMPACT.fullmatch(e.text), (e.text, x0, x1)


# --- value texts of the gauge, the pie's kpi and exploded tiles, the diverging slope ---

TEXT_EM = {False: {**REGULAR_EM, "K": 0.667, "e": 0.556, "%": 0.889, "/": 0.278},
           True: {**BOLD_EM, "K": 0.722, "e": 0.556, "%": 0.889, "/": 0.278}}
VALUE_TEXT = re.compile(r"(?:vs )?([-+]?\d[\d.]*(?:e-?\d+)?[kKMBT%]?)(?:/([-+]?\d[\d.]*(?:e-?\d+)?[kKMBT]?))?")
GAUGE_VARIANTS = ["basic", "radial", "arc270", "sleek", "tick", "segmented", "glow", "concentric", "sparkline"]
# (set, scale, shift): the gauge's demo numbers, the slope's and the pie's, scaled and moved across 0
VALUE_SETS = [("plain", 1.0, 0.0), ("huge", 1e298, 0.0), ("trillions", 1e12, 0.0), ("tiny", 1e-300, 0.0),
              ("negative", -1.0, 0.0), ("crossing", 1.0, -30.0)]


def gauge_case(variant, scale, shift):
    lo, hi = sorted([0.0 * scale + shift, 100.0 * scale + shift])
    kw = {"value": 72.5 * scale + shift, "min_val": lo, "max_val": hi, "comparison": 80.0 * scale + shift,
          "history": [x * scale + shift for x in (10, 12, 11, 15)], "label": "Load", "variant": variant}
    share = min(100.0, max(0.0, (kw["value"] - lo) / (hi - lo) * 100))  # the radial dial's percent
    wants = [kw["value"], kw["comparison"], share] + [lo + i / 20 * (hi - lo) for i in range(0, 21, 5)]
    return "gauge", kw, wants


def slope_case(scale, shift):
    left = [x * scale + shift for x in (42, 35, 28, 22)]
    right = [x * scale + shift for x in (38, 41, 36, 15)]
    kw = {"labels": ["Oslo", "Lyon", "Porto", "Graz"], "left": left, "right": right, "variant": "diverging"}
    return "slope", kw, [r - l for l, r in zip(left, right)]


def pie_case(variant, scale, shift):
    values = [x * scale + shift for x in (38, 24, 17, 13, 8)]
    kept = [v for v in values if v >= 0]
    kw = {"labels": ["Search", "Social", "Email", "Direct", "Referral"], "values": values, "labeled": True,
          "title": "Visits", "variant": variant, "width": 720, "height": 440}
    return "pie", kw, [sum(values), sum(kept)] + [100 * v / sum(kept) for v in kept]


VALUE_TEXT_CASES = ([(f"gauge {v}", lambda s, t, v=v: gauge_case(v, s, t)) for v in GAUGE_VARIANTS]
                    + [("slope diverging", slope_case),
                       ("pie kpi", lambda s, t: pie_case("kpi", s, t)),
                       ("pie exploded", lambda s, t: pie_case("exploded", s, t))])
# (case, set name, scale, shift); a pie of negative values alone draws no page
VALUE_TEXT_RUNS = [(name, case, *s) for name, case in VALUE_TEXT_CASES for s in VALUE_SETS
                   if not (name.startswith("pie") and s[1] < 0)]


def check_value_texts(page, wants, where):
    """Every number a page writes lies inside its svg and reads back, with its
    unit, as one of the values it stands for, to its last digit."""
    from pagekit import NS, svg_of
    root = svg_of(page)
    width, height = float(root.get("width")), float(root.get("height"))
    seen = 0
    for e in root.iter(NS + "text"):
        m = VALUE_TEXT.fullmatch(e.text or "")
        if not m:
            continue
        seen += 1
        shown = e.get("class") == "zk-val"
        px = max(float(e.get("font-size") or 12), 12.0 if shown else 0.0)
        bold = shown or (e.get("font-weight") or "400") >= "700"
        w = sum(TEXT_EM[bold].get(c, 0.78) for c in e.text) * px
        x, y = float(e.get("x")), float(e.get("y"))
        anchor = e.get("text-anchor") or "start"
        x0 = x if anchor == "start" else x - w if anchor == "end" else x - w / 2
        top, bottom = (y - 0.5 * px, y + 0.5 * px) if e.get("dominant-baseline") == "central" else \
            (y - 0.8 * px, y + 0.25 * px)
        assert 0 <= x0 and x0 + w <= width and 0 <= top and bottom <= height, \
            (where, e.text, x0, x0 + w, top, bottom, width, height)
        for t in filter(None, m.groups()):
            back, last = read_label(t.rstrip("%").replace("K", "k"))
            assert any(abs(back - v) <= last * 1.000001 for v in wants), (where, e.text, wants)
    assert seen, where


@pytest.mark.parametrize("name,case,which,scale,shift", VALUE_TEXT_RUNS,
                         ids=[f"{r[0]}-{r[2]}" for r in VALUE_TEXT_RUNS])
def test_value_texts_keep_inside_the_page_and_read_as_their_values(name, case, which, scale, shift):
    call, kw, wants = case(scale, shift)
    check_value_texts(kc(call, **kw)[0], wants, (name, which))


@pytest.mark.parametrize("build", ["earlier", "earlier2"])
def test_the_earlier_build_keeps_value_texts_inside(build):
    cases = [(name, which, *case(scale, shift)) for name, case, which, scale, shift in VALUE_TEXT_RUNS]
    code = ("import json, korvanth\n"
            f"cases = {[(c[2], c[3]) for c in cases]!r}\n"
            "print(json.dumps([korvanth._korv_call(call, json.dumps(kw)) for call, kw in cases]))")
    for (name, which, _, _, wants), page in zip(cases, earlier_kit.run_json(code, build)):
        check_value_texts(page, wants, (build, name, which))


# A kpi total past the largest double is summed in units of a power of two
# and written from there: the shared writer had no digits for it ("0.00").
@pytest.mark.parametrize("values,total", [([1.5e308, 1.5e308, 1e308], "4e308"),
                                          ([1.7e308, 1.7e308, 3.0], "3.4e308"),
                                          ([38.0, 24.0, 17.0], "79.0")])
def test_a_kpi_total_reads_as_its_sum_past_the_largest_double(values, total):
    from pagekit import NS, svg_of
    page = kc("pie", labels=["a", "b", "c"], values=values, variant="kpi")[0]
    texts = [e.text for e in svg_of(page).iter(NS + "text")]
    assert texts[texts.index("TOTAL") - 1] == total, texts
