"""Every number a catalog page writes, read against the page's data.

Each family/variant example from the catalog (and each default chart call
the catalog does not reach, with its sample payload) is drawn at x1, x1e-2,
x1e-6, x1e9 and stretched (centred, its ends at +-1.7e308). On every page
each number text of the svg is either
  a tick: a zk-xt, zk-yt or zk-gl text, a row of other numbers along one
     line, or four or more round a dial; it stands where its value is (value
     against position fitted by least squares over the ticks of its axis,
     within a twentieth of a step), the ticks of an axis share one form
     (no zero with a minus sign) and none repeats; or
  a read: it reads back, within its shown rounding and to a tenth of itself
     (a text equal to its value may be coarser), as a datum of the payload,
     a value the page's card holds, a whole count of items outside the value
     texts, or a value derived from the data the way pages show them (sums,
     means, medians, quartiles, differences, fits and shares; see
     `derived`); a zero text only as a zero that is given or a change of
     nothing.
No text of the page (svg texts, data attributes, data literals of its
script) nor its standard error holds 25 digits or more, "NaN", an infinity
or a saturated integer, and every svg parses.

`faults_of_every_row()` runs in whichever module is imported, so the earlier
builds run it in interpreters of their own.
"""
import bisect
import functools
import html
import itertools
import json
import math
import multiprocessing
import re
import statistics
import xml.etree.ElementTree as ET
from concurrent.futures import ProcessPoolExecutor

import catalog_kit
import earlier_kit
import korvanth
from sign_sweep_kit import MIRRORED, VALUE_KEYS, is_num, mapped, non_negative_keys, numbers

NS = "{http://www.w3.org/2000/svg}"
SCALES = ("1", "1e-2", "1e-6", "1e9", "stretched")
SAMPLE = "sample"
BIG = 1.7e308
# Single numbers that are a difference in the values' unit.
DIFFERENCES = {"gap_threshold"}
# Tick classes: the axes' and a polar page's rings.
TICK_CLASSES = ("zk-xt", "zk-yt", "zk-gl")
# Values a family draws where its payload gives none: a gauge's dial runs
# 0 to 100 by default.
DEFAULTS = {"gauge": (0.0, 100.0)}
# Families that write their values in one fixed form, so a small one stands
# as 0.00: correlations in -1..1 with two decimals.
FIXED_FORM = {"correlogram": "correlations are written with two decimals"}
# Texts that state a unit the page picks rather than a value of the data:
# a pictogram's "Each icon = <unit>".
UNIT_TEXTS = {("bar", "pictogram"): re.compile(r"^Each icon = ")}
# Half a pixel: positions a page writes may be whole pixels.
PIXEL = 0.5
# Numbers are compared in units of 1e10, so a tick past the largest double
# (a stack of values near it) still reads as a number.
U = 1e-10

# A number token: sign, digits (thousands commas), decimals, exponent, a
# compact unit and a percent sign; not part of a word ("Q1", "0h", "1st").
NUMBER = re.compile(r"(?<![A-Za-z0-9_.#])([-+\u2212]?)(\d[\d,]*(?:\.\d+)?)(?:[eE]([-+]?\d+))?([kMBT])?(%)?"
                    r"(?![A-Za-z0-9_]|\.\d)")
UNITS = {"k": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}
# Texts that are dates or times, not numbers.
DATE = re.compile(r"\d{4}-\d\d|\d\d?:\d\d|\d+/\d+/\d+")
# Names a page makes of an index ("group 0", "Topic 3", "#2").
INDEX_NAME = re.compile(r"^(?:group|topic|cluster|series|series|item|row|col|column|node|point|set) ?\d+$|^#\d+$",
                        re.I)

SATURATED = ("2147483647", "2147483648", "9223372036854775807", "9223372036854775808", "18446744073709551615",
             "4294967295")
BAD_WORDS = re.compile(r"\bnan\b|\binf\b|infinity|-inf\b", re.I)
# A number's digits: in a text with thousands commas, in data without.
TEXT_DIGITS = re.compile(r"\d+(?:,\d{3})*(?:\.\d+)?")
DATA_DIGITS = re.compile(r"\d+(?:\.\d+)?")


def bad_texts(text, digits=TEXT_DIGITS):
    """What in a text reads as no number a page should show."""
    out = []
    m = BAD_WORDS.search(text)
    if m:
        out.append(m.group(0))
    for d in digits.findall(text):
        digits = re.sub(r"\D", "", d)
        if len(digits) >= 25:
            out.append(f"{len(digits)} digits")
            continue
        lead = digits.lstrip("0")
        if len(lead) >= 9 and any(s.startswith(lead) or lead.startswith(s) for s in SATURATED) \
                and any(lead.startswith(s[:9]) for s in SATURATED):
            out.append(d)
    return out


# --- payloads at every scale ----------------------------------------------


# Value keys that hold fractions of 0..1 in a family, not values to scale.
FRACTIONS = {"gantt": {"color_values"}}  # its tasks' progress


def value_keys(payload, family=""):
    return [k for k in payload if (k in VALUE_KEYS or k in DIFFERENCES) and k not in FRACTIONS.get(family, ())
            and list(numbers(payload[k]))]


def scaled(payload, scale, family=""):
    """The payload with its values at the scale; None where it holds none."""
    keys = value_keys(payload, family)
    vals = [x for k in keys if k not in DIFFERENCES for x in numbers(payload[k])]
    if not vals:
        return None if scale != "1" else dict(payload)
    if scale == "stretched":
        mid, half = (max(vals) + min(vals)) / 2, (max(vals) - min(vals)) / 2 or abs(vals[0]) or 1.0
        fn = lambda x: (x - mid) / half * BIG  # noqa: E731
        # a difference takes the factor alone (its ends may pass the range)
        diff = lambda x: x / half * BIG  # noqa: E731
    else:
        s = float(scale)
        fn = diff = lambda x: x * s  # noqa: E731
    out = dict(payload)
    for k in keys:
        out[k] = mapped(payload[k], diff if k in DIFFERENCES else fn)
    return out


def stretched_list(xs):
    """A list of numbers centred and stretched, its ends at +-1.7e308."""
    vals = list(numbers(xs))
    mid, half = (max(vals) + min(vals)) / 2, (max(vals) - min(vals)) / 2
    return mapped(xs, lambda x: (x - mid) / half * BIG)


def series_of(payload, family=""):
    """(name, key, row) of every series of the payload: each list of numbers
    of a value key, and each inner list (a series, a matrix row) of one,
    row None for a whole list; only those of two values or more apart."""
    out = []
    for k in value_keys(payload, family):
        if k in DIFFERENCES:
            continue
        v = payload[k]
        inner = [i for i, r in enumerate(v) if isinstance(r, list)] if isinstance(v, list) else []
        if inner:
            out += [(f"{k}[{i}]", k, i) for i in inner if len(set(numbers(v[i]))) > 1]
        elif len(set(numbers(v))) > 1:
            out.append((k, k, None))
    return out


def one_stretched(payload, family=""):
    """{name: payload} with one series stretched to +-1.7e308 and every other
    value as the example gives it, for each series; none where the payload
    holds one series only (the whole payload stretched is that one)."""
    found = series_of(payload, family)
    if len(found) < 2:
        return {}
    out = {}
    for name, k, i in found:
        p = dict(payload)
        if i is None:
            p[k] = stretched_list(payload[k])
        else:
            p[k] = list(payload[k])
            p[k][i] = stretched_list(payload[k][i])
        out[name] = p
    return out


# --- what the data lets a page show -----------------------------------------


def lists_of(payload):
    """Every flat list of numbers in the payload: each list, each row and
    column of a list of lists, and the whole of one flattened."""
    out = []
    for k, v in payload.items():
        if not isinstance(v, list):
            continue
        flat = [x for x in numbers(v)]
        if flat:
            out.append(flat)
        rows = [[float(x) for x in r if is_num(x)] for r in v if isinstance(r, list)]
        rows = [r for r in rows if r]
        if not rows and len(flat) > 1:
            # a flat grid, its rows as long as a list of names
            for n in {len(w) for w in payload.values() if isinstance(w, list) and w and
                      all(isinstance(x, str) for x in w)}:
                if 1 < n < len(flat) and len(flat) % n == 0:
                    grid = [flat[i:i + n] for i in range(0, len(flat), n)]
                    out += grid + [list(c) for c in zip(*grid)]
        out += rows
        if rows and len({len(r) for r in rows}) == 1:
            out += [list(c) for c in zip(*rows)]
    return out


def quantiles(xs):
    s = sorted(xs)
    out = []
    for q in (0.25, 0.5, 0.75):
        pos = q * (len(s) - 1)
        lo = int(pos)
        out.append(s[lo] + (s[min(lo + 1, len(s) - 1)] - s[lo]) * (pos - lo))
    if len(s) >= 4:
        out += list(statistics.quantiles(s, n=4, method="exclusive"))
    return out


def regression(xs, ys):
    """Slope, intercept, r and r squared of ys on xs."""
    n = len(xs)
    if n < 2:
        return None
    # worked out on the lists brought to 1, so no square passes the range
    sx = max(map(abs, xs)) or 1.0
    sy = max(map(abs, ys)) or 1.0
    if not (math.isfinite(sx) and math.isfinite(sy)):
        return None
    xs, ys = [x / sx for x in xs], [y / sy for y in ys]
    try:
        mx, my = math.fsum(xs) / n, math.fsum(ys) / n
        sxx = math.fsum((x - mx) ** 2 for x in xs)
        syy = math.fsum((y - my) ** 2 for y in ys)
        sxy = math.fsum((x - mx) * (y - my) for x, y in zip(xs, ys))
        if not sxx or not syy or not all(map(math.isfinite, (sxx, syy, sxy))):
            return None
        b = sxy / sxx
        r = sxy / math.sqrt(sxx * syy)
        return [b * sy / sx, (my - b * mx) * sy, r, r * r]
    except (OverflowError, ValueError):
        return None


def list_derived(xs):
    """(values, shares) of one list, its values brought to 1 (see derived)."""
    vals, shares = [], []
    tot = math.fsum(xs)
    mean = tot / len(xs)
    lo, hi = min(xs), max(xs)
    vals += [tot, mean, hi - lo] + quantiles(xs)
    # a size legend's steps between the ends
    vals += [lo + (hi - lo) * k / n for n in (2, 3, 4, 5) for k in range(1, n)]
    if len(xs) > 1:
        sd = statistics.pstdev(xs)
        vals += [sd, statistics.stdev(xs), mean - sd, mean + sd]
        q1, _, q3 = quantiles(xs)[:3]
        iqr = q3 - q1
        vals += [q1 - 1.5 * iqr, q3 + 1.5 * iqr, iqr]
    vals += list(itertools.accumulate(xs)) + [x - mean for x in xs] + [b - a for a, b in zip(xs, xs[1:])]
    shares += [f for a, b in zip(xs, xs[1:]) if a for f in (b / a, 1 - b / a)]
    pos = math.fsum(x for x in xs if x > 0)
    if pos:
        # shares of what a part-of-whole page keeps: its positive items
        shares += [x / pos for x in xs if x > 0]
    if tot:
        shares += [x / tot for x in xs] + [r / tot for r in itertools.accumulate(xs)]
    top = max(abs(x) for x in xs)
    if top:
        shares += [x / top for x in xs]
    if xs[0]:
        shares += [f for x in xs for f in (x / xs[0], x / xs[0] - 1)]
    return vals, shares


def derived(payload):
    """(values in units of U, shares): numbers derivable from the data that
    pages show (sums, means, medians, quartiles, whiskers, running totals,
    steps between the ends, differences from the list's mean, between
    neighbours and between lists of one length, a fit of one list on
    another), and shares (of a total, of the positive items, of the first
    or largest item, of the item before, a change against another list) as
    fractions. Worked out on each list brought to 1, so no sum passes the
    double range. Third: whether two lists of one length hold one item
    alike (a change of nothing)."""
    vals, shares, zero = [], [], False
    lists = [[x for x in xs if math.isfinite(x)] for xs in lists_of(payload)]
    lists = [xs for xs in lists if xs]
    running = [list(itertools.accumulate(x / (max(map(abs, xs)) or 1) for x in xs)) for xs in lists if len(xs) > 1]
    for xs, top in [(xs, max(map(abs, xs)) or 1.0) for xs in lists] + [(r, None) for r in running]:
        v, sh = list_derived([x / top for x in xs] if top else xs)
        # running totals change from one to the next as their lists do
        if top:
            vals += [x * (top * U) for x in v]
        shares += sh
    by_len = {}
    for xs in lists:
        by_len.setdefault(len(xs), []).append(xs)
    for group in by_len.values():
        for a in group[:12]:
            for b in group[:12]:
                if a is b:
                    continue
                top = max(max(map(abs, a)), max(map(abs, b))) or 1.0
                # (fitted in units of U, so an intercept past the largest double is one too)
                fit_ = regression(a, [y * U for y in b])
                if fit_:
                    # a fit's numbers are read as texts are
                    vals += [fit_[0], fit_[1], fit_[2] * U, fit_[3] * U]
                for x, y in zip(a, b):
                    # a change of nothing between two lists reads as 0
                    zero = zero or x == y
                    vals.append((y / top - x / top) * top * U)
                    if x:
                        shares += [y / x, y / x - 1]
                    if x / top + y / top:
                        shares.append(x / top / (x / top + y / top))
    return vals, shares, zero


# Data attributes that hold a mark's values (its card); the others hold
# indices, directions and places.
CARD_ATTRS = re.compile(r'data-(?:kv-[^=\s]+|v|x|y|s|pts|lbl|names|series-names)="([^"]*)"')
FLOAT = re.compile(r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?")


def page_numbers(page):
    """Every number of the page's cards: its marks' value attributes and
    the hover data the page's script reads."""
    out = []
    for m in CARD_ATTRS.finditer(page):
        out += [float(t) for t in FLOAT.findall(html.unescape(m.group(1)))]
    i = page.find("var data=")
    if i >= 0:
        try:
            v = json.JSONDecoder().raw_decode(page[i + len("var data="):])[0]
            out += [float(t) for t in FLOAT.findall(json.dumps(v))]
        except ValueError:
            pass
    return [x for x in out if math.isfinite(x)]


def data_texts(page):
    """The page's data attributes and data literals as texts (its script
    code left out)."""
    out = [html.unescape(m.group(1)) for m in re.finditer(r'data-[A-Za-z0-9_-]+="([^"]*)"', page)]
    # every literal a script names (var A=[...],B=[...]) that reads as JSON
    for m in re.finditer(r"(?:\bvar |,)\s*[A-Za-z_][A-Za-z0-9_]*=(\[|\{)", page):
        try:
            v, end = json.JSONDecoder().raw_decode(page[m.end() - 1:])
        except ValueError:
            continue
        out.append(page[m.end() - 1:m.end() - 1 + end])
    return out


class Values:
    """A sorted set of numbers to find a read in."""

    def __init__(self, xs, zero=False, fixed_form=False):
        self.xs = sorted(x for x in xs if math.isfinite(x))
        # a zero text stands for a zero that is given
        self.zero = zero
        # texts in one fixed form may round a small value coarsely
        self.fixed_form = fixed_form

    def near(self, v, tol):
        i = bisect.bisect_left(self.xs, v - tol)
        return i < len(self.xs) and self.xs[i] <= v + tol


# --- reading a number text --------------------------------------------------


class Read:
    """One number token: its value, the half unit of its last digit, its
    form ("fixed:<decimals>", "compact", "exponent") and whether a percent."""

    def __init__(self, m):
        sign, body, exp, unit, pct = m.groups()
        plain = body.replace(",", "")
        decimals = len(plain.partition(".")[2])
        v = float(plain)
        scale = 10.0 ** (int(exp) - 10) if exp else U
        if unit:
            scale *= UNITS[unit]
        self.value = (-1 if sign in ("-", "\u2212") else 1) * v * scale
        self.half = 0.5 * 10.0 ** -decimals * scale
        self.form = "exponent" if exp else "compact" if unit else f"fixed:{decimals}"
        self.percent = bool(pct)
        self.text = m.group(0)


def reads(text, names):
    """The number tokens of a text, less the payload's own strings and the
    names a page makes of an index."""
    t = text.strip()
    if not t or t in names or DATE.search(t) or INDEX_NAME.match(t):
        return []
    if t.endswith("\u2026") and any(n.startswith(t[:-1]) for n in names):
        return []
    for n in sorted(names, key=len, reverse=True):
        if len(n) >= 2 and n in t:
            t = t.replace(n, " ")
    return [Read(m) for m in NUMBER.finditer(t)]


def reads_as(r, vals, shares):
    """r reads back within its shown rounding as one of vals (or, a percent,
    as one of the shares), and its last digit is within a tenth of it (a
    text that equals its value may be coarser: a count of 1); a zero text
    reads as a zero of the data, the card or a change of nothing only (a
    value cut to nothing reads as no datum), but where the family writes one
    fixed form."""
    if r.value == 0:
        return vals.zero
    exact = abs(r.value) * 1e-9
    tol = r.half * (1 + 1e-9) + abs(r.value) * 1e-12
    if r.percent:
        if shares.near(r.value / U / 100, exact / U / 100):
            return True
        if r.half <= abs(r.value) / 10 and shares.near(r.value / U / 100, tol / U / 100):
            return True
    if vals.near(r.value, exact):
        return True
    return (vals.fixed_form or r.half <= abs(r.value) / 10) and vals.near(r.value, tol)


# --- the svg ------------------------------------------------------------------


def svgs_of(page):
    """The svg roots of a page, those of nested pages included."""
    if "<svg" not in page:
        return [r for m in re.findall(r'srcdoc="([^"]*)"', page) for r in svgs_of(html.unescape(m))]
    out = []
    for m in re.finditer(r"<svg\b.*?</svg>", page, re.S):
        try:
            out.append(ET.fromstring(m.group(0)))
        except ET.ParseError as e:
            # an svg that does not parse is a fault of its own
            out.append(e)
    return out


def position(e, parents):
    """(x, y) of a text, through the translations of its groups."""
    x = y = 0.0
    chain = [e]
    p = parents.get(e)
    while p is not None:
        chain.append(p)
        p = parents.get(p)
    for el in chain:
        tr = el.get("transform") or ""
        m = re.search(r"translate\(\s*(-?[\d.e+-]+)[ ,]*(-?[\d.e+-]+)?", tr)
        if m:
            x += float(m.group(1))
            y += float(m.group(2) or 0)
    try:
        x += float((e.get("x") or "0").split()[0])
        y += float((e.get("y") or "0").split()[0])
    except ValueError:
        return None
    return x, y


def fit(points):
    """Least squares value = a + b * position; (a, b) or None."""
    n = len(points)
    mp = sum(p for p, _ in points) / n
    mv = sum(v for _, v in points) / n
    spp = sum((p - mp) ** 2 for p, _ in points)
    if spp == 0:
        return None
    b = sum((p - mp) * (v - mv) for p, v in points) / spp
    return mv - b * mp, b


def one_form(ticks):
    """The ticks share one form: all fixed with one count of decimals, all
    compact or all exponent (a zero may stand as "0" in any)."""
    forms = {r.form for _, r in ticks if r.value != 0}
    zeros = {r.form for _, r in ticks if r.value == 0}
    return len(forms) <= 1 and all(z.startswith("fixed") for z in zeros)


def off_place(ticks, transform):
    """How far the ticks stand from their places, in steps: the largest
    distance of a tick's value from the line fitted through all, less half a
    pixel of the position's rounding and, where the text's last digit is
    finer than a twentieth of a step, its own rounding; None where the transform
    does not apply."""
    try:
        pts = [(p, transform(r.value), r) for p, r in ticks]
    except ValueError:
        return None
    f = fit([(p, v) for p, v, _ in pts])
    tv = sorted(v for _, v, _ in pts)
    step = min(b - a for a, b in zip(tv, tv[1:]))
    if f is None or step <= 0:
        return None
    worst = 0.0
    for p, v, r in pts:
        half = r.half if transform(r.value) == r.value and r.half <= step / 20 else 0.0
        worst = max(worst, abs(v - (f[0] + f[1] * p)) - abs(f[1]) * PIXEL - half)
    return worst / step


def axis_faults(ticks, each=1):
    """Faults of one axis: [(position, Read)] of its ticks; `each`: how often
    a value may stand (a mirrored axis reads each on both halves)."""
    vals = [r.value for _, r in ticks]
    texts = [r.text for _, r in ticks]
    if any(vals.count(v) > each for v in vals):
        return [f"ticks repeat: {texts}"]
    out = [] if one_form(ticks) else [f"ticks in more than one form: {texts}"]
    # a zero is no less than nothing: "-0.00" beside "0.20" reads as a sign
    if any(r.value == 0 and r.text.lstrip().startswith(("-", "\u2212")) for _, r in ticks):
        out.append(f"ticks in more than one form, a minus zero among them: {texts}")
    if each > 1:
        # each half on its own
        ticks = sorted(ticks, key=lambda t: t[0])
        halves = [ticks[:len(ticks) // 2], ticks[len(ticks) // 2:]]
        return out + [f for h in halves for f in axis_faults(h)[len(out) and 1:] if "form" not in f]
    if len(ticks) >= 3:
        offs = [o for o in (off_place(ticks, lambda v: v), off_place(ticks, lambda v: math.log10(v)))
                if o is not None]
        if not offs:
            out.append(f"ticks at one place: {texts}")
        elif min(offs) > 0.05 * (1 + 1e-9):
            out.append(f"ticks stand up to {offs[0]:.2f} of a step off their places: {texts}")
    return out


def circle(points):
    """(cx, cy, r, largest distance off the circle) fitted to points."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    u = [(x - mx, y - my) for x, y in points]
    suu = sum(a * a for a, _ in u)
    svv = sum(b * b for _, b in u)
    suv = sum(a * b for a, b in u)
    r1 = sum(a * (a * a + b * b) for a, b in u) / 2
    r2 = sum(b * (a * a + b * b) for a, b in u) / 2
    det = suu * svv - suv * suv
    if abs(det) < 1e-9:
        return None
    uc = (r1 * svv - r2 * suv) / det
    vc = (r2 * suu - r1 * suv) / det
    cx, cy = uc + mx, vc + my
    r = math.sqrt(uc * uc + vc * vc + (suu + svv) / n)
    return cx, cy, r, max(abs(math.hypot(x - cx, y - cy) - r) for x, y in points)


def dial(items, size):
    """[(arc length, Read)] of four or more numbers standing round one dial
    (one circle no larger than the svg, give or take the anchors of their
    texts), in the order of their values; None where they stand on none."""
    pts = [pos for pos, _ in items]
    c = circle(pts) if len(pts) >= 4 else None
    if c is None or not 10 <= c[2] <= size or c[3] > 0.06 * c[2]:
        return None
    cx, cy, radius, _ = c
    angles = [math.atan2(y - cy, x - cx) for x, y in pts]
    # unwrap in the order of the values
    order = sorted(range(len(items)), key=lambda i: items[i][1].value)
    ticks, last, turn = [], None, 0.0
    for i in order:
        a = angles[i] + turn
        if last is not None and abs(a - last) > math.pi:
            turn += -2 * math.pi if a > last else 2 * math.pi
            a = angles[i] + turn
        last = a
        ticks.append((a * radius, items[i][1]))
    # round a quarter of the circle at least (a curve of labels down a page is none)
    arc = max(p for p, _ in ticks) - min(p for p, _ in ticks)
    return ticks if arc >= radius * math.pi / 2 else None


def is_count(r, cls, most):
    """A whole number of items outside the value texts: a colour bar's or a
    cut branch's count, 1 up to the number of items the payload holds."""
    return cls != "zk-val" and not r.percent and r.form == "fixed:0" and 1 <= round(r.value / U) <= most


def svg_faults(root, names, vals, shares, mirrored=False, unit_text=None, most=0):
    """Faults of one svg; `most`: the most items a list of the payload holds."""
    parents = {c: p for p in root.iter() for c in p}
    out = []
    axes = {}
    rest = []
    for e in root.iter(NS + "text"):
        text = "".join(e.itertext())
        rs = reads(text, names)
        if not rs or (unit_text and unit_text.match(text.strip())):
            continue
        cls = e.get("class") or ""
        pos = position(e, parents)
        if cls in TICK_CLASSES and len(rs) == 1 and pos is not None:
            axes.setdefault(cls, []).append((pos, rs[0]))
        else:
            rest += [(text.strip(), r, pos, cls) for r in rs]
    # an axis is the ticks of one class along one line
    for cls, items in axes.items():
        groups = {}
        for (x, y), r in items:
            groups.setdefault(("y", round(y, 1)), []).append((x, r))
            groups.setdefault(("x", round(x, 1)), []).append((y, r))
        taken = set()
        for key in sorted(groups, key=lambda k: -len(groups[k])):
            g = [(p, r) for p, r in groups[key] if id(r) not in taken]
            if len(g) < len(groups[key]) or (len(g) < 2 and any(len(v) > 1 for v in groups.values())):
                continue
            taken.update(id(r) for _, r in g)
            out += [f"{cls}: {f}" for f in axis_faults(g, 2 if mirrored else 1)]
    # other numbers read as data, or stand as ticks written without a class:
    # along one line, or round a dial
    lines = {}
    for text, r, pos, cls in rest:
        if pos is not None and cls != "zk-val" and len(reads(text, names)) == 1:
            lines.setdefault(("x", round(pos[0], 1)), []).append((pos[1], r))
            lines.setdefault(("y", round(pos[1], 1)), []).append((pos[0], r))
    placed = set()
    for key in sorted(lines, key=lambda k: -len(lines[k])):
        g = [(p, r) for p, r in lines[key] if id(r) not in placed]
        if len(g) >= 3 and not axis_faults(g):
            placed.update(id(r) for _, r in g)
    loose = [(text, r, pos, cls) for text, r, pos, cls in rest
             if id(r) not in placed and not reads_as(r, vals, shares) and not is_count(r, cls, most)]
    # a dial's labels: every other number round one circle
    round_ = [(pos, r) for text, r, pos, cls in rest
              if id(r) not in placed and pos is not None and cls != "zk-val" and len(reads(text, names)) == 1]
    size = max(float(root.get("width") or 0), float(root.get("height") or 0))
    ticks = dial(round_, size)
    if ticks is None and 5 <= len(round_) <= 12:
        # a readout may stand inside the dial, among its labels
        ticks = next((t for i in range(len(round_)) for t in [dial(round_[:i] + round_[i + 1:], size)] if t), None)
    if ticks:
        # numbers round a circle that do not stand at their places may be
        # data labels; ones that repeat are a dial's labels cut short
        faults = axis_faults(ticks)
        if not faults or any("repeat" in f for f in faults):
            placed.update(id(r) for _, r in ticks)
            out += [f"dial: {f}" for f in faults]
    for text, r, pos, cls in loose:
        if id(r) not in placed:
            out.append(f"{r.text!r} in {text!r}{' (' + cls + ')' if cls else ''} reads as no datum, card value "
                       f"or tick")
    return out


def strings_of(payload):
    out = set()

    def walk(v):
        if isinstance(v, str):
            out.add(v.strip())
        elif isinstance(v, list):
            for x in v:
                walk(x)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x)

    walk(payload)
    return out


def page_faults(page, err, payload, family="", variant=""):
    """Faults of one page drawn from payload, with its standard error."""
    out = []
    for t in data_texts(page):
        for b in bad_texts(t, DATA_DIGITS):
            out.append(f"card data holds {b!r}")
    for b in bad_texts(err):
        out.append(f"stderr holds {b!r}")
    roots = svgs_of(page)
    out += [f"an svg does not parse: {r}" for r in roots if isinstance(r, ET.ParseError)]
    roots = [r for r in roots if not isinstance(r, ET.ParseError)]
    names = strings_of(payload)
    dv, ds, no_change = derived(payload)
    given = list(numbers(list(payload.values()))) + page_numbers(page) + list(DEFAULTS.get(family, ()))
    # values a page names on stderr as not drawn as given stand at 0
    held = bool(re.search(r"negative values? .*not drawn as given", err))
    vals = Values([x * U for x in given] + dv, 0.0 in given or no_change or held or family in FIXED_FORM,
                  family in FIXED_FORM)
    shares = Values(ds + [abs(x) for x in ds])
    for root in roots:
        for e in root.iter(NS + "text"):
            for b in bad_texts("".join(e.itertext())):
                out.append(f"svg text holds {b!r}")
        out += svg_faults(root, names, vals, shares, (family, variant) in MIRRORED,
                          UNIT_TEXTS.get((family, variant)), max(map(len, lists_of(payload)), default=0))
    return sorted(set(out))


# --- every row -------------------------------------------------------------

def check_of(fault):
    """The kind of a fault text: "bad text", "ticks repeat", "tick form",
    "tick place", "svg" or "read"."""
    if fault.startswith(("svg text holds", "card data holds", "stderr holds")):
        return "bad text"
    if "ticks repeat" in fault:
        return "ticks repeat"
    if "more than one form" in fault:
        return "tick form"
    if "off their places" in fault or "at one place" in fault:
        return "tick place"
    if fault.startswith("an svg does not parse"):
        return "svg"
    return "read"



def example(family, variant):
    """(call, payload) of a row: a catalog example, or the sample payload of
    a chart call no catalog family reaches (its variant "sample")."""
    if variant == SAMPLE:
        return family, dict(earlier_kit.SAMPLE_PAYLOADS[family])
    call, payload = catalog_kit.demo_call(family, variant)
    return call, catalog_kit.payload_with_variant(family, variant, payload)


def rows():
    """(family, variant) of every catalog row, then (call, "sample") of the
    chart calls the catalog does not reach."""
    first = {}
    for alias, target in korvanth._korv_aliases():
        first.setdefault(alias, target)
    reached = {first.get(f, f) for f in korvanth._demos()}
    return catalog_kit.rows() + [(c, SAMPLE) for c in korvanth._korv_list()
                                 if c not in reached and c in earlier_kit.SAMPLE_PAYLOADS]


def number_texts(family, variant):
    """How many number texts the svg of the row's page at x1 writes."""
    call, payload = example(family, variant)
    page, _ = catalog_kit.render(call, payload)
    names = strings_of(payload)
    return sum(len(reads("".join(e.itertext()), names)) for root in svgs_of(page) if not isinstance(root, ET.ParseError)
               for e in root.iter(NS + "text"))


def row_faults(row):
    """{scale: faults} of one family/variant."""
    family, variant = row
    call, payload = example(family, variant)
    found = {}
    for scale in SCALES:
        p = scaled(payload, scale, family)
        if p is None:
            continue
        page, err = catalog_kit.render(call, p)
        f = page_faults(page, err, p, family, variant)
        if f:
            found[scale] = f
    return found


def faults_of_every_row(workers=4):
    """{"family/variant/scale": faults} over the whole catalog."""
    rows_ = rows()
    if workers > 1:
        # fresh interpreters: a fork would copy the engine's worker threads' locks
        with ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn")) as pool:
            results = list(pool.map(row_faults, rows_, chunksize=4))
    else:
        results = [row_faults(r) for r in rows_]
    out = {}
    for (f, v), found in zip(rows_, results):
        for scale, fs in found.items():
            out[f"{f}/{v}/{scale}"] = fs
    return out


def faults_in_every_build(module, function, check=None):
    """{build: {(family, variant, case, check): [fault texts]}} of
    `module.function()` ({"family/variant/case": faults} over the catalog),
    run here and in each earlier build's interpreter of its own, all at once;
    `check` names a fault's check (check_of)."""
    import importlib
    from concurrent.futures import ThreadPoolExecutor
    code = f"import json, {module} as m; print(json.dumps(m.{function}()))"
    with ThreadPoolExecutor(len(earlier_kit.FILES)) as pool:
        jobs = {b: pool.submit(earlier_kit.run_json, code, b) for b in earlier_kit.FILES}
        found = {"current": getattr(importlib.import_module(module), function)()}
        found.update({b: j.result() for b, j in jobs.items()})
    out = {}
    for build, rows_ in found.items():
        by_key = out.setdefault(build, {})
        for row, faults in rows_.items():
            family, variant, case = row.split("/")
            for f in faults:
                by_key.setdefault((family, variant, case, (check or check_of)(f)), []).append(f)
    return out


# --- every coordinate, with values at the edges of the number line -------------

# Each catalog row's number lists with one value in three made one of these,
# then every value made the least subnormal number (equal values among the
# numbers whose steps are no doubles), then every value made negative where
# the family takes negative values.
EDGE_VALUES = {"inf": math.inf, "-inf": -math.inf, "nan": math.nan, "1e308": 1e308, "-1e308": -1e308,
               "5e-324": 5e-324, "-0.0": -0.0}
EQUAL_SUBNORMAL = 5e-324
ONE_LARGE = 1e308
# What a page says of a value it takes as missing (NaN, an infinity, a null).
SAID_MISSING = re.compile(r"^korvanth: .*\bmissing\b.*$", re.M)
# The lists that hold data: the value keys, and the points of a label map.
EDGE_KEYS = VALUE_KEYS | {"points_x", "points_y"}
# Pixels a coordinate may stand past the svg's box: a stroke's half width.
STROKE_SLACK = 2.0
# Elements whose coordinates are in a frame of their own (a gradient's,
# a marker's, a clip's), not the page's.
OWN_FRAMES = {"defs", "clipPath", "marker", "pattern", "filter", "mask", "symbol", "linearGradient",
              "radialGradient"}
# The numbers of a coordinate attribute, non-finite words included.
COORD_NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|nan|-?inf(?:inity)?", re.I)
PATH_TOKEN = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|nan|-?inf(?:inity)?|[A-DF-Za-df-z]", re.I)
PATH_ARGS = {"M": 2, "L": 2, "T": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "A": 7, "Z": 0}


def _every_third(v, edge, count):
    if isinstance(v, list):
        return [_every_third(x, edge, count) for x in v]
    if is_num(v):
        count[0] += 1
        return edge if count[0] % 3 == 2 else v
    return v


def _one_value(v, edge, count):
    """v with its second number made edge (its only one where it holds one)."""
    if isinstance(v, list):
        return [_one_value(x, edge, count) for x in v]
    if is_num(v):
        count[0] += 1
        return edge if count[0] == count[1] else v
    return v


def edge_payloads(family, variant, payload):
    """{case: payload} of a row at the edges: "as given", one value in three
    of each data list made each of EDGE_VALUES, one value of the first data
    list alone made the largest finite edge ("one 1e308": the sums of the
    values pass the largest double), every value the least subnormal number
    ("equal subnormal") and every value negative where the family takes
    negatives ("negative")."""
    keys = [k for k, v in payload.items() if k in EDGE_KEYS and isinstance(v, list) and list(numbers(v))]
    out = {"as given": payload}
    if not keys:
        return out
    for name, edge in EDGE_VALUES.items():
        out[name] = dict(payload, **{k: _every_third(payload[k], edge, [0]) for k in keys})
    which = min(2, len(list(numbers(payload[keys[0]]))))
    out["one 1e308"] = dict(payload, **{keys[0]: _one_value(payload[keys[0]], ONE_LARGE, [0, which])})
    out["equal subnormal"] = dict(payload, **{k: mapped(payload[k], lambda x: EQUAL_SUBNORMAL) for k in keys})
    kept = non_negative_keys(family, variant)
    signed = [k for k in keys if "*" not in kept and k not in kept]
    if signed:
        out["negative"] = dict(payload, **{k: mapped(payload[k], lambda x: -abs(x)) for k in signed})
    return out


def _number(t):
    try:
        return float(t)
    except ValueError:
        return math.nan


def path_points(d):
    """The end point of every segment of path data, relative commands taken
    from the current point; None where the data does not read."""
    toks = PATH_TOKEN.findall(d)
    pts, cur, start, cmd, i = [], (0.0, 0.0), (0.0, 0.0), None, 0
    while i < len(toks):
        t = toks[i]
        if t.isalpha() and t.upper() in PATH_ARGS:
            cmd, i = t, i + 1
            if cmd in "Zz":
                cur = start
                pts.append(cur)
            continue
        if cmd is None or cmd in "Zz":
            return None
        n = PATH_ARGS[cmd.upper()]
        args = [_number(x) for x in toks[i:i + n]]
        if len(args) < n or any(x.isalpha() and x.upper() in PATH_ARGS for x in toks[i:i + n]):
            return None
        i += n
        ox, oy = cur if cmd.islower() else (0.0, 0.0)
        up = cmd.upper()
        if up == "H":
            cur = (args[0] + ox, cur[1])
        elif up == "V":
            cur = (cur[0], args[0] + oy)
        else:
            cur = (args[-2] + ox, args[-1] + oy)
        pts.append(cur)
        if up == "M":
            start = cur
            cmd = "l" if cmd.islower() else "L"
    return pts


def _transform(text):
    """(dx, dy, whether it does more than move) of a transform attribute."""
    dx = dy = 0.0
    more = False
    for m in re.finditer(r"([A-Za-z]+)\s*\(([^)]*)\)", text or ""):
        args = [_number(t) for t in COORD_NUMBER.findall(m.group(2))]
        if m.group(1) == "translate" and args:
            dx += args[0]
            dy += args[1] if len(args) > 1 else 0.0
        else:
            more = True
    return dx, dy, more


def coordinate_faults(root, slack=STROKE_SLACK):
    """Coordinates of an svg that are not finite, or stand outside its box
    (its viewBox, else its width and height) by more than `slack`: x, y, x1,
    y1, x2, y2, cx, cy, the far corner of x + width and y + height, points,
    every end point of path data and the translations of its groups; a size
    (width, height, r, rx, ry) that is not finite or below 0, and a radius
    past the page. Percentages and the frames of definitions are left out;
    below a rotation or a scale only finiteness is read."""
    box = [_number(t) for t in (root.get("viewBox") or "").replace(",", " ").split()]
    if len(box) != 4:
        box = [0.0, 0.0, _number(root.get("width") or "nan"), _number(root.get("height") or "nan")]
    x0, y0, w, h = box
    boxed = all(map(math.isfinite, box))
    out = []

    def walk(e, tx, ty, free):
        tag = e.tag.rpartition("}")[2]
        if tag in OWN_FRAMES:
            return
        a = e.attrib
        dx, dy, more = _transform(a.get("transform"))
        if not (math.isfinite(dx) and math.isfinite(dy)):
            out.append(f"{tag} transform={a['transform'][:60]!r} is not finite")
            return
        tx, ty, free = tx + dx, ty + dy, free or more
        xs, ys = [], []

        def plain(k):
            return k in a and "%" not in a[k]

        for k in ("x", "cx", "x1", "x2", "y", "cy", "y1", "y2"):
            if plain(k):
                (xs if "x" in k else ys).extend(_number(t) for t in COORD_NUMBER.findall(a[k]) or ["nan"])
        for k in ("width", "height", "r", "rx", "ry"):
            if plain(k):
                v = _number(a[k])
                if not (math.isfinite(v) and v >= 0):
                    out.append(f"{tag} {k}={a[k]!r} is no size")
                elif k == "r" and boxed and v > max(w, h):
                    out.append(f"{tag} r={a[k]!r} is past the page")
        for k, along in (("width", "x"), ("height", "y")):
            if plain(k) and plain(along):
                (xs if along == "x" else ys).append(_number(a[along].split()[0]) + _number(a[k]))
        if "points" in a:
            n = [_number(t) for t in COORD_NUMBER.findall(a["points"])]
            xs += n[0::2]
            ys += n[1::2]
        if tag == "path" and "d" in a:
            pts = path_points(a["d"])
            if pts is None:
                out.append(f"path d={a['d'][:60]!r} does not read")
            else:
                xs += [p[0] for p in pts]
                ys += [p[1] for p in pts]
        bad = [v for v in xs + ys if not math.isfinite(v)]
        if bad:
            out.append(f"{tag} coordinate {bad[0]} is not finite")
        elif boxed and not free and tag != "svg":
            for axis, vs, t, lo, size in (("x", xs, tx, x0, w), ("y", ys, ty, y0, h)):
                past = [v + t for v in vs if not lo - slack <= v + t <= lo + size + slack]
                if past:
                    out.append(f"{tag} {axis}={past[0]:.6g} is outside {lo:g}..{lo + size:g}")
        for c in e:
            walk(c, tx, ty, free)

    walk(root, 0.0, 0.0, False)
    return out


def edge_page_faults(page):
    """Faults of a page drawn from values at the edges: its coordinates, and
    number texts of its svg and its card data that read as no number (a
    saturated or unsigned cast, 25 digits or more, NaN, an infinity)."""
    out = []
    for t in data_texts(page):
        out += [f"card data holds {b!r}" for b in bad_texts(t, DATA_DIGITS)]
    for root in svgs_of(page):
        if isinstance(root, ET.ParseError):
            out.append(f"an svg does not parse: {root}")
            continue
        out += coordinate_faults(root)
        for e in root.iter(NS + "text"):
            out += [f"svg text holds {b!r}" for b in bad_texts("".join(e.itertext()))]
    return sorted(set(out))


def edge_check_of(fault):
    """The kind of an edge fault: "coordinate", "bad text" or "said missing"."""
    if fault.startswith("stderr calls"):
        return "said missing"
    return "bad text" if fault.startswith(("svg text holds", "card data holds")) else "coordinate"


def _all_finite(v):
    if isinstance(v, list):
        return all(_all_finite(x) for x in v)
    return v is not None and (not is_num(v) or math.isfinite(v))


def missing_said_faults(payload, err):
    """Lines of standard error that call a value missing where every data
    value of the payload is a finite number."""
    if not all(_all_finite(v) for k, v in payload.items() if k in EDGE_KEYS):
        return []
    return [f"stderr calls a finite value missing: {m[:120]!r}" for m in SAID_MISSING.findall(err)]


def edge_row_faults(row):
    """{case: faults} of one family/variant at the edges."""
    family, variant = row
    call, payload = example(family, variant)
    found = {}
    for case, p in edge_payloads(family, variant, payload).items():
        page, err = catalog_kit.render(call, p)
        f = edge_page_faults(page) + missing_said_faults(p, err)
        if f:
            found[case] = f
    return found


def edge_faults_of_every_row(workers=4):
    """{"family/variant/case": faults} over the whole catalog (the 3D scenes
    the page's script draws have no svg and are left out)."""
    rows_ = [r for r in rows() if r[0] not in catalog_kit.SCRIPT_DRAWN]
    with ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn")) as pool:
        results = list(pool.map(edge_row_faults, rows_, chunksize=4))
    return {f"{f}/{v}/{case}": fs for (f, v), found in zip(rows_, results) for case, fs in found.items()}


def write_edge_pages(folder, every=False):
    """Writes the pages of every svg row of the catalog at the edges into
    folder: each row with one of its edge cases, taken in turn along the
    rows (so that each case meets a share of the families), or with all of
    them where `every` is set; answers [{"name", "file"}]."""
    import os
    out = []
    for i, (family, variant) in enumerate(r for r in rows() if r[0] not in catalog_kit.SCRIPT_DRAWN):
        call, payload = example(family, variant)
        cases = edge_payloads(family, variant, payload)
        names = list(cases)
        for case in names if every else [names[i % len(names)]]:
            page, _ = catalog_kit.render(call, cases[case])
            path = os.path.join(folder, f"{family}-{variant}-{case}.html".replace(" ", "_"))
            with open(path, "w", encoding="utf-8") as f:
                f.write(page)
            out.append({"name": f"{family}/{variant}/{case}", "file": path})
    return out


# --- the C fast charts ---------------------------------------------------------

# The values each kind is drawn from at every scale, and one value near the
# largest double beside small ones (a 0 .. top grid of 1e308).
FAST_VALUES = {"sample": [3.0, 5.0, 2.0, 4.0], "one near the largest double": [1.0, 2.0, 1e308]}


@functools.lru_cache(maxsize=None)
def c_library():
    """The module file opened as the C interface it exports."""
    import ctypes as C
    lib = C.CDLL(korvanth.__file__)
    lib.korv_create_fast_chart.restype = C.c_void_p
    lib.korv_create_fast_chart.argtypes = [C.c_int32, C.c_char_p, C.POINTER(C.c_char_p), C.POINTER(C.c_double),
                                           C.c_uint32]
    lib.korv_free_html.argtypes = [C.c_void_p]
    return lib


def fast_chart(kind, labels, values):
    """The svg korv_create_fast_chart writes, None where it draws no chart."""
    import ctypes as C
    lib = c_library()
    texts = (C.c_char_p * len(values))(*[x.encode() for x in labels])
    vals = (C.c_double * len(values))(*values)
    p = lib.korv_create_fast_chart(kind, b"Fast", texts, vals, len(values))
    if not p:
        return None
    try:
        return C.string_at(p).decode()
    finally:
        lib.korv_free_html(p)


def fast_chart_kinds():
    """The kinds of the C fast chart: every one-byte type key the interface
    draws a chart for (it refuses the others, and a kind without marks)."""
    return [k for k in range(256) if fast_chart(k, ["a", "b"], [1.0, 2.0]) is not None]


def fast_chart_faults():
    """{"kind/values/scale": faults} of every fast chart kind."""
    out = {}
    for kind in fast_chart_kinds():
        for name, values in FAST_VALUES.items():
            payload = {"labels": [f"c{i}" for i in range(len(values))], "values": values}
            for scale in SCALES if name == "sample" else ("1",):
                p = scaled(payload, scale)
                f = page_faults(fast_chart(kind, p["labels"], p["values"]), "", p)
                if f:
                    out[f"{kind}/{name}/{scale}"] = f
    return out


# --- the canvas calls -----------------------------------------------------------

# Arguments the canvas calls take that are no numbers, by name.
CANVAS_ARGS = {"content": "a", "text": "a", "points": [[10.0, 10.0], [60.0, 40.0], [30.0, 70.0]], "d": "M0 0L5 5",
               "sites": [[20.0, 20.0], [60.0, 40.0]], "src": "data:image/png;base64,AA==", "id": "g",
               "from_color": "#ffffff", "to_color": "#000000"}
CANVAS_SIZE = (200, 100)
# Each number of a call in turn, both ways past the page.
CANVAS_EDGES = (1e308, -1e308)
# Markup numbers: a number token of an attribute or style value.
MARKUP_NUMBER = re.compile(r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?")


def canvas_calls():
    """{method: (numbers, others)} of the Canvas methods that write into the
    page from numbers (an element, or a definition such as a gradient): their
    number arguments with the values a call takes, in signature order, and
    their other arguments; from the class's own method table (a method that
    writes nothing from these, or takes a chart or a pin, is none of them)."""
    import inspect
    out = {}
    for name in dir(korvanth.Canvas):
        fn = getattr(korvanth.Canvas, name)
        if name.startswith("_") or not callable(fn):
            continue
        try:
            params = list(inspect.signature(fn).parameters.values())[1:]
        except (TypeError, ValueError):
            continue
        nums, others = {}, {}
        for i, p in enumerate(params):
            if p.default is inspect.Parameter.empty:
                if p.name in CANVAS_ARGS:
                    others[p.name] = CANVAS_ARGS[p.name]
                else:
                    # (numbers along the page: 10, 40, 70 ...)
                    nums[p.name] = 10.0 + 30.0 * (len(nums) % 3)
            elif isinstance(p.default, float):
                nums[p.name] = p.default
        cv = korvanth.Canvas(*CANVAS_SIZE)
        empty = cv.build().html
        try:
            getattr(cv, name)(**others, **nums)
        except Exception:
            continue
        # (a call that writes into the page: an element, or a definition such as a gradient)
        if nums and cv.build().html != empty:
            out[name] = (nums, others)
    return out


def markup_faults(page):
    """Numbers of a page's markup (attribute and style values) that are not
    finite or run to 25 digits and more, and svgs that do not parse."""
    out = []
    for m in re.finditer(r'\s[A-Za-z_:][-A-Za-z0-9_:.]*="([^"]*)"', page):
        v = html.unescape(m.group(1))
        for b in bad_texts(v, DATA_DIGITS):
            out.append(f"markup holds {b!r}: {m.group(0).strip()[:80]}")
    out += [f"an svg does not parse: {r}" for r in svgs_of(page) if isinstance(r, ET.ParseError)]
    return out


def canvas_faults():
    """{"method/argument/value": faults} of every canvas call with each of its
    numbers in turn at +-1e308."""
    out = {}
    for name, (nums, others) in canvas_calls().items():
        for arg in nums:
            for edge in CANVAS_EDGES:
                cv = korvanth.Canvas(*CANVAS_SIZE)
                try:
                    getattr(cv, name)(**others, **dict(nums, **{arg: edge}))
                except ValueError:
                    continue  # refused with its reason
                f = markup_faults(cv.build().html)
                if f:
                    out[f"{name}/{arg}/{edge:g}"] = sorted(set(f))
    return out


if __name__ == "__main__":
    print(json.dumps(faults_of_every_row(), indent=1, ensure_ascii=False))
