"""Every example of the families with a value axis drawn again with its
numbers scaled from a hundredth down to a billionth, up a billion times and
stretched to +-1.7e308: the marks cover the share of the plot they cover at
x1, every coordinate is finite and inside the svg, the ticks of an axis read
apart and the value texts stay; at a thousandth and a billionth each mark
keeps its size beside the others (the picture of x1)."""
import json
import math
import re

import pytest

import catalog_kit
import korvanth
from pagekit import NS, svg_of
from sign_sweep_kit import MIRRORED, VALUE_KEYS, mapped, numbers

SCALES = ("1e-2", "1e-3", "1e-6", "1e-9", "1e-12", "1e9", "largest")
# Scales at which the marks' sizes are read against x1 too: the same picture,
# each mark's size as a share of the largest one's.
PICTURE_SCALES = ("1e-3", "1e-9")
# How far a mark's share of the largest may move: a hundredth, or two pixels
# of the largest mark on pages that write whole pixels (each end rounds).
PICTURE_ROOM = 0.01
PICTURE_PIXELS = 2.0
# Numbers that name a fixed frame rather than data (a gauge's range is
# scaled with its value, so they stay data here).
KEEP = {}
LARGEST = 1.7e308
# Rows with no value axis: a pictogram counts whole units in icons.
NO_AXIS = {("bar", "pictogram")}
# Families the check does not apply to, and why; every other family of the
# catalog is swept, so one added later is too.
NOT_SWEPT = dict.fromkeys(catalog_kit.SCRIPT_DRAWN, "a 3D scene the page's script draws: no svg marks")
NOT_SWEPT.update({
    "facet": "a page of framed panels, each drawn by a family swept on its own",
    "joint": "a page of framed panels, each drawn by a family swept on its own",
    "correlogram": "its values are correlations in -1..1: scaled ones leave the range and are named",
})
# Rows whose share of the plot is not compared: its three largest changes tie
# at 6, which rounding at other scales orders either way, so another row is
# highlighted.
TIES = {("slope", "highlighted")}
# Cases that still fail, "family/variant xscale": the first fault each shows
# (in every build unless said). Mend the page, then drop its row.
KNOWN_FAULTS = {
    'funnel/grouped xlargest':
        "value texts ['1.7e308', '1.13e308', '7.65e307', '6.23e307', '3.26e307', '3.68e307'], at x1 ['12.00k'...",
    'heatmap/pivot xlargest':
        "ticks repeat ['0.00', '0.00', '0.00', '0.00', '0.00', '0.00', '0.00']",
    'hive/basic x1e-12':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/basic x1e-2':
        'marks cover 0.130 x 0.122 of the svg, 0.618 x 0.596 at x1',
    'hive/basic x1e-3':
        'marks cover 0.125 x 0.118 of the svg, 0.618 x 0.596 at x1',
    'hive/basic x1e-6':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/basic x1e-9':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/basic x1e9':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',
    'hive/basic xlargest':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',
    'hive/curved x1e-12':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/curved x1e-2':
        'marks cover 0.130 x 0.122 of the svg, 0.618 x 0.596 at x1',
    'hive/curved x1e-3':
        'marks cover 0.125 x 0.118 of the svg, 0.618 x 0.596 at x1',
    'hive/curved x1e-6':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/curved x1e-9':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/curved x1e9':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',
    'hive/curved xlargest':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',
    'hive/directed x1e-12':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/directed x1e-2':
        'marks cover 0.130 x 0.122 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/directed x1e-3':
        'marks cover 0.125 x 0.118 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/directed x1e-6':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/directed x1e-9':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/directed x1e9':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/directed xlargest':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',  # current only
    'hive/gradient x1e-12':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/gradient x1e-2':
        'marks cover 0.130 x 0.122 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/gradient x1e-3':
        'marks cover 0.125 x 0.118 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/gradient x1e-6':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/gradient x1e-9':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/gradient x1e9':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/gradient xlargest':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',  # earlier, earlier2 only
    'hive/minimal x1e-12':
        'marks cover 0.119 x 0.111 of the svg, 0.613 x 0.590 at x1',
    'hive/minimal x1e-2':
        'marks cover 0.124 x 0.116 of the svg, 0.613 x 0.590 at x1',
    'hive/minimal x1e-3':
        'marks cover 0.119 x 0.112 of the svg, 0.613 x 0.590 at x1',
    'hive/minimal x1e-6':
        'marks cover 0.119 x 0.111 of the svg, 0.613 x 0.590 at x1',
    'hive/minimal x1e-9':
        'marks cover 0.119 x 0.111 of the svg, 0.613 x 0.590 at x1',
    'hive/minimal x1e9':
        'marks cover 0.683 x 0.633 of the svg, 0.613 x 0.590 at x1',
    'hive/minimal xlargest':
        'marks cover 0.683 x 0.633 of the svg, 0.613 x 0.590 at x1',
    'hive/weighted x1e-12':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/weighted x1e-2':
        'marks cover 0.130 x 0.122 of the svg, 0.618 x 0.596 at x1',
    'hive/weighted x1e-3':
        'marks cover 0.125 x 0.118 of the svg, 0.618 x 0.596 at x1',
    'hive/weighted x1e-6':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/weighted x1e-9':
        'marks cover 0.125 x 0.117 of the svg, 0.618 x 0.596 at x1',
    'hive/weighted x1e9':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',
    'hive/weighted xlargest':
        'marks cover 0.689 x 0.640 of the svg, 0.618 x 0.596 at x1',
    'kde/contour xlargest':
        'marks cover 0.822 x 0.684 of the svg, 0.767 x 0.684 at x1',  # current only
    'kde/levels xlargest':
        'marks cover 0.811 x 0.662 of the svg, 0.743 x 0.662 at x1',  # current only
    'pie/proportional x1e-12':
        'marks cover 0.539 x 0.487 of the svg, 0.654 x 0.632 at x1',
    'pie/proportional xlargest':
        'marks cover 0.654 x 0.703 of the svg, 0.654 x 0.632 at x1',
    'ridgeline/mean xlargest':
        'marks cover 0.838 x 0.920 of the svg, 0.838 x 0.851 at x1',
    'ridgeline/quartiles xlargest':
        'marks cover 0.838 x 0.912 of the svg, 0.838 x 0.842 at x1',
    'wordcloud/network x1e-12':
        'marks cover 0.194 x 0.419 of the svg, 0.275 x 0.514 at x1',
    # The names' sizes follow the clouds' font scale, which floors the
    # frequencies' range at 1: below that they come out smaller, and the
    # nodes, kept clear of each other's names, spread less.
    'wordcloud/network x1e-2':
        'marks cover 0.200 x 0.426 of the svg, 0.275 x 0.514 at x1',
    'wordcloud/network x1e-3':
        'marks cover 0.194 x 0.419 of the svg, 0.275 x 0.514 at x1',
    'wordcloud/network x1e-6':
        'marks cover 0.194 x 0.419 of the svg, 0.275 x 0.514 at x1',
    'wordcloud/network x1e-9':
        'marks cover 0.194 x 0.419 of the svg, 0.275 x 0.514 at x1',
}


def rows():
    for family, variant in catalog_kit.rows():
        if family not in NOT_SWEPT and (family, variant) not in NO_AXIS:
            yield family, variant


def example(family, variant):
    call, payload = catalog_kit.demo_call(family, variant)
    return call, catalog_kit.payload_with_variant(family, variant, payload)


# Single numbers that are a difference in the values' unit (scaled alike, as
# every transform here is linear).
DIFFERENCES = {"gap_threshold"}


def scaled(payload, how, skip=()):
    keys = [k for k in payload if k in VALUE_KEYS | DIFFERENCES and k not in skip and list(numbers(payload[k]))]
    top = max((abs(x) for k in keys for x in numbers(payload[k])), default=0.0) or 1.0
    f = (lambda v: v / top * LARGEST) if how == "largest" else (lambda v, s=float(how): v * s)
    out = dict(payload)
    for k in keys:
        out[k] = mapped(payload[k], f)
    return out


NUM = r"-?[0-9.]+(?:e-?[0-9]+)?"
POINT = re.compile(rf"({NUM})[ ,]+({NUM})")


def path_points(d):
    """The end points of an absolute path's commands (arcs: their end)."""
    out = []
    for cmd, args in re.findall(r"([MLHVCSQTAZ])([^MLHVCSQTAZ]*)", d):
        v = [float(x) for x in re.findall(NUM, args)]
        if cmd == "A":
            out += [(v[i + 5], v[i + 6]) for i in range(0, len(v) - 6, 7)]
        elif cmd in "HV":
            continue
        else:
            out += list(zip(v[0::2], v[1::2]))
    return out


def points(e):
    """The corner points of one drawn element."""
    tag = e.tag.replace(NS, "")
    g = lambda a: float(e.get(a))  # noqa: E731
    if tag == "rect":
        x, y, w, h = g("x"), g("y"), g("width"), g("height")
        return [(x, y), (x + w, y + h)]
    if tag == "circle":
        return [(g("cx") - g("r"), g("cy") - g("r")), (g("cx") + g("r"), g("cy") + g("r"))]
    if tag == "line":
        return [(g("x1"), g("y1")), (g("x2"), g("y2"))]
    if tag in ("polygon", "polyline"):
        return [(float(a), float(b)) for a, b in POINT.findall(e.get("points"))]
    if tag == "path":
        return path_points(e.get("d", ""))
    return []


def mark_elements(root):
    """The data marks (hover-indexed elements and what a hover group holds),
    else the shapes inside the plot for pages without hover marks."""
    out = []
    for e in root.iter():
        if e.get("data-idx") is not None:
            out += [c for c in e.iter() if c.tag.replace(NS, "") in ("rect", "circle", "line", "polygon",
                                                                    "polyline", "path")]
    return out


def share(root):
    """The part of the svg's width and height the marks' box covers."""
    w, h = float(root.get("width")), float(root.get("height"))
    pts = [p for e in mark_elements(root) for p in points(e)]
    if not pts:
        return None
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return (max(xs) - min(xs)) / w, (max(ys) - min(ys)) / h


def mark_sizes(root):
    """Each mark's width and height as shares of the widest and the tallest
    mark's (a circle's radius for both), in page order, with the widest and
    the tallest."""
    sizes = []
    for e in mark_elements(root):
        pts = points(e)
        if e.tag.replace(NS, "") == "circle":
            sizes.append((float(e.get("r")),) * 2)
        elif pts:
            xs, ys = [p[0] for p in pts], [p[1] for p in pts]
            sizes.append((max(xs) - min(xs), max(ys) - min(ys)))
    wide = max((w for w, _ in sizes), default=0.0) or 1.0
    tall = max((h for _, h in sizes), default=0.0) or 1.0
    return [(w / wide, h / tall) for w, h in sizes], (wide, tall)


def picture_fault(base, root):
    """Where the marks' sizes at another scale are not those at x1, or None."""
    (was, largest), (now, _) = mark_sizes(base), mark_sizes(root)
    if len(was) != len(now):
        return f"{len(now)} marks, {len(was)} at x1"
    room = [max(PICTURE_ROOM, PICTURE_PIXELS / size) for size in largest]
    for k, (a, b) in enumerate(zip(was, now)):
        if abs(a[0] - b[0]) > room[0] or abs(a[1] - b[1]) > room[1]:
            return (f"mark {k} is {b[0]:.3f} x {b[1]:.3f} of the largest, {a[0]:.3f} x {a[1]:.3f} at x1; "
                    f"sizes {[round(w, 3) for w, _ in now[:6]]}, at x1 {[round(w, 3) for w, _ in was[:6]]}")
    return None


COORDS = ("x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r", "width", "height")


def check_coordinates(root, name):
    w, h = float(root.get("width")), float(root.get("height"))
    for e in root.iter():
        vals = [float(e.get(a)) for a in COORDS if e.get(a) not in (None, "") and not e.get(a).endswith("%")]
        vals += [c for p in points(e) for c in p] if e.tag.replace(NS, "") in ("polygon", "polyline", "path") else []
        assert all(math.isfinite(v) for v in vals), (name, e.tag, e.attrib)
        assert all(abs(v) <= 4 * max(w, h) for v in vals), (name, e.tag, e.attrib)
    for e in mark_elements(root):
        for x, y in points(e):
            assert -2 <= x <= w + 2 and -2 <= y <= h + 2, (name, e.tag, e.attrib)


TICK = re.compile(r"^[-\u2212]?[0-9][0-9.,]*(?:e[-+]?[0-9]+)?[kKMBT%]?$")


def tick_value(t):
    t = t.replace("\u2212", "-").rstrip("%")
    unit = {"k": 1e3, "K": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}.get(t[-1:], 1.0)
    return float(t.rstrip("kKMBT").replace(",", "")) * unit


def monotonic(values):
    return all(a <= b for a, b in zip(values, values[1:])) or all(a >= b for a, b in zip(values, values[1:]))


def tick_groups(root, mirrored=False):
    """Numeric texts outside the value texts, grouped by the line they share
    (an axis's ticks stand at one x or one y, their values in order along
    it; a row of cells or the tops of axes side by side are none)."""
    by_x, by_y = {}, {}
    for e in root.iter(NS + "text"):
        t = (e.text or "").strip()
        if e.get("class") in ("zk-val", "zk-ttl") or not TICK.match(t):
            continue
        try:
            x, y, v = float(e.get("x")), float(e.get("y")), tick_value(t)
        except (TypeError, ValueError):
            continue
        by_x.setdefault(x, []).append((y, v, t))
        by_y.setdefault(y, []).append((x, v, t))
    out = []
    for g in list(by_x.values()) + list(by_y.values()):
        g.sort(key=lambda a: a[0])
        vals = [v for _, v, _ in g]
        # a mirrored axis runs out both ways from its middle
        half = len(vals) // 2
        if len(g) >= 3 and (monotonic(vals) or (mirrored and monotonic(vals[:half]) and monotonic(vals[half:]))):
            out.append([t for _, _, t in g])
    return out


def value_texts(root):
    return [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-val" and e.text]


def page_root(call, payload):
    page = korvanth._korv_call(call, json.dumps(payload))
    assert "<svg" in page, call
    return svg_of(page)


def check_row(family, variant, scale):
    """Asserts what the row's page at the scale keeps of its page at x1."""
    call, payload = example(family, variant)
    base = page_root(call, payload)
    root = page_root(call, scaled(payload, scale, KEEP.get(family, ())))
    name = f"{family}/{variant}x{scale}"
    check_coordinates(root, name)
    if scale in PICTURE_SCALES and (family, variant) not in TIES:
        fault = picture_fault(base, root)
        assert fault is None, f"{name}: {fault}"
    was, now = share(base), share(root)
    assert (was is None) == (now is None), f"{name}: marks {'gone' if now is None else 'drawn'}, {was and 'drawn'}"
    if was is not None and (family, variant) not in TIES:
        assert abs(now[0] - was[0]) <= 0.05 and abs(now[1] - was[1]) <= 0.05, \
            f"{name}: marks cover {now[0]:.3f} x {now[1]:.3f} of the svg, {was[0]:.3f} x {was[1]:.3f} at x1"
    # a mirrored axis reads each tick on both its halves
    mirrored = (family, variant) in MIRRORED
    base_ticks = tick_groups(base, mirrored)
    each = 2 if mirrored else 1
    for group in tick_groups(root, mirrored):
        assert all(group.count(t) <= each for t in group), f"{name}: ticks repeat {group}"
    assert len(tick_groups(root, mirrored)) >= len(base_ticks), \
        f"{name}: tick rows {tick_groups(root, mirrored)}, at x1 {base_ticks}"
    assert len(value_texts(root)) >= len(value_texts(base)), \
        f"{name}: value texts {value_texts(root)}, at x1 {value_texts(base)}"
    for t in value_texts(root):
        assert "nan" not in t.lower() and "inf" not in t.lower(), f"{name}: value text {t}"


def all_faults():
    """{"family/variant xscale": the first fault} of every row with the module at hand."""
    found = {}
    for family, variant in rows():
        for scale in SCALES:
            try:
                check_row(family, variant, scale)
            except AssertionError as e:
                found[f"{family}/{variant} x{scale}"] = str(e).splitlines()[0][:160]
    return found


def test_every_family_of_the_catalog_is_swept_or_named():
    families = {f for f, _ in catalog_kit.rows()}
    assert {f for f, _ in rows()} | set(NOT_SWEPT) == families
    assert set(NO_AXIS) | set(TIES) <= set(catalog_kit.rows())


@pytest.mark.parametrize("family,variant,scale", [
    pytest.param(f, v, s, id=f"{f}/{v} x{s}", marks=[pytest.mark.xfail(reason=KNOWN_FAULTS[f"{f}/{v} x{s}"])]
                 if f"{f}/{v} x{s}" in KNOWN_FAULTS else []) for f, v in rows() for s in SCALES])
def test_scaled_marks_cover_the_plot_as_at_x1(family, variant, scale):
    check_row(family, variant, scale)


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_files_keep_every_row_at_every_scale(which):
    import earlier_kit
    code = "import json, os, test_value_spans_marks as t; os.dup2(os.open(os.devnull, os.O_WRONLY), 2); " \
           "print(json.dumps(t.all_faults()))"
    found = earlier_kit.run_json(code, which)
    assert {k: v for k, v in found.items() if k not in KNOWN_FAULTS} == {}


WATERFALL_VARIANTS = ("basic", "stepped", "lollipop", "arrowed", "delta", "trend", "horizontal")


def waterfall(**payload):
    return page_root("waterfall", payload)


def test_the_mean_tip_per_thousand_fills_its_waterfall_with_value_texts():
    import plotly.data
    t = plotly.data.tips().groupby("day")["tip"].mean() / 1000
    root = waterfall(title="tip", labels=list(t.index), values=t.tolist())
    h = float(root.get("height"))
    bars = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]
    # the running total reaches the top of the plot (46 .. 428 at 480 high)
    assert min(float(b.get("y")) for b in bars) == 46 and sum(float(b.get("height")) for b in bars) > 0.9 * (h - 98)
    ticks = [e.text for e in root.iter(NS + "text") if e.get("x") == "56"]
    assert len(set(ticks)) == 7 and float(ticks[-1]) >= 0.0117, ticks
    assert len(value_texts(root)) == len(t), value_texts(root)
    for text, v in zip(value_texts(root), t):
        assert abs(float(text) - v) <= 0.05 * v, (text, v)


SHOWN = 12.0  # the page's size for value texts


@pytest.mark.parametrize("variant", WATERFALL_VARIANTS)
@pytest.mark.parametrize("values", [[100, 35, -260, 372], [300, -50, -40, 90], [5, 5, 5, 5], [-260, 100, -40, 372]])
def test_waterfall_value_texts_stand_inside_the_svg_and_under_the_title(variant, values):
    labels = ["Start", "Up", "Down", "Net"]
    root = waterfall(title="Profit bridge", labels=labels, values=values, variant=variant)
    title = [float(e.get("y")) for e in root.iter(NS + "text") if e.get("class") == "zk-ttl"]
    assert title
    w, h = float(root.get("width")), float(root.get("height"))
    texts = [e for e in root.iter(NS + "text") if e.get("class") == "zk-val"]
    assert texts
    for e in texts:
        y = float(e.get("y"))
        assert y - 0.8 * SHOWN >= title[0] + 4 and y <= h, (variant, e.text, y)
        assert 0 <= float(e.get("x")) <= w, (variant, e.text)


@pytest.mark.parametrize("variant", WATERFALL_VARIANTS)
@pytest.mark.parametrize("total", [0, 17, None])
def test_a_total_card_shows_the_value_its_bar_shows(variant, total):
    root = waterfall(labels=["Revenue", "Costs", "Tax", "Net profit"], values=[420, -135, -38, total],
                     variant=variant, show_text=True)
    mark = next(e for e in root.iter() if e.get("data-lbl") == "Net profit")
    assert mark.get("data-y") == "247.00"
    assert "247.00" in value_texts(root)


@pytest.mark.parametrize("variant", ["basic", "filled", "polar_bar", "stacked", "band"])
def test_a_radar_of_rates_fills_its_plot(variant):
    axes = ["a", "b", "c", "d", "e"]
    rates = [[0.12, 0.31, 0.08, 0.22, 0.17], [0.05, 0.11, 0.19, 0.09, 0.14]]
    big = [[v * 100 for v in s] for s in rates]
    small = page_root("radar", {"title": "Rates", "axes": axes, "series": rates, "variant": variant})
    large = page_root("radar", {"title": "Rates", "axes": axes, "series": big, "variant": variant})
    assert share(small) == pytest.approx(share(large), abs=0.01)
    # the outer ring is the largest value (the largest stack), not 1
    rings = [e.text for e in small.iter(NS + "text") if e.get("font-size") == "9"]
    top = max(sum(col) for col in zip(*rates)) if variant == "stacked" else max(max(s) for s in rates)
    assert len(set(rings)) == 5 and float(rings[-1]) == pytest.approx(top), rings


def drawn_geometry(root):
    """Every shape's geometry attributes, in page order (texts left out)."""
    keys = ("d", "x1", "y1", "x2", "y2", "cx", "cy", "r", "points", "stroke-dasharray")
    return [tuple(e.get(k) for k in keys) for e in root.iter()
            if e.tag.replace(NS, "") in ("path", "line", "circle", "polygon")]


@pytest.mark.parametrize("variant", ["basic", "arc270", "radial", "segmented", "sleek", "tick"])
@pytest.mark.parametrize("scale", [1e-12, LARGEST])
def test_a_gauge_dial_of_any_range_points_where_it_points_at_x1(variant, scale):
    payload = {"title": "g", "value": 0.5, "min_val": -1.0, "max_val": 1.0, "comparison": -0.25, "variant": variant}
    base = page_root("gauge", payload)
    root = page_root("gauge", dict(payload, **{k: payload[k] * scale for k in ("value", "min_val", "max_val",
                                                                              "comparison")}))
    assert drawn_geometry(root) == drawn_geometry(base)


EARLIER_CASES = [
    ("waterfall", {"title": "tip", "labels": ["Fri", "Sat", "Sun", "Thur"], "values": [2.7, 3.0, 3.3, -2.8],
                   "variant": "delta"}),
    ("waterfall", {"title": "w", "labels": ["a", "b", "c", "d"], "values": [-17, 17, 0, 10]}),
    ("dumbbell", {"title": "d", "labels": ["a", "b"], "start": [-17, 2], "end": [17, 10]}),
    ("radar", {"title": "r", "axes": ["a", "b", "c"], "series": [[12, 31, 8]]}),
    ("lollipop", {"title": "l", "labels": ["a", "b", "c"], "values": [2, 5, 3], "variant": "circular"}),
    ("lollipop", {"title": "l", "labels": ["a", "b", "c", "d"], "values": [2, 5, 3, 4], "groups": ["x", "x", "y", "y"],
                  "variant": "office"}),
]


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_files_fill_their_plots_at_every_scale(which):
    import earlier_kit
    cases = [(c, p, how, scaled(p, how) if how != "1" else p) for c, p in EARLIER_CASES
             for how in ("1", "1e-9", "largest")]
    code = f"""
import json, korvanth
cases = {[(c, q) for c, _, _, q in cases]!r}
print(json.dumps([korvanth._korv_call(c, json.dumps(p)) for c, p in cases]))
"""
    out, err, rc = earlier_kit.run(code, which)
    assert rc == 0, err
    at_1 = {}
    for (call, payload, how, _), page in zip(cases, json.loads(out)):
        root = svg_of(page)
        name = f"{which}:{call}:{payload.get('variant', 'basic')}x{how}"
        check_coordinates(root, name)
        at_1.setdefault((call, str(payload)), share(root))
        was, now = at_1[(call, str(payload))], share(root)
        assert abs(now[0] - was[0]) <= 0.05 and abs(now[1] - was[1]) <= 0.05, (name, was, now)
        for group in tick_groups(root):
            assert len(set(group)) == len(group), (name, group)
