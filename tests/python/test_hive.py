import xml.etree.ElementTree as ET

import pytest

from pagekit import assert_names_draw_the_same, call_chart, prefixed_words

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = {"basic": ["default", "classic"], "curved": ["smooth", "bezier"], "weighted": ["width", "value"],
            "minimal": ["thin", "clean"], "directed": ["arrows", "flow", "dependency"]}
EX = {"axes": ["Biology", "Chemistry", "Physics"], "labels": list("abcdef"),
      "categories": ["Biology", "Biology", "Chemistry", "Chemistry", "Physics", "Physics"],
      "values": [0.3, 0.7, 0.2, 0.9, 0.5, 0.8], "edges_i": [0, 1, 2, 4], "edges_j": [2, 3, 4, 5],
      "edges_w": [1, 2, 1.5, 0.8]}


def hv(payload, name="hive"):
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
    assert_names_draw_the_same(hv, EX, "build_hive", ["hive", "hive_chart", "hive_graph", "hive_plot", "radial_network"], listed=False)


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_variant_words(name, aliases):
    base = sig(hv(dict(EX, variant=name)))
    for w in aliases + prefixed_words(name):
        assert sig(hv(dict(EX, variant=w))) == base
    assert (base == sig(hv(EX))) == (name == "basic")
    for w in ["Curved", "de_curved", "en_en_curved"]:
        assert sig(hv(dict(EX, variant=w))) == sig(hv(EX))


def test_worked_example():
    page = hv(EX)
    lines = list(svg_of(page).iter(NS + "line"))
    assert [(l.get("x1"), l.get("y1"), l.get("x2"), l.get("y2"), l.get("stroke")) for l in lines][0] == \
        ("310.00", "250.00", "310.00", "48.00", "#636efa")
    assert [(l.get("x2"), l.get("y2"), l.get("stroke")) for l in lines[1:]] == \
        [("519.58", "411.00", "#ef553b"), ("100.42", "411.00", "#00cc96")]
    t0 = list(svg_of(page).iter(NS + "text"))[0]
    assert (t0.get("x"), t0.get("y"), t0.text) == ("310.00", "52.00", "Biology")
    pts = [(c.get("cx"), c.get("cy")) for c in nodes(page)]
    assert pts[0] == ("310.00", "189.40") and pts[2] == ("379.63", "330.20") and pts[5] == ("135.41", "390.80")
    e0 = edges(page)[0]
    assert (e0.get("stroke"), e0.get("stroke-width"), e0.get("stroke-opacity"), e0.get("d")) == \
        ("#636efa", "1.20", "0.5", "M310.00,189.40L379.63,330.20")
    assert edges(hv(dict(EX, variant="curved")))[0].get("d") == \
        "M310.00,189.40C310.00,290.00 310.00,290.00 379.63,330.20"
    assert [e.get("stroke-width") for e in edges(hv(dict(EX, variant="weighted")))] == \
        ["2.25", "4.00", "3.13", "1.90"]
    n0 = nodes(hv(dict(EX, variant="minimal")))[0]
    assert (n0.get("r"), n0.get("fill"), n0.get("stroke"), n0.get("data-idx")) == ("2.2", "#636efa", "none", "0")
    assert len(list(svg_of(hv(dict(EX, variant="directed"))).iter(NS + "polygon"))) == 4


def test_placement_rules():
    base = {"axes": ["A", "A", "B"], "labels": list("abcde"), "categories": ["A", "B", "B", "B", "a"]}
    page = hv(base)
    pts = [(c.get("cx"), c.get("cy")) for c in nodes(page)]
    # one node on A: mid-distance; three on B without values: 1/3, 2/3, 1 along it; the rest at the corner
    assert pts[0] == ("310.00", "149.00")
    assert pts[4] == ("0.00", "0.00")
    page = hv(dict(base, values=[7, -0.5, 7, 0.5]))
    assert [(c.get("cx"), c.get("cy")) for c in nodes(page)][0] == ("310.00", "149.00")
    b = [(float(c.get("cx")), float(c.get("cy"))) for c in nodes(page)][1:4]
    dist = [round(((x - 310) ** 2 + (y - 290) ** 2) ** 0.5, 1) for x, y in b]
    assert dist == [40.0, 242.0, 141.0]


def test_edges_skip_only_bad_ends():
    p = dict(EX, edges_i=[-1, 0, 6, 0, 1], edges_j=[2, 2, 1, 0, 3], edges_w=[9, 1, 9, 1, 2], variant="weighted")
    # edges 0 and 2 are skipped; every weight still counts for the largest (9),
    # and each drawn edge keeps its own weight, the self link included
    assert [e.get("stroke-width") for e in edges(hv(p))] == ["0.89", "0.89", "1.28"]
    assert len(edges(hv(dict(EX, edges_i=[0, 1, 2, 4], edges_j=[2, 3])))) == 2
    assert {e.get("stroke-width") for e in edges(hv(dict(EX, edges_w=None, variant="weighted")))} == {"4.00"}


def test_nothing_without_axes_and_escaping():
    assert hv({"labels": ["a"], "categories": ["A"]}) == "" and hv("x") == ""
    page = hv({"axes": ["<A&>"], "title": "t<"})
    assert "&lt;A&amp;&gt;" in page and "t&lt;" in page and nodes(page) == []
    assert svg_of(page).get("width") == "620"


def test_radius_floor():
    page = hv(dict(EX, width=200, height=900))
    l0 = list(svg_of(page).iter(NS + "line"))[0]
    assert (l0.get("y1"), l0.get("y2")) == ("438.00", "390.00")  # r0 = 12, R = 60 from cy 450


# A node's card names its axis, its name and the weight of its links drawn;
# a link's its ends and weight. A node whose value is missing is not drawn,
# nor are its links or counted.
@pytest.mark.parametrize("variant", ["basic", "weighted", "directed"])
def test_cards_name_nodes_and_links(variant):
    page = hv(dict(EX, values=[0.3, 0.7, 0.2, 0.9, float("nan"), 0.8], variant=variant))
    assert [(e.get("data-lbl"), e.get("data-v"), e.get("data-idx")) for e in edges(page)] == [
        ("a \u2192 c", "1.00", "6"), ("b \u2192 d", "2.00", "7")]
    assert [(c.get("data-lbl"), c.get("data-v")) for c in nodes(page)] == [
        ("Biology \u2014 a", "1.00"), ("Biology \u2014 b", "2.00"), ("Chemistry \u2014 c", "1.00"),
        ("Chemistry \u2014 d", "2.00"), ("Physics \u2014 f", "0.00")]
