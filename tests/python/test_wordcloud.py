import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth
from pagekit import DARK_TITLE, WHITE, contrast, hex_rgb, hued_fault, seen

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "spiral", "rect", "shape", "shaped"],
    "image": ["img", "mask", "picture", "photo", "silhouette"],
    "labelmap": ["label_map", "datamap", "datamapplot", "topic_map", "scatter_labels"],
    "network": ["graph", "keywords", "co_occurrence", "cooccurrence", "knowledge_graph"],
    "bubble": ["bubbles", "packed", "circles", "packing", "pack"],
    "context": ["semantic", "text_network", "textnetwork", "force", "force_directed"],
    "neuron": ["neural", "brain", "synapse", "network_glow", "nodes"],
    "cosmos": ["stars", "galaxy", "nebula", "constellation", "space", "phyllotaxis"],
}

WORDS = {"words": ["alpha", "beta", "gamma"], "frequencies": [10, 20, 30]}


def wc(payload, name="wordcloud"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")])


def normalise(page):
    return re.sub(r"zkp\d+|(nrngf|nrnwf|nrn-edges|nrn-nodes|csbg|cs-outer|cs-mid|cs-core|cs-stars|cs-edges|cs-nodes)-\d+", r"\1#", page)


def items(root):
    return [e for e in root.iter(NS + "text") if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def test_names_and_aliases_reach_the_word_cloud():
    base = normalise(wc(WORDS, "build_wordcloud"))
    for alias in ["wordcloud", "word_cloud", "wordCloud", "cloud", "tag_cloud", "tagcloud", "text_cloud",
                  "token_cloud"]:
        assert normalise(wc(WORDS, alias)) == base
    assert "build_wordcloud" in korvanth._korv_list()


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    p = dict(WORDS, mask=[0, 1, 0, 1, 1, 1, 0, 1, 0], mask_width=3, mask_height=3, shape="circle",
             points_x=[0, 1, 2], points_y=[0, 1, 0], category_indices=[0, 1, 1], cluster_labels=["A", "B"],
             edges_i=[0, 1], edges_j=[1, 2])
    base = normalise(wc(dict(p, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert normalise(wc(dict(p, variant=word))) == base, word


@pytest.mark.parametrize("word,same_as", [
    ("fr_heart", "heart"), ("Heart", "rect"), ("love", "heart"), ("disk", "circle"), ("nope", "rect"),
    ("en-star", "star"), ("kite", "diamond"), ("specs", "glasses"), ("tweet", "bird"),
])
def test_shape_words(word, same_as):
    many = {"words": [f"w{i}" for i in range(40)], "frequencies": list(range(40, 0, -1))}
    assert normalise(wc(dict(many, shape=word))) == normalise(wc(dict(many, shape=same_as)))


def test_shapes_differ():
    many = {"words": [f"w{i}" for i in range(60)], "frequencies": list(range(60, 0, -1))}
    pages = {s: normalise(wc(dict(many, shape=s))) for s in
             ["rect", "circle", "heart", "bird", "glasses", "diamond", "star"]}
    assert len(set(pages.values())) == 7


@pytest.mark.parametrize("p", [{}, {"words": ["a"]}, {"frequencies": [1]}, {"labels": ["a"], "values": [1]}, "x"])
def test_no_pair_gives_no_chart(p):
    assert "<svg" not in wc(p)


# --- preparation, boxes and items -------------------------------------------------


def test_three_words_worked_example():
    root = svg_of(wc(WORDS))
    got = [(e.get("data-idx"), e.text, e.get("data-v"), e.get("data-kv-Pct"), e.get("font-size")) for e in items(root)]
    assert got[0] == ("0", "gamma", "30.00", "50.00%", "72.00")
    assert sorted(got[1:]) == [("1", "beta", "20.00", "33.33%", "42.00"), ("2", "alpha", "10.00", "16.67%", "12.00")]
    # each word in its palette colour, the green moved toward dark to read on the page
    own = {"gamma": "#00cc96", "beta": "#ef553b", "alpha": "#636efa"}
    assert [hued_fault(hex_rgb(own[e.text]), hex_rgb(e.get("fill")), WHITE) for e in items(root)] == [None] * 3
    # The largest word sits at the centre of the area without a title.
    g = items(root)[0]
    assert g.get("x") == "450.00"


@pytest.mark.parametrize("freqs,sizes", [
    ([5, 5, 5], ["12.00", "12.00", "12.00"]),
    ([1, 1.5], ["42.00", "12.00"]),
])
def test_font_scale(freqs, sizes):
    root = svg_of(wc({"words": [f"w{i}" for i in range(len(freqs))], "frequencies": freqs}))
    assert [e.get("font-size") for e in items(root)] == sizes


def test_negative_frequencies_count_as_zero():
    root = svg_of(wc({"words": ["a", "b", "c"], "frequencies": [-50, 10, 30]}))
    by = {e.text: e for e in items(root)}
    assert by["a"].get("data-v") == "0.00" and by["a"].get("font-size") == "12.00"
    # The percentages share the positive total only.
    assert by["c"].get("data-kv-Pct") == "75.00%"


def test_extra_frequencies_enter_the_scale_only_without_a_sort():
    p = {"words": ["a", "b", "c"], "frequencies": [1, 2, 3, 1000]}
    root = svg_of(wc(p))
    assert max(float(e.get("font-size")) for e in items(root)) < 13
    root = svg_of(wc(dict(p, sort_order="desc")))
    assert max(float(e.get("font-size")) for e in items(root)) == 72


def test_sort_word_changes_colours_not_sizes():
    p = {"words": ["b", "a", "c"], "frequencies": [1, 1, 1]}
    fills = {e.text: hex_rgb(e.get("fill")) for e in items(svg_of(wc(dict(p, sort_order="alpha"))))}
    own = {"a": "#636efa", "b": "#ef553b", "c": "#00cc96"}
    assert {w: hued_fault(hex_rgb(own[w]), fills[w], WHITE) for w in own} == dict.fromkeys(own)


def test_max_below_min_runs_the_scale_downwards():
    root = svg_of(wc({"words": ["rare", "common"], "frequencies": [1, 100], "min_font": 40, "max_font": 10}))
    first = items(root)[0]
    assert (first.text, first.get("font-size")) == ("rare", "40.00")


def test_texts_are_escaped_and_title_drawn():
    page = wc({"words": ['a<"\'>'], "frequencies": [1], "title": "T & U"})
    root = svg_of(page)
    assert items(root)[0].get("data-lbl") == 'a<"\'>' and items(root)[0].text == 'a<"\'>'
    assert "&lt;&quot;&#39;&gt;" in page
    title = [t for t in root.iter(NS + "text") if t.get("y") == "24"]
    assert title[0].text == "T & U" and title[0].get("x") == "450"


def test_palette_colour_follows_the_word_order():
    p = {"words": [f"w{i}" for i in range(10)], "frequencies": list(range(10, 0, -1)),
         "palette": [0x111111, 0x222222, 0x333333]}
    fills = {e.text: e.get("fill") for e in items(svg_of(wc(p)))}
    assert fills["w4"] == "#222222"


# --- placement --------------------------------------------------------------


# The bold face a browser here draws the words in when neither Segoe UI nor
# Arial is installed, and the widest of them: a word's drawn box is measured
# from its advance widths and its ascent and descent.
FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


@pytest.fixture(scope="module")
def face():
    tt = pytest.importorskip("fontTools.ttLib")
    try:
        font = tt.TTFont(FACE)
    except OSError:
        pytest.skip("no DejaVu Sans Bold to measure words with")
    upm, cmap, hmtx = font["head"].unitsPerEm, font.getBestCmap(), font["hmtx"]
    ascent, descent = font["hhea"].ascent / upm, -font["hhea"].descent / upm

    def drawn(word, size, x, y, anchor="middle", baseline="alphabetic"):
        """(left, top, right, bottom) of a word drawn at (x, y)."""
        w = size * sum(hmtx[cmap.get(ord(c), ".notdef")][0] for c in word) / upm
        left = x - w / 2 if anchor == "middle" else x
        if baseline == "central":
            return left, y - size * (ascent + descent) / 2, left + w, y + size * (ascent + descent) / 2
        return left, y - size * ascent, left + w, y + size * descent
    return drawn


def boxes(root, drawn):
    """The drawn boxes of the words, as (x, y, w, h)."""
    out = []
    for e in items(root):
        l, t, r, b = drawn(e.text, float(e.get("font-size")), float(e.get("x")), float(e.get("y")),
                           baseline=e.get("dominant-baseline") or "alphabetic")
        out.append((l, t, r - l, b - t))
    return out


def test_placed_boxes_never_overlap_and_stay_on_the_canvas(face):
    p = {"words": [f"word{i}" for i in range(150)], "frequencies": [(i * 37) % 101 + 1 for i in range(150)]}
    root = svg_of(wc(p))
    b = boxes(root, face)
    assert len(b) > 25
    for i, (x, y, w, h) in enumerate(b):
        assert x >= 2 - 0.01 and x + w <= 898 + 0.01 and y >= 8 - 0.01 and y + h <= 498 + 0.01
        for (x2, y2, w2, h2) in b[:i]:
            assert not (x + w > x2 + 0.02 and x2 + w2 > x + 0.02 and y + h > y2 + 0.02 and y2 + h2 > y + 0.02)


FRENCH = {"words": ["données", "graphique", "vitesse", "échelle", "légende", "série", "axe", "couleur"],
          "frequencies": [100, 92, 85, 77, 70, 64, 58, 51]}
LINKED = {"words": ["data", "chart", "python", "speed", "graph", "plot", "layout", "colour", "series", "axis",
                    "legend", "tooltip"], "frequencies": list(range(100, 64, -3)),
          "edges_i": [0, 0, 1, 2, 3, 4, 5, 6, 0, 7], "edges_j": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
          "edges_w": [9, 4, 4, 2, 2, 1, 1, 1, 3, 1]}
FORTY = {"words": [f"Word{i}" for i in range(40)], "frequencies": [(i * 37) % 41 + 1 for i in range(40)],
         "max_font": 32}


def drawn_boxes(root, drawn):
    """(word, left, top, right, bottom) of each drawn word, and of each node's
    circle where the words hang on nodes."""
    out = []
    for g in root.iter(NS + "g"):
        if g.get("data-idx") is None:
            continue
        c, t = g.find(NS + "circle"), g.find(NS + "text")
        cx, cy, r = (float(c.get(k)) for k in ("cx", "cy", "r"))
        out.append((t.text + " node", cx - r, cy - r, cx + r, cy + r))
        out.append((t.text, *drawn(t.text, float(t.get("font-size")), float(t.get("x")), float(t.get("y")))))
    for e in items(root):
        out.append((e.text, *drawn(e.text, float(e.get("font-size")), float(e.get("x")), float(e.get("y")),
                                   baseline=e.get("dominant-baseline") or "alphabetic")))
    return out


# The layouts keep each word's box clear of the others: the box the browser
# draws, measured in the widest bold face (words once packed by a box a
# quarter narrower than that face draws them, or not packed at all).
@pytest.mark.parametrize("variant,payload", [
    ("basic", FRENCH), ("basic", FORTY), ("basic", dict(FRENCH, title="Demo", width=600, height=400)),
    ("image", dict(FORTY, mask=[1, 1, 1, 1, 1, 1, 0, 1, 1], mask_width=3, mask_height=3)),
    ("context", LINKED), ("context", dict(LINKED, title="Demo")), ("context", FORTY),
    ("network", LINKED), ("network", dict(LINKED, title="Demo")), ("network", FORTY),
    ("neuron", LINKED),
], ids=lambda v: v if isinstance(v, str) else None)
def test_drawn_words_keep_apart(face, variant, payload):
    found = drawn_boxes(svg_of(wc(dict(payload, variant=variant))), face)
    # (the spiral clouds leave out a word that fits nowhere)
    assert len(found) >= (len(payload["words"]) if variant in ("context", "network") else 8)
    met = [(a[0], b[0]) for i, a in enumerate(found) for b in found[:i]
           if min(a[3], b[3]) - max(a[1], b[1]) > 0.5 and min(a[4], b[4]) - max(a[2], b[2]) > 0.5
           and a[0].split()[0] != b[0].split()[0]]
    assert met == []


def test_circle_shape_keeps_corners_inside_the_ellipse(face):
    p = {"words": [f"w{i}" for i in range(80)], "frequencies": [80 - i for i in range(80)], "shape": "circle"}
    b = boxes(svg_of(wc(p)), face)
    cx, cy, rx, ry = 450, 8 + 492 / 2, 444, 492 / 2 - 6
    for (x, y, w, h) in b[1:]:
        for px, py in [(x, y), (x + w, y), (x, y + h), (x + w, y + h)]:
            assert ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.001


def test_first_word_too_wide_is_still_placed_centred():
    root = svg_of(wc({"words": ["W" * 60, "small"], "frequencies": [10, 1], "width": 300, "height": 200}))
    first = items(root)[0]
    assert first.get("x") == "150.00"


def test_image_mask_keeps_words_in_the_middle_cell(face):
    p = {"words": [f"w{i}" for i in range(60)], "frequencies": [1] * 60, "min_font": 10, "max_font": 10,
         "variant": "image", "mask": [0, 0, 0, 0, 1, 0, 0, 0, 0], "mask_width": 3, "mask_height": 3}
    b = boxes(svg_of(wc(p)), face)
    cx, cy, rx, ry = 450, 254, 444, 240
    assert len(b) > 1
    for (x, y, w, h) in b[1:]:
        for px, py in [(x, y), (x + w, y + h)]:
            u, v = ((px - cx) / rx + 1) / 2, ((py - cy) / ry + 1) / 2
            assert 0.25 - 1e-6 <= u < 0.75 and 0.25 - 1e-6 <= v < 0.75


def test_image_without_a_usable_mask_accepts_every_box():
    p = {"words": [f"w{i}" for i in range(30)], "frequencies": [1] * 30, "mask": [0, 0], "mask_width": 0}
    assert normalise(wc(dict(p, variant="image"))).count("data-idx") > 20


def test_two_thousand_words_are_placed_in_bounded_time():
    # A bounded spiral and a bucketed overlap test: a large cloud finishes.
    p = {"words": [f"w{i}" for i in range(2000)], "frequencies": [i % 50 + 1 for i in range(2000)],
         "min_font": 6, "max_font": 30}
    assert len(items(svg_of(wc(p)))) > 100


# --- page, background and tooltips ------------------------------------------------


@pytest.mark.parametrize("payload,rule", [
    ({"background": "navy"}, ".zk-bg{fill:navy}"),
    ({"bg_color": "#fff"}, ".zk-bg{fill:#fff}"),
    ({"background": "#FFFFFF"}, ".zk-bg{fill:#FFFFFF}"),
    ({"background": "", "bg_color": "red"}, ".zk-bg{fill:#ffffff}"),
    # Not a colour: the default stays and nothing of the text reaches the style.
    ({"background": "red}body{display:none"}, ".zk-bg{fill:#ffffff}"),
    ({"background": "</style><script>alert(1)</script>"}, ".zk-bg{fill:#ffffff}"),
])
def test_background_reaches_the_style_only_as_a_colour(payload, rule):
    page = wc(dict(WORDS, **payload))
    assert rule in page
    assert "red}body" not in page and "alert(1)" not in page


def test_tooltips_follow_their_words():
    slots = json.dumps([{"title": "tip " + w} for w in WORDS["words"]])
    page = wc(dict(WORDS, hover_json=slots))
    hover = hover_of(page)
    for e in items(svg_of(page)):
        assert hover[int(e.get("data-idx"))]["title"] == "tip " + e.text
    page = wc(dict(WORDS, hover_json=slots, sort_order="alpha"))
    hover = hover_of(page)
    for e in items(svg_of(page)):
        assert hover[int(e.get("data-idx"))]["title"] == "tip " + e.text


def test_no_slots_gives_empty_hover_data():
    assert hover_of(wc(WORDS)) == []


# --- label map -------------------------------------------------------------------


def labelmap(**kw):
    return svg_of(wc(dict({"variant": "labelmap"}, **kw)))


def dots(root):
    return [(c.get("cx"), c.get("cy"), c.get("fill")) for c in root.iter(NS + "circle")]


def labels(root):
    return [(t.text, t.get("x"), t.get("y"), t.get("fill"), t.get("font-size")) for t in root.iter(NS + "text")
            if t.get("font-weight") == "700" and t.get("y") != "24"]


def test_labelmap_worked_numbers():
    root = labelmap(title="Map", points_x=[0, 10, 0, 10], points_y=[10, 0, 0, 10], category_indices=[0, 0, 1, 1],
                    cluster_labels=["Alpha", "Beta"])
    assert dots(root)[0] == ("16.00", "42.00", "#636efa")
    assert dots(root)[2][2] == "#ef553b"
    got = labels(root)
    # both centres fall on (450, 263): Beta's label would sit on Alpha's, so
    # an unpainted mark there names it on its card
    assert [g[0] for g in got] == ["Alpha"]
    assert [(c.get("cx"), c.get("cy"), c.get("data-lbl")) for c in root.iter(NS + "circle")
            if c.get("data-lbl")] == [("450.00", "263.00", "Beta")]
    # Alpha: centre (450, 263), box 14 + 3.22 em (bold) = 52.64 wide, 30 to the right of it.
    assert got[0][1:] == ("506.32", "268.00", "#636efa", "12.00")
    line = next(root.iter(NS + "line"))
    assert (line.get("x1"), line.get("y1"), line.get("x2"), line.get("y2")) == ("450.00", "263.00", "480.00", "264.00")


def test_labelmap_single_point_and_edges():
    root = labelmap(points_x=[3], points_y=[4], cluster_labels=["Only"])
    assert dots(root) == [("16.00", "484.00", "#636efa")]
    text = labels(root)[0]
    assert text[2] == "489.00"  # H - 11
    line = next(root.iter(NS + "line"))
    assert (line.get("x2"), line.get("y2")) == ("46.00", "485.00")


def test_labelmap_label_flips_near_the_right_edge():
    root = labelmap(points_x=[0, 100], points_y=[0, 0], category_indices=[0, 1], cluster_labels=["L", "Right"])
    right = [l for l in labels(root) if l[0] == "Right"][0]
    line = list(root.iter(NS + "line"))[1]
    # "Right" is 3.021 em wide in the bold face
    assert float(right[1]) < 884 - 30 and float(line.get("x2")) == round(float(right[1]) + (14 + 12 * 3.021) / 2, 2)


def test_labelmap_clusters_without_points_or_labels():
    root = labelmap(points_x=[0, 1, 2], points_y=[0, 1, 2], category_indices=[2, -5], cluster_labels=["z", "one", "two"])
    # Point 1 (negative) and point 2 (no index) fall in cluster 0; cluster 1 has no point.
    assert [l[0] for l in labels(root)] == ["z", "two"]


def test_labelmap_huge_cluster_index_is_a_map_entry():
    root = labelmap(points_x=[0, 1], points_y=[0, 1], category_indices=[2147483647, 0], cluster_labels=["a"])
    assert [l[0] for l in labels(root)] == ["a"]
    assert len(dots(root)) == 2


@pytest.mark.parametrize("min_font,max_font,size", [(20, 72, "20.00"), (8, 9, "9.00"), (12, 72, "12.00")])
def test_labelmap_font_bounds(min_font, max_font, size):
    root = labelmap(points_x=[0, 1], points_y=[0, 1], cluster_labels=["a"], min_font=min_font, max_font=max_font)
    assert labels(root)[0][4] == size


def test_labelmap_without_points_draws_the_frame_only():
    root = labelmap(title="Empty")
    assert not list(root.iter(NS + "g")) and not dots(root)


# --- network ---------------------------------------------------------------------


def network(**kw):
    return wc(dict({"variant": "network"}, **kw))


def nodes(root):
    out = []
    for g in root.iter(NS + "g"):
        if g.get("data-idx") is None:
            continue
        c, t = g.find(NS + "circle"), g.find(NS + "text")
        out.append((g.get("data-lbl"), c.get("cx"), c.get("cy"), c.get("r"), t.get("y"), t.get("font-size"),
                    g.get("data-kv-Pct"), c.get("fill")))
    return out


def edges(root):
    return [(p.get("d"), p.get("stroke"), p.get("stroke-width")) for p in root.iter(NS + "path")]


def test_network_single_word():
    root = svg_of(network(words=["solo"], frequencies=[10]))
    assert nodes(root) == [("solo", "473.62", "254.00", "18.00", "233.00", "12.00", "100.00%", "#636efa")]
    assert list(root.iter(NS + "g"))[0].get("class") == "zk-edges"


def test_network_worked_example():
    root = svg_of(network(words=["a", "b", "c"], frequencies=[10, 5, 3], edges_i=[0, 1], edges_j=[1, 2]))
    assert edges(root) == [("M473.62,254.00 Q428.13,306.74 363.66,333.10", "#636efa", "1.20"),
                           ("M363.66,333.10 Q385.62,204.62 463.51,100.10", "#ef553b", "1.20")]
    got = [(n[1], n[2], n[3], n[5], n[6]) for n in nodes(root)]
    assert got == [("473.62", "254.00", "18.00", "39.60", "55.56%"), ("363.66", "333.10", "11.00", "16.03", "27.78%"),
                   ("463.51", "100.10", "8.20", "12.00", "16.67%")]


@pytest.mark.parametrize("weight,width", [(0, "0.40"), (-4, "2.10"), (9, "3.00"), (16, "3.00"), (None, "1.20")])
def test_network_edge_widths(weight, width):
    p = dict(words=["a", "b"], frequencies=[2, 1], edges_i=[0, 0], edges_j=[1, 1])
    if weight is not None:
        p["edges_w"] = [weight]  # one short: the second edge takes weight 1
    root = svg_of(network(**p))
    assert [e[2] for e in edges(root)] == [width, "1.20"]


def test_network_skips_edges_to_missing_words():
    root = svg_of(network(words=["a", "b", "c"], frequencies=[3, 2, 1], edges_i=[0, 7, -1], edges_j=[1, 0, 2]))
    assert len(edges(root)) == 1


def test_network_label_size_bounds_that_cross_are_defined():
    root = svg_of(network(words=["a", "b"], frequencies=[2, 1], min_font=50, max_font=72))
    assert {n[5] for n in nodes(root)} == {"43.20"}


def test_network_tooltips_follow_their_words():
    slots = json.dumps([{"title": "tip " + w} for w in ["x", "y", "z"]])
    page = network(words=["x", "y", "z"], frequencies=[1, 3, 2], hover_json=slots)
    hover = hover_of(page)
    for n in svg_of(page).iter(NS + "g"):
        if n.get("data-idx") is not None:
            assert hover[int(n.get("data-idx"))]["title"] == "tip " + n.get("data-lbl")


# --- packed bubbles ----------------------------------------------------------------


def bubbles(**kw):
    root = svg_of(wc(dict({"variant": "bubble"}, **kw)))
    circles = list(root.iter(NS + "circle"))
    texts = [t for t in root.iter(NS + "text") if t.get("data-idx") is not None]
    return [(c.get("cx"), c.get("cy"), c.get("r"), t.get("y"), t.get("font-size"), t.get("data-lbl"),
             t.get("data-kv-Pct"), c.get("fill")) for c, t in zip(circles, texts)]


def test_bubble_worked_numbers():
    got = bubbles(title="B", words=["big", "quarter"], frequencies=[16, 4])
    assert got[0][:5] == ("450.00", "269.00", "73.92", "280.24", "29.57")
    assert got[1][2] == "42.96" and got[1][4] == "17.18"
    # The second walks out until the two keep 2.5 apart.
    x, y = float(got[1][0]), float(got[1][1])
    assert math.hypot(x - 450, y - 269) >= 73.92 + 42.96 + 2.5 - 0.01
    assert bubbles(words=["solo"], frequencies=[3])[0][:2] == ("450.00", "254.00")


def test_bubble_small_frequencies_and_zero_total():
    got = bubbles(words=["a", "b", "c"], frequencies=[1, 0.25, 0])
    assert [g[2] for g in got] == ["78.72", "45.36", "12.00"]
    got = bubbles(words=["a", "b"], frequencies=[0, 0])
    assert {g[6] for g in got} == {"0.00%"}


def test_bubbles_never_overlap():
    got = bubbles(words=[f"w{i}" for i in range(60)], frequencies=[(i * 13) % 29 + 1 for i in range(60)])
    circles = [(float(a), float(b), float(r)) for a, b, r, *_ in got]
    centre = [c for c in circles if (c[0], c[1]) == (450.0, 254.0)]
    free = [c for c in circles if (c[0], c[1]) != (450.0, 254.0)]
    for i, (x, y, r) in enumerate(free):
        for (x2, y2, r2) in free[:i] + centre[:1]:
            assert math.hypot(x - x2, y - y2) >= r + r2 + 2.5 - 0.02


def test_bubble_font_bounds_that_cross_are_defined():
    got = bubbles(words=["a"], frequencies=[1], min_font=12, max_font=10)
    assert got[0][4] == "6.50"


def test_bubble_colour_follows_the_word_order():
    got = bubbles(words=["a", "b"], frequencies=[1, 5])
    assert {g[5]: g[7] for g in got} == {"a": "#636efa", "b": "#ef553b"}


# --- context --------------------------------------------------------------------


def context(**kw):
    root = svg_of(wc(dict({"variant": "context"}, **kw)))
    return [(t.get("x"), t.get("y"), t.get("fill"), t.get("data-kv-Pct")) for t in items(root)]


@pytest.mark.parametrize("extra,places", [
    ({}, [("674.32", "48.50"), ("225.68", "459.50")]),
    ({"edges_i": [0], "edges_j": [1]}, [("674.32", "48.50"), ("225.68", "459.50")]),
    ({"edges_i": [0], "edges_j": [1], "edges_w": [7.0]}, [("225.68", "459.50"), ("674.32", "48.50")]),
])
def test_context_two_words(extra, places):
    got = context(words=["a", "b"], frequencies=[10, 5], **extra)
    assert [g[:2] for g in got] == places


@pytest.mark.parametrize("extra,places", [
    ({}, [("507.01", "332.24"), ("368.09", "459.50"), ("531.91", "48.50")]),
    ({"edges_i": [0, 1], "edges_j": [1, 2]}, [("589.66", "459.50"), ("450.00", "254.00"), ("310.34", "48.50")]),
    ({"edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [2.0]},
     [("54.00", "351.80"), ("400.11", "266.32"), ("846.00", "156.20")]),
    ({"edges_i": [5], "edges_j": [6]}, [("673.05", "410.17"), ("226.95", "459.50"), ("407.28", "48.50")]),
])
def test_context_three_words(extra, places):
    got = context(words=["a", "b", "c"], frequencies=[10, 5, 3], **extra)
    assert [g[:2] for g in got] == places


def test_context_single_word_and_groups():
    assert context(words=["one"], frequencies=[4], title="T")[0] == ("450.00", "269.00", "#636efa", "100.00%")
    got = context(words=["a", "b", "c"], frequencies=[10, 5, 3], category_indices=[2, -1, 0])
    own = ["#00cc96", "#636efa", "#636efa"]
    assert [hued_fault(hex_rgb(o), hex_rgb(g[2]), WHITE) for o, g in zip(own, got)] == [None] * 3


def test_context_many_words_finish(capfd):
    got = context(words=[f"w{i}" for i in range(1200)], frequencies=[i % 40 + 1 for i in range(1200)],
                  edges_i=[0, 1, 2], edges_j=[3, 4, 5])
    assert len(got) + left_out(capfd.readouterr().err, 1200) == 1200


LEFT_OUT = re.compile(r"^korvanth: wordcloud: (\d+) of (\d+) words found no room and are left out$")


def left_out(err, total):
    """How many words the one stderr line says were left out (0 without it)."""
    lines = [m for m in map(LEFT_OUT.match, err.splitlines()) if m]
    assert len(lines) <= 1, err
    if not lines:
        return 0
    assert int(lines[0].group(2)) == total
    return int(lines[0].group(1))


# A crowd of words that cannot all fit at their size: each drawn word keeps
# clear of the others (smaller where need be), and a word that finds no room
# at all is left out and counted in one line, never heaped on the others.
@pytest.mark.parametrize("variant", ["bubble", "context", "network"])
@pytest.mark.parametrize("count", [5, 300])
def test_crowded_words_find_room_or_are_counted(capfd, variant, count):
    words = [f"word{i}" for i in range(count)]
    page = wc({"variant": variant, "words": words, "frequencies": [100 - i % 60 for i in range(count)],
               "edges_i": list(range(0, count - 1, 2)), "edges_j": list(range(1, count, 2))})
    lost = left_out(capfd.readouterr().err, count)
    root = svg_of(page)
    drawn = [e for e in root.iter() if e.get("data-idx") is not None]
    assert len(drawn) + lost == count
    assert len({e.get("data-lbl") for e in drawn}) == len(drawn)
    if count == 5:
        assert lost == 0
    if variant == "bubble":
        circles = [(float(c.get("cx")), float(c.get("cy")), float(c.get("r"))) for c in root.iter(NS + "circle")]
        assert len(circles) == len(drawn)
        for k, (x, y, r) in enumerate(circles):
            for (u, v, q) in circles[:k]:
                assert math.hypot(x - u, y - v) >= r + q, (x, y, r, u, v, q)


# --- neuron ------------------------------------------------------------------------


def neuron(**kw):
    return wc(dict({"variant": "neuron"}, **kw))


def test_neuron_one_word():
    root = svg_of(neuron(words=["solo"], frequencies=[1]))
    edges = [g for g in root.iter(NS + "g") if g.get("id", "").startswith("nrn-edges")]
    assert len(edges) == 1 and len(list(edges[0])) == 0
    assert len(list(root.iter(NS + "circle"))) == 2 and len(items(root)) == 1


@pytest.mark.parametrize("n,lines", [(2, 2), (3, 6), (5, 10)])
def test_neuron_links_two_nearest(n, lines):
    root = svg_of(neuron(words=[f"w{i}" for i in range(n)], frequencies=[10] * n))
    assert len(list(root.iter(NS + "line"))) == lines


def test_neuron_colours_and_small_fonts():
    root = svg_of(neuron(words=["b", "a"], frequencies=[1, 1], sort_order="alpha", min_font=5, max_font=5))
    lines = list(root.iter(NS + "line"))
    assert [l.get("stroke") for l in lines] == ["#636efa", "#ef553b"]
    circles = list(root.iter(NS + "circle"))
    assert (circles[0].get("r"), circles[1].get("r")) == ("6.40", "1.40")
    labels = {t.text: t.get("fill") for t in items(root)}
    assert labels == {"a": "#636efa", "b": "#ef553b"}


def test_neuron_ids_are_per_chart():
    ids = []
    for _ in range(2):
        root = svg_of(neuron(words=["a", "b"], frequencies=[2, 1]))
        mine = [f.get("id") for f in root.iter(NS + "filter")]
        for c in root.iter(NS + "circle"):
            assert re.search(r"url\(#([^)]+)\)", c.get("filter")).group(1) in mine
        ids.append(set(mine))
    assert not ids[0] & ids[1]


def test_neuron_tooltips_follow_their_words():
    slots = json.dumps([{"title": "tip " + w} for w in ["x", "y", "z"]])
    page = neuron(words=["x", "y", "z"], frequencies=[1, 3, 2], hover_json=slots)
    hover = hover_of(page)
    for t in items(svg_of(page)):
        assert hover[int(t.get("data-idx"))]["title"] == "tip " + t.text


# --- cosmos ------------------------------------------------------------------------


def cosmos(**kw):
    return svg_of(wc(dict({"variant": "cosmos"}, **kw)))


def group(root, name):
    return [g for g in root.iter(NS + "g") if g.get("id", "").startswith(name + "-")][0]


def test_cosmos_one_word_worked_example():
    root = cosmos(words=["a"], frequencies=[1])
    assert (root.get("width"), root.get("height"), root.get("viewBox")) == ("900", "500", "0 0 900 500")
    stars = list(group(root, "cs-stars"))
    assert len(stars) == 173
    assert [(s.get("cx"), s.get("cy"), s.get("r"), s.get("fill-opacity")) for s in stars[:2]] == [
        ("234.90", "455.37", "0.37", "0.20"), ("750.93", "43.01", "0.68", "0.17")]
    assert len(list(group(root, "cs-edges"))) == 0
    node = list(group(root, "cs-nodes"))
    assert [(c.get("cx"), c.get("cy"), c.get("r")) for c in node[:4]] == [
        ("450.00", "258.00", r) for r in ["72.80", "39.00", "26.00", "5.72"]]
    label = node[4]
    assert (label.get("data-idx"), label.get("data-lbl"), label.get("data-v"), label.get("data-kv-Pct"),
            label.get("x"), label.get("y"), label.get("font-size")) == \
        ("0", "a", "1.00", "100.00%", "450.00", "318.80", "32.80")


def test_cosmos_title_moves_the_nodes():
    root = cosmos(words=["a"], frequencies=[1], title="A<B")
    title = [t for t in root.iter(NS + "text") if t.get("y") == "30"][0]
    assert title.text == "A<B" and title.get("x") == "450"
    assert list(group(root, "cs-nodes"))[0].get("cy") == "273.00"


# Radii are shares of the largest frequency and cards of the total in any
# unit: shares under 1 draw as their counts do, sums past the largest double
# keep their shares.
@pytest.mark.parametrize("freqs,radii,pcts", [
    ([20, 50], ["12.50", "26.00"], ["28.57%", "71.43%"]),
    ([0.2, 0.5], ["12.50", "26.00"], ["28.57%", "71.43%"]),
    ([1e308, 1e308], ["26.00", "26.00"], ["50.00%", "50.00%"]),
])
def test_cosmos_radii_shares_and_automatic_edges(freqs, radii, pcts):
    root = cosmos(words=["a", "b"], frequencies=freqs)
    cores = [c for c in group(root, "cs-nodes") if c.get("fill-opacity") == "0.88" and c.tag == NS + "circle"]
    assert [c.get("r") for c in cores] == radii
    labels = [t.get("data-kv-Pct") for t in group(root, "cs-nodes") if t.tag == NS + "text"]
    assert labels == pcts
    assert len(list(group(root, "cs-edges"))) == 1


@pytest.mark.parametrize("extra,widths,opacities", [
    ({"edges_i": [0, 1], "edges_j": [1, 2]}, ["1.45", "1.45"], ["0.38", "0.38"]),
    ({"edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [4, 0]}, ["1.45", "0.25"], ["0.38", "0.04"]),
    ({"edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [0.5, 0.1]}, ["0.85", "0.37"], ["0.19", "0.04"]),
    # One weight short: the second edge takes weight 1.
    ({"edges_i": [0, 1], "edges_j": [1, 2], "edges_w": [0.5]}, ["0.85", "1.45"], ["0.19", "0.38"]),
])
def test_cosmos_explicit_edges(extra, widths, opacities):
    root = cosmos(words=["a", "b", "c"], frequencies=[3, 2, 1], **extra)
    paths = list(group(root, "cs-edges"))
    assert [p.get("stroke-width") for p in paths] == widths
    assert [p.get("stroke-opacity") for p in paths] == opacities


def test_cosmos_mismatched_edge_lists_use_the_automatic_form():
    root = cosmos(words=["a", "b", "c"], frequencies=[3, 2, 1], edges_i=[0, 1, 2], edges_j=[1, 2])
    assert {p.get("stroke-width") for p in group(root, "cs-edges")} == {"0.45"}


# A crowd of words: every word keeps exactly one card (its name, or its star
# where the name is left out), names are written over every star, and no two
# written names cover one another.
@pytest.mark.parametrize("n", [40, 2000])
def test_cosmos_crowd_names_each_word_once_and_apart(n):
    import catalog_kit
    words = [f"word{i}" for i in range(n)]
    root = cosmos(words=words, frequencies=[1 + (i * 7919) % 997 for i in range(n)])
    nodes = list(group(root, "cs-nodes"))
    assert sorted(e.get("data-lbl") for e in nodes if e.get("data-idx")) == sorted(words)
    texts = [e for e in nodes if e.tag == NS + "text"]
    assert texts and all(e.tag == NS + "text" for e in nodes[nodes.index(texts[0]):])
    boxes = []
    for t in texts:
        fs, x, y = float(t.get("font-size")), float(t.get("x")), float(t.get("y"))
        half = catalog_kit.drawn_width(t.text, fs, bold=True) / 2
        boxes.append((x - half, y - 0.7 * fs, x + half, y))
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            w, h = min(a[2], b[2]) - max(a[0], b[0]), min(a[3], b[3]) - max(a[1], b[1])
            small = min((a[2] - a[0]) * (a[3] - a[1]), (b[2] - b[0]) * (b[3] - b[1]))
            assert w <= 0 or h <= 0 or w * h <= 0.3 * small, (a, b)


# Names set on the spiral stand a line apart whatever their script: the
# largest, stacked under one another, share no more of their lines (as
# Chromium draws them) than the crowd rule lets two texts share.
@pytest.mark.parametrize("form,n", [("long", 60), ("long", 500), ("cjk", 300), ("rtl", 200)])
def test_cosmos_names_of_every_script_stand_apart(form, n):
    import crowd_kit
    words = [crowd_kit.formed_name(i, form) for i in range(n)]
    page = wc({"words": words, "frequencies": [1 + (i * 7919) % 997 for i in range(n)], "variant": "cosmos"})
    written = [t for t in crowd_kit.texts(page) if t.whole in words]
    assert written
    assert [(a.text, b.text) for a, b in crowd_kit.crossing_pairs(written)] == []


@pytest.mark.parametrize("w,h,stars", [(100, 100, 90), (2000, 2000, 450), (-5, 10, 90)])
def test_cosmos_star_counts(w, h, stars):
    root = cosmos(words=["a"], frequencies=[1], width=w, height=h)
    assert len(list(group(root, "cs-stars"))) == stars


def test_cosmos_ids_are_per_chart_and_labels_escaped():
    a, b = cosmos(words=["R&D"], frequencies=[1]), cosmos(words=["R&D"], frequencies=[1])
    ida = {f.get("id") for f in a.iter(NS + "filter")}
    idb = {f.get("id") for f in b.iter(NS + "filter")}
    assert len(ida) == 3 and not ida & idb
    for c in a.iter(NS + "circle"):
        if c.get("filter"):
            assert re.search(r"url\(#([^)]+)\)", c.get("filter")).group(1) in ida
    assert [t.get("data-lbl") for t in a.iter(NS + "text") if t.get("data-idx")] == ["R&D"]


TWELVE = ["data", "chart", "python", "speed", "graph", "plot", "layout", "colour", "series", "axis", "legend",
          "tooltip"]
LINKS = {"edges_i": [0, 0, 1, 2, 3, 4, 5, 6, 0, 7], "edges_j": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}


@pytest.mark.parametrize("weights", [
    [9, 4, 4, 2, 2, 1, 1, 1, 3, 1],
    [9e9, 4e9, 4e9, 2e9, 2e9, 1e9, 1e9, 1e9, 3e9, 1e9],   # pulls past what a step can follow
    [40, 42, 41, 43, 40, 42, 41, 43, 40, 42],
])
def test_context_words_stay_on_the_canvas_whatever_the_link_weights(weights):
    root = svg_of(wc(dict(LINKS, words=TWELVE, frequencies=list(range(100, 64, -3)), edges_w=weights,
                          variant="context")))
    pts = [(float(t.get("x")), float(t.get("y"))) for t in root.iter(NS + "text") if t.get("data-idx")]
    assert len(pts) == 12 and len(set(pts)) == 12
    assert all(54 <= x <= 846 and 0 < y < 500 for x, y in pts)


def test_cosmos_names_stay_on_the_canvas():
    root = svg_of(wc({"words": TWELVE, "frequencies": list(range(100, 64, -3)), "variant": "cosmos",
                      "title": "Cosmos demo"}))
    for t in root.iter(NS + "text"):
        if t.get("data-idx"):
            assert float(t.get("y")) + 0.25 * float(t.get("font-size")) <= 500


# Each word hangs on the page under its star, among the faint halos of its
# star and its neighbours: in the star's colour where that, drawn at 0.88,
# reads at 3:1 on what lies under its letters, else in that colour moved
# toward dark or white (the palette's red, yellow and light green on white).
@pytest.mark.parametrize("background", [None, "#111827"])
def test_cosmos_words_read_on_the_page(background):
    from catalog_kit import drawn_width
    words = [f"w{k}" for k in range(10)]
    extra = {"background": background} if background else {}
    root = cosmos(words=words, frequencies=list(range(10, 0, -1)), **extra)
    page = background or "#ffffff"
    nodes = group(root, "cs-nodes")
    circles = [e for e in nodes if e.tag == NS + "circle"]
    stars = [e.get("fill") for e in circles if e.get("fill-opacity") == "0.88"]
    labels = [e for e in nodes if e.tag == NS + "text"]
    assert len(labels) == 10
    assert [t.get("fill-opacity") for t in labels] == ["0.88"] * 10

    def under(x, y):
        ground = hex_rgb(page)
        for c in circles:
            if math.hypot(x - float(c.get("cx")), y - float(c.get("cy"))) < float(c.get("r")):
                ground = seen(hex_rgb(c.get("fill")), float(c.get("fill-opacity")), ground)
        return ground

    for k, t in enumerate(labels):
        fs, x, base = float(t.get("font-size")), float(t.get("x")), float(t.get("y"))
        half = 0.45 * drawn_width(t.text, fs, bold=True)
        # the middle of the name's box (the face's ascent 0.93, descent 0.24 of its size), then its letters' corners
        middle = under(x, base - 0.345 * fs)
        own, ink = hex_rgb(stars[k]), hex_rgb(t.get("fill"))
        toward = DARK_TITLE if contrast(middle, DARK_TITLE) >= contrast(middle, WHITE) else WHITE
        way = {own} | {tuple((a * (255 - j) + b * j + 127) // 255 for a, b in zip(own, toward)) for j in range(1, 256)}
        assert ink in way, (t.text, own, ink, toward)
        for dx in (-half, half):
            for dy in (0.7 * fs, 0.05 * fs):
                ground = under(x + dx, base - dy)
                assert contrast(seen(hex_rgb(t.get("fill")), 0.88, ground), ground) >= 3, (t.text, dx, dy)
    if not background:
        assert any(t.get("fill") != stars[k] for k, t in enumerate(labels))
