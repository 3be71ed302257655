"""A theme word gives each data mark its filter chain by a rule of its own,
and past a few hundred marks gives the chain once to each group of them
(a browser paints a filtered element in a pass of its own, every frame).
Catalog pages keep the rules of their marks; a grown page's groups hold
every mark the rules would match, in its order, and no text."""
import json
import re
from collections import Counter

import pytest

import korvanth
from catalog_kit import demo_call, grown, payload_with_variant, render, rows

THEMES = json.loads(korvanth._chart_themes_json())
WORDS = [t["key"] for t in THEMES["themes"] if t["key"] != THEMES["default"]]
THEMED_ROWS = {f"{f}/{v}" for f, vs in json.loads(korvanth._required_params_json()).items()
               for v, names in vs.items() if "theme" in names}

# The marks the theme's rules restyle, by the filter they take.
SHAPE_RULES = ["svg circle[data-idx]", "svg ellipse[data-idx]", "svg path[data-idx]", "svg polygon[data-idx]",
               "svg polyline[data-idx]", "svg circle[data-series]", "svg path[data-series]",
               "svg g[data-series] polygon", "svg g[data-series] path", "svg g[data-series] circle"]
STYLE = re.compile(r"</title><style>(\.zk-t-([a-z]+) [^<]*)</style>")
GROUP = '<g class="zk-tf'
# The rule of a page that draws its marks still: a grouped page's marks move
# on no layer of their own, so that the compositor does not run the group's
# filter again on every frame.
STILL = "[data-idx]{animation:none!important;transition:none!important}"


def per_mark_rules(name, shape, bar, tail, swatch):
    """The rules that give every mark its own chain, and a key's swatch that of
    its marks."""
    t = f".zk-t-{name}"
    return (",".join(f"{t} {s}" for s in SHAPE_RULES) + f"{{filter:url(#{shape}) {tail}!important}}"
            f"{t} svg rect[data-idx]{{filter:url(#{bar}) {tail}!important}}"
            f"{t} svg .zk-leg-sw,{t} svg g[data-legend] rect{{filter:url(#{swatch}) {tail}!important}}")


def theme_rules(page):
    """(name, rules) of the page's theme style, None where it has none."""
    m = STYLE.search(page)
    return (m.group(2), m.group(1)) if m else None


def catalog_pages():
    for f, v in rows():
        call, payload = demo_call(f, v)
        for word in WORDS:
            for bg in ([None, "#111827"] if f"{f}/{v}" in THEMED_ROWS else [None]):
                yield f"{f}/{v} {word} {bg or 'light'}", call, dict(payload, theme=word, **({"background": bg} if bg else {}))


# Catalog families whose example marks paint the plot many times over, so that
# the heavier words give their filters to the groups, and why. What a region
# holds past its svg is not painted: lines and areas across the plot beside
# small points paint the plot once a line.
GROUPED_FAMILIES = {"parallel": "each line crosses the whole plot: a few dozen of them paint it many times",
                    "heatmap": "its bubble variant's bubbles, large and small, cover the plot"}
# Links and ribbons (marks of their own, with cards) cross the plot beside small nodes.
LINKS = "links or ribbons across the plot beside small nodes: their regions hold the plot many times over"
GROUPED_FAMILIES.update({"arc_diagram": LINKS, "chord": LINKS, "hive": LINKS})
# Rows of other families that do the same, and why.
GROUPED_ROWS = {"bubble/categorical": "the prism word rings each keyed bubble out to four times its radius: "
                                      "seven rings hold the plot over"}


def test_catalog_pages_keep_a_rule_a_mark():
    """Every catalog row under every theme word (the rows that read the word on
    a dark page too): the marks keep their own rules, the page no group of
    the theme's, and a dark page's ink script its plain form; but the rows
    of the families that paint the plot many times over, grouped under some
    words (and the others never), where their marks draw still."""
    wrong, grouped = [], set()
    for key, call, payload in catalog_pages():
        row = key.split(" ")[0]
        owner = row if row in GROUPED_ROWS else key.split("/")[0]
        page = render(call, payload)[0]
        moves = STILL not in render(call, dict(payload, theme="light"))[0]
        if GROUP in page and moves and STILL not in page:
            wrong.append(f"{key}: its grouped marks keep their motion")
        if owner in GROUPED_FAMILIES or owner in GROUPED_ROWS:
            if GROUP in page:
                grouped.add(owner)
            continue
        style = theme_rules(page)
        if style is None:
            # a 3D page takes its container's shadow and canvas filter, the
            # word clouds draw their own look
            assert GROUP not in page, key
            continue
        name, rules = style
        m = re.search(r"\{filter:url\(#([^)]+)\) ([^!]*)!important\}", rules)
        shape, tail = m.group(1), m.group(2)
        swatch = re.search(r"g\[data-legend\] rect\{filter:url\(#([^)]+)\)", rules).group(1)
        if GROUP in page:
            wrong.append(f"{key}: its marks are grouped")
        elif rules != per_mark_rules(name, shape, shape + "-f", tail, swatch) or swatch not in (shape, shape + "-f"):
            wrong.append(f"{key}: {rules[:160]}")
        elif "zkPageInk(" in page and "&&!!s.closest(TH);" not in page:
            wrong.append(f"{key}: the ink script is not its plain form")
        elif moves and STILL in page:
            wrong.append(f"{key}: its marks lost their motion")
    assert wrong == []
    assert grouped == set(GROUPED_FAMILIES) | set(GROUPED_ROWS)


def marks_in_order(page):
    """The data marks of a page's svg in document order, as (tag, data-idx,
    data-series) and the texts (their words), each counted."""
    svg = page[page.index("<svg"):]
    marks = re.findall(r'<([a-z]+)\b[^>]*?\bdata-idx="([^"]*)"', svg)
    texts = Counter(re.sub(r"<[^>]+>", "", t) for t in re.findall(r"<text\b[^>]*>(.*?)</text>", svg, re.S))
    return marks, texts


def groups_of(page):
    """The text of each of the page's theme groups."""
    out, at = [], page.find(GROUP)
    while at >= 0:
        depth, i = 0, at
        for m in re.finditer(r"<(/?)g\b[^>]*?(/?)>", page[at:]):
            if m.group(1):
                depth -= 1
            elif not m.group(2):
                depth += 1
            if depth == 0:
                i = at + m.end()
                break
        out.append(page[at:i])
        at = page.find(GROUP, i)
    return out


# Rows grown past the count of marks filtered one by one, of the ways pages
# hold their marks: bars and tick texts side by side, a connector before each
# pair of dots, a series group a dot, a group a density, violins of points
# beside their own texts, bars and milestones in turn, a track, bands and a
# target around each bar, and the styled bars of the deluxe word.
GROWN = [("bar/basic", "frost"), ("dumbbell/basic", "neon"), ("scatter/categorical", "neon"), ("kde/basic", "aurora"),
         ("violin/points", "inferno"), ("gantt/milestone", "glass"), ("bullet/basic", "cosmic"),
         ("candlestick/basic", "prism"), ("bar/horizontal", "deluxe")]


@pytest.mark.parametrize("row,word", GROWN, ids=[f"{r}-{w}" for r, w in GROWN])
def test_grown_pages_give_the_chains_to_groups_that_hold_every_mark(row, word):
    family, variant = row.split("/")
    call, payload = demo_call(family, variant)
    payload = grown(payload_with_variant(family, variant, payload), 2000, distinct=True)
    page = render(call, dict(payload, theme=word))[0]
    name, rules = theme_rules(page)
    assert "[data-idx]{filter" not in rules and f".zk-t-{name} svg g.zk-tf{{filter:url(#" in rules
    groups = groups_of(page)
    assert groups
    inside = "".join(groups)
    # no text in a group; every mark the rules restyle in one, through no
    # filter of its own
    assert "<text" not in inside and "<foreignObject" not in inside
    assert not re.search(r'\sfilter="url\(', inside)
    outside = page
    for g in groups:
        outside = outside.replace(g, "", 1)
    svg_out = outside[outside.index("<svg"):]
    svg_out = re.sub(r"<(defs|text|clipPath|mask|pattern|marker|symbol)\b.*?</\1>", "", svg_out, flags=re.S)
    loose = re.findall(r'<rect\b[^>]*\bdata-idx="|<(?:circle|ellipse|path|polygon|polyline)\b[^>]*\bdata-idx="', svg_out)
    assert loose == []
    # a group takes the filter of its marks: the bar filter where they are bars
    # (a group of a series' dots holds no bar)
    for g in groups:
        bars = len(re.findall(r'<rect\b[^>]*\bdata-idx="', g))
        shapes = len(re.findall(r'<(?:circle|ellipse|path|polygon|polyline)\b[^>]*\bdata-(?:idx|series)="', g))
        assert (bars > 0 and bars >= shapes) == g.startswith('<g class="zk-tfb"') or "data-series" in g, g[:200]
    # the same marks in the same order, and the same texts, as a theme word
    # without effects draws (a styled row draws its own look: its marks only)
    plain = render(call, dict(payload, theme="light"))[0]
    got, want = marks_in_order(page), marks_in_order(plain)
    if f"{row}" not in THEMED_ROWS or word not in ("deluxe", "prism"):
        assert got[0] == want[0]
        assert got[1] == want[1]
    else:
        assert [i for _, i, *_ in got[0]] == [i for _, i, *_ in want[0]]
