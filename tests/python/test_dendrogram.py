import json
import re
import xml.etree.ElementTree as ET

import pytest

import catalog_kit
import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "vertical": ["top", "default", "classic"],
    "horizontal": ["left", "h"],
    "radial": ["circular", "polar"],
    "compact": ["dense", "tight"],
    "elegant": ["smooth", "rounded"],
    "triangular": ["diagonal", "straight", "angular"],
}

ABC = {"matrix": [[0], [1], [3]], "labels": ["A", "B", "C"]}
TREE = {"labels": ["Root", "A", "B", "A1", "A2", "B1", "B2", "A1a", "A1b"],
        "parents": ["", "Root", "Root", "A", "A", "B", "B", "A1", "A1"]}


def dg(payload, name="dendrogram"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_dendrogram():
    base = normalise(dg(ABC, "build_dendrogram"))
    for alias in ["dendro", "dendrogram", "hierarchical", "hierarchy", "tree", "tree_diagram"]:
        assert normalise(dg(ABC, alias)) == base
    assert "build_dendrogram" in korvanth._korv_list()


@pytest.mark.parametrize("variant,aliases", VARIANTS.items())
def test_aliases_and_prefixes_draw_like_the_variant(variant, aliases):
    base = normalise(dg(dict(TREE, variant=variant)))
    for word in aliases + ["fr_" + variant, "en-" + variant]:
        assert normalise(dg(dict(TREE, variant=word))) == base, word


@pytest.mark.parametrize("word", ["", "Compact", "en_en_compact", "nonsense", "basic"])
def test_unknown_words_fall_back_to_vertical(word):
    assert normalise(dg(dict(TREE, variant=word))) == normalise(dg(TREE))


def test_variants_differ():
    pages = {normalise(dg(dict(TREE, variant=v))) for v in VARIANTS}
    assert len(pages) == len(VARIANTS)


# --- worked examples -------------------------------------------------------


def test_vertical_worked_example_elbows():
    root = svg_of(dg({"matrix": [[0], [2]], "labels": ["p", "q"]}))
    paths = [p.get("d") for p in root.iter(NS + "path")]
    assert paths == ["M400.00,32.00V232.00H20.00V432.00", "M400.00,32.00V232.00H780.00V432.00"]
    assert root.get("width") == "820" and root.get("height") == "480" and root.get("role") == "group"


def test_horizontal_worked_example():
    root = svg_of(dg({"matrix": [[0], [2]], "labels": ["p", "q"], "variant": "h"}))
    assert [p.get("d") for p in root.iter(NS + "path")][0] == "M20.00,232.00H400.00V32.00H780.00"
    t = next(root.iter(NS + "text"))
    assert (t.get("x"), t.get("y"), t.get("text-anchor")) == ("787.00", "35.50", "start")


def test_triangular_worked_example():
    root = svg_of(dg(dict(ABC, k=2, variant="triangular")))
    lines = list(root.iter(NS + "line"))
    assert len(lines) == 4
    dots = {c.get("data-idx"): c for c in root.iter(NS + "circle")}
    assert dots["2"].get("fill") == "#636efa"
    assert dots["0"].get("fill") == dots["1"].get("fill") == dots["3"].get("fill") == "#ef553b"
    assert dots["4"].get("fill") == "#64748b"
    assert [dots[i].get("r") for i in "01234"] == ["3.50"] * 3 + ["3.00"] * 2
    assert {t.get("y") for t in root.iter(NS + "text")} == {"446.00"}


def test_radial_worked_example():
    root = svg_of(dg({"matrix": [[0], [1], [3]], "labels": ["a", "b", "c"], "variant": "radial"}))
    guides = [c.get("r") for c in root.iter(NS + "circle") if c.get("fill") == "none"]
    assert guides == ["45.50", "91.00", "136.50", "182.00"]
    d = [p.get("d") for p in root.iter(NS + "path")]
    assert d == ["M410.00,355.20 A109.20,109.20 0 0,0 504.57,300.60 L567.62,337.00",
                 "M410.00,355.20 A109.20,109.20 0 0,1 315.43,300.60 L252.38,337.00",
                 "M410.00,246.00 A0.00,0.00 0 0,0 410.00,246.00 L410.00,64.00",
                 "M410.00,246.00 A0.00,0.00 0 0,1 410.00,246.00 L410.00,355.20"]
    labels = {t.text: (t.get("x"), t.get("y"), t.get("text-anchor")) for t in root.iter(NS + "text")}
    assert labels == {"a": ("576.28", "345.50", "start"), "b": ("243.72", "345.50", "end"),
                      "c": ("410.00", "57.50", "middle")}


def test_elegant_two_leaves():
    root = svg_of(dg({"matrix": [[0], [2]], "labels": ["p", "q"], "variant": "smooth"}))
    d = [p.get("d") for p in root.iter(NS + "path")]
    assert d[0] == "M400.00,32.00C400.00,232.00 20.00,232.00 20.00,432.00"
    assert [c.get("r") for c in root.iter(NS + "circle")] == ["3.50", "3.50", "3.00"]


def test_compact_collapses_below_the_second_level():
    labels = ["R", "L", "M", "L1", "L2", "M1", "M2", "a", "b", "c", "d", "e", "f", "g", "h"]
    parents = ["", "R", "R", "L", "L", "M", "M", "L1", "L1", "L2", "L2", "M1", "M1", "M2", "M2"]
    root = svg_of(dg({"labels": labels, "parents": parents, "variant": "compact"}))
    tri = [p for p in root.iter(NS + "path") if p.get("fill-opacity") == "0.28"]
    assert [p.get("data-idx") for p in tri] == ["3", "4", "5", "6"]
    assert [t.text for t in root.iter(NS + "text")].count("(2)") == 4
    assert sorted(int(c.get("data-idx")) for c in root.iter(NS + "circle")) == list(range(7))


# --- options and input ------------------------------------------------------


@pytest.mark.parametrize("k,clusters", [(None, 3), (0, 1), (1, 1), (2, 2), (50, 5)])
def test_cluster_count(k, clusters):
    payload = {"matrix": [[0], [1], [5], [6], [20]], "labels": list("abcde"), "variant": "triangular"}
    if k is not None:
        payload["k"] = k
    root = svg_of(dg(payload))
    fills = {c.get("fill") for c in root.iter(NS + "circle") if int(c.get("data-idx")) < 5}
    assert len(fills) == clusters


def test_documented_names_that_are_no_keys_change_nothing():
    base = normalise(dg(ABC))
    assert normalise(dg(dict(ABC, clusters=1, line_width=9, show_labels=False))) == base


def test_matrix_wins_over_parents():
    assert normalise(dg(dict(ABC, parents=["", "A", "A"]))) == normalise(dg(ABC))


@pytest.mark.parametrize("payload", [{}, {"labels": ["a", "b"]}, {"matrix": [[1]]}, {"parents": ["x"]}])
def test_nothing_to_draw_gives_no_chart(payload):
    for v in VARIANTS:
        assert "<svg" not in dg(dict(payload, variant=v))


def test_bad_json_draws_like_an_empty_payload(capfd):
    assert dg("{not json") == dg({})
    assert "failed to parse chart input JSON" in capfd.readouterr().err


def test_palette_and_hover_slots():
    slots = [{"title": f"slot{i}", "kv": [["k", str(i)]]} for i in range(7)]
    page = dg(dict(ABC, palette=[0x112233, 0x445566], k=3, hover_json=json.dumps(slots)))
    assert [s["title"] for s in hover_of(page)] == [f"slot{i}" for i in range(7)]
    fills = [c.get("fill") for c in svg_of(page).iter(NS + "circle")]
    assert "#112233" in fills and "#445566" in fills


def test_markup_in_labels_and_title_is_escaped():
    page = dg({"title": "A & <B>", "labels": ["<r>", "<x>", "y&'\""], "parents": ["", "<r>", "<r>"]})
    svg = svg_text(page)
    assert "<x>" not in svg and "&lt;x&gt;" in svg and "y&amp;&#39;&quot;" in svg
    assert svg_of(page).find(NS + "text").text == "A & <B>"


def test_negative_sizes_draw_the_least_page():
    for v in VARIANTS:
        root = svg_of(dg(dict(TREE, width=-50, height=-10, variant=v)))
        assert root.get("width") == "320" and root.get("height") == "240"


def test_parent_cycles_end_and_draw():
    payload = {"labels": ["r", "a", "b", "c", "self"], "parents": ["", "b", "a", "b", "self"]}
    for v in VARIANTS:
        root = svg_of(dg(dict(payload, variant=v)))
        assert marks(root)


# --- every variant ---------------------------------------------------------


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("data", [ABC, TREE, {"matrix": [[1]], "labels": ["one"]},
                                  {"labels": ["a", "b", "c"], "parents": ["", "", ""]}])
def test_every_variant_is_well_formed_with_one_mark_per_index(variant, data):
    page = dg(dict(data, title="T <&>", variant=variant))
    root = svg_of(page)
    dots = [int(e.get("data-idx")) for e in root.iter(NS + "circle") if e.get("data-idx") is not None]
    assert dots and len(dots) == len(set(dots))
    # Compact group triangles carry their group root's index beside its dot.
    assert {int(e.get("data-idx")) for e in marks(root)} == set(dots)
    assert page.count("zkp") >= 2


def matrix_rows(kind, seed, n):
    g = catalog_kit.lcg(seed)
    return {
        "uniform": lambda: [[next(g) % 100000 / 1000 for _ in range(3)] for _ in range(n)],
        "small_ints": lambda: [[next(g) % 4, next(g) % 4] for _ in range(n)],
        "line": lambda: [[next(g) % 10] for _ in range(n)],
        "lattice": lambda: [[i % 7, i // 7] for i in range(n)],
        "duplicates": lambda: [[1.5, 2.5]] * n,
    }[kind]()


# Digests of the svg of trees clustered by the exhaustive pair scan (ties
# everywhere in all but the first and the last); a faster linkage must make
# the same merges at the same heights. (Where leaf names would meet, every
# k-th is written; every dot's card names its node and its height.)
@pytest.mark.parametrize("kind,seed,n,digest", [
    ("uniform", 1, 60, "cafee8b5418c965301b2bffa1c6a85d3"),
    ("small_ints", 2, 50, "be8a4f86819e6e83c6ace82027e7d769"),
    ("line", 3, 80, "4cd58c9bf41a7e9ad62f24dc8af58a0a"),
    ("lattice", 4, 49, "fb44d6d862c1acf246b69d383e9abc4f"),
    ("duplicates", 5, 30, "d71c6762a8146f6cdaa0c259c8b2d619"),
    ("uniform", 6, 2000, "5c3c55f99de1a066e2a6e0f3f4cf0d7a"),
])
def test_clustered_trees_are_pinned(kind, seed, n, digest):
    page = dg({"labels": [f"r{k}" for k in range(n)], "matrix": matrix_rows(kind, seed, n), "k": 4})
    assert catalog_kit.svg_digest(page) == digest


def dot_cards(page):
    return [(c.get("data-lbl"), c.get("data-kv-members"), c.get("data-v"))
            for c in svg_of(page).iter(NS + "circle") if c.get("data-idx") is not None]


# Every dot's card, its name written or not: a leaf its name and height; a
# join of clustered rows its first and last members, their count and its
# height; a named inner node of a parent tree its own name.
@pytest.mark.parametrize("variant", ["vertical", "horizontal", "radial", "elegant", "triangular", "compact"])
def test_every_dot_card_names_its_node(variant):
    page = dg({"labels": ["a", "b", "c"], "matrix": [[0, 0], [0, 3], [0, 4]], "variant": variant, "k": 1})
    cards = dot_cards(page)
    assert sorted(c for c in cards if c[1] is None) == [("a", None, "0.00"), ("b", None, "0.00"), ("c", None, "0.00")]
    joins = sorted((c for c in cards if c[1] is not None), key=lambda c: float(c[2]))
    assert [(j[1], j[2]) for j in joins] == [("2", "1.00"), ("3", "3.50")]
    # a join is named by its first and last members as drawn
    ends = [set(j[0].split(" \u2013 ")) for j in joins]
    assert ends[0] == {"b", "c"} and "a" in ends[1] and len(ends[1] & {"b", "c"}) == 1


def test_a_parent_tree_names_its_inner_nodes():
    page = dg({"labels": ["root", "x", "y", "z"], "parents": ["", "root", "x", "x"]})
    assert dot_cards(page) == [("root", "2", "2.00"), ("x", "2", "1.00"), ("y", None, "0.00"), ("z", None, "0.00")]
