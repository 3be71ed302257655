"""What the chart tests share: calling a chart, reading its page, and the
checks that every call name and variant word of a family draws one page."""
import json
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
