import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["simple"],
    "categorical": ["grouped", "groups", "category"],
    "labeled": ["labels", "text", "annotated"],
    "outlined": ["hollow", "ring", "open"],
    "negative": ["signed", "diverging"],
    "split": ["half", "binary", "categorical_split"],
}

DEMO = {"x": [1, 2, 3, 4, 5, 6, 7], "y": [3, 5, 2, 7, 6, 8, 4], "sizes": [20, 40, 15, 55, 30, 45, 25],
        "labels": list("ABCDEFG"), "categories": ["X", "Y", "X", "Y", "Z", "X", "Z"],
        "x_categories": ["S", "S", "C", "C", "Q", "Q", "Q"], "y_categories": ["F", "S", "T", "F", "S", "T", "F"],
        "hover_json": json.dumps([{"title": f"p{i}", "kv": [["i", str(i)]]} for i in range(7)])}


def bub(payload, name="bubble"):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def test_names_and_aliases_reach_the_bubble():
    base = normalise(bub(DEMO, "build_bubble"))
    for alias in ["bubble", "bubble_family", "bubble_unified", "bubbles"]:
        assert normalise(bub(DEMO, alias)) == base
    assert "build_bubble" in korvanth._korv_list()


def signature(page):
    root = svg_of(page)
    m = marks(root)
    return (m[0].tag, m[0].get("fill"), m[0].get("fill-opacity"), m[0].get("data-series"),
            len(list(root.iter(NS + "text"))), m[0].get("stroke-dasharray"))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(bub(dict(DEMO, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(bub(dict(DEMO, variant=word))) == base, word


@pytest.mark.parametrize("word,expected", [
    ("en_negative", "negative"), ("fr-signed", "negative"), ("diverging", "negative"),
    ("EN_negative", "basic"), ("Negative", "basic"), ("en_en_negative", "basic"), ("nope", "basic"),
])
def test_variant_words(word, expected):
    d = dict(DEMO)
    del d["categories"]
    assert signature(bub(dict(d, variant=word))) == signature(bub(dict(d, variant=expected)))


def test_catalog_lists_six_variants_in_order():
    fam = json.loads(korvanth._chart_variants_json())["bubble"]
    assert [v["key"] for v in fam["variants"]] == list(VARIANTS)


# --- pinned examples ---------------------------------------------------------


def test_one_point_stands_in_the_middle_with_min_radius():
    for theme, tag in [(None, "circle"), ("deluxe", "g"), ("prism", "g")]:
        p = {"x": [0], "y": [0], "sizes": [7]}
        if theme:
            p["theme"] = theme
        m = marks(svg_of(bub(p)))[0]
        c = m if tag == "circle" else m.find(NS + "circle")
        assert (c.get("cx"), c.get("cy")) == ("468", "243"), theme
    c = marks(svg_of(bub({"x": [0], "y": [0], "sizes": [7]})))[0]
    assert c.get("r") == "4.00"


def test_radius_is_linear_in_magnitude():
    root = svg_of(bub({"x": [1, 2, 3, 4], "y": [1, 2, 3, 4], "sizes": [0, 5, 10, -5]}))
    r = {m.get("data-idx"): m.get("r") for m in marks(root)}
    assert r == {"0": "4.00", "1": "22.00", "2": "40.00", "3": "22.00"}


def test_plasma_rings_of_a_radius_40_bubble():
    root = svg_of(bub({"x": [1, 2], "y": [1, 2], "sizes": [1, 9], "theme": "crystal"}))
    g = [m for m in marks(root) if m.get("data-idx") == "1"][0]
    assert [c.get("r") for c in g.findall(NS + "circle")] == ["88.00", "64.00", "46.00", "22.00"]
    assert len([f for f in root.iter(NS + "filter") if f.get("id").startswith("pls")]) == 2


def test_deluxe_gradients_per_point_and_ramps_repeat():
    root = svg_of(bub({"x": list(range(8)), "y": list(range(8)), "sizes": list(range(8)), "theme": "premium"}))
    grads = list(root.iter(NS + "radialGradient"))
    assert len(grads) == 16
    stops = [[s.get("stop-color") for s in g] for g in grads]
    assert stops[0] == stops[14] and stops[0][0] == "#dbeafe"


def test_negative_styles_by_sign():
    page = bub({"x": [1, 2, 3], "y": [1, 2, 3], "sizes": [5, -5, 0], "variant": "negative", "stroke_width": 0.5})
    by = {m.get("data-idx"): m for m in marks(svg_of(page))}
    assert (by["0"].get("fill"), by["0"].get("stroke-width"), by["0"].get("stroke-dasharray")) == ("#f43f5e", "0.50", None)
    assert (by["1"].get("fill"), by["1"].get("stroke-width"), by["1"].get("stroke-dasharray")) == ("#636efa", "2.00", "4,3")
    assert by["2"].get("fill") == "#f43f5e"
    assert by["0"].get("r") == by["1"].get("r") == "40.00" and by["2"].get("r") == "4.00"
    assert by["1"].get("data-s") == "-5.00"
    texts = [t.text for t in svg_of(page).iter(NS + "text")]
    assert "positive" in texts and "negative" in texts
    rects = [r for r in svg_of(page).iter(NS + "rect") if r.get("width") == "12"]
    assert rects[0].get("x") == "770"


def test_split_worked_example():
    page = bub({"title": "T", "variant": "split", "sizes": [4, 100], "categories": ["a", "b"],
                "x_categories": ["c", "c"], "y_categories": ["r", "r"]})
    root = svg_of(page)
    paths = {m.get("data-idx"): m for m in marks(root)}
    assert " A170.52,170.52 0 0,1 " in paths["1"].get("d")
    assert " A34.10,34.10 0 0,0 " in paths["0"].get("d")
    assert paths["0"].get("fill") == "#3b5bfd" and paths["1"].get("fill") == "#fd5c4b"
    # the size key's values, each on its circle in the ink that reads there
    keys = [t for t in root.iter(NS + "text") if t.get("font-size") == "10" and t.get("font-weight") == "700"]
    assert [t.text for t in keys] == ["20", "40", "60", "80", "100"]
    assert {t.get("fill") for t in keys} == {"#1a202c"}


# The size key reads in one form: whole numbers where each fits, else all
# compact ("1900000000" beside "3.8B" read as two scales).
@pytest.mark.parametrize("top,want", [
    (100, ["20", "40", "60", "80", "100"]),
    (1.5e9, ["300000000", "600000000", "900000000", "1200000000", "1500000000"]),
    (9.5e9, ["1.9B", "3.8B", "5.7B", "7.6B", "9.5B"]),
])
def test_split_size_key_takes_one_form(top, want):
    root = svg_of(bub({"variant": "split", "sizes": [top / 25, top], "categories": ["a", "b"],
                       "x_categories": ["c", "c"], "y_categories": ["r", "r"]}))
    keys = [t for t in root.iter(NS + "text") if t.get("font-size") == "10" and t.get("font-weight") == "700"]
    assert [t.text for t in keys] == want


def test_split_cuts_lists_to_the_shortest():
    page = bub({"variant": "split", "sizes": [1, 2, 3, 4, 5], "categories": ["a", "b", "c"],
                "x_categories": ["p", "q", "r", "s"], "y_categories": ["u", "v", "w"]})
    root = svg_of(page)
    assert len(marks(root)) == 3
    assert "s" not in [t.text for t in root.iter(NS + "text")]


def test_labeled_cuts_labels_at_18_bytes_and_escapes():
    page = bub({"x": [1, 2], "y": [1, 2], "sizes": [1, 2], "variant": "labeled",
                "labels": ["abcdefghijklmnopqrstuvwxyz0123", "<é&>"]})
    texts = [t.text for t in svg_of(page).iter(NS + "text") if t.get("paint-order")]
    assert sorted(texts) == sorted(["abcdefghijklmnopq\u2026", "<é&>"])


# Every labeled bubble's card names it, written or cut or not, with its x,
# y and size.
def test_labeled_cards_name_every_bubble():
    page = bub({"x": [1, 2, 3], "y": [4, 5, 6], "sizes": [1, 2, 3], "variant": "labeled",
                "labels": ["abcdefghijklmnopqrstuvwxyz0123", "<é&>", "b"]})
    cards = sorted((m.get("data-lbl"), m.get("data-x"), m.get("data-y"), m.get("data-kv-size"))
                   for m in marks(svg_of(page)))
    assert cards == [("<é&>", "2.00", "5.00", "2.00"), ("abcdefghijklmnopqrstuvwxyz0123", "1.00", "4.00", "1.00"),
                     ("b", "3.00", "6.00", "3.00")]


def test_categorical_legend_and_series():
    page = bub(dict(DEMO, variant="categorical"))
    root = svg_of(page)
    legend = [g.get("aria-label") for g in root.iter(NS + "g") if g.get("data-legend")]
    assert legend == ["X", "Y", "Z"]
    ser = {m.get("data-idx"): m.get("data-series") for m in marks(root)}
    assert ser["0"] == ser["2"] == ser["5"] == "0" and ser["4"] == "2"
    assert root.get("data-zk") == "56,38,704,410"


def test_outlined_has_no_fill_and_a_thick_outline():
    m = marks(svg_of(bub(dict(DEMO, variant="outlined", stroke_width=-3))))
    assert {c.get("fill") for c in m} == {"none"} and {c.get("stroke-width") for c in m} == {"2.50"}


def test_sort_order_draws_the_smallest_first_when_ascending():
    for word, first in [("asc", "2"), ("ascending", "2"), ("ASC", "1"), ("desc", "1")]:
        m = marks(svg_of(bub({"x": [1, 2, 3], "y": [1, 2, 3], "sizes": [5, 9, 1], "sort_order": word})))
        assert m[0].get("data-idx") == first, word


def test_equal_x_values_get_the_span_floor():
    # a constant column's axis is as wide as its size: ticks that read apart
    # around it, the bubbles on its middle
    root = svg_of(bub({"x": [1, 1, 1], "y": [1, 2, 3], "sizes": [1, 2, 3]}))
    ticks = [float(t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert len(ticks) == 7 and all(a < b for a, b in zip(ticks, ticks[1:]))
    assert ticks[3] == 1.0 and ticks[0] < 1 < ticks[-1] and ticks[-1] - ticks[0] <= 0.2
    left, _, pw, _ = (int(v) for v in root.get("data-zk").split(","))
    assert {c.get("cx") for c in marks(root)} == {str(left + pw // 2)}


def test_no_points_still_gives_a_page_without_an_id():
    for p in [{}, {"x": [1], "y": [1]}, "{not json"]:
        assert "<svg" not in bub(p)


def test_size_key_used_when_sizes_absent():
    assert len(marks(svg_of(bub({"x": [1, 2], "y": [1, 2], "size": [1, 2]})))) == 2


# --- mended faults ------------------------------------------------------------


@pytest.mark.parametrize("opts", [
    {"min_size": 40, "max_size": 4}, {"min_size": -10, "max_size": 4}, {"min_size": 4, "max_size": -30},
])
def test_radii_never_negative(opts):
    for extra in [{}, {"theme": "deluxe"}, {"theme": "prism"}, {"variant": "negative"}]:
        page = bub(dict({"x": [1, 2, 3], "y": [1, 2, 3], "sizes": [1, 5, 9]}, **opts, **extra))
        for c in svg_of(page).iter(NS + "circle"):
            if c.get("r") is not None:
                assert not c.get("r").startswith("-"), (opts, extra)


@pytest.mark.parametrize("variant", ["basic", "categorical", "labeled", "negative", "split"])
def test_negative_stroke_width_never_negative(variant):
    page = bub(dict(DEMO, variant=variant, stroke_width=-2))
    for e in svg_of(page).iter():
        assert not (e.get("stroke-width") or "").startswith("-"), (variant, e.tag)


def test_decimation_thins_every_list_and_the_hover_by_one_plan():
    n = 1000
    y = [((i * 37) % 101) * 1.0 for i in range(n)]
    payload = {"x": list(range(n)), "y": y, "sizes": [i % 7 + 1 for i in range(500)],
               "labels": [f"L{i}" for i in range(n)], "max_points": 100,
               "hover_json": json.dumps([{"title": f"h{i}", "kv": [["x", str(i)]]} for i in range(n)])}
    page = bub(payload)
    ms = marks(svg_of(page))
    hover = hover_of(page)
    assert len(hover) == 100
    for m in ms:
        i = int(m.get("data-idx"))
        lbl = m.get("data-lbl")
        x_of_mark = int(lbl[1:])
        # label, hover slot and size all belong to the same input point
        assert hover[i]["title"] == f"h{x_of_mark}"
        assert m.get("data-y") == f"{y[x_of_mark]:.2f}"
    # sizes are thinned by the same plan: only kept points that have a size
    # are drawn, each with its own (input points 500 and above have none)
    assert 0 < len(ms) < 100
    assert all(int(m.get("data-lbl")[1:]) < 500 for m in ms)
    assert len({m.get("r") for m in ms}) > 1


@pytest.mark.parametrize("theme,ids", [("deluxe", ["irdsf", "irdrg", "irdsh"]), ("prism", ["plsf", "plscore"])])
def test_style_ids_carry_the_chart_id(theme, ids):
    a = bub({"x": [1, 2], "y": [1, 2], "sizes": [1, 2], "theme": theme})
    b = bub({"x": [1, 2], "y": [1, 2], "sizes": [1, 2], "theme": theme})
    ia = set(re.findall(r'id="([^"]+)"', a[a.index("<svg"):]))
    ib = set(re.findall(r'id="([^"]+)"', b[b.index("<svg"):]))
    assert not (ia & ib)
    for base in ids:
        assert any(i.startswith(base) for i in ia)
    for ref in re.findall(r"url\(#([^)]+)\)", a):
        if any(ref.startswith(base) for base in ids):
            assert ref in ia


# A filtered element is a paint pass of its own on every frame: where their
# blurs would paint past the page's budget the styled bubbles draw each
# blurred part in a layer that takes its blur once, and bubbles of one colour
# share their gradients (2,000 plasma bubbles held the tab 20 s).
@pytest.mark.parametrize("theme,blurred", [("deluxe", 1), ("prism", 2)])
def test_many_styled_bubbles_take_their_blur_by_layer(theme, blurred):
    n = 2000
    page = bub({"x": [float(i % 97) for i in range(n)], "y": [float(i % 89) for i in range(n)],
                "sizes": [1.0 + i % 5 for i in range(n)], "theme": theme})
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    root = ET.fromstring(svg + "</svg>")
    ns = "{http://www.w3.org/2000/svg}"
    groups = [g for g in root.iter(ns + "g") if g.get("data-idx") is not None]
    assert sorted(int(g.get("data-idx")) for g in groups) == list(range(n))
    # no bubble draws through a filter of its own; the layers do, once each
    assert not [e for g in groups for e in g.iter() if e.get("filter")]
    layers = [e for e in root.iter() if e.get("filter")]
    assert len(layers) == blurred and all(e.tag == ns + "g" for e in layers)
    # a blurred part for every bubble
    assert all(len(list(e)) >= n for e in layers[:1])
    # one gradient a colour, every reference to one the page holds
    ids = set(re.findall(r'id="([^"]+)"', svg))
    assert len(re.findall(r"<radialGradient ", svg)) <= 14
    assert all(ref in ids for ref in re.findall(r"url\(#([^)]+)\)", svg))


# The switch weighs what the blurs paint, not how many bubbles there are: as
# many small bubbles keep a blur a part where large ones among them take it
# by layer.
@pytest.mark.parametrize("theme,n", [("deluxe", 1500), ("prism", 600)])
def test_styled_bubbles_take_their_blur_by_layer_by_what_it_paints(theme, n):
    def layered(sizes):
        page = bub({"x": [(i * 0.618) % 1 for i in range(n)], "y": [(i * 0.7548) % 1 for i in range(n)],
                    "sizes": sizes, "theme": theme})
        svg = page[page.index("<svg"):page.rindex("</svg>")]
        return bool(re.search(r'<g filter="url\(#(irdsf|plsf)', svg))
    assert not layered([20.0] * n)
    assert layered([5.0 + 50.0 * (i % 2) for i in range(n)])


LONG = {"x": [float(i) for i in range(3001)], "y": [float(i % 97) for i in range(3001)], "sizes": [1.0] * 3001}


@pytest.mark.parametrize("extra, canvas", [
    ({}, True),
    ({"x": LONG["x"][:3000], "y": LONG["y"][:3000], "sizes": LONG["sizes"][:3000]}, False),
    ({"max_points": 500}, False),
    ({"variant": "basic"}, False),
    ({"theme": "none"}, False),
    ({"categories": ["a"] * 3001}, False),
    ({"color_groups": ["a"] * 3001}, False),
    ({"color_values": [1.0] * 3001}, False),
    ({"categories": []}, True),
    ({"color_values": []}, True),
])
def test_long_plain_point_sets_draw_on_a_canvas(extra, canvas):
    page = bub(dict(LONG, **extra))
    assert (re.search(r'<canvas id="zkcv\d+"', page) is not None) == canvas
    assert ("<svg" in page) != canvas


def test_canvas_takes_the_size_colour_and_titles():
    page = bub(dict(LONG, title="Many", x_label="a", y_label="b", color_hex=0xff0000))
    assert 'width="900" height="500"' in page
    assert "COLOR='#ff0000'" in page and "MODE=0" in page
    assert "XL='a',YL='b',TITLE='Many'" in page


def key_of(root):
    # the hidden key's entries: name and swatch colour
    return [(g.findtext(NS + "text"), g.find(NS + "rect").get("fill"))
            for g in root.iter(NS + "g") if g.get("data-legend") == "1"]


def cards_of(root):
    return [(m.get("data-idx"), m.get("data-series"), m.get("data-lbl")) for m in marks(root)]


@pytest.mark.parametrize("theme", ["deluxe", "prism"])
@pytest.mark.parametrize("variant", ["categorical", "outlined", "labeled"])
def test_a_styled_drawing_keys_and_names_the_bubbles_as_the_plain_one(theme, variant):
    plain = svg_of(bub({**DEMO, "variant": variant}))
    styled = svg_of(bub({**DEMO, "variant": variant, "theme": theme}))
    assert sorted(cards_of(styled)) == sorted(cards_of(plain))
    assert [n for n, _ in key_of(styled)] == [n for n, _ in key_of(plain)]
    if key_of(plain):
        # each category's bubbles take the colour of its key entry
        colours = dict(key_of(styled))
        for m in marks(styled):
            if m.get("data-series") is not None:
                ink = {c.get("stroke") for c in m.iter(NS + "circle")} - {None}
                assert ink and ink <= {colours[DEMO["categories"][int(m.get("data-idx"))]]}, ink
