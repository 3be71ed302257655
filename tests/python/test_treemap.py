import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "rounded"],
    "flat": ["mosaic", "edge", "tiled"],
    "outlined": ["outline", "stroke", "wireframe"],
    "gapped": ["spaced", "isolated", "padded"],
    "nested": ["grouped", "framed", "parent"],
    "heat": ["ramp", "magnitude", "intensity"],
    "mono": ["monochrome", "single", "uniform"],
    "trend": ["change", "delta", "yoy"],
}

LABELS = ["A", "B", "C", "D", "E", "F", "G"]
VALUES = [40, 25, 20, 10, 5, 8, 12]
PRIOR = [34, 27, 15, 12, 4, 10, 9]
FULL = {"title": "Shares <&> \"q\" 'x'", "labels": ["Fruit & <veg>", "apple", "pear", "kale", "leek"],
        "values": [99, 30, 20, 25, 10], "parents": ["", "Fruit", "Fruit", "R&D", "R&D"],
        "comparisons": [1, 25, 25, 20, 12], "show_text": True,
        "hover_json": json.dumps([{"title": f"t{i}", "kv": [["k", str(i)]]} for i in range(5)])}


def tm(payload, name="treemap"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def tiles(root):
    return [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def texts(root, cls=None):
    return [e for e in root.iter(NS + "text") if cls is None or e.get("class") == cls]


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_treemap():
    base = normalise(tm(FULL, "build_treemap"))
    for alias in ["treemap", "treemap_chart", "treemap_family", "treemap_unified", "treemaps"]:
        assert normalise(tm(FULL, alias)) == base
    assert "build_treemap" in korvanth._korv_list()


def signature(page):
    root = svg_of(page)
    t = tiles(root)
    return (t[0].get("rx"), t[0].get("fill"), t[0].get("stroke"), t[0].get("fill-opacity"), t[0].get("x"),
            len(root.findall(NS + "rect")), len(texts(root)))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(tm(dict(FULL, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(tm(dict(FULL, variant=word))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    sigs = {v: signature(tm(dict(FULL, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["EN_heat", "Heat", "fr_", "nope", ""]:
        assert signature(tm(dict(FULL, variant=word))) == sigs["basic"], word
    assert signature(tm(FULL)) == sigs["basic"]
    assert signature(tm(dict(FULL, variant="en_heat"))) == signature(tm(dict(FULL, variant="fr-ramp"))) == sigs["heat"]


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    FULL,
    {"labels": LABELS, "values": VALUES, "comparisons": PRIOR, "show_text": True, "sort_order": "desc"},
    {"labels": ["a", "b"], "values": [5, 3], "width": 10, "height": 5},
    {"labels": ["a", "b", "c"], "values": [float("nan"), 1e308, 1e308], "width": -40, "height": -7},
    {"labels": ["a", "b", "c"], "values": [float("inf"), 2, 3]},
    {"labels": [f"row {i} é" * 3 for i in range(300)], "values": [1 + i % 9 for i in range(300)],
     "parents": [f"g{i % 7}" for i in range(300)], "show_text": True},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    page = tm(dict(payload, variant=variant))
    root = svg_of(page)
    assert int(root.get("width")) >= 0 and int(root.get("height")) >= 0
    for e in root.iter():
        for a in ("width", "height"):
            if e.get(a) is not None and not e.get(a).endswith("%"):
                assert float(e.get(a)) >= 0, (e.tag, a, e.get(a))


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_nothing_to_draw_gives_no_chart(variant):
    for p in [{}, {"labels": ["a"]}, {"values": [1]}, {"labels": ["a", "b"], "values": [0, -1]},
              {"labels": list("abcd"), "values": [1, 2, 3, 4], "parents": ["", "", "", "", "P"]},
              "[1, 2]", "not json"]:
        page = tm(dict(p, variant=variant) if isinstance(p, dict) else p)
        assert "<svg" not in page


def test_default_size_and_frame():
    root = svg_of(tm({"labels": ["a"], "values": [1]}))
    assert (root.get("width"), root.get("height"), root.get("viewBox")) == ("1100", "520", "0 0 1100 520")
    assert texts(root)[0].text == "a"
    t = tiles(root)[0]
    assert (t.get("x"), t.get("y"), t.get("width"), t.get("height")) == ("4.00", "8.00", "1092.00", "508.00")
    titled = svg_of(tm({"title": "Sales", "labels": ["a"], "values": [1], "width": 900}))
    head = texts(titled)[0]
    assert (head.get("x"), head.get("y"), head.text) == ("450", "24", "Sales")
    assert tiles(titled)[0].get("y") == "38.00"


def test_title_is_escaped():
    page = tm(FULL)
    assert "Shares &lt;&amp;&gt; &quot;q&quot; &#39;x&#39;" in svg_text(page)


def test_show_text_false_and_absent_are_the_same():
    base = {"labels": LABELS, "values": VALUES}
    assert normalise(tm(dict(base, show_text=False))) == normalise(tm(base))
    assert len(texts(svg_of(tm(base)), "zk-val")) == 0
    assert len(texts(svg_of(tm(dict(base, show_text=True))), "zk-val")) > 0


def test_sort_orders_tiles():
    root = svg_of(tm({"labels": ["a", "b", "c"], "values": [1, 3, 2], "sort_order": "desc"}))
    assert [t.get("data-lbl") for t in tiles(root)] == ["b", "c", "a"]
    root = svg_of(tm({"labels": ["b", "B", "ab"], "values": [1, 1, 1], "sort_order": "alpha"}))
    assert [t.get("data-lbl") for t in tiles(root)] == ["B", "ab", "b"]
    root = svg_of(tm({"labels": ["a", "b", "c"], "values": [1, 3, 2]}))
    assert [t.get("data-lbl") for t in tiles(root)] == ["a", "b", "c"]


def test_tooltips_follow_their_items():
    slots = json.dumps([{"title": f"tip-{x}", "kv": []} for x in ["a", "zero", "b"]])
    page = tm({"labels": ["a", "zero", "b", "c"], "values": [1, 0, 3, 2], "sort_order": "desc",
               "hover_json": slots})
    root = svg_of(page)
    assert [t.get("data-lbl") for t in tiles(root)] == ["b", "c", "a"]
    data = hover_of(page)
    assert [d["title"] for d in data] == ["tip-b", "c", "tip-a"]
    assert data[1]["kv"][0] == ["Valeur", "2.00"]
    assert hover_of(tm({"labels": ["a"], "values": [1]})) == []


def test_data_attributes_and_groups():
    root = svg_of(tm(FULL))
    t = tiles(root)
    assert [x.get("data-lbl") for x in t] == ["apple", "pear", "kale", "leek"]
    assert t[0].get("data-kv-Group") == "Fruit" and t[2].get("data-kv-Group") == "R&D"
    assert t[0].get("data-v") == "30.00" and t[0].get("data-kv-Pct") == "35.29%"
    assert t[0].get("fill") == t[1].get("fill") == "#636efa" and t[2].get("fill") == "#ef553b"


def test_flat_palette_cycles_and_fallback():
    root = svg_of(tm({"labels": list("abc"), "values": [3, 2, 1], "palette": [0x112233, 0x445566]}))
    assert [t.get("fill") for t in tiles(root)] == ["#112233", "#445566", "#112233"]


def test_outlined_labels_are_dark_and_others_white():
    for v in VARIANTS:
        fills = {e.get("fill") for e in texts(svg_of(tm({"labels": ["a"], "values": [1], "variant": v})))}
        assert fills == ({"#1f2937"} if v == "outlined" else {"#fff"}), v


def test_heat_ramp():
    root = svg_of(tm({"labels": list("abc"), "values": [10, 15, 20], "variant": "heat"}))
    assert [t.get("fill") for t in tiles(root)] == ["#1e3a8a", "#7d3058", "#dc2626"]
    root = svg_of(tm({"labels": list("ab"), "values": [4, 4], "variant": "heat"}))
    assert {t.get("fill") for t in tiles(root)} == {"#1e3a8a"}


@pytest.mark.parametrize("n,want", [(1, ["0.95"]), (3, ["0.95", "0.65", "0.35"]),
                                    (4, ["0.95", "0.75", "0.55", "0.35"])])
def test_mono_opacity(n, want):
    root = svg_of(tm({"labels": list("abcd")[:n], "values": [5] * n, "variant": "mono"}))
    assert [t.get("fill-opacity") for t in tiles(root)] == want
    assert {t.get("fill") for t in tiles(root)} == {"#636efa"}


def test_gapped_insets_tiles():
    t = tiles(svg_of(tm({"labels": ["a"], "values": [1], "variant": "gapped"})))[0]
    assert (t.get("x"), t.get("y"), t.get("width"), t.get("height")) == ("8.00", "12.00", "1084.00", "500.00")


def test_nested_frames():
    root = svg_of(tm(dict(FULL, variant="nested")))
    frames = [e for e in root.iter(NS + "rect") if e.get("stroke-width") == "1.4"]
    assert len(frames) == 2
    titles = [e.text for e in texts(root) if e.get("font-size") == "11" and e.get("font-weight") == "700"]
    assert titles == ["Fruit", "R&D"]
    rects = list(root.iter(NS + "rect"))
    assert rects.index(frames[-1]) < rects.index(tiles(root)[0])
    flat = svg_of(tm({"labels": list("ab"), "values": [1, 2], "variant": "nested"}))
    assert not [e for e in flat.iter(NS + "rect") if e.get("stroke-width") == "1.4"]


def test_trend_badges_worked_example():
    root = svg_of(tm({"labels": LABELS, "values": VALUES, "comparisons": PRIOR, "variant": "trend"}))
    badges = texts(root, "zk-val")
    assert [b.text for b in badges[:3]] == ["\u25b2 17.6%", "\u25bc 7.4%", "\u25b2 33.3%"]
    pills = [e for e in root.iter(NS + "rect") if e.get("class") == "zk-val"]
    assert [p.get("fill") for p in pills[:2]] == ["#10B981", "#EF4444"]
    assert pills[0].get("width") == "49.20"


def test_trend_without_comparisons_is_basic():
    base = {"labels": LABELS, "values": VALUES}
    assert svg_text(tm(dict(base, variant="trend"))) == svg_text(tm(base))
    short = svg_of(tm(dict(base, variant="trend", comparisons=[34])))
    assert len(texts(short, "zk-val")) == 1


def test_trend_comparisons_follow_their_items_through_sorting():
    root = svg_of(tm({"labels": ["a", "b"], "values": [10, 20], "comparisons": [5, 40], "sort_order": "desc",
                      "variant": "trend"}))
    assert [t.get("data-lbl") for t in tiles(root)] == ["b", "a"]
    assert [b.text for b in texts(root, "zk-val")] == ["\u25bc 50.0%", "\u25b2 100.0%"]

