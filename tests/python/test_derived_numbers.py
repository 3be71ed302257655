"""Numbers a chart derives from its data: compact value labels keep the
value's digits at any size, sums are compensated before they are written,
and hierarchies of tiny values or of sums past the largest double draw every
cell."""
import json
import math
import re
from decimal import Decimal

import pytest

import earlier_kit
from pagekit import NS, call_chart, marks, svg_of

WATERFALLS = ["basic", "stepped", "lollipop", "arrowed", "delta", "horizontal", "trend"]
BULLETS = ["basic", "stacked", "segmented", "minimal", "dot", "compare"]  # those with value texts
SUNBURSTS = ["basic", "donut", "outlined", "gapped", "depth_fade", "mono", "zoomable"]
ICICLES = ["basic", "gapped", "horizontal", "radial", "rank"]
TREEMAPS = ["basic", "flat", "outlined", "gapped", "nested", "heat", "mono", "trend"]
UNIT = {"": 1, "k": 1e3, "K": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}
BUILDS = ["current", "earlier", "earlier2"]


def pages(calls, build="current"):
    """The pages of (name, payload) calls through one build's module."""
    if build == "current":
        return [call_chart(name, payload) for name, payload in calls]
    code = ("import json, korvanth\n"
            f"calls = json.loads({json.dumps(json.dumps(calls))})\n"
            "print(json.dumps([korvanth._korv_call(n, json.dumps(p)) for n, p in calls]))")
    return earlier_kit.run_json(code, build)


def number(text):
    """A label read back with its K/M/B/T suffix, or None; Decimal, so that
    texts past the largest double read too."""
    m = re.fullmatch(r"(-?\d+(?:\.\d+)?(?:e[-+]?\d+)?)([kKMBT]?)", text.strip())
    return Decimal(m.group(1)) * Decimal(UNIT[m.group(2)]) if m else None


def numbers(page):
    return [n for n in (number(t.text or "") for t in svg_of(page).iter(NS + "text")) if n is not None]


def holds(read, value):
    """The label keeps the value's three leading digits."""
    return abs(read - Decimal(value)) <= abs(Decimal(value)) * Decimal("0.005")


SIZES = [s * 1.2345 * 10.0 ** e for e in range(5, 31) for s in (1, -1)]


def compact_calls(v):
    """Pages whose value labels are compact labels of v (and of 2v, the
    waterfall's total): waterfalls, bullets, default bars, the donut's
    total, funnels."""
    calls = [("waterfall", {"labels": ["Start", "Step", "Total"], "values": [v, v, 0], "variant": w})
             for w in WATERFALLS]
    a = abs(v)
    calls += [("bullet", {"labels": ["r"], "values": [v], "targets": [a], "show_text": True,
                          "variant": b}) for b in BULLETS]
    calls += [("bar", {"labels": ["r"], "values": [v], "show_text": True, "orientation": o})
              for o in ("vertical", "horizontal")]
    if v > 0:
        calls.append(("sunburst", {"labels": ["a"], "parents": [""], "values": [v], "variant": "donut"}))
        calls.append(("funnel", {"labels": ["a", "b"], "values": [v, v / 2]}))
    return calls


@pytest.mark.parametrize("build", BUILDS)
def test_compact_labels_keep_the_values_digits(build):
    values = SIZES
    calls = [c for v in values for c in compact_calls(v)]
    got = pages(calls, build)
    at = 0
    for v in values:
        for name, payload in compact_calls(v):
            page = got[at]
            at += 1
            assert "184467440737095516" not in page, (name, payload)
            read = numbers(page)
            # every value the page labels is the data's own (or the total's)
            want = [v, 2 * v] if name == "waterfall" else [v]
            for w in want:
                assert any(holds(r, w) for r in read), (name, payload.get("variant"), v, read)


def test_a_running_total_past_the_largest_double_draws_to_scale():
    for w in WATERFALLS:
        page = call_chart("waterfall", {"labels": ["a", "b", "c", "Total"], "values": [1.7e308, 1.7e308, 1, 0],
                                        "variant": w})
        assert "184467440737095516" not in page
        ticks = [number(t.text) for t in svg_of(page).iter(NS + "text")
                 if t.get("class") != "zk-val" and number(t.text or "") is not None]
        labels = [number(t.text) for t in svg_of(page).iter(NS + "text") if t.get("class") == "zk-val"]
        # the ticks run to the total and are all different; the total's label reads it
        assert len(set(ticks)) == len(ticks) == 7 - (w == "horizontal") and holds(max(ticks), 3.4e308), (w, ticks)
        assert any(holds(r, 3.4e308) for r in labels), (w, labels)
        bars = [e for e in marks(svg_of(page)) if e.tag == NS + "rect"]
        # the total's bar is twice the first one
        size = "height" if w != "horizontal" else "width"
        if len(bars) == 4:
            assert abs(float(bars[3].get(size)) - 2 * float(bars[0].get(size))) <= 2, w


# --- compensated sums ---------------------------------------------------------

TENTHS = [0.1] * 1000


def fifteen(x):
    return float(f"{x:.15g}")


def tree(children, root_value=0):
    return {"labels": ["root"] + [f"c{i}" for i in range(len(children))],
            "parents": [""] + ["root"] * len(children), "values": [root_value, *children]}


def root_of(page):
    return next(e for e in marks(svg_of(page)) if e.get("data-idx") == "0")


@pytest.mark.parametrize("name,variants", [("sunburst", [s for s in SUNBURSTS if s != "zoomable"]),
                                           ("icicle", ICICLES)])
def test_parent_sums_are_compensated(name, variants):
    for v in variants:
        page = call_chart(name, dict(tree(TENTHS), variant=v))
        assert float(root_of(page).get("data-y")) == fifteen(math.fsum(TENTHS)), v


def zoom_array(page, name):
    return json.loads(re.search(r"\b" + name + r"=(\[[^\]]*\])", page).group(1))


def test_the_zoomable_sunburst_root_is_compensated():
    page = call_chart("sunburst", dict(tree(TENTHS), variant="zoomable"))
    at = zoom_array(page, "IDX").index(0)
    assert float(zoom_array(page, "VAL")[at]) == fifteen(math.fsum(TENTHS))


def test_the_donut_total_is_compensated():
    page = call_chart("sunburst", dict(tree(TENTHS), variant="donut"))
    assert [t.text for t in svg_of(page).iter(NS + "text")][-1] == "100.00"


@pytest.mark.parametrize("w", WATERFALLS)
def test_running_totals_are_compensated(w):
    page = call_chart("waterfall", {"labels": [f"s{i}" for i in range(len(TENTHS))] + ["Total"],
                                    "values": TENTHS + [None], "variant": w})
    total = next(e for e in marks(svg_of(page)) if e.get("data-idx") == str(len(TENTHS)))
    assert float(total.get("data-y")) == fifteen(math.fsum(TENTHS))


def test_the_merged_slice_is_compensated():
    thin = [0.1] * 100_000
    page = call_chart("pie", {"labels": [f"s{i}" for i in range(len(thin) + 1)], "values": [1e6, *thin]})
    merged = [e for e in svg_of(page).iter() if (e.get("data-lbl") or "").startswith("Other (")]
    assert merged and float(merged[0].get("data-v")) == fifteen(math.fsum(thin))


# --- hierarchies whose sizes are tiny or overflow ----------------------------

def drawn(page):
    return [e for e in marks(svg_of(page)) if e.get("d") or float(e.get("width") or 0) > 0]


@pytest.mark.parametrize("name,variants,children", [
    ("sunburst", SUNBURSTS, [1e-16] * 3),
    ("icicle", ICICLES, [1e-16] * 3),
    ("treemap", TREEMAPS, [1e-16] * 3),
    ("sunburst", SUNBURSTS, [1.7e308] * 3),
    ("icicle", ICICLES, [1.7e308] * 3),
    ("treemap", TREEMAPS, [1.7e308] * 3),
    ("sunburst", SUNBURSTS, [5e-324 * 7] * 3),
])
def test_sizes_are_relative(name, variants, children, capfd):
    for v in variants:
        payload = dict(tree(children), variant=v)
        if name == "treemap":
            payload = {"labels": [f"c{i}" for i in range(len(children))], "values": children, "variant": v,
                       "parents": ["G", "G", "H"]}  # groups of sums past the largest double too
        page = call_chart(name, payload)
        want = len(children) + (0 if name == "treemap" else 1)
        if name == "sunburst" and v == "zoomable":
            # the script draws the arcs from the page's angles
            x0, x1 = zoom_array(page, "X0"), zoom_array(page, "X1")
            assert len(x0) == want and all(b - a > 1 for a, b in zip(x0, x1)), (children[0], x0, x1)
            continue
        assert len(drawn(page)) == want, (name, v, children[0])
        assert "narrower" not in capfd.readouterr().err
        if name != "treemap":
            # equal children take equal shares
            shares = {e.get("data-kv-pct") for e in marks(svg_of(page)) if e.get("data-idx") != "0"}
            assert shares == {"33.33%"}, (name, v, shares)
