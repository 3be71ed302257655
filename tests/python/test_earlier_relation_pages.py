"""The earlier build's dendrogram, circle-pack, arc, hive, venn, chord,
sankey, parallel and gauge pages against the current build's: one payload
through both builds, the older forms where they differ and the same marks
everywhere else. Only the family's own markup is compared (the svg without
its title lines), since the page around it has a life of its own."""
import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth
from earlier_kit import run_json

NS = "{http://www.w3.org/2000/svg}"

TREE = {"labels": ["Root", "A", "B", "A1", "A2", "B1"], "parents": ["", "Root", "Root", "A", "A", "B"]}
# Three levels below the root: compact collapses below the second.
DEEP = {"labels": ["r", "a", "b", "a1", "a2", "b1", "b2", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"],
        "parents": ["", "r", "r", "a", "a", "b", "b", "a1", "a1", "a2", "a2", "b1", "b1", "b2", "b2"]}
ROWS = [[60, 11], [60, 5], [39, -9], [41, -8], [40, -4], [37, -6]]
PACK = {"labels": ["World", "Europe", "Asia", "France", "Spain", "Japan", "India", "China"],
        "parents": ["", "World", "World", "Europe", "Europe", "Asia", "Asia", "Asia"],
        "values": [0, 0, 0, 68, 48, 125, 140, 141], "title": "Pack"}
ARC = {"labels": list("ABCDEF"), "edges_i": [0, 0, 1, 2, 3, 4], "edges_j": [1, 2, 3, 4, 5, 0],
       "edges_w": [3, 5, 2, 4, 6, 1], "title": "Arcs"}
HIVE = {"axes": ["Bio", "Chem", "Phys"], "labels": [f"n{i}" for i in range(6)],
        "categories": ["Bio", "Bio", "Chem", "Chem", "Phys", "Phys"], "values": [0.2, 0.9, 0.3, 0.8, 0.25, 0.95],
        "edges_i": [0, 1, 2, 3, 4], "edges_j": [2, 4, 5, 0, 1], "edges_w": [1, 2, 1.5, 3, 1]}
VENN = {"labels": ["A", "B", "C"], "values": [40, 30, 20]}
CHORD = {"labels": ["A", "B", "C", "D"], "matrix": [[2, 15, 3, 6], [4, 0, 9, 2], [8, 5, 0, 11], [7, 3, 4, 0]]}
SANKEY = {"labels": list("ABCDE"), "edges_i": [0, 0, 1, 2], "edges_j": [2, 3, 4, 4], "edges_w": [10, 5, 8, 7],
          "title": "Flows"}
SORTABLE = {"labels": list("ABCD"), "edges_i": [0, 1, 0, 1], "edges_j": [2, 2, 3, 3], "edges_w": [5, 15, 3, 2]}
PARALLEL = {"axes": ["Speed", "Power", "Range", "Cost"], "series": [[80, 65, 70, 40], [60, 80, 55, 60],
                                                                     [40, 70, 90, 75]],
            "series_names": ["A", "B", "C"], "category_indices": [0, 1, 0], "highlight_index": 1}
BULLET = {"labels": ["Revenue", "Profit"], "values": [270.0, 22.5], "targets": [250.0, 27.0],
          "max_vals": [300.0, 30.0], "ranges": [200.0, 20.0], "comparisons": [240.0, 24.0], "show_text": True}
GAUGE = {"value": 72.5, "label": "CPU", "comparison": 80, "title": "Load", "history": [1, 5, 3],
         "base_style": "radial"}


def case(call, base, variant=None, **extra):
    p = dict(base, **extra)
    if variant is not None:
        p["variant"] = variant
    return [call, p]


# name: (call, payload). Every case is drawn by both builds.
CASES = {
    "dendro_vertical": case("dendrogram", TREE),
    "dendro_horizontal": case("dendrogram", TREE, "h"),
    "dendro_compact": case("dendrogram", TREE, "compact"),
    "dendro_deep_compact": case("dendrogram", DEEP, "dense"),
    "dendro_deep_vertical": case("dendrogram", DEEP),
    "dendro_radial": case("dendrogram", TREE, "radial"),
    "dendro_elegant": case("dendrogram", TREE, "elegant"),
    "dendro_triangular": case("dendrogram", TREE, "triangular"),
    "dendro_diagonal": case("dendrogram", TREE, "diagonal"),
    "dendro_basic_word": case("dendrogram", TREE, "basic"),
    "dendro_matrix_and_parents": case("dendrogram", TREE, matrix=ROWS, k=2),
    "dendro_matrix_only": case("dendrogram", {"labels": TREE["labels"]}, matrix=ROWS),
    "pack_basic": case("circle_pack", PACK),
    "pack_outlined": case("circle_pack", PACK, "outline"),
    "pack_flat": case("circle_pack", PACK, "flat"),
    "pack_bubble": case("circle_pack", PACK, "bubble"),
    "pack_leaves": case("circle_pack", PACK, "leaves"),
    "pack_leaf_focus": case("circle_pack", PACK, "leaf_focus"),
    "pack_packed": case("circle_pack", PACK, "packed"),
    "pack_focus": case("circle_pack", PACK, "fr_focus"),
    "pack_gradient": case("circle_pack", PACK, "gradient"),
    "pack_glow": case("circle_pack", PACK, "en_glow"),
    "pack_radial": case("circle_pack", PACK, "radial"),
    "pack_one": case("circle_pack", {"labels": ["All"], "parents": [""], "values": [5]}, "gradient"),
    "arc_basic": case("arc_diagram", ARC),
    "arc_bilateral": case("arc_diagram", ARC, "bilateral"),
    "arc_weighted": case("arc_diagram", ARC, "weighted"),
    "arc_minimal": case("arc_diagram", ARC, "minimal"),
    "arc_directed": case("arc_diagram", ARC, "directed"),
    "arc_arrows": case("arc_diagram", ARC, "arrows"),
    "arc_gradient": case("arc_diagram", ARC, "gradient"),
    "arc_color": case("arc_diagram", ARC, "fr-color"),
    "hive_basic": case("hive", HIVE),
    "hive_curved": case("hive", HIVE, "curved"),
    "hive_weighted": case("hive", HIVE, "weighted"),
    "hive_minimal": case("hive", HIVE, "minimal"),
    "hive_directed": case("hive", HIVE, "directed"),
    "hive_gradient": case("hive", HIVE, "gradient"),
    "hive_color": case("hive", HIVE, "color"),
    "venn_basic": case("venn", VENN),
    "venn_euler": case("venn", VENN, "euler"),
    "venn_filled": case("venn", VENN, "filled"),
    "venn_minimal": case("venn", VENN, "thin"),
    "venn_exclusive": case("venn", VENN, "exclusive"),
    "venn_gradient": case("venn", VENN, "gradient"),
    "venn_color": case("venn", VENN, "en-color"),
    "venn_gradient_titled": case("venn", dict(VENN, title="Sets"), "gradient"),
    "chord_basic": case("chord", CHORD),
    "chord_ribbon": case("chord", CHORD, "ribbon"),
    "chord_arc": case("chord", CHORD, "arc"),
    "chord_mono": case("chord", CHORD, "mono"),
    "chord_directed": case("chord", CHORD, "directed"),
    "chord_gradient": case("chord", CHORD, "gradient"),
    "chord_flow": case("chord", CHORD, "flow"),
    "sankey_basic": case("sankey", SANKEY),
    "sankey_gapped": case("sankey", SANKEY, "gapped"),
    "sankey_ribbon": case("sankey", SANKEY, "ribbon"),
    "sankey_minimal": case("sankey", SANKEY, "minimal"),
    # B carries more than A: sorting puts it first
    "sankey_sortable": case("sankey", SORTABLE),
    "sankey_sorted": case("sankey", SORTABLE, "sorted"),
    "sankey_by_flow": case("sankey", SORTABLE, "en_by_flow"),
    "sankey_gradient": case("sankey", SANKEY, "gradient"),
    "sankey_color": case("sankey", SANKEY, "color"),
    "sankey_gradient_bad_link": case("sankey", SANKEY, "gradient", edges_i=[0, 0, 9, 2], edges_j=[2, 3, 4, 4]),
    "parallel_gradient": case("parallel", PARALLEL, "gradient"),
    "parallel_ramp_axis2": case("parallel", PARALLEL, "ramp", color_axis=2),
    "parallel_shaded_far_axis": case("parallel", PARALLEL, "shaded", color_axis=9),
    "parallel_value_missing": case("parallel", dict(PARALLEL, series=[[None, 65, 70, 40], [60, 80, 55, 60],
                                                                      [40, 70, 90, 75]]), "value"),
    "parallel_deluxe_word": case("parallel", PARALLEL, "deluxe"),
    "gauge_sparkline": case("gauge", GAUGE, "sparkline"),
    "gauge_trend": case("gauge", GAUGE, "trend"),
}
for v in ["basic", "smooth", "categorical", "highlight", "density", "arc", "ribbon"]:
    CASES["parallel_" + v] = case("parallel", PARALLEL, v)
for v in ["basic", "radial", "arc270", "sleek", "tick", "segmented", "glow", "concentric"]:
    CASES["gauge_" + v] = case("gauge", GAUGE, v)
for v in ["basic", "stacked", "thermo", "segmented", "minimal", "dot", "progress", "compare"]:
    CASES["bullet_" + v] = case("bullet", BULLET, v)

DRAW = r"""
import json, korvanth
cases = json.loads(%r)
print(json.dumps({k: korvanth._korv_call(c, json.dumps(p)) for k, (c, p) in cases.items()}))
"""


def own(page):
    """The family's markup: the svg without its title lines, the chart id masked."""
    if "<svg" not in page:
        return ""
    s = page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]
    s = re.sub(r"<title>.*?</title>", "", s)
    s = re.sub(r'<text[^>]*class="zk-ttl"[^>]*>.*?</text>', "", s)
    # legend entries come from the shared legend writer, whose form is tested with it
    s = re.sub(r'<g data-legend="1"[^>]*?data-series="(\d+)">', r'<g data-legend="1" data-series="\1">', s)
    # ids made from the chart number
    chart = re.search(r'id="zkp(\d+)"', page)
    if chart:
        s = re.sub(r'((?:id="|url\(#)[a-z-]*?[a-z])%s(?=[_")])' % chart.group(1), r"\1#", s)
    return re.sub(r"zkp\d+", "zkp#", s)


@pytest.fixture(scope="module")
def drawn():
    earlier = run_json(DRAW % json.dumps(CASES))
    current = {k: korvanth._korv_call(c, json.dumps(p)) for k, (c, p) in CASES.items()}
    return {k: (own(current[k]), own(earlier[k]), earlier[k]) for k in CASES}


def cur(drawn, name):
    return drawn[name][0]


def old(drawn, name):
    return drawn[name][1]


def root_of(svg):
    return ET.fromstring(svg)


def els(svg, tag):
    return list(root_of(svg).iter(NS + tag))


NO_ROLE = [(' role="group"', "")]
DENDRO = NO_ROLE + [('stroke-opacity="0.8"', 'stroke-opacity="0.7"')]
PACK_LABELS = [(' font-weight="700"', ""), (' font-weight="400"', "")]
ARC_FORM = NO_ROLE + [('stroke="#6b7280"', 'stroke="#cbd5e1"')]
SANKEY_FORM = NO_ROLE + [(r' data-src="\d+" data-tgt="\d+"', "")]
GAUGE_FORM = NO_ROLE + [(' class="zk-val"', "")]

# earlier case: (current case it is drawn like, replacements that make the
# current markup the earlier one).
SAME_AS = {
    "dendro_vertical": ("dendro_vertical", DENDRO),
    "dendro_horizontal": ("dendro_horizontal", DENDRO),
    # a shallow tree collapses nothing in either build
    "dendro_compact": ("dendro_compact", DENDRO),
    "dendro_triangular": ("dendro_vertical", DENDRO),
    "dendro_diagonal": ("dendro_vertical", DENDRO),
    "dendro_basic_word": ("dendro_vertical", DENDRO),
    # the parent links draw the tree; the rows are not read
    "dendro_matrix_and_parents": ("dendro_vertical", DENDRO),
    "pack_basic": ("pack_basic", PACK_LABELS),
    "pack_outlined": ("pack_outlined", PACK_LABELS),
    "pack_flat": ("pack_flat", NO_ROLE),
    "pack_bubble": ("pack_flat", NO_ROLE),
    "pack_leaves": ("pack_flat", NO_ROLE),
    "pack_leaf_focus": ("pack_basic", PACK_LABELS),
    "pack_packed": ("pack_basic", PACK_LABELS),
    "pack_focus": ("pack_basic", PACK_LABELS),
    "arc_basic": ("arc_basic", ARC_FORM),
    "arc_bilateral": ("arc_bilateral", ARC_FORM),
    "arc_weighted": ("arc_weighted", ARC_FORM),
    "arc_minimal": ("arc_minimal", ARC_FORM + [('stroke-opacity="0.35"', 'stroke-opacity="0.65"')]),
    "arc_directed": ("arc_basic", ARC_FORM),
    "arc_arrows": ("arc_basic", ARC_FORM),
    "arc_gradient": ("arc_basic", ARC_FORM),
    "arc_color": ("arc_basic", ARC_FORM),
    "hive_basic": ("hive_basic", []),
    "hive_curved": ("hive_curved", []),
    "hive_weighted": ("hive_weighted", []),
    "hive_minimal": ("hive_minimal", []),
    "hive_directed": ("hive_basic", []),
    "hive_gradient": ("hive_basic", []),
    "hive_color": ("hive_basic", []),
    "venn_basic": ("venn_basic", NO_ROLE),
    "venn_euler": ("venn_euler", NO_ROLE),
    "venn_filled": ("venn_filled", NO_ROLE),
    "venn_minimal": ("venn_minimal", NO_ROLE),
    "venn_exclusive": ("venn_basic", NO_ROLE),
    "chord_basic": ("chord_basic", []),
    "chord_ribbon": ("chord_ribbon", []),
    "chord_arc": ("chord_arc", []),
    "chord_mono": ("chord_mono", []),
    "chord_directed": ("chord_basic", []),
    "sankey_basic": ("sankey_basic", SANKEY_FORM),
    "sankey_gapped": ("sankey_gapped", SANKEY_FORM),
    "sankey_ribbon": ("sankey_ribbon", SANKEY_FORM),
    "sankey_minimal": ("sankey_minimal", SANKEY_FORM),
    "sankey_sorted": ("sankey_sortable", SANKEY_FORM),
    "sankey_by_flow": ("sankey_sortable", SANKEY_FORM),
    "parallel_deluxe_word": ("parallel_basic", []),
    "gauge_sparkline": ("gauge_basic", GAUGE_FORM),
    "gauge_trend": ("gauge_basic", GAUGE_FORM),
}
for v in ["basic", "smooth", "categorical", "highlight", "density", "arc", "ribbon"]:
    SAME_AS["parallel_" + v] = ("parallel_" + v, [])
for v in ["basic", "radial", "arc270", "sleek", "tick", "segmented", "glow", "concentric"]:
    SAME_AS["gauge_" + v] = ("gauge_" + v, GAUGE_FORM)
# the bullet's value texts lose their class too, and write 9 px where the
# current ones write the 12 px semi-bold they are drawn at
BULLET_FORM = GAUGE_FORM + [(' font-size="12" font-weight="600"', ' font-size="9"')]
for v in ["basic", "stacked", "thermo", "segmented", "minimal", "dot", "progress", "compare"]:
    # (thermo and progress write no value text)
    SAME_AS["bullet_" + v] = ("bullet_" + v, NO_ROLE if v in ("thermo", "progress") else BULLET_FORM)


def rewritten(svg, replacements):
    for a, b in replacements:
        svg = re.sub(a, b, svg)
    return svg


def roleless(svg):
    """The markup without the root's role, which the roots are tested for apart."""
    return re.sub(r'^(<svg[^>]*?) role="group"', r"\1", svg)


@pytest.mark.parametrize("name", sorted(SAME_AS))
def test_earlier_markup_is_the_current_one_in_its_older_form(drawn, name):
    like, replacements = SAME_AS[name]
    expected = rewritten(cur(drawn, like), replacements)
    assert expected, like
    assert roleless(old(drawn, name)) == roleless(expected)
    if replacements != NO_ROLE and replacements:
        assert roleless(old(drawn, name)) != roleless(cur(drawn, like))


# Roots the earlier build writes without the role attribute, and the one
# its elegant dendrogram keeps.
ROOT_ROLE = {"dendro_vertical": False, "dendro_horizontal": False, "dendro_compact": False,
             "dendro_radial": False, "dendro_elegant": True, "pack_flat": False, "pack_bubble": False,
             "arc_basic": False, "venn_basic": False, "venn_gradient": False, "sankey_basic": False,
             "sankey_gradient": False, "gauge_basic": False, "gauge_concentric": False,
             "bullet_basic": False}


@pytest.mark.parametrize("name", sorted(ROOT_ROLE))
def test_earlier_roots(drawn, name):
    assert (root_of(old(drawn, name)).get("role") == "group") == ROOT_ROLE[name]
    assert root_of(cur(drawn, name)).get("role") == "group"


def test_current_build_draws_its_own_forms(drawn):
    # The words the earlier build lacks still draw their own form here.
    for name, base in [("dendro_triangular", "dendro_vertical"), ("pack_leaf_focus", "pack_basic"),
                       ("pack_bubble", "pack_flat"), ("arc_directed", "arc_basic"), ("hive_directed", "hive_basic"),
                       ("venn_exclusive", "venn_basic"), ("chord_directed", "chord_basic"),
                       ("sankey_sorted", "sankey_sortable"), ("gauge_sparkline", "gauge_basic")]:
        assert cur(drawn, name) != cur(drawn, base), name
    assert 'role="group"' in cur(drawn, "gauge_basic") and 'class="zk-val"' in cur(drawn, "gauge_basic")
    assert "data-src=" in cur(drawn, "sankey_basic")


# ---------------------------------------------------------------- dendrogram

def test_dendrogram_without_parents_draws_nothing_there(drawn):
    # The rows alone make a clustered tree here and no tree there.
    assert "<circle" in cur(drawn, "dendro_matrix_only")
    assert old(drawn, "dendro_matrix_only") == ""


def test_compact_dendrogram_collapses_nothing(drawn):
    c, o = cur(drawn, "dendro_deep_compact"), old(drawn, "dendro_deep_compact")
    assert 'fill-opacity="0.28"' in c and "(2)</text>" in c
    assert 'fill-opacity="0.28"' not in o and "(" not in re.sub(r"<[^>]*>", "", o)
    circles = els(o, "circle")
    assert len(circles) == len(DEEP["labels"])
    labels = [t for t in els(o, "text")]
    assert [t.text for t in labels] == ["x%d" % i for i in range(1, 9)]
    assert {t.get("font-size") for t in labels} == {"8.50"}
    # the compact margins: leaves from x 16 to 820 - 16, on y 480 - 36
    xs = sorted(float(c.get("cx")) for c in circles if c.get("r") == "3.50")
    assert xs[0] == 16.0 and xs[-1] == 804.0
    assert {c.get("cy") for c in circles if c.get("r") == "3.50"} == {"444.00"}


def test_radial_dendrogram_older_form(drawn):
    o = old(drawn, "dendro_radial")
    assert "stroke-dasharray" not in o and "<path" not in o
    lines = els(o, "line")
    assert len(lines) == len(TREE["labels"]) - 1
    assert {l.get("stroke-opacity") for l in lines} == {"0.7"}
    assert {l.get("stroke-width") for l in lines} == {"1.50"}
    circles = els(o, "circle")
    assert {c.get("stroke-width") for c in circles} == {"1.2"}
    # 820 x 480: centre (410, 246), outer radius 480 / 2 - 52 = 188
    leaves = [c for c in circles if c.get("r") == "3.20"]
    r = [math.hypot(float(c.get("cx")) - 410, float(c.get("cy")) - 246) for c in leaves]
    assert all(abs(d - 188) < 0.01 for d in r)
    assert (leaves[0].get("cx"), leaves[0].get("cy")) != (None, None)
    # every line runs from a node to its child: both ends are dots
    dots = {(c.get("cx"), c.get("cy")) for c in circles}
    for l in lines:
        assert (l.get("x1"), l.get("y1")) in dots and (l.get("x2"), l.get("y2")) in dots
    texts = els(o, "text")
    assert {t.get("font-size") for t in texts} == {"9.5"} and {t.get("fill") for t in texts} == {"#374151"}
    # the leaf order puts A1 at the top of the circle
    top = min(leaves, key=lambda c: float(c.get("cy")))
    assert (top.get("cx"), top.get("cy")) == ("410.00", "58.00")


def test_radial_dendrogram_small_chart_radius_floor():
    out = run_json(r"""
import json, korvanth
p = korvanth._korv_call("dendrogram", json.dumps({"labels": ["a", "b"], "parents": ["", "a"], "variant": "polar",
                                                  "width": 150, "height": 150}))
print(json.dumps(p[p.index("<svg"):p.rindex("</svg>") + 6]))
""")
    circles = els(out, "circle")
    leaf = [c for c in circles if c.get("r") == "3.20"][0]
    # min(150, 150) / 2 - 52 is below the floor of 40
    assert (leaf.get("cx"), leaf.get("cy")) == ("75.00", str("%.2f" % (75 + 6 - 40)))


def test_elegant_dendrogram_names_every_node(drawn):
    o = old(drawn, "dendro_elegant")
    paths = els(o, "path")
    assert {p.get("stroke-opacity") for p in paths} == {"0.75"}
    circles = els(o, "circle")
    inner = {int(c.get("data-idx")) for c in circles if c.get("r") == "4.50"}
    assert inner == {0, 1, 2}
    assert {int(c.get("data-idx")) for c in circles if c.get("r") == "3.50"} == {3, 4, 5}
    texts = els(o, "text")
    assert [t.text for t in texts] == TREE["labels"]
    by = {t.text: t for t in texts}
    dot = {TREE["labels"][int(c.get("data-idx"))]: c for c in circles}
    for name in ["Root", "A", "B"]:
        t, c = by[name], dot[name]
        assert t.get("text-anchor") == "start"
        assert float(t.get("x")) == pytest.approx(float(c.get("cx")) + 6)
        assert float(t.get("y")) == pytest.approx(float(c.get("cy")) - 6)
    for name in ["A1", "A2", "B1"]:
        t, c = by[name], dot[name]
        assert t.get("text-anchor") == "middle" and t.get("x") == c.get("cx")
        assert float(t.get("y")) == pytest.approx(float(c.get("cy")) + 14)
    assert {t.get("font-size") for t in texts} == {"10"} and {t.get("fill") for t in texts} == {"#374151"}
    # no node of a parent-link tree is drawn in the neutral colour
    assert "#64748b" not in o
    # the current form: leaf labels only, merge dots of radius 3
    c = cur(drawn, "dendro_elegant")
    assert [t.text for t in els(c, "text")] == ["A1", "A2", "B1"] and 'r="3.00"' in c


# ---------------------------------------------------------------- gradient forms

def stops(grad):
    return [(s.get("offset"), s.get("stop-color"), s.get("stop-opacity")) for s in grad.iter(NS + "stop")]


def test_circle_pack_gradient_fills_each_circle_from_its_own(drawn):
    basic = els(cur(drawn, "pack_basic"), "circle")
    for name in ["pack_gradient", "pack_glow", "pack_radial"]:
        o = old(drawn, name)
        root = root_of(o)
        defs = list(root.iter(NS + "defs"))
        assert len(defs) == 1
        grads = list(defs[0].iter(NS + "radialGradient"))
        assert [g.get("id") for g in grads] == ["cpg%d" % i for i in range(len(PACK["labels"]))]
        circles = els(o, "circle")
        assert [(c.get("cx"), c.get("cy"), c.get("r"), c.get("data-idx")) for c in circles] == \
            [(c.get("cx"), c.get("cy"), c.get("r"), c.get("data-idx")) for c in basic]
        colour = {c.get("data-idx"): c.get("fill") for c in basic}
        for c in circles:
            i = c.get("data-idx")
            assert c.get("fill") == "url(#cpg%s)" % i and c.get("fill-opacity") is None
            assert stops(grads[int(i)]) == [("0%", colour[i], "0.9"), ("100%", colour[i], "0.45")]
        # labels as in the earlier basic form
        assert [t.attrib for t in els(o, "text")] == [t.attrib for t in els(old(drawn, "pack_basic"), "text")]
    one = els(old(drawn, "pack_one"), "circle")
    assert [(c.get("cx"), c.get("cy"), c.get("r"), c.get("fill")) for c in one] == \
        [("350.00", "350.00", "303.60", "url(#cpg0)")]


def test_venn_gradient_worked_example(drawn):
    o = old(drawn, "venn_gradient")
    assert old(drawn, "venn_color") == o
    root = root_of(o)
    colours = ["#636efa", "#ef553b", "#00cc96"]
    grads = list(root.iter(NS + "radialGradient"))
    assert [g.get("id") for g in grads] == ["vg0", "vg1", "vg2"]
    for g, col in zip(grads, colours):
        assert stops(g) == [("0%", col, "0.65"), ("100%", col, "0.15")]
    circles = els(o, "circle")
    assert [(c.get("cx"), c.get("cy"), c.get("r")) for c in circles] == [
        ("213.04", "243.48", "133.92"), ("346.96", "243.48", "133.92"), ("280.00", "166.48", "133.92")]
    for i, (c, col) in enumerate(zip(circles, colours)):
        # each circle's card names its set and its size
        assert c.attrib == {"cx": c.get("cx"), "cy": c.get("cy"), "r": c.get("r"), "data-idx": str(i),
                            "data-lbl": VENN["labels"][i], "data-v": "%.2f" % VENN["values"][i],
                            "fill": "url(#vg%d)" % i, "stroke": col, "stroke-width": "1.5", "stroke-opacity": "0.6"}
    # labels and counts as in basic; the defs come before the circles
    assert [t.attrib for t in els(o, "text")] == [t.attrib for t in els(old(drawn, "venn_basic"), "text")]
    assert o.index("<defs>") < o.index("<circle")
    # a title moves the circles as in every variant
    titled = els(old(drawn, "venn_gradient_titled"), "circle")
    assert [c.get("fill") for c in titled] == ["url(#vg0)", "url(#vg1)", "url(#vg2)"]
    assert titled[0].get("r") == "126.00"


def test_chord_gradient_runs_from_group_to_group(drawn):
    o = old(drawn, "chord_gradient")
    assert old(drawn, "chord_flow") == o
    basic = cur(drawn, "chord_basic")
    colours = ["#636efa", "#ef553b", "#00cc96", "#ab63fa"]
    grads = list(root_of(o).iter(NS + "linearGradient"))
    pairs = [(i, j) for i in range(4) for j in range(4) if i != j]
    assert [g.get("id") for g in grads] == ["cg%d_%d" % p for p in pairs]
    for g, (i, j) in zip(grads, pairs):
        assert g.get("gradientUnits") == "userSpaceOnUse"
        assert [(s.get("offset"), s.get("stop-color")) for s in g.iter(NS + "stop")] == \
            [("0%", colours[i]), ("100%", colours[j])]
    # ribbons are see-through, the ring's arcs not
    ribbons = [p for p in els(o, "path") if p.get("fill-opacity") is not None]
    plain = [p for p in els(basic, "path") if p.get("fill-opacity") is not None]
    assert [p.get("d") for p in ribbons] == [p.get("d") for p in plain]
    fills = [p.get("fill") for p in ribbons]
    # the self flow of group 0 keeps its colour; every other ribbon its pair's gradient
    assert fills[0] == "#636efa"
    assert all(re.fullmatch(r"url\(#cg\d_\d\)", f) for f in fills[1:])
    assert {p.get("fill-opacity") for p in ribbons} == {"0.4"}
    # the ring and labels are basic's
    assert o[o.index('<path fill="#636efa" data-idx'):] == basic[basic.index('<path fill="#636efa" data-idx'):]


def test_sankey_gradient_worked_example(drawn):
    o = old(drawn, "sankey_gradient")
    assert old(drawn, "sankey_color") == o
    root = root_of(o)
    grads = list(root.iter(NS + "linearGradient"))
    assert [g.get("id") for g in grads] == ["sg0", "sg1", "sg2", "sg3"]
    ends = [("#636efa", "#00cc96"), ("#636efa", "#ab63fa"), ("#ef553b", "#ffa15a"), ("#00cc96", "#ffa15a")]
    for g, (a, b) in zip(grads, ends):
        assert (g.get("x1"), g.get("y1"), g.get("x2"), g.get("y2")) == ("0%", "0%", "100%", "0%")
        assert stops(g) == [("0%", a, "0.55"), ("100%", b, "0.55")]
    bands = els(o, "path")
    # one thickness from end to end: C is as tall as the 10 it takes in
    assert bands[0].attrib == {"fill": "url(#sg0)", "d": "M26.00,40.00C233.50,40.00 233.50,40.00 441.00,40.00"
                                                         "L441.00,221.74C233.50,221.74 233.50,221.74 26.00,221.74Z"}
    assert [b.get("fill") for b in bands] == ["url(#sg%d)" % k for k in range(4)]
    assert [b.get("d") for b in bands] == [b.get("d") for b in els(old(drawn, "sankey_basic"), "path")]
    # the defs come after the title (so after the background) and before the bands
    page = drawn["sankey_gradient"][2]
    assert page.index('class="zk-ttl"') < page.index("<defs>") < page.index("<path")
    # a link that is not drawn has no gradient; the positions keep their numbers
    bad = root_of(old(drawn, "sankey_gradient_bad_link"))
    assert [g.get("id") for g in bad.iter(NS + "linearGradient")] == ["sg0", "sg1", "sg3"]
    assert [p.get("fill") for p in bad.iter(NS + "path")] == ["url(#sg0)", "url(#sg1)", "url(#sg3)"]


RAMP = [(0x44, 0x01, 0x54), (0x3b, 0x52, 0x8b), (0x21, 0x91, 0x8c), (0x5e, 0xc9, 0x62), (0xfd, 0xe7, 0x25)]


def ramp(t):
    t = min(max(t, 0.0), 1.0) * 4
    seg = min(int(t), 3)
    f = t - seg
    a, b = RAMP[seg], RAMP[seg + 1]
    return "#" + "".join("%02x" % int(math.floor(x + (y - x) * f + 0.5)) for x, y in zip(a, b))


@pytest.mark.parametrize("name,axis", [("parallel_gradient", 0), ("parallel_ramp_axis2", 2),
                                       ("parallel_shaded_far_axis", 0), ("parallel_value_missing", 0)])
def test_parallel_gradient_colours_by_one_axis(drawn, name, axis):
    o = old(drawn, name)
    series = CASES[name][1]["series"]
    col = [s[axis] for s in series]
    present = [v for v in col if v is not None]
    lo, hi = min(present), max(present)
    want = [ramp(((v if v is not None else 0) - lo) / (hi - lo)) for v in col]
    lines = els(o, "polyline")
    assert [(l.get("data-series"), l.get("stroke"), l.get("stroke-width"), l.get("stroke-opacity"))
            for l in lines] == [(str(s), want[s], w, op) for s in range(3) for w, op in
                                [("4.00", "0.10"), ("1.80", "0.85")]]
    circles = els(o, "circle")
    assert {(c.get("r"), c.get("fill-opacity")) for c in circles} == {("2.60", "0.90")}
    assert [c.get("fill") for c in circles] == [want[int(c.get("data-series"))] for c in circles]
    # a colour bar of the axis in place of the legend
    assert "zk-legend" not in o and "data-legend" not in o
    bar = [r for r in els(o, "rect") if r.get("height") == "1"]
    assert len(bar) == 160
    assert {(r.get("x"), r.get("width")) for r in bar} == {("864", "14")}
    assert [int(r.get("y")) for r in bar] == list(range(44, 204))
    assert (bar[0].get("fill"), bar[-1].get("fill")) == ("#fde725", "#440154")
    assert [r.get("fill") for r in bar][80] == ramp(1 - 80 / 159)
    names = [t.text for t in els(o, "text") if t.get("x") == "864"]
    assert names == [PARALLEL["axes"][axis]]


def test_parallel_gradient_ramp_at_its_stops(drawn):
    # Five series at the stops of the scale on the colour axis.
    p = {"axes": ["v", "w"], "series": [[0, 1], [25, 1], [50, 2], [75, 2], [100, 3]],
         "series_names": list("abcde"), "variant": "gradient"}
    out = run_json("import json, korvanth\nprint(json.dumps(korvanth._korv_call('parallel', %r)))" % json.dumps(p))
    lines = els(own(out), "polyline")
    assert [l.get("stroke") for l in lines][1::2] == ["#440154", "#3b528b", "#21918c", "#5ec962", "#fde725"]


# ---------------------------------------------------------------- catalogs

SURFACE = r"""
import json, korvanth
print(json.dumps(json.loads(korvanth._chart_variants_json())))
"""

EARLIER_TABLES = {
    "dendrogram": [("vertical", ["top", "default", "classic"]), ("horizontal", ["left", "h"]),
                   ("radial", ["circular", "polar"]), ("compact", ["dense", "tight"]),
                   ("elegant", ["smooth", "rounded"])],
    "circle_pack": [("basic", ["default", "classic"]), ("flat", ["single", "leaves"]),
                    ("outlined", ["outline", "stroke"]), ("gradient", ["glow", "radial"]),
                    ("bubble", ["bubbles", "plain"])],
    "arc_diagram": [("basic", ["default", "classic"]), ("bilateral", ["both", "dual"]),
                    ("weighted", ["width", "value"]), ("gradient", ["color"]), ("minimal", ["thin", "clean"])],
    "hive": [("basic", ["default", "classic"]), ("curved", ["smooth", "bezier"]), ("gradient", ["color"]),
             ("weighted", ["width", "value"]), ("minimal", ["thin", "clean"])],
    "venn": [("basic", ["default", "classic"]), ("euler", ["proportional", "area"]), ("filled", ["solid", "opaque"]),
             ("gradient", ["color"]), ("minimal", ["outline", "thin"])],
    "chord": [("basic", ["default", "classic"]), ("gradient", ["flow", "color"]), ("ribbon", ["wide", "thick"]),
              ("arc", ["ring", "outer"]), ("mono", ["monochrome", "single"])],
    "sankey": [("basic", ["default", "classic"]), ("gradient", ["flow", "color"]),
               ("gapped", ["spaced", "separated"]), ("ribbon", ["wide", "thick"]), ("minimal", ["thin", "outline"])],
    "parallel": [("basic", ["default", "classic", "lines"]), ("smooth", ["curved", "bezier", "spline"]),
                 ("categorical", ["category", "groups", "colored"]), ("highlight", ["spotlight", "focus", "dim"]),
                 ("density", ["fade", "translucent", "alpha"]), ("gradient", ["value", "ramp", "shaded"]),
                 ("arc", ["bezier_color", "smooth_color", "colored_bezier"]),
                 ("ribbon", ["flow", "band", "filled_bezier"])],
    "gauge": [("basic", ["default", "half", "classic"]), ("radial", ["donut", "ring", "full"]),
              ("arc270", ["three_quarter", "arc", "wide"]), ("sleek", ["minimal", "clean", "flat"]),
              ("tick", ["tickmarks", "scaled", "ruler"]), ("segmented", ["battery", "signal", "chunked"]),
              ("glow", ["neon", "halo", "luminous"]), ("concentric", ["rings", "target", "dual"])],
}


def test_earlier_variant_tables():
    earlier = run_json(SURFACE)
    current = json.loads(korvanth._chart_variants_json())
    for family, rows in EARLIER_TABLES.items():
        got = earlier[family]
        assert [(v["key"], v["aliases"]) for v in got["variants"]] == rows, family
        assert got["default"] == current[family]["default"]
        assert got["variants"] != current[family]["variants"], family
    # the current tables keep their own forms
    assert [v["key"] for v in current["dendrogram"]["variants"]][-1] == "triangular"
    assert [v["key"] for v in current["circle_pack"]["variants"]][-1] == "leaf_focus"
    assert [v["key"] for v in current["gauge"]["variants"]][-1] == "sparkline"


TABLES = r"""
import json, catalog_kit, korvanth
fams = %r
params = {f: sorted(json.loads(korvanth._params_json(f))) for f in fams}
names = {f: json.loads(korvanth._required_params_json(f)) for f in fams}
marks = {}
for f in fams:
    for v in params[f]:
        page = catalog_kit.render(*catalog_kit.demo_call(f, v))[0]
        marks[f + "/" + v] = [catalog_kit.marks(page), "url(#" in page]
print(json.dumps([params, names, marks]))
"""

# Documented words the earlier build's matcher does not know.
UNMATCHED_ROWS = {"dendrogram": ["basic"], "parallel": ["deluxe"]}


def test_earlier_parameter_and_demo_tables():
    params, names, marks = run_json(TABLES % sorted(EARLIER_TABLES))
    for family, rows in EARLIER_TABLES.items():
        words = sorted([v for v, _ in rows] + UNMATCHED_ROWS.get(family, []))
        assert sorted(names[family]) == words, family
        # examples for the words drawn (and the dendrogram's basic, which draws vertical)
        assert params[family] == [w for w in words if w != "deluxe"], family
    # the dendrogram rows name the documented keys of every variant alike
    assert {tuple(v) for v in names["dendrogram"].values()} == {
        ("labels", "parents", "palette", "line_width", "show_labels")}
    assert "color_axis" in names["parallel"]["gradient"]
    for row, (count, filled) in marks.items():
        assert count > 0, row
        # the gradient demos fill from their gradients (the arc and hive forms have
        # none, the parallel one colours by value)
        family, variant = row.split("/")
        if variant == "gradient" and family not in ("arc_diagram", "hive", "parallel"):
            assert filled, row
    # the current tables keep their own rows
    assert "triangular" in json.loads(korvanth._params_json("dendrogram"))
    assert "gradient" not in json.loads(korvanth._params_json("circle_pack"))
