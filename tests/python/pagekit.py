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
