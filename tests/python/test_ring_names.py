"""Names around rings, along an arc baseline and down node columns: a crowd
of them is thinned on the page, and every name left unwritten is still
named by its mark's card."""
import re
import xml.etree.ElementTree as ET

import pytest

from pagekit import call_chart

NS = "{http://www.w3.org/2000/svg}"


def names(n, stem="name"):
    return [f"{stem} {i}" for i in range(n)]


def arc(n):
    return "arc_diagram", {"labels": names(n), "edges_i": list(range(n - 1)), "edges_j": list(range(1, n))}


def sankey(n):
    return "sankey", {"labels": names(n), "edges_i": list(range(n - 1)), "edges_j": [n - 1] * (n - 1),
                      "edges_w": [1 + i % 4 for i in range(n - 1)]}


def pulse(variant):
    return lambda n: ("pulse", {"labels": names(n), "values": [1 + (i * 7) % 11 for i in range(n)],
                                "variant": variant})


def hive(n):
    return "hive", {"axes": names(n), "labels": names(n, "node"), "categories": names(n),
                    "values": [0.5] * n}


def orbita(rings, spokes):
    return lambda n: ("orbita", {"series_names": names(rings or n, "ring"), "labels": names(spokes or n),
                                 "matrix": [[1 + (s + j) % 5 for j in range(spokes or n)] for s in range(rings or n)],
                                 "variant": "bubble"})


# (what, payload of n names, the names a mark's card may carry, per name)
FAMILIES = [
    ("arc diagram", arc, lambda p: p["labels"]),
    ("sankey", sankey, lambda p: p["labels"]),
    ("pulse sectors", pulse("radial"), lambda p: p["labels"]),
    ("pulse dots", pulse("dot"), lambda p: p["labels"]),
    ("hive axes", hive, lambda p: p["axes"]),
    ("orbita rings", orbita(None, 5), lambda p: p["series_names"]),
    ("orbita spokes", orbita(3, None), lambda p: p["labels"]),
]


# Families whose marks name their items on their cards whatever is written.
CARDED = {"sankey", "pulse sectors", "pulse dots", "orbita rings", "orbita spokes", "arc diagram", "hive axes"}


def texts_and_cards(page):
    svg = ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])
    # a name cut at the page's edge keeps the whole in its title
    written = {(t.find(NS + "title").text if t.find(NS + "title") is not None else t.text)
               for t in svg.iter(NS + "text")}
    cards = set()
    for e in svg.iter():
        # a card names its owner and its item apart ("axis \u2014 node")
        for part in re.split(" \u00b7 | \u2014 ", e.get("data-lbl") or ""):
            cards.add(part)
    return written, cards - {""}


@pytest.mark.parametrize("what,make,named", FAMILIES, ids=[f[0] for f in FAMILIES])
@pytest.mark.parametrize("n", [4, 60, 240])
def test_every_name_is_written_or_in_its_marks_card(what, make, named, n):
    call, payload = make(n)
    written, cards = texts_and_cards(call_chart(call, payload))
    expected = set(named(payload))
    assert expected <= written | cards, sorted(expected - written - cards)[:5]
    if n == 4:
        # a few names all stand on the page, and no card is added (but where
        # every mark's card names its item, as sankey nodes' and hive nodes' do)
        assert expected <= written and (what in CARDED or not cards)
    else:
        assert expected - written, "a crowd of names is thinned"
        assert written & expected, "a thinned crowd keeps some names"
