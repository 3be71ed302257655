"""Value axes that cover the data: negative values, tiny ones, small counts.

Bars of negative values hang from a zero line, lines below 0 stay on the
page, negative pie slices are left out and named, and a count axis has one
tick per whole count.
"""
import json
import re

import pytest

from pagekit import NS, call_chart as call, svg_of

MIXED = [-3.2, 1.5, 0, -0.4]
L4 = ["a", "b", "c", "d"]


def rects(root):
    return [r for r in root.iter(NS + "rect") if "data-idx" in r.attrib]


def zero_line(root):
    lines = [e for e in root.iter(NS + "line") if e.get("class") == "zk-zero"]
    assert len(lines) == 1
    return lines[0]


def ticks(root, cls):
    return [t.text for t in root.iter(NS + "text") if t.get("class") == cls]


def num(e, key):
    return float(e.get(key))


# Vertical bar charts: (call, payload extra, tick class).
VERTICAL = [
    ("bar", {}, "zk-yt"),
    ("build_bar_chart", {}, "zk-yt"),
    ("bar", {"variant": "grouped"}, None),
    ("bar", {"variant": "stacked"}, None),
    ("bar", {"variant": "multicategory"}, None),
]


def payload_of(name, extra, values):
    if extra.get("variant") in ("grouped", "stacked", "multicategory"):
        return dict(extra, labels=L4, series=[values], series_names=["s"])
    return dict(extra, labels=L4, values=values)


@pytest.mark.parametrize("name,extra,tick_class", VERTICAL)
@pytest.mark.parametrize("values", [MIXED, [-3.2, -1.5, -2.0, -0.4]])
def test_vertical_bars_hang_negative_values_from_zero(name, extra, tick_class, values):
    root = svg_of(call(name, payload_of(name, extra, values)))
    bars = rects(root)
    assert len(bars) == 4
    zy = num(zero_line(root), "y1")
    plot_bottom = max(num(b, "y") + num(b, "height") for b in bars)
    for b, v in zip(bars, values):
        h = num(b, "height")
        if v == 0:
            assert h <= 1
        elif v < 0:
            # Hangs from the zero line, as long as its share of the axis.
            assert abs(num(b, "y") - zy) <= 1 and h > 0
        else:
            assert abs(num(b, "y") + h - zy) <= 1 and h > 0
    # Lengths are in proportion to the values (within rounding).
    longest = max(range(4), key=lambda i: abs(values[i]))
    for b, v in zip(bars, values):
        want = abs(v) / abs(values[longest]) * num(bars[longest], "height")
        assert abs(num(b, "height") - want) <= 1.5
    if all(v <= 0 for v in values):
        # All negative: the axis runs from the data's low end up to 0.
        assert plot_bottom - zy > 0
    if tick_class:
        t = ticks(root, tick_class)
        assert t[0] == "-3.20" and "0.00" in t


@pytest.mark.parametrize("name,extra", [("build_hbar", {}), ("bar", {"variant": "horizontal"}),
                                        ("bar", {"orientation": "h"}),
                                        ("bar", {"variant": "grouped", "orientation": "h"})])
def test_horizontal_bars_grow_left_of_zero(name, extra):
    root = svg_of(call(name, payload_of(name, extra, MIXED)))
    bars = rects(root)
    zx = num(zero_line(root), "x1")
    widths = [num(b, "width") for b in bars]
    for b, v in zip(bars, MIXED):
        if v < 0:
            assert abs(num(b, "x") + num(b, "width") - zx) <= 1
        elif v > 0:
            assert abs(num(b, "x") - zx) <= 1
    # -3.2 is the longest bar, -0.4 an eighth of it; none is drawn 1 px long.
    assert widths[0] > 8 * widths[3] - 9 and widths[3] > 20 and widths[1] > 20


@pytest.mark.parametrize("name", ["line", "build_line_chart"])
@pytest.mark.parametrize("values", [[-1.5, -0.5, 0.2, 1.1, -2.0], [-5, -4, -3, -2, -1]])
def test_line_points_below_zero_stay_inside_the_plot(name, values):
    root = svg_of(call(name, {"labels": list("abcde"), "values": values}))
    height = float(root.get("height"))
    line = [e for e in root.iter(NS + "polyline")][0]
    ys = [float(p.split(",")[1]) for p in line.get("points").split()]
    assert all(36 <= y <= height - 48 for y in ys), ys
    # The lowest value lies on the axis' bottom, and 0 on the zero line.
    assert max(ys) == height - 48
    t = ticks(root, "zk-yt")
    assert float(t[0]) == min(values) and "0.00" in t
    circles = [float(c.get("cy")) for c in root.iter(NS + "circle")]
    assert circles in ([], ys)


@pytest.mark.parametrize("variant", ["basic", "donut", "exploded", "semi", "kpi", "pattern", "nightingale"])
def test_negative_pie_slice_is_left_out_and_named(variant, capfd):
    capfd.readouterr()
    root = svg_of(call("pie", {"labels": ["x", "y", "z"], "values": [3, -2, 2], "variant": variant}))
    err = capfd.readouterr().err
    paths = [p for p in root.iter(NS + "path") if "data-idx" in p.attrib]
    assert [p.get("data-idx") for p in paths] == ["0", "2"]
    if variant != "nightingale":
        assert [p.get("data-kv-Part") for p in paths] == ["60.00%", "40.00%"]
    lines = [ln for ln in err.splitlines() if "pie" in ln]
    assert lines == ["korvanth: pie: slice 'y' (-2.00) left out: pie slices take values of 0 or more"]


def test_pie_without_negative_values_says_nothing(capfd):
    capfd.readouterr()
    call("pie", {"labels": ["x", "y", "z"], "values": [3, 0, 2]})
    assert capfd.readouterr().err == ""


def test_marimekko_names_the_negative_values_it_leaves_out(capfd):
    capfd.readouterr()
    root = svg_of(call("bar", {"labels": ["c0", "c1"], "series": [[1, -2], [3, 4]], "series_names": ["A", "B"],
                               "variant": "marimekko"}))
    assert len(rects(root)) == 3
    assert capfd.readouterr().err.splitlines() == [
        "korvanth: bar marimekko: 'A' at 'c1' (-2.00) left out: column shares take values of 0 or more"]


@pytest.mark.parametrize("variant", ["grouped_stacked", "stacked"])
def test_stacks_put_negative_parts_below_zero(variant):
    # One stack per category: both series share the offset group "g".
    root = svg_of(call("bar", {"labels": ["a", "b"], "series": [[2, -1], [3, -2]], "series_names": ["p", "q"],
                               "variant": variant, "offset_groups": ["g", "g"]}))
    zy = num(zero_line(root), "y1")
    bars = {b.get("data-idx"): b for b in rects(root)}
    # Category b holds -1 and -2: stacked down from the zero line, -2 under -1.
    b1, b3 = bars["2"], bars["3"]
    assert abs(num(b1, "y") - zy) <= 1
    assert abs(num(b3, "y") - (num(b1, "y") + num(b1, "height"))) <= 1
    assert abs(num(b3, "height") - 2 * num(b1, "height")) <= 1.5


def test_circular_bars_grow_inward_from_the_zero_ring():
    root = svg_of(call("bar", {"labels": L4, "values": MIXED, "variant": "circular"}))
    ring = [c for c in root.iter(NS + "circle") if c.get("class") == "zk-zero"]
    assert len(ring) == 1
    cx, cy, r0 = num(ring[0], "cx"), num(ring[0], "cy"), num(ring[0], "r")
    for line, v in zip([e for e in root.iter(NS + "line") if "data-idx" in e.attrib], MIXED):
        start = ((num(line, "x1") - cx) ** 2 + (num(line, "y1") - cy) ** 2) ** 0.5
        end = ((num(line, "x2") - cx) ** 2 + (num(line, "y2") - cy) ** 2) ** 0.5
        assert abs(start - r0) < 0.02
        assert (end < start) if v < 0 else (end > start) if v > 0 else abs(end - start) < 0.02


@pytest.mark.parametrize("name,extra", [("bar", {}), ("build_hbar", {}), ("bar", {"variant": "grouped"})])
def test_tiny_values_keep_a_visible_bar(name, extra):
    values = [1e-6, 2e-6, 0, 3e-6]
    root = svg_of(call(name, payload_of(name, extra, values)))
    for b, v in zip(rects(root), values):
        if v:
            assert num(b, "width") >= 1 and num(b, "height") >= 1


@pytest.mark.parametrize("values,want", [
    ([0, 0, 0, 1, 1, 2], ["0", "1", "2", "3"]),
    ([1, 2, 2, 3], ["0", "1", "2"]),
    ([5, 5, 5, 5], ["0", "1", "2", "3", "4"]),
])
@pytest.mark.parametrize("variant", ["basic", "step"])
def test_small_count_axis_has_one_tick_per_count(values, want, variant):
    root = svg_of(call("histogram", {"values": values, "bins": 3, "variant": variant}))
    assert ticks(root, "zk-yt") == want
    # Each tick stands where its count lies: equal steps from the bottom.
    ys = [num(t, "y") for t in root.iter(NS + "text") if t.get("class") == "zk-yt"]
    steps = [a - b for a, b in zip(ys, ys[1:])]
    assert max(steps) - min(steps) <= 1


@pytest.mark.parametrize("values,want", [
    ([0, 0, 0, 1, 1, 2], [0, 1, 2, 3]),
    ([1] * 7 + [2], [0, 2, 4, 6]),
    ([1] * 10 + [2], [0, 2, 4, 6, 8, 10]),
])
def test_horizontal_histogram_counts_take_whole_steps(values, want):
    root = svg_of(call("histogram", {"values": values, "bins": 2, "variant": "horizontal"}))
    got = [float(t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert got == want


def data_marks(root):
    return [e for e in root.iter() if "data-idx" in e.attrib]


# A size that cannot be negative: (call, payload, data-idx drawn, stderr line).
NEGATIVE_SIZES = [
    ("funnel", {"labels": ["a", "b", "c"], "values": [5, -2, 1]}, ["0", "2"],
     "korvanth: funnel: negative value 'b' (-2.00) left out: stage sizes take values of 0 or more"),
    ("funnel", {"labels": ["a", "b", "c"], "values": [5, -2, 1], "variant": "stepped"}, ["0", "2"],
     "korvanth: funnel: negative value 'b' (-2.00) left out: stage sizes take values of 0 or more"),
    ("funnel", {"series": [[5, -2, 1], [3, 2, 1]], "variant": "compare"}, ["0", "2", "3", "4", "5"],
     "korvanth: funnel: negative value #1 (-2.00) left out: stage sizes take values of 0 or more"),
    ("ternary", {"labels": ["p", "q", "r"], "x": [0.5, -0.2, 0.1], "y": [0.3, 0.6, 0.1], "z": [0.2, 0.6, 0.8]},
     ["0", "2"],
     "korvanth: ternary: negative value 'q' (-0.20) left out: the three parts of a point take values of 0 or more"),
    ("ternary", {"labels": ["p", "q"], "x": [0.5, 0.2], "y": [0.3, 0.6], "z": [-0.2, 0.6], "variant": "bubble",
                 "color_values": [1, 2]}, ["1"],
     "korvanth: ternary: negative value 'p' (-0.20) left out: the three parts of a point take values of 0 or more"),
    ("orbita", {"series_names": ["S"], "labels": ["a", "b", "c"], "matrix": [[1, -2, 3]], "variant": "bubble"},
     ["0", "2"], "korvanth: orbita bubble: negative value 'b' (-2.00) left out: bubble sizes take values of 0 or more"),
    ("plot_web", {"x": [1, 2, 3], "y": [3, 1, 2], "sizes": [4, -1, 2], "labels": ["a", "b", "c"]}, ["0", "1", "2"],
     "korvanth: plot_web: negative value 'b' (-1.00) (not drawn as given): point sizes take values of 0 or more"),
    ("plot_web", {"x": [1, 2, 3], "y": [3, 1, 2], "sizes": [4, -1, 2], "labels": ["a", "b", "c"], "variant": "radial"},
     ["0", "1", "2"],
     "korvanth: plot_web: negative value 'b' (-1.00) (not drawn as given): point sizes take values of 0 or more"),
]


@pytest.mark.parametrize("name,payload,drawn,line", NEGATIVE_SIZES)
def test_negative_sizes_are_named_and_stay_on_the_page(name, payload, drawn, line, capfd):
    capfd.readouterr()
    root = svg_of(call(name, payload))
    assert capfd.readouterr().err.splitlines() == [line]
    marks = data_marks(root)
    assert [m.get("data-idx") for m in marks] == drawn
    w, h = float(root.get("width")), float(root.get("height"))
    for m in marks:
        nums = [float(t) for t in re.findall(r"-?\d+(?:\.\d+)?", " ".join(
            m.get(k, "") for k in ("d", "x", "y", "cx", "cy", "width", "height", "points")))]
        assert all(-2 <= v <= max(w, h) + 2 for v in nums), (m.get("data-idx"), nums)
    # The same chart without the negative value says nothing.
    capfd.readouterr()
    call(name, json.loads(json.dumps(payload).replace("-", "")))
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("values", [[-10], [-3, 4], [5, -40, 2]])
def test_bullet_dot_of_a_negative_value_stays_on_its_track(values):
    root = svg_of(call("bullet", {"labels": [f"r{i}" for i in range(len(values))], "values": values,
                                  "variant": "dot"}))
    dots = data_marks(root)
    assert [d.get("data-y") for d in dots] == [f"{v:.2f}" for v in values]
    track = [r for r in root.iter(NS + "rect") if r.get("rx") == "3"][0]
    left, right = int(track.get("x")), int(track.get("x")) + int(track.get("width"))
    assert all(left <= int(d.get("cx")) <= right for d in dots)
    # Its row's scale starts below 0, so the dot stands off the track's start.
    assert all(int(d.get("cx")) > left for d, v in zip(dots, values) if v < 0)


# Renderers with their own tick loops: tiny data reads distinct fine ticks
# that reach the data, not a row of "0.00".
TINY = [-1.2e-5, 4.2e-5, 0.8e-5, 2.1e-5]


@pytest.mark.parametrize("payload,cls", [
    ({"labels": L4, "values": TINY, "variant": "diverging"}, "zk-xt"),
    ({"labels": L4, "values": TINY, "variant": "horizontal"}, "zk-xt"),
    ({"labels": L4[:2], "series": [[6e-6, 2.2e-5], [1.1e-5, 1.6e-5]], "series_names": ["L", "R"],
      "variant": "population_pyramid"}, "zk-xt"),
    *[({"labels": L4, "series": [TINY, [v / 2 for v in TINY]], "series_names": ["p", "q"], "variant": v, **extra},
       "zk-yt") for v, extra in [("grouped", {}), ("stacked", {}), ("grouped_stacked", {"stack_groups": ["g1", "g2"]}),
                                 ("multicategory", {"categories": ["x", "x", "y", "y"]})]],
])
def test_tiny_bar_ticks_read_their_values(payload, cls):
    got = [float(t) for t in ticks(svg_of(call("bar", payload)), cls)]
    assert len(set(got)) >= 5
    flat = [v for x in payload.get("series", [payload.get("values")]) for v in x]
    assert min(got) <= max(min(flat), 0) and max(got) >= max(flat)


def test_tiny_line_band_ticks_read_their_values():
    series = [[4e-6, 1.2e-5, 1.1e-5], [1.8e-5, 3.2e-5, 2.1e-5]]
    root = svg_of(call("line", {"x_labels": ["a", "b", "c"], "series": series, "variant": "band"}))
    got = [float(t) for t in ticks(root, "zk-yt")]
    assert len(set(got)) == len(got) and min(got) <= 4e-6 and max(got) >= 3.2e-5


@pytest.mark.parametrize("series,named", [
    ([[-5, 5], [5, -2]], ["'a' (-5.00)", "'b' (-2.00)"]),
    ([[5, 5], [5, 2]], []),
])
def test_pyramid_names_the_negative_values_it_draws_by_magnitude(series, named, capfd):
    capfd.readouterr()
    root = svg_of(call("bar", {"labels": ["a", "b"], "series": series, "series_names": ["L", "R"],
                               "variant": "population_pyramid"}))
    # drawn as the magnitude, as the pyramid's two sides always are
    assert {r.get("data-v") for r in rects(root)} <= {"5.00", "2.00"}
    err = capfd.readouterr().err.splitlines()
    assert len(err) == len(named)
    for line, want in zip(err, named):
        assert line.startswith("korvanth: bar population_pyramid: ") and want in line
