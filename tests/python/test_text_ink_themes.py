"""Texts on marks a theme recolours read on the marks as drawn: under every
theme word the catalog lists, a value text on a bar or bubble reaches 3:1
against the mark's colour once the page's own theme filter (its colour
matrices, its grain where it darkens) and mark style (its saturate and
brightness) have acted on it; a themed variant of several series keeps them."""
import json
import re

import pytest

import korvanth
from catalog_kit import demo_call, marks, render
from pagekit import NS, svg_of, theme_colour_step
from test_text_ink import contrast, rgb

THEMES = json.loads(korvanth._chart_themes_json())
WORDS = [t["key"] for t in THEMES["themes"] if t["key"] != THEMES["default"]]

# Gapminder's 2007 life expectancies of a few countries, the bars' values.
LIFE = [72.96, 64.7, 78.24, 70.65, 72.39, 65.48, 64.06, 78.62]
COUNTRIES = ["China", "India", "United States", "Indonesia", "Brazil", "Pakistan", "Bangladesh", "Korea"]
# The gallery's histogram of the deluxe theme: a count on each bar.
CASES = [
    ("histogram", {"title": "Life expectancy", "values": LIFE * 4 + [60, 61, 80, 81], "bins": 8, "show_counts": True}),
    ("bar", {"title": "Life expectancy", "labels": COUNTRIES, "values": LIFE, "show_values": True}),
    ("bar", {"title": "Life expectancy", "labels": COUNTRIES, "values": LIFE, "show_text": True}),
    ("bar", {"title": "Life expectancy", "variant": "marimekko", "labels": COUNTRIES[:4],
             "series": [LIFE[:4], LIFE[4:]], "series_names": ["1952", "2007"], "show_values": True}),
    ("build_bar_chart", {"title": "Life expectancy", "labels": COUNTRIES, "values": LIFE, "show_text": True}),
] + [
    # a step's value inside its bar's top, on bars drawn translucent
    ("waterfall", {"title": "Profit bridge", "variant": v, "labels": ["Revenue", "Services", "Costs", "Tax", "Net"],
                   "values": [420, 135, -260, -48, 0], "show_text": True})
    for v in ("arrowed", "delta")
]


def fill_of(page, rect):
    """A bar's colour: its fill, or the mean of its gradient's stops."""
    fill = rect.get("fill") or ""
    m = re.fullmatch(r"url\(#([^)]*)\)", fill)
    if not m:
        return rgb(fill)
    g = re.search(r'<linearGradient id="%s"[^>]*>(.*?)</linearGradient>' % re.escape(m.group(1)), page)
    stops = [rgb(s) for s in re.findall(r'stop-color="([^"]*)"', g.group(1))] if g else []
    return tuple(round(sum(s[k] for s in stops) / len(stops)) for k in range(3)) if stops else None


def opacity_of(rect):
    """A bar's fill opacity and opacity together."""
    return float(rect.get("fill-opacity", 1)) * float(rect.get("opacity", 1))


def texts_on_bars(page):
    """(text, ink, bar colour, bar opacity) of every value text whose anchor
    lies on a bar."""
    root = svg_of(page)
    bars = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]
    out = []
    for t in root.iter(NS + "text"):
        if not (t.text or "").strip():
            continue
        x, y = float(t.get("x", 0)), float(t.get("y", 0)) - 3
        for b in bars:
            bx, by, bw, bh = (float(b.get(k, 0)) for k in ("x", "y", "width", "height"))
            if bx <= x <= bx + bw and by <= y <= by + bh:
                out.append((t.text.strip(), rgb(t.get("fill")), fill_of(page, b), opacity_of(b)))
    return out


def over_white(c, opacity):
    """A colour drawn at `opacity` on the white page."""
    return tuple(round(opacity * v + (1 - opacity) * 255) for v in c)


@pytest.mark.parametrize("word", WORDS)
@pytest.mark.parametrize("call,payload", CASES, ids=[f"{c}-{p.get('variant', 'basic')}-{i}" for i, (c, p) in
                                                     enumerate(CASES)])
def test_value_texts_read_on_their_themed_bars(call, payload, word):
    page, _ = render(call, dict(payload, theme=word))
    assert "<svg" in page, "nothing drawn"
    seen = theme_colour_step(page, bar=True)
    found = texts_on_bars(page)
    assert found, "no value text on a bar"
    shown = [(text, ink, over_white(seen(bar), k)) for text, ink, bar, k in found if ink and bar]
    poor = [(text, "#%02x%02x%02x" % ink, "#%02x%02x%02x" % under, round(contrast(ink, under), 2))
            for text, ink, under in shown if contrast(ink, under) < 3]
    assert poor == []


# The catalog rows whose page the theme word changes beyond the shared restyle.
THEMED_ROWS = sorted((f, v) for f, vs in json.loads(korvanth._required_params_json()).items()
                     for v, names in vs.items() if "theme" in names)


@pytest.mark.parametrize("family,variant", THEMED_ROWS, ids=[f"{f}-{v}" for f, v in THEMED_ROWS])
def test_a_themed_row_keeps_its_marks(family, variant):
    call, payload = demo_call(family, variant)
    plain = marks(render(call, payload)[0])
    assert plain > 0
    lost = [w for w in WORDS if marks(render(call, dict(payload, theme=w))[0]) == 0]
    assert lost == []


def blend(c, alpha, under):
    return tuple(alpha * v + (1 - alpha) * u for v, u in zip(c, under))


# The drill-down sunburst's page script writes the names on its rings: each
# must read on its own ring, drawn at 0.88 on the page, as the theme shows it.
@pytest.mark.parametrize("word", [None] + WORDS)
def test_ring_names_read_on_their_themed_rings(word):
    call, payload = demo_call("sunburst", "zoomable")
    page, _ = render(call, dict(payload, **({"theme": word} if word else {})))
    cols = json.loads(re.search(r"COL=(\[[^\]]*\])", page).group(1))
    labs = json.loads(re.search(r"LAB=(\[[^\]]*\])", page).group(1))
    inks = re.search(r"var INK=(\[[^\]]*\])", page)
    if inks:
        inks = json.loads(inks.group(1).replace("'", '"'))
    else:
        one = re.search(r"fill:'([^']*)'(?:,'pointer-events':'none')?\}\);\s*t\.textContent", page).group(1)
        inks = [one] * len(cols)
    assert len(inks) == len(cols) == len(labs)
    seen = theme_colour_step(page, bar=False)
    poor = []
    for lab, col, ink in zip(labs, cols, inks):
        ring = blend(seen(rgb(col)), 0.88, (255, 255, 255))
        soft = re.fullmatch(r"rgba\(255,255,255,([\d.]+)\)", ink)
        drawn = blend((255, 255, 255), float(soft.group(1)), ring) if soft else rgb(ink)
        if contrast(drawn, ring) < 3:
            poor.append((lab, ink, "#%02x%02x%02x" % tuple(round(v) for v in ring), round(contrast(drawn, ring), 2)))
    assert poor == []
