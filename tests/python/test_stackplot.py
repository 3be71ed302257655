import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "stacked"],
    "streamgraph": ["stream", "silhouette", "themeriver"],
    "normalized": ["percent", "hundred_percent", "share"],
    "radial": ["polar", "radar_stack", "circular"],
    "ribbon": ["glow", "smooth", "flow"],
}

TWO = {"x_labels": ["a", "b"], "series": [[1, 1], [1, 3]]}
THREE = {"x_labels": ["a", "b", "c"], "series": [[1, 2, 3], [3, 2, 1]], "series_names": ["North", "South"]}


def sp(payload, name="stackplot"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")])


def normalise(page):
    return re.sub(r"zkp\d+|(zkRibG|zkRibShadow|zkRadG)\d+-", r"\1#", page)


def bands(root):
    return [e for e in root.iter(NS + "path") if e.get("data-idx") is not None]


def legend(root):
    return [(g.get("aria-label"), g.get("data-series")) for g in root.iter(NS + "g") if g.get("data-legend") == "1"]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def test_names_and_aliases_reach_the_stackplot():
    base = normalise(sp(THREE, "build_stackplot"))
    for alias in ["stack_plot", "stacked_area", "stackplot"]:
        assert normalise(sp(THREE, alias)) == base
    assert "build_stackplot" in korvanth._korv_list()


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = normalise(sp(dict(THREE, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert normalise(sp(dict(THREE, variant=word))) == base, word


def test_variants_differ_and_unknown_words_fall_back_to_basic():
    pages = {v: normalise(sp(dict(THREE, variant=v))) for v in VARIANTS}
    assert len(set(pages.values())) == 5
    for word in ["Ribbon", "en_en_ribbon", "area", "fr_", ""]:
        assert normalise(sp(dict(THREE, variant=word))) == pages["basic"], word


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_no_chart_without_two_labels_or_a_series(variant):
    for p in [{}, {"x_labels": ["a"], "series": [[1]]}, {"x_labels": ["a", "b"]}, {"x_labels": ["a", "b"], "series": []},
              {"x_labels": [], "labels": ["a", "b"], "series": [[1, 2]]}, "nope"]:
        assert "<svg" not in sp(dict(p, variant=variant) if isinstance(p, dict) else p)


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    THREE,
    {"labels": ["a", "b", "c", "d"], "series": [[1, -2], [0, 5, 1e308, 7, 9]]},
    {"x_labels": [f"p{i} é" for i in range(300)], "series": [[i % 17 for i in range(300)], [3] * 300],
     "width": -10, "height": 30},
])
def test_every_variant_writes_well_formed_svg(variant, payload):
    root = svg_of(sp(dict(payload, variant=variant)))
    assert [int(b.get("data-idx")) for b in bands(root)] == list(range(len(payload["series"])))


# --- layers and frame --------------------------------------------------------


@pytest.mark.parametrize("variant,paths", [
    ("basic", ["M56.00,331.50L940.00,331.50L940.00,428.00L56.00,428.00Z",
               "M56.00,235.00L940.00,42.00L940.00,331.50L56.00,331.50Z"]),
    ("streamgraph", ["M56.00,235.00L940.00,331.50L940.00,428.00L56.00,331.50Z",
                     "M56.00,138.50L940.00,42.00L940.00,331.50L56.00,235.00Z"]),
    ("normalized", ["M56.00,235.00L940.00,331.50L940.00,428.00L56.00,428.00Z",
                    "M56.00,42.00L940.00,42.00L940.00,331.50L56.00,235.00Z"]),
    ("ribbon", [None, "M56.00,235.00L940.00,42.00L940.00,331.50L56.00,331.50Z"]),
])
def test_two_label_worked_examples(variant, paths):
    got = [b.get("d") for b in bands(svg_of(sp(dict(TWO, variant=variant))))]
    for g, want in zip(got, paths):
        if want is not None:
            assert g == want


def test_three_label_basic_path_and_frame():
    root = svg_of(sp(THREE))
    assert bands(root)[0].get("d") == ("M56.00,331.50L498.00,235.00L940.00,138.50L940.00,428.00L498.00,428.00"
                                       "L56.00,428.00Z")
    assert root.get("data-zk") == "56,42,884,386"
    yt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert yt[0] == "0.00" and yt[-1] == "4.00"
    assert legend(root) == [("North", "0"), ("South", "1")]


def test_streamgraph_range_is_centred():
    root = svg_of(sp(dict(THREE, variant="streamgraph")))
    yt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert yt[0] == "-2.00" and yt[-1] == "2.00"


@pytest.mark.parametrize("n,shown", [(5, [0, 1, 2, 3, 4]), (13, list(range(0, 13, 2))), (25, list(range(0, 25, 3)))])
def test_x_label_stride(n, shown):
    root = svg_of(sp({"x_labels": [f"l{i}" for i in range(n)], "series": [[1] * n]}))
    xt = [t for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert [t.text for t in xt] == [f"l{i}" for i in shown]
    if n == 5:
        assert [t.get("x") for t in xt] == ["56", "277", "498", "719", "940"] and xt[0].get("y") == "442"


def test_labels_cut_at_twelve_bytes():
    root = svg_of(sp({"x_labels": ["abcdefghijklmnopqrst", "abcdefghijké"], "series": [[1, 1]]}))
    assert [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"] == ["abcdefghijk\u2026", "abcdefghijk\u2026"]


def test_negative_short_and_long_series_count_zero_outside_their_values():
    root = svg_of(sp({"x_labels": ["a", "b", "c"], "series": [[-5, 1], [1, 1, 1, 100]]}))
    d0, d1 = [b.get("d") for b in bands(root)]
    # Series 0 adds nothing at a (negative): its band is flat there; it ends with
    # its values at b, so its band has no point at c.
    assert d0.startswith("M56.00,428.00L") and "940.00" not in d0 and d0.count("L") == 3
    assert "940.00" in d1
    yt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert yt[-1] == "2.00"  # the value past the labels is never read


@pytest.mark.parametrize("variant", ["basic", "normalized", "streamgraph", "ribbon", "radial"])
def test_a_short_series_layer_ends_with_its_values(variant):
    root = svg_of(sp({"x_labels": ["a", "b", "c", "d"], "series": [[1, 2], [1, 1, 1, 1]], "variant": variant}))
    d0, d1 = [b.get("d") for b in bands(root)]
    # the short layer has its two positions above and below; the whole one all four
    assert len(re.findall(r"-?\d+\.\d\d,-?\d+\.\d\d", d0)) < len(re.findall(r"-?\d+\.\d\d,-?\d+\.\d\d", d1))
    if variant == "radial":
        assert "Z M" not in d0 and "Z M" in d1


def test_names_pairing_and_defaults():
    root = svg_of(sp({"x_labels": ["a", "b"], "series": [[1, 2], [2, 1], [3, 3]]}))
    assert [n for n, _ in legend(root)] == ["Series 1", "Series 2", "Series 3"]
    root = svg_of(sp({"x_labels": ["a", "b"], "series": [[1, 2], [2, 1], [3, 3]], "series_names": ["A", "B"]}))
    assert [n for n, _ in legend(root)] == ["A", "B"] and len(bands(root)) == 2
    root = svg_of(sp({"x_labels": ["a", "b"], "series": [[1, 2], [2, 1]], "series_names": ["", "B"]}))
    assert legend(root) == [("B", "1")] and len(bands(root)) == 2


def test_labels_fall_back_when_x_labels_is_absent():
    assert len(bands(svg_of(sp({"labels": ["a", "b"], "series": [[1, 2]]})))) == 1


def test_colours_repeat_after_the_palette():
    p = {"x_labels": ["a", "b"], "series": [[1, 1]] * 11}
    fills = [b.get("fill") for b in bands(svg_of(sp(p)))]
    assert fills[0] == "#636efa" and fills[10] == fills[0]
    fills = [b.get("fill") for b in bands(svg_of(sp(dict(p, palette=[0x123456]))))]
    assert set(fills) == {"#123456"}


def test_grid_and_size():
    root = svg_of(sp(dict(THREE, width=900)))
    assert (root.get("width"), root.get("height")) == ("900", "480")
    grid = [e for e in root.iter(NS + "line") if e.get("class") == "zk-gl"]
    assert len(grid) == 6 and {g.get("style") for g in grid} == {"display:none"}
    grid = [e for e in svg_of(sp(dict(THREE, gridlines=True))).iter(NS + "line") if e.get("class") == "zk-gl"]
    assert {g.get("style") for g in grid} == {None}


# --- ribbon and radial ---------------------------------------------------------


def test_ribbon_worked_examples():
    root = svg_of(sp(dict(THREE, variant="ribbon")))
    b0, b1 = bands(root)
    assert b0.get("d") == ("M56.00,331.50Q498.00,235.00 719.00,186.75L940.00,138.50L940.00,428.00"
                           "Q498.00,428.00 277.00,428.00L56.00,428.00Z")
    assert b1.get("d") == ("M56.00,42.00Q498.00,42.00 719.00,42.00L940.00,42.00L940.00,138.50"
                           "Q498.00,235.00 277.00,283.25L56.00,331.50Z")
    root = svg_of(sp({"x_labels": list("abcd"), "series": [[1, 2, 3, 4], [1, 1, 1, 1]], "variant": "ribbon"}))
    assert bands(root)[0].get("d") == (
        "M56.00,350.80Q350.67,273.60 498.00,235.00Q645.33,196.40 792.67,157.80L940.00,119.20L940.00,428.00"
        "Q645.33,428.00 498.00,428.00Q350.67,428.00 203.33,428.00L56.00,428.00Z")


@pytest.mark.parametrize("variant,defs", [("ribbon", ["linearGradient", "filter"]), ("radial", ["radialGradient"])])
def test_gradient_ids_are_per_chart_and_per_series(variant, defs):
    ids = []
    for _ in range(2):
        root = svg_of(sp(dict(THREE, variant=variant)))
        mine = [e.get("id") for tag in defs for e in root.iter(NS + tag)]
        assert len(mine) == 2 * len(defs) and len(set(mine)) == len(mine)
        for b in bands(root):
            for ref in re.findall(r"url\(#([^)]+)\)", b.get("fill") + (b.get("filter") or "")):
                assert ref in mine
        ids.append(set(mine))
    # Two charts in one document keep their own definitions.
    assert not ids[0] & ids[1]


def test_radial_worked_example():
    page = sp({"x_labels": list("abcd"), "series": [[1, 2, 3, 4]], "variant": "radial"})
    root = svg_of(page)
    assert root.get("data-zk") is None
    circles = [(c.get("cx"), c.get("cy"), c.get("r")) for c in root.iter(NS + "circle")]
    assert circles[:5] == [("480", "251", r) for r in ["39.00", "78.00", "117.00", "156.00", "195.00"]]
    assert circles[5] == ("480", "251", "37.00")
    yt = [t for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    assert [t.text for t in yt] == ["1.00", "2.00", "3.00", "4.00"]
    assert (yt[0].get("x"), yt[0].get("y")) == ("509.01", "175.47")
    assert [t.get("text-anchor") for t in root.iter(NS + "text") if t.get("class") == "zk-xt"] == \
        ["middle", "start", "middle", "end"]
    assert bands(root)[0].get("d") == ("M480.00,173.00L597.00,251.00L480.00,407.00L285.00,251.00Z "
                                       "M480.00,212.00L519.00,251.00L480.00,290.00L441.00,251.00Z")


def test_radial_all_zero_rings():
    root = svg_of(sp({"x_labels": list("abc"), "series": [[0, -1, 0]], "variant": "radial"}))
    assert [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"] == ["0.25", "0.50", "0.75", "1.00"]


# --- thinning and tooltips ----------------------------------------------------


def test_hover_slot_belongs_to_its_series():
    slots = json.dumps([{"title": "north"}, {"title": "south"}, {"title": "spare"}])
    page = sp(dict(THREE, hover_json=slots))
    assert [s["title"] for s in hover_of(page)] == ["north", "south", "spare"]


@pytest.mark.parametrize("max_points,kept", [(0, 60), (60, 60), (100, 60), (2, 60), (10, 10)])
def test_max_points_thins_labels_and_series_together(max_points, kept):
    n = 60
    p = {"x_labels": [f"x{i}" for i in range(n)], "series": [[i % 5 for i in range(n)], [(i * 3) % 7 for i in range(n)]],
         "max_points": max_points}
    root = svg_of(sp(p))
    d = bands(root)[0].get("d")
    assert d.count("L") + 1 == 2 * kept


def test_thinning_keeps_labels_and_series_paired_when_lengths_differ():
    # The series run past the labels: one plan over the label positions
    # thins both, so every kept label stands over its own values.
    n = 40
    labels = [f"x{i}" for i in range(n)]
    series = [[float(i) for i in range(n)] + [1000.0] * 60]
    page = sp({"x_labels": labels, "series": series, "max_points": 8})
    root = svg_of(page)
    pts = bands(root)[0].get("d")[1:].split("L")
    kept = len(pts) // 2
    assert kept == 8
    xt = [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    tops = [float(p.split(",")[1]) for p in pts[:kept]]
    values = [int(x[1:]) for x in xt]
    # The top edge rises with the label number: value i sits at label x<i>.
    assert tops == sorted(tops, reverse=True)
    ymax = float([t.text for t in root.iter(NS + "text") if t.get("class") == "zk-yt"][-1])
    for v, y in zip(values, tops):
        assert abs((1 - v / ymax) * 386 + 42 - y) < 0.01
