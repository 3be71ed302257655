import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic"],
    "lines": ["outline", "stroke", "no_fill"],
    "filled": ["fill", "solid", "area"],
    "markers": ["dots", "points", "marker"],
    "dashed": ["dash", "dotted"],
    "stacked": ["stack", "cumulative"],
    "polar_bar": ["polar", "bar", "radial_bar"],
    "band": ["range", "uncertainty", "minmax"],
}

AXES = ["Speed", "Power", "Range", "Cost", "Style"]
NAMES = ["A low", "A high", "B low", "B high"]
SERIES = [[55, 45, 50, 25, 50], [80, 70, 75, 45, 78], [30, 60, 35, 50, 40], [50, 85, 55, 70, 65]]
EXAMPLE = {"axes": AXES, "series": SERIES, "series_names": NAMES}


def radar(payload, name="radar"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_text(page):
    return page[page.index("<svg"):page.rindex("</svg>") + len("</svg>")]


def svg_of(page):
    return ET.fromstring(svg_text(page))


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def groups(root):
    return [g for g in root.iter(NS + "g") if g.get("data-idx") is not None]


def legend(root):
    return [g for g in root.iter(NS + "g") if g.get("data-legend") == "1"]


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def polygon_points(el):
    return el.get("points")


# --- dispatch, catalog and words ------------------------------------------


def test_names_reach_the_radar_builder():
    base = normalise(radar(EXAMPLE, "build_radar_chart"))
    assert "<svg" in base
    for alias in ["radar", "radar_chart"]:
        assert normalise(radar(EXAMPLE, alias)) == base
    assert "build_radar_chart" in korvanth._korv_list()


@pytest.mark.parametrize("name", list(VARIANTS))
def test_every_word_of_a_variant_draws_the_same_valid_svg(name):
    page = normalise(radar(dict(EXAMPLE, variant=name)))
    svg_of(page)
    for word in VARIANTS[name]:
        assert normalise(radar(dict(EXAMPLE, variant=word))) == page, word
    for prefix in ["en_", "fr_", "en-", "fr-"]:
        assert normalise(radar(dict(EXAMPLE, variant=prefix + name))) == page


def test_variants_draw_different_charts():
    pages = {normalise(radar(dict(EXAMPLE, variant=v))) for v in VARIANTS}
    assert len(pages) == len(VARIANTS)


@pytest.mark.parametrize("word", ["Filled", " filled", "EN_filled", "fr_en_lines", "en-", "nothing", ""])
def test_unmatched_words_give_basic(word):
    assert normalise(radar(dict(EXAMPLE, variant=word))) == normalise(radar(EXAMPLE))


def test_prefixed_filled_draws_filled():
    filled = normalise(radar(dict(EXAMPLE, variant="filled")))
    assert normalise(radar(dict(EXAMPLE, variant="en_filled"))) == filled
    assert normalise(radar(dict(EXAMPLE, variant="fr-filled"))) == filled


def test_radial_bar_call_name_is_not_the_radar():
    if "build_pulse" not in korvanth._korv_list():
        pytest.skip("the pulse builder is not in this build")
    payload = dict(EXAMPLE, labels=["a", "b", "c"], values=[1, 2, 3])
    assert normalise(radar(payload, "radial_bar")) != normalise(radar(payload))


# --- worked examples ---------------------------------------------------------


def test_basic_worked_example():
    root = svg_of(radar(EXAMPLE))
    assert root.get("width") == "700" and root.get("height") == "560"
    gs = groups(root)
    assert [g.get("data-idx") for g in gs] == ["0", "1", "2", "3"]
    assert [g.get("data-series") for g in gs] == ["0", "1", "2", "3"]
    poly = gs[0].find(NS + "polygon")
    pts = "280.00,140.24 388.76,244.66 354.68,382.79 242.66,331.40 159.16,240.74"
    assert poly.get("points") == pts
    assert poly.get("fill") == "#636efa" and poly.get("stroke") == "#636efa"
    assert poly.get("fill-opacity") == "0.20"
    assert poly.get("stroke-width") == "2" and poly.get("stroke-linejoin") == "round"
    dots = gs[0].findall(NS + "circle")
    assert [f"{d.get('cx')},{d.get('cy')}" for d in dots] == pts.split()
    assert {d.get("r") for d in dots} == {"3.50"} and {d.get("fill") for d in dots} == {"#636efa"}
    assert gs[1].find(NS + "polygon").get("points").split()[0] == "280.00,76.71"
    items = legend(root)
    assert [(i.find(NS + "rect").get("x"), i.find(NS + "rect").get("y")) for i in items] == [
        ("570", "236"), ("570", "260"), ("570", "284"), ("570", "308")]
    assert [i.get("aria-label") for i in items] == NAMES


def test_basic_markup_is_exact():
    page = radar(EXAMPLE)
    assert ('<g data-series="0" data-idx="0"><polygon points="280.00,140.24 388.76,244.66 354.68,382.79 '
            '242.66,331.40 159.16,240.74" fill="#636efa" fill-opacity="0.20" stroke="#636efa" stroke-width="2" '
            'stroke-linejoin="round"/><circle cx="280.00" cy="140.24" r="3.50" fill="#636efa"/>') in page


def test_filled_worked_example():
    root = svg_of(radar(dict(EXAMPLE, variant="filled")))
    gs = groups(root)
    assert [g.get("data-idx") for g in gs] == ["1", "3", "0", "2"]
    first = gs[0].find(NS + "polygon")
    assert first.get("fill") == "#ef553b" and first.get("fill-opacity") == "0.29" and first.get("stroke") == "none"
    assert all(not g.findall(NS + "circle") for g in gs)


def test_filled_equal_sums_keep_series_order():
    root = svg_of(radar({"axes": AXES, "series": [[1, 2, 3], [3, 2, 1], [2, 2, 2]], "variant": "filled"}))
    assert [g.get("data-idx") for g in groups(root)] == ["0", "1", "2"]


def test_stacked_worked_example():
    page = radar(dict(EXAMPLE, variant="stacked"))
    root = svg_of(page)
    gs = groups(root)
    assert [g.get("data-idx") for g in gs] == ["3", "2", "1", "0"]
    assert gs[0].find(NS + "polygon").get("points") == \
        "280.00,101.38 485.43,213.25 384.99,424.50 187.22,407.70 95.90,220.18"
    assert gs[3].find(NS + "polygon").get("points") == \
        "280.00,234.31 315.55,268.45 304.42,313.61 267.79,296.80 240.49,267.16"
    ring = gs[0].find(NS + "polygon")
    assert ring.get("fill-opacity") == "0.33" and ring.get("stroke-width") == "1.5"
    assert ring.get("fill") == "#ab63fa"
    scale = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"]
    assert scale[-1] == "260"
    # Legend entries stay in series order.
    assert [i.get("aria-label") for i in legend(root)] == NAMES


def test_stacked_short_series_is_a_band_over_its_own_axes():
    page = radar({"axes": ["a", "b", "c", "d", "e"], "series": [[10, 20, 30, 40, 50], [5, 5]], "variant": "stacked"})
    whole, short = [g.find(NS + "polygon").get("points").split() for g in groups(svg_of(page))[::-1]]
    # the short series' totals over its two axes, then the totals below it, back again
    assert len(whole) == 5 and len(short) == 4
    assert short[2:] == whole[:2][::-1]


def test_polar_bar_worked_example():
    page = radar(dict(EXAMPLE, variant="polar_bar"))
    root = svg_of(page)
    gs = groups(root)
    paths = gs[0].findall(NS + "path")
    assert len(paths) == 5
    assert paths[0].get("d") == "M 280.00 280.00 L 246.09 144.41 A 139.76 139.76 0 0 0 214.21 156.69 Z"
    assert paths[0].get("fill") == "#636efa" and paths[0].get("stroke") == "#636efa"
    assert paths[0].get("fill-opacity") == "0.35" and paths[0].get("stroke-width") == "1"
    d1 = gs[1].findall(NS + "path")[0].get("d").split()
    assert d1[4:6] == ["280.00", "76.71"]
    assert d1[-3:-1] == ["230.68", "82.78"]
    scale = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"]
    assert scale == ["17", "34", "51", "68", "85"]


def test_band_worked_example():
    page = radar(dict(EXAMPLE, variant="band"))
    root = svg_of(page)
    gs = groups(root)
    assert [(g.get("data-idx"), g.get("data-series"), g.get("data-lbl")) for g in gs] == [
        ("0", "0", "A"), ("1", "1", "B")]
    outline = gs[0].find(NS + "path")
    assert outline.get("d") == (
        "M 280.00,76.71 L 449.18,225.03 L 392.02,434.19 L 212.79,372.51 L 91.49,218.75 L 159.16,240.74 "
        "L 242.66,331.40 L 354.68,382.79 L 388.76,244.66 L 280.00,140.24 L 280.00,76.71 Z")
    assert outline.get("fill") == "#636efa" and outline.get("fill-opacity") == "0.22"
    assert outline.get("stroke-opacity") == "0.5"
    centre = gs[0].find(NS + "polygon")
    assert centre.get("points").split()[0] == "280.00,108.47"
    assert centre.get("stroke-dasharray") == "5,3" and centre.get("fill") == "none"
    dots = gs[0].findall(NS + "circle")
    assert [f"{d.get('cx')},{d.get('cy')}" for d in dots] == centre.get("points").split()
    assert {d.get("r") for d in dots} == {"3"} and {d.get("stroke") for d in dots} == {"#fff"}
    assert gs[1].find(NS + "path").get("fill") == "#ef553b"
    items = legend(root)
    assert [(i.get("aria-label"), i.find(NS + "rect").get("x"), i.find(NS + "rect").get("y")) for i in items] == [
        ("A", "570", "258"), ("B", "570", "282")]


# --- record filling -----------------------------------------------------------


def test_series_and_names_pair_by_position():
    three = {"axes": AXES, "series": SERIES[:3], "series_names": ["A", "B"]}
    root = svg_of(radar(three))
    assert len(groups(root)) == 2
    assert [i.get("aria-label") for i in legend(root)] == ["A", "B"]
    two = {"axes": AXES, "series": SERIES[:2], "series_names": ["A", "B", "C"]}
    assert len(groups(svg_of(radar(two)))) == 2


def test_series_without_names_draw_without_legend():
    root = svg_of(radar({"axes": AXES, "series": SERIES}))
    assert len(groups(root)) == 4 and legend(root) == []


def test_empty_series_names_give_the_empty_page():
    assert "<svg" not in radar({"axes": AXES, "series": SERIES, "series_names": []})


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("payload", [
    {"axes": ["a", "b"], "series": [[1, 2]]},
    {"axes": AXES},
    {"series": SERIES},
    "{not json",
    "",
    {"axes": AXES, "series": []},
])
def test_too_little_data_gives_the_empty_chart(payload, variant, capfd):
    if isinstance(payload, dict):
        payload = dict(payload, variant=variant)
    page = radar(payload)
    assert "<svg" not in page


def test_band_needs_two_series():
    assert "<svg" not in radar({"axes": AXES, "series": SERIES[:1], "variant": "band"})


def test_unreadable_payload_warns(capfd):
    radar("{not json")
    assert "korvanth: failed to parse chart input JSON" in capfd.readouterr().err


def test_default_and_given_sizes():
    root = svg_of(radar(dict(EXAMPLE, width=400, height=300)))
    assert root.get("width") == "400" and root.get("viewBox") == "0 0 400 300"


@pytest.mark.parametrize("variant", list(VARIANTS))
@pytest.mark.parametrize("width,height", [(-50, -10), (0, 0), (10, 10), (2147483647, 2147483647)])
def test_degenerate_sizes_draw_valid_svg(variant, width, height):
    root = svg_of(radar(dict(EXAMPLE, variant=variant, width=width, height=height)))
    assert int(root.get("width")) >= 0 and int(root.get("height")) >= 0


def test_small_canvas_writes_negative_centre():
    root = svg_of(radar(dict(EXAMPLE, variant="polar_bar", width=100, height=560)))
    d = groups(root)[0].find(NS + "path").get("d")
    assert d.startswith("M -20.00 280.00 ")


@pytest.mark.parametrize("given,basic,filled", [
    (None, "0.20", "0.29"), (300, "0.17", "0.26"), (0.3, "0.12", "0.18"), (255, "1.00", "0.85"), (0, "0.00", "0.18")])
def test_fill_opacity(given, basic, filled):
    p = dict(EXAMPLE) if given is None else dict(EXAMPLE, fill_opacity=given)
    assert groups(svg_of(radar(p)))[0].find(NS + "polygon").get("fill-opacity") == basic
    p["variant"] = "filled"
    assert groups(svg_of(radar(p)))[0].find(NS + "polygon").get("fill-opacity") == filled


@pytest.mark.parametrize("byte,stacked,polar", [(50, "0.33", "0.35"), (255, "0.95", "0.95"), (0, "0.25", "0.35")])
def test_stacked_and_polar_opacity(byte, stacked, polar):
    p = dict(EXAMPLE, fill_opacity=byte)
    assert groups(svg_of(radar(dict(p, variant="stacked"))))[0].find(NS + "polygon").get("fill-opacity") == stacked
    assert groups(svg_of(radar(dict(p, variant="polar_bar"))))[0].find(NS + "path").get("fill-opacity") == polar


def test_hover_key_changes_nothing():
    assert normalise(radar(dict(EXAMPLE, hover=[{"title": "x"}]))) == normalise(radar(EXAMPLE))


def test_hover_slots_reach_the_page():
    slots = [{"title": "first <b>", "kv": [["k", "v"]]}, {"title": "second"}]
    page = radar(dict(EXAMPLE, hover_json=json.dumps(slots)))
    assert hover_of(page) == [{"title": "first <b>", "kv": [["k", "v"]]}, {"title": "second", "kv": []}]


def test_palette_and_empty_palette():
    root = svg_of(radar(dict(EXAMPLE, palette=[0x112233, 0x445566])))
    fills = [g.find(NS + "polygon").get("fill") for g in groups(root)]
    assert fills == ["#112233", "#445566", "#112233", "#445566"]
    assert normalise(radar(dict(EXAMPLE, palette=[]))) == normalise(radar(EXAMPLE))


def test_eleven_series_wrap_the_default_colours():
    root = svg_of(radar({"axes": AXES, "series": [[i + 1] * 5 for i in range(11)]}))
    assert groups(root)[10].find(NS + "polygon").get("fill") == "#636efa"


def test_one_series_centres_on_the_narrow_reserve():
    root = svg_of(radar({"axes": AXES, "series": [SERIES[0]], "series_names": ["only"]}))
    spoke = next(root.iter(NS + "line"))
    assert spoke.get("x1") == "340.00" and spoke.get("y1") == "280.00"
    assert legend(root) == []


def test_title_moves_the_centre_and_is_escaped():
    page = radar(dict(EXAMPLE, title="Fast & <sure>"))
    root = svg_of(page)
    ttl = [t for t in root.iter(NS + "text") if t.get("class") == "zk-ttl"][0]
    assert ttl.text == "Fast & <sure>" and ttl.get("x") == "280" and ttl.get("y") == "24"
    assert next(root.iter(NS + "line")).get("y1") == "297.00"
    assert "&lt;sure&gt;" in page


def test_values_beyond_axes_count_for_the_scale_but_not_for_stacked():
    p = {"axes": ["a", "b", "c"], "series": [[1, 1, 1, 50]]}
    scale = [t.text for t in svg_of(radar(p)).iter(NS + "text") if t.get("font-size") == "9"]
    assert scale[-1] == "50"
    scale = [t.text for t in svg_of(radar(dict(p, variant="stacked"))).iter(NS + "text")
             if t.get("font-size") == "9"]
    assert scale[-1] == "1.00"  # rings of 0.2 .. 1, in one form


def test_zero_and_negative_values_sit_at_the_centre():
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[0, -5, 0]]}))
    assert groups(root)[0].find(NS + "polygon").get("points") == "340.00,280.00 340.00,280.00 340.00,280.00"
    scale = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"]
    assert scale == ["0.20", "0.40", "0.60", "0.80", "1.00"]


def test_polar_bar_skips_empty_wedges_and_keeps_the_group():
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[0, 0, 0], [1, 0, 2]], "variant": "polar_bar"}))
    gs = groups(root)
    assert len(gs) == 2 and gs[0].findall(NS + "path") == [] and len(gs[1].findall(NS + "path")) == 2


def test_stacked_negative_series_repeats_the_previous_ring():
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[1, 2, 3], [-1, -2, -3]], "variant": "stacked"}))
    gs = groups(root)
    assert gs[0].find(NS + "polygon").get("points") == gs[1].find(NS + "polygon").get("points")


# --- grid -------------------------------------------------------------------


def axis_labels(root):
    return [t for t in root.iter(NS + "text") if t.get("font-size") == "11"]


def test_four_axes_anchor_and_shift():
    root = svg_of(radar({"axes": ["N", "E", "S", "W"], "series": [[1, 1, 1, 1]]}))
    labels = axis_labels(root)
    assert [t.get("text-anchor") for t in labels] == ["middle", "start", "middle", "end"]
    cy = 280.0
    L = 236.0 + 24.0  # one series: the narrow reserve gives radius 236
    ys = [float(t.get("y")) for t in labels]
    assert ys == pytest.approx([cy - L - 4, cy + 4, cy + L + 12, cy + 4], abs=0.01)


def test_three_and_six_axes():
    labels = axis_labels(svg_of(radar({"axes": ["a", "b", "c"], "series": [[1, 1, 1]]})))
    assert [t.get("text-anchor") for t in labels] == ["middle", "start", "end"]
    labels = axis_labels(svg_of(radar({"axes": list("abcdef"), "series": [[1] * 6]})))
    assert [t.get("text-anchor") for t in labels] == ["middle", "start", "start", "middle", "end", "end"]


# (the rings of one chart in one form: whole numbers where all are whole)
@pytest.mark.parametrize("top,scale", [
    (1, ["0.20", "0.40", "0.60", "0.80", "1.00"]),
    (100, ["20", "40", "60", "80", "100"]),
    (7, ["1.40", "2.80", "4.20", "5.60", "7.00"]),
    (12.5, ["2.50", "5.00", "7.50", "10.00", "12.50"]),
    (1e10, ["2B", "4B", "6B", "8B", "10B"]),  # beyond the integer range: compact, never saturated
])
def test_scale_labels(top, scale):
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[top, 0, 0]]}))
    assert [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"] == scale


def test_grid_markup_order():
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[1, 1, 1]]}))
    rings = [p for p in root.iter(NS + "polygon") if p.get("class") == "zk-gl"]
    assert len(rings) == 5 and all(len(r.get("points").split()) == 3 for r in rings)
    assert rings[4].get("points").split()[0] == "340.00,44.00"
    spokes = [e for e in root.iter(NS + "line") if e.get("class") == "zk-ax-y"]
    assert len(spokes) == 3 and spokes[0].get("x2") == "340.00" and spokes[0].get("y2") == "44.00"


def test_axis_names_and_legend_names_are_escaped():
    page = radar({"axes": ["a<b", "c&d", "e\"f"], "series": [[1, 2, 3], [3, 2, 1]],
                  "series_names": ["x&y", "a very long series name here"]})
    root = svg_of(page)
    assert [t.text for t in axis_labels(root)] == ["a<b", "c&d", "e\"f"]
    assert [i.find(NS + "text").text for i in legend(root)] == ["x&y", "a very long ser\u2026"]


# --- band labels ----------------------------------------------------------------


@pytest.mark.parametrize("name,label", [
    ("A low", "A"), ("Temp_low", "Temp"), ("MinLow", "Min"), ("x_low low", "x_low"), ("a low low", "a"),
    ("A  low", "A "), ("Low", ""), ("A_Low", "A_"), ("A high", "A high"), ("Q low \u3000\t", "Q"),
    ("<&> low", "<&>"),
])
def test_band_labels(name, label):
    root = svg_of(radar({"axes": AXES, "series": SERIES[:2], "series_names": [name, "hi"], "variant": "band"}))
    assert groups(root)[0].get("data-lbl") == label


def test_band_odd_series_and_legend_rules():
    three = svg_of(radar(dict(EXAMPLE, series=SERIES[:3], series_names=NAMES[:3], variant="band")))
    assert len(groups(three)) == 1 and legend(three) == []
    five = svg_of(radar({"axes": AXES, "series": SERIES + [[1] * 5], "series_names": NAMES + ["E"],
                         "variant": "band"}))
    assert len(groups(five)) == 2 and len(legend(five)) == 2
    nameless = svg_of(radar({"axes": AXES, "series": SERIES, "variant": "band"}))
    assert [g.get("data-lbl") for g in groups(nameless)] == ["", ""] and legend(nameless) == []


def test_band_all_zero_sits_at_the_centre():
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[0, 0, 0], [0, 0, 0]], "variant": "band"}))
    centre = groups(root)[0].find(NS + "polygon").get("points")
    assert centre == "280.00,280.00 280.00,280.00 280.00,280.00"


def test_band_wraps_colours_after_ten():
    root = svg_of(radar({"axes": ["a", "b", "c"], "series": [[1, 1, 1]] * 22, "variant": "band"}))
    assert groups(root)[10].find(NS + "path").get("fill") == "#636efa"


def test_two_calls_differ_only_in_the_wrapper_id():
    a, b = radar(EXAMPLE), radar(EXAMPLE)
    assert a != b and normalise(a) == normalise(b)
