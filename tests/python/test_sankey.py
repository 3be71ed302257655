import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic"],
    "gapped": ["spaced", "separated"],
    "ribbon": ["wide", "thick"],
    "minimal": ["thin", "outline"],
    "sorted": ["reordered", "by_flow", "ranked"],
}
EXAMPLE = {"labels": list("ABCDE"), "edges_i": [0, 0, 1, 2], "edges_j": [2, 3, 4, 4], "edges_w": [10, 5, 8, 7]}


def sk(payload, name="sankey"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def nodes(page):
    return [e for e in svg_of(page).iter(NS + "rect") if e.get("data-idx") is not None]


def bands(page):
    return [e for e in svg_of(page).iter(NS + "path")]


def test_call_names():
    base = re.sub(r"zkp\d+", "", sk(EXAMPLE, "build_sankey"))
    for alias in ["sankey", "sankeys", "sankey_chart", "sankey_diagram", "flow_chart"]:
        assert re.sub(r"zkp\d+", "", sk(EXAMPLE, alias)) == base
    assert "build_sankey" in korvanth._korv_list()


def sig(page):
    return ([(e.get("width"), e.get("y")) for e in nodes(page)],
            [(b.get("fill-opacity"), b.get("stroke")) for b in bands(page)])


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_variant_words(name, aliases):
    payload = {"labels": list("ABCD"), "edges_i": [0, 1, 0, 1], "edges_j": [2, 2, 3, 3], "edges_w": [5, 15, 3, 2]}
    base = sig(sk(dict(payload, variant=name)))
    for w in aliases + ["fr_" + name, "en-" + name]:
        assert sig(sk(dict(payload, variant=w))) == base, w
    if name != "basic":
        assert base != sig(sk(payload))
    for w in ["Minimal", "en_en_minimal", "en_"]:
        assert sig(sk(dict(payload, variant=w))) == sig(sk(payload))


def test_worked_example():
    page = sk(EXAMPLE)
    got = [(r.get("x"), r.get("y"), r.get("height"), r.get("fill")) for r in nodes(page)]
    # C passes 10 in and 7 out: it is as tall as the 10 through it, not 17
    assert got == [("8.00", "40.00", "272.61", "#636efa"), ("8.00", "362.61", "145.39", "#ef553b"),
                   ("441.00", "40.00", "181.74", "#00cc96"), ("441.00", "417.13", "90.87", "#ab63fa"),
                   ("874.00", "137.70", "272.61", "#ffa15a")]
    labels = [(t.get("x"), t.get("y"), t.get("text-anchor"), t.text)
              for t in svg_of(page).iter(NS + "text") if t.get("class") is None]
    # the last column's label stands left of its node so the chart edge cannot cut it
    assert labels == [("30.00", "180.30", None, "A"), ("30.00", "439.30", None, "B"),
                      ("463.00", "134.87", None, "C"), ("463.00", "466.57", None, "D"),
                      ("870.00", "278.00", "end", "E")]
    b = bands(page)
    # a band is as thick at its target as at its source
    assert b[0].get("d") == ("M26.00,40.00C233.50,40.00 233.50,40.00 441.00,40.00L441.00,221.74"
                             "C233.50,221.74 233.50,221.74 26.00,221.74Z")
    assert b[1].get("d").startswith("M26.00,221.74")
    assert [(x.get("data-src"), x.get("data-tgt")) for x in b] == [("0", "2"), ("0", "3"), ("1", "4"), ("2", "4")]
    # the viewBox lets the page scale the drawing to a narrower window instead of cutting it
    assert ('<svg xmlns="http://www.w3.org/2000/svg" role="group" width="900" height="520" viewBox="0 0 900 520">'
            '<rect class="zk-bg"') in page


def test_minimal_and_sorted():
    m = bands(sk(dict(EXAMPLE, variant="minimal")))[0]
    assert (m.get("fill"), m.get("fill-opacity"), m.get("stroke"), m.get("stroke-width")) == \
        ("#636efa", "0.2", "#636efa", "1.5")
    page = sk({"labels": list("ABCD"), "edges_i": [0, 1, 0, 1], "edges_j": [2, 2, 3, 3], "edges_w": [5, 15, 3, 2],
               "variant": "sorted"})
    ys = {r.get("data-idx"): float(r.get("y")) for r in nodes(page)}
    assert ys["1"] < ys["0"]


@pytest.mark.parametrize("payload", [
    {}, {"labels": ["a"]}, {"labels": ["a", "b"], "edges_i": [0], "edges_j": []},
    {"labels": ["a", "b"], "edges_i": [0], "edges_j": [1], "edges_w": []}, "nope",
])
def test_nothing_to_draw(payload):
    assert sk(payload) == ""


def test_link_rules():
    # no weights: each weighs 1; weights shorter than the links cut them
    assert len(bands(sk({"labels": list("abc"), "edges_i": [0, 1], "edges_j": [1, 2]}))) == 2
    assert len(bands(sk({"labels": list("abc"), "edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [3]}))) == 1
    # an out-of-range link is neither drawn nor counted: the band it leaves
    # fills both its nodes, at one thickness from end to end
    page = sk({"labels": list("ab"), "edges_i": [0, 0], "edges_j": [1, 9], "edges_w": [1, 1]})
    (b,) = bands(page)
    node_h = float(nodes(page)[0].get("height"))
    d = [float(v) for v in re.findall(r"-?\d+\.\d+", b.get("d"))]
    assert abs((d[-1] - d[1]) - node_h) < 0.02 and abs((d[9] - d[7]) - node_h) < 0.02
    # an unlinked node is still drawn with its label
    assert len(nodes(sk({"labels": list("abc"), "edges_i": [0], "edges_j": [1]}))) == 3


@pytest.mark.parametrize("links", [
    ([0], [0]),                          # a self link
    ([0, 1], [1, 0]),                    # two nodes pointing at each other
    ([0, 1, 2, 2], [1, 2, 0, 3]),        # a ring with a way out
])
def test_cycles_end_with_a_drawing(links):
    s, t = links
    page = sk({"labels": list("abcd"), "edges_i": s, "edges_j": t})
    assert len(bands(page)) == len(s) and len(nodes(page)) == 4


def test_cycle_leaves_the_acyclic_part_as_it_was():
    acyclic = {"labels": list("abcd"), "edges_i": [0, 1], "edges_j": [1, 2]}
    xs = [r.get("x") for r in nodes(sk(acyclic))]
    with_loop = dict(acyclic, edges_i=[0, 1, 2], edges_j=[1, 2, 0])
    assert [r.get("x") for r in nodes(sk(with_loop))] == xs


def test_labels_escaped_and_negative_width_drawn_at_the_least_page():
    page = sk({"labels": ['<a&"', "b"], "edges_i": [0], "edges_j": [1], "width": -5, "title": "<t>"})
    assert "&lt;a&amp;&quot;" in page and 'width="320"' in page and "<t>" not in page
    assert 'viewBox="0 0 320 ' in page.split("<svg", 1)[1].split(">", 1)[0]


def test_tooltips_belong_to_nodes():
    slots = [{"title": f"n{i}", "kv": []} for i in range(6)]
    page = sk(dict(EXAMPLE, hover_json=json.dumps(slots)))
    assert [r.get("data-idx") for r in nodes(page)] == ["0", "1", "2", "3", "4"]
    assert all(b.get("data-idx") is None for b in bands(page))
    assert '"title":"n5"' in page


@pytest.mark.parametrize("call,payload", [
    ("arc_diagram", {"labels": ["a", "b"]}),
    ("hive", {"axes": ["a", "b"]}),
    ("venn", {"labels": ["a"]}),
    ("parcats", {"axes": ["a", "b"], "category_series": [["x", "y"]]}),
    ("plot_web", {"labels": ["a"], "x": [1], "y": [1]}),
    ("plot_web", {"labels": ["a"], "x": [1], "y": [1], "variant": "radial"}),
    ("sunburst", {"labels": ["a"], "parents": [""], "values": [1], "variant": "zoomable"}),
])
def test_roots_that_write_their_size_carry_a_view_box(call, payload):
    page = korvanth._korv_call(call, json.dumps(dict(payload, width=640, height=480)))
    root = page[page.index("<svg"):].split(">", 1)[0]
    assert 'width="640" height="480" viewBox="0 0 640 480"' in root


def crowd(sources, targets=2):
    """`sources` nodes flowing into `targets`, weights 1, 2, 3 ... in turn."""
    n = sources + targets
    return {"labels": [f"node {i}" for i in range(n)],
            "edges_i": list(range(sources)),
            "edges_j": [sources + i % targets for i in range(sources)],
            "edges_w": [1 + i % 3 for i in range(sources)]}


@pytest.mark.parametrize("sources,variant", [
    (300, "basic"), (300, "gapped"), (120, "ribbon"), (60, "sorted"), (5, "minimal"),
])
def test_a_crowded_column_fits_its_page_with_names_a_line_apart(sources, variant):
    payload = dict(crowd(sources), variant=variant, width=700, height=420)
    page = sk(payload)
    svg = svg_of(page)
    height = float(svg.get("height"))
    rects = nodes(page)
    # every node drawn (each keeps its card) and inside the page
    assert sorted(int(r.get("data-idx")) for r in rects) == list(range(sources + 2))
    for r in rects:
        assert float(r.get("y")) >= 0 and float(r.get("y")) + float(r.get("height")) <= height + 0.01
    # node heights still follow the flow through them
    h = {int(r.get("data-idx")): float(r.get("height")) for r in rects}
    light = [h[i] for i in range(sources) if i % 3 == 0]
    heavy = [h[i] for i in range(sources) if i % 3 == 2]
    assert min(heavy) > max(light)
    texts = [t for t in svg.iter(NS + "text") if t.text and t.text.startswith("node ")]
    ys = sorted(float(t.get("y")) for t in texts if t.get("text-anchor") != "end")
    assert all(0 <= y <= height for y in ys)
    assert all(b - a >= 12.9 for a, b in zip(ys, ys[1:]))
    # the names kept are every k-th down the column, from its first; a
    # column with room names every node
    left = sorted((float(t.get("y")), int(t.text.split()[1])) for t in texts if t.get("text-anchor") != "end")
    kept = [i for _, i in left]
    if variant != "sorted":
        assert kept[0] == 0 and len({b - a for a, b in zip(kept, kept[1:])}) <= 1
    if sources <= 5:
        assert {t.text for t in texts} == {f"node {i}" for i in range(sources + 2)}


def idle(count):
    """The example with `count` more nodes that no link reaches."""
    return dict(EXAMPLE, labels=EXAMPLE["labels"] + [f"idle {i}" for i in range(count)])


@pytest.mark.parametrize("payload", [crowd(300), crowd(120), crowd(60), crowd(30), idle(600), idle(60), EXAMPLE])
@pytest.mark.parametrize("variant", ["basic", "gapped"])
def test_every_column_draws_its_flows_at_one_scale(payload, variant):
    rects = nodes(sk(dict(payload, variant=variant, width=700, height=420)))
    drawn = [(float(r.get("height")), float(r.get("data-v"))) for r in rects]
    columns = {}
    for r in rects:
        y = float(r.get("y"))
        lo, hi = columns.get(r.get("x"), (y, y))
        columns[r.get("x")] = min(lo, y), max(hi, y + float(r.get("height")))
    # the scale is the tallest node's; a node below its floor is drawn at it
    scale = max(drawn, key=lambda d: d[0])
    scale = scale[0] / scale[1]
    off = [(h, v) for h, v in drawn if h > 4.01 and abs(h - v * scale) > 0.02 or h < v * scale - 0.02]
    assert off == [], (scale, off[:3])
    # and every column within the plot's height
    assert all(40 - 0.01 <= lo and hi <= 420 - 12 + 0.01 for lo, hi in columns.values()), columns
