import json
import math
import re

import pytest

import korvanth
from pagekit import (
    NS, assert_names_draw_the_same, assert_no_negative_sizes, call_chart, hover_of, marks, normalise,
    prefixed_words, svg_of, svg_text, texts)

VARIANTS = {
    "basic": ["pie"],
    "donut": ["ring", "hole"],
    "exploded": ["pulled", "pull", "explode"],
    "subplots": ["grid", "facet", "multi"],
    "proportional": ["scaled", "scalegroup", "area_proportional"],
    "semi": ["semicircle", "half", "halfpie", "half_pie"],
    "kpi": ["center", "centered", "indicator", "donut_kpi", "metric"],
    "nested": ["concentric", "rings", "double_ring", "multi_ring"],
    "pattern": ["patterned", "textured", "hatched"],
    "nightingale": ["rose", "coxcomb", "polar_area"],
    "waffle": ["square", "pie_square", "grid_pie", "squarepie"],
}

FULL = {"title": "Share <&> \"of\" 'x'", "labels": ["North & <go>", "South", "East", "West"],
        "values": [40, 25, 20, 15], "series": [[1, 2, 3, 4], [4, 3, 2, 1], [2, 2, 2, 2]],
        "subplot_titles": ["One", "Two"], "secondary_values": [10, 20], "secondary_labels": ["in1", "in2"],
        "hover_json": json.dumps([{"title": "t0", "kv": [["k", "v"]]}])}


def pie(payload, name="pie"):
    return call_chart(name, payload)


def legend_rows(root):
    return [g for g in root.iter(NS + "g") if g.get("data-legend") == "1"]


def path_d(root, idx=None):
    return [e.get("d") for e in root.iter(NS + "path") if e.get("data-idx") is not None
            and (idx is None or e.get("data-idx") == str(idx))]


def radii(d):
    return sorted({float(m) for m in re.findall(r"A([0-9.]+),", d)})


# --- names, aliases and variant words ----------------------------------------


@pytest.mark.parametrize("target,aliases", [
    ("build_pie", ["pie", "pies", "pie_family", "pie_unified", "concentric_pie", "half_pie", "semi_pie",
                   "kpi_pie", "kpi_donut", "nested_pie", "pattern_pie"]),
    ("build_pie_chart", ["basic_pie", "pie_chart", "pie_chart_legacy"]),
    ("build_donut_chart", ["donut", "donut_chart"]),
])
def test_names_and_aliases_reach_their_builder(target, aliases):
    assert_names_draw_the_same(pie, FULL, target, aliases)


def test_an_alias_chooses_no_variant():
    assert normalise(pie(FULL, "half_pie")) == normalise(pie(dict(FULL, variant="basic")))
    assert normalise(pie(FULL, "half_pie")) != normalise(pie(dict(FULL, variant="semi")))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = normalise(pie(dict(FULL, variant=name)))
    for word in aliases + prefixed_words(name):
        assert normalise(pie(dict(FULL, variant=word))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    pages = {v: normalise(pie(dict(FULL, variant=v))) for v in VARIANTS}
    assert len(set(pages.values())) == len(VARIANTS)
    for word in ["Donut", "EN_donut", "en_", "fr_", "en_en_donut", " donut", "grid pie", "Waffle", "nope", ""]:
        assert normalise(pie(dict(FULL, variant=word))) == pages["basic"], word
    assert normalise(pie(FULL)) == pages["basic"]


def test_fixed_builders_ignore_the_family_keys():
    extra = dict(FULL, variant="waffle", pattern="dots", center_text="C", inner_radius_ratio=0.3, labeled=True)
    assert normalise(pie(extra, "build_pie_chart")) == normalise(pie(dict(FULL, variant="basic")))
    assert normalise(pie(dict(FULL, variant="nested"), "build_donut_chart")) == \
        normalise(pie(dict(FULL, variant="donut")))


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    FULL,
    {"labels": ["a", "b"], "values": [3, -1]},
    {"labels": ["a", "b", "c"], "values": [1, 1, 1], "width": -40, "height": -7},
    {"labels": [f"slice {i} é" * 3 for i in range(300)], "values": [1 + i % 7 for i in range(300)],
     "series": [[1 + (i * s) % 5 for i in range(300)] for s in range(7)]},
    {"labels": ["a"], "values": [1e308], "series": [[1e308, 1e308]], "secondary_values": [1e308]},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    page = pie(dict(payload, variant=variant))
    root = svg_of(page)
    assert_no_negative_sizes(root)
    assert marks(root)


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_nothing_to_draw_gives_a_page_without_chart(variant):
    for p in [{}, {"labels": ["a"]}, {"values": [1]}, {"labels": ["a", "b"], "values": [0, 0]},
              {"labels": ["a", "b"], "values": [-1, -2]}, "[1, 2]", "not json"]:
        page = pie(dict(p, variant=variant) if isinstance(p, dict) else p)
        assert "var data=" in page
        if variant == "nightingale" and isinstance(p, dict) and "values" in p and "labels" in p:
            # No total check: zero values still draw; negative ones are left out.
            assert len(marks(svg_of(page))) == sum(v >= 0 for v in p["values"]), p
        elif variant == "nested" and isinstance(p, dict) and "values" in p:
            # Given values open the two-ring frame, which then holds no ring.
            assert marks(svg_of(page)) == [], p
        else:
            assert "<svg" not in page, p


# --- builders and their defaults ---------------------------------------------


@pytest.mark.parametrize("payload,size", [
    ({}, ("720", "440")),
    ({"height": 300}, ("720", "300")),
    ({"width": 500}, ("500", "440")),
    ({"width": 300, "height": 200, "variant": "nested"}, ("420", "320")),
    ({"width": 300, "height": 200, "variant": "subplots", "series": [[1, 2]]}, ("420", "320")),
    ({"width": -5, "height": -1}, ("320", "240")),  # no sizes: the least page
])
def test_sizes(payload, size):
    root = svg_of(pie(dict({"labels": ["a", "b"], "values": [1, 2]}, **payload)))
    assert (root.get("width"), root.get("height")) == size


@pytest.mark.parametrize("name,payload,hole", [
    ("pie", {"variant": "donut"}, 0.55),
    ("pie", {"variant": "semi"}, 0.45),
    ("pie", {"variant": "kpi"}, 0.62),
    ("pie", {"variant": "basic"}, 0.0),
    ("pie", {"variant": "exploded"}, 0.0),
    ("pie", {"variant": "pattern"}, 0.0),
    ("pie", {"variant": "basic", "inner_radius_ratio": 1.5}, 0.9),
    ("pie", {"variant": "basic", "inner_radius_ratio": -0.2}, 0.0),
    ("pie", {"variant": "donut", "inner_radius_ratio": -0.2}, 0.55),
    ("pie", {"variant": "semi", "inner_radius_ratio": 0.3}, 0.3),
    ("build_donut_chart", {}, 0.55),
    ("build_donut_chart", {"inner_radius_ratio": 0}, 0.55),
    ("build_donut_chart", {"inner_radius_ratio": 0.7}, 0.7),
    ("build_pie_chart", {"inner_radius_ratio": 0.7}, 0.0),
])
def test_hole_sizes(name, payload, hole):
    root = svg_of(pie(dict({"labels": ["a", "b"], "values": [1, 2]}, **payload), name))
    r = radii(path_d(root, 0)[0])
    if hole == 0:
        assert len(r) == 1
    else:
        assert len(r) == 2 and r[0] == pytest.approx(hole * r[1], abs=0.01)


def test_title_and_top_margin():
    root = svg_of(pie({"title": "Q1 & Q2", "width": 721, "labels": ["a"], "values": [1]}))
    t = [e for e in root.iter(NS + "text") if e.text == "Q1 & Q2"][0]
    # The dark title form on the pie's white page, under the title class that
    # a dark page background recolours.
    assert (t.get("x"), t.get("y"), t.get("fill"), t.get("class")) == ("360", "22", "#1a202c", "zk-ttl")
    assert "Q1 &amp; Q2</text>" in pie({"title": "Q1 & Q2", "labels": ["a"], "values": [1]})
    # Without a title the pie rectangle starts at the top: cy = 0.52 × 440.
    assert path_d(svg_of(pie({"labels": ["a", "b"], "values": [1, 1]})), 0)[0].startswith("M223.20,228.80")


# --- the basic pie and its slices ----------------------------------------------


def test_slices_legend_and_shares_worked_example():
    page = pie({"title": "T", "labels": list("abcde"), "values": [1, 1, 1, 1, 1]})
    root = svg_of(page)
    rows = legend_rows(root)
    assert [r.find(NS + "rect").get("y") for r in rows] == ["180", "202", "224", "246", "268"]
    assert {r.find(NS + "rect").get("x") for r in rows} == {"475"}
    assert {r.find(NS + "text").get("x") for r in rows} == {"492"}
    assert [r.get("data-series") for r in rows] == ["0", "1", "2", "3", "4"]
    assert rows[0].find(NS + "text").text == "a (20.00%)"
    many = legend_rows(svg_of(pie({"title": "T", "labels": list("abcdefghijklmnopqrst"), "values": [1] * 20})))
    assert many[0].find(NS + "rect").get("y") == "60"


def test_shares_texts_and_attributes():
    root = svg_of(pie({"labels": ["a", "b", "c<\"x\">"], "values": [1, 2, 0], "min_label_frac": 0}))
    paths = marks(root)
    assert [p.get("data-kv-Part") for p in paths] == ["33.33%", "66.67%", "0.00%"]
    assert [p.get("data-v") for p in paths] == ["1.00", "2.00", "0.00"]
    assert paths[2].get("data-lbl") == 'c<"x">'
    assert texts(root, "zk-val") == ["33%", "67%", "0%"]
    assert legend_rows(root)[0].find(NS + "text").text == "a (33.33%)"
    # The default smallest share for a percentage is 4 %.
    root = svg_of(pie({"labels": ["a", "b", "c"], "values": [1, 2, 0]}))
    assert texts(root, "zk-val") == ["33%", "67%"]
    assert 'data-lbl="c&lt;&quot;x&quot;&gt;"' in pie({"labels": ["c<\"x\">"], "values": [1]})


def test_show_pct_false_drops_percentages_only():
    root = svg_of(pie({"labels": ["a", "b"], "values": [1, 2], "show_pct": False}))
    assert texts(root, "zk-val") == [] and len(marks(root)) == 2


def test_counts_follow_the_shorter_list_and_signed_totals():
    root = svg_of(pie({"labels": ["a", "b", "c"], "values": [1, 2, 3, 4, 5]}))
    assert len(marks(root)) == 3 and len(legend_rows(root)) == 3
    assert legend_rows(root)[2].find(NS + "text").text == "c (50.00%)"
    # A negative value is left out of the pie: the others share the whole turn.
    root = svg_of(pie({"labels": ["a", "b"], "values": [3, -1]}))
    assert [p.get("data-kv-Part") for p in marks(root)] == ["100.00%"]
    assert len(marks(svg_of(pie({"labels": ["a", "b"], "values": [2, -1]})))) == 1


@pytest.mark.parametrize("values,flags", [
    ([1, 1], ["0", "0"]),          # exactly half a turn each
    ([3, 1], ["1", "0"]),
])
def test_large_arc_flags(values, flags):
    ds = path_d(svg_of(pie({"labels": ["a", "b"], "values": values})))
    assert [re.search(r"A[0-9.]+,[0-9.]+ 0 ([01]),1", d).group(1) for d in ds] == flags


def test_sorting_orders_slices_and_pull_applies_by_position():
    page = pie({"labels": ["a", "b", "c"], "values": [1, 3, 2], "sort_order": "desc", "pull": [0.3]})
    root = svg_of(page)
    assert [p.get("data-lbl") for p in marks(root)] == ["b", "c", "a"]
    ds = path_d(root)
    assert not ds[0].startswith("M223.20,243.20") and ds[1].startswith("M223.20,228.80")


@pytest.mark.parametrize("values,sort,pulled", [
    ([3, 9, 9], "none", [False, True, False]),
    ([3, 9, 9], "desc", [True, False, False]),
    ([5], "none", [True]),
])
def test_exploded_pulls_the_largest_slice(values, sort, pulled):
    root = svg_of(pie({"labels": list("abc")[:len(values)], "values": values, "sort_order": sort,
                       "variant": "exploded"}))
    centre = "M223.20,228.80"
    assert [not d.startswith(centre) for d in path_d(root)] == pulled


def test_exploded_pull_list_wins_and_leader_lines_start_from_the_slice_centre():
    root = svg_of(pie({"labels": ["a", "b"], "values": [1, 1], "variant": "exploded", "pull": [0, 0.3],
                       "labeled": True}))
    ds = path_d(root)
    assert ds[0].startswith("M223.20,228.80") and not ds[1].startswith("M223.20,228.80")
    # Slice 1's mid angle points left (π): its line starts 0.3 R + R + 4 left of the centre.
    R = 0.42 * min(0.9 * 440, 446.4)
    line = list(root.iter(NS + "line"))[1]
    assert float(line.get("x1")) == pytest.approx(223.2 - (0.3 * R + R + 4), abs=0.01)


def test_floating_labels_replace_percentages():
    root = svg_of(pie({"labels": ["tiny", "a label of twenty bytes"], "values": [1, 99], "labeled": True}))
    assert len(list(root.iter(NS + "line"))) == 2
    pct = texts(root, "zk-val")
    assert pct == ["1%", "99%"]
    names = [e.text for e in root.iter(NS + "text") if e.get("fill") == "#64748b"]
    assert names == ["tiny", "a label of twen\u2026"]
    anchors = [e.get("text-anchor") for e in root.iter(NS + "text") if e.get("fill") == "#64748b"]
    assert anchors == ["start", "end"]  # mid angles right of and left of the vertical


def test_label_cuts_respect_characters():
    two_byte = "abcdefghijklmno" + "é" + "z"  # bytes 16 and 17 form é
    root = svg_of(pie({"labels": [two_byte, "x" * 22, "y" * 23], "values": [1, 1, 1], "labeled": True}))
    names = [e.text for e in root.iter(NS + "text") if e.get("fill") == "#64748b"]
    assert names[0] == "abcdefghijklmno\u2026"
    legend = [r.find(NS + "text").text for r in legend_rows(root)]
    assert legend[1] == "x" * 22 + " (33.33%)" and legend[2] == "y" * 21 + "\u2026 (33.33%)"


@pytest.mark.parametrize("pattern,hatch", [
    ("dots", "circle"),
    ("cross", 'd="M0,5 L10,5 M5,0 L5,10"'),
    ("diagonal", 'd="M0,10 L10,0"'),
    ("stripes", 'd="M0,3 L10,3 M0,7 L10,7"'),
    ("Dots", 'd="M0,3 L10,3 M0,7 L10,7"'),
    ("zigzag", 'd="M0,3 L10,3 M0,7 L10,7"'),
])
def test_hatch_patterns(pattern, hatch):
    page = pie({"labels": list("abcd"), "values": [1, 2, 3, 4], "pattern": pattern, "palette": [1, 2, 3, 4]})
    svg = svg_text(page)
    defs = svg[svg.index("<defs>"):svg.index("</defs>")]
    assert re.findall(r'<pattern id="zk-pat-(\d)"', defs) == ["0", "1", "2", "3"]
    assert re.findall(r'height="10" fill="(#[0-9a-f]+)"', defs) == ["#000001", "#000002", "#000003", "#000004"]
    assert defs.count(hatch) == 4
    root = svg_of(page)
    assert [p.get("fill") for p in marks(root)] == [f"url(#zk-pat-{i})" for i in range(4)]
    assert [r.find(NS + "rect").get("fill") for r in legend_rows(root)] == ["#000001", "#000002", "#000003",
                                                                           "#000004"]


def test_pattern_variant_defaults_to_stripes_and_no_pattern_means_plain_fills():
    assert 'd="M0,3 L10,3 M0,7 L10,7"' in pie({"labels": ["a"], "values": [1], "variant": "pattern"})
    page = pie({"labels": ["a"], "values": [1]})
    assert "<defs>" not in page and 'fill="#636efa"' in page


def test_palette_cycles():
    root = svg_of(pie({"labels": list("abcde"), "values": [1] * 5, "palette": [0x111111, 0x222222, 0x333333]}))
    assert [p.get("fill") for p in marks(root)] == ["#111111", "#222222", "#333333", "#111111", "#222222"]


def test_tooltips_follow_their_slices_through_sorting():
    slots = [{"title": t, "kv": [["k", t]]} for t in ["A", "B", "C"]]
    page = pie({"labels": ["A", "B", "C"], "values": [1, 3, 2], "sort_order": "desc",
                "hover_json": json.dumps(slots)})
    assert [m.get("data-lbl") for m in marks(svg_of(page))] == ["B", "C", "A"]
    assert [s["title"] for s in hover_of(page)] == ["B", "C", "A"]
    # A slot only for the first item, which now sorts last: the slices ahead
    # of it get the tooltips the page would have built.
    page = pie({"labels": ["A", "B", "C"], "values": [1, 3, 2], "sort_order": "desc",
                "hover_json": json.dumps(slots[:1])})
    hover = hover_of(page)
    assert [s["title"] for s in hover] == ["B", "C", "A"]
    assert hover[0]["kv"] == [["Valeur", "3.00"], ["Part", "50.00%"]]
    assert hover[2]["kv"] == [["k", "A"]]
    unsorted = pie({"labels": ["A", "B"], "values": [1, 3], "hover_json": json.dumps(slots)})
    assert [s["title"] for s in hover_of(unsorted)] == ["A", "B", "C"]


# --- semi, kpi and centre texts -------------------------------------------------


def test_semi_geometry_worked_example():
    root = svg_of(pie({"title": "T", "labels": ["a", "b"], "values": [1, 1], "variant": "semi",
                       "inner_radius_ratio": 0.0001}))
    d = path_d(root, 0)[0]
    assert "A205.34,205.34" in d and d.startswith("M17.86,366.20")  # begins at 9 o'clock


@pytest.mark.parametrize("values,center,sub", [
    ([1000, 234.5], "1.2K", "TOTAL"),
    ([5, 7], "12.0", "TOTAL"),
    ([1234], "1.2K", "TOTAL"),
    ([2500000], "2.5M", "TOTAL"),
    ([3e9], "3.0B", "TOTAL"),
    ([950], "950", "TOTAL"),
    ([42.25], "42.2", "TOTAL"),
])
def test_kpi_total(values, center, sub):
    root = svg_of(pie({"labels": list("ab")[:len(values)], "values": values, "variant": "kpi"}))
    t = [e for e in root.iter(NS + "text") if e.get("font-weight") == "800"]
    assert t[0].text == center
    assert [e.text for e in root.iter(NS + "text") if e.get("letter-spacing")] == [sub]


def test_kpi_total_counts_every_value_and_a_negative_total_keeps_its_sign():
    root = svg_of(pie({"labels": ["a"], "values": [1, -3501], "variant": "kpi"}))
    assert [e.text for e in root.iter(NS + "text") if e.get("font-weight") == "800"] == ["-3.5K"]


def test_kpi_centre_worked_example_and_given_texts():
    root = svg_of(pie({"title": "T", "labels": ["a", "b"], "values": [1, 2], "variant": "kpi",
                       "center_text": "42 <k>", "center_subtext": "units"}))
    main = [e for e in root.iter(NS + "text") if e.get("font-weight") == "800"][0]
    sub = [e for e in root.iter(NS + "text") if e.get("letter-spacing")][0]
    assert (main.text, main.get("x"), main.get("y"), main.get("font-size"), main.get("class")) == \
        ("42 <k>", "223.20", "243.20", "36.00", "zk-val")
    assert (sub.text, sub.get("y"), sub.get("class")) == ("units", "273.80", None)


@pytest.mark.parametrize("payload,size", [
    ({"variant": "kpi", "inner_radius_ratio": 20 / 154.98}, "14.00"),
    ({"variant": "basic"}, "22.00"),
])
def test_centre_font_size_limits(payload, size):
    root = svg_of(pie(dict({"title": "T", "labels": ["a"], "values": [1], "center_text": "C"}, **payload)))
    assert [e.get("font-size") for e in root.iter(NS + "text") if e.get("font-weight") == "800"] == [size]


def test_subtext_alone_writes_nothing():
    root = svg_of(pie({"labels": ["a"], "values": [1], "center_subtext": "sub"}))
    assert "sub" not in texts(root)


# --- nested ----------------------------------------------------------------------


def test_nested_worked_geometry():
    root = svg_of(pie({"labels": ["a", "b", "c"], "values": [1, 1, 1], "secondary_values": [1, 1],
                       "secondary_labels": ["x", "y"], "variant": "nested", "width": 600, "height": 300}))
    assert (root.get("width"), root.get("height")) == ("600", "320")
    paths = [e for e in root.iter(NS + "path") if e.get("data-idx")]
    # the inner ring's slices take slots past the outer ring's (and its merged slice's): their own cards
    assert [(p.get("data-idx"), p.get("data-lbl")) for p in paths] == [
        ("0", "a"), ("1", "b"), ("2", "c"), ("4", "x"), ("5", "y")]
    assert radii(paths[0].get("d")) == [66.53, 120.96]
    assert radii(paths[3].get("d")) == [26.61, 66.53]
    assert len(legend_rows(root)) == 3


@pytest.mark.parametrize("palette,inner", [
    ([1, 2, 3, 4, 5], ["#000004", "#000005"]),
    ([1, 2, 3, 4], ["#000004", "#000001"]),
])
def test_nested_inner_colours_continue_the_palette(palette, inner):
    root = svg_of(pie({"labels": ["a", "b", "c"], "values": [1, 1, 1], "secondary_values": [1, 1],
                       "variant": "nested", "palette": palette}))
    fills = [e.get("fill") for e in root.iter(NS + "path") if e.get("data-idx")]
    assert fills[:3] == ["#000001", "#000002", "#000003"] and fills[3:] == inner


def test_nested_inner_ring_borrows_primary_labels_and_can_stand_alone():
    root = svg_of(pie({"labels": ["a", "b", "c"], "values": [1, 1, 1], "secondary_values": [1, 1, 1, 1],
                       "variant": "nested"}))
    assert [p.get("data-lbl") for p in marks(root)][3:] == ["a", "b", "c"]
    root = svg_of(pie({"labels": ["a", "b"], "secondary_values": [1, 2], "variant": "nested",
                       "center_text": "C", "center_subtext": "s"}))
    assert len(marks(root)) == 2 and legend_rows(root) == []
    assert "C" in texts(root) and "s" in texts(root)


def test_nested_centre_text_without_inner_ring():
    root = svg_of(pie({"labels": ["a", "b"], "values": [1, 2], "variant": "nested", "center_text": "Mid",
                       "center_subtext": "never"}))
    t = [e for e in root.iter(NS + "text") if e.text == "Mid"][0]
    assert (t.get("x"), t.get("y"), t.get("font-size")) == ("223", "228", "22")
    assert "never" not in texts(root)


def test_nested_keeps_the_given_order():
    root = svg_of(pie({"labels": ["a", "b"], "values": [1, 2], "variant": "nested", "sort_order": "desc"}))
    assert [p.get("data-lbl") for p in marks(root)] == ["a", "b"]


# --- nightingale -------------------------------------------------------------------


@pytest.mark.parametrize("payload,ring5,centre", [
    ({"title": "T"}, 155.0, ("360.00", "235.00")),
    ({}, 164.0, ("360.00", "220.00")),
    ({"width": 100, "height": 100}, 30.0, ("50.00", "50.00")),
])
def test_nightingale_geometry(payload, ring5, centre):
    root = svg_of(pie(dict({"labels": ["a", "b", "c"], "values": [10, 20, 40], "variant": "nightingale"},
                           **payload)))
    rings = [c for c in root.iter(NS + "circle") if c.get("class") == "zk-gl"]
    assert float(rings[-1].get("r")) == ring5
    assert (rings[0].get("cx"), rings[0].get("cy")) == centre
    wedge_r = [radii(d)[0] for d in path_d(root)]
    assert wedge_r == [pytest.approx(ring5 / 4, abs=0.01), pytest.approx(ring5 / 2, abs=0.01), ring5]


def test_nightingale_rings_texts_and_labels():
    root = svg_of(pie({"labels": ["a", "b", "sixteen bytes!!!"], "values": [10, 20, 40],
                       "variant": "nightingale"}))
    ring_texts = [e for e in root.iter(NS + "text") if e.get("class") == "zk-gl"]
    assert [e.text for e in ring_texts] == ["8.00", "16.00", "24.00", "32.00", "40.00"]
    assert all(e.get("style") == "display:none" for e in root.iter() if e.get("class") == "zk-gl")
    assert "sixteen b\u2026" in texts(root) and marks(root)[2].get("data-lbl") == "sixteen bytes!!!"
    assert texts(root, "zk-val") == ["10.00", "20.00", "40.00"]
    root = svg_of(pie({"labels": ["a"], "values": [1], "variant": "nightingale", "show_pct": False}))
    assert texts(root, "zk-val") == [] and marks(root)[0].get("data-v") == "1.00"


def test_nightingale_all_zero_still_draws():
    root = svg_of(pie({"labels": ["a", "b"], "values": [0, -3], "variant": "nightingale"}))
    assert [e.text for e in root.iter(NS + "text") if e.get("class") == "zk-gl"] == ["0.00"] * 5
    assert radii(path_d(root, 0)[0]) == [0.0] and "a" in texts(root)


def test_nightingale_single_item_is_a_visible_disc():
    d = path_d(svg_of(pie({"labels": ["a"], "values": [5], "variant": "nightingale"})), 0)[0]
    arcs = re.findall(r"A[0-9.]+,[0-9.]+ 0 [01],1 ([-0-9.]+,[-0-9.]+)", d)
    assert len(arcs) == 2 and arcs[0] != arcs[1]


def test_nightingale_gridlines_follow_option_and_theme(run_python):
    shown = svg_of(pie({"labels": ["a"], "values": [1], "variant": "nightingale", "gridlines": True}))
    assert all(e.get("style") is None for e in shown.iter() if e.get("class") == "zk-gl")
    code = """
import json, korvanth
korvanth.theme("dark")
p = korvanth._korv_call("pie", json.dumps({"labels": ["a"], "values": [1], "variant": "nightingale",
                                           "gridlines": False}))
import re
print(p.count('class="zk-gl"'), len(re.findall(r'class="zk-gl"[^>]*display:none', p)))
"""
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    rings, hidden = r.stdout.split()
    assert rings == "10" and hidden == "0"


def test_nightingale_palette_cycles():
    root = svg_of(pie({"labels": list("abcde"), "values": [1] * 5, "variant": "nightingale",
                       "palette": [1, 2, 3]}))
    assert [p.get("fill") for p in marks(root)] == ["#000001", "#000002", "#000003", "#000001", "#000002"]


# --- waffle --------------------------------------------------------------------------


def squares(root):
    return [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]


def counts(root):
    out = {}
    for s in squares(root):
        out[s.get("data-lbl")] = out.get(s.get("data-lbl"), 0) + 1
    return out


def test_waffle_worked_example():
    root = svg_of(pie({"labels": ["A", "B", "C"], "values": [5, 3, 3], "variant": "waffle"}))
    sq = squares(root)
    assert len(sq) == 100 and counts(root) == {"A": 46, "B": 27, "C": 27}
    assert [s.get("data-lbl") for s in sq[:46]] == ["A"] * 46 and sq[46].get("data-lbl") == "B"
    assert sq[73].get("data-lbl") == "C"
    assert (sq[11].get("x"), sq[11].get("y"), sq[11].get("width"), sq[11].get("height")) == \
        ("57.60", "49.60", "36.61", "36.61")
    assert sq[0].get("data-kv-pct") == "45.45%" and sq[0].get("data-v") == "5.00"
    legend = [e for e in root.iter(NS + "rect") if e.get("data-idx") is None and e.get("width") == "12"]
    assert [(e.get("x"), e.get("y")) for e in legend] == [("456.00", "12.00"), ("456.00", "34.00"),
                                                         ("456.00", "56.00")]
    names = [e for e in root.iter(NS + "text") if e.get("fill") == "#1f2937"]
    assert [e.text for e in names] == ["A (45.45%)", "B (27.27%)", "C (27.27%)"]
    assert {e.get("x") for e in names} == {"474.00"}


@pytest.mark.parametrize("values,sort,want", [
    ([1, 1, 1], "none", [34, 33, 33]),
    ([1, 1, 1], "desc", [34, 33, 33]),
    ([50, 30, 20], "none", [50, 30, 20]),
    ([0.5, 99.5], "none", [1, 99]),   # equal fractions: the first wins
])
def test_waffle_largest_remainder(values, sort, want):
    labels = [f"c{i}" for i in range(len(values))]
    root = svg_of(pie({"labels": labels, "values": values, "variant": "waffle", "sort_order": sort}))
    got = counts(root)
    assert [got.get(l, 0) for l in labels] == want


def test_waffle_rows_of_whole_shares():
    root = svg_of(pie({"labels": ["a", "b", "c"], "values": [50, 30, 20], "variant": "waffle"}))
    lbl = [s.get("data-lbl") for s in squares(root)]
    assert lbl[:50] == ["a"] * 50 and lbl[50:80] == ["b"] * 30 and lbl[80:] == ["c"] * 20


def test_waffle_negative_values_take_no_squares_from_the_others():
    root = svg_of(pie({"labels": ["a", "b", "neg"], "values": [60, 50, -10], "variant": "waffle"}))
    got = counts(root)
    assert got == {"a": 55, "b": 45}
    names = [e.text for e in root.iter(NS + "text") if e.get("fill") == "#1f2937"]
    assert names == ["a (54.55%)", "b (45.45%)", "neg"]
    # The positive values fill the waffle whatever the negative ones add up to.
    assert counts(svg_of(pie({"labels": ["a", "b"], "values": [3, -5], "variant": "waffle"}))) == {"a": 100}


@pytest.mark.parametrize("values", [[60, 50, -10], [3, -2, 2], [3, math.nan, 2], [-1, 4, 0]])
def test_waffle_legend_names_a_left_out_slice_as_the_pie_does(values):
    labels = ["a", "b", "c"][:len(values)]
    waffle = svg_of(pie({"labels": labels, "values": values, "variant": "waffle"}))
    plain = svg_of(pie({"labels": labels, "values": values}))
    shares = [e.text for e in waffle.iter(NS + "text") if e.get("fill") == "#1f2937"]
    assert shares == [e.text for e in plain.iter(NS + "text") if e.text and e.text.split(" (")[0] in labels
                      and e.get("class") != "zk-val"]
    assert all("-" not in t for t in shares)


def test_waffle_many_categories_and_titles():
    root = svg_of(pie({"labels": [f"c{i}" for i in range(150)], "values": [1] * 150, "variant": "waffle"}))
    assert [s.get("data-idx") for s in squares(root)] == [str(i) for i in range(100)]
    # the key runs to the page's foot and counts the rest in its last row
    keys = [e for e in root.iter(NS + "text") if e.get("fill") == "#1f2937"]
    assert keys[-1].text.startswith("+") and keys[-1].text.endswith(" more")
    assert len(keys) - 1 + int(keys[-1].text[1:-5]) == 150
    assert all(float(e.get("y")) <= float(root.get("height")) for e in keys)
    titled = svg_of(pie({"title": "T", "labels": ["a"], "values": [1], "variant": "waffle"}))
    assert squares(titled)[0].get("y") == "40.00"


def test_waffle_cuts_legend_names_only():
    name = "fifteen bytes!!" + "é"
    root = svg_of(pie({"labels": [name, "b\"&'<>"], "values": [1, 1], "variant": "waffle"}))
    assert squares(root)[0].get("data-lbl") == name
    names = [e.text for e in root.iter(NS + "text") if e.get("fill") == "#1f2937"]
    assert names == ["fifteen bytes!!\u2026 (50.00%)", "b\"&'<> (50.00%)"]


# Past the hundred squares a category's key row is the only place it is
# named: a name cut there is whole in its title.
def test_waffle_key_rows_name_their_cut_categories_whole():
    labels = ["first half", "second half"] + [f"a category of no square {i:02d}" for i in range(30)]
    root = svg_of(pie({"labels": labels, "values": [50, 50] + [1e-6] * 30, "variant": "waffle"}))
    assert {s.get("data-lbl") for s in squares(root)} == set(labels[:2])
    rows = [e for e in root.iter(NS + "text") if e.get("fill") == "#1f2937" and e.get("class") != "zk-leg-more"]
    assert len(rows) > 2
    whole = [e.find(NS + "title").text if e.find(NS + "title") is not None else e.text.split(" (")[0] for e in rows]
    assert whole == labels[:len(rows)]
    assert all(e.text.startswith(name[:15]) for e, name in zip(rows, whole))


def test_waffle_tiny_chart_has_no_negative_squares():
    root = svg_of(pie({"labels": ["a"], "values": [1], "variant": "waffle", "width": 200}))
    assert {s.get("width") for s in squares(root)} == {"0.00"}


# --- grid of pies ------------------------------------------------------------------------


GRID = {"title": "T", "labels": ["North", "South", "East"], "series": [[10, 20, 30], [5, 5], [40, 20, 0]]}


def pies_of(root):
    """Sector paths per pie, split where data-idx starts again at 0."""
    out = []
    for p in marks(root):
        if p.get("data-idx") == "0":
            out.append([])
        out[-1].append(p)
    return out


def test_grid_worked_example():
    root = svg_of(pie(dict(GRID, variant="subplots", subplot_titles=["A", "B"])))
    groups = pies_of(root)
    assert [len(g) for g in groups] == [3, 2, 3]
    caps = [e for e in root.iter(NS + "text") if e.text in ("A", "B")]
    assert [(c.get("x"), c.get("y")) for c in caps] == [("185.00", "44.00"), ("535.00", "44.00")]
    legend = legend_rows(root)
    assert [g.find(NS + "rect").get("x") for g in legend] == ["12", "78", "144"]
    assert {g.find(NS + "rect").get("y") for g in legend} == {"419"}
    assert {g.find(NS + "text").get("y") for g in legend} == {"429"}
    # Third pie: cell (10, 215), 350 × 185, no caption.
    assert path_d(root)[5].startswith("M185.00,311.20")


def test_proportional_scales_radii_by_totals():
    plain = [radii(g[0].get("d"))[0] for g in pies_of(svg_of(pie(dict(GRID, variant="subplots"))))]
    scaled = [radii(g[0].get("d"))[0] for g in pies_of(svg_of(pie(dict(GRID, variant="proportional"))))]
    assert plain[0] == scaled[0] and plain[2] == scaled[2]
    assert scaled[1] == pytest.approx(plain[1] * math.sqrt(10 / 60), abs=0.01)
    assert normalise(pie(dict(GRID, variant="subplots", proportional=True))) == \
        normalise(pie(dict(GRID, variant="proportional")))


@pytest.mark.parametrize("variant", ["subplots", "proportional"])
def test_grid_without_series_is_the_basic_pie(variant):
    p = {"labels": ["a", "b"], "values": [1, 2], "subplot_cols": 3, "subplot_titles": ["x"]}
    assert normalise(pie(dict(p, variant=variant))) == normalise(pie(p))


@pytest.mark.parametrize("count,cols,want", [(1, 0, 1), (2, 0, 2), (3, 0, 2), (5, 0, 3), (3, 5, 5),
                                             (2, 2 ** 64 - 1, 2 ** 64 - 1)])
def test_grid_columns(count, cols, want):
    root = svg_of(pie({"labels": ["a", "b"], "series": [[1, 1]] * count, "subplot_cols": cols,
                       "variant": "subplots"}))
    cell_w = (720 - 20) / want
    first = path_d(root)[0]
    assert first.startswith(f"M{10 + cell_w / 2:.2f},")
    assert 8 < float(first.split(",")[1].split()[0]) < 440


def test_grid_names_empty_cells_and_long_legends():
    root = svg_of(pie({"series": [[1, 2, 3], [0, 0], [-1, 1]], "variant": "subplots", "subplot_titles": ["a", "b"]}))
    # The all-zero pie is an empty cell; the third keeps its one positive slice.
    assert [p.get("data-idx") for p in marks(root)] == ["0", "1", "2", "1"]
    assert "b" not in texts(root)
    assert [g.find(NS + "text").text for g in legend_rows(root)] == ["S1", "S2", "S3"]
    long = svg_of(pie({"labels": [f"name number {i} is long" for i in range(20)], "series": [[1] * 20],
                       "variant": "subplots"}))
    shown = [g.find(NS + "text").text for g in legend_rows(long)]
    assert 0 < len(shown) < 20 and all(s == f"name number {i} is long"[:17] + "\u2026" for i, s in enumerate(shown))


@pytest.mark.parametrize("variant", ["subplots", "proportional"])
@pytest.mark.parametrize("pies,written", [(60, True), (63, False)])  # cells 18.5 and 17.6 px high
def test_grid_captions_keep_their_line_or_name_their_slices_cards(variant, pies, written):
    # markup in the titles, and pies of one whole-turn slice beside pies of two
    titles = [f"<p&{i}>" for i in range(pies)]
    series = [[1, 2] if i % 2 else [3] for i in range(pies)]
    root = svg_of(pie({"title": "T", "labels": ["a", "b"], "series": series, "subplot_titles": titles,
                       "variant": variant}))
    caps = [e for e in root.iter(NS + "text") if e.text in titles]
    items = [x for s in series for x in "ab"[:len(s)]]
    owners = [t for t, s in zip(titles, series) for _ in s]
    cards = [p.get("data-lbl") for p in marks(root)]
    if written:
        assert [c.text for c in caps] == titles
        ys = sorted({float(c.get("y")) for c in caps})
        assert min(b - a for a, b in zip(ys, ys[1:])) >= 18
        assert cards == items
    else:
        assert caps == []
        assert cards == [f"{t} \u2014 {x}" for t, x in zip(owners, items)]


def test_grid_labels_shorter_than_series():
    root = svg_of(pie({"labels": ["a", "b"], "series": [[1, 1, 100]], "variant": "subplots"}))
    assert [p.get("data-kv-Part") for p in marks(root)] == ["50.00%", "50.00%"]
