import json
import re

import pytest

import korvanth
from pagekit import (
    NS, assert_names_draw_the_same, call_chart, hover_of, normalise, prefixed_words, svg_of, svg_text, tags)

VARIANTS = {
    "basic": [],
    "multi": ["multiline", "multiple"],
    "stepped": ["step", "hv", "vh", "hvh", "vhv"],
    "spline": ["smooth", "curved"],
    "filled": ["area", "fill"],
    "sparkline": ["spark", "tiny"],
    "dashed": ["dotted", "styled"],
    "connected_scatter": ["markers", "lines+markers"],
    "gapped": ["gaps", "missing"],
    "band": ["confidence_band", "forecast", "range_band"],
}

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul"]
FULL = {"title": "Units <&>", "labels": ["a", "b", "c", "d"], "values": [3, 1, 4, 2], "x_labels": MONTHS,
        "series": [[10, 12, 11, 14, 16, 15, 18], [18, 22, 21, 26, 29, 28, 32]],
        "series_names": ["Forecast low", "Forecast high"], "show_points": True}


def call(payload, name="line"):
    return call_chart(name, payload)


def chart_id(page):
    return int(re.search(r'id="zkp(\d+)"', page).group(1))


# --- dispatch, catalog and words ------------------------------------------


def test_names_and_aliases_reach_the_line_family():
    assert_names_draw_the_same(call, FULL, "build_line",
                               ["line", "line_chart", "line_family", "line_unified", "lines_family", "lines_unified"])


def signature(page):
    root = svg_of(page)
    return tuple(len(tags(root, t)) for t in ["polyline", "path", "circle", "rect", "text"]) + (
        page.count("stroke-dasharray"), page.count("data-pts"), page.count("stroke-opacity"))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(call(dict(FULL, variant=name)))
    for word in aliases + prefixed_words(name):
        assert signature(call(dict(FULL, variant=word))) == base, word


def test_variants_differ_and_other_words_give_basic():
    sigs = {v: signature(call(dict(FULL, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["Step", " step", "en_", "fr_en_step", "nope", ""]:
        assert signature(call(dict(FULL, variant=word))) == sigs["basic"], word
    # the table's worked words
    for word, want in [("en_step", "stepped"), ("fr-tiny", "sparkline"), ("markers", "connected_scatter"),
                       ("lines+markers", "connected_scatter")]:
        assert signature(call(dict(FULL, variant=word))) == sigs[want], word


# --- builder: data preparation ----------------------------------------------


def x_texts(page):
    return [t.text for t in tags(svg_of(page), "text") if t.get("class") == "zk-xt"]


@pytest.mark.parametrize("payload,want", [
    ({"x_labels": ["p", "q", "r"], "values": [1, 2, 3]}, ["p", "q", "r"]),   # labels fall back to x_labels
    ({"labels": [], "x_labels": ["p", "q", "r"], "values": [1, 2, 3]}, None),  # an empty list stays empty
])
def test_labels_fall_back_to_x_labels(payload, want):
    page = call(dict(payload, variant="spline"))
    if want is None:
        assert "<svg" not in page
    else:
        assert x_texts(page) == want


def test_series_past_the_names_are_named_s2_s3():
    page = call({"variant": "dashed", "x_labels": ["a", "b"], "series": [[1, 2], [2, 3], [3, 4]],
                 "series_names": ["One"], "legend_position": "left"})
    names = [g.get("aria-label") for g in svg_of(page).iter(NS + "g") if g.get("data-legend")]
    assert names == ["One", "S2", "S3"]


def polyline_points(page, k=0):
    return tags(svg_of(page), "polyline")[k].get("points").split()


@pytest.mark.parametrize("extra,n_values,n_labels", [
    ({"max_points": 500}, 500, 500),      # labels as long as the values are thinned with them
    ({"max_points": 0}, 10000, 10000),     # 0 thins nothing, and still keeps SVG
    ({"max_points": 20000}, 10000, 10000),
])
def test_max_points_thins_values_and_long_label_lists(extra, n_values, n_labels):
    vals = [((i * 37) % 101) for i in range(10000)]
    page = call(dict({"labels": [str(i) for i in range(10000)], "values": vals}, **extra))
    pl = tags(svg_of(page), "polyline")[0]
    assert len(pl.get("data-pts").split(",")) == n_values
    assert "zkcv" not in page


def test_short_label_lists_are_kept_whole_by_thinning():
    # labels shorter than the values stay whole; the drawn count is the shorter list
    page = call({"labels": [str(i) for i in range(300)], "values": list(range(10000)), "max_points": 500,
                 "variant": "spline"})
    assert len(x_texts(page)) == 12  # 300 labels, every 25th
    assert len(tags(svg_of(page), "path")[0].get("d").split(" C ")) == 300


def test_thinned_tooltips_stay_with_their_points():
    n = 5000
    slots = [{"title": f"p{i}", "kv": []} for i in range(n)]
    page = call({"labels": [str(i) for i in range(n)], "values": [(i % 97) * 1.0 for i in range(n)],
                 "max_points": 100, "show_points": True, "hover_json": json.dumps(slots)})
    hover = hover_of(page)
    assert len(hover) == 100
    for c in tags(svg_of(page), "circle"):
        assert hover[int(c.get("data-idx"))]["title"] == "p" + c.get("data-lbl")


@pytest.mark.parametrize("payload,canvas", [
    ({"values": list(range(3000))}, False),
    ({"values": list(range(3001))}, True),
    ({"values": list(range(3001)), "variant": "basic"}, False),
    ({"values": list(range(3001)), "max_points": 0}, False),
    ({"values": list(range(3001)), "series": [[1, 2]], "x_labels": ["a", "b"]}, False),
])
def test_canvas_switch(payload, canvas):
    payload = dict(payload, labels=[str(i) for i in range(len(payload["values"]))])
    page = call(payload)
    assert ("<canvas id=\"zkcv" in page) == canvas
    assert ("<svg" in page) != canvas


@pytest.mark.parametrize("opts,colour", [
    ({}, "#636efa"),
    ({"color_hex": 0}, "#636efa"),
    ({"color_hex": 0, "palette": [0x112233]}, "#112233"),
    ({"color_hex": 0xABCDEF, "palette": [0x112233]}, "#abcdef"),
])
def test_canvas_colour(opts, colour):
    page = call(dict({"values": list(range(3001))}, **opts))
    assert f"COLOR='{colour}'" in page


def test_canvas_page_carries_the_points_and_escapes_its_texts():
    title = "It's \\ a\n</script><b>"
    page = call({"values": [float(i % 50) for i in range(4000)], "title": title, "x_label": "x'"})
    assert page.count("</script>") == page.count("<script")
    assert "N=4000" in page and "MODE=1" in page
    assert "aria-label=\"It&#39;s \\ a\n&lt;/script&gt;&lt;b&gt;\"" in page
    b64 = re.search(r"PTS=b64\('([^']*)'\)", page).group(1)
    assert len(b64) == (4000 * 4 + 2) // 3 * 4
    assert "XL='x\\''" in page


@pytest.mark.parametrize("opts,want", [
    ({"fill_opacity": 40}, "0.40"),
    ({"fill_opacity": 0.4}, "0.40"),
    ({"fill_opacity": 40, "fill_opacity_f": 0.7}, "0.70"),
    ({}, "0.30"),
    ({"fill_opacity_f": 2}, "1.00"),
    ({"fill_opacity_f": -1}, "0.00"),
    ({"fill_opacity": 45}, "0.45"),
    ({"fill_opacity_f": 0.29}, "0.28"),
])
def test_fill_opacity(opts, want):
    page = call(dict({"variant": "filled", "labels": ["a", "b"], "values": [1, 2]}, **opts))
    assert tags(svg_of(page), "path")[0].get("fill-opacity") == want


@pytest.mark.parametrize("opts,points", [
    ({}, "56,428 900,428 900,42"),
    ({"line_shape": "vh"}, "56,428 56,42 900,42"),
    ({"step_shape": "hvh", "line_shape": "vh"}, "56,428 478,428 478,42 900,42"),
    ({"step_shape": "vhv"}, "56,428 56,235 900,235 900,42"),
    ({"step_shape": "HV"}, "56,428 900,428 900,42"),
    ({"step_shape": "step"}, "56,428 900,428 900,42"),
    ({"step_shape": ""}, "56,428 900,428 900,42"),
])
def test_stepped_shapes(opts, points):
    page = call(dict({"variant": "vhv", "labels": ["a", "b"], "values": [0, 1]}, **opts))
    pl = tags(svg_of(page), "polyline")[0]
    assert pl.get("points") == points
    assert pl.get("stroke-linejoin") == "miter"
    assert all(t.get("class") is None for t in tags(svg_of(page), "text") if t.get("y") == "442")


def test_gridlines_false_does_not_hide_a_thread_default(run_python):
    code = """
import json, korvanth
korvanth.config(gridlines=True)
page = korvanth._korv_call("line", json.dumps({"variant": "spline", "labels": ["a", "b"], "values": [1, 2],
                                              "gridlines": False}))
print(page.count('class="zk-gl" style="display:none"'), page.count('class="zk-gl"'))
"""
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["0", "6"]


def test_grid_hidden_by_default_and_shown_on_request():
    off = call({"variant": "dashed", "labels": ["a", "b"], "values": [1, 2]})
    on = call({"variant": "dashed", "labels": ["a", "b"], "values": [1, 2], "gridlines": True})
    assert off.count('class="zk-gl" style="display:none"') == 6
    assert on.count('style="display:none"') < off.count('style="display:none"')


def test_basic_colour_zero_draws_default_blue():
    for opts in [{}, {"color_hex": 0}]:
        pl = tags(svg_of(call(dict({"labels": ["a", "b"], "values": [1, 2]}, **opts))), "polyline")[0]
        assert pl.get("stroke") == "#636efa"


def test_malformed_payload_and_too_little_data_give_no_chart():
    before = chart_id(call({"labels": ["a", "b"], "values": [1, 2]}))
    for p in ["{not json", {"labels": ["a"], "values": [1, 2]}, {"series": [[1, 2, 3]]}]:
        for v in VARIANTS:
            page = call(p if isinstance(p, str) else dict(p, variant=v))
            if v == "sparkline" and not isinstance(p, str):
                continue  # a sparkline draws any series
            assert "<svg" not in page, (p, v)
    # only the two sparklines took a chart id
    assert chart_id(call({"labels": ["a", "b"], "values": [1, 2]})) == before + 3


# --- frame ------------------------------------------------------------------


def yticks(page):
    return [t.text for t in tags(svg_of(page), "text") if t.get("class") == "zk-yt"]


@pytest.mark.parametrize("labels,values,ticks", [
    (["a", "b"], [-5, -2], ["-5.00", "-4.17", "-3.33", "-2.50", "-1.67", "-0.83", "0.00"]),
    (["a", "b"], [0, 0], ["0.00", "0.17", "0.33", "0.50", "0.67", "0.83", "1.00"]),
    (["a", "b", "c"], [0, 1, 2, 3, 6], ["0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00"]),  # extras widen
])
def test_frame_value_range(labels, values, ticks):
    assert yticks(call({"variant": "dashed", "labels": labels, "values": values})) == ticks


@pytest.mark.parametrize("n,want", [(12, list(range(12))), (13, list(range(0, 13, 2))), (25, list(range(0, 25, 3)))])
def test_frame_x_label_step(n, want):
    page = call({"variant": "connected_scatter", "labels": [f"L{i}" for i in range(n)], "values": [1] * n})
    assert x_texts(page) == [f"L{i}" for i in want]


def test_frame_label_cut_and_mode_widths():
    page = call({"variant": "dashed", "labels": ["abcdefghijkl", "abcdefghi\u00e9"], "values": [1, 2]})
    assert x_texts(page) == ["abcdefghi\u2026", "abcdefghi\u2026"]
    single = tags(svg_of(page), "polyline")[0].get("points").split()
    assert single[0].startswith("56,") and single[-1].startswith("900,")
    multi = call({"variant": "dashed", "x_labels": ["a", "b"], "series": [[1, 2]]})
    assert svg_of(multi).get("data-zk") == "56,42,684,386"
    assert not [g for g in svg_of(multi).iter(NS + "g") if g.get("data-legend")]  # "none" draws no legend


def test_frame_empty_title_keeps_accessible_name():
    root = svg_of(call({"variant": "gapped", "labels": ["a", "b"], "values": [1, 2]}))
    assert root.find(NS + "title").text == "Chart"
    assert not [t for t in tags(root, "text") if t.get("class") == "zk-ttl"]


# --- spline -----------------------------------------------------------------


@pytest.mark.parametrize("opts,d", [
    ({}, "M 56 428 C 91 395 407 42 478 42 C 548 42 864 395 900 428"),
    ({"spline_tension": 0}, "M 56 428 C 56 428 478 42 478 42 C 478 42 900 428 900 428"),
    ({"spline_tension": -1}, "M 56 428 C 56 428 478 42 478 42 C 478 42 900 428 900 428"),
])
def test_spline_path(opts, d):
    page = call(dict({"variant": "spline", "labels": ["a", "b", "c"], "values": [0, 10, 0]}, **opts))
    assert tags(svg_of(page), "path")[0].get("d") == d


def test_spline_markers_and_stroke():
    page = call({"variant": "spline", "labels": ["a", "b"], "values": [0, 1], "show_points": True,
                 "marker_size": 0, "stroke_width": 1.234})
    root = svg_of(page)
    assert [c.get("r") for c in tags(root, "circle")] == ["0", "0"]
    assert tags(root, "path")[0].get("stroke-width") == "1.23"
    assert not tags(svg_of(call({"variant": "spline", "labels": ["a", "b"], "values": [0, 1]})), "circle")


# --- filled -----------------------------------------------------------------


def test_filled_worked_example():
    root = svg_of(call({"variant": "filled", "labels": ["a", "b", "c"], "values": [0, 10, 5]}))
    area, = tags(root, "path")
    assert area.get("fill") == "#636efa" and area.get("fill-opacity") == "0.30"
    assert area.get("d") == "M 56 428 L 56 428 L 478 42 L 900 235 L 900 428 L 478 428 L 56 428 Z"
    line, = tags(root, "polyline")
    assert (line.get("data-idx"), line.get("stroke-width"), line.get("points")) == ("0", "2.00",
                                                                                    "56,428 478,42 900,235")


def test_filled_stack_rests_on_the_series_below_and_stays_inside_the_plot():
    page = call({"variant": "filled", "stack_fill": True, "x_labels": ["a", "b", "c"],
                 "series": [[10, 10, 10], [10, 10, 10]]})
    root = svg_of(page)
    l0, l1 = tags(root, "polyline")
    tops0 = [int(p.split(",")[1]) for p in l0.get("points").split()]
    tops1 = [int(p.split(",")[1]) for p in l1.get("points").split()]
    # the second area's return run follows the first series' tops
    d1 = tags(root, "path")[1].get("d")
    back = [int(x) for x in re.findall(r"L \d+ (\d+)", d1)][3:]
    assert back == tops0[::-1]
    # the range covers the running sums: the stack's top is the plot's top
    assert min(tops1) >= 42 and min(tops1) == 42
    assert yticks(page)[-1] == "20.00"


def test_filled_negative_values_hang_below_the_zero_row():
    root = svg_of(call({"variant": "filled", "labels": ["a", "b"], "values": [-5, 5]}))
    assert tags(root, "path")[0].get("d").startswith("M 56 235 ")


# --- dashed -----------------------------------------------------------------


def dash_arrays(page):
    return [p.get("stroke-dasharray") for p in tags(svg_of(page), "polyline")]


@pytest.mark.parametrize("pattern,want", [
    (None, ["8,4", "2,3", "10,3,2,3", "6,2", "1,3", "8,4"]),
    ("auto", ["8,4", "2,3", "10,3,2,3", "6,2", "1,3", "8,4"]),
    ("AUTO", ["AUTO"] * 6),
    ("5,5", ["5,5"] * 6),
    ('5"&', ['5"&'] * 6),
])
def test_dashed_arrays(pattern, want):
    p = {"variant": "dashed", "x_labels": ["a", "b"], "series": [[1, 2]] * 6}
    if pattern is not None:
        p["dash_pattern"] = pattern
    page = call(p)
    assert dash_arrays(page) == want
    if pattern == '5"&':
        assert 'stroke-dasharray="5&quot;&amp;"' in page


def test_dashed_single_series_and_negative_width():
    page = call({"variant": "dashed", "labels": ["a", "b"], "values": [1, 2], "stroke_width": -1.5})
    pl, = tags(svg_of(page), "polyline")
    assert (pl.get("data-idx"), pl.get("stroke-dasharray"), pl.get("stroke-width")) == ("0", "8,4", "-1.50")


def zigzag(n_series, n_points):
    return {"variant": "dashed", "x_labels": [f"x{j}" for j in range(n_points)],
            "series": [[float((j * 37 + i * 11) % 29) for j in range(n_points)] for i in range(n_series)]}


# A page of series far denser than their dashes (a point a unit across,
# rising and falling) held millions of dashes a browser stroked for tens of
# seconds: past 20,000 dashes a page, each line tells a shorter length
# (pathLength) by the same share, so its dashes grow and the page holds
# 20,000. A page within that draws its dashes as asked, and a pattern that
# does not read is no dashes at all.
@pytest.mark.parametrize("payload,grown", [
    (zigzag(150, 600), True),
    ({**zigzag(40, 2000), "dash_pattern": "5,5"}, True),
    ({**zigzag(40, 2000), "dash_pattern": "AUTO"}, False),
    (zigzag(3, 50), False),
    ({**zigzag(2, 3000), "dash_pattern": "1 1"}, True),
])
def test_dashed_lines_hold_a_bounded_count_of_dashes(payload, grown):
    dashes, shares = 0.0, set()
    for pl in tags(svg_of(call(payload)), "polyline"):
        if pl.get("stroke-dasharray") is None:
            continue
        pts = [tuple(map(float, p.split(","))) for p in pl.get("points").split()]
        length = sum(((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5 for (x1, y1), (x2, y2) in zip(pts, pts[1:]))
        told = float(pl.get("pathLength", length))
        shares.add(round(told / length, 3))
        try:
            period = sum(float(x) for x in re.split(r"[ ,]+", pl.get("stroke-dasharray").strip()))
        except ValueError:
            period = 0
        dashes += told / period if period else 0
    if grown:
        assert len(shares) == 1 and shares.pop() < 1
        assert dashes == pytest.approx(20000, rel=0.01)
    else:
        assert shares == {1.0} and dashes <= 20000


# --- connected scatter ---------------------------------------------------------


@pytest.mark.parametrize("size,r", [(None, "5"), (3, "5"), (9, "9"), (-4, "5")])
def test_connected_scatter_markers(size, r):
    p = {"variant": "connected_scatter", "labels": list("abcde"), "values": [1, 2, 3, 2, 1], "show_points": False}
    if size is not None:
        p["marker_size"] = size
    root = svg_of(call(p))
    circles = tags(root, "circle")
    assert len(circles) == 5 and {c.get("r") for c in circles} == {r}
    assert tags(root, "polyline")[0].get("stroke-opacity") == "0.7"


def test_connected_scatter_order_and_short_series():
    root = svg_of(call({"variant": "connected_scatter", "x_labels": list("abcd"), "series": [[1, 2, 3, 4], [5, 6]]}))
    kinds = [e.tag[len(NS):] for e in root if e.tag in (NS + "polyline", NS + "circle")]
    # the short series ends with its values: no points past its end
    assert kinds == ["polyline"] + ["circle"] * 4 + ["polyline"] + ["circle"] * 2
    assert len(tags(root, "polyline")[1].get("points").split()) == 2


# --- gapped -------------------------------------------------------------------


def segments(page):
    return [[p.split(",")[0] for p in pl.get("points").split()] for pl in tags(svg_of(page), "polyline")]


@pytest.mark.parametrize("values,extra,runs", [
    ([0, 5, 30, 35], {"gap_threshold": 10}, [2, 2]),
    ([0, 10, 20], {"gap_threshold": 10}, [3]),
    ([0, 10, 20], {"gap_threshold": -1}, []),
    ([0, 10, 20], {}, [3]),
])
def test_gapped_threshold(values, extra, runs):
    page = call(dict({"variant": "gapped", "labels": [str(i) for i in range(len(values))], "values": values},
                     **extra))
    assert [len(s) for s in segments(page)] == runs


def test_gapped_markers_and_negative_size():
    page = call({"variant": "gapped", "labels": list("abcd"), "values": [1, 5, 30, 31], "gap_threshold": 3,
                 "show_points": True, "marker_size": -2})
    root = svg_of(page)
    assert [len(s) for s in segments(page)] == [2]
    assert [c.get("r") for c in tags(root, "circle")] == ["-2"] * 4


def test_gapped_multi_mode_stops_at_the_last_label():
    page = call({"variant": "gapped", "x_labels": list("abc"), "series": [[1, 2, 3, 4, 5], [1, 2]],
                 "show_points": True})
    root = svg_of(page)
    left, top, pw, ph = map(int, root.get("data-zk").split(","))
    for pl in tags(root, "polyline"):
        assert all(int(p.split(",")[0]) <= left + pw for p in pl.get("points").split())
    assert [len(s) for s in segments(page)] == [3, 2]
    assert len(tags(root, "circle")) == 5  # indices 0..2, then 0..1


# --- band ---------------------------------------------------------------------


BAND = {"variant": "band", "x_labels": MONTHS,
        "series": [[10, 12, 11, 14, 16, 15, 18], [18, 22, 21, 26, 29, 28, 32]],
        "series_names": ["Forecast low", "Forecast high"]}


def test_band_worked_example():
    root = svg_of(call(BAND))
    assert root.get("data-zk") == "56,42,844,394"
    g = next(root.iter(NS + "g"))
    assert (g.get("data-series"), g.get("data-lbl")) == ("0", "Forecast")
    c = tags(root, "circle")[0]
    assert (c.get("data-idx"), c.get("data-lbl"), c.get("data-x"), c.get("data-y")) == ("0", "Forecast", "Jan",
                                                                                         "14.00")
    assert yticks(call(BAND))[0] == "8.24"
    assert len([t for t in tags(root, "text") if t.get("class") == "zk-xt"]) == 7


@pytest.mark.parametrize("name,want", [
    ("Forecast low", "Forecast"), ("cpu_low", "cpu"), ("PriceLow", "Price"), ("a_low_low", "a"),
    ("Lower Low  ", "Lower "), ("x\u00a0", "x"),
])
def test_band_names(name, want):
    root = svg_of(call(dict(BAND, series_names=[name, "hi"])))
    assert next(root.iter(NS + "g")).get("data-lbl") == want


def test_band_two_bands_layout_and_numbering():
    p = dict(BAND, series=BAND["series"] * 2, series_names=None, legend_position="left")
    root = svg_of(call(p))
    assert root.get("data-zk") == "56,42,684,394"
    idx = [int(c.get("data-idx")) for c in tags(root, "circle")]
    assert idx == list(range(14))
    legend = [g for g in root.iter(NS + "g") if g.get("data-legend")]
    assert [g.get("aria-label") for g in legend] == ["S1", "S3"]


def test_band_edge_cases():
    one = svg_of(call({"variant": "band", "x_labels": ["a"], "series": [[1], [3]]}))
    d = tags(one, "path")[0].get("d")
    assert re.fullmatch(r"M 56\.00,[\d.]+ L 56\.00,[\d.]+ Z", d)
    assert "<svg" not in call({"variant": "band", "x_labels": ["a"], "series": [[1]]})
    flat = svg_of(call({"variant": "band", "x_labels": ["a", "b"], "series": [[5, 5], [5, 5]]}))
    # equal edges: padded by a share of their size, the band mid-plot between ticks that read apart
    flat_ticks = yticks(call({"variant": "band", "x_labels": ["a", "b"], "series": [[5, 5], [5, 5]]}))
    assert flat_ticks[0] == "4.60" and flat_ticks[-1] == "5.40" and len(set(flat_ticks)) == 7
    assert float(tags(flat, "circle")[0].get("cy")) == pytest.approx(42 + 0.5 * 394, abs=0.01)


def test_band_tooltips_follow_thinning():
    n = 1000
    slots = [{"title": f"b{b}-{k}", "kv": []} for b in range(1) for k in range(n)]
    page = call({"variant": "band", "x_labels": [str(k) for k in range(n)],
                 "series": [[k % 7 for k in range(n)], [k % 7 + 3 for k in range(n)]], "max_points": 50,
                 "hover_json": json.dumps(slots)})
    hover = hover_of(page)
    for c in tags(svg_of(page), "circle"):
        assert hover[int(c.get("data-idx"))]["title"] == "b0-" + c.get("data-x")


# --- sparkline ------------------------------------------------------------------


def test_sparkline_worked_example():
    page = call({"variant": "sparkline", "values": [3, 1, 2], "title": "Sales"})
    root = svg_of(page)
    assert (root.get("width"), root.get("height")) == ("716", "116")
    texts = tags(root, "text")
    assert (texts[0].get("x"), texts[0].text) == ("358", "Sales")
    assert texts[1].text == "Sales" and texts[2].text == "2.00"
    assert tags(root, "polyline")[0].get("points") == "20,60 124,96 228,78"


@pytest.mark.parametrize("opts,size", [
    ({"spark_cols": 2}, ("482", "264")),
    ({"spark_cols": 0}, ("248", "412")),
    ({"spark_cell_w": 50, "spark_cell_h": 10, "spark_cols": 5}, ("484", "96")),
    ({"spark_cols": 2**62}, ("2147483647", "116")),                 # no wrap-around
    ({"spark_cell_w": 2**31 - 1, "spark_cols": 1}, ("2147483647", "412")),
])
def test_sparkline_grid_sizes(opts, size):
    p = dict({"variant": "sparkline", "x_labels": ["a"], "series": [[1, 2]] * 5,
              "series_names": ["a", "b", "c", "d", "e"]}, **opts)
    root = svg_of(call(p))
    assert (root.get("width"), root.get("height")) == size


def test_sparkline_cells_and_colours():
    p = {"variant": "sparkline", "series": [[1, 2]] * 12 + [[4]], "series_names": [""] + ["n"] * 12}
    root = svg_of(call(p))
    rects = [r for r in tags(root, "rect") if r.get("class") != "zk-bg"]
    assert [(r.get("x"), r.get("y")) for r in rects[:4]] == [("14", "42"), ("248", "42"), ("482", "42"),
                                                             ("14", "116")]
    strokes = [pl.get("stroke") for pl in tags(root, "polyline")]
    assert len(strokes) == 12 and strokes[11] == "#ef553b"
    assert [t.text for t in tags(root, "text")].count("n") == 12  # the empty name has no text
    red = svg_of(call(dict(p, color_hex=0xFF0000)))
    assert {pl.get("stroke") for pl in tags(red, "polyline")} == {"#ff0000"}
