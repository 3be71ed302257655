"""Names along a crowded category axis: every catalog row of the families
whose names stand one per slot or row, drawn from its example payload grown
to a few hundred names, writes the first name and then every k-th, the same
k throughout; a name left unwritten still reaches its marks' cards, and the
example itself keeps every name."""
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit

NS = "{http://www.w3.org/2000/svg}"
FAMILIES = ("bar", "boxplot", "violin", "eventplot", "gantt")
CROWD = 240

# Rows whose names are not one per slot of an even axis, and why.
SKIP = {
    "bar/marimekko": "columns of their own widths: a name is written where it crosses none before it",
    "bar/circular": "names around a ring, set by the ring's own room",
    "bar/circular_grouped": "names around a ring, set by the ring's own room",
    "bar/pictogram": "one row of icons per name, each row holding its own name",
    "bar/population_pyramid": "two sides share each row's name, set by its own row",
    "bar/distribution": "one strip per name, each holding its own name",
}

# Rows whose grown names are not each drawn with marks, so that no card can
# keep them, and why.
NO_CARDS = {
    "boxplot/grouped": "its grown categories outnumber every series' chunks: most hold no box",
}


def rows():
    return [f"{f}/{v}" for f, v in catalog_kit.rows() if f in FAMILIES]


def names_of(payload):
    """The payload's category names in order of first appearance."""
    key = "categories" if "labels" not in payload else "labels"
    return list(dict.fromkeys(payload[key]))


def texts_outside_legends(node):
    if node.tag == NS + "g" and ("data-legend" in node.attrib or "data-leg-se" in node.attrib):
        return
    if node.tag == NS + "text":
        yield "".join(node.itertext())
        return
    for child in node:
        yield from texts_outside_legends(child)


def shown(page, names):
    """The indexes of the names written on the axis (legends aside)."""
    index = {n: i for i, n in enumerate(names)}
    out = []
    for frame in re.findall(r"<svg.*?</svg>", page, re.S):
        for text in texts_outside_legends(ET.fromstring(frame)):
            # a split violin's pair: "a | b" names both
            for part in text.split(" | "):
                if part in index:
                    out.append(index[part])
    return out


@pytest.mark.parametrize("row", rows())
def test_a_crowded_axis_names_every_kth_and_the_cards_keep_the_rest(row):
    if row in SKIP:
        pytest.skip(SKIP[row])
    call, payload = catalog_kit.demo_call(*row.split("/"))
    example = names_of(payload)
    assert sorted(set(shown(catalog_kit.render(call, payload)[0], example))) == list(range(len(example)))
    # lists of lists grow in both ways: grow until the names alone crowd
    items = CROWD
    while True:
        grown = catalog_kit.grown(payload, items, distinct=True, spread=True)
        names = names_of(grown)
        if len(names) >= CROWD:
            break
        items *= 2
    page = catalog_kit.render(call, grown)[0]
    # a page past its budget draws fewer of its items (the rest folded into
    # 'Other' and said on the page): the rule reads over those it draws
    named = [i for i, n in enumerate(names) if re.search(re.escape(n) + r"(?![\w])", page)]
    if 'class="zk-note"' not in page:
        named = list(range(len(names)))
    rank = {i: r for r, i in enumerate(named)}
    at = sorted(set(shown(page, names)))
    assert at and at[0] == named[0] and len(at) < len(named) and set(at) <= set(named)
    steps = {rank[b] - rank[a] for a, b in zip(at, at[1:])}
    if row == "violin/split":  # a pair names two groups in one text
        steps = {s for s in steps if s != 1}
    assert len(steps) == 1 and steps.pop() > 1, at[:12]
    if row in NO_CARDS:
        return
    for i in sorted(set(named) - set(at)):
        assert re.search(re.escape(names[i]) + r"(?![\w])", page), names[i]
