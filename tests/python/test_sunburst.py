import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "ring"],
    "donut": ["hole", "ring_hole", "donut_ring"],
    "outlined": ["outline", "stroke", "wireframe"],
    "gapped": ["spaced", "isolated", "petals"],
    "depth_fade": ["fade", "fading", "depth"],
    "mono": ["monochrome", "single", "uniform"],
    "zoomable": ["zoom", "animated", "interactive", "drill"],
}
STATIC = [v for v in VARIANTS if v != "zoomable"]

TREE = {"labels": ["A", "B", "C", "D"], "parents": ["", "A", "A", ""], "values": [10, 3, 2, 5]}


def sb(payload, name="sunburst"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def segs(page):
    return [e for e in svg_of(page).iter(NS + "path") if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def zoom_arrays(page):
    out = {}
    for name in ["X0", "X1", "Y", "COL", "LAB", "HC", "IDX"]:
        m = re.search(r"\b" + name + r"=(\[[^\]]*\])", page)
        out[name] = json.loads(m.group(1))
    for name in ["HOLE", "RW", "CX", "CY", "RMAX"]:
        out[name] = int(re.search(r"\b" + name + r"=(-?\d+)", page).group(1))
    return out


def test_call_names_and_catalog():
    base = re.sub(r"zkp\d+", "", sb(TREE, "build_sunburst"))
    for alias in ["sunburst", "sunburst_chart", "sunburst_family", "sunburst_unified", "sunbursts"]:
        assert re.sub(r"zkp\d+", "", sb(TREE, alias)) == base
    assert "build_sunburst" in korvanth._korv_list()


def signature(page):
    if "zk-z" in page:
        return ("zoom",)
    s = segs(page)
    return tuple((e.get("fill"), e.get("opacity"), e.get("stroke-width"), e.get("d")) for e in s)


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(sb(dict(TREE, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(sb(dict(TREE, variant=word))) == base, word


@pytest.mark.parametrize("word", ["en_en_donut", "Donut", "en_", "en", "", "nope"])
def test_unknown_words_are_basic(word):
    assert signature(sb(dict(TREE, variant=word))) == signature(sb(TREE))


def test_variants_all_differ():
    assert len({signature(sb(dict(TREE, variant=v))) for v in VARIANTS}) == len(VARIANTS)


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [{}, {"labels": ["a"], "parents": ["x"], "values": [1]},
                                     {"labels": ["a", "b"], "parents": ["b", "a"], "values": [1, 2]},
                                     "not json", "[1]"])
def test_nothing_to_draw_gives_an_empty_page(variant, payload):
    p = dict(payload, variant=variant) if isinstance(payload, dict) else payload
    assert "<svg" not in sb(p)


def angle_of(page, idx):
    # start and end angles from the outer corners of the segment path
    for e in segs(page):
        if e.get("data-idx") == str(idx):
            return e
    return None


# The partition, read back through the data attributes of basic segments.
@pytest.mark.parametrize("payload,expect", [
    # A keeps its own 10 over the children's 5.
    ({"labels": ["A", "B", "C"], "parents": ["", "A", "A"], "values": [10, 3, 2]},
     {0: ("10.00", "100.00%"), 1: ("3.00", "30.00%"), 2: ("2.00", "20.00%")}),
    # A value below its children's sum is raised to it.
    ({"labels": ["A", "B", "C"], "parents": ["", "A", "A"], "values": [0, 3, 2]},
     {0: ("5.00", "100.00%"), 1: ("3.00", "60.00%"), 2: ("2.00", "40.00%")}),
    # Z hangs under the second X; node 0 stays a leaf.
    ({"labels": ["X", "Y", "X", "Z"], "parents": ["", "", "", "X"], "values": [1, 1, 1, 1]},
     {0: ("1.00", "33.33%"), 1: ("1.00", "33.33%"), 2: ("1.00", "33.33%"), 3: ("1.00", "33.33%")}),
    # C hangs under the last A, which is linked nowhere.
    ({"labels": ["A", "A", "C"], "parents": ["", "Z", "A"], "values": [4, 1, 1]},
     {0: ("4.00", "100.00%")}),
    # Lists of lengths 5, 4 and 6 describe four nodes.
    ({"labels": ["r", "a", "b", "c", "e"], "parents": ["", "r", "r", "r"], "values": [0, 1, 1, 2, 9, 9]},
     {0: ("4.00", "100.00%"), 1: ("1.00", "25.00%"), 2: ("1.00", "25.00%"), 3: ("2.00", "50.00%")}),
    # A self-parent is never reached.
    ({"labels": ["X", "X"], "parents": ["", "X"], "values": [2, 1]}, {0: ("2.00", "100.00%")}),
])
def test_partition_values_and_shares(payload, expect):
    got = {int(e.get("data-idx")): (e.get("data-y"), e.get("data-kv-pct")) for e in segs(sb(payload))}
    assert got == expect


def test_sector_path_and_geometry_examples():
    # Two roots 1 and 3: the first covers a quarter from the top.
    page = sb({"labels": ["a", "b"], "parents": ["", ""], "values": [1, 3]})
    a, b = segs(page)
    assert a.get("d") == "M 350.00 29.00 A 321 321 0 0 1 671.00 350.00 L 413.00 350.00 A 63 63 0 0 0 350.00 287.00 Z"
    assert b.get("d").split(" A ")[1].startswith("321 321 0 1 1")
    # With a title the rings sit 14 pixels lower and the title reads y=22.
    root = svg_of(sb({"title": "T", "labels": ["a", "b", "c"], "parents": ["", "a", "b"], "values": [1, 1, 1]}))
    t = root.find(NS + "text")
    assert (t.get("y"), t.text) == ("22", "T")
    assert root.find(NS + "circle").get("cy") == "364"
    assert root.find(NS + "circle").get("r") == "59"  # hole 60


def test_a_whole_ring_is_drawn_in_two_halves():
    # Arcs whose ends coincide draw nothing; a root spanning the circle must show.
    (root,) = segs(sb({"labels": ["a"], "parents": [""], "values": [1]}))
    d = root.get("d")
    assert d.count(" A ") == 4 and "350.00 671.00" in d and "350.00 413.00" in d


def test_segment_label_example_and_cut():
    # depth 2 gives hole 63 and rings of 86: the root's label sits at radius 106
    root = svg_of(sb({"labels": ["a" * 20 + "é", "b", "c"], "parents": ["", "a" * 20 + "é", "b"],
                      "values": [1, 1, 1]}))
    t = [e for e in root.iter(NS + "text")][0]
    assert (t.get("x"), t.get("y"), t.get("font-size"), t.get("fill")) == ("350.00", "460.00", "10", "#fff")
    # a name longer than its segment holds reads as cut
    assert t.text.endswith("\u2026") and len(t.text) > 2 and ("a" * 20).startswith(t.text[:-1])
    # accented letters are cut on whole characters
    root = svg_of(sb({"labels": ["é" * 20], "parents": [""], "values": [1]}))
    cut = [e for e in root.iter(NS + "text")][0].text
    assert cut.endswith("\u2026") and len(cut) > 2 and set(cut[:-1]) == {"é"}


def test_labels_and_titles_are_escaped():
    page = sb({"title": "<b>&", "labels": ['<b>&"'], "parents": [""], "values": [1]})
    assert 'data-lbl="&lt;b&gt;&amp;&quot;"' in page
    assert "<b>&" not in page.split("<svg", 1)[1]


@pytest.mark.parametrize("variant,depth_attrs", [
    ("basic", [("opacity", "0.92"), ("opacity", "0.76"), ("opacity", "0.66"), ("opacity", "0.56"), ("opacity", "0.56")]),
    ("donut", [("opacity", "0.92"), ("opacity", "0.78"), ("opacity", "0.68"), ("opacity", "0.58"), ("opacity", "0.58")]),
    ("gapped", [("opacity", "0.95"), ("opacity", "0.82"), ("opacity", "0.72"), ("opacity", "0.62"), ("opacity", "0.62")]),
    ("outlined", [("stroke-width", "3"), ("stroke-width", "2.4"), ("stroke-width", "1.8"), ("stroke-width", "1.4"),
                  ("stroke-width", "1.4")]),
    ("depth_fade", [("opacity", "1.00"), ("opacity", "0.82"), ("opacity", "0.64"), ("opacity", "0.46"),
                    ("opacity", "0.28")]),
    ("mono", [("opacity", "0.95"), ("opacity", "0.79"), ("opacity", "0.63"), ("opacity", "0.47"), ("opacity", "0.31")]),
])
def test_depth_styles(variant, depth_attrs):
    chain = {"labels": list("abcde"), "parents": ["", "a", "b", "c", "d"], "values": [1] * 5, "width": 2000,
             "height": 2000}
    s = segs(sb(dict(chain, variant=variant)))
    assert [(k, e.get(k)) for e, (k, _) in zip(s, depth_attrs)] == depth_attrs


def test_variant_colours_and_label_tones():
    two = {"labels": ["a", "b", "a1", "b1"], "parents": ["", "", "a", "b"], "values": [1, 1, 1, 1]}
    fills = [e.get("fill") for e in segs(sb(two))]
    assert fills == ["#636efa", "#ef553b", "#636efa", "#ef553b"]
    assert {e.get("fill") for e in segs(sb(dict(two, variant="mono")))} == {"#636efa"}
    o = segs(sb(dict(two, variant="outlined", palette=[0x112233, 0x445566])))
    assert [(e.get("fill"), e.get("stroke")) for e in o][:2] == [("#ffffff", "#112233"), ("#ffffff", "#445566")]
    tones = [t.get("fill") for t in svg_of(sb(dict(two, variant="depth_fade"))).iter(NS + "text")]
    assert tones == ["#fff", "#fff", "#1f2937", "#1f2937"]


# A total under half a cent keeps its leading digits, where it read 0.00.
@pytest.mark.parametrize("total,text", [(999, "999.00"), (1500, "1.50k"), (2500000, "2.50M"), (0.004, "0.004"),
                                        (999999.999, "1000.00k")])
def test_donut_total(total, text):
    root = svg_of(sb({"labels": ["a"], "parents": [""], "values": [total], "variant": "donut"}))
    texts = [t.text for t in root.iter(NS + "text")]
    assert texts[-2:] == ["TOTAL", text]
    # the hole shows the page through it: the total is written in dark ink to be read there
    assert list(root.iter(NS + "text"))[-1].get("fill") == "#1e293b"


def test_gapped_pulls_segments_in_and_skips_slivers():
    page = sb({"labels": ["a", "b", "c"], "parents": ["", "", ""], "values": [1, 1, 0.001], "variant": "gapped"})
    assert [e.get("data-idx") for e in segs(page)] == ["0", "1"]
    d = segs(page)[0].get("d")
    assert " A 320 320 " in d and " A 64 64 " in d


@pytest.mark.parametrize("variant", STATIC)
def test_tooltips_follow_segments(variant):
    slots = [{"title": f"t{i}", "kv": []} for i in range(4)]
    page = sb(dict(TREE, variant=variant, hover_json=json.dumps(slots)))
    assert [s["title"] for s in hover_of(page)] == ["t0", "t1", "t2", "t3"]
    assert sorted(e.get("data-idx") for e in segs(page)) == ["0", "1", "2", "3"]


def test_width_and_height_default_independently():
    root = svg_of(sb(dict(TREE, width=500)))
    assert (root.get("width"), root.get("height")) == ("500", "700")


def test_zoomable_arrays():
    page = sb({"labels": ["A", "B", "C", "D"], "parents": ["", "A", "A", ""], "values": [3, 2, 1, 1],
               "variant": "zoomable"})
    z = zoom_arrays(page)
    assert (z["HOLE"], z["RW"], z["CX"], z["CY"], z["RMAX"]) == (63, 129, 350, 350, 322)
    # breadth-first: roots A, D, then A's children B, C
    assert z["IDX"] == [0, 3, 1, 2]
    assert z["LAB"] == ["A", "D", "B", "C"]
    assert z["Y"] == [0, 0, 1, 1]
    assert z["HC"] == [1, 0, 0, 0]
    assert z["X0"][0] == -1.5708 and z["X1"][1] == 4.71239
    # depth shade 1.0 at depths 0 and 1
    assert z["COL"] == ["#636efa", "#ef553b", "#636efa", "#636efa"]
    assert '<svg id="zk-z" xmlns="http://www.w3.org/2000/svg" width="700" height="700"' in page


def test_zoomable_shades_deeper_rings():
    chain = {"labels": list("abcdef"), "parents": ["", "a", "b", "c", "d", "e"], "values": [1] * 6,
             "variant": "zoom", "palette": [0xC8C8C8]}
    assert zoom_arrays(sb(chain))["COL"] == ["#c8c8c8", "#c8c8c8", "#9c9c9c", "#7c7c7c", "#646464", "#646464"]


@pytest.mark.parametrize("payload,hc", [
    # Every entry a root: nothing is clickable.
    ({"labels": ["a", "b"], "parents": ["", ""], "values": [1, 1]}, [0, 0]),
    # An empty label is not a parent just because roots have empty parent texts.
    ({"labels": ["", "b"], "parents": ["", ""], "values": [1, 1]}, [0, 0]),
    # Under a repeated label only the node the children hang from is clickable.
    ({"labels": ["X", "X", "c"], "parents": ["", "", "X"], "values": [1, 1, 1]}, [0, 1, 0]),
    # A parent whose only child has no span has nothing to zoom into.
    ({"labels": ["p", "c"], "parents": ["", "p"], "values": [1, 0]}, [0]),
])
def test_only_nodes_with_drawn_children_are_clickable(payload, hc):
    assert zoom_arrays(sb(dict(payload, variant="zoomable")))["HC"] == hc


def test_zoomable_labels_cannot_break_the_script():
    labels = ['a\\"b', "</script><b>", "x\ny", "__HC__", "\u2028"]
    page = sb({"labels": labels, "parents": [""] * 5, "values": [1] * 5, "variant": "zoomable"})
    body = page[page.index('<svg id="zk-z"'):]
    script = body[body.index("<script>") + 8:body.index("</script>")]
    lab = script.split("LAB=")[1].split(",HC=")[0]
    assert "</" not in script and "<" not in lab and "\n" not in lab and "\u2028" not in lab
    assert zoom_arrays(page)["LAB"] == labels
    assert zoom_arrays(page)["HC"] == [0] * 5


def test_zoomable_keeps_hover_slots_and_marks_them():
    slots = [{"title": f"t{i}", "kv": []} for i in range(4)]
    page = sb(dict(TREE, variant="zoomable", hover_json=json.dumps(slots)))
    assert [s["title"] for s in hover_of(page)] == ["t0", "t1", "t2", "t3"]
    assert "'data-idx':IDX[i]" in page


@pytest.mark.parametrize("values,total", [
    ([0, 3, 4.5], "7.50"),
    # a sum past the largest double is written from its units, not cut to it
    ([0, 1.7e308, 1.7e308], "3.4e308"),
    ([0, 1.5e308, 1e308], "2.5e308"),
])
def test_donut_total_reads_as_the_sum(values, total):
    page = sb({"labels": ["R", "a", "b"], "parents": ["", "R", "R"], "values": values, "variant": "donut"})
    texts = [e.text for e in svg_of(page).iter("{http://www.w3.org/2000/svg}text")]
    assert texts[texts.index("TOTAL") + 1] == total
