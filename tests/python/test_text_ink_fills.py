"""Texts over translucent fills read on what the reader sees there: the
composite of every fill that holds the text's centre, laid in drawn order
over the page. No translucent fill is drawn over a text (it would dim the
text with its ground), and the text reads at 3:1 on that composite. Polar
ring scales under several series, names of overlapping circles, thermometer
names on their bulb, heatmap values on their cell and Venn counts on their
own region; the volume panel's period names lie below its bars."""
import re

import pytest

from catalog_kit import demo_call, render
from pagekit import NS, svg_of
from test_text_ink import arc_points, contrast, inside, over, rgb, text_box

DARK = "#111827"


# --- what is drawn, and what holds a point --------------------------------------

def subpaths(d):
    """The closed outlines of a path of M, L, A and Z commands (arcs as points)."""
    tokens = re.findall(r"[MLAZ]|-?\d+(?:\.\d+)?(?:e[-+]?\d+)?", d)
    outlines, cur, i, cmd = [], [], 0, None
    while i < len(tokens):
        t = tokens[i]
        if t in "MLAZ":
            cmd, i = t, i + 1
            if cmd == "Z":
                outlines.append(cur)
                cur = []
            elif cmd == "M" and cur:
                outlines.append(cur)
                cur = []
            continue
        if cmd == "A":
            r, _, _, large, sweep, x1, y1 = (float(v) for v in tokens[i:i + 7])
            cur += arc_points(*cur[-1], r, int(large), int(sweep), x1, y1, steps=32)
            i += 7
        else:
            cur.append((float(tokens[i]), float(tokens[i + 1])))
            i += 2
    if cur:
        outlines.append(cur)
    return outlines


def holder(e):
    """A test of whether the shape e covers a point, or None."""
    tag = e.tag[len(NS):]
    if tag == "circle":
        cx, cy, r = (float(e.get(k)) for k in ("cx", "cy", "r"))
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if tag == "rect" and e.get("width") and not e.get("width").endswith("%"):
        x0, y0, w, h = (float(e.get(k, 0)) for k in ("x", "y", "width", "height"))
        return lambda x, y: x0 <= x <= x0 + w and y0 <= y <= y0 + h
    if tag == "polygon":
        nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", e.get("points"))]
        outline = list(zip(nums[0::2], nums[1::2]))
        return lambda x, y: inside(outline, x, y)
    if tag == "path" and e.get("d"):
        outlines = subpaths(e.get("d"))
        return lambda x, y: sum(inside(o, x, y) for o in outlines) % 2 == 1
    return None


def gradient_paints(root):
    """Gradient ids and their stops' mean colour and opacity (as the eye
    takes a gradient behind a small text)."""
    out = {}
    for g in list(root.iter(NS + "radialGradient")) + list(root.iter(NS + "linearGradient")):
        stops = g.findall(NS + "stop")
        if stops:
            cs = [rgb(s.get("stop-color")) for s in stops]
            ops = [float(s.get("stop-opacity", 1)) for s in stops]
            out[g.get("id")] = (tuple(sum(c[k] for c in cs) / len(cs) for k in range(3)), sum(ops) / len(ops))
    return out


def drawn(root):
    """Visible elements in drawing order, with the opacity their groups add."""
    def walk(node, alpha):
        for e in node:
            if e.tag in (NS + "defs", NS + "mask", NS + "clipPath") or "display:none" in (e.get("style") or ""):
                continue
            a = alpha * float(e.get("opacity", 1))
            yield e, a
            yield from walk(e, a)
    yield from walk(root, 1.0)


def layers_and_texts(page):
    """[(kind, element, ...)] in drawn order: ("fill", e, holds, colour,
    opacity) for every shape with a colour fill, ("text", e) for every text."""
    root = svg_of(page)
    paints = gradient_paints(root)
    circles = [e for e in root.iter(NS + "circle") if e.get("data-idx") is not None and not e.get("mask")]
    out = []
    for e, alpha in drawn(root):
        if e.tag == NS + "text":
            if (e.text or "").strip():
                out.append(("text", e))
            continue
        holds = holder(e)
        fill = e.get("fill") or ""
        m = re.fullmatch(r"url\(#([^)]*)\)", fill)
        colour, opacity = paints.get(m.group(1), (None, 0)) if m else (rgb(fill), 1.0)
        if not holds or not colour:
            continue
        if e.get("mask"):
            # a circle masked to what no other circle of the chart covers
            own, others = holds, [holder(c) for c in circles if c.get("cx") != e.get("cx") or c.get("cy") != e.get("cy")]
            holds = lambda x, y, own=own, others=others: own(x, y) and not any(h(x, y) for h in others)
        out.append(("fill", e, holds, colour, opacity * alpha * float(e.get("fill-opacity", 1))))
    return out


def centre(t):
    l, top, r, b = text_box(t, em=0.5)
    return (l + r) / 2, (top + b) / 2


def seen_under(items, x, y, page_rgb):
    seen = page_rgb
    for item in items:
        if item[0] == "fill" and item[2](x, y):
            seen = tuple(round(v) for v in over(item[3], item[4], seen))
    return seen


# Demo rows whose texts lie over several translucent fills, or over a mark
# drawn after them in the earlier pages.
ROWS = [("radar", v) for v in ("basic", "filled", "stacked", "polar_bar", "band")] + [
    ("stackplot", "radial"), ("circle_pack", "flat"), ("circle_pack", "bubble"), ("bullet", "thermo"),
    ("venn", "exclusive"), ("heatmap", "confusion")]


def faults(page, background):
    """(texts on fills, texts a translucent fill is drawn over, texts under
    3:1 on the composite under them)."""
    items = layers_and_texts(page)
    page_rgb = rgb(background)
    on_fills, dimmed, poor = 0, [], []
    for k, item in enumerate(items):
        if item[0] != "text" or item[1].get("class") == "zk-ttl":
            continue
        t = item[1]
        ink = rgb(t.get("fill"))
        if not ink:
            continue
        x, y = centre(t)
        later = [i for i in items[k + 1:] if i[0] == "fill" and i[2](x, y) and i[4] < 0.999]
        if later:
            dimmed.append((t.text, "#%02x%02x%02x" % later[0][3]))
        behind = seen_under(items, x, y, page_rgb)
        if behind == page_rgb:
            continue  # the page's own texts take their ink from the page's style
        on_fills += 1
        ratio = contrast(ink, behind)
        if ratio < 3.0:
            poor.append((t.text, t.get("fill"), "#%02x%02x%02x" % behind, round(ratio, 2)))
    return on_fills, dimmed, poor


@pytest.mark.parametrize("background", ["#ffffff", DARK])
@pytest.mark.parametrize("family,variant", ROWS, ids=[f"{f}-{v}" for f, v in ROWS])
def test_texts_over_fills_read_on_the_composite_under_them(family, variant, background):
    call, payload = demo_call(family, variant)
    extra = {} if background == "#ffffff" else {"background": background}
    on_fills, dimmed, poor = faults(render(call, dict(payload, **extra))[0], background)
    assert on_fills, "no text lies on a fill"
    assert not dimmed
    assert not poor


@pytest.mark.parametrize("which", ["earlier", "earlier2"])
def test_the_earlier_builds_read_on_the_composite_too(which):
    import json
    import earlier_kit
    # the rows of ROWS the earlier build's catalog has, as that build draws them
    out, err, rc = earlier_kit.run(
        "import json, catalog_kit\n"
        f"rows = {ROWS!r}\n"
        "have = set(catalog_kit.rows())\n"
        "pages = []\n"
        "for f, v in rows:\n"
        "    if (f, v) not in have: continue\n"
        "    call, payload = catalog_kit.demo_call(f, v)\n"
        f"    for bg in ('#ffffff', {DARK!r}):\n"
        "        extra = {} if bg == '#ffffff' else {'background': bg}\n"
        "        pages.append([f, v, bg, catalog_kit.render(call, dict(payload, **extra))[0]])\n"
        "print(json.dumps(pages))", which)
    assert rc == 0, err
    pages = json.loads(out)
    assert {(f, v) for f, v, _, _ in pages} >= {("radar", "filled"), ("circle_pack", "flat")}
    for family, variant, background, page in pages:
        _, dimmed, poor = faults(page, background)
        assert not dimmed and not poor, (family, variant, background, dimmed, poor)


@pytest.mark.parametrize("background", ["#ffffff", DARK])
def test_volume_panel_names_lie_below_its_bars(background):
    call, payload = demo_call("candlestick", "volume")
    extra = {} if background == "#ffffff" else {"background": background}
    root = svg_of(render(call, dict(payload, **extra))[0])
    bars = [e for e in root.iter(NS + "rect") if e.get("data-kv-Volume") is not None]
    names = [t for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert bars and names
    foot = max(float(b.get("y")) + float(b.get("height")) for b in bars)
    height = float(root.get("height"))
    for t in names:
        _, top, _, bottom = text_box(t)
        assert foot <= top and bottom <= height, (t.text, top, foot)
