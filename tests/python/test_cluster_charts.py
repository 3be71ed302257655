import json
import math
import re

import pytest

import korvanth


def call(name, payload):
    return korvanth._korv_call(name, json.dumps(payload))


def script_array(page, name):
    m = re.search(r"\b%s=\[([^\]]*)\]" % name, page)
    return [s.strip("'") for s in m.group(1).split(",")] if m.group(1) else []


TWO = {"x": [0, 1, 2, 10, 11, 12], "y": [0] * 6, "eps": 1.5, "min_samples": 2}


@pytest.mark.parametrize("name", ["build_dbscan_chart", "dbscan", "DBSCAN", "dbscan_chart"])
def test_dbscan_names(name):
    assert "<canvas" in call(name, TWO)


def test_dbscan_worked_example():
    page = call("dbscan", TWO)
    title = re.search(r"<title>([^<]*)</title>", page).group(1)
    assert title == " \u2014 2 clusters, 0 pts bruit (6 total)"
    assert script_array(page, "GN") == ["Cluster 0", "Cluster 1", "Bruit (Noise)"]
    assert script_array(page, "GD")[2] == ""
    assert script_array(page, "GC") == ["#636efa", "#ef553b", "#00cc96"]
    assert "pW=654,pH=456" in page and "ctx.arc(728," in page and "var lx=722" in page
    assert ",N=6;" in page


@pytest.mark.parametrize("payload", [{}, {"x": [1, 2]}, dict(TWO, eps=0), dict(TWO, x=[]),
                                     dict(TWO, eps=-1)])
def test_dbscan_empty(payload):
    assert call("dbscan", payload) == ""


def test_dbscan_palette_and_noise_group():
    p = {"x": [0, 0.1, 5, 5.1, 10, 10.1, 50], "y": [0] * 7, "eps": 0.5, "min_samples": 2,
         "palette": [0x111111, 0x222222]}
    page = call("dbscan", p)
    assert script_array(page, "GC") == ["#111111", "#222222", "#111111", "#222222"]
    assert "1 pts bruit (7 total)" in page


def test_dbscan_normalize_and_escaping():
    xs = [i * 10.0 for i in range(100)]
    page = call("dbscan", {"x": xs, "y": xs, "eps": 0.05, "min_samples": 2, "normalize": True,
                           "title": "it's </script>"})
    assert "1 clusters" in page
    assert "'it\\'s \\x3C/script\\x3E \u2014" in page
    assert "minX=0.00" in page and "rX=990.00" in page


def test_dbscan_pixel_thinning_above_fifty_thousand():
    for n, kept in ((50000, 50000), (50001, 1)):
        page = call("dbscan", {"x": [1.0] * n, "y": [1.0] * n, "eps": 0.5, "min_samples": 1})
        gd = script_array(page, "GD")[0]
        assert len(gd) == ((kept * 4 + 2) // 3) * 4
        assert ",N=%d;" % n in page


def test_dbscan_gridlines_and_axes():
    assert "var GL=1;" in call("dbscan", dict(TWO, gridlines=True))
    assert "var GL=0;" in call("dbscan", TWO)
    page = call("dbscan", dict(TWO, no_x_axis=True, background="#123456"))
    assert "zk-xt" in page[:page.index("</head>")]


@pytest.mark.parametrize("name", ["build_kmeans_chart", "kmeans", "kmeans_chart"])
def test_kmeans_names(name):
    assert "<canvas" in call(name, {"x": [0, 1, 10, 11], "y": [0, 1, 10, 11], "k": 2})


def test_kmeans_chart_clusters_and_layer():
    pts = [(0, 0), (0.2, 0.1), (10, 10), (10.1, 9.9), (20, 0), (20.2, 0.1)]
    page = call("kmeans", {"x": [p[0] for p in pts], "y": [p[1] for p in pts], "k": 3, "title": "K"})
    assert script_array(page, "GN") == ["Cluster 1", "Cluster 2", "Cluster 3"]
    assert len(script_array(page, "CPX")) == 3
    inertia = float(re.search(r"'inertia: ([^']*)'", page).group(1))
    assert inertia < 1
    assert "pW=754,pH=496" in page and ",GL=0;" in page
    assert "mx>=822&&mx<=972" in page


def test_kmeans_more_clusters_than_points_and_empty():
    page = call("kmeans", {"x": [0, 1, 2, 3], "y": [0, 5, 0, 5], "k": 10})
    assert len(script_array(page, "GN")) == 4
    assert call("kmeans", {"x": [0, 1], "y": [0, 1], "k": 0}) == ""
    assert call("kmeans", {"x": [0, 1]}) == ""


def test_kmeans_large_input_is_deterministic():
    n = 100001
    xs = [(i % 317) * 1.0 + (i % 3) * 1000 for i in range(n)]
    ys = [(i % 211) * 1.0 for i in range(n)]
    a = call("kmeans", {"x": xs, "y": ys, "k": 3, "max_iter": 20})
    b = call("kmeans", {"x": xs, "y": ys, "k": 3, "max_iter": 20})
    strip = lambda p: re.sub(r"zk(cv|tip|p)\d+", "", p)
    assert strip(a) == strip(b)
    assert len(script_array(a, "CPX")) == 3


def test_kmeans_huge_max_iter_is_bounded():
    n = 100001
    page = call("kmeans", {"x": [float(i % 100) for i in range(n)], "y": [0.0] * n, "k": 2,
                           "max_iter": 2 ** 63})
    assert "inertia" in page


@pytest.mark.parametrize("name,extra", [("dbscan", {"eps": 0.5, "min_samples": 1}), ("kmeans", {"k": 2})])
def test_huge_canvas_sizes_do_not_reserve_by_size(name, extra):
    n = 50001
    p = dict({"x": [float(i % 500) for i in range(n)], "y": [float(i % 7) for i in range(n)],
              "width": 2_000_000_000, "height": 2_000_000_000}, **extra)
    page = call(name, p)
    assert "<canvas" in page and "W=2000000000" in page


def _canvas_cases():
    r = __import__("random").Random(5)
    n = 60000
    # many points per pixel with their own values: the thinning keeps the first of each
    xs = [(i % 700) * 1e10 + r.random() for i in range(n)]
    ys = [(i % 300) * -1e-9 + r.random() * 1e-19 for i in range(n)]
    gx = [r.gauss(0, 1) for _ in range(4000)]
    gy = [r.gauss(0, 1) * 1e-9 for _ in range(4000)]
    for i in range(0, 4000, 97):
        gx[i] = float("nan")  # left out of the pixels, so of the texts too
    return [
        ("kmeans", {"x": xs, "y": ys, "k": 2, "max_iter": 5}, lambda v, lo, s, p: (v - lo) * p / s),
        ("dbscan", {"x": xs[:51000], "y": ys[:51000], "eps": 1e9, "min_samples": 1000000},
         lambda v, lo, s, p: p / s * (v - lo)),
        ("scatter", {"x": gx, "y": gy, "color_groups": ["a", "b", "c"] * 1333 + ["a"]},
         lambda v, lo, s, p: (v - lo) * p / s),
    ]


@pytest.mark.parametrize("name,payload,scale", _canvas_cases(), ids=[c[0] for c in _canvas_cases()])
def test_canvas_cards_carry_each_drawn_points_own_texts(name, payload, scale):
    import base64
    import math
    import struct
    page = call(name, payload)
    packed = script_array(page, "GD")
    ng = len(packed)
    texts = re.findall(r"'([^']*)'", re.search(r"var VS=\[([^\]]*)\]", page).group(1))
    assert len(texts) == 2 * ng
    xs, ys = payload["x"], payload["y"]
    pts = [(x, y) for x, y in zip(xs, ys) if math.isfinite(x) and math.isfinite(y)]
    lo_x, lo_y = min(p[0] for p in pts), min(p[1] for p in pts)
    rx = max(max(p[0] for p in pts) - lo_x, 1e-12)
    ry = max(max(p[1] for p in pts) - lo_y, 1e-12)
    pw, ph = (int(v) for v in re.search(r"pW=(-?\d+),pH=(-?\d+)", page).groups())
    at = {}
    for i, p in enumerate(pts):
        at.setdefault(p, i)
    kept = 0
    for g in range(ng):
        raw = base64.b64decode(packed[g])
        pixels = [struct.unpack_from("<hh", raw, 4 * k) for k in range(len(raw) // 4)]
        gy = texts[g].split(",") if texts[g] else []
        gx = texts[ng + g].split(",") if texts[ng + g] else []
        assert len(gx) == len(gy) == len(pixels), (name, g)
        last = -1
        for k, (tx, ty) in enumerate(zip(gx, gy)):
            p = (float(tx), float(ty))
            # a data point's own value, in input order, on the pixel it was drawn at
            assert p in at and at[p] > last, (name, g, k, tx, ty)
            last = at[p]
            px = math.trunc(min(max(scale(p[0], lo_x, rx, pw), 0), pw - 1))
            py = math.trunc(min(max(ph - scale(p[1], lo_y, ry, ph), 0), ph - 1))
            assert pixels[k] == (px, py), (name, g, k)
        kept += len(pixels)
    assert 0 < kept <= len(pts)
    if name != "scatter":
        assert kept < len(pts)  # thinned


KMEANS_FOUR = {"x": [0, 1, 2, 3], "y": [0, 5, 0, 5]}


# A setting no clustering can use drew an empty page (or every point as
# noise) without a word; each now says why, in the ML request's words, and
# what the chart draws instead. (call, payload, page drawn, the ML request's
# refusal of the same setting or None, the line.)
@pytest.mark.parametrize("name,payload,drawn,ml,line", [
    ("dbscan", TWO, True, None, None),
    *[("dbscan", dict(TWO, eps=eps), False, {"eps": eps}, "korvanth: dbscan chart: {}; no chart is drawn")
      for eps in [math.inf, -math.inf, math.nan, 0, -1]],
    ("dbscan", dict(TWO, eps=math.inf, normalize=True), False, {"eps": math.inf},
     "korvanth: dbscan chart: {}; no chart is drawn"),
    ("dbscan3d", dict(TWO, z=[0] * 6, eps=math.inf), True, {"eps": math.inf},
     "korvanth: dbscan3d chart: {}; every point is drawn as noise"),
    ("kmeans", dict(KMEANS_FOUR, k=4), True, None, None),
    ("kmeans", dict(KMEANS_FOUR, k=10), True, None,
     "korvanth: kmeans chart: k 10 is above the 4 points: there cannot be more clusters than points; "
     "drawn with 4 clusters"),
    ("kmeans", dict(KMEANS_FOUR, k=0), False, {"k": 0}, "korvanth: kmeans chart: {}; no chart is drawn"),
])
def test_a_setting_no_clustering_can_use_is_said(name, payload, drawn, ml, line, capfd):
    capfd.readouterr()
    assert (call(name, payload) != "") == drawn
    said = capfd.readouterr().err.splitlines()
    if ml is not None:
        request = "ml_dbscan_fit_predict" if "eps" in ml else "ml_kmeans_fit_predict"
        line = line.format(json.loads(call(request, dict(ml, data=[[0, 0], [1, 1]])))["error"])
    assert said == ([line] if line else [])
