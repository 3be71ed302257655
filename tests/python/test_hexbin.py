import json
import math
import re
import xml.etree.ElementTree as ET

import pytest

import korvanth
from test_text_ink import contrast, rgb

NS = "{http://www.w3.org/2000/svg}"

VARIANTS = {
    "basic": ["default", "classic", "filled"],
    "outlined": ["outline", "stroke", "labeled"],
    "spaced": ["gapped", "confetti"],
    "highlight": ["top", "hotspot", "peak"],
    "mincnt": ["threshold", "sparse"],
    "nested": ["magnitude", "rings", "centroids"],
    "log_counts": ["log", "log_scale", "logarithmic"],
    "weighted": ["mean", "aggregate", "reduce_mean"],
    "dotted": ["dashed", "styled", "magma"],
    "marginals": ["joint", "with_histograms", "density_marginals"],
}


def cloud(n=400):
    xs = [math.sin(i * 0.37) * 3 + (i % 7) * 0.2 for i in range(n)]
    ys = [math.cos(i * 0.23) * 2 + (i % 5) * 0.3 for i in range(n)]
    return xs, ys


XS, YS = cloud()
DATA = {"x": XS, "y": YS, "values": [i % 9 for i in range(len(XS))], "min_count": 2,
        "hover_json": json.dumps([{"title": f"cell {i}", "kv": [["n", str(i)]]} for i in range(200)])}


def hx(payload, name="hexbin"):
    return korvanth._korv_call(name, payload if isinstance(payload, str) else json.dumps(payload))


def svg_of(page):
    return ET.fromstring(page[page.index("<svg"):page.rindex("</svg>") + 6])


def marks(root):
    return [e for e in root.iter() if e.get("data-idx") is not None]


def normalise(page):
    return re.sub(r"zkp\d+|zkhbv?-\d+", "#", page)


def test_names_and_aliases_reach_the_hexbin():
    base = normalise(hx(DATA, "build_hexbin"))
    for alias in ["hexagonal_binning", "hexbin", "hexbin_chart", "hexbins"]:
        assert normalise(hx(DATA, alias)) == base
    assert "build_hexbin" in korvanth._korv_list()


def signature(page):
    root = svg_of(page)
    m = marks(root)
    return (len(m), m[0].get("stroke"), m[0].get("fill-opacity"), m[0].get("d")[:30], m[0].get("fill"),
            m[0].get("data-y"),
            len(list(root.iter(NS + "rect"))), len(list(root.iter(NS + "text"))))


@pytest.mark.parametrize("name,aliases", list(VARIANTS.items()))
def test_every_word_of_a_variant_draws_the_same(name, aliases):
    base = signature(hx(dict(DATA, variant=name)))
    for word in aliases + ["en_" + name, "fr_" + name, "en-" + name, "fr-" + name]:
        assert signature(hx(dict(DATA, variant=word))) == base, word


def test_variants_differ_and_unknown_words_are_basic():
    sigs = {v: signature(hx(dict(DATA, variant=v))) for v in VARIANTS}
    assert len(set(sigs.values())) == len(VARIANTS)
    for word in ["", "xyz", "BASIC", "Nested", "en_en_basic", "en"]:
        assert signature(hx(dict(DATA, variant=word))) == sigs["basic"], word


def test_default_frame_ticks():
    root = svg_of(hx(DATA))
    assert root.get("width") == "900" and root.get("height") == "520"
    assert [t.get("x") for t in root.iter(NS + "text") if t.get("class") == "zk-xt"] == \
        ["56", "181", "306", "432", "557", "682", "808"]
    assert [int(t.get("y")) - 4 for t in root.iter(NS + "text") if t.get("class") == "zk-yt"] == \
        [468, 382, 296, 210, 123, 38]


def test_hexagon_path_corners():
    # one point: the cell centre is the nearest lattice centre; check corner geometry from d
    root = svg_of(hx({"x": [0], "y": [0], "bins": 20}))
    d = marks(root)[0].get("d")
    pts = [tuple(map(float, p.strip().split())) for p in d[2:-2].split(" L ")]
    assert len(pts) == 6
    cx = (pts[0][0] + pts[3][0]) / 2
    r = (pts[0][0] - pts[3][0]) / 2
    assert r == pytest.approx(0.98 * 752 / 20 / 1.5, abs=0.01)
    assert pts[1][1] - pts[4][1] == pytest.approx(2 * r * math.sin(math.pi / 3), abs=0.02)


def test_one_point_colours_and_labels():
    page = hx({"x": [3], "y": [4]})
    root = svg_of(page)
    m = marks(root)
    assert len(m) == 1 and m[0].get("data-y") == "1" and m[0].get("fill") == "#440154"
    bar = [t.text for t in root.iter(NS + "text") if t.get("font-size") == "10" and t.get("fill") == "#6b7280"
           and t.get("class") is None]
    assert bar == ["1", "1"]
    dotted = marks(svg_of(hx({"x": [3], "y": [4], "variant": "dotted"})))[0]
    assert dotted.get("fill") == "#fde725" and dotted.get("stroke-dasharray") == "2,2"


def test_colour_bar_stops_follow_the_scale():
    root = svg_of(hx(dict(DATA, colorscale="PLASMA")))
    stops = [(s.get("offset"), s.get("stop-color")) for s in root.iter(NS + "stop")]
    assert [o for o, _ in stops] == ["0.00", "0.14", "0.29", "0.43", "0.57", "0.71", "0.86", "1.00"]
    assert stops[0][1] == "#0d0887" and stops[-1][1] == "#f0f921"


def test_bins_floor_and_count_labels_by_radius():
    for bins, labelled in [(38, True), (39, False)]:
        root = svg_of(hx(dict(DATA, variant="outlined", bins=bins)))
        assert any(t.get("pointer-events") == "none" for t in root.iter(NS + "text")) == labelled, bins
    for bins in [1, 2, -5]:
        assert normalise(hx(dict(DATA, bins=bins))) == normalise(hx(dict(DATA, bins=2)))


def test_highlight_threshold():
    # ten far-apart clusters holding 1..10 points each
    xs, ys = [], []
    for c in range(10):
        xs += [c * 10.0] * (c + 1)
        ys += [c * 10.0] * (c + 1)
    m = marks(svg_of(hx({"x": xs, "y": ys, "variant": "highlight"})))
    hi = sorted(int(e.get("data-y")) for e in m if e.get("fill-opacity") == "1.00")
    assert hi == [9, 10]
    assert all(e.get("fill-opacity") == "0.16" and e.get("stroke") is None for e in m
               if int(e.get("data-y")) < 9)


def test_mincnt_keeps_indices_with_gaps():
    xs = [0.0] * 1 + [10.0] * 5 + [20.0] * 2 + [30.0] * 7
    ys = [0.0] * 1 + [0.0] * 5 + [0.0] * 2 + [0.0] * 7
    m = marks(svg_of(hx({"x": xs, "y": ys, "variant": "mincnt", "min_count": 3})))
    assert [(e.get("data-idx"), e.get("data-y")) for e in m] == [("1", "5"), ("3", "7")]
    assert len(marks(svg_of(hx({"x": xs, "y": ys, "variant": "mincnt", "min_count": -3})))) == 4


@pytest.mark.parametrize("min_count", [8, 400])
def test_mincnt_above_every_cell_draws_none_and_says_so(min_count, capfd):
    xs = [0.0] * 1 + [10.0] * 5 + [20.0] * 2 + [30.0] * 7
    root = svg_of(hx({"x": xs, "y": [0.0] * len(xs), "variant": "mincnt", "min_count": min_count}))
    err = capfd.readouterr().err
    assert marks(root) == []
    assert f"no cell holds min_count={min_count} points (the most is 7)" in err
    # no colour bar of counts that no cell shows
    assert not [g for g in root.iter(NS + "linearGradient")]


def test_log_counts_caption_and_equal_counts():
    root = svg_of(hx({"x": [0, 10], "y": [0, 10], "variant": "log_counts"}))
    assert "log scale" in [t.text for t in root.iter(NS + "text")]
    assert {e.get("fill") for e in marks(root)} == {"#440154"}


def test_weighted_means():
    page = hx({"x": [0, 0, 10], "y": [0, 0, 10], "values": [1, 4, 2.5], "variant": "weighted"})
    m = marks(svg_of(page))
    assert sorted(e.get("data-y") for e in m) == ["2.50", "2.50"]
    assert hx({"x": [1, 2], "y": [1, 2], "variant": "weighted"}).find("<svg") == -1
    page = hx({"x": list(range(10)), "y": list(range(10)), "values": [1, 2, 3], "variant": "weighted"})
    root = svg_of(page)
    assert len(marks(root)) == 3
    assert [t.text for t in root.iter(NS + "text") if t.get("class") == "zk-xt"][-1] == "9.45"


def test_nested_magnitudes_and_legend():
    xs = [0.0] * 1 + [50.0] * 10 + [100.0] * 250
    page = hx({"x": xs, "y": [0.0] * len(xs), "variant": "nested"})
    root = svg_of(page)
    m = marks(root)
    by = {e.get("data-y"): e for e in m}
    assert by["1"].get("fill") == "#3b82f6" and by["10"].get("fill") == "#22c55e"
    inner = [p for p in root.iter(NS + "path") if p.get("pointer-events") == "none"]
    assert len(inner) == 2
    words = [(t.text, t.get("y")) for t in root.iter(NS + "text") if t.get("font-weight") == "700"
             and t.get("class") is None]
    assert words == [("Hundreds", "46"), ("Tens", "80"), ("Ones", "114")]


def test_marginals_geometry():
    page = hx({"x": [0, 10], "y": [0, 10], "variant": "marginals"})
    root = svg_of(page)
    assert root.get("data-zk") == "56,100,784,368"
    rects = [r for r in root.iter(NS + "rect") if r.get("fill") == "#64748b"]
    assert len(rects) == 70
    xbars = rects[:40]
    assert {r.get("width") for r in xbars} == {"18.60"}
    tall = [i for i, r in enumerate(xbars) if r.get("height") == "46.00"]
    assert tall == [1, 38]
    assert {r.get("x") for r in rects[40:]} == {"848.00"} and rects[40].get("height") == "11.27"
    assert not list(root.iter(NS + "linearGradient"))


def test_empty_inputs_give_no_chart():
    for p in [{}, {"x": [1, 2]}, "{bad"]:
        assert "<svg" not in hx(p)


def test_short_list_pairs_first_points_only():
    m = marks(svg_of(hx({"x": [0, 1, 2, 3, 4], "y": [0, 0, 0]})))
    assert sum(int(e.get("data-y")) for e in m) == 3


def test_gridlines_option_and_hidden_lines():
    root = svg_of(hx(DATA))
    grid = [l for l in root.iter(NS + "line") if l.get("class") == "zk-gl"]
    assert len(grid) == 11 and all(l.get("style") == "display:none" for l in grid)
    root = svg_of(hx(dict(DATA, gridlines=True)))
    assert all(l.get("style") is None for l in root.iter(NS + "line") if l.get("class") == "zk-gl")


@pytest.mark.parametrize("variant,base", [("basic", "zkhb"), ("weighted", "zkhbv")])
def test_colour_bar_id_carries_the_chart_id(variant, base):
    a, b = hx(dict(DATA, variant=variant)), hx(dict(DATA, variant=variant))
    ida = re.findall(r'<linearGradient id="([^"]+)"', a)
    idb = re.findall(r'<linearGradient id="([^"]+)"', b)
    assert ida != idb and ida[0].startswith(base + "-")
    assert f'fill="url(#{ida[0]})"' in a


def gallery_cloud(n=3000):
    """The gallery's hexbin data: a few thousand points, counts in the tens."""
    xs = [math.sin(i * 0.61) * (1 + (i % 13) / 6.0) + math.cos(i * 0.07) for i in range(n)]
    ys = [math.cos(i * 0.43) * (1 + (i % 11) / 8.0) + xs[i] * 0.4 for i in range(n)]
    return {"x": xs, "y": ys, "bins": 24}


@pytest.mark.parametrize("variant", ["outlined", "highlight"])
@pytest.mark.parametrize("background", [None, "#111827"])
def test_counts_read_on_their_cells_and_lie_above_every_cell(variant, background):
    payload = dict(gallery_cloud(), variant=variant)
    if background:
        payload["background"] = background
    items = list(svg_of(hx(payload)).iter())
    cells = [e for e in items if e.tag == NS + "path" and e.get("data-idx") is not None]
    counts = [e for e in items if e.tag == NS + "text" and e.get("pointer-events") == "none"]
    assert cells and len(counts) > 20
    # no cell is drawn over a count
    assert max(items.index(c) for c in cells) < min(items.index(t) for t in counts)
    centres = {}
    for c in cells:
        v = [float(s) for s in re.findall(r"-?\d+(?:\.\d+)?", c.get("d"))]
        centres[(round(sum(v[0::2]) / 6, 1), round(sum(v[1::2]) / 6, 1))] = c
    poor = []
    for t in counts:
        x, y = float(t.get("x")), float(t.get("y")) - 3.5
        cell = min(centres.items(), key=lambda kv: (kv[0][0] - x) ** 2 + (kv[0][1] - y) ** 2)[1]
        assert cell.get("data-y") == t.text and float(cell.get("fill-opacity", 1)) == 1
        ratio = contrast(rgb(t.get("fill")), rgb(cell.get("fill")))
        if ratio < 3:
            poor.append((t.text, t.get("fill"), cell.get("fill"), round(ratio, 2)))
    assert not poor
