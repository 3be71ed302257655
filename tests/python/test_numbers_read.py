"""Numbers that read as their data, in the current build and the earlier
build's two files: venn set sizes (and an infinite Euler size left out and
said), gauge dial labels and readouts on small dials, count axes whose ticks
stand at their counts, and the polar heatmap card in the value form the grid
cards write."""
import functools
import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import earlier_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"
MODULES = ("current",) + earlier_kit.FILES
NUMBER = re.compile(r"^-?\d+(\.\d+)?(e-?\d+)?[kMBT]?$")

VENN_SIZES = [
    [0.45, 0.3, 0.25],
    [2.5, 1.5, 0.6],
    [40, 30, 20],
    [12.9, 0.0049, 7],
]
# (labels, sizes): an infinite size first (two sets place both circles by
# the first one's radius), last, and beside a missing one.
EULER_INFINITE = [
    (["A", "B"], [math.inf, 5]),
    (["Python", "C++", "Rust"], [0.45, 0.3, math.inf]),
    (["A", "B", "C", "D"], [math.inf, math.nan, 3, 2]),
]
# (value, min, max): the readout and dial labels of each.
GAUGE_DIALS = [
    (0.72, 0, 1),
    (0.125, 0, 0.5),
    (-0.5, -1, 1),
    (7.25, 0, 10),
    (72.5, 0, 100),
    (7e9, 0, 1e10),  # labels from a billion read in one unit
]
# Bin counts per histogram: the largest 16, 73, 7, 22 and 5 (a bar of 5
# beside ticks of whole steps), and 15 (whole fifths).
COUNTS = [[16, 5, 9], [73, 12, 40, 3], [7, 2, 5], [22, 13, 1, 8], [5, 3, 1], [15, 6, 10]]
COUNT_VARIANTS = ["basic", "step", "overlay", "stacked", "horizontal", "deluxe"]
# Cells of a polar wheel (2 rows x 3 hours): values whose own digits are
# long, short, tiny and large.
POLAR = [[0.09439694091041398, 0.1 + 0.2, 150.0], [2.5e-7, 1.8290000000000002, 3.5e12]]


def values_for(counts):
    """One value per count, in bins of width 1 from 0 (bins set to their number)."""
    return [i + 0.5 for i, c in enumerate(counts) for _ in range(c)]


def count_payload(variant, counts):
    values = values_for(counts)
    p = {"values": values, "bins": len(counts), "min_val": 0}
    if variant == "deluxe":
        p["theme"] = "deluxe"
    else:
        p["variant"] = variant
    if variant == "overlay":
        p["overlay"] = values[: len(values) // 3]
    if variant == "stacked":
        p["color_groups"] = ["a", "b"] * (len(values) // 2) + ["a"] * (len(values) % 2)
    return p


def cases(variants):
    """name: (call, payload) of every page this file reads, for a module's
    venn and gauge variants."""
    out = {}
    for v in variants["venn"]:
        for k, sizes in enumerate(VENN_SIZES):
            out[f"venn {v} {k}"] = ("venn", {"labels": [f"S{i}" for i in range(len(sizes))], "values": sizes,
                                             "variant": v})
    for k, (labels, sizes) in enumerate(EULER_INFINITE):
        out[f"euler inf {k}"] = ("venn", {"labels": labels, "values": sizes, "variant": "euler"})
    out["euler finite"] = ("venn", {"labels": ["A", "B", "C"], "values": [math.nan, 3, 2], "variant": "euler"})
    for v in variants["gauge"]:
        for k, (value, lo, hi) in enumerate(GAUGE_DIALS):
            out[f"gauge {v} {k}"] = ("gauge", {"value": value, "min_val": lo, "max_val": hi, "variant": v,
                                               "history": [lo, value, hi]})
    for v in COUNT_VARIANTS:
        for k, counts in enumerate(COUNTS):
            out[f"count {v} {k}"] = ("histogram", count_payload(v, counts))
    cells = {"labels": ["North", "South"], "col_labels": ["0h", "1h", "2h"], "values": [v for r in POLAR for v in r]}
    out["polar"] = ("heatmap", dict(cells, variant="polar"))
    out["grid"] = ("heatmap", dict(cells, variant="basic"))
    return out


# Run in the earlier module's own interpreter.
DRAW = r"""
import json
import test_numbers_read
print(json.dumps(test_numbers_read.draw_here()))
"""


@functools.lru_cache(maxsize=None)
def drawn(module):
    """{"variants": {family: [names]}, "pages": {case: (page, stderr)}} of one module file."""
    if module == "current":
        return draw_here()
    return earlier_kit.run_json(DRAW, module)


def draw_here():
    table = json.loads(korvanth._params_json())
    variants = {f: list(table[f]) for f in ("venn", "gauge")}
    return {"variants": variants, "pages": {n: list(catalog_kit.render(c, p)) for n, (c, p) in cases(variants).items()}}


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])


def texts(root):
    return [t for t in root.iter(NS + "text")]


def num(e, name):
    return float(e.get(name))


UNITS = {"k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}


def shown_close(text, value):
    """The text reads as the value within the rounding of its last digit (a
    compact text by its unit letter)."""
    if text[-1:] in UNITS:
        return shown_close(text[:-1], value / UNITS[text[-1]])
    digits = text.split("e")[0]
    decimals = len(digits.split(".")[1]) if "." in digits else 0
    scale = 10 ** int(text.split("e")[1]) if "e" in text else 1
    return abs(float(text) - value) <= 0.5 * 10 ** -decimals * scale * (1 + 1e-9)


@pytest.mark.parametrize("module", MODULES)
def test_venn_sizes_read_as_given(module):
    d = drawn(module)
    for v in d["variants"]["venn"]:
        for k, sizes in enumerate(VENN_SIZES):
            page = d["pages"][f"venn {v} {k}"][0]
            got = [t.text for t in texts(svg_of(page)) if t.get("font-size") == "9"]
            assert len(got) == len(sizes), (v, sizes, got)
            for text, size in zip(got, sizes):
                assert shown_close(text, size), (module, v, size, text)
                # a whole size keeps its digits
                assert ("." in text) == (size != int(size)), (module, v, size, text)


@pytest.mark.parametrize("module", MODULES)
@pytest.mark.parametrize("k", range(len(EULER_INFINITE)))
def test_euler_infinite_size_is_left_out_and_said(module, k):
    labels, sizes = EULER_INFINITE[k]
    page, err = drawn(module)["pages"][f"euler inf {k}"]
    root = svg_of(page)
    width, height = num(root, "width"), num(root, "height")
    finite = [math.isfinite(s) for s in sizes]
    circles = [c for c in root.iter(NS + "circle") if c.get("data-idx") is not None]
    assert [int(c.get("data-idx")) for c in circles] == [i for i, f in enumerate(finite) if f]
    for c in circles:
        assert 0 < num(c, "r") < min(width, height)
        assert 0 <= num(c, "cx") <= width and 0 <= num(c, "cy") <= height
    shown = texts(root)
    # every name stays on the page, and only finite sizes are written
    assert [t.text for t in shown if t.get("font-size") == "11"] == labels
    assert [float(t.text) for t in shown if t.get("font-size") == "9"] == pytest.approx(
        [s for s in sizes if math.isfinite(s)], abs=0.005)
    for t in shown:
        assert 0 <= num(t, "x") <= width and 0 <= num(t, "y") <= height, (t.text, t.get("x"), t.get("y"))
    said = [line for line in err.splitlines() if line.startswith("korvanth: venn:")]
    # one line, the shared missing-value line, naming each size not drawn
    assert len(said) == 1 and said[0].startswith("korvanth: venn: missing value"), err
    assert [l for l, s in zip(labels, sizes) if f"'{l}' (" in said[0]] == [l for l, f in zip(labels, finite) if not f], said


@pytest.mark.parametrize("module", MODULES)
def test_euler_without_infinite_size_says_nothing_of_it(module):
    assert "infinite" not in drawn(module)["pages"]["euler finite"][1]


def dial_parts(page):
    """(readout texts, dial label texts sorted by x) of a gauge page."""
    readouts, labels = [], []
    for t in texts(svg_of(page)):
        s = (t.text or "").strip()
        if t.get("font-weight") == "800":
            readouts.append(s)
        elif NUMBER.match(s) and t.get("fill") in ("#64748b", "#94a3b8") and t.get("class") != "zk-val":
            labels.append((num(t, "x"), s))
    return readouts, [s for _, s in sorted(labels)]


@pytest.mark.parametrize("module", MODULES)
@pytest.mark.parametrize("k", range(len(GAUGE_DIALS)))
def test_gauge_dials_read_their_values(module, k):
    value, lo, hi = GAUGE_DIALS[k]
    d = drawn(module)
    for v in d["variants"]["gauge"]:
        readouts, labels = dial_parts(d["pages"][f"gauge {v} {k}"][0])
        assert len(readouts) == 1, (v, readouts)
        # on a dial of 10 or less the readout holds the value's own digits
        # (0.72, not 0.7 or 1); a larger dial keeps its usual rounding
        assert float(readouts[0]) == pytest.approx(value, abs=1e-12) or (
            hi - lo > 10 and shown_close(readouts[0], value)), (module, v, value, readouts)
        if not labels:
            continue
        # dial labels name the dial's ends (and the ruler's quarters) in one form that tells them apart
        want = [lo + i / 4 * (hi - lo) for i in range(5)] if len(labels) == 5 else [lo, hi]
        assert len(labels) == len(want), (v, labels)
        assert len(set(labels)) == len(labels), (module, v, labels)
        # (one form: the same decimals, or one unit letter; a zero may stand plain)
        forms = {s[-1] if s[-1:] in UNITS else len(s.split(".")[1]) if "." in s else 0
                 for s in labels if float(s.rstrip("kMBT")) != 0}
        assert len(forms) <= 1, (module, v, labels)
        for s, w in zip(labels, want):
            assert shown_close(s, w), (module, v, labels, want)


@pytest.mark.parametrize("module", MODULES)
def test_concentric_small_text_reads_value_over_max(module):
    d = drawn(module)
    if "concentric" not in d["variants"]["gauge"]:
        pytest.skip("no concentric gauge in this build")
    page = d["pages"]["gauge concentric 0"][0]
    value, _, hi = GAUGE_DIALS[0]
    small = [t.text for t in texts(svg_of(page)) if t.get("font-size") == "10" and "/" in (t.text or "")]
    assert [tuple(map(float, s.split("/"))) for s in small] == [(value, hi)], small


def count_axis(page, horizontal, stacked):
    """(ticks [(count, px)], bars [(count, end px, pieces)], zero px, px of
    the largest count) of a count axis, read off its axis line; a stacked
    bin is one bar of its segments' counts."""
    root = svg_of(page)
    cls = "zk-xt" if horizontal else "zk-yt"
    ticks = [(float(t.text), num(t, "x") if horizontal else num(t, "y") - 3)
             for t in texts(root) if t.get("class") == cls]
    axis = next((e for e in root.iter(NS + "line") if e.get("class") == ("zk-ax-x" if horizontal else "zk-ax-y")),
                None)
    if axis is not None:
        zero, full = (num(axis, "x1"), num(axis, "x2")) if horizontal else (num(axis, "y2"), num(axis, "y1"))
    else:  # (a theme without axis lines: the tallest bar spans the plot)
        rs = [r for r in root.iter(NS + "rect") if r.get("data-kv-Count") is not None]
        tallest = max(rs, key=lambda r: int(r.get("data-kv-Count")))
        zero = max(num(r, "y") + num(r, "height") for r in rs)
        full = num(tallest, "y")
    bars = {}
    for k, r in enumerate(root.iter(NS + "rect")):
        if r.get("data-kv-Count") is None:
            continue
        end = num(r, "x") + num(r, "width") if horizontal else num(r, "y")
        key = r.get("data-idx") if stacked else k
        c, top, n = bars.get(key, (0, zero, 0))
        bars[key] = (c + int(r.get("data-kv-Count")), max(top, end) if horizontal else min(top, end), n + 1)
    return ticks, list(bars.values()), zero, full


@pytest.mark.parametrize("module", MODULES)
@pytest.mark.parametrize("variant", COUNT_VARIANTS)
@pytest.mark.parametrize("k", range(len(COUNTS)))
def test_count_ticks_stand_at_their_counts(module, variant, k):
    page = drawn(module)["pages"][f"count {variant} {k}"][0]
    ticks, bars, zero, full = count_axis(page, variant == "horizontal", variant == "stacked")
    values = [c for c, _ in ticks]
    # whole counts in whole steps from 0, every one apart
    assert values[0] == 0 and all(c == int(c) for c in values), values
    steps = {b - a for a, b in zip(values, values[1:])}
    assert len(steps) == 1 and min(steps) >= 1, values
    largest = max(c for c, _, _ in bars)
    assert values[-1] <= largest < values[-1] + steps.pop()
    # the axis runs from 0 to the largest count: each tick stands at its count
    per = (full - zero) / largest
    for c, px in ticks:
        assert abs(zero + c * per - px) <= 1.0, (module, variant, values, c, px, zero + c * per)
    # and so does each bar's end (a pixel for each piece it is cut to)
    for c, end, pieces in bars:
        assert abs(zero + c * per - end) <= pieces, (module, variant, c, end, zero + c * per)


@pytest.mark.parametrize("module", MODULES)
def test_polar_card_writes_the_value_form_of_the_grid_cards(module):
    pages = drawn(module)["pages"]
    polar, grid = pages["polar"][0], pages["grid"][0]
    i = polar.index("var data=") + len("var data=")
    cards = [kv[1] for item in json.JSONDecoder().raw_decode(polar[i:])[0]
             for kv in item.get("kv", []) if kv[0] == "Intensite"]
    grid_v = [r.get("data-v") for r in svg_of(grid).iter(NS + "rect") if r.get("data-v") is not None]
    flat = [v for row in POLAR for v in row]
    assert cards == grid_v
    for text, v in zip(cards, flat):
        assert float(text) == v and len(text) < 25, (text, v)
