import json
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "standard"],
    "stacked": ["stacked_ranges", "zones", "qualitative"],
    "thermo": ["thermometer", "vertical", "column"],
    "segmented": ["traffic", "rag", "zones_color"],
    "minimal": ["sparkline", "clean", "naked"],
    "dot": ["point", "marker", "pip"],
    "progress": ["pill", "bar", "percent"],
    "compare": ["vs", "ghost", "prior"],
}

THREE = {"title": "T", "labels": ["Revenue", "Profit", "Orders"], "values": [80.0, 50.0, 20.0],
         "targets": [90.0]}


def bullet(payload, name="bullet"):
    return korvanth._korv_call(name, json.dumps(payload))


def svg_of(page):
    start = page.index("<svg")
    end = page.rindex("</svg>") + len("</svg>")
    return ET.fromstring(page[start:end])


def els(root, tag):
    return [e for e in root.iter(NS + tag)]


def ints(e, *names):
    return tuple(int(e.get(n)) for n in names)


def hover_of(page):
    i = page.index("var data=") + len("var data=")
    return json.JSONDecoder().raw_decode(page[i:])[0]


def marks(root):
    return [e for e in root.iter() if "data-idx" in e.attrib]


def draw(variant, **kw):
    return svg_of(bullet(dict(THREE, variant=variant, **kw)))


@pytest.mark.parametrize("name", ["bullet", "build_bullet", "bullet_chart", "bullet_family", "bullet_graph", "bullets"])
def test_call_names(name):
    root = svg_of(bullet(THREE, name))
    assert len(marks(root)) == 3


def test_family_is_listed():
    assert "build_bullet" in korvanth._korv_list()


def reference_svgs():
    return {v: ET.tostring(draw(v)) for v in VARIANTS}


def test_variant_words_resolve():
    ref = reference_svgs()
    assert len(set(ref.values())) == 8  # every variant draws differently
    for name, aliases in VARIANTS.items():
        for word in [name, *aliases, "en_" + name, "fr-" + aliases[0]]:
            assert ET.tostring(draw(word)) == ref[name], word
    for word in ["Dot", "en_en_dot", "", "THERMO", "nonsense"]:
        assert ET.tostring(draw(word)) == ref["basic"], word
    assert ET.tostring(svg_of(bullet(THREE))) == ref["basic"]


@pytest.mark.parametrize("variant", list(VARIANTS))
def test_every_variant_is_well_formed_and_marks_follow_the_payload(variant):
    labels = ['a "q" & <b>', "l'apostrophe", "\u00e9t\u00e9 tr\u00e8s tr\u00e8s long label"]
    payload = {"title": "R&D <1>", "labels": labels, "values": [5.0, -3.0, 1e7], "targets": [4, 0, 2],
               "max_vals": [10], "ranges": [6, 2], "comparisons": [3], "show_text": True,
               "variant": variant, "hover_json": json.dumps([{"title": "tip0", "kv": [["k", "v"]]}])}
    page = bullet(payload)
    root = svg_of(page)
    m = marks(root)
    assert [e.get("data-idx") for e in m] == ["0", "1", "2"]
    assert [e.get("data-lbl") for e in m] == labels
    assert [e.get("data-y") for e in m] == ["5.00", "-3.00", "10000000.00"]
    assert hover_of(page) == [{"title": "tip0", "kv": [["k", "v"]]}]
    assert 'R&amp;D &lt;1&gt;' in page
    for e in root.iter():  # no negative sizes anywhere
        for a in ("width", "height", "r"):
            if e.get(a) is not None and not e.get(a).endswith("%"):
                assert int(e.get(a)) >= 0, (e.tag, a, e.get(a))


@pytest.mark.parametrize("payload", [{}, {"labels": ["a", "b"]}, {"values": [1, 2]},
                                     {"labels": [], "values": [1]}])
@pytest.mark.parametrize("variant", list(VARIANTS))
def test_no_rows_gives_an_empty_page(payload, variant):
    assert bullet(dict(payload, variant=variant)) == ""


def test_bad_json_is_an_empty_chart(capfd):
    assert korvanth._korv_call("bullet", "{not json") == ""
    assert "failed to parse chart input JSON" in capfd.readouterr().err


def test_shorter_list_decides_and_sort_order_is_ignored():
    root = svg_of(bullet({"labels": ["a", "b", "c"], "values": [1, 9, 5, 7, 8], "sort_order": "desc"}))
    assert [e.get("data-lbl") for e in marks(root)] == ["a", "b", "c"]


def test_basic_worked_example():
    root = draw("basic")
    rects = els(root, "rect")
    bar = marks(root)[0]
    assert bar.attrib == {"data-idx": "0", "data-y": "80.00", "data-lbl": "Revenue", "x": "130", "y": "70",
                          "width": "474", "height": "29", "fill": "#636efa", "rx": "2", "opacity": "0.90"}
    track, band = rects[1], rects[2]
    assert ints(track, "x", "y", "width", "height") == (130, 62, 640, 46)
    assert track.get("fill") == "#e5e7eb"
    assert ints(band, "x", "y", "width", "height") == (130, 62, 480, 46)  # no range: three quarters
    lines = els(root, "line")
    assert len(lines) == 1  # only row 0 has a target
    assert ints(lines[0], "x1", "y1", "x2", "y2") == (663, 62, 663, 108)
    assert ints(rects[4], "y") == (140,)  # row 1 track
    labels = [t for t in els(root, "text") if t.get("text-anchor") == "end"]
    assert [(t.text, t.get("x"), t.get("y")) for t in labels][0] == ("Revenue", "124", "88")
    assert not [t for t in els(root, "text") if t.get("class") == "zk-val"]


@pytest.mark.parametrize("ranges,width", [([54.0], 320), ([500.0], 640), ([-1.0], 480), ([0.0], 480)])
def test_basic_range_band(ranges, width):
    root = draw("basic", ranges=ranges)
    assert int(els(root, "rect")[2].get("width")) == width


def test_value_above_scale_fills_the_plot_and_value_text_shows_the_value():
    for variant in ["basic", "stacked", "segmented", "minimal", "compare"]:
        root = svg_of(bullet({"labels": ["a"], "values": [500.0], "max_vals": [100], "show_text": True,
                              "variant": variant}))
        assert marks(root)[0].get("width") == "640", variant
        vt = [t for t in els(root, "text") if t.get("class") == "zk-val"]
        assert [t.text for t in vt] == ["500.00"], variant
        # past the plot's end it would run off the svg: it ends inside its bar
        assert (vt[0].get("x"), vt[0].get("text-anchor")) == ("765", "end"), variant


def test_target_above_scale_sits_at_the_plot_end_and_non_positive_targets_draw_nothing():
    for variant in ["basic", "stacked", "segmented", "minimal", "compare", "dot", "progress"]:
        root = svg_of(bullet({"labels": ["a", "b", "c"], "values": [1, 1, 1], "targets": [99, 0, -4],
                              "max_vals": [10, 10, 10], "variant": variant}))
        lines = [ln for ln in els(root, "line") if ln.get("x1") == ln.get("x2")]
        assert [ln.get("x1") for ln in lines] == ["770"], variant


def test_negative_value_gives_minimum_bar_and_signed_text():
    root = svg_of(bullet({"labels": ["a"], "values": [-40.0], "show_text": True}))
    bar = marks(root)[0]
    assert (bar.get("width"), bar.get("data-y")) == ("2", "-40.00")
    assert [t.text for t in els(root, "text") if t.get("class") == "zk-val"] == ["-40.00"]


def test_value_texts_use_the_compact_form():
    root = svg_of(bullet({"labels": list("abcdef"), "values": [1234.5, 1500000, -2500, 999.999, 0.125, -0.001],
                          "show_text": True}))
    assert [t.text for t in els(root, "text") if t.get("class") == "zk-val"] == \
        ["1.23k", "1.50M", "-2.50k", "1000.00", "0.13", "-0.001"]


@pytest.mark.parametrize("variant,bh,mh,xs,widths,bt,mt,target", [
    ("stacked", 48, 26, [130, 386, 610], [256, 224, 160], 61, 72, (59, 111)),
    ("segmented", 46, 24, [131, 387, 611], [254, 222, 158], 62, 73, (59, 111)),
])
def test_banded_defaults(variant, bh, mh, xs, widths, bt, mt, target):
    root = draw(variant, ranges=[1, 1, 1])
    rects = [r for r in els(root, "rect") if r.get("class") != "zk-bg"]
    bands = rects[:3]
    assert [int(b.get("x")) for b in bands] == xs
    assert [int(b.get("width")) for b in bands] == widths
    assert {int(b.get("height")) for b in bands} == {bh}
    assert {int(b.get("y")) for b in bands} == {bt}
    assert all(("rx" in b.attrib) == (variant == "segmented") for b in bands)
    bar = marks(root)[0]
    assert ints(bar, "y", "height", "width") == (mt, mh, 474)
    line = els(root, "line")[0]
    assert ints(line, "x1", "y1", "y2") == (663, *target)


def test_banded_narrow_chart():
    for variant, want in [("stacked", {0}), ("segmented", {1})]:
        root = svg_of(bullet({"labels": ["a"], "values": [1], "width": 100, "variant": variant}))
        bands = [r for r in els(root, "rect") if r.get("class") != "zk-bg" and "data-idx" not in r.attrib]
        assert {int(b.get("width")) for b in bands} == want, variant


def test_compare_worked_examples():
    root = draw("compare", comparisons=[70.0])
    rects = [r for r in els(root, "rect") if r.get("class") != "zk-bg"]
    track, band, bar = rects[0], rects[1], rects[2]
    assert ints(track, "y", "height", "width") == (65, 39, 640)
    assert ints(band, "width", "height") == (414, 39) and band.get("fill") == "#cbd5e1"
    assert ints(bar, "y", "height", "width") == (73, 24, 474)
    assert ints(els(root, "line")[0], "x1", "y1", "y2") == (663, 63, 106)
    for ranges, comparisons, width in [([50.0], [], 296), ([200.0], [], 640), ([50.0], [-1.0], 296)]:
        root = draw("compare", ranges=ranges, comparisons=comparisons)
        assert int([r for r in els(root, "rect") if r.get("class") != "zk-bg"][1].get("width")) == width
    root = svg_of(bullet({"labels": ["a"], "values": [1], "variant": "compare", "comparisons": [0], "ranges": [-2]}))
    assert len([r for r in els(root, "rect") if r.get("class") != "zk-bg"]) == 2  # track and bar only


def test_dot_worked_example():
    root = draw("dot", show_text=True)
    dot = marks(root)[0]
    assert dot.tag == NS + "circle"
    assert ints(dot, "cx", "cy", "r") == (604, 85, 17)
    track = [r for r in els(root, "rect") if r.get("class") != "zk-bg"][0]
    assert ints(track, "y", "height", "width") == (82, 6, 640)
    assert ints(els(root, "line")[0], "x1", "y1", "y2") == (663, 66, 104)
    assert els(root, "line")[0].get("stroke-dasharray") == "3 2"
    label = [t for t in els(root, "text") if t.get("text-anchor") == "end"][0]
    assert label.get("y") == "89"
    value = [t for t in els(root, "text") if t.get("class") == "zk-val"][0]
    assert ints(value, "x", "y") == (626, 89)
    root = svg_of(bullet({"labels": ["a"], "values": [-10], "variant": "dot"}))
    # The track starts below 0 when the value is negative: the dot stays on it
    # (-12 .. 1, the value 2/13 of the way).
    assert int(marks(root)[0].get("cx")) == 130 + 98 and marks(root)[0].get("data-y") == "-10.00"


def test_minimal_worked_example():
    root = draw("minimal", show_text=True)
    base = els(root, "line")[0]
    assert ints(base, "x1", "y1", "x2", "y2") == (130, 85, 770, 85)
    bar = marks(root)[0]
    assert ints(bar, "y", "height", "rx", "width") == (78, 14, 7, 474) and bar.get("opacity") == "1.00"
    assert ints(els(root, "line")[1], "x1", "y1", "y2") == (663, 72, 98)
    value = [t for t in els(root, "text") if t.get("class") == "zk-val"][0]
    assert ints(value, "x", "y") == (609, 89)
    assert not [r for r in els(root, "rect") if r.get("class") != "zk-bg" and "data-idx" not in r.attrib]


def thermo_parts(root):
    rects = [r for r in els(root, "rect") if r.get("class") != "zk-bg"]
    tubes = [r for r in rects if "data-idx" not in r.attrib]
    fills = [r for r in rects if "data-idx" in r.attrib]
    return tubes, fills


def test_thermo_defaults():
    root = draw("thermo")
    assert ints(root, "width", "height") == (800, 300)
    tubes, fills = thermo_parts(root)
    assert [ints(t, "x", "y", "width", "height", "rx") for t in tubes] == \
        [(118, 50, 83, 159, 41), (364, 50, 83, 159, 41), (610, 50, 83, 159, 41)]
    assert "opacity" not in fills[0].attrib
    assert ints(fills[0], "height", "y") == (117, 92)
    bulbs = els(root, "circle")
    assert [ints(b, "cx", "cy", "r") for b in bulbs] == [(159, 254, 47), (405, 254, 47), (651, 254, 47)]
    line = els(root, "line")[0]
    assert ints(line, "x1", "y1", "x2", "y2") == (159 - 83, 209 - 132, 159 + 83, 209 - 132)
    labels = [t for t in els(root, "text") if t.get("text-anchor") == "middle" and t.get("y") == "274"]
    assert [t.text for t in labels] == ["Revenue", "Profit", "Orders"]


def test_thermo_edges():
    root = svg_of(bullet({"labels": [str(i) for i in range(10)], "values": [1] * 10, "variant": "thermo"}))
    assert root.get("width") == "960"
    tubes, _ = thermo_parts(root)
    assert tubes[0].get("y") == "26"  # no title
    root = svg_of(bullet({"labels": ["a", "b", "c"], "values": [-5, 0, 500], "max_vals": [100] * 3,
                          "variant": "thermo"}))
    tubes, fills = thermo_parts(root)
    assert [(f.get("data-y"), f.get("height")) for f in fills][:2] == [("-5.00", "0"), ("0.00", "0")]
    assert ints(fills[2], "y", "height") == ints(tubes[2], "y", "height")
    long = "abcdefghij\u00e9z"  # the two-byte character straddles byte 11, the last a cut one keeps
    root = svg_of(bullet({"labels": [long], "values": [1], "variant": "thermo"}))
    assert [t.text for t in els(root, "text")] == ["abcdefghij\u2026"]
    assert marks(root)[0].get("data-lbl") == long
    root = svg_of(bullet({"labels": ["a"], "values": [1], "variant": "thermo", "height": 40}))
    assert thermo_parts(root)[0][0].get("height") == "0"  # a negative tube is not written


def progress_parts(root):
    rects = [r for r in els(root, "rect") if r.get("class") != "zk-bg"]
    return [r for r in rects if "data-idx" not in r.attrib], [r for r in rects if "data-idx" in r.attrib]


def test_progress_defaults():
    page = bullet(dict(THREE, variant="progress", show_text=True))
    assert page.count('id="zk-bp-grad"') == 1
    root = svg_of(page)
    tracks, fills = progress_parts(root)
    assert [ints(t, "x", "y", "width", "height", "rx") for t in tracks] == \
        [(130, 65, 640, 39, 19), (130, 143, 640, 39, 19), (130, 221, 640, 39, 19)]
    assert fills[0].get("fill") == "url(#zk-bp-grad)"
    pct = [t for t in els(root, "text") if t.get("font-size") == "12"]
    assert [(t.get("x"), t.get("y")) for t in pct] == [("450", "89"), ("450", "167"), ("450", "245")]
    labels = [t for t in els(root, "text") if t.get("text-anchor") == "end"]
    assert [(t.get("x"), t.get("y")) for t in labels] == [("124", "88"), ("124", "166"), ("124", "244")]


@pytest.mark.parametrize("value,extra,percent,width", [
    (50.0, {"targets": [80.0]}, "52.08%", 333),
    (50.0, {}, "83.33%", 533),
    (0.5, {}, "50.00%", 320),
    (500.0, {"max_vals": [100.0]}, "100.00%", 640),
    (0.0, {}, "0.00%", 2),
    (-3.0, {}, "0.00%", 2),
])
def test_progress_percentages(value, extra, percent, width):
    root = svg_of(bullet(dict({"labels": ["a"], "values": [value], "variant": "progress", "show_text": True},
                              **extra)))
    assert [t.text for t in els(root, "text") if t.get("font-size") == "12"] == [percent]
    assert progress_parts(root)[1][0].get("width") == str(width)


def test_progress_without_show_text_has_no_percentage():
    root = draw("progress")
    assert not [t for t in els(root, "text") if t.get("font-size") == "12"]


def test_narrow_chart_writes_no_negative_width():
    for variant in VARIANTS:
        root = svg_of(bullet({"labels": ["a"], "values": [1], "width": 100, "variant": variant}))
        widths = [int(e.get("width")) for e in root.iter() if e.get("width") and not e.get("width").endswith("%")]
        assert min(widths) >= 0, variant


def test_same_chart_twice_differs_only_in_the_page_id():
    import re
    a, b = bullet(THREE), bullet(THREE)
    assert a != b
    assert re.sub(r"zkp\d+", "zkp", a) == re.sub(r"zkp\d+", "zkp", b)


@pytest.mark.parametrize("variant", ["basic", "stacked", "segmented", "minimal", "compare", "dot"])
@pytest.mark.parametrize("value,width", [(1005.0, 800), (99.0, 800), (1005.0, 420), (100.0, 300)])
def test_value_text_by_the_plot_end_stays_on_the_svg(variant, value, width):
    root = svg_of(bullet({"labels": ["a", "b"], "values": [value, 10.0], "max_vals": [100, 100],
                          "show_text": True, "variant": variant, "width": width}))
    for t in els(root, "text"):
        if t.get("class") != "zk-val":
            continue
        x = float(t.get("x"))
        if t.get("text-anchor") == "end":  # inside its bar's end
            assert 130 < x <= width - 30, (variant, t.text)
            continue
        px = float(t.get("font-size"))
        # figures are at least half an em wide each
        assert x + 0.5 * px * len(t.text) <= width, (variant, t.text, x, px)
