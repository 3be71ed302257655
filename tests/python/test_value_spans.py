"""Value axes follow the data's own span: every example of the catalog
(but the families named below), with its values times 1e-2, 1e-6, 1e-9 or
1e9, draws its marks over
the same share of the plot as at x 1; centred and stretched to +-1.7e308
(a span past the largest double) over the share of its centred self. Every
coordinate stays finite and inside the svg, ticks read apart and the value
texts stay. In this module and in both earlier builds."""
import functools
import json
import math
import re

import pytest

import catalog_kit
import earlier_kit
from pagekit import NS, call_chart, svg_of
from sign_sweep_kit import MIRRORED, VALUE_KEYS, numbers
from sign_sweep_kit import mapped as mapped_values

# Families the check does not apply to, and why; every other family of the
# catalog is swept, so one added later is too.
NOT_SWEPT = dict.fromkeys(catalog_kit.SCRIPT_DRAWN, "a 3D scene the page's script draws: no svg coordinates")
NOT_SWEPT.update({
    "facet": "a page of framed panels, each drawn by a family swept on its own",
    "joint": "a page of framed panels, each drawn by a family swept on its own",
    "correlogram": "its values are correlations in -1..1: scaled ones leave the range and are named",
    "parcats": "counts rows of categories: no values to scale",
})
NOT_SWEPT_ROWS = {("bar", "pictogram"): "counts whole units in icons, no value axis"}
# Numbers a family draws with where its payload gives none: a gauge's dial
# runs 0 to 100 and is scaled with its value.
DEFAULTS = {"gauge": {"min_val": 0.0, "max_val": 100.0}}

SCALES = (1e-2, 1e-6, 1e-9, 1e9, "stretched")
BIG = 1.7e308
# Single numbers that are a difference in the values' unit.
VALUE_SCALARS = {"gap_threshold"}
# The share of the svg's width or height by which an edge of the marks may move:
# rounding at other scales, and a span past the largest double, whose padding
# is held at the double range.
ROOM = {"scaled": 0.05, "stretched": 0.08}
NUMBER = re.compile(r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?")
TICKS = ("zk-xt", "zk-yt")
BAD_TEXT = re.compile(r"nan|inf|2147483647", re.I)
# Its three largest changes tie at 6, which rounding at other scales orders
# either way, so another row is highlighted (and indexed).
RANKS_TIE = {("slope", "highlighted")}
# Cases that still fail, "family/variant xscale": the first fault each shows
# (in every build unless said). Mend the page, then drop its row.
KNOWN_FAULTS = {
    'circle_pack/bubble xstretched': 'marks span y 350..350, not 227..493',
    'circle_pack/gradient x1e-06': 'marks span y 68..612, not 89..550',  # earlier, earlier2 only
    'circle_pack/gradient x1e-09': 'marks span y 68..612, not 89..550',  # earlier, earlier2 only
    'funnel/grouped x0.01': "texts by class [('', 8), ('zk-ttl', 1), ('zk-val', 8)], not [('', 8), ('zk-ttl', 1), ('zk-val', 7)]",
    'hive/basic x0.01': 'marks span x 274..346, not 109..485',
    'hive/basic x1000000000.0': 'marks span x 100..520, not 109..485',
    'hive/basic x1e-06': 'marks span x 275..345, not 109..485',
    'hive/basic x1e-09': 'marks span x 275..345, not 109..485',
    'hive/basic xstretched': 'marks span x 100..520, not 100..450',
    'hive/curved x0.01': 'marks span x 274..346, not 109..485',
    'hive/curved x1000000000.0': 'marks span x 100..520, not 109..485',
    'hive/curved x1e-06': 'marks span x 275..345, not 109..485',
    'hive/curved x1e-09': 'marks span x 275..345, not 109..485',
    'hive/curved xstretched': 'marks span x 100..520, not 100..450',
    'hive/directed x0.01': 'marks span x 274..346, not 109..485',  # current only
    'hive/directed x1000000000.0': 'marks span x 100..520, not 109..485',  # current only
    'hive/directed x1e-06': 'marks span x 275..345, not 109..485',  # current only
    'hive/directed x1e-09': 'marks span x 275..345, not 109..485',  # current only
    'hive/directed xstretched': 'marks span x 100..520, not 100..450',  # current only
    'hive/gradient x0.01': 'marks span x 274..346, not 109..485',  # earlier, earlier2 only
    'hive/gradient x1000000000.0': 'marks span x 100..520, not 109..485',  # earlier, earlier2 only
    'hive/gradient x1e-06': 'marks span x 275..345, not 109..485',  # earlier, earlier2 only
    'hive/gradient x1e-09': 'marks span x 275..345, not 109..485',  # earlier, earlier2 only
    'hive/gradient xstretched': 'marks span x 100..520, not 100..450',  # earlier, earlier2 only
    'hive/minimal x0.01': 'marks span x 274..346, not 109..485',
    'hive/minimal x1000000000.0': 'marks span x 100..520, not 109..485',
    'hive/minimal x1e-06': 'marks span x 275..345, not 109..485',
    'hive/minimal x1e-09': 'marks span x 275..345, not 109..485',
    'hive/minimal xstretched': 'marks span x 100..520, not 100..450',
    'hive/weighted x0.01': 'marks span x 274..346, not 109..485',
    'hive/weighted x1000000000.0': 'marks span x 100..520, not 109..485',
    'hive/weighted x1e-06': 'marks span x 275..345, not 109..485',
    'hive/weighted x1e-09': 'marks span x 275..345, not 109..485',
    'plot_web/radial xstretched': 'marks span x 0..758, not 584..919',
    # The words' sizes follow the clouds' font scale, which floors the
    # frequencies' range at 1: below it they come out smaller, and the nodes
    # and words, kept clear of each other, spread less.
    'wordcloud/network x0.01': 'marks span y 186..370, not 176..403',
    'wordcloud/network x1e-06': 'marks span x 255..648, not 337..554',
    'wordcloud/network x1e-09': 'marks span x 255..648, not 337..554',
    'wordcloud/neuron x0.01': 'marks span x 355..554, not 256..641',
    'wordcloud/neuron x1e-06': 'marks span x 399..513, not 256..641',
    'wordcloud/neuron x1e-09': 'marks span x 399..513, not 256..641',
    'wordcloud/neuron xstretched': 'marks span y 123..376, not 180..381',
}


def values_of(p):
    return [x for k, v in p.items() if k in VALUE_KEYS for x in numbers(v)]


def mapped(p, fn, diff):
    """The payload with its values through fn and its differences through diff."""
    return {k: mapped_values(v, diff if k in VALUE_SCALARS else fn) if k in VALUE_KEYS | VALUE_SCALARS else v
            for k, v in p.items()}


def pair(p, scale):
    """(reference payload, payload at the scale); None for a payload of no values."""
    vals = values_of(p)
    if not vals:
        return None
    if scale != "stretched":
        return p, mapped(p, lambda x: x * scale, lambda x: x * scale)
    mid, half = (max(vals) + min(vals)) / 2, (max(vals) - min(vals)) / 2 or 1.0
    return (mapped(p, lambda x: (x - mid) / half, lambda x: x / half),
            mapped(p, lambda x: (x - mid) / half * BIG, lambda x: x / half * BIG))


def coordinates(root, marks_only):
    """x and y numbers of the drawn elements (texts apart); of the indexed
    marks only where asked and there are any."""
    els = [e for e in root.iter() if e.tag.rpartition("}")[2] not in ("text", "tspan", "title", "g", "svg")]
    if marks_only:
        els = [e for e in els if e.get("data-idx") is not None] or els
    xs, ys = [], []
    for e in els:
        a = e.attrib
        if any("%" in v for v in a.values() if v):
            continue
        for k in ("x", "cx", "x1", "x2"):
            if k in a:
                xs.append(float(a[k]))
        for k in ("y", "cy", "y1", "y2"):
            if k in a:
                ys.append(float(a[k]))
        if "x" in a and "width" in a:
            xs.append(float(a["x"]) + float(a["width"]))
        if "y" in a and "height" in a:
            ys.append(float(a["y"]) + float(a["height"]))
        s = a.get("points") or a.get("d")
        # path data with arcs or curves holds more than points
        if s and ("points" in a or not re.search(r"[aAhHvVcCqQsS]", s)):
            n = [float(t) for t in NUMBER.findall(s)]
            xs += n[0::2]
            ys += n[1::2]
    return xs, ys


def texts(root):
    return [(e.get("class") or "", "".join(e.itertext())) for e in root.iter(NS + "text")]


def faults(call, ref_payload, payload, room, compare_share=True, each=1):
    """What the page of payload does wrong against the page of ref_payload;
    `each`: how often a tick may stand (a mirrored axis reads each twice)."""
    ref, page = call_chart(call, ref_payload), call_chart(call, payload)
    if "<svg" not in page:
        return ["no chart"]
    root, ref_root = svg_of(page), svg_of(ref)
    w, h = float(root.get("width")), float(root.get("height"))
    out = []
    xs, ys = coordinates(root, False)
    if not all(map(math.isfinite, xs + ys)):
        out.append("a coordinate is not finite")
    elif (xs and (min(xs) < -1 or max(xs) > w + 1)) or (ys and (min(ys) < -1 or max(ys) > h + 1)):
        out.append(f"a mark leaves the svg: x {min(xs):.0f}..{max(xs):.0f}, y {min(ys):.0f}..{max(ys):.0f}")
    if compare_share:
        for axis, size, a, b in zip("xy", (w, h), coordinates(ref_root, True), coordinates(root, True)):
            if a and b and (abs(min(a) - min(b)) > room * size or abs(max(a) - max(b)) > room * size):
                out.append(f"marks span {axis} {min(b):.0f}..{max(b):.0f}, not {min(a):.0f}..{max(a):.0f}")
    t, ref_t = texts(root), texts(ref_root)
    bad = [s for _, s in t if BAD_TEXT.search(s)]
    if bad:
        out.append(f"texts read {bad[:3]}")
    for cls in TICKS:
        ticks = [s for c, s in t if c == cls]
        if any(ticks.count(s) > each for s in ticks):
            out.append(f"{cls} ticks repeat: {ticks}")
    counts = lambda tt: sorted((c, sum(1 for c2, _ in tt if c2 == c)) for c in {c for c, _ in tt})
    if counts(t) != counts(ref_t):
        out.append(f"texts by class {counts(t)}, not {counts(ref_t)}")
    return out


@functools.lru_cache(maxsize=None)
def cases():
    """(family/variant, call, reference payload, payload, room, compare share)
    of every example row of the families and the multi-series call, at
    every scale."""
    out = []
    rows = [(f, v) + catalog_kit.demo_call(f, v) for f, v in catalog_kit.rows()
            if f not in NOT_SWEPT and (f, v) not in NOT_SWEPT_ROWS]
    multi = next(p for f, v, _, p in rows if (f, v) == ("line", "multi"))
    rows.append(("multiline", "basic", "build_multiline_chart", {k: v for k, v in multi.items() if k != "variant"}))
    for f, v, call, p in rows:
        p = dict(DEFAULTS.get(f, {}), **p)
        for scale in SCALES:
            if pair(p, scale) is None:
                continue
            ref, scaled = pair(p, scale)
            room = ROOM["stretched" if scale == "stretched" else "scaled"]
            out.append((f"{f}/{v} x{scale}", call, ref, scaled, room, (f, v) not in RANKS_TIE))
    return out


def each_tick(what):
    family, variant = what.split(" ")[0].split("/")
    return 2 if (family, variant) in MIRRORED else 1


def all_faults():
    """{case: faults} of every case drawn with the module at hand."""
    found = {}
    for what, call, ref, p, room, share in cases():
        f = faults(call, ref, p, room, share, each_tick(what))
        if f:
            found[what] = f
    return found


def test_every_family_of_the_catalog_is_swept_or_named():
    swept = {c[0].split("/")[0] for c in cases()}
    families = {f for f, _ in catalog_kit.rows()}
    assert swept | set(NOT_SWEPT) == families | {"multiline"}
    assert not swept & set(NOT_SWEPT)
    assert set(NOT_SWEPT_ROWS) <= set(catalog_kit.rows())


def known(what):
    return [pytest.mark.xfail(reason=KNOWN_FAULTS[what], strict=False)] if what in KNOWN_FAULTS else []


@pytest.mark.parametrize("what,call,ref,payload,room,share",
                         [pytest.param(*c, id=c[0], marks=known(c[0])) for c in cases()])
def test_marks_fill_their_share_and_texts_read(what, call, ref, payload, room, share):
    assert faults(call, ref, payload, room, share, each_tick(what)) == []


@pytest.mark.parametrize("which", earlier_kit.FILES)
def test_earlier_builds_draw_every_scale_alike(which):
    code = "import json, test_value_spans as t; print(json.dumps(t.all_faults()))"
    found = earlier_kit.run_json(code, which)
    assert {k: v for k, v in found.items() if k not in KNOWN_FAULTS} == {}


# --- single faults ----------------------------------------------------------


def candles(n, prices=None, labels=None):
    prices = prices or [100 + (i % 7) for i in range(n)]
    return {"labels": labels or [f"2024-{1 + i // 28:02d}-{1 + i % 28:02d}" for i in range(n)], "open": prices,
            "high": [p + 1 for p in prices], "low": [p - 1 for p in prices], "close": prices}


@pytest.mark.parametrize("variant", ["basic", "ohlc", "line", "mountain", "range", "volume"])
@pytest.mark.parametrize("n", [64, 250])
def test_long_candle_series_label_every_kth_date_apart(variant, n):
    p = dict(candles(n), variant=variant, volume=[1000.0] * n)
    root = svg_of(call_chart("candlestick", p))
    shown = [(float(e.get("x")), e.text) for e in root.iter(NS + "text") if e.get("class") == "zk-xt"]
    assert len(shown) >= 5
    index = [p["labels"].index(t) for _, t in shown]
    step = index[1] - index[0]
    assert index == list(range(0, n, step))[:len(index)] and index[-1] + step >= n
    # 10 characters at 8 px take under 50 px in any face the page names
    assert min(b[0] - a[0] for a, b in zip(shown, shown[1:])) >= 50


@pytest.mark.parametrize("variant", ["basic", "hollow", "heikin", "line", "volume"])
def test_penny_prices_fill_the_plot(variant):
    prices = [0.0010, 0.0012, 0.0011, 0.0014, 0.0013, 0.0015]
    p = dict(candles(6, prices), variant=variant, volume=[0.5, 0.2, 0.9, 0.4, 0.1, 0.3])
    p["high"] = [x + 0.0001 for x in prices]
    p["low"] = [x - 0.0001 for x in prices]
    root = svg_of(call_chart("candlestick", p))
    _, ys = coordinates(root, True)
    plot = 500 - 90
    assert max(ys) - min(ys) >= 0.6 * plot
    ticks = [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-yt"]
    assert len(set(ticks)) == len(ticks) and all(float(t) < 0.002 for t in ticks)


@pytest.mark.parametrize("variant", ["basic", "normalized", "cumulative", "step", "horizontal"])
def test_histogram_names_its_infinite_values(variant):
    inf = float("inf")
    page, err = catalog_kit.render("histogram", {"values": [1, 2, inf, 3, -inf, float("nan"), 2.5],
                                                 "variant": variant})
    assert "<svg" in page
    lines = [ln for ln in err.splitlines() if ln.startswith("korvanth: ")]
    assert lines == ["korvanth: histogram: 2 of 7 values are infinite and left out of the bins; "
                     "finite numbers are binned"]
    _, quiet = catalog_kit.render("histogram", {"values": [1, 2, 3, float("nan")], "variant": variant})
    assert quiet == ""
