import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["simple", "default", "matrix"],
    "annotated": ["annotate", "labeled", "values"],
    "categorical": ["category", "discrete_labels", "cat"],
    "unequal": ["irregular", "weighted", "uneven"],
    "log": ["logarithmic", "log_scale", "log10"],
    "discrete": ["binned", "stepped", "bands"],
    "correlation": ["corr", "diverging", "pearson"],
    "density": ["imshow", "viridis", "smooth"],
    "contour": ["iso", "isolines", "level"],
    "temporal": ["calendar", "time", "date", "timeseries"],
    "cluster": ["clustermap", "dendrogram", "reorder"],
    "bubble": ["size_scaled", "circle_heatmap", "punchcard"],
    "marginal": ["with_marginals", "histograms", "side_bars"],
    "confusion": ["confusion_matrix", "classifier", "cm"],
    "pivot": ["pivot_table", "totals", "summary"],
    "polar": ["wheel", "clock", "radial_heat", "carbon_wheel"],
}

ROWS = ["North", "South", "East", "West"]
HOURS = ["0h", "3h", "6h", "9h", "12h", "15h", "18h", "21h"]
VALS = [210, 190, 180, 220, 260, 240, 230, 215, 150, 140, 135, 160, 190, 175, 165, 155,
        300, 280, 260, 310, 340, 320, 300, 290, 120, 110, 105, 130, 150, 145, 140, 125]
DEMO = {"title": "Load <&>", "labels": ROWS, "col_labels": HOURS, "values": VALS,
        "hover_json": json.dumps([{"title": f"cell {i}", "kv": [["i", str(i)]]} for i in range(32)])}


def hm(payload, name="heatmap"):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def normalise(page):
    return re.sub(r"zkp\d+", "zkp#", page)


def test_names_and_aliases_reach_the_heatmap():
    base = normalise(hm(DEMO, "build_heatmap"))
    for alias in ["heatmap", "heatmap_family", "heatmap_unified", "heatmaps"]:
        assert normalise(hm(DEMO, alias)) == base
    assert "build_heatmap" in korvanth._korv_list()


def signature(page):
    root = svg_of(page)
    m = marks(root)
    return (m[0].tag, m[0].get("fill"), m[0].get("x"), m[0].get("width"), len(m),
            len(list(root.iter(NS + "text"))), len(list(root.iter(NS + "line"))), len(list(root.iter(NS + "rect"))),
            tuple(t.get("transform") for t in root.iter(NS + "text") if t.get("transform"))[:1])


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(hm(dict(DEMO, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(hm(dict(DEMO, variant=word))) == base, word


def test_variants_differ_and_unknown_words_are_basic():
    sigs = {v: signature(hm(dict(DEMO, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["Polar", "EN_polar", " polar", "en_", "nope"]:
        assert signature(hm(dict(DEMO, variant=word))) == sigs["basic"], word
    assert signature(hm(dict(DEMO, variant="en_polar"))) == sigs["polar"]
    assert signature(hm(dict(DEMO, variant="fr-cm"))) == sigs["confusion"]


def grid_payload(**kw):
    rows = [f"r{i}" for i in range(5)]
    cols = [f"c{i}" for i in range(12)]
    return dict({"labels": rows, "col_labels": cols, "values": [float(i) for i in range(60)]}, **kw)


def test_grid_layout_worked_example():
    root = svg_of(hm(grid_payload()))
    labels = [t for t in root.iter(NS + "text") if t.get("transform")]
    assert (labels[0].get("x"), labels[0].get("y"), labels[-1].get("x")) == ("122", "80", "606")
    assert labels[0].get("transform") == "rotate(-40,122,80)"
    row0 = [t for t in root.iter(NS + "text") if t.text == "r0"][0]
    assert (row0.get("x"), row0.get("y")) == ("95", "121")
    cell = [m for m in marks(root) if m.get("data-idx") == "59"][0]
    assert [cell.get(a) for a in ("x", "y", "width", "height")] == ["584", "328", "44", "60"]
    assert (cell.get("data-r"), cell.get("data-c"), cell.get("data-v")) == ("r4", "c11", "59.00")


def test_automatic_height_and_bottom_bar():
    root = svg_of(hm(grid_payload(height=0)))
    assert root.get("height") == "360"
    assert {(m.get("width"), m.get("height")) for m in marks(root)} == {("44", "44")}
    for pos in ["bottom", "", " right", "rights"]:
        assert marks(svg_of(hm(grid_payload(colorbar_position=pos))))[0].get("width") == "49", pos
    for pos in ["RIGHT", "Right"]:
        assert marks(svg_of(hm(grid_payload(colorbar_position=pos))))[0].get("width") == "44", pos


def test_vertical_colour_bar():
    root = svg_of(hm({"labels": ["a", "b"], "col_labels": ["x", "y"], "values": [0, 100, 50, 25]}))
    steps = [r for r in root.iter(NS + "rect") if r.get("width") == "14" and r.get("stroke") == "none"]
    assert len(steps) == 64
    assert [steps[0].get(a) for a in ("x", "y", "height")] == ["644", "88", "5"] and steps[1].get("y") == "92"
    ticks = [l.get("y1") for l in root.iter(NS + "line")]
    assert ticks == ["88", "163", "238", "313", "388"]
    assert [t.text for t in root.iter(NS + "text") if t.get("fill") == "#475569"] == \
        ["100.00", "75.00", "50.00", "25.00", "0.00"]


def test_horizontal_colour_bar_and_diverging_labels():
    root = svg_of(hm({"labels": ["a", "b"], "col_labels": ["x", "y"], "values": [-0.4, 0, 0.8, 0.2],
                      "variant": "correlation", "colorbar_position": "bottom"}))
    steps = [r for r in root.iter(NS + "rect") if r.get("height") == "12"]
    assert steps[1].get("x") == "109" and steps[1].get("y") == "396" and steps[1].get("width") == "10"
    labels = [(t.get("x"), t.text) for t in root.iter(NS + "text") if t.get("class") == "zk-xt"]
    assert labels == [("100", "-0.80"), ("398", "0.00"), ("696", "0.80")]
    cells = {m.get("data-v"): m.get("fill") for m in marks(root)}
    assert cells["0.00"] == "#f7f7f7"


def test_discrete_steps_and_log_tag():
    root = svg_of(hm({"labels": ["a"], "col_labels": ["x", "y"], "values": [0, 99], "variant": "discrete"}))
    assert len([r for r in root.iter(NS + "rect") if r.get("width") == "14" and r.get("stroke") == "none"]) == 5
    root = svg_of(hm({"labels": ["a"], "col_labels": ["x", "y", "z"], "values": [0, 9, 99], "variant": "log"}))
    assert "log" in [t.text for t in root.iter(NS + "text")]


def test_contour_segments_worked_example():
    root = svg_of(hm({"labels": ["a", "b"], "col_labels": ["x", "y"], "values": [0, 10, 10, 0],
                      "variant": "contour"}))
    segs = [(l.get("x1"), l.get("y1"), l.get("x2"), l.get("y2")) for l in root.iter(NS + "line")
            if l.get("stroke") == "#ffffff"]
    # five levels between 0 and 10: every level crosses all four neighbour pairs
    assert segs[:4] == [("232", "88", "232", "238"), ("232", "238", "232", "388"),
                        ("100", "238", "365", "238"), ("365", "238", "630", "238")]
    assert len(segs) == 20


def test_value_texts_forced_per_variant():
    for variant, show, expect in [("temporal", True, 0), ("correlation", False, 32), ("annotated", False, 32),
                                  ("basic", False, 0), ("basic", True, 32)]:
        root = svg_of(hm(dict(DEMO, variant=variant, show_values=show)))
        assert len([t for t in root.iter(NS + "text") if t.get("class") == "zk-val"]) == expect, variant


def test_confusion_scale_and_categorical_palette():
    blue = marks(svg_of(hm(dict(DEMO, variant="confusion"))))
    assert blue[0].get("fill") != marks(svg_of(hm(dict(DEMO, variant="confusion", colorscale="reds"))))[0].get("fill")
    cat = marks(svg_of(hm({"labels": ["a", "b"], "col_labels": ["x", "y"], "values": [0, 1, 2, 1],
                           "variant": "categorical"})))
    fills = [m.get("fill") for m in cat]
    assert fills[1] == fills[3] and len(set(fills)) == 3 and fills[0] == "#636efa"


def test_unequal_synthesised_and_given_weights():
    root = svg_of(hm({"labels": ["a"], "col_labels": ["x", "y", "z"], "values": [1, 2, 3], "variant": "unequal"}))
    widths = [int(m.get("width")) for m in marks(root)]
    w = [abs(math.sin(1.31 * i)) * 1.6 + 1 for i in range(3)]
    assert sum(widths) == 530 and widths[0] == round(w[0] / sum(w) * 530)
    root = svg_of(hm({"labels": ["a"], "col_labels": ["x", "y", "z"], "values": [1, 2, 3], "variant": "unequal",
                      "widths": [1, 2]}))
    assert {m.get("width") for m in marks(root)} == {"176"}


def test_short_matrix_gives_no_chart():
    for p in [{"labels": ["a", "b", "c", "d"], "col_labels": ["x", "y", "z"], "values": list(range(11))},
              {"values": [1, 2]}, {}, "{bad"]:
        for v in VARIANTS:
            assert "<svg" not in hm(dict(p, variant=v) if isinstance(p, dict) else p), v


def test_square_without_column_labels_and_nan_cells():
    root = svg_of(hm('{"labels":["a","b","c"],"values":[1,NaN,-0.0,4,5,6,7,8,9]}'))
    m = marks(root)
    # The missing cell (a, b) is left empty; the others keep their indices.
    assert len(m) == 8 and [c.get("data-idx") for c in m[:2]] == ["0", "2"]
    assert m[1].get("data-c") == "c" and m[1].get("data-v") == "0.00"


def test_cluster_reorders_and_draws_dendrograms():
    rows = ["r0", "r1", "r2"]
    vals = [0, 0, 0, 10, 10, 10, 0.1, 0.1, 0.1]
    root = svg_of(hm({"labels": rows, "values": vals, "variant": "cluster"}))
    cells = marks(root)
    assert [c.get("data-r") for c in cells[::3]] == ["r1", "r0", "r2"]
    assert root.get("width") == "720"
    lines = [l for l in root.iter(NS + "line") if l.get("stroke") == "#94a3b8"]
    assert len(lines) == 12
    # a constant matrix: every merge at height 0, vertical row lines at 145
    root = svg_of(hm({"labels": ["aaaaaaaaaaaaaaaaaaaa", "b"], "values": [1, 1, 1, 1], "variant": "cluster"}))
    lines = [l for l in root.iter(NS + "line") if l.get("stroke") == "#94a3b8"]
    assert lines[0].get("x1") == "70.80" and lines[2].get("x1") == "145.00"
    assert lines[1].get("x1") == "139.70"


def test_cluster_orders_a_missing_cell_as_zero_but_leaves_it_empty():
    page = hm('{"labels":["a","b"],"values":[NaN,1,0,1],"variant":"cluster"}')
    assert len(marks(svg_of(page))) == 3


def test_marginal_layout():
    root = svg_of(hm({"labels": ["a", "b", "c", "d"], "col_labels": list("vwxyz"), "values": list(range(20)),
                      "variant": "marginal"}))
    cells = marks(root)
    assert (cells[0].get("x"), cells[0].get("y"), cells[0].get("width"), cells[0].get("height")) == \
        ("100", "110", "94", "69")
    caps = {t.text: t.get("x") for t in root.iter(NS + "text") if t.get("font-weight") == "700"}
    assert caps["row totals"] == "601" and caps["column totals"] == "335"
    row_bars = [r for r in root.iter(NS + "rect") if r.get("fill") == "#f43f5e" and r.get("fill-opacity")]
    assert {r.get("x") for r in row_bars} == {"576"} and row_bars[-1].get("width") == "50"
    col_bars = [r for r in root.iter(NS + "rect") if r.get("fill") == "#6366f1" and r.get("fill-opacity")]
    assert col_bars[-1].get("height") == "60" and col_bars[-1].get("y") == "42"


def test_pivot_totals_worked_example():
    root = svg_of(hm(dict(DEMO, variant="pivot")))
    totals = [t.text for t in root.iter(NS + "text") if t.get("fill") == "#fde68a"]
    assert totals == ["1745.00", "1270.00", "2400.00", "1025.00",
                      "780.00", "720.00", "680.00", "820.00", "940.00", "880.00", "835.00", "785.00"]
    grand = [t for t in root.iter(NS + "text") if t.get("fill") == "#fef3c7"][0]
    assert (grand.text, grand.get("x"), grand.get("y")) == ("6440.00", "586", "354")
    assert [t.get("y") for t in root.iter(NS + "text") if t.text == "North"] == ["122"]
    assert [t.get("x") for t in root.iter(NS + "text") if t.text == "0h"] == ["138"]


def test_polar_worked_example():
    page = hm(dict(DEMO, variant="polar", title=""))
    root = svg_of(page)
    p = [m for m in marks(root) if m.get("data-idx") == "0"][0]
    assert p.get("d") == "M 360.20 197.52 A 32.48 32.48 0 0 1 382.83 206.89 L 405.90 183.54 A 65.31 65.31 0 0 0 " \
                         "360.40 164.69 Z"
    seps = [c.get("r") for c in root.iter(NS + "circle") if c.get("stroke") == "#060a14" and c.get("fill") == "none"]
    assert seps == ["66.11", "100.54", "134.97"]
    assert [t.text for t in root.iter(NS + "text") if t.get("font-size") == "7.5" and t.get("text-anchor")] == \
        ["0h", "9h", "18h"]
    i = page.index("var data=") + len("var data=")
    hover = json.JSONDecoder().raw_decode(page[i:])[0]
    assert hover[0]["title"] == "North \u00b7 0h"
    assert hover[0]["kv"] == [["Intensite", "210.00"], ["Region", "North"], ["Heure locale", "0h"]]


def test_bubble_heatmap_sizes():
    root = svg_of(hm({"labels": ["a", "b"], "col_labels": ["x", "y"], "values": [0, -4, 1, 4], "variant": "bubble"}))
    r = {c.get("data-idx"): c.get("r") for c in marks(root)}
    cell = min(max(8, 530 // 2), max(8, 300 // 2))
    assert r["0"] == "1.50" and r["1"] == f"{0.42 * cell:.2f}" and r["3"] == r["1"]
    assert r["2"] == f"{0.42 * cell * math.sqrt(0.25):.2f}"
    labels = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "9"]
    assert labels == ["4.00", "2.00", "0.00", "-2.00", "-4.00"]


# Large grids are written in blocks of rows on several threads: whatever the
# shape (many blocks in several waves, one row per block, rows shorter than a
# block), every row's label and every present cell must come once, in order,
# with its own row, column and value; a missing cell stays out.
# (Each within the page's size budget: a larger grid is drawn in blocks.)
@pytest.mark.parametrize("rows, cols, missing", [
    (400, 100, {0, 3999, 4000, 23456, 39999}),
    (8, 5000, {4999, 5000, 39999}),
    (200, 200, {39999}),
])
def test_large_grids_keep_every_cell_in_place(rows, cols, missing):
    rl = [f"r{i}" for i in range(rows)]
    cl = [f"c{i}" for i in range(cols)]
    values = [None if k in missing else (k % 1000) / 4 for k in range(rows * cols)]
    # wide enough that no two columns share a unit (they would be drawn as one)
    page = hm({"labels": rl, "col_labels": cl, "values": values, "width": 5200, "height": 3000})
    labels = re.findall(r'<text x="\d+" y="[\d.]+" text-anchor="end" font-family="Arial,sans-serif" '
                        r'font-size="9" fill="#4b5563">(r\d+)</text>', page)
    # rows closer than a name's height name every k-th row
    step = rl.index(labels[1]) if len(labels) > 1 else 1
    assert labels == rl[::step]
    cells = re.findall(r'<rect data-idx="(\d+)" data-v="([^"]+)" data-r="([^"]+)" data-c="([^"]+)"', page)
    want = [(str(k), f"{(k % 1000) / 4:.2f}", rl[k // cols], cl[k % cols])
            for k in range(rows * cols) if k not in missing]
    assert cells == want


# --- column labels and the room they take -------------------------------------

LONG = ["od280/od315_of_diluted", "nonflavanoid_phenols", "proanthocyanins", "color_intensity", "alcalinity_of_ash"]


def grid_of(page):
    root = ET.fromstring(page[page.index("<svg"):page.index("</svg>") + 6])
    cells = [e for e in root.iter(NS + "rect") if e.get("data-idx") is not None]
    turned = [e for e in root.iter(NS + "text") if (e.get("transform") or "").startswith("rotate")]
    return root, cells, turned


# Long names take room above the grid (the page grows by it) and at its right
# (the grid narrows by it); the cells keep their height, so a correlation's
# value texts stay; names that fit change nothing but the anchor.
@pytest.mark.parametrize("variant,bar", [("correlation", "right"), ("basic", "bottom"), ("temporal", "right"),
                                         ("categorical", "right"), ("cluster", "right")])
def test_column_labels_rise_from_their_column_with_room_above(variant, bar):
    def page(cols):
        return hm({"labels": cols, "col_labels": cols, "values": [(i % 7) / 7 - 0.4 for i in range(25)],
                   "variant": variant, "colorbar_position": bar, "title": "T"})
    short = ["a", "b", "c", "d", "e"]
    root_s, cells_s, turned_s = grid_of(page(short))
    root_l, cells_l, turned_l = grid_of(page(LONG))
    assert {t.get("text-anchor") for t in turned_l + turned_s} == {"start"}
    assert [c.get("height") for c in cells_l] == [c.get("height") for c in cells_s]
    grew = int(root_l.get("height")) - int(root_s.get("height"))
    moved = int(cells_l[0].get("y")) - int(cells_s[0].get("y"))
    assert grew == moved > 0, (grew, moved)
    # each label starts over its own column's centre, 8 units above the grid
    row = cells_l[:len(LONG)]
    assert [int(t.get("x")) for t in turned_l] == [int(c.get("x")) + int(c.get("width")) // 2 for c in row]
    assert {int(t.get("y")) for t in turned_l} == {int(row[0].get("y")) - 8}
    assert len(re.findall(r'class="zk-val"', ET.tostring(root_l, encoding="unicode"))) == \
        len(re.findall(r'class="zk-val"', ET.tostring(root_s, encoding="unicode")))


# The marginal and bubble heatmaps end their turned column labels just above
# the grid: a label that would reach down into it (at least 0.5 em a
# character in any sans face) ends under the grid instead, inside the page.
@pytest.mark.parametrize("variant", ["marginal", "bubble"])
@pytest.mark.parametrize("cols,under", [(["alcohol", "malic_acid", "ash", "magnesium"], True),
                                        (["a", "b", "c", "d"], False)])
def test_turned_column_labels_end_under_the_grid_when_they_would_reach_into_it(variant, cols, under):
    vals = [(i % 5) / 5 - 0.3 for i in range(16)]
    page = hm({"labels": cols, "col_labels": cols, "values": vals, "variant": variant, "title": "T"})
    root = ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])
    labels = [t for t in root.iter(NS + "text") if (t.get("transform") or "").startswith("rotate(-40,")]
    assert [t.text for t in labels] == cols
    marks = [e for e in root.iter() if e.get("data-idx") is not None]
    if marks[0].tag == NS + "rect":
        bottom = max(float(e.get("y")) + float(e.get("height")) for e in marks)
        top = min(float(e.get("y")) for e in marks)
    else:
        bottom = max(float(e.get("cy")) for e in marks)
        top = min(float(e.get("cy")) - float(e.get("r")) for e in marks)
    height = float(root.get("height"))
    for t in labels:
        y, fs = float(t.get("y")), float(t.get("font-size"))
        reach = 0.5 * len(t.text) * fs * math.sin(math.radians(40))
        if under:
            assert y > bottom and y + reach <= height, t.text
        else:
            assert y + reach <= top, t.text


# The polar wheel labels every third column at its tick: a long label at the
# wheel's sides starts past the ring and reads away from it, inside the
# page, where centred it ran back over the ring; short ones stay centred.
@pytest.mark.parametrize("cols,side", [(["alcohol", "malic_acid", "ash", "alcalinity_of_ash", "magnesium", "total_phenols",
                                         "flavanoids", "nonflavanoid_phenols", "proanthocyanins", "color_intensity",
                                         "hue", "od280/od315_of_diluted_wines"], True),
                                       ([f"{h}h" for h in range(12)], False)])
def test_polar_side_labels_read_away_from_the_wheel(cols, side):
    vals = [(i % 7) / 7 for i in range(3 * len(cols))]
    page = hm({"labels": ["a", "b", "c"], "col_labels": cols, "values": vals, "variant": "polar"})
    root = ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])
    width = float(root.get("width"))
    ring = max((c for c in root.iter(NS + "circle")), key=lambda c: float(c.get("r")))
    cx, radius = float(ring.get("cx")), float(ring.get("r"))
    texts = [t for t in root.iter(NS + "text") if t.get("font-size") == "7.5" and t.get("fill") == "#334155"]
    assert len(texts) == len(cols[0::3]) and all(c.startswith(t.text) for c, t in zip(cols[0::3], texts))
    for name, t in zip(cols[0::3], texts):
        x = float(t.get("x"))
        if abs(x - cx) < 0.5 * radius:
            continue  # above or under the wheel
        w = 0.5 * len(t.text) * 7.5
        if side:
            assert t.get("text-anchor") == ("start" if x > cx else "end"), name
            assert abs(x - cx) > radius and (x + w <= width if x > cx else x - w >= 0), name
        else:
            assert t.get("text-anchor") == "middle", name


# The wheel's row legend is one line of 120-unit entries: more rows than the
# page is wide for wrap into centred lines inside it, the page growing so
# that the colour bar under them stays on it; a line that fits is unchanged.
@pytest.mark.parametrize("rows,width", [(13, 720), (7, 400), (40, 720)])
def test_polar_legend_wraps_inside_the_page(rows, width):
    names = [f"row{r}" for r in range(rows)]
    page = hm({"labels": names, "col_labels": HOURS, "values": [(i % 9) / 9 for i in range(rows * len(HOURS))],
               "variant": "polar", "width": width})
    root = ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])
    keys = [r for r in root.iter(NS + "rect") if r.get("width") == "8" and r.get("height") == "8"]
    assert len(keys) == rows
    xs = [int(k.get("x")) for k in keys]
    assert min(xs) >= 0 and max(xs) + 120 <= width
    bar = next(r for r in root.iter(NS + "rect") if r.get("fill") == "url(#ph-cscale)")
    assert int(bar.get("y")) + 5 <= int(root.get("height"))
    assert max(int(k.get("y")) for k in keys) < int(bar.get("y"))


def test_polar_legend_that_fits_stays_one_line():
    page = hm({"labels": ROWS, "col_labels": HOURS, "values": VALS, "variant": "polar"})
    root = ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])
    keys = [r for r in root.iter(NS + "rect") if r.get("width") == "8" and r.get("height") == "8"]
    assert [int(k.get("x")) for k in keys] == [120 + 120 * r for r in range(4)]
    # the page grows from 440 to hold the colour bar's labels (baseline 469) with their descent
    assert {k.get("y") for k in keys} == {"428"} and root.get("height") == "475"
