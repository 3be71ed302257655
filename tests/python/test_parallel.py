import json
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"
VARIANTS = {"basic": ["default", "classic", "lines"], "smooth": ["curved", "bezier", "spline"],
            "categorical": ["category", "groups", "colored"], "highlight": ["spotlight", "focus", "dim"],
            "density": ["fade", "translucent", "alpha"], "arc": ["bezier_color", "smooth_color", "colored_bezier"],
            "ribbon": ["flow", "band", "filled_bezier"]}
DEMO = {"axes": ["Speed", "Power", "Range", "Cost"], "series": [[80, 65, 70, 40], [60, 80, 55, 60], [40, 70, 90, 75]],
        "series_names": ["A", "B", "C"]}
EX = {"axes": list("abcd"), "series": [[0, 10, 5, 1], [4, 0, 10, 2]], "series_names": ["A", "B"]}


def pl(payload, name="parallel"):
    return korvanth._korv_call(name, json.dumps(payload) if not isinstance(payload, str) else payload)


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def marks(page, tag):
    return list(svg_of(page).iter(NS + tag))


def paint_groups(page):
    """The groups holding each series' paths, which carry their shared paint."""
    return [g for g in svg_of(page).iter(NS + "g") if g.find(NS + "path") is not None]


def sig(page):
    r = svg_of(page)
    return tuple((e.tag, tuple(sorted((k, re.sub(r"(arcg|rbng|dlxpf)\d+", r"\1#", v)) for k, v in e.attrib.items())))
                 for e in r.iter() if e.get("data-series") is not None)


def norm(page):
    return re.sub(r"(zkp|arcg|rbng|dlxpf)\d+", r"\1#", page)


def test_call_names():
    base = norm(pl(DEMO, "build_parallel"))
    for a in ["parallel", "parallel_chart", "parallel_coordinates", "parallel_family", "parallels", "parcoords"]:
        assert norm(pl(DEMO, a)) == base


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_variant_words(name, aliases):
    base = sig(pl(dict(DEMO, variant=name)))
    for w in aliases + ["en_" + name, "fr-" + name]:
        assert sig(pl(dict(DEMO, variant=w))) == base
    assert (base == sig(pl(DEMO))) == (name == "basic")
    for w in ["Highlight", "fr_", "en_en_" + name]:
        assert sig(pl(dict(DEMO, variant=w))) == sig(pl(DEMO))


def test_demo_basic():
    page = pl(DEMO)
    lines = marks(page, "polyline")
    assert [(l.get("stroke"), l.get("stroke-width"), l.get("stroke-opacity")) for l in lines] == [
        ("#636efa", "4.00", "0.12"), ("#636efa", "1.80", "0.70"), ("#ef553b", "4.00", "0.12"),
        ("#ef553b", "1.80", "0.70"), ("#00cc96", "4.00", "0.12"), ("#00cc96", "1.80", "0.70")]
    circles = [c for c in marks(page, "circle")]
    assert len(circles) == 12 and {c.get("r") for c in circles} == {"3.00"}
    assert [c.get("data-idx") for c in circles[8:]] == ["8", "9", "10", "11"]
    assert len([g for g in svg_of(page).iter(NS + "g") if g.get("data-legend") == "1"]) == 3
    # axes: lines at 50..850, names at 474, ranges at 488 and 38
    axis = [l for l in marks(page, "line") if l.get("stroke") == "#6b7280"]
    assert [(l.get("x1"), l.get("y1"), l.get("y2")) for l in axis] == [("50", "44", "456"), ("316", "44", "456"),
                                                                       ("583", "44", "456"), ("850", "44", "456")]
    texts = [(t.get("y"), t.text) for t in marks(page, "text")][:3]
    assert texts == [("474", "Speed"), ("488", "40.0"), ("38", "80.0")]


@pytest.mark.parametrize("payload,check", [
    (dict(DEMO, variant="density"), lambda p: not marks(p, "circle") and
     {(l.get("stroke-width"), l.get("stroke-opacity")) for l in marks(p, "polyline")} == {("5.00", "0.06"), ("2.00", "0.18")}),
    (dict(DEMO, variant="highlight"), lambda p: [l.get("stroke") for l in marks(p, "polyline")] ==
     ["#636efa", "#636efa", "#cbd5e1", "#cbd5e1"] and len(marks(p, "circle")) == 4),
    (dict(DEMO, variant="highlight", highlight_index=3), lambda p: {l.get("stroke") for l in marks(p, "polyline")} ==
     {"#cbd5e1"} and not marks(p, "circle")),
    (dict(DEMO, variant="categorical", category_indices=[0, 1, 0]),
     lambda p: [l.get("stroke") for l in marks(p, "polyline")][::2] == ["#636efa", "#ef553b", "#636efa"]
     and "group 1" in p and "group 2" not in p),
    (dict(DEMO, variant="categorical", category_indices=[2, -1, 0]),
     lambda p: [l.get("stroke") for l in marks(p, "polyline")][2] == "#636efa" and "group 2" in p),
    (dict(DEMO, variant="categorical", category_indices=[2, 1]),
     lambda p: [l.get("stroke") for l in marks(p, "polyline")][::2] == ["#636efa", "#ef553b", "#00cc96"]),
    (dict(DEMO, variant="categorical", category_indices=[2147483647, 0, 0]),
     lambda p: p.count('data-legend="1"') == 1024),
])
def test_line_variants(payload, check):
    assert check(pl(payload))


def test_names_generated_and_cut():
    page = pl({"series": [[1, 2, 3, 4], [2, 3, 4, 5]]})
    assert [t.text for t in marks(page, "text")][::3][:4] == ["Axis 1", "Axis 2", "Axis 3", "Axis 4"]
    assert 'data-lbl="Series 2"' in page
    two = pl(dict(DEMO, series_names=["A", "B"]))
    assert {l.get("data-series") for l in marks(two, "polyline")} == {"0", "1"}
    assert pl({"series_values": [[1, 2]], "axes": ["a", "b"]}) == ""
    assert pl(dict(DEMO, axes=["one"])) == "" and pl("nope") == ""


def test_smooth_example():
    page = pl(dict(DEMO, variant="smooth"))
    p0 = marks(page, "path")[1]
    assert p0.get("d") == ("M 50.00 44.00 C 94.44 112.67, 227.78 416.76, 316.67 456.00 C 405.56 495.24, 494.44 279.43, "
                           "583.33 279.43 C 672.22 279.43, 805.56 426.57, 850.00 456.00")
    assert (p0.get("stroke-width"), p0.get("stroke-opacity")) == ("1.80", "0.75")
    one = pl({"axes": ["a", "b"], "series": [[1]], "series_names": ["x"], "variant": "smooth"})
    assert not marks(one, "path") and len(marks(one, "circle")) == 1


def test_arc_example_and_ids():
    page = pl(dict(EX, variant="arc"))
    chart = re.search(r'id="zkp(\d+)"', page).group(1)
    p = marks(page, "path")
    assert p[0].get("d") == "M 50.00 456.00 C 116.67 456.00 250.00 44.00 316.67 44.00"
    assert [g.get("stroke") for g in paint_groups(page)] == [f"url(#arcg{chart}_0)", f"url(#arcg{chart}_1)"]
    assert all(path.get("stroke") is None for path in p)
    grads = [g.get("id") for g in svg_of(page).iter(NS + "linearGradient")]
    assert grads == [f"arcg{chart}_0", f"arcg{chart}_1"]
    assert [(c.get("cx"), c.get("cy")) for c in marks(page, "circle")][:4] == [
        ("50.00", "456.00"), ("316.67", "44.00"), ("583.33", "456.00"), ("850.00", "456.00")]
    legend = [(r.get("x"), r.get("y")) for r in marks(page, "rect") if r.get("height") == "3"]
    assert legend == [("864", "48"), ("864", "68")]
    assert [(t.get("x"), t.get("y")) for t in marks(page, "text")][-2:] == [("880", "57"), ("880", "77")]


def test_ribbon_example():
    page = pl(dict(EX, variant="ribbon"))
    chart = re.search(r'id="zkp(\d+)"', page).group(1)
    band = marks(page, "path")[0]
    # the bands keep inside the plot (44 to 456), clear of the axis texts
    assert band.get("d") == ("M 50.00 432.00 C 130.00 432.00 236.67 44.00 316.67 44.00 L 316.67 68.00 "
                             "C 236.67 68.00 130.00 456.00 50.00 456.00 Z")
    assert [g.get("fill") for g in paint_groups(page)] == [f"url(#rbng{chart}_0)", f"url(#rbng{chart}_1)"]
    assert marks(page, "polyline")[0].get("points") == "50.00,444.00 316.67,56.00 583.33,444.00 850.00,444.00"
    assert [t.get("y") for t in marks(page, "text")][-2:] == ["55", "75"]
    assert [t.text for t in marks(page, "text")][1:3] == ["0.0", "4.0"]


@pytest.mark.parametrize("theme", ["dark", "en_dark", "retro", "deluxe", "premium"])
def test_dark_theme_wins_over_the_variant(theme):
    page = pl(dict(EX, theme=theme, variant="ribbon", title="Dark title"))
    root = svg_of(page)
    assert not [p for p in root.iter(NS + "path") if p.get("data-series")]
    kids = list(root)
    panel = next(i for i, e in enumerate(kids) if e.tag == NS + "rect" and e.get("fill") == "#080d1a")
    title = next(i for i, e in enumerate(kids) if e.get("class") == "zk-ttl")
    # the panel is opaque: the title must come after it to be seen
    assert panel < title and kids[title].get("fill") != "#1a202c"
    lines = [l for l in root.iter(NS + "polyline")]
    assert lines[0].get("points") == "50.00,456.00 316.67,44.00 583.33,456.00 850.00,456.00"
    assert [c.get("data-idx") for c in root.iter(NS + "circle")] == [str(i) for i in range(8)]
    # the line draws through the theme's filter: its own, or its group's where
    # the lines across the plot take the filter a group
    parent = {c: p for p in root.iter() for c in p}
    if lines[0].get("filter") is None:
        assert parent[lines[0]].get("class", "").startswith("zk-tf")
    else:
        fid = lines[0].get("filter")[5:-1]
        assert root.find(f".//{NS}filter").get("id") == fid and fid != "dlxpf"


def test_neon_theme_keeps_the_variant():
    assert marks(pl(dict(EX, theme="neon", variant="arc")), "linearGradient")


def test_edge_ranges():
    page = pl({"axes": ["a", "b", "c"], "series": [[1, 1], [1, 1]], "series_names": ["x", "y"]})
    texts = [t.text for t in marks(page, "text")]
    # an axis no series reaches spans 0..1 instead of writing "inf"
    assert texts[:3] == ["a", "1.0", "2.0"] and texts[6:9] == ["c", "0.0", "1.0"]
    nan = pl({"axes": ["a", "b"], "series": [[1, 2], [float("nan"), 3]], "series_names": ["x", "y"]})
    # a bare NaN is a missing value: it takes no part in the range, the line of
    # its series starts at the next axis and it has no marker
    assert [t.text for t in marks(nan, "text")][1:3] == ["1.0", "2.0"]
    lines = [l.get("points") for l in marks(nan, "polyline") if l.get("data-series") == "1"]
    assert lines and all(not p.startswith("50.00,") for p in lines)
    assert not [c for c in marks(nan, "circle") if c.get("data-series") == "1" and c.get("cx") == "50.00"]


def test_tooltips_follow_series():
    slots = [{"title": f"s{i}", "kv": []} for i in range(12)]
    page = pl(dict(DEMO, hover_json=json.dumps(slots)))
    # a line's first point (of 4 axes) takes its slot, as its marker does
    assert [l.get("data-idx") for l in marks(page, "polyline")] == [str(4 * s) for s in (0, 0, 1, 1, 2, 2)]
    assert [c.get("data-idx") for c in marks(page, "circle")][::4] == ["0", "4", "8"]
    assert '"title":"s11"' in page


@pytest.mark.parametrize("series", [
    [[0, 10, 10, 0], [10, 0, 0, 10]],
    [[0, 10, 10, 10, 0], [10, 0, 0, 0, 10], [5, 5, 5, 5, 5]],
    [[-1e308, 1e308, 1e308, -1e308], [1e308, -1e308, -1e308, 1e308]],
])
def test_smooth_curves_stay_on_the_page(series):
    # a value at an axis's end between steep neighbours bowed the curve a
    # sixth of the plot past it, past the page's 44 px margin
    axes = [f"a{i}" for i in range(len(series[0]))]
    page = pl({"axes": axes, "series": series, "series_names": [f"s{i}" for i in range(len(series))],
               "variant": "smooth"})
    height = float(svg_of(page).get("height"))
    for path in marks(page, "path"):
        ys = [float(t) for t in re.findall(r"-?\d+\.\d+", path.get("d"))][1::2]
        assert ys and 0 <= min(ys) and max(ys) <= height, (min(ys), max(ys))
