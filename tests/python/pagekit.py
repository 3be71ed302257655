"""What the chart tests share: calling a chart, reading its page, and the
checks that every call name and variant word of a family draws one page."""
import json
import math
import re
import xml.etree.ElementTree as ET

import korvanth

NS = "{http://www.w3.org/2000/svg}"


def call_chart(name, payload):
    """A chart call with a payload given as a dict or as JSON text."""
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    """The page with its chart id masked, so two calls compare equal."""
    return re.sub(r"zkp\d+", "zkp#", page)


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def tags(root, tag):
    return list(root.iter(NS + tag))


def texts(root, cls=None):
    return [e.text for e in root.iter(NS + "text") if cls is None or e.get("class") == cls]


def assert_no_negative_sizes(root):
    """The svg root and every width, height and radius in it are 0 or more."""
    assert int(root.get("width")) >= 0 and int(root.get("height")) >= 0
    for e in root.iter():
        for a in ("width", "height", "r"):
            if e.get(a) is not None and not e.get(a).endswith("%"):
                assert float(e.get(a)) >= 0, (e.tag, a, e.get(a))


def prefixed_words(name):
    """The language-prefixed spellings of a variant word."""
    return ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]


def assert_names_draw_the_same(call, payload, target, aliases, listed=True):
    """Every alias draws the target's page; `listed`: the target is in the call list."""
    base = normalise(call(payload, target))
    for alias in aliases:
        assert normalise(call(payload, alias)) == base, alias
    if listed:
        assert target in korvanth._korv_list()


# --- the ink of texts in their series' colour ------------------------------------

DARK_TITLE, WHITE = (0x1a, 0x20, 0x2c), (255, 255, 255)


def hex_rgb(text):
    """(r, g, b) of a #rrggbb colour, its first six digits where it has eight."""
    return tuple(int(text[k:k + 2], 16) for k in (1, 3, 5))


def contrast(a, b):
    def lum(c):
        c = [v / 255 for v in c]
        c = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    x, y = lum(a), lum(b)
    return (max(x, y) + 0.05) / (min(x, y) + 0.05)


def seen(fill, opacity, under):
    return tuple(round(opacity * f + (1 - opacity) * u) for f, u in zip(fill, under))


def hued_fault(own, ink, behind, opacity=1.0):
    """Why `ink` is not the ink of a text in its series' colour `own` drawn at
    `opacity` over `behind` (None where it is): `own` itself where that reads
    at 3:1, else a colour on the way from `own` to the dark title colour or
    white (the one reading better on `behind`) that reads."""
    if contrast(seen(ink, opacity, behind), behind) < 3:
        return f"{ink} reads {contrast(seen(ink, opacity, behind), behind):.2f}:1"
    if contrast(seen(own, opacity, behind), behind) >= 3:
        return None if ink == own else f"{own} reads, yet {ink} is drawn"
    toward = DARK_TITLE if contrast(behind, DARK_TITLE) >= contrast(behind, WHITE) else WHITE
    way = {tuple((a * (255 - k) + b * k + 127) // 255 for a, b in zip(own, toward)) for k in range(1, 256)}
    return None if ink in way else f"{ink} is not on the way from {own} to {toward}"


def _saturate(c, s):
    m = [[0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s],
         [0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s],
         [0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s]]
    return [min(1, max(0, sum(r * x for r, x in zip(row, c)))) for row in m]


def theme_colour_step(page, bar):
    """What the page's theme does to the colour of its bars (or other data
    marks): the colour matrices of its filter, its grain where it darkens, and
    its lights on a flat surface and the mark style's saturate and brightness,
    read away from the mark's edges; a function of an (r, g, b) in 0..255."""
    style = re.search(r"<style>(\.zk-t-[^<]*)</style>", page)
    if not style:
        return lambda c: c
    rule = re.search(r"rect\[data-idx\]\{filter:url\(#([^)]*)\)([^!]*)!" if bar else
                     r"\[data-idx\][^{]*\{filter:url\(#([^)]*)\)([^!]*)!", style.group(1))
    fid, tail = rule.group(1), rule.group(2)
    body = re.search(r"<filter id='%s'[^>]*>(.*?)</filter>" % re.escape(fid), page).group(1)
    linear = "color-interpolation-filters='sRGB'" not in re.search(r"<filter id='%s'[^>]*>" % re.escape(fid), page).group(0)
    steps = []
    # the matrices of the colour step, up to the result the filter paints with
    # (on the mark itself, or on the mark as a noise warps it)
    for m in re.finditer(r"<feColorMatrix in='(SourceGraphic|g0|wm)' type='(\w+)' values='([^']*)' result='(\w+)'", body):
        steps.append((m.group(2), [float(x) for x in m.group(3).split()]))

    grain_multiplied = "<feBlend in='gn' in2='col' mode='multiply'" in body
    # the lights screened over the mark, falling on its flat middle
    lights = []
    for m in re.finditer(r"<feSpecularLighting[^>]*specularConstant='([^']*)' specularExponent='([^']*)' "
                         r"lighting-color='#(\w{6})'[^>]*><feDistantLight azimuth='([^']*)' elevation='([^']*)'", body):
        ks, ex, az, el = float(m.group(1)), float(m.group(2)), math.radians(float(m.group(4))), math.radians(float(m.group(5)))
        h = (math.cos(az) * math.cos(el), math.sin(az) * math.cos(el), math.sin(el) + 1)
        k = ks * (h[2] / math.hypot(*h)) ** ex
        lights.append([min(1, k * int(m.group(3)[i:i + 2], 16) / 255) for i in (0, 2, 4)])

    def lin(v):
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

    def srgb(v):
        return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055

    def run(c):
        v = [x / 255 for x in c]
        for kind, vals in steps:
            v = [lin(x) for x in v] if linear else v
            if kind == "saturate":
                v = _saturate(v, vals[0])
            else:
                v = [min(1, max(0, sum(vals[5 * i + k] * v[k] for k in range(3)) + vals[5 * i + 3] + vals[5 * i + 4]))
                     for i in range(3)]
            v = [srgb(x) for x in v] if linear else v
        if grain_multiplied:
            # a grain of mean 0.5 at half opacity multiplied over the mark
            v = [0.75 * x for x in v]
        for light in lights:
            v = [1 - (1 - x) * (1 - y) for x, y in zip(v, light)]
        for name, arg in re.findall(r"([a-z-]+)\(([^()]*)\)", tail):
            if name == "saturate":
                v = _saturate(v, float(arg))
            elif name == "brightness":
                v = [min(1, x * float(arg)) for x in v]
        return tuple(round(255 * x) for x in v)
    return run
