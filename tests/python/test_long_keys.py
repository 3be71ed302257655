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


# Keys written entry by entry through the shared key column, (family,
# variant, the payload field that names the entries): this build writes
# every entry hidden, for the placement script that shows the key and stops
# it at the page's edge; the earlier build shows them as written, so its
# column stops above the page's foot with "+N more".
COLUMN_CASES = [
    ("boxplot", "basic", "labels"), ("boxplot", "grouped", "series_names"), ("histogram", "stacked", "color_groups"),
    ("line", "multi", "series_names"), ("parallel", "basic", "series_names"),
    ("radar", "basic", "series_names"), ("scatter", "categorical", "categories"),
    ("bubble", "categorical", "categories"), ("ridgeline", "basic", "categories"),
]
KEY_FACTS = """
import json, test_long_keys as t
print(json.dumps([t.key_facts(*c, n) for c in CASES for n in SIZES]))
"""


def _shows(entry, name):
    return entry == name or (entry.endswith("\u2026") and name.startswith(entry[:-1]))


def key_facts(family, variant, field, items):
    """(names in the field, in order; the entries of the page's key, each
    (its text, hidden); the "+N more" counts it shows; the texts it shows
    past the svg)."""
    import crowd_kit
    payload, page = page_of(family, variant, items)
    root = svg_root(page)
    entries = [("".join(t.itertext()), "display:none" in (g.get("style") or ""))
               for g in root.iter(NS + "g") if g.get("data-legend") for t in g.iter(NS + "text")]
    more = [int(m.group(1)) for t in crowd_kit.texts(page) for m in [re.fullmatch(r"\+(\d+) more", t.text)] if m]
    w, h = float(root.get("width")), float(root.get("height"))
    past = [t.text for t in crowd_kit.texts(page, keys=True)
            if min(x for x, _ in t.corners) < -2 or max(x for x, _ in t.corners) > w + 2
            or min(y for _, y in t.corners) < -2 or max(y for _, y in t.corners) > h + 2]
    return list(dict.fromkeys(str(v) for v in payload[field])), entries, more, past


SIZES = (3, 300, 3000)


@pytest.mark.parametrize("build", ["current", "earlier"])
def test_a_key_column_past_its_page_ends_with_more_where_it_shows(build):
    import earlier_kit
    facts = ([key_facts(*c, n) for c in COLUMN_CASES for n in SIZES] if build == "current" else
             earlier_kit.run_json(f"CASES = {COLUMN_CASES!r}\nSIZES = {SIZES!r}\n" + KEY_FACTS))
    cases = [(c, n) for c in COLUMN_CASES for n in SIZES]
    cut = []
    for ((family, variant, _), items), (names, entries, more, past) in zip(cases, facts, strict=True):
        row = f"{family}/{variant} at {items}"
        assert past == [], row
        texts = [e for e, _ in entries]
        # the first names in order (a key of one name is not written)
        assert len(texts) <= len(names) and (texts or len(names) < 2), row
        assert all(_shows(e, n) for e, n in zip(texts, names)), row
        assert all(hidden == (build == "current") for _, hidden in entries), row
        if build == "current" or len(texts) == len(names) or len(names) < 2:
            # the whole key, no count of its own
            assert len(texts) in (len(names), 0) and more == [], row
        else:
            assert more and len(texts) + more[0] == len(names), row
            cut.append(row)
    # the earlier build's columns past their page are the cases' point
    assert (cut != []) == (build == "earlier")
