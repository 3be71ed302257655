"""Texts read on what lies behind them: pie, funnel and horizontal bar texts
reach 3:1 against the page, the slice, the stage or the bar under them, on a
white page, on dark page backgrounds and under the dark theme; funnel texts
keep inside their stage or beside it, or end in an ellipsis with the whole
text on the card; nightingale values stand apart from their names; a funnel
says the stages it leaves out for want of a value; texts drawn in a muted
grey (keys, ring values, axis ranges, dial labels) read on the page, card or
mark behind them in every build; dial readouts, titles and rim names keep
apart, and ribbon bands clear of the axis texts."""
import math
import re

import pytest

from catalog_kit import render, variant_words
from pagekit import NS, svg_of, theme_colour_step

# Gapminder's 2007 populations of a few countries: names wider than the
# narrow stages, and the palette's light colours among the slices.
COUNTRIES = ["China", "India", "United States", "Indonesia", "Brazil", "Pakistan", "Bangladesh", "Korea, Rep."]
POPS = [1318683096, 1110396331, 301139947, 223547000, 190010647, 169270617, 150448339, 49044790]

PIE = {"title": "Population", "labels": COUNTRIES, "values": POPS}
FUNNEL = {"title": "Population", "labels": COUNTRIES, "values": POPS}
COMPARE = {"series": [[345.2e6, 237.7e6, 950, 12], [5000, 2800, 1200, 250]], "series_names": ["Asia", "Europe"],
           "category_series": [COUNTRIES[:4], COUNTRIES[4:]]}
GROUPED = {"labels": COUNTRIES[:4], "series": [POPS[:4], [v / 3 for v in POPS[:4]]], "series_names": ["2007", "1952"]}

CASES = [("pie", dict(PIE, variant=v)) for v in
         ("basic", "donut", "exploded", "semi", "kpi", "pattern", "nightingale", "waffle")] + [
    ("pie", dict(PIE, labeled=True)),
    ("pie", dict(PIE, variant="nested", secondary_values=[3, 2], secondary_labels=["a", "b"])),
    ("pie", dict(PIE, variant="subplots", series=[POPS[:4], POPS[4:]], subplot_titles=["A", "B"])),
] + [("funnel", dict(FUNNEL, variant=v)) for v in
     ("basic", "stepped", "rounded", "chevron", "pyramid", "inverted", "conversion")] + [
    ("funnel", dict(COMPARE, variant="compare")),
    ("funnel", dict(GROUPED, variant="grouped")),
    ("hbar", {"labels": COUNTRIES, "values": POPS}),
    ("build_bar_chart", {"labels": COUNTRIES, "values": POPS, "show_text": True}),
    ("bar", {"variant": "marimekko", "labels": COUNTRIES[:4], "series": [POPS[:4], POPS[4:]],
             "series_names": ["a", "b"], "show_values": True}),
    # leaf names in their cluster's colour (a light green among them)
    ("dendrogram", {"variant": "radial", "labels": COUNTRIES, "k": 3,
                    "matrix": [[math.log10(p), i % 3] for i, p in enumerate(POPS)]}),
]
BACKGROUNDS = [("white", {}), ("#111827", {"background": "#111827"}), ("#0f172a", {"background": "#0f172a"}),
               ("dark theme", {"theme": "dark"})]


# --- colours ------------------------------------------------------------------

def rgb(text):
    text = (text or "").strip().lower()
    if text == "white":
        return (255, 255, 255)
    m = re.fullmatch(r"#([0-9a-f]{3}|[0-9a-f]{6})", text)
    if not m:
        return None
    h = m.group(1)
    if len(h) == 3:
        h = "".join(c * 2 for c in h)
    return tuple(int(h[k:k + 2], 16) for k in (0, 2, 4))


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def over(fill, opacity, under):
    return tuple(round(opacity * f + (1 - opacity) * u) for f, u in zip(fill, under))


# --- geometry -----------------------------------------------------------------

def arc_points(x0, y0, r, large, sweep, x1, y1, steps=24):
    """Points along an SVG circular arc from (x0, y0) to (x1, y1)."""
    dx, dy = (x1 - x0) / 2, (y1 - y0) / 2
    d = math.hypot(dx, dy)
    if r <= 0 or d == 0:
        return [(x1, y1)]
    r = max(r, d)
    h = math.sqrt(max(r * r - d * d, 0))
    sign = 1 if large != sweep else -1
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2
    cx, cy = mx - sign * h * dy / d, my + sign * h * dx / d
    a0, a1 = math.atan2(y0 - cy, x0 - cx), math.atan2(y1 - cy, x1 - cx)
    da = a1 - a0
    if sweep and da < 0:
        da += 2 * math.pi
    if not sweep and da > 0:
        da -= 2 * math.pi
    return [(cx + r * math.cos(a0 + da * k / steps), cy + r * math.sin(a0 + da * k / steps)) for k in range(1, steps + 1)]


def path_polygon(d):
    """A path of M, L, Q, A and Z commands as one polygon."""
    tokens = re.findall(r"[MLQAZ]|-?\d+(?:\.\d+)?(?:e[-+]?\d+)?", d)
    pts, i, cmd = [], 0, None
    while i < len(tokens):
        if tokens[i] in "MLQAZ":
            cmd = tokens[i]
            i += 1
            if cmd == "Z":
                continue
        nums = lambda k: [float(t) for t in tokens[i:i + k]]
        if cmd in ("M", "L"):
            pts.append(tuple(nums(2)))
            i += 2
        elif cmd == "Q":
            q = nums(4)
            pts += [(q[0], q[1]), (q[2], q[3])]
            i += 4
        elif cmd == "A":
            a = nums(7)
            pts += arc_points(*pts[-1], a[0], int(a[3]), int(a[4]), a[5], a[6])
            i += 7
        else:
            i += 1
    return pts


def inside(poly, x, y):
    hit = False
    for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def shape_of(e):
    tag = e.tag[len(NS):]
    if tag == "rect" and e.get("width") and not e.get("width").endswith("%"):
        x, y, w, h = (float(e.get(k, 0)) for k in ("x", "y", "width", "height"))
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    if tag == "path" and e.get("d"):
        return path_polygon(e.get("d"))
    return None


def font_px(t):
    m = re.search(r"font-size:([\d.]+)px", t.get("style") or "")
    if m:
        return float(m.group(1))
    return float(t.get("font-size") or 11)


def text_box(t, em=0.55):
    """An estimate of a text's box: (left, top, right, bottom)."""
    size = font_px(t)
    w = em * size * len(t.text or "")
    x, y = float(t.get("x")), float(t.get("y"))
    anchor = t.get("text-anchor") or "start"
    left = x - w / 2 if anchor == "middle" else x - w if anchor == "end" else x
    top = y - size / 2 if t.get("dominant-baseline") == "central" else y - 0.75 * size
    return left, top, left + w, top + size


def hidden(e):
    return "display:none" in (e.get("style") or "").replace(" ", "")


def walk(root):
    """Visible elements in drawing order."""
    for e in root:
        if hidden(e) or e.tag == NS + "defs":
            continue
        yield e
        yield from walk(e)


def texts_and_behind(page, background):
    """(text, ink, what lies behind its middle) for every visible text but the
    title and the grid's scale texts."""
    root = svg_of(page)
    page_rgb = rgb(background) or (255, 255, 255)
    # the theme draws bars with its bar filter, other data marks with its shape filter
    step = {True: theme_colour_step(page, bar=True), False: theme_colour_step(page, bar=False)}
    patterns = {p.get("id"): rgb(p.find(NS + "rect").get("fill")) for p in root.iter(NS + "pattern")}
    shapes, out = [], []
    for e in walk(root):
        if e.tag == NS + "text":
            if not (e.text or "").strip() or e.get("class") in ("zk-ttl", "zk-gl"):
                continue
            l, t, r, b = text_box(e)
            cx, cy = (l + r) / 2, (t + b) / 2
            behind = page_rgb
            for poly, colour in shapes:
                if inside(poly, cx, cy):
                    behind = colour
            out.append((e, rgb(e.get("fill")), behind))
            continue
        poly = shape_of(e)
        fill = e.get("fill") or ""
        m = re.fullmatch(r"url\(#([^)]*)\)", fill)
        colour = patterns.get(m.group(1)) if m else rgb(fill)
        if poly and colour:
            opacity = float(e.get("opacity", 1)) * float(e.get("fill-opacity", 1))
            lit = step[e.tag == NS + "rect"](colour) if e.get("data-idx") is not None else colour
            shapes.append((poly, over(lit, opacity, page_rgb)))
    return out


@pytest.mark.parametrize("background,extra", BACKGROUNDS, ids=[b for b, _ in BACKGROUNDS])
@pytest.mark.parametrize("call,payload", CASES,
                         ids=[f"{c}-{p.get('variant', 'labeled' if p.get('labeled') else 'basic')}" for c, p in CASES])
def test_texts_read_on_what_lies_behind_them(call, payload, background, extra):
    if call == "bar" and "theme" in extra:
        pytest.skip("the dark theme draws the bar family with its own renderer, not this variant")
    page, _ = render(call, dict(payload, **extra))
    found = texts_and_behind(page, background if background.startswith("#") else "#ffffff")
    if call not in ("pie", "funnel", "dendrogram"):
        # the bars' value texts: those on a bar, and those beside one
        page_rgb = rgb(background) or (255, 255, 255)
        found = [f for f in found if f[0].get("class") == "zk-val" or f[2] != page_rgb]
    assert found
    poor = [(e.text, e.get("fill"), "#%02x%02x%02x" % behind, round(contrast(ink, behind), 2))
            for e, ink, behind in found if ink and contrast(ink, behind) < 2.95]
    assert not poor


# --- funnel texts in their stage, beside it, or cut ---------------------------

STAGE_NAMES = [("basic", FUNNEL), ("stepped", FUNNEL), ("rounded", FUNNEL), ("chevron", FUNNEL),
               ("pyramid", FUNNEL), ("inverted", FUNNEL), ("conversion", FUNNEL), ("compare", COMPARE),
               ("grouped", GROUPED)]


def stage_shapes(root):
    return [(e, shape_of(e)) for e in root.iter() if e.get("data-idx") is not None]


@pytest.mark.parametrize("variant,payload", STAGE_NAMES, ids=[v for v, _ in STAGE_NAMES])
def test_funnel_texts_keep_in_or_beside_their_stage(variant, payload):
    page, _ = render("funnel", dict(payload, variant=variant, width=520))
    root = svg_of(page)
    width = float(root.get("width"))
    stages = stage_shapes(root)
    whole = set(COUNTRIES)
    cards = {e.get("data-kv-Stage") or e.get("data-lbl") for e, _ in stages}
    names = [t for t in root.iter(NS + "text") if t.text and t.text.rstrip("\u2026") and
             any(n.startswith(t.text.rstrip("\u2026")) for n in whole) and t.get("font-size") != "12"]
    assert names
    for t in names:
        # whole, or a start of the name marked as cut, and the card holds it whole
        assert t.text in whole or (t.text.endswith("\u2026") and
                                   any(n.startswith(t.text[:-1]) and n in cards for n in whole)), t.text
        l, top, r, b = text_box(t)
        assert 0 <= l and r <= width, t.text
        corners = [(l, top + 2), (r, top + 2), (l, b - 2), (r, b - 2)]
        holders = [poly for _, poly in stages if any(inside(poly, x, y) for x, y in corners)]
        # inside one stage with all its corners, or clear of every stage
        assert not holders or (len(holders) == 1 and all(inside(holders[0], x, y) for x, y in corners)), t.text
    if variant == "compare":
        # the values of the narrow stages stand beside them, whole
        values = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-val"]
        assert "12 \u00b7 0.0%" in values and "250 \u00b7 5.0%" in values
        infos = [e.get("data-kv-Info") for e, _ in stages]
        assert set(values) <= set(infos)


def test_nightingale_values_stand_apart_from_their_names():
    for values in (POPS, POPS[::-1], [1, 1, 1, 1, 1, 1, 1, 1]):
        root = svg_of(render("pie", dict(PIE, values=values, variant="nightingale"))[0])
        texts = [t for t in root.iter(NS + "text") if t.get("class") != "zk-gl" and t.get("y")]
        names = [t for t in texts if t.get("class") != "zk-val" and t.get("font-size") == "11"]
        shown = [t for t in texts if t.get("class") == "zk-val"]
        assert len(names) == 8 and shown
        for v in shown:
            a = text_box(v)
            for n in names:
                b = text_box(n)
                assert a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1], (v.text, n.text)


# --- stages without a value are said ------------------------------------------

NAN = float("nan")


STAGE_RULE = " left out: a stage's width is its value"


@pytest.mark.parametrize("payload,named", [
    ({"labels": list("abcde"), "values": [5, NAN, 3, None, 1]}, ["values 'b' (NaN), 'd' (NaN)"]),
    ({"labels": list("abcde"), "values": [5, NAN, 3, -2, 1], "variant": "stepped"}, ["value 'b' (NaN)"]),
    # a compared funnel's stages are named by their own series' names
    ({"series": [[5, NAN, 1], [4, 3, None]], "category_series": [list("abc"), list("pqr")], "variant": "compare"},
     ["value 'b' (NaN)", "value 'r' (NaN)"]),
    ({"labels": list("abc"), "series": [[5, NAN, 1], [4, 3, 2]], "variant": "grouped"}, ["value 'b' (NaN)"]),
    ({"labels": list("abc"), "values": [5, 4, 1]}, []),
])
def test_funnel_names_the_stages_left_out_for_want_of_a_value(payload, named):
    page, err = render("funnel", payload)
    assert "<svg" in page
    said = [line for line in err.splitlines() if "missing value" in line]
    assert said == [f"korvanth: funnel: missing {n}{STAGE_RULE}" for n in named]
    # a negative stage keeps its own line
    assert ("-2" in str(payload)) == any("0 or more" in line and "missing" not in line for line in err.splitlines())


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_builds_take_text_ink_from_what_lies_behind(which):
    import json
    import earlier_kit
    cases = [(c, dict(p, **extra), bg) for c, p in CASES if c in ("pie", "funnel")
             for bg, extra in BACKGROUNDS if bg != "dark theme"]
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        f"cases = json.loads({json.dumps([[c, p] for c, p, _ in cases])!r})\n"
        "print(json.dumps([korvanth._korv_call(c, json.dumps(p)) for c, p in cases]))", which)
    assert rc == 0, err
    for (call, payload, background), page in zip(cases, json.loads(out), strict=True):
        found = texts_and_behind(page, background if background.startswith("#") else "#ffffff")
        assert found, (call, payload.get("variant"))
        poor = [(e.text, e.get("fill")) for e, ink, behind in found if ink and contrast(ink, behind) < 2.95]
        assert not poor, (call, payload.get("variant"), background)


# --- names on tiles, cells, segments and circles -------------------------------

def circle_polygon(e, steps=24):
    cx, cy, r = (float(e.get(k)) for k in ("cx", "cy", "r"))
    return [(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def named_texts_and_behind(page, background):
    """texts_and_behind, with circles among the shapes, what lies behind a
    text the shapes holding its middle laid in drawn order over the page (as
    overlapping translucent circles show), and each text's own opacity taken
    into its ink."""
    root = svg_of(page)
    page_rgb = rgb(background) or (255, 255, 255)
    shapes, out = [], []
    for e in walk(root):
        if e.tag == NS + "text":
            if not (e.text or "").strip() or e.get("class") in ("zk-ttl", "zk-gl"):
                continue
            l, t, r, b = text_box(e)
            behind = page_rgb
            for poly, colour, opacity in shapes:
                if inside(poly, (l + r) / 2, (t + b) / 2):
                    behind = over(colour, opacity, behind)
            fill, alpha = e.get("fill") or "", float(e.get("opacity", 1))
            m = re.fullmatch(r"rgba\((\d+),(\d+),(\d+),([\d.]+)\)", fill.replace(" ", ""))
            ink = tuple(int(m.group(k)) for k in (1, 2, 3)) if m else rgb(fill)
            if m:
                alpha *= float(m.group(4))
            if ink:
                out.append((e, over(ink, alpha, behind), behind))
            continue
        poly = circle_polygon(e) if e.tag == NS + "circle" else shape_of(e)
        colour = rgb(e.get("fill") or "")
        if poly and colour:
            shapes.append((poly, colour, float(e.get("opacity", 1)) * float(e.get("fill-opacity", 1))))
    return out


# Gapminder's 2007 populations (millions) of a few countries by continent:
# the default palette's light greens and oranges among the tiles.
NATIONS = ["Nigeria", "Egypt", "Ethiopia", "South Africa", "China", "India", "Japan", "Indonesia", "Germany",
           "France", "Brazil", "Mexico"]
CONTINENTS = ["Africa"] * 4 + ["Asia"] * 4 + ["Europe"] * 2 + ["Americas"] * 2
MILLIONS = [135.0, 80.3, 76.5, 43.9, 1318.7, 1110.4, 127.5, 223.5, 82.4, 61.1, 190.0, 108.7]
NATIONS_GROUPED = {"title": "Population", "labels": NATIONS, "parents": CONTINENTS, "values": MILLIONS,
                   "show_text": True}
_PARTS = list(dict.fromkeys(CONTINENTS))
TREE = {"title": "Population", "labels": ["World"] + _PARTS + NATIONS,
        "parents": [""] + ["World"] * len(_PARTS) + CONTINENTS, "values": [0] * (1 + len(_PARTS)) + MILLIONS,
        "show_text": True}
TIPS = {"title": "Tips", "axes": ["time", "day", "sex"],
        "category_series": [["Lunch", "Thu", "Female"], ["Dinner", "Sun", "Male"], ["Dinner", "Sat", "Male"],
                            ["Lunch", "Fri", "Female"], ["Dinner", "Sun", "Female"], ["Dinner", "Sat", "Male"]]}
NAMED = ([("treemap", dict(NATIONS_GROUPED, variant=v)) for v in
          ("basic", "flat", "gapped", "mono", "nested", "trend", "outlined", "heat")] +
         [("icicle", dict(TREE, variant=v)) for v in ("basic", "gapped", "horizontal", "radial", "rank")] +
         [("sunburst", dict(TREE, variant=v)) for v in ("basic", "donut", "gapped", "mono", "depth_fade")] +
         [("circle_pack", dict(TREE, variant=v)) for v in ("basic", "flat", "bubble", "leaf_focus")] +
         [("parcats", dict(TIPS, variant=v)) for v in ("basic", "highlight")])


@pytest.mark.parametrize("background", ["#ffffff", "#111827"])
@pytest.mark.parametrize("call,payload", NAMED, ids=[f"{c}-{p.get('variant', 'basic')}" for c, p in NAMED])
def test_names_on_fills_read_at_three_to_one(call, payload, background):
    extra = {} if background == "#ffffff" else {"background": background}
    page, _ = render(call, dict(payload, **extra))
    on_shapes = [f for f in named_texts_and_behind(page, background) if f[2] != rgb(background)]
    assert on_shapes, "no text lies on a shape"
    poor = [(e.text, e.get("fill"), "#%02x%02x%02x" % behind, round(contrast(ink, behind), 2))
            for e, ink, behind in on_shapes if contrast(ink, behind) < 2.95]
    assert not poor


# --- texts in a muted grey on the page, a card or a mark -------------------------

def all_texts_and_behind(page, background):
    """named_texts_and_behind for every visible text, the grid's and the
    title's too."""
    root = svg_of(page)
    page_rgb = rgb(background) or (255, 255, 255)
    shapes, out = [], []
    for e in walk(root):
        if e.tag == NS + "text":
            if not (e.text or "").strip():
                continue
            l, t, r, b = text_box(e)
            behind = page_rgb
            for poly, colour in shapes:
                if inside(poly, (l + r) / 2, (t + b) / 2):
                    behind = colour
            ink = rgb(e.get("fill") or "")
            if ink:
                out.append((e, ink, behind))
            continue
        poly = circle_polygon(e) if e.tag == NS + "circle" else shape_of(e)
        colour = rgb(e.get("fill") or "")
        if poly and colour:
            opacity = float(e.get("opacity", 1)) * float(e.get("fill-opacity", 1))
            shapes.append((poly, over(colour, opacity, page_rgb)))
    return out


def small(px):
    return lambda t: t.get("font-size") == px


def words(*ws):
    return lambda t: (t.text or "").strip() in ws


MIXED = {"labels": ["North", "South", "East", "West", "Central", "Coast"], "values": [42, 31.5, -12, 27.25, 18, 36]}
AXES = {"axes": ["Speed", "Power", "Range", "Cost"], "series": [[40, 90, 70, 30], [80, 50, 40, 75], [60, 70, 90, 50]],
        "series_names": ["Alpha", "Beta", "Gamma"]}
POINTS = {"x": [1, 2, 3, 4, 5, 6], "y": [3, 5, 2, 7, 6, 8]}
# (call, payload, the texts drawn in a light grey of their own)
GREYS = [
    ("gauge", {"title": "Load", "value": 72.5, "variant": "arc270"}, words("0", "100")),
    ("gauge", {"title": "Load", "value": 72.5, "comparison": 80, "variant": "concentric"},
     lambda t: (t.text or "").startswith("vs ")),
    ("gauge", {"title": "Load", "value": 72.5, "variant": "radial"}, words("72.5%", "73%", "72%")),
    ("gauge", {"title": "Load", "value": 72, "history": [55, 58, 60, 72], "base_style": "tick", "variant": "sparkline"},
     words("HISTORY", "\u25b2 30.9%")),
    ("gauge", {"title": "Load", "value": 20, "history": [60, 40, 20], "variant": "sparkline"}, words("HISTORY", "\u25bc 66.7%")),
    ("lollipop", dict(MIXED, title="Sales", variant="circular"), small("8")),
    ("bar", dict(MIXED, title="Sales", variant="circular", gridlines=True), small("8")),
    ("bar", {"variant": "marimekko", "labels": list("abc"), "series": [[1, 2, 3], [3, 2, 1]], "widths": [1, 2, 3]},
     lambda t: (t.text or "").startswith("w=")),
    ("pie", {"labels": list("abcd"), "values": [4, 3, 2, 1], "variant": "nightingale", "gridlines": True},
     lambda t: t.get("class") == "zk-gl"),
    ("parallel", dict(AXES, variant="basic"), small("8")),
    ("parallel", dict(AXES, variant="ribbon"), small("8")),
    ("scatter", dict(POINTS, variant="sized", color_values=[12, 18, 9, 27, 22, 31]),
     lambda t: t.get("font-size") in ("10", "11") and t.get("class") is None),
    ("scatter", dict(POINTS, variant="symbols", categories=list("ABCABC")), small("11")),
    ("scatter", {"x": [1, 2, 3], "series": [[1, 2, 3], [3, 2, 1]], "series_names": ["North", "South"],
                 "variant": "wide_form"}, words("North", "South")),
    ("scatter", dict(POINTS, variant="dual_style", categories=list("ABABAB"), categories2=list("xxyyzz")),
     words("HUE", "STYLE", "x", "y", "z")),
    ("bubble", dict(POINTS, sizes=[20, -40, 15, -55, 30, -45], variant="negative"), words("positive", "negative")),
    ("hexbin", {"x": [1, 2, 2, 3, 3, 3, 4, 4, 5], "y": [1, 2, 2, 3, 3, 3, 4, 4, 5], "variant": "log_counts"},
     words("log scale")),
    ("sunburst", dict(TREE, variant="donut"), words("TOTAL")),
] + [
    # the row names in the margin, in every variant
    ("dumbbell", {"labels": MIXED["labels"], "start": [32, 41.5, 18, 27, 22.5, 35], "end": [48, 37, 29.5, 44, 22.5, 51],
                  "variant": v}, words(*MIXED["labels"]))
    for v in sorted(variant_words()["dumbbell"][1])
]


@pytest.mark.parametrize("background", ["#ffffff", "#111827"])
@pytest.mark.parametrize("call,payload,pick", GREYS, ids=[f"{c}-{p.get('variant', 'basic')}" for c, p, _ in GREYS])
def test_muted_texts_read_on_what_lies_behind_them(call, payload, pick, background):
    extra = {} if background == "#ffffff" else {"background": background}
    page, _ = render(call, dict(payload, **extra))
    found = [(e, ink, behind) for e, ink, behind in all_texts_and_behind(page, background) if pick(e)]
    assert found, "none of the muted texts is drawn"
    poor = [(e.text, e.get("fill"), "#%02x%02x%02x" % behind, round(contrast(ink, behind), 2))
            for e, ink, behind in found if contrast(ink, behind) < 2.95]
    assert not poor


# --- texts kept apart: dial readouts, titles over dials and rims, ribbon bands ---

def glyph_box(t):
    """The box of a text's glyphs at its own font size (no page rule)."""
    size = float(t.get("font-size") or 11)
    w = 0.55 * size * len((t.text or "").strip())
    x, y = float(t.get("x")), float(t.get("y"))
    anchor = t.get("text-anchor") or "start"
    left = x - w / 2 if anchor == "middle" else x - w if anchor == "end" else x
    return left, y - 0.72 * size, left + w, y + 0.22 * size


def apart(a, b):
    return a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]


def covered_pairs(root):
    texts = [t for t in root.iter(NS + "text") if (t.text or "").strip() and t.get("x") and t.get("y")]
    return [(p.text, q.text) for i, p in enumerate(texts) for q in texts[i + 1:]
            if not apart(glyph_box(p), glyph_box(q))]


SIZES = [(400, 300), (320, 240), (600, 420), (900, 480), (500, 700)]
APART = [
    ("gauge", {"title": "Load average", "value": 72.5, "label": "CPU", "variant": "radial"}),
    ("gauge", {"title": "Load average", "value": 72, "history": [55, 58, 60, 72], "base_style": "tick",
               "variant": "sparkline"}),
    ("gauge", {"title": "Load average", "value": 72, "history": [55, 58, 60, 72], "base_style": "radial",
               "variant": "sparkline"}),
    ("lollipop", dict(MIXED, title="Circular sales", variant="circular")),
]


@pytest.mark.parametrize("size", SIZES, ids=[f"{w}x{h}" for w, h in SIZES])
@pytest.mark.parametrize("call,payload", APART, ids=[f"{c}-{p['variant']}-{p.get('base_style', '')}" for c, p in APART])
def test_dial_and_rim_texts_keep_apart(call, payload, size):
    w, h = size
    root = svg_of(render(call, dict(payload, width=w, height=h))[0])
    assert not covered_pairs(root)


def band_spans(d):
    """The x and y extent of a ribbon band's path."""
    nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", d)]
    xs, ys = nums[0::2], nums[1::2]
    return min(xs), max(xs), min(ys), max(ys)


@pytest.mark.parametrize("series", [AXES["series"], [[0, 100, 0, 100], [100, 0, 100, 0]], [[5, 5, 5, 5]]])
def test_ribbon_bands_leave_the_axis_texts_clear(series):
    payload = dict(AXES, series=series, series_names=AXES["series_names"][:len(series)], variant="ribbon")
    root = svg_of(render("parallel", payload)[0])
    bands = [band_spans(p.get("d")) for p in root.iter(NS + "path") if p.get("data-series") is not None]
    assert bands
    axis_texts = [t for t in root.iter(NS + "text") if t.get("text-anchor") == "middle" and t.get("class") != "zk-ttl"]
    assert axis_texts
    for t in axis_texts:
        l, top, r, b = glyph_box(t)
        over_it = [s for s in bands if s[0] <= r and l <= s[1] and s[2] < b and top < s[3]]
        assert not over_it, t.text


# the earlier builds draw the same rules on their own pages
EARLIER_GREYS = [
    ("lollipop", dict(MIXED, title="Sales", variant="circular"), "words", ["North"]),
    ("gauge", {"title": "Load", "value": 72.5, "variant": "radial"}, "words", ["72%"]),
    ("gauge", {"title": "Load", "value": 72.5, "variant": "arc270"}, "words", ["0", "100"]),
    ("sunburst", dict(TREE, variant="donut"), "words", ["TOTAL"]),
    ("parallel", dict(AXES, variant="ribbon"), "size", ["8"]),
    ("bubble", dict(POINTS, sizes=[20, -40, 15, -55, 30, -45], variant="negative"), "words", ["positive", "negative"]),
    ("bubble", dict(POINTS, sizes=[1, 2, 3, 4, 5, 6], color_values=[12, 18, 9, 27, 22, 31], variant="gradient"),
     "right", ["46"]),
]


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_builds_ink_their_muted_texts_by_the_rule(which):
    import json
    import earlier_kit
    out, err, rc = earlier_kit.run(
        "import json, korvanth\n"
        f"cases = json.loads({json.dumps([[c, p] for c, p, _, _ in EARLIER_GREYS])!r})\n"
        "print(json.dumps([korvanth._korv_call(c, json.dumps(p)) for c, p in cases]))", which)
    assert rc == 0, err
    for (call, payload, how, keys), page in zip(EARLIER_GREYS, json.loads(out), strict=True):
        width = float(svg_of(page).get("width"))
        pick = {"words": lambda t: (t.text or "").strip() in keys, "size": lambda t: t.get("font-size") in keys,
                "right": lambda t: t.get("x") and width - float(t.get("x")) == float(keys[0])}[how]
        found = [(e, ink, behind) for e, ink, behind in all_texts_and_behind(page, "#ffffff") if pick(e)]
        assert found, (call, payload["variant"])
        # a halo drawn under the glyphs gives them their own ground
        poor = [(e.text, e.get("fill"), "#%02x%02x%02x" % behind) for e, ink, behind in found
                if contrast(ink, halo(e) or behind) < 2.95]
        assert not poor, (call, payload["variant"])
        assert not covered_pairs(svg_of(page)), (call, payload["variant"])


def halo(e):
    """The colour of the halo a text draws under its glyphs, or None."""
    if e.get("paint-order") != "stroke" or float(e.get("stroke-width") or 0) < 1.5:
        return None
    return rgb(e.get("stroke") or "")


# --- texts in their series' colour ---------------------------------------------

from catalog_kit import demo_call  # noqa: E402
from pagekit import hex_rgb, hued_fault, seen  # noqa: E402

PALETTE = ["#636efa", "#ef553b", "#00cc96", "#ab63fa", "#ffa15a", "#19d3f3", "#ff6692", "#b6e880", "#ff97ff",
           "#fecb52"]


def _texts(root):
    return [t for t in root.iter(NS + "text") if (t.text or "").strip()]


def _orbit_names(root, payload):
    names = [t for t in _texts(root) if t.get("font-size") == "9" and t.get("text-anchor") == "end"]
    return [(t, PALETTE[k], float(t.get("fill-opacity"))) for k, t in enumerate(names)]


def _office_groups(root, payload):
    groups = list(dict.fromkeys(payload["color_groups"]))
    own = ["#%06x" % c for c in payload["palette"]]
    return [(t, own[groups.index(t.text) % len(own)], 1.0) for t in _texts(root) if t.text in groups]


def _changes(root, payload):
    # a rise's green, a fall's red
    return [(t, "#10b981" if t.text[0] in "+0" else "#f43f5e", 1.0) for t in _texts(root)
            if t.get("font-weight") == "700" and t.text[0] in "+-0123456789"]


def _deltas(root, payload):
    return [(t, "#10b981" if t.text.startswith("\u2191") else "#dc2626", 1.0) for t in _texts(root)
            if t.text[0] in "\u2191\u2193"]


def _web_groups(root, payload):
    groups = list(dict.fromkeys(payload["categories"]))
    return [(t, PALETTE[groups.index(t.text)], 1.0) for t in _texts(root) if t.get("font-size") == "8.5"]


def _zones(root, payload):
    own = {"OPTIMAL": "#0891b2", "CRITIQUE": "#e11d48"}
    return [(t, own[t.text], 1.0) for t in _texts(root) if t.text in own]


def _words(root, payload):
    return [(t, PALETTE[payload["words"].index(t.text) % 10], 1.0) for t in _texts(root)
            if t.get("data-idx") is not None]


def _clusters(root, payload):
    names = payload["cluster_labels"]
    return [(t, PALETTE[names.index(t.text) % 10], 1.0) for t in _texts(root) if t.text in names]


def _after(root, keep):
    """(text, the element drawn just before it) for the texts `keep` takes."""
    order = [e for e in root.iter() if e.tag != NS + "tspan"]
    return [(e, order[k - 1]) for k, e in enumerate(order) if e.tag == NS + "text" and k and keep(e)]


def _leaves(root, payload):
    # a radial tree's leaf name follows its node, in its cluster's colour
    return [(t, n.get("fill"), 1.0) for t, n in _after(root, lambda t: t.get("font-size") == "9")
            if n.tag == NS + "circle"]


def _slice_labels(root, payload):
    # an exploded slice's share hangs at the end of its leader line
    return [(t, n.get("stroke"), 1.0) for t, n in _after(root, lambda t: t.get("class") == "zk-val")
            if n.tag == NS + "line"]


def _group_frames(root, payload):
    # a group's name on its frame, tinted with the group's colour
    return [(t, n.get("fill"), 1.0, float(n.get("fill-opacity")))
            for t, n in _after(root, lambda t: t.get("font-size") == "11" and t.get("font-weight") == "700")
            if n.tag == NS + "rect" and n.get("fill-opacity") == "0.10"]


SERIES_TEXTS = [
    ("dendrogram", "radial", _leaves), ("pie", "exploded", _slice_labels), ("treemap", "nested", _group_frames),
    ("orbita", "basic", _orbit_names), ("orbita", "trail", _orbit_names), ("lollipop", "office", _office_groups),
    ("slope", "diverging", _changes), ("waterfall", "delta", _deltas), ("plot_web", "radial", _web_groups),
    ("plot_web", "scatter", _zones), ("wordcloud", "basic", _words), ("wordcloud", "context", _words),
    ("wordcloud", "neuron", _words), ("wordcloud", "labelmap", _clusters),
]


# A text whose colour names its series (a year's orbit, a word, a group, the
# green of a rise) keeps that colour where it reads at 3:1 on the page, at
# its own opacity; where it does not, it takes that colour moved toward the
# dark title colour or white, never plain dark or white, so that it still
# names its series.
@pytest.mark.parametrize("background", ["#ffffff", "#111827", "#f1f5f9"])
@pytest.mark.parametrize("family,variant,pick", SERIES_TEXTS, ids=[f"{f}-{v}" for f, v, _ in SERIES_TEXTS])
def test_series_coloured_texts_keep_their_hue_and_read(family, variant, pick, background):
    call, payload = demo_call(family, variant)
    root = svg_of(render(call, dict(payload, background=background))[0])
    found = pick(root, payload)
    assert found
    page = hex_rgb(background)
    # (a fill of eight digits carries its own opacity)
    seen_alpha = lambda t, alpha: alpha * (int(t.get("fill")[7:9], 16) / 255 if len(t.get("fill")) == 9 else 1)
    # on the page, or on a tint of its own colour
    ground = lambda own, tint: seen(hex_rgb(own), tint[0], page) if tint else page
    faults = [(t.text, own, t.get("fill"),
               hued_fault(hex_rgb(own), hex_rgb(t.get("fill")), ground(own, tint), seen_alpha(t, alpha)))
              for t, own, alpha, *tint in found]
    assert [f for f in faults if f[3]] == []
    if family == "wordcloud" and variant == "neuron":
        # the outline under the glyphs parts them from their glowing node
        assert {(t.get("stroke"), t.get("paint-order")) for t, *_ in found} == {(background, "stroke")}
