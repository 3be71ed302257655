import json
import re
import xml.etree.ElementTree as ET

import pytest

from pagekit import assert_names_draw_the_same, call_chart, prefixed_words

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = {"basic": ["default", "classic"], "bilateral": ["both", "dual"], "weighted": ["width", "value"],
            "minimal": ["thin", "clean"], "directed": ["arrows", "flow", "dependency"]}
EX = {"labels": list("ABCDEF"), "edges_i": [0, 0, 1, 2, 3, 4], "edges_j": [1, 2, 3, 4, 5, 0],
      "edges_w": [3, 5, 2, 4, 6, 1]}


def arc(payload, name="arc_diagram"):
    return call_chart(name, payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def edges(page):
    return list(svg_of(page).iter(NS + "path"))


def nodes(page):
    return list(svg_of(page).iter(NS + "circle"))


def sig(page):
    return ([(e.get("d"), e.get("stroke-width"), e.get("stroke-opacity")) for e in edges(page)],
            len(list(svg_of(page).iter(NS + "polygon"))), nodes(page)[0].get("r"))


def test_call_names():
    assert_names_draw_the_same(arc, EX, "build_arc_diagram", ["arc_chart", "arc_diagram", "arc_graph", "arc_plot", "linear_network"], listed=False)


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_variant_words(name, aliases):
    base = sig(arc(dict(EX, variant=name)))
    for w in aliases + prefixed_words(name):
        assert sig(arc(dict(EX, variant=w))) == base
    assert (base == sig(arc(EX))) == (name == "basic")
    for w in ["EN_weighted", "Weighted", "en_en_weighted", "en_fr_both"]:
        assert sig(arc(dict(EX, variant=w))) == sig(arc(EX))


def test_worked_example():
    page = arc(EX)
    d = [e.get("d") for e in edges(page)]
    assert d[0] == "M20.00,185.00Q106.00,99.00 192.00,185.00"
    assert d[1] == "M20.00,185.00Q192.00,44.09 364.00,185.00"
    assert d[4] == "M536.00,185.00Q708.00,44.09 880.00,185.00"
    assert d[5] == "M708.00,185.00Q364.00,44.09 20.00,185.00"
    e0 = edges(page)[0]
    assert (e0.get("stroke"), e0.get("stroke-width"), e0.get("stroke-opacity")) == ("#636efa", "1.20", "0.65")
    assert edges(page)[5].get("stroke") == "#ffa15a"
    bi = [e.get("d") for e in edges(arc(dict(EX, variant="bilateral")))]
    assert bi[1] == "M20.00,185.00Q192.00,325.91 364.00,185.00" and bi[0] == d[0]
    assert [e.get("stroke-width") for e in edges(arc(dict(EX, variant="weighted")))] == \
        ["2.50", "3.83", "1.83", "3.17", "4.50", "1.17"]
    poly = list(svg_of(arc(dict(EX, variant="directed"))).iter(NS + "polygon"))
    assert (poly[0].get("points"), poly[0].get("fill")) == ("187.05,180.05 179.37,177.80 184.80,172.37", "#636efa")
    assert poly[5].get("points").startswith("26.48,182.35")
    n0 = nodes(page)[0]
    assert (n0.get("cx"), n0.get("cy"), n0.get("r"), n0.get("fill")) == ("20.00", "185", "7.00", "#636efa")
    assert [t.get("y") for t in svg_of(page).iter(NS + "text")][0] == "206"
    line = svg_of(page).find(NS + "line")
    assert (line.get("x1"), line.get("x2"), line.get("y1")) == ("20", "880", "185")
    assert [c.get("cx") for c in nodes(page)] == ["20.00", "192.00", "364.00", "536.00", "708.00", "880.00"]


def test_minimal_nodes_and_edges():
    page = arc(dict(EX, variant="minimal"))
    assert {(c.get("r"), c.get("stroke")) for c in nodes(page)} == {("4.20", "none")}
    assert {(e.get("stroke-width"), e.get("stroke-opacity")) for e in edges(page)} == {("0.60", "0.35")}


@pytest.mark.parametrize("payload,drawn", [
    ({"labels": list("abc"), "edges_i": [0, 1, -1, 0], "edges_j": [0, 5, 1]}, 0),  # self, out of range, negative
    ({"labels": ["a"], "edges_i": [0], "edges_j": [0]}, 0),
    ({"labels": list("abc"), "edges_i": [0, 1, 2], "edges_j": [1]}, 1),  # cut to the shorter list
])
def test_faulty_edges_are_left_out(payload, drawn):
    page = arc(payload)
    assert len(edges(page)) == drawn and len(nodes(page)) == len(payload["labels"])


def test_bilateral_sides_follow_list_positions():
    page = arc({"labels": list("abc"), "edges_i": [0, 1, 0], "edges_j": [1, 1, 2], "variant": "bilateral"})
    ys = [float(re.search(r"Q[\d.]+,([\d.]+)", e.get("d")).group(1)) for e in edges(page)]
    assert all(y < 185 for y in ys)


def test_weights_rules():
    p = {"labels": list("abc"), "edges_i": [0, 1, 0], "edges_j": [1, 2, 2], "edges_w": [1, 0.5], "variant": "weighted"}
    assert [e.get("stroke-width") for e in edges(arc(p))] == ["4.50", "2.50", "4.50"]
    p = dict(p, edges_w=[0, -3, 1])
    assert [e.get("stroke-width") for e in edges(arc(p))][:2] == ["0.50", "0.50"]


def test_no_labels_and_escaping():
    assert arc({}) == "" and arc("nope") == ""
    page = arc({"labels": ["<x>"], "title": "a&b"})
    assert "&lt;x&gt;" in page and "a&amp;b" in page and len(edges(page)) == 0
    # 11 labels in 300: spacing 26
    assert [c.get("cx") for c in nodes(arc({"labels": list("abcdefghijk"), "width": 300}))][:3] == \
        ["20.00", "46.00", "72.00"]


def test_tooltips_on_nodes():
    slots = [{"title": f"n{i}", "kv": []} for i in range(6)]
    page = arc(dict(EX, hover_json=json.dumps(slots)))
    assert [c.get("data-idx") for c in nodes(page)] == [str(i) for i in range(6)]
    # the links' cards come after the nodes' and are their own
    assert [e.get("data-idx") for e in edges(page)] == [str(i) for i in range(6, 12)]


# A link's card names its ends and weight; a node's its name and the weight
# of its links drawn (a link whose weight is missing is neither drawn nor counted).
@pytest.mark.parametrize("variant", ["basic", "weighted", "directed"])
def test_cards_name_links_and_nodes(variant):
    page = arc(dict(EX, edges_w=[3, 5, 2, float("nan"), 6, 1], variant=variant))
    links = [e for e in edges(page) if e.get("data-idx")]
    assert [(e.get("data-lbl"), e.get("data-v")) for e in links] == [
        ("A \u2192 B", "3.00"), ("A \u2192 C", "5.00"), ("B \u2192 D", "2.00"), ("D \u2192 F", "6.00"),
        ("E \u2192 A", "1.00")]
    assert [(c.get("data-lbl"), c.get("data-v")) for c in nodes(page)] == [
        ("A", "9.00"), ("B", "5.00"), ("C", "5.00"), ("D", "8.00"), ("E", "1.00"), ("F", "6.00")]
