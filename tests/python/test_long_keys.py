"""A key with more entries than its page has room for stops at the page's
edge with one "+N more" entry: what it writes and what it counts make up
every name, and nothing it writes leaves the page."""
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit

NS = "{http://www.w3.org/2000/svg}"

# (family, variant, the payload fields whose names make up each key, in the
# order the page writes its keys)
CASES = [
    ("scatter", "symbols", ["categories"]),
    ("scatter", "dual_style", ["categories", "categories2"]),
    ("plot_web", "scatter", ["categories"]),
    ("pie", "waffle", ["labels"]),
    ("bubble", "split", ["categories"]),
]


def page_of(family, variant, items):
    call, payload = catalog_kit.demo_call(family, variant)
    payload = catalog_kit.grown(payload, items, distinct=True, spread=True)
    return payload, catalog_kit.render(call, payload)[0]


def svg_root(page):
    return ET.fromstring(re.search(r"<svg.*?</svg>", page, re.S).group(0))


@pytest.mark.parametrize("family,variant,fields", CASES, ids=[f"{f}/{v}" for f, v, _ in CASES])
def test_a_key_too_long_for_its_page_ends_with_more(family, variant, fields):
    payload, page = page_of(family, variant, 300)
    root = svg_root(page)
    width, height = float(root.get("width")), float(root.get("height"))
    texts = [e for e in root.iter(NS + "text") if e.get("x") is not None and e.get("y") is not None]
    words = [("".join(e.itertext())) for e in texts]
    more = [int(m.group(1)) for w in words for m in [re.fullmatch(r"\+(\d+) more", w)] if m]
    assert len(more) == len(fields)
    for field, left_out in zip(fields, more):
        names = list(dict.fromkeys(str(v) for v in payload[field]))
        shown = [n for n in names if any(w == n or w.startswith(n + " (") for w in words)]
        # the entries written come first, the rest are counted
        assert shown == names[:len(shown)]
        assert len(shown) + left_out == len(names)
    for e in texts:
        assert 0 <= float(e.get("x")) <= width and 0 <= float(e.get("y")) <= height, "".join(e.itertext())


@pytest.mark.parametrize("family,variant,fields", CASES, ids=[f"{f}/{v}" for f, v, _ in CASES])
def test_a_key_that_fits_writes_every_name_and_no_more(family, variant, fields):
    payload, page = page_of(family, variant, 3)
    words = ["".join(e.itertext()) for e in svg_root(page).iter(NS + "text")]
    assert not any(re.fullmatch(r"\+\d+ more", w) for w in words)
    for field in fields:
        for name in dict.fromkeys(str(v) for v in payload[field]):
            assert any(w == name or w.startswith(name + " (") for w in words), name
