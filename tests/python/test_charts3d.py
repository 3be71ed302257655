"""The statistical 3D charts: names, the common frame, and the lists each
chart hands to its page."""
import json
import math
import re

import pytest

from charts3d_kit import call, page_var, page_vars

CHARTS = {
    "build_surface3d_chart": ["surface", "surface3d", "surface3d_chart", "surface_3d"],
    "build_wireframe3d_chart": ["wireframe", "wireframe3d", "wireframe3d_chart", "wireframe_3d"],
    "build_mesh3d_chart": ["mesh3d", "mesh3d_chart", "mesh_3d", "trimesh3d"],
    "build_cone_chart": ["cone", "cone3d", "cone_3d", "cone_chart"],
    "build_voxels_chart": ["cubes3d", "voxel", "voxels", "voxels_chart"],
    "build_streamtube_chart": ["flow_tube", "stream_tube", "streamtube", "streamtube_chart"],
    "build_isosurface_chart": ["implicit_surface", "iso_surface", "isosurface", "isosurface_chart"],
    "build_kde3d_chart": ["density3d", "kde3d", "kde3d_chart", "kde_3d"],
    "build_ridgeline3d_chart": ["joy_plot3d", "ridgeline3d", "ridgeline3d_chart", "ridgeline_3d"],
    "build_violin3d_chart": ["violin3d", "violin3d_chart", "violin_3d", "violins3d"],
    "build_heatmap3d_chart": ["heatmap3d", "heatmap3d_chart", "heatmap_3d", "heatmaps3d"],
    "build_radar3d_chart": ["radar3d", "radar3d_chart", "radar3d_family", "radar_3d"],
    "build_bubble3d_chart": ["bubble3d", "bubble3d_chart", "bubble3d_family", "bubble_3d", "bubbles3d"],
    "build_dumbbell3d_chart": ["dumbbell3d", "dumbbell3d_chart", "dumbbell_3d"],
    "build_lollipop3d_chart": ["lollipop3d", "lollipop3d_chart", "lollipop_3d"],
    "build_sunburst3d_chart": ["sunburst3d", "sunburst3d_chart", "sunburst_3d"],
    "build_pie3d_chart": ["pie3d", "pie3d_chart", "pie3d_family", "pie_3d", "pies3d"],
    "build_funnel3d_chart": ["funnel3d", "funnel3d_chart", "funnel_3d"],
    "build_candlestick3d_chart": ["candlestick3d", "candlestick3d_chart", "candlestick_3d", "ohlc3d"],
    "build_stacked_bar3d_chart": ["stacked_bar3d", "stacked_bar3d_chart", "stacked_bar_3d"],
}

# A small payload that draws each chart, with its page kind.
SAMPLES = {
    "build_surface3d_chart": ({"matrix": [[1, 2, 3], [2, 3, 4], [3, 4, 6]]}, 17),
    "build_wireframe3d_chart": ({"matrix": [[1, 2, 3], [2, 3, 4], [3, 4, 6]]}, 17),
    "build_mesh3d_chart": ({"x": [0, 1, 0, 0], "y": [0, 0, 1, 0], "z": [0, 0, 0, 1],
                            "mesh_i": [0, 0, 0, 1], "mesh_j": [1, 1, 2, 2], "mesh_k": [2, 3, 3, 3]}, 17),
    "build_cone_chart": ({"x": [0, 1], "y": [0, 1], "z": [0, 0], "u": [1, 0], "v": [0, 1], "w": [1, 1]}, 17),
    "build_voxels_chart": ({"x": [0, 1, 2], "y": [0, 0, 1], "z": [0, 1, 1]}, 17),
    "build_streamtube_chart": ({"x": [0, 1, 2], "y": [0, 1, 0], "z": [0, 0, 1], "u": [1, 1, 1], "v": [0, 1, 0],
                                "w": [0, 0, 1], "n_steps": 8}, 17),
    "build_isosurface_chart": ({"x": [0, 1], "y": [0, 1], "z": [0, 1], "field": [1, 0, 0, 0, 0, 0, 0, 0],
                                "iso_level": 0.5}, 17),
    "build_kde3d_chart": ({"values": [1, 2, 2, 3, 5], "categories": ["a", "a", "b", "b", "b"]}, 5),
    "build_ridgeline3d_chart": ({"values": [1, 2, 2, 3, 5], "labels": ["a", "a", "b", "b", "b"]}, 6),
    "build_violin3d_chart": ({"values": [1, 2, 2, 3, 5]}, 8),
    "build_heatmap3d_chart": ({"matrix": [[1, 2], [3, 4]], "labels": ["a", "b"]}, 9),
    "build_radar3d_chart": ({"axes": ["p", "q", "r"], "series": [[1, 2, 3], [3, 2, 1]],
                             "series_names": ["s", "t"]}, 3),
    "build_bubble3d_chart": ({"x": [1, 2], "y": [1, 2], "z": [1, 2], "sizes": [1, 5]}, 16),
    "build_dumbbell3d_chart": ({"labels": ["a", "b"], "start": [1, 2], "end": [3, 1]}, 11),
    "build_lollipop3d_chart": ({"x": [1, 2], "y": [1, 2], "z": [3, 4]}, 4),
    "build_sunburst3d_chart": ({"labels": ["A", "B"], "parents": ["", "A"], "values": [3, 1]}, 13),
    "build_pie3d_chart": ({"labels": ["a", "b"], "values": [1, 2]}, 7),
    "build_funnel3d_chart": ({"labels": ["a", "b"], "values": [5, 2]}, 12),
    "build_candlestick3d_chart": ({"labels": ["d1"], "open": [1], "high": [3], "low": [0.5], "close": [2]}, 10),
    "build_stacked_bar3d_chart": ({"labels": ["a", "b"], "series": [[1, 2], [3, 4]]}, 14),
}

NAMES = [(target, name) for target, aliases in CHARTS.items() for name in [target] + aliases]


@pytest.mark.parametrize("target,name", NAMES, ids=[n for _, n in NAMES])
def test_every_name_draws_its_chart(target, name):
    payload, kind = SAMPLES[target]
    page = call(name, payload)
    assert page.startswith("<!DOCTYPE html>")
    assert page_var(page, "M") == kind
    assert page_var(page, "X")


@pytest.mark.parametrize("target", list(CHARTS))
def test_bad_or_empty_input_gives_no_page(target, capfd):
    assert call(target, "{not json") == ""
    assert "failed to parse chart input JSON" in capfd.readouterr().err
    assert call(target, {}) == ""


FRAME = [
    ("no scene", {}, {"SCENE": "default", "zl": "Z", "xl": "", "yl": ""}),
    ("prefixed terrain", {"scene": "fr_terrain"}, {"SCENE": "terrain"}),
    ("capital letter", {"scene": "Terrain"}, {"SCENE": "default"}),
    ("studio", {"scene": "studio"}, {"SCENE": "default"}),
    ("amphitheater", {"scene": "en-amphitheater"}, {"SCENE": "podium"}),
    ("skyline", {"scene": "skyline"}, {"SCENE": "tower"}),
    ("polar", {"scene": "polar"}, {"SCENE": "radial"}),
    ("empty background hides bg_color", {"background": "", "bg_color": "white"}, {"BG": "transparent"}),
    ("bg_color alone", {"bg_color": "#0e1117"}, {"BG": "#0e1117"}),
    ("no sizes drawn at the least page", {"width": 0, "height": -5}, {"W": 320, "H": 240}),
    ("labels", {"x_label": "", "y_label": "depth", "z_label": ""}, {"xl": "", "yl": "depth", "zl": ""}),
]


@pytest.mark.parametrize("case", FRAME, ids=[c[0] for c in FRAME])
def test_frame_settings(case):
    _, extra, want = case
    payload = dict(SAMPLES["build_voxels_chart"][0], **extra)
    page = call("voxels", payload)
    for k, v in want.items():
        got = page_var(page, k)
        if got is None and k in ("W", "H"):
            got = int(page.split('width="' if k == "W" else 'height="')[1].split('"')[0])
        assert got == v, k


def test_default_sizes_per_chart():
    for target, (payload, _) in SAMPLES.items():
        page = call(target, payload)
        want = 700 if target in ("build_sunburst3d_chart", "build_pie3d_chart", "build_funnel3d_chart") else 900
        assert "width:%dpx" % want in page or 'width="%d"' % want in page, target


def mesh(page):
    v = page_vars(page, "X", "Y", "Z", "TI", "WIRE")
    assert len(v["TI"]) % 3 == 0
    n = min(len(v["X"]), len(v["Y"]), len(v["Z"]))
    assert all(0 <= i < n for i in v["TI"]), "an index outside the vertex list reached the page"
    return v


def test_surface_grid_and_wireframe():
    payload = {"matrix": [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12]]}
    s = mesh(call("surface", payload))
    assert len(s["X"]) == 12 and len(s["TI"]) == 36
    assert s["TI"][:6] == [0, 1, 4, 1, 5, 4]
    assert s["WIRE"] is False
    w = mesh(call("wireframe", payload))
    assert w["TI"] == s["TI"] and w["WIRE"] is True
    assert call("wireframe", payload).count("var WIRE=true;") == 1


@pytest.mark.parametrize("payload,vertices,triangles", [
    ({"matrix": [[1, 2, 3]]}, 3, 0),
    ({"matrix": [[1, 2, 3], [4, 5]], "x": [0, 1, 2]}, 5, 2),
    ({"matrix": [[1, 2], [3, 4]], "x": [0, 1, 2, 3]}, 4, 2),
    ({"matrix": [[1, 2], [3, 4], [5, 6]], "y": [0, 1]}, 4, 2),
    ({"matrix": [[1, 2], [3, 4]], "x": []}, 4, 2),
])
def test_surface_ragged_and_partial_grids(payload, vertices, triangles):
    s = mesh(call("surface", payload))
    assert len(s["X"]) == vertices and len(s["TI"]) == 3 * triangles


def test_mesh_indices_checked():
    base = {"x": [0, 1, 0], "y": [0, 0, 1], "z": [0, 1, 2]}
    m = mesh(call("mesh3d", dict(base, mesh_i=[0, 0, -1, 0, 0], mesh_j=[1, 5, 1, 2], mesh_k=[2, 2, 2, 1])))
    assert m["TI"] == [0, 1, 2, 0, 2, 1]
    m = mesh(call("mesh3d", dict(base, mesh_i=[2147483648], mesh_j=[0], mesh_k=[1])))
    assert m["TI"] == []


def test_cones_and_voxels():
    c = mesh(call("cone", {"x": [0], "y": [0], "z": [0], "u": [0], "v": [0], "w": [2]}))
    assert len(c["X"]) == 14 and len(c["TI"]) == 72
    assert (c["X"][0], c["Y"][0], c["Z"][0]) == (0, 0, 2)
    assert c["Y"][2] == pytest.approx(-0.35, abs=0.005)
    big = mesh(call("cone", {"x": [0], "y": [0], "z": [0], "u": [0], "v": [0], "w": [2], "cone_size": 2}))
    assert big["Z"][0] == 4
    v = mesh(call("voxels", {"x": [0, 5], "y": [0, 5], "z": [0, 5]}))
    assert len(v["X"]) == 16 and v["TI"][36:39] == [8, 10, 9]
    assert v["X"][0] == pytest.approx(-0.4, abs=0.005)
    v = mesh(call("voxels", {"x": [0], "y": [0], "z": [0], "voxel_size": 2}))
    assert min(v["X"]) == -1 and max(v["X"]) == 1


def test_stream_tube_counts():
    t = mesh(call("streamtube", {"x": [1], "y": [2], "z": [3], "u": [1], "v": [0], "w": [0]}))
    assert len(t["X"]) == 248 and len(t["TI"]) == 3 * 480
    t = mesh(call("streamtube", {"x": [1, 2], "y": [2, 2], "z": [3, 3], "u": [1, 1], "v": [0, 0], "w": [0, 0],
                                 "n_steps": 0}))
    assert len(t["X"]) == 2 * 2 * 8 and len(t["TI"]) == 3 * 2 * 16
    assert call("streamtube", {"x": [1], "y": [2], "z": [3], "u": [1], "v": [0]}) == ""


def test_stream_tube_steps_bounded(capfd):
    # a request large enough that its page budget holds the longest tubes
    page = call("streamtube", {"x": [0, 1], "y": [0, 1], "z": [0, 1], "u": [1, 0], "v": [0, 1], "w": [1, 1],
                               "n_steps": 10 ** 12, "title": "t" * 20000})
    t = mesh(page)
    assert len(t["X"]) == 2 * 2001 * 8
    assert "stream tube request cut to 2 samples and 2000 steps" in capfd.readouterr().err


def test_isosurface_triangle_soup():
    payload = {"x": [0, 1], "y": [0, 1], "z": [0, 1], "field": [1, 0, 0, 0, 0, 0, 0, 0], "iso_level": 0.5}
    s = mesh(call("isosurface", payload))
    assert s["TI"] == list(range(18))
    assert (s["X"][0], s["Y"][0], s["Z"][0]) == (0.5, 0, 0)
    assert (s["X"][2], s["Y"][2], s["Z"][2]) == (0.5, 0.5, 0.5)
    flipped = mesh(call("isosurface", dict(payload, field=[0, 1, 1, 1, 1, 1, 1, 1])))
    assert (flipped["X"][1], flipped["Y"][1], flipped["Z"][1]) == (0.5, 0.5, 0.5)
    assert call("isosurface", dict(payload, field=[1, 0, 0, 0, 0, 0, 0])) == ""
    assert call("isosurface", dict(payload, iso_level=5)) == ""


DENSITY = [
    ("kde categories", "kde3d", {"values": [1, 2, 3], "categories": ["a", "b", "a"]}, ["a", "b"], 240),
    ("kde ignores labels", "kde3d", {"values": [1, 2, 3], "labels": ["a", "b", "a"]}, ["Series"], 120),
    ("kde empty categories", "kde3d", {"values": [1, 2], "categories": []}, ["Series"], 120),
    ("ridgeline labels", "ridgeline3d", {"values": [1, 2, 3], "labels": ["a", "b", "c"]}, ["a", "b", "c"], 240),
    ("ridgeline empty categories win", "ridgeline3d", {"values": [1, 2], "categories": [], "labels": ["a", "b"]},
     None, 0),
    ("ridgeline without names", "ridgeline3d", {"values": [1, 2]}, None, 0),
    ("violin without names", "violin3d", {"values": [1, 2]}, ["Series"], 100),
    ("violin empty categories", "violin3d", {"values": [1, 2], "categories": [], "labels": ["a", "b"]},
     ["Series"], 100),
    ("violin labels", "violin3d", {"values": [1, 2], "labels": ["a", "b"]}, ["a", "b"], 200),
    ("names without values", "violin3d", {"labels": ["a", "b"]}, None, 0),
]


@pytest.mark.parametrize("case", DENSITY, ids=[c[0] for c in DENSITY])
def test_density_groups(case):
    _, name, payload, cl, points = case
    page = call(name, payload)
    if cl is None:
        assert page == ""
        return
    v = page_vars(page, "X", "Y", "C", "CL")
    assert v["CL"] == cl and len(v["X"]) == points
    assert v["Y"] == v["C"] and v["Y"][-1] == len(cl) - 1


def test_density_single_value_curve():
    v = page_vars(call("kde3d", {"values": [0]}), "X", "Z")
    assert v["X"][0] == pytest.approx(-0.12, abs=0.005) and v["X"][-1] == pytest.approx(0.12, abs=0.005)
    assert v["Z"][0] == pytest.approx(0.396080, abs=0.005)


def cell_names(v):
    """The names the page composes for its cells: row by Y, column by X."""
    return [v["CR"][int(y)] + "/" + v["CC"][int(x)] for x, y in zip(v["X"], v["Y"])]


def test_heatmap_cells():
    v = page_vars(call("heatmap3d", {"matrix": [[1, 2, 3], [4, 5, 6]], "labels": ["a", "b"]}),
                  "X", "Y", "Z", "C", "CL", "CR", "CC")
    assert cell_names(v) == ["a/a", "a/b", "b/a", "b/b"] and v["Z"] == [1, 2, 4, 5]
    assert v["C"] == [0, 1, 2, 3], "a cell's tooltip must name that cell"
    assert v["CL"] == [] and v["CR"] == v["CC"] == ["a", "b"], "each name is written once"
    page = call("heatmap3d", {"matrix": [[1, None], [3, 4]], "categories": ["r", "s"], "labels": ["x", "y", "z"]})
    v = page_vars(page, "X", "Y", "CR", "CC")
    assert cell_names(v) == ["r/x", "s/x", "s/y"] and v["CC"] == ["x", "y"]
    assert call("heatmap3d", {"matrix": [[1, 2]]}) == ""


def test_radar_layers_gap_and_height_mark():
    page = call("radar3d", {"axes": ["a", "b", "c"], "series": [[1, 2], [4, 8]], "series_names": ["s", "t"]})
    v = page_vars(page, "X", "Y", "Z", "C", "CL", "RG")
    assert v["X"][0] == pytest.approx(0.5, abs=0.005) and v["Y"] == [0, 0, 1, 1]
    assert v["X"][1] == pytest.approx(math.cos(2 * math.pi / 3), abs=0.005)
    assert v["CL"] == ["s", "t"] and v["RG"] == 1
    assert "var RG=1.0000;" in page and "'ring gap'" in page
    assert page.count('<div height="620" style="display:none"></div>') == 1
    assert page.index("<body>") < page.index('<div height="620"')
    for gap, text in [(2.5, "1.0000"), (-1, "0.0000"), (0.25, "0.2500")]:
        assert "var RG=%s;" % text in call("radar3d", {"axes": ["a"], "series": [[1]], "ring_gap": gap})
    assert '<div height="360"' in call("radar3d", {"axes": ["a"], "series": [[1]], "height": 300})
    assert call("radar3d", {"series": [[1, 2]]}) == ""
    v = page_vars(call("radar3d", {"axes": ["a", "b"], "series": [[1], [2], [3]], "series_names": ["s", "t"]}), "CL", "Y")
    assert v["CL"] == ["s", "t"] and v["Y"] == [0, 1]


def test_bubble_sizes():
    page = call("bubble3d", {"x": [1, 2, 3], "y": [1, 2, 3], "z": [1, 2, 3], "size": [1, 2, 3], "sizes": [9, 9, 9],
                             "color_values": [0, 1, 2], "color_labels": ["u"]})
    assert "var S=[0.000,0.500,1.000];" in page
    v = page_vars(page, "C", "CL")
    assert v["C"] == [0, 1, 2] and v["CL"] == ["u"]
    assert "var S=[0.000,0.000];" in call("bubble3d", {"x": [1, 2], "y": [1, 2], "z": [1, 2], "sizes": [4, 4]})
    assert call("bubble3d", {"x": [1], "y": [1], "z": [1]}) == ""


def test_dumbbell_and_lollipop_lists():
    page = call("dumbbell3d", {"labels": list("abcde"), "start": [1, 2, 3], "end": [4, 5, 6, 7]})
    v = page_vars(page, "X", "Y", "Z", "CL", "xl", "yl", "zl")
    assert v["X"] == [1, 2, 3] and v["Z"] == [4, 5, 6] and v["CL"] == list("abcde")
    assert (v["xl"], v["yl"], v["zl"]) == ("Start", "Item", "End")
    v = page_vars(call("dumbbell3d", {"labels": ["a"], "start": [1], "end": [2], "y_label": "",
                                      "series_name_start": "", "series_name_end": "After", "x_label": "no"}),
                  "xl", "yl", "zl")
    assert (v["xl"], v["yl"], v["zl"]) == ("", "Item", "After")
    assert call("dumbbell3d", {"start": [1], "end": [2]}) == ""
    v = page_vars(call("lollipop3d", {"x": [1, 2, 3, 4], "y": [1, 2, 3, 4], "z": [5, 6]}), "X", "C", "CL")
    assert len(v["X"]) >= 2 and v["C"] == [] and v["CL"] == []


def test_sunburst_pie_funnel_lists():
    v = page_vars(call("sunburst3d", {"labels": list("ABCD"), "parents": ["", "A", "B", "X"], "values": [1, 2, 3, 4]}),
                  "Y", "CL", "xl", "yl", "zl")
    assert v["Y"] == [1, 2, 3, 1] and v["CL"] == list("ABCD")
    assert (v["xl"], v["yl"], v["zl"]) == ("", "Ring", "Value")
    v = page_vars(call("pie3d", {"labels": ["a", "b", "c"], "values": [1, 3, 2], "sort_order": "desc",
                                 "x_label": "ignored"}), "Z", "C", "CL", "xl", "zl")
    assert v["Z"] == [3, 2, 1] and v["CL"] == ["b", "c", "a"] and v["C"] == [0, 1, 2]
    assert (v["xl"], v["zl"]) == ("", "")
    v = page_vars(call("pie3d", {"labels": list("abcd"), "values": [1, 2, 3]}), "Z", "CL")
    assert v["CL"] == ["a", "b", "c"]
    v = page_vars(call("funnel3d", {"labels": list("abc"), "values": [5, 2], "sort_order": "sideways"}),
                  "Z", "CL", "yl")
    assert v["Z"] == [5, 2] and v["CL"] == ["a", "b"] and v["yl"] == "Stage"


def test_candlestick_and_stacked_lists():
    five = [1, 2, 3, 4, 5]
    v = page_vars(call("candlestick3d", {"labels": list("abc"), "open": five, "high": five, "low": five,
                                         "close": five, "x_label": ""}), "X", "Y", "C", "CL", "xl", "yl")
    # each candle's four points carry its number, so its card is named by its own label
    assert len(v["X"]) == 12 and v["CL"] == list("abc") and v["C"] == [k for k in range(3) for _ in range(4)]
    assert (v["xl"], v["yl"]) == ("Price", "Bar")
    assert call("candlestick3d", {"labels": ["a"], "open": [1], "high": [1], "low": [1]}) == ""
    page = call("stacked_bar3d", {"labels": list("abc"), "series": [[1, 2], [3, 4, 5, 6]]})
    v = page_vars(page, "X", "Y", "Z", "CL", "xl", "yl", "zl")
    assert list(zip(v["X"], v["Y"], v["Z"])) == [(0, 0, 1), (0, 1, 3), (1, 0, 2), (1, 1, 4), (2, 0, 0), (2, 1, 5)]
    assert v["CL"] == ["", ""] and (v["xl"], v["yl"], v["zl"]) == ("Category", "Series", "Value")
    for zl, want in [("Z", "Value"), ("z", "z"), ("", "")]:
        got = page_var(call("stacked_bar3d", {"labels": ["a"], "series": [[1]], "z_label": zl}), "zl")
        assert got == want
    assert call("stacked_bar3d", {"series": [[1, 2]]}) == ""


# Values the JSON reader accepts can still overflow once scaled; such vertices
# are removed with their triangles rather than drawn at a made-up place.
OVERFLOW = [
    ("cone tip", "cone", {"x": [0, 1], "y": [0, 1], "z": [0, 1], "u": [1e308, 1], "v": [0, 1], "w": [0, 1],
                          "cone_size": 10}),
    ("voxel corner", "voxels", {"x": [1.7e308, 0], "y": [0, 0], "z": [0, 0], "voxel_size": 1e308}),
    ("stream tube", "streamtube", {"x": [-1e308, 1e308, 0], "y": [0, 0, 1], "z": [0, 0, 0], "u": [1, 1, 1],
                                   "v": [0, 0, 0], "w": [0, 0, 0]}),
]


@pytest.mark.parametrize("case", OVERFLOW, ids=[c[0] for c in OVERFLOW])
def test_overflowing_vertices_never_reach_the_page(case):
    _, name, payload = case
    v = mesh(call(name, payload))
    for k in ("X", "Y", "Z"):
        assert all(math.isfinite(x) for x in v[k]), k
    assert v["TI"], "the finite part of the mesh is still drawn"


# Sizes that come from the request itself are bounded, and the cut is said:
# (name, call, payload, its points, or None where the page draws `per` points
# a category of those the cut's line says, the line)
BOUNDS = [
    # a request whose 200 bytes a byte pass the page's ceiling: 8 MB of bars of
    # 48 bytes hold 174 categories of 1,000 series
    ("stacked bar categories", "stacked_bar3d", {"labels": ["c"] * 2000, "series": [[]] * 1000, "title": "t" * 250000},
     174 * 1000, "stacked bar 3D draws its first 174 of 2000 categories (1826 left out"),
    # 2,000 categories of 120 points each pass the 200 bytes a byte of its
    # request allows: the categories of most values are drawn and the rest
    # pooled into one curve of all theirs
    ("density categories", "kde3d", {"values": list(range(2001)), "categories": [str(i) for i in range(2001)]},
     None, "folded into 'Other'"),
]
PER_CATEGORY = 120


@pytest.mark.parametrize("case", BOUNDS, ids=[c[0] for c in BOUNDS])
def test_request_sizes_bounded(case, capfd):
    _, name, payload, points, note = case
    page = call(name, payload)
    err = capfd.readouterr().err
    assert note in err
    if points is None:
        # the categories drawn and the one curve of the rest
        drawn = re.search(r"draws (\d+) of \d+ categories", err)
        assert drawn and len(page) <= min(max(1 << 20, 200 * len(json.dumps(payload))), 8 << 20)
        points = PER_CATEGORY * (int(drawn.group(1)) + 1)
    assert len(page_var(page, "X")) == points


def _walk(n, seed):
    import numpy as np
    rng = np.random.default_rng(seed)
    return 100 + np.cumsum(rng.normal(0, 1, n))


def _grid(rows, cols, seed):
    import numpy as np
    m = np.random.default_rng(seed).uniform(-5, 50, (rows, cols))
    m[3, 4] = np.nan  # a missing cell is left out of its block's mean
    return m


def _pie_whole():
    # one large slice and 2,999 under a pixel of the rim
    values = [10000.0] + [1.0] * 2999
    return ("pie3d", {"labels": [f"s{i}" for i in range(3000)], "values": values})


def _sunburst_whole():
    labels = ["big"] + [f"leaf{i}" for i in range(2000)]
    return ("sunburst3d", {"labels": labels, "parents": [""] * len(labels), "values": [5000.0] + [1.0] * 2000})


def _heatmap_whole():
    m = _grid(200, 300, 5)
    return ("heatmap3d", {"matrix": [[None if x != x else x for x in row] for row in m.tolist()],
                          "labels": [f"r{i}" for i in range(200)], "x_labels": [f"c{i}" for i in range(300)]})


def _candles_whole():
    import numpy as np
    close = _walk(30000, 7)
    open_ = np.concatenate([[100.0], close[:-1]])
    spread = np.abs(np.random.default_rng(8).normal(0, 0.5, close.size))
    return ("candlestick3d", {"labels": [f"d{i}" for i in range(close.size)], "open": open_.tolist(),
                              "high": (np.maximum(open_, close) + spread).tolist(),
                              "low": (np.minimum(open_, close) - spread).tolist(), "close": close.tolist()})


def _check_pie(payload, page, err):
    v = page_vars(page, "Z", "C", "CL", "NOTE", "OI")
    values = payload["values"]
    share = round(100 * sum(values[1:]) / sum(values), 2)
    label = "Other (2999 slices)"
    assert v["Z"] == [10000.0, 2999.0] and v["CL"][int(v["C"][-1])] == label and v["OI"] == 3000
    said = f"2999 of 3000 slices are narrower than a pixel and are drawn as one slice, '{label}' ({share:.2f}% of the total)"
    assert v["NOTE"] == said and f"korvanth: pie3d: {said}" in err


def _check_sunburst(payload, page, err):
    v = page_vars(page, "Y", "Z", "C", "CL", "NOTE")
    assert v["Z"] == [5000.0, 2000.0] and v["Y"] == [1, 1] and v["CL"][int(v["C"][-1])] == "Other (2000 segments)"
    assert "(28.57% of its ring)" in v["NOTE"] and "korvanth: sunburst3d: 2000 of 2001 segments" in err


def _check_heatmap(payload, page, err):
    import numpy as np
    v = page_vars(page, "X", "Y", "Z", "CR", "CC", "NOTE")
    kx, ky = map(int, re.search(r"blocks of (\d+) x (\d+) cells", err).groups())
    assert f"up to {kx} \u00d7 {ky} cells: 300 columns and 200 rows" in v["NOTE"]
    m = np.array([[np.nan if x is None else x for x in row] for row in payload["matrix"]])
    want = {}
    for r0 in range(0, 200, ky):
        for c0 in range(0, 300, kx):
            want[(c0 // kx, r0 // ky)] = np.nanmean(m[r0:r0 + ky, c0:c0 + kx])
    got = {(int(x), int(y)): z for x, y, z in zip(v["X"], v["Y"], v["Z"])}
    assert got.keys() == want.keys() and len(got) <= 5000
    assert all(abs(got[k] - want[k]) <= 1e-12 * abs(want[k]) for k in want)
    assert v["CR"][0] == "r0 \u2013 r%d" % (ky - 1) and v["CC"][-1].endswith("c299")


def _check_candles(payload, page, err):
    import numpy as np
    v = page_vars(page, "X", "Y", "C", "CL", "NOTE")
    k = int(re.search(r"each a run of up to (\d+)", v["NOTE"]).group(1))
    o, h, l, c = (np.array(payload[key]) for key in ("open", "high", "low", "close"))
    runs = range(0, o.size, k)
    want = [[o[a], h[a:a + k].max(), l[a:a + k].min(), c[min(a + k, o.size) - 1]] for a in runs]
    assert np.array(v["X"]).reshape(-1, 4).tolist() == want
    assert len(want) * 6 <= 20000 and v["C"] == v["Y"] == [r for r in range(len(want)) for _ in range(4)]
    assert v["CL"][1] == "d%d \u2013 d%d" % (k, 2 * k - 1)
    assert "korvanth: candlestick3d: 30000 of 30000 candles are drawn as" in err


# Charts of more parts than their scene draws apart: drawn as fewer marks in
# their own form, every number on the page the whole data's.
WHOLE = [
    ("pie3d slices under a pixel", _pie_whole, _check_pie),
    ("sunburst3d segments under a pixel", _sunburst_whole, _check_sunburst),
    ("heatmap3d cells in blocks", _heatmap_whole, _check_heatmap),
    ("candlestick3d candles in runs", _candles_whole, _check_candles),
]


@pytest.mark.parametrize("case", WHOLE, ids=[c[0] for c in WHOLE])
def test_a_scene_of_more_parts_than_it_draws_apart_keeps_the_whole_datas_numbers(case, capfd):
    _, make, check = case
    name, payload = make()
    page = call(name, payload)
    check(payload, page, capfd.readouterr().err)
