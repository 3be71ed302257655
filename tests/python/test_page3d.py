"""The 3D page and the 3D scatter, line, bar and DBSCAN 3D charts, read as a
browser would: the page's header script is run in node to get its values."""
import json
import math
import re
import subprocess

import pytest

import korvanth

ENGINE_START = "\nvar yaw=0.785,pitch=0.6,zoom=1.0"
HEADER_NAMES = "W,H,cid,M,BG,SCENE,CMAP,CCAT,X,Y,Z,C,PAL,CL,xl,yl,zl,ttl"
BLOCK_NAMES = "BN,BX,BY,BZ0,BZ1,BHW,BHD,BCI"


def call(name, payload):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def header(page):
    """The values of the header script (and bar blocks), as the engine sees them."""
    start = page.index("<script>(function(){") + len("<script>(function(){")
    body = page[start:page.index(ENGINE_START)]
    names = HEADER_NAMES.split(",")
    blocks = ("typeof BN==='undefined'?null:{" + ",".join(f"{n}:{n}" for n in BLOCK_NAMES.split(",")) + "}")
    code = ("process.stdout.write(JSON.stringify((function(){" + body + "\nreturn {"
            + ",".join(f"{n}:{n}" for n in names) + ",blocks:" + blocks + "};})()));")
    r = subprocess.run(["node"], input=code, capture_output=True, text=True, timeout=30)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


def container_id(page):
    return re.search(r'<div id="(c3d\d+)" class="c3w"', page).group(1)


PTS = {"x": [1, 2, 3], "y": [4, 5, 6], "z": [7, 8, 9]}


# --- page format ----------------------------------------------------------

def test_page_pieces_in_order():
    page = call("scatter3d", {**PTS, "title": "T"})
    cid = container_id(page)
    assert page.startswith('<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0;')
    assert (f'<div id="{cid}" class="c3w" style="width:900px;max-width:100%;aspect-ratio:900/560">'
            f'<canvas id="{cid}c" role="img" aria-label="T" style="width:100%;height:100%"></canvas>'
            f'<div id="{cid}t" class="c3t"></div>'
            f'<button id="{cid}x" class="c3x" title="Export PNG">\u2913</button></div>'
            f"<script>(function(){{var W=900,H=560,cid='{cid}',M=0,BG='transparent',SCENE='default',"
            f"CMAP='jet',CCAT=false;var X=[1.00,2.00,3.00],Y=[4.00,5.00,6.00],Z=[7.00,8.00,9.00],C=[];"
            "var PAL=['#636efa','#ef553b','#00cc96','#ab63fa','#ffa15a','#19d3f3','#ff6692','#b6e880',"
            "'#ff97ff','#fecb52'];var CL=[];var xl='',yl='',zl='Z',ttl='T';") in page
    assert "<title>" not in page.split("</head>")[0]
    assert page.rstrip().endswith("})();</script></body></html>")
    assert ".c3w{position:relative;display:inline-block;user-select:none;cursor:grab;border-radius:12px;" \
           "overflow:hidden;background:transparent}.c3w:active{cursor:grabbing}" in page


def test_ids_come_from_their_own_counter():
    a = container_id(call("scatter3d", PTS))
    assert "<" not in call("scatter3d", {"x": [1], "y": [1]})  # no z: empty page, no id taken
    b = container_id(call("line3d", PTS))
    assert int(b[3:]) == int(a[3:]) + 1


HEADER_CASES = [
    ("shortest list wins", {"x": [1, 2, 3], "y": [1, 2, 3, 4, 5], "z": [1, 2, 3, 4]},
     {"X": [1, 2, 3], "Y": [1, 2, 3], "Z": [1, 2, 3]}),
    ("the data's own values", {"x": [3.14159, -0.5, 0.004, -0.004, 1.85e17], "y": [0] * 5, "z": [0] * 5},
     {"X": [3.14159, -0.5, 0.004, -0.004, 1.85e17]}),
    ("colour values too short", {**PTS, "color_values": [1, 2]}, {"C": []}),
    ("colour values rounded", {**PTS, "color_values": [1.5, -2.5, 7]}, {"C": [2, -3, 7]}),
    ("labels passed whatever their length", {**PTS, "color_labels": ["a"]}, {"CL": ["a"]}),
    ("axis names", {**PTS, "x_label": "east", "y_label": "north"}, {"xl": "east", "yl": "north", "zl": "Z"}),
    ("size", {**PTS, "width": 640, "height": 300}, {"W": 640, "H": 300}),
    ("no scene", PTS, {"SCENE": "default", "CCAT": False}),
    ("terrain alias", {**PTS, "scene": "mountain"}, {"SCENE": "terrain", "CCAT": False}),
    ("prefixed tower", {**PTS, "scene": "fr_tower"}, {"SCENE": "tower", "CCAT": True}),
    ("capital word", {**PTS, "scene": "Tower"}, {"SCENE": "default"}),
    ("podium", {**PTS, "scene": "amphitheater"}, {"SCENE": "podium", "CCAT": True}),
    ("background none", {**PTS, "background": "none"}, {"BG": "transparent"}),
    ("background colour", {**PTS, "background": "#0e1117"}, {"BG": "#0e1117"}),
    ("bg_color when no background", {**PTS, "bg_color": "#1a1a2e"}, {"BG": "#1a1a2e"}),
    ("empty background does not fall back", {**PTS, "background": "", "bg_color": "#1a1a2e"},
     {"BG": "transparent"}),
    ("title with a quote", {**PTS, "title": "it's"}, {"ttl": "it's"}),
]


@pytest.mark.parametrize("case", HEADER_CASES, ids=[c[0] for c in HEADER_CASES])
def test_header_values(case):
    _, payload, want = case
    got = header(call("scatter3d", payload))
    for k, v in want.items():
        assert got[k] == v, k


def test_title_texts_cannot_break_the_script():
    nasty = "a\r\nb\u2028c\u2029d</script><b>'\\"
    page = call("scatter3d", {**PTS, "title": nasty, "x_label": nasty, "color_labels": [nasty]})
    got = header(page)
    assert got["ttl"] == nasty and got["xl"] == nasty and got["CL"] == [nasty]
    assert "ttl='a\\r\\nb\\u2028c\\u2029d\\x3c/script>\\x3cb>\\'\\\\'" in page
    assert page.count("</script>") == page.count("<script")
    assert 'aria-label="a\r\nb\u2028c\u2029d&lt;/script&gt;&lt;b&gt;&#39;\\"' in page


@pytest.mark.parametrize("bg", ["red;}</style><script>alert(1)</script>", "#fff}body{x:1", "url(http://x)"])
def test_background_reaches_the_style_only_as_a_colour(bg):
    page = call("scatter3d", {**PTS, "background": bg})
    style = page[page.index("<style>"):page.index("</style>")]
    assert "overflow:hidden;background:transparent}" in style
    assert header(page)["BG"] == "transparent"


def test_empty_title_gets_the_default_label():
    page = call("scatter3d", PTS)
    assert 'aria-label="3D chart"' in page and header(page)["ttl"] == ""


def test_scatter_and_line_differ_only_in_mode_and_id():
    p = {**PTS, "title": "same", "color_values": [0, 1, 2], "color_labels": ["a", "b", "c"]}
    s, l = call("scatter3d", p), call("line3d", p)
    cs, cl = container_id(s), container_id(l)
    assert s.replace(cs, "ID").replace(",M=0,", ",M=2,") == l.replace(cl, "ID")


@pytest.mark.parametrize("name", ["build_scatter3d_chart", "scatter3d", "scatter3d_chart", "scatter3d_family",
                                  "scatter_3d", "scatters3d", "build_line3d_chart", "line3d", "line3d_chart",
                                  "line3d_family", "line_3d", "lines3d", "build_bar3d_chart", "bar3d",
                                  "bar3d_chart", "bar3d_family", "bar_3d", "bars3d", "build_dbscan_chart_3d",
                                  "dbscan3d", "dbscan3d_chart", "dbscan_3d"])
def test_names_and_aliases(name):
    page = call(name, PTS)
    assert 'class="c3w"' in page and ENGINE_START in page


def test_listed_calls():
    names = korvanth._korv_list()
    for n in ["build_scatter3d_chart", "build_line3d_chart", "build_bar3d_chart", "build_dbscan_chart_3d"]:
        assert n in names


def test_finisher_reaches_the_page_hook():
    page = call("scatter3d", {**PTS, "title_color": "red"})
    cid = container_id(page)
    assert f"window['__zk3dCfg_{cid}']" in page


# --- scene styles ------------------------------------------------------------

def test_scene_table():
    t = json.loads(korvanth._scenes3d_json())
    assert t["default"] == "default"
    assert [(s["key"], s["aliases"]) for s in t["scenes"]] == [
        ("default", ["classic", "categorical"]), ("terrain", ["mountain", "dense"]),
        ("tower", ["cylinder", "skyline"]), ("radial", ["circular", "polar"]),
        ("podium", ["stepped", "amphitheater"])]
    assert t["scenes"][0]["en"].startswith("Each series keeps its own categorical palette color")
    assert t["scenes"][4]["fr"].endswith("pour lire les tranches de valeurs d'un coup d'oeil.")


# --- 3D bar chart ----------------------------------------------------------

def blocks(payload):
    b = header(call("bar3d", payload))["blocks"]
    return [tuple(b[k][i] for k in ("BX", "BY", "BZ0", "BZ1", "BHW", "BHD", "BCI")) for i in range(b["BN"])]


BAR_CASES = [
    ("basic from values, no labels", {"values": [3, -2]},
     [(0, 0, 0, 3, .35, .35, 0), (1, 0, 0, -2, .35, .35, 1)]),
    ("labels longer than values", {"labels": ["a", "b", "c"], "values": [5]},
     [(0, 0, 0, 5, .35, .35, 0), (1, 0, 0, 0, .35, .35, 1), (2, 0, 0, 0, .35, .35, 2)]),
    ("z when no values", {"z": [2, 4]}, [(0, 0, 0, 2, .35, .35, 0), (1, 0, 0, 4, .35, .35, 1)]),
    ("horizontal alias", {"variant": "hbar", "values": [4, -2]},
     [(2, 0, 0, .22, 2, .35, 0), (-1, 1, 0, .22, 1, .35, 1)]),
    ("stacked with a negative", {"variant": "stacked", "labels": ["a"], "series": [[2], [-3]]},
     [(0, 0, 0, 2, .32, .32, 0), (0, 0, 2, -1, .32, .32, 1)]),
    ("prefixed variant word", {"variant": "fr_stacked", "labels": ["a"], "series": [[2], [3]]},
     [(0, 0, 0, 2, .32, .32, 0), (0, 0, 2, 5, .32, .32, 1)]),
    ("grouped", {"variant": "grouped", "labels": ["a"], "series": [[2], [3]]},
     [(0, -.5, 0, 2, .32, .32, 0), (0, .5, 0, 3, .32, .32, 1)]),
    ("relative", {"variant": "relative", "labels": ["a"], "series": [[30], [10], [-5]]},
     [(0, 0, 0, 75, .32, .32, 0), (0, 0, 75, 100, .32, .32, 1), (0, 0, -100, 0, .32, .32, 2)]),
    ("relative missing value", {"variant": "relative", "labels": ["a", "b"], "series": [[1, 1], [1]]},
     [(0, 0, 0, 50, .32, .32, 0), (0, 0, 50, 100, .32, .32, 1), (1, 0, 0, 100, .32, .32, 0),
      (1, 0, 100, 100, .32, .32, 1)]),
    ("grouped stacked", {"variant": "grouped_stacked", "labels": ["a"], "series": [[1], [2], [3]],
                         "offset_groups": ["x", "y", "x"]},
     [(0, -.5, 0, 1, .3, .3, 0), (0, -.5, 1, 4, .3, .3, 2), (0, .5, 0, 2, .3, .3, 1)]),
    ("marimekko", {"variant": "marimekko", "labels": ["a", "b"], "series": [[1, 1]], "widths": [2, 0.01]},
     [(1, 0, 0, 1, .92, .32, 0), (2.025, 0, 0, 1, .023, .32, 0)]),
    ("pictogram", {"variant": "pictogram", "values": [25], "units_per_icon": 10},
     [(0, 0, 0, .18, .12, .12, 0), (0, 0, .22, .4, .12, .12, 0), (0, 0, .44, .62, .12, .12, 0)]),
    ("pictogram columns", {"variant": "pictogram", "values": [3], "max_icons_per_column": 2},
     [(0, 0, 0, .18, .12, .12, 0), (0, 0, .22, .4, .12, .12, 0), (.55, 0, 0, .18, .12, .12, 0)]),
    ("circular has no 3D form", {"variant": "circular", "values": [1, 2]}, []),
    ("grouped without series", {"variant": "grouped", "values": [1, 2]}, []),
    ("empty input", {}, []),
]


@pytest.mark.parametrize("case", BAR_CASES, ids=[c[0] for c in BAR_CASES])
def test_bar_blocks(case):
    _, payload, want = case
    got = blocks(payload)
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert g == pytest.approx(w, abs=1e-9)


def test_multicategory_positions():
    got = blocks({"variant": "multicategory", "labels": list("abcd"), "values": [1, 2, 3, 4],
                  "super_categories": ["A", "A", "B"]})
    assert [b[0] for b in got] == pytest.approx([0, 1, 2.6, 4.2])
    assert [b[6] for b in got] == [0, 1, 2, 3]


def test_bar_block_script_text():
    page = call("bar3d", {"values": [0.35, 2]})
    assert ("var BN=2,BX=[0.0000,1.0000],BY=[0.0000,0.0000],BZ0=[0.0000,0.0000],BZ1=[0.3500,2.0000],"
            "BHW=[0.3500,0.3500],BHD=[0.3500,0.3500],BCI=[0,1];") in page
    empty = call("bar3d", {})
    assert "var BN=0,BX=[],BY=[],BZ0=[],BZ1=[],BHW=[],BHD=[],BCI=[];" in empty
    h = header(empty)
    assert (h["X"], h["Y"], h["Z"], h["M"]) == ([0], [0], [0], 1)


def test_bar_pictogram_icons_are_capped():
    got = header(call("bar3d", {"variant": "pictogram", "values": [1e12, 1e12, 1e12]}))["blocks"]
    assert got["BN"] == 200000 and got["BCI"][-1] == 1


BAR_BACKGROUNDS = [
    ("default style is dark", {}, "#090d18"),
    ("alias is not the word", {"scene": "classic"}, "transparent"),
    ("tower", {"scene": "tower"}, "transparent"),
    ("given", {"bg_color": "#1a1a2e"}, "#1a1a2e"),
    ("empty background", {"background": "", "bg_color": "#1a1a2e"}, "#090d18"),
]


@pytest.mark.parametrize("case", BAR_BACKGROUNDS, ids=[c[0] for c in BAR_BACKGROUNDS])
def test_bar_background(case):
    _, extra, want = case
    assert header(call("bar3d", {"values": [1, 2], **extra}))["BG"] == want


COLOUR_BAR = "box-shadow:0 2px 8px rgba(0,0,0,.25),0 0 0 1px rgba(255,255,255,.15)"


@pytest.mark.parametrize("extra,count", [({"scene": "terrain"}, 1),
                                         ({"scene": "terrain", "colorbar_position": "left"}, 1),
                                         ({"scene": "tower"}, 0), ({}, 0)])
def test_bar_colour_bar(extra, count):
    assert call("bar3d", {"values": [1, 2], **extra}).count(COLOUR_BAR) == count



# A 3D page takes the legend, title colour and export options as a patch of
# its engine's settings; a 2D page takes the first two as its own script and
# style, and the patch never.
@pytest.mark.parametrize("extra,patch,svg_form", [
    ({"legend_position": "left"}, '{"legend":true,"legendPos":"left"}', "window.__zk_legend_pos__="),
    ({"title_color": "red"}, '{"titleColor":"red"}', ".zk-ttl{fill:red!important}"),
    ({"export_button": True}, '{"exportBtn":true}', None),
    ({"legend_position": "top", "title_color": "#123456"},
     '{"legend":true,"legendPos":"top","titleColor":"#123456"}', ".zk-ttl{fill:#123456!important}"),
])
def test_settings_options_reach_3d_and_flat_pages_each_their_way(extra, patch, svg_form):
    page3d = call("bar3d", {"values": [1, 2], **extra})
    flat = call("bar", {"labels": ["a", "b"], "values": [1, 2], **extra})
    assert patch in page3d
    assert patch not in flat
    if svg_form:
        assert svg_form in flat
        assert svg_form not in page3d


# --- DBSCAN 3D chart ---------------------------------------------------------

def blob(cx, n, step=0.01):
    return [cx + step * i for i in range(n)]


def test_dbscan3d_groups_clusters_and_noise():
    x = blob(0, 6) + blob(10, 6) + [50]
    p = {"x": x, "y": [0] * 13, "z": [0] * 13, "eps": 0.5, "min_samples": 3}
    page = call("dbscan3d", p)
    h = header(page)
    assert h["CL"] == ["Cluster 1", "Cluster 2", "Noise"]
    assert h["C"] == [0] * 6 + [1] * 6 + [2]
    assert h["M"] == 0 and h["SCENE"] == "default" and h["zl"] == "Z"
    assert f"window['__zk3dCfg_{container_id(page)}'];if(f)f({{\"legend\":true}})" in page


DBSCAN_CASES = [
    ("short z", {"x": list(range(10)), "y": [0] * 10, "z": [0] * 7}, 7),
    ("all noise", {"x": [0, 100, 200], "y": [0] * 3, "z": [0] * 3}, 3),
]


@pytest.mark.parametrize("case", DBSCAN_CASES, ids=[c[0] for c in DBSCAN_CASES])
def test_dbscan3d_point_counts(case):
    _, p, n = case
    h = header(call("dbscan3d", p))
    assert len(h["X"]) == n and len(h["C"]) == n


def test_dbscan3d_far_points_are_noise():
    h = header(call("dbscan3d", {"x": [0, 100, 200], "y": [0] * 3, "z": [0] * 3}))
    assert h["CL"] == ["Noise"] and h["C"] == [0, 0, 0]


def test_dbscan3d_normalize():
    h = header(call("dbscan3d", {"x": [5, 5, 5], "y": [0, 5, 10], "z": [1, 2, 3], "normalize": True}))
    assert h["X"] == [0, 0, 0] and h["Y"] == [0, 0.5, 1]


def test_dbscan3d_empty_input():
    assert 'class="c3w"' not in call("dbscan3d", "not json")


@pytest.mark.parametrize("extra,count", [({"scene": "mountain"}, 1),
                                         ({"scene": "terrain", "colorbar_position": "top"}, 1),
                                         ({"scene": "podium"}, 0), ({}, 0)])
def test_terrain_scatter_gets_a_colour_bar(extra, count):
    assert call("scatter3d", {**PTS, **extra}).count(COLOUR_BAR) == count
