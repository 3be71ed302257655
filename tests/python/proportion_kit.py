"""Reading a page's marks against their values: where each data mark is
drawn, how far it reaches along its value axis, and the faults of a page
whose lists outgrow its plot's pixels.

A data mark is an element with a data-idx (or a shape inside a group that
has one). Its value is the first number of its card data (data-v, data-y,
data-kv-Count, data-kv-Value). A bar, a stack segment or a stem is read as
a rect or a line: its extent along its value axis stands at one scale of
its value within a pixel, and a stack (segments of one column, one sign)
as tall as its total within a pixel."""
import json
import math
import multiprocessing
import re
from concurrent.futures import ProcessPoolExecutor

import catalog_kit
import crowd_kit
import growth_kit
import number_sweep_kit

NS = "{http://www.w3.org/2000/svg}"
VALUE_ATTRS = ("data-v", "data-y", "data-kv-Cumulative", "data-kv-Count", "data-kv-Value")
SHAPES = ("rect", "line", "circle", "ellipse", "path", "polygon", "polyline")
# A mark's extent may stand a pixel from its value's at the page's scale
# (the rounding of its two edges), the scale being read off the largest
# mark, itself within a pixel; and a little for the two decimals numbers
# are written with.
PIXEL = 1.0
SLACK = 0.02
# A mark keeps a least size where its value would draw it thinner (a value
# that is not 0 is drawn with area): an extent up to this holds any value
# that would draw it as thin or thinner.
LEAST = 2.0
# A page whose marks' box spans less than this share of the example's,
# along either axis, has drawn them together.
SPREAD = 0.5
# A line that says marks stand together: the page door's cut, or a line of
# the family's own on marks that share pixels.
# A line that says marks are left out: their page spans less, said.
SAID_LEFT_OUT = re.compile(r"^korvanth: .*\b(?:are|is) left out\b|^korvanth: .*draws its first", re.M)
SAID_TOGETHER = re.compile(r"^korvanth: .*(?:draws its first|share[sd]? (?:a |one )?(?:pixel|place)|"
                           r"in one pixel|drawn together)", re.M)


def _num(text):
    try:
        v = float(text)
    except (TypeError, ValueError):
        return None
    return v if math.isfinite(v) else None


def svg_roots(page):
    """The parsed svg roots of a page (nested pages too); none that fail to parse."""
    return [r for r in number_sweep_kit.svgs_of(page or "") if not isinstance(r, Exception)]


def box_of(e):
    """(x0, y0, x1, y1) of one shape from its own attributes, or None."""
    tag = e.tag.replace(NS, "")
    a = e.attrib
    g = lambda k: _num(a.get(k))  # noqa: E731
    if any("%" in (a.get(k) or "") for k in ("x", "y", "width", "height", "cx", "cy", "r")):
        return None
    if tag == "rect":
        x, y, w, h = g("x") or 0.0, g("y") or 0.0, g("width"), g("height")
        return None if w is None or h is None else (x, y, x + w, y + h)
    if tag == "line":
        vals = [g(k) or 0.0 for k in ("x1", "y1", "x2", "y2")]
        return min(vals[0], vals[2]), min(vals[1], vals[3]), max(vals[0], vals[2]), max(vals[1], vals[3])
    if tag in ("circle", "ellipse"):
        cx, cy = g("cx") or 0.0, g("cy") or 0.0
        rx, ry = (g("r"), g("r")) if tag == "circle" else (g("rx"), g("ry"))
        if rx is None or ry is None:
            return None
        return cx - rx, cy - ry, cx + rx, cy + ry
    pts = None
    if tag in ("polygon", "polyline"):
        n = [float(t) for t in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", a.get("points") or "")]
        pts = list(zip(n[0::2], n[1::2]))
    elif tag == "path":
        # an arc or a curve reaches past its end points
        d = a.get("d") or ""
        pts = None if re.search(r"[aAcCqQsStT]", d) else number_sweep_kit.path_points(d)
    if not pts:
        return None
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)


def _total_step(label):
    low = (label or "").lower()
    return "total" in low or "net" in low or "final" in low


def waterfall_drawn(marks):
    """A waterfall's total row stands for the running total it reaches; its
    card keeps the row's own value. The marks come in display order."""
    run = shown = 0.0
    for m in marks:
        if m.value is None:
            continue
        if _total_step(m.el.get("data-lbl")):
            m.value, m.shown = run, shown
        else:
            run += m.value
            shown += m.shown


# Families whose marks stand for another number than their card's: how to read it.
DRAWN_VALUES = {"waterfall": waterfall_drawn}
# Families whose marks that abut are items of their own, not segments of one
# total: each is read against the scale, never their run as a stack.
NOT_STACKED = {"sankey": "a column's nodes, each at least a floor tall, abut where they fill the column"}


class Mark:
    __slots__ = ("idx", "tag", "box", "value", "shown", "el", "holder")

    def __init__(self, idx, tag, box, value, el, holder):
        self.idx, self.tag, self.box, self.el, self.holder = idx, tag, box, el, holder
        self.value, self.shown = value if value is not None else (None, 0.0)


def value_of(e, holder):
    """(the mark's value, half the last digit its card writes it with: a
    whole number is a count, and exact)."""
    for k in VALUE_ATTRS:
        for el in (e, holder):
            t = el.get(k)
            v = _num(t)
            if v is not None:
                digits = len(t.partition(".")[2]) if "e" not in t.lower() else 15
                return v, 0.5 * 10.0 ** -digits if digits else 0.0
    return None


def _plain(e, parents):
    """Whether no group above the element moves or turns it."""
    p = parents.get(e)
    while p is not None:
        if p.get("transform"):
            return False
        p = parents.get(p)
    return not e.get("transform")


def data_marks(root):
    """The data marks of an svg: each shape with a data-idx, or inside a
    group with one, that is drawn where its attributes say."""
    parents = {c: p for p in root.iter() for c in p}
    out = []
    for e in root.iter():
        idx = e.get("data-idx")
        if idx is None:
            continue
        shapes = [e] if e.tag.replace(NS, "") in SHAPES else \
            [c for c in e.iter() if c.tag.replace(NS, "") in SHAPES and c.get("data-idx") is None]
        for s in shapes:
            if not _plain(s, parents):
                continue
            b = box_of(s)
            if b is not None and all(map(math.isfinite, b)):
                out.append(Mark((e.get("data-series"), idx), s.tag.replace(NS, ""), b, value_of(s, e), s, e))
    return out


def spread(marks):
    """(width, height) of the box that holds every mark."""
    if not marks:
        return 0.0, 0.0
    return (max(m.box[2] for m in marks) - min(m.box[0] for m in marks),
            max(m.box[3] for m in marks) - min(m.box[1] for m in marks))


# --- extents against values ----------------------------------------------

def value_marks(marks):
    """The rects and lines of a value, one a data item (its first shape)."""
    seen, out = set(), []
    for m in marks:
        if m.tag in ("rect", "line") and m.value is not None and m.idx not in seen:
            seen.add(m.idx)
            out.append(m)
    return out


def _extent(m, axis):
    return m.box[3] - m.box[1] if axis == "y" else m.box[2] - m.box[0]


def _across(m, axis):
    """The mark's place across its value axis: its column or its row."""
    return (round(m.box[0], 2), round(m.box[2], 2)) if axis == "y" else (round(m.box[1], 2), round(m.box[3], 2))


def stacks(marks, axis):
    """The stacks among the rects: marks of one column (one span across)
    and one sign, two or more, each starting where the one before ends (or
    up to a pixel inside it, where a segment of no extent keeps a pixel;
    never past it, where an item left out would lie)."""
    lo, hi = (1, 3) if axis == "y" else (0, 2)
    columns = {}
    for m in marks:
        if m.tag == "rect":
            columns.setdefault((_across(m, axis), m.value < 0), []).append(m)
    out = []
    for col in columns.values():
        col.sort(key=lambda m: m.box[lo])
        if len(col) >= 2 and all(-SLACK <= a.box[hi] - b.box[lo] <= PIXEL + SLACK for a, b in zip(col, col[1:])):
            out.append(col)
    return out


def _stack_extent(col, axis):
    lo, hi = (1, 3) if axis == "y" else (0, 2)
    return col[-1].box[hi] - col[0].box[lo]


def readings(marks, axis, stacked=True):
    """(extent, magnitude, its card's rounding, what) of every mark and, where
    `stacked`, every stack along the axis."""
    out = [(_extent(m, axis), abs(m.value), m.shown, f"{m.tag}[data-idx={m.idx[1]}]") for m in marks]
    for col in stacks(marks, axis) if stacked else ():
        out.append((_stack_extent(col, axis), sum(abs(m.value) for m in col), sum(m.shown for m in col),
                    f"a stack of {len(col)} segments from {col[0].tag}[data-idx={col[0].idx[1]}]"))
    return out


def scale_bounds(items):
    """The scales (pixels a unit) at which every (extent, magnitude within
    its card's rounding) stands within a pixel: (lo, hi, what sets lo, what
    sets hi); lo > hi where there is none. An extent of LEAST or less
    holds at any scale that draws its value as thin or thinner, so a
    magnitude of 0 holds at any scale if its extent is that small, at none
    otherwise."""
    room = PIXEL + SLACK
    lo, hi, lo_by, hi_by = 0.0, math.inf, None, None
    for e, v, shown, what in items:
        if v == 0:
            if e > max(room, LEAST + SLACK):
                return math.inf, 0.0, what, what
            continue
        a, b = (e - room) / (v + shown), (e + room) / max(v - shown, v * 1e-9)
        if e <= LEAST + SLACK:
            a = 0.0
        if a > lo:
            lo, lo_by = a, (e, v, shown, what)
        if b < hi:
            hi, hi_by = b, (e, v, shown, what)
    return lo, hi, lo_by, hi_by


def value_axis(marks, stacked=True):
    """"x" or "y": the axis along which the marks' extents follow their
    values (one that varies, the one with a scale that holds them all where
    one does), None where neither varies."""
    best, along = None, None
    for axis in ("y", "x"):
        ext = [_extent(m, axis) for m in marks]
        if max(ext) - min(ext) <= PIXEL or max(abs(m.value) for m in marks) == 0:
            continue
        lo, hi, _, _ = scale_bounds(readings(marks, axis, stacked))
        gap = lo / hi if hi > 0 else math.inf
        if best is None or gap < best:
            best, along = gap, axis
    return along


def proportion_faults(marks, axis, stacked=True):
    """Where no one scale holds every mark's extent and every stack's height
    within a pixel of its value's: the two readings that cannot share one."""
    lo, hi, lo_by, hi_by = scale_bounds(readings(marks, axis, stacked))
    if lo <= hi:
        return []
    if lo_by is hi_by or isinstance(lo_by, str):
        return [f"proportion: {lo_by if isinstance(lo_by, str) else lo_by[2]} has no value but an extent"]
    (e1, v1, _, w1), (e2, v2, _, w2) = lo_by, hi_by
    return [f"proportion: no one scale holds {w1} at {e1:.2f} px for {v1:g} and {w2} at {e2:.2f} px for {v2:g}, "
            f"within a pixel each"]


# --- items drawn at one place -------------------------------------------

def _upright(m):
    """A bar, a cell or a stem: a rect, or a line along one axis."""
    return m.tag == "rect" or (m.tag == "line" and (m.box[0] == m.box[2] or m.box[1] == m.box[3]))


def _same(a, b):
    """Two marks of one box and one value: the data's own coincidence."""
    return a.value == b.value and all(abs(p - q) < 0.01 for p, q in zip(a.box, b.box))


def together_faults(marks):
    """Items whose bars or stems stand at one place: the same span across,
    overlapping along by more than a pixel (one hides the other), where
    their data differ (equal items drawn alike are the data's own). Marks
    of one size along (symbols, ticks) stand where their values put them,
    not in slots, and are not read."""
    by_item = {}
    for m in marks:
        # a point stands where its two values put it
        if _upright(m) and m.holder.get("data-x") is None:
            by_item.setdefault(m.idx, m)
    items = list(by_item.values())
    for axis, (a0, a1, b0, b1) in (("x", (0, 2, 1, 3)), ("y", (1, 3, 0, 2))):
        along = [m.box[b1] - m.box[b0] for m in items]
        if not along or max(along) - min(along) <= PIXEL:
            continue
        hits, first = 0, None
        col = {}
        for m in items:
            col.setdefault((round(m.box[a0], 2), round(m.box[a1], 2)), []).append(m)
        for group in col.values():
            if len(group) < 2:
                continue
            group.sort(key=lambda m: (m.box[b0], m.box[b1]))
            reach, last = group[0].box[b1], group[0]
            for m in group[1:]:
                if _same(last, m):
                    continue
                last = m
                if min(reach, m.box[b1]) - m.box[b0] > PIXEL:
                    hits += 1
                    first = first or f"{m.tag}[data-idx={m.idx[1]}] at {axis} {m.box[a0]:g}..{m.box[a1]:g}"
                reach = max(reach, m.box[b1])
        if hits:
            return [f"together: {hits} items drawn over others at one place, first {first}"]
    return []


# --- items in rows ------------------------------------------------------------

def baseline(m):
    """The row an area stands on: the y its closed path starts and ends at
    (its last corner back to its first along one line), or None."""
    if m.tag != "path":
        return None
    d = (m.el.get("d") or "").strip()
    if not d.endswith(("Z", "z")):
        return None
    pts = number_sweep_kit.path_points(d)
    if not pts or len(pts) < 4:
        return None
    (x0, y0), (x1, y1) = pts[0], pts[-2]
    return y0 if abs(y0 - y1) < 0.005 and abs(x0 - x1) > 0.005 else None


def baselines(marks):
    """{item: the row its first area stands on} of the items drawn as areas
    on a row."""
    out = {}
    for m in marks:
        if m.idx not in out:
            b = baseline(m)
            if b is not None:
                out[m.idx] = b
    return out


def in_rows(marks):
    """Whether the items stand in rows of their own: two or more drawn as
    areas on a row, no two on one."""
    rows = list(baselines(marks).values())
    return len(rows) >= 2 and len(set(rows)) == len(rows)


def row_faults(marks):
    """Items drawn as areas on a row that share a row with another."""
    by_row = {}
    for idx, y in baselines(marks).items():
        by_row.setdefault(round(y, 2), []).append(idx)
    shared = [(y, items) for y, items in sorted(by_row.items()) if len(items) > 1]
    if not shared:
        return []
    y, items = shared[0]
    return [f"rows: {sum(len(i) for _, i in shared)} items stand on {len(shared)} rows they share, first "
            f"data-idx={items[0][1]} and data-idx={items[1][1]} at y {y:g}"]


def view_of(root):
    """(x0, y0, width, height) an svg shows: its viewBox, else its width and
    height; None where it says neither."""
    box = [float(t) for t in (root.get("viewBox") or "").replace(",", " ").split()]
    if len(box) == 4:
        return tuple(box)
    w, h = _num(root.get("width")), _num(root.get("height"))
    return None if w is None or h is None else (0.0, 0.0, w, h)


def outside_faults(roots):
    """Data marks whose box leaves their svg (its viewBox, else its width
    and height) by more than a stroke's half width."""
    out = []
    for r in roots:
        box = view_of(r)
        if box is None:
            continue
        x0, y0, w, h = box
        slack = number_sweep_kit.STROKE_SLACK
        past = [m for m in data_marks(r) if m.box[0] < x0 - slack or m.box[1] < y0 - slack or
                m.box[2] > x0 + w + slack or m.box[3] > y0 + h + slack]
        if past:
            m = past[0]
            out.append(f"outside: {len(past)} marks leave the svg, first {m.tag}[data-idx={m.idx[1]}] at "
                       f"{m.box[0]:.0f},{m.box[1]:.0f}..{m.box[2]:.0f},{m.box[3]:.0f} of {w:.0f}x{h:.0f}")
    return out


def text_faults(roots):
    """Texts a page shows as written (a key's entries too) whose box, as
    Chromium draws them here, leaves their svg by more than 2 px."""
    views = [view_of(r) for r in roots]
    past = []
    for t in crowd_kit.texts_in(roots, keys=True):
        box = views[t.svg]
        if box is None:
            continue
        x0, y0, w, h = box
        xs, ys = [x for x, _ in t.corners], [y for _, y in t.corners]
        if min(xs) < x0 - 2 or min(ys) < y0 - 2 or max(xs) > x0 + w + 2 or max(ys) > y0 + h + 2:
            past.append((t, min(xs), min(ys), max(xs), max(ys)))
    if not past:
        return []
    t, a, b, c, d = past[0]
    return [f"text: {len(past)} texts leave the svg, first {t.text[:30]!r} at {a:.0f},{b:.0f}..{c:.0f},{d:.0f}"]


# --- a page -------------------------------------------------------------------

def page_facts(page, family=""):
    """What the checks read of a page: its svg roots and its data marks."""
    roots = svg_roots(page)
    marks = [m for r in roots for m in data_marks(r)]
    if family in DRAWN_VALUES:
        DRAWN_VALUES[family](marks)
    return roots, marks


def faults(page, err, base_marks, read_axis, family="", overlaid=False, rows=False):
    """The faults of a grown page against its example's marks: a mark outside
    its svg, marks drawn together into a fraction of the example's spread
    (unless a line says marks are left out), an extent off its value's
    (where the example's marks read in proportion, along `read_axis`), two
    items at one place unsaid, and where the example's items stand in `rows`
    of their own, two on one row."""
    roots, marks = page_facts(page, family)
    if not roots:
        return ["drawn: no svg"]
    out = outside_faults(roots) + text_faults(roots)
    if not marks:
        return out + ["drawn: no data mark where the example has some"]
    was, now = spread(base_marks), spread(marks)
    for k, axis in enumerate("xy" if not SAID_LEFT_OUT.search(err or "") else ""):
        if was[k] > 20 and now[k] < SPREAD * was[k]:
            out.append(f"spread: the marks span {now[k]:.1f} px along {axis}, {was[k]:.1f} at the example")
    if read_axis:
        vm = value_marks(marks)
        if vm:
            out += proportion_faults(vm, read_axis, family not in NOT_STACKED)
    if not overlaid and not SAID_TOGETHER.search(err or ""):
        out += together_faults(marks)
        if rows:
            out += row_faults(marks)
    return out


def check_of(fault):
    return fault.split(":", 1)[0]


# --- the rows ---------------------------------------------------------------

# How far the lists grow: every list to 1,500 items (past a plot's width),
# and a list of series to 500 series (past a plot's height: a stack of 500
# segments), 1,500 points, and 40 series of 300 points.
ITEMS = 1500
# A few items of their own, which any plot holds: the example's lists three
# times as long, their repeats names of their own, up to this many items.
FEW = 60
LIST_AXES = [("series", 500, None, None), ("points", None, 1500, None), ("together", 40, 300, None)]


def _square(payload):
    found = growth_kit.series_lists(payload)
    if not found:
        return False
    rows = payload[found[0]]
    return all(len(r) == len(rows) for r in rows)


def own_names(value):
    """Every text in a list a name of its own (its position after it)."""
    if isinstance(value, dict):
        return {k: own_names(v) for k, v in value.items()}
    if isinstance(value, list):
        return [f"{v} {i}" if isinstance(v, str) and v else own_names(v) for i, v in enumerate(value)]
    return value


def growths(payload, rows=False):
    """{growth: the payload grown}: every list made ITEMS long, the texts of
    each repeat alike ("repeated") or names of their own ("distinct"), and
    for items in `rows` each item a name of its own ("own"), so that there
    are ITEMS rows; and a list of series grown along each of LIST_AXES (not
    a square matrix, which grows as a whole)."""
    out = {g: catalog_kit.grown(payload, ITEMS, distinct=g == "distinct", spread=True)
           for g in catalog_kit.GROWN_BY}
    if rows:
        out["own"] = own_names(out["repeated"])
    if not _square(payload):
        out.update(growth_kit.list_grown(payload, LIST_AXES))
    return out


def row_facts(row, overlaid=()):
    """What the sweep reads of one row: whether its example has data marks,
    the axis its value marks read along and whether they read in proportion
    there, and {growth: faults} of the example ("example") and each growth."""
    family, variant = row
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.payload_with_variant(family, variant, payload)
    page, err = catalog_kit.render(call, payload)
    _, base = page_facts(page, family)
    vm = value_marks(base)
    stacked = family not in NOT_STACKED
    axis = value_axis(vm, stacked) if len(vm) >= 2 else None
    reads = axis is not None and not proportion_faults(vm, axis, stacked)
    read = axis if reads else None
    over = f"{family}/{variant}" in overlaid
    # rows are read where the example's items, or a few of their own that the
    # plot holds (an example may draw one), stand in rows of their own
    few = catalog_kit.grown(payload, min(3 * catalog_kit.leaves(payload), FEW), distinct=True, spread=True)
    rows = in_rows(base) or in_rows(page_facts(catalog_kit.render(call, few)[0], family)[1])
    found = {}
    if base:
        found["example"] = faults(page, err, base, read, family, over, rows)
        for g, grown in growths(payload, rows).items():
            page, err = catalog_kit.render(call, grown)
            found[g] = faults(page, err, base, read, family, over, rows)
    return {"marks": bool(base), "axis": axis, "reads": reads, "rows": rows,
            "faults": {g: f for g, f in found.items() if f}}


def _row_facts(item):
    row, overlaid = item
    return row_facts(tuple(row), overlaid)


def facts_of_share(stride, at, always, overlaid, workers=4):
    """{"family/variant": row_facts} of every stride-th catalog row of the
    module at hand from `at`, and the rows named in `always`."""
    rows = catalog_kit.rows()
    picked = set(rows[at::stride]) | {r for r in rows if f"{r[0]}/{r[1]}" in always}
    rows = [r for r in rows if r in picked and r[0] not in catalog_kit.SCRIPT_DRAWN]
    # fresh interpreters: a fork would copy the engine's worker threads' locks
    with ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn")) as pool:
        got = list(pool.map(_row_facts, [(r, sorted(overlaid)) for r in rows], chunksize=2))
    return {f"{f}/{v}": facts for (f, v), facts in zip(rows, got)}


def facts_in_child(build, stride, at, always, overlaid):
    """facts_of_share run in the build's interpreter ("current": this one)."""
    if build == "current":
        return facts_of_share(stride, at, always, overlaid)
    import earlier_kit
    code = ("import json, os, proportion_kit as k; os.dup2(os.open(os.devnull, os.O_WRONLY), 2); "
            f"print(json.dumps(k.facts_of_share({stride}, {at}, {sorted(always)!r}, {sorted(overlaid)!r})))")
    return earlier_kit.run_json(code, build)
