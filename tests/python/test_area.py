import json
import re

import pytest

import korvanth
from pagekit import NS, assert_names_draw_the_same, call_chart, hover_of, prefixed_words, svg_of, tags

VARIANTS = {
    "basic": ["overlay", "default", "simple"],
    "stacked": ["stack"],
    "percent": ["percent_stacked", "normalized", "stream100"],
    "spline": ["smooth", "curved"],
    "step": ["stepped", "stairs"],
    "gradient": ["glow", "fade"],
    "ribbon": ["outlined", "bordered", "ggplot"],
    "wave": ["signed", "oscillating", "stackplot"],
}

BASE = {"title": "Area <&>", "x_labels": ["a", "b", "c", "d"], "series": [[1, 2, 3, 2], [3, -1, 2, 4]],
        "series_names": ["North & co", "South"]}


def call(payload, name="area"):
    return call_chart(name, payload)


def areas(root):
    return [p for p in tags(root, "path") if p.get("data-series") is not None]


def yticks(root):
    return [t.text for t in tags(root, "text") if t.get("class") == "zk-yt"]


def test_names_and_aliases():
    assert_names_draw_the_same(call, BASE, "build_area_chart", ["area", "area_chart", "area_family", "area_unified"])


def signature(page):
    root = svg_of(page)
    a = areas(root)
    return (a[0].get("fill-opacity"), a[0].get("stroke"), a[0].get("d").count(" C"), a[0].get("d").count(" L"),
            tuple(yticks(root)), len(tags(root, "linearGradient")))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(call(dict(BASE, variant=name)))
    for word in aliases + prefixed_words(name):
        assert signature(call(dict(BASE, variant=word))) == base, word


def test_variants_differ_and_word_rules():
    sigs = {v: signature(call(dict(BASE, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["Stacked", "en_", "nope"]:
        assert signature(call(dict(BASE, variant=word))) == sigs["basic"]
    assert signature(call(dict(BASE, stacked=True))) == sigs["stacked"]
    assert signature(call(dict(BASE, stacked=True, variant="basic"))) == sigs["basic"]


def test_inputs_labels_series_and_names():
    both = svg_of(call(dict(BASE, labels=["x", "y"])))
    assert [t.text for t in tags(both, "text") if t.get("class") == "zk-xt"] == ["a", "b", "c", "d"]
    only_values = svg_of(call({"labels": ["x", "y"], "values": [1, 2], "series_names": ["V"]}))
    assert [c.get("data-lbl") for c in tags(only_values, "circle")] == ["V \u2014 x", "V \u2014 y"]
    ignored = svg_of(call(dict(BASE, values=[100, 100, 100, 100])))
    assert len(areas(ignored)) == 2
    assert "<svg" not in call({"series": [[1, 2]]})
    assert "<svg" not in call({"labels": ["a"], "series": [[1, 2]]})


@pytest.mark.parametrize("names,drawn", [
    (None, ["", "", ""]), ([], ["", "", ""]),
    (["A"], ["A", "S2", "S3"]),        # series past the names are drawn, with default names
    (["A", "B", "C", "D"], ["A", "B", "C"]),
])
def test_series_names(names, drawn):
    p = {"x_labels": ["a", "b"], "series": [[1, 2], [2, 3], [3, 4]]}
    if names is not None:
        p["series_names"] = names
    root = svg_of(call(p))
    assert len(areas(root)) == 3
    # each marker's card: its series (where named) and its label
    assert [c.get("data-lbl") for c in tags(root, "circle")][::2] == [f"{d} \u2014 a" if d else "a" for d in drawn]


def test_two_labels_geometry_and_markers():
    root = svg_of(call({"x_labels": ["a", "b"], "series": [[0, 1]], "series_names": ["S"]}))
    cx = [c.get("cx") for c in tags(root, "circle")]
    assert cx == ["56.00", "940.00"]
    d = areas(root)[0].get("d")
    assert d == "M56.00,428.00 L56.00,428.00 L940.00,42.00 L940.00,428.00 L56.00,428.00 Z"


@pytest.mark.parametrize("variant,series,ticks", [
    ("basic", [[0, 0], [0, 0]], ["0.00", "0.17", "0.33", "0.50", "0.67", "0.83", "1.00"]),
    ("basic", [[-3, 3]], ["-3.00", "-2.00", "-1.00", "0.00", "1.00", "2.00", "3.00"]),
    # a stack below 1 runs to its own top; on its step of 0.0667 hundredths
    # stand within a twentieth of a step ("0.07" for 0.0667, exactly that)
    ("stacked", [[0.1, 0.2], [0.2, 0.2]], ["0.00", "0.07", "0.13", "0.20", "0.27", "0.33", "0.40"]),
    ("stacked", [[3, -5], [3, 1]], ["0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00"]),
    ("percent", [[1, 0], [3, 0]], ["0.00", "16.67", "33.33", "50.00", "66.67", "83.33", "100.00"]),
    ("wave", [[-3, 3], [-3, 3]], ["-6.00", "-4.00", "-2.00", "0.00", "2.00", "4.00", "6.00"]),
])
def test_value_ranges(variant, series, ticks):
    assert yticks(svg_of(call({"variant": variant, "x_labels": ["a", "b"], "series": series}))) == ticks


def test_stacked_lower_edge_follows_the_series_below():
    root = svg_of(call({"variant": "stacked", "x_labels": ["a", "b", "c"], "series": [[1, 2, 1], [1, 1, 1]]}))
    top, first = areas(root)  # drawn last to first
    assert top.get("data-series") == "1"
    first_pts = re.findall(r"L?([\d.]+,[\d.]+)", first.get("d"))[:4]
    top_pts = re.findall(r"([\d.]+,[\d.]+)", top.get("d"))
    # after the upper edge, the path runs back over series 0's tops
    assert top_pts[5:8] == [first_pts[3], first_pts[2], first_pts[1]]


def test_percent_zero_column_meets_the_zero_line():
    root = svg_of(call({"variant": "percent", "x_labels": ["a", "b"], "series": [[0, 1], [-2, 1]]}))
    assert {c.get("cy") for c in tags(root, "circle") if c.get("cx") == "56.00"} == {"428.00"}


def test_style_parameters():
    g = svg_of(call(dict(BASE, variant="gradient")))
    assert [lg.get("id") for lg in tags(g, "linearGradient")] == ["zkAreaG0", "zkAreaG1"]
    assert areas(g)[0].get("fill") == "url(#zkAreaG1)" and areas(g)[0].get("fill-opacity") == "1.00"
    r = areas(svg_of(call(dict(BASE, variant="ribbon"))))[0]
    assert (r.get("fill-opacity"), r.get("stroke"), r.get("stroke-width")) == ("0.88", "#1a1a1a", "2.00")
    assert areas(svg_of(call(dict(BASE, variant="wave"))))[0].get("fill-opacity") == "0.70"
    b = areas(svg_of(call(BASE)))[0]
    assert (b.get("fill-opacity"), b.get("stroke-width")) == ("0.35", "1.50")


def test_markers_labels_and_legend():
    n = 31
    root = svg_of(call({"x_labels": ["abcdefghijk\u00e9"] * n, "series": [[1] * n],
                        "series_names": ["N" * 40 + "<&"]}))
    circles = tags(root, "circle")
    assert [c.get("data-idx") for c in circles] == [str(i) for i in range(0, 31, 2)]
    assert circles[0].get("data-lbl") == "N" * 40 + "<& \u2014 abcdefghijk\u00e9" and circles[0].get("opacity") == "0"
    xt = [t for t in tags(root, "text") if t.get("class") == "zk-xt"]
    assert len(xt) == 11 and xt[0].text == "abcdefghijk\u2026"
    legend = [g for g in root.iter(NS + "g") if g.get("data-legend")]
    assert legend[0].find(NS + "text").text == "N" * 17 + "\u2026"
    assert legend[0].get("style") == "display:none"


def test_sort_reorders_series_and_keeps_their_tooltips():
    n = 3
    slots = [{"title": f"{name}{i}", "kv": []} for name in ["small", "big"] for i in range(n)]
    page = call({"x_labels": ["a", "b", "c"], "series": [[1, 1, 1], [9, 9, 9]], "series_names": ["small", "big"],
                 "sort_order": "desc", "hover_json": json.dumps(slots)})
    root = svg_of(page)
    first = [c for c in tags(root, "circle") if c.get("data-series") == "0"]
    assert first[0].get("data-lbl") == "big \u2014 a" and first[0].get("fill") == "#636efa"
    hover = hover_of(page)
    for c in tags(root, "circle"):
        i = int(c.get("data-idx")) % n
        assert hover[int(c.get("data-idx"))]["title"] == c.get("data-lbl").split(" \u2014 ")[0] + str(i)
    unsorted = svg_of(call({"x_labels": ["a", "b"], "series": [[1, 1], [9, 9]], "sort_order": "none"}))
    assert tags(unsorted, "circle")[0].get("data-y") == "1.00"


def test_thinning_keeps_labels_long_series_and_tooltips_together():
    L = 1000
    slots = [{"title": f"s{s}-{j}", "kv": []} for s in range(2) for j in range(L)]
    page = call({"x_labels": [str(j) for j in range(L)], "series": [[j * (j % 3) for j in range(L)], [1, 2, 3]],
                 "series_names": ["a", "b"], "max_points": 60, "hover_json": json.dumps(slots)})
    root = svg_of(page)
    hover = hover_of(page)
    assert len(hover) == 120
    marks = [c for c in tags(root, "circle") if c.get("data-series") == "0"]
    assert len(marks) == 30
    for c in marks:
        j = int(float(c.get("data-y")))
        k = int(c.get("data-idx"))
        # the slot of the kept position of the payload: value j * (j % 3) at position j
        assert hover[k]["title"].startswith("s0-")
        pos = int(hover[k]["title"][3:])
        assert pos * (pos % 3) == j
    labels = [t.text for t in tags(root, "text") if t.get("class") == "zk-xt"]
    assert labels[0] == "0" and len(labels) == 12
    assert "<svg" in call({"x_labels": ["a", "b"], "series": [[1, 2]], "max_points": 0})


def test_grid_default_and_size(run_python):
    r = run_python("""
import json, korvanth
korvanth.config(gridlines=True)
p = korvanth._korv_call("area", json.dumps({"x_labels": ["a", "b"], "series": [[1, 2]], "gridlines": False,
                                            "width": 0}))
print(p.count('class="zk-gl" style="display:none"'), 'width="320"' in p)
""")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["0", "True"]
