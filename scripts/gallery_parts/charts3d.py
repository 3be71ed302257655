"""Gallery pages of the statistical 3D charts: one page per chart."""
import math
import random


def _surface(n=30):
    xs = [i * 6.0 / (n - 1) - 3 for i in range(n)]
    ys = list(xs)
    m = [[math.sin(x) * math.cos(y) + 0.15 * x for x in xs] for y in ys]
    return {"x": xs, "y": ys, "matrix": m}


def _icosahedron():
    t = (1 + 5 ** 0.5) / 2
    v = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
         (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6),
         (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10),
         (8, 6, 7), (9, 8, 1)]
    return {"x": [p[0] for p in v], "y": [p[1] for p in v], "z": [p[2] for p in v],
            "mesh_i": [a for a, _, _ in f], "mesh_j": [b for _, b, _ in f], "mesh_k": [c for _, _, c in f],
            "title": "Icosahedron"}


def _swirl(n=5):
    x, y, z, u, v, w = [], [], [], [], [], []
    for i in range(n):
        for j in range(n):
            for k in range(3):
                px, py, pz = i - (n - 1) / 2, j - (n - 1) / 2, k
                x.append(px); y.append(py); z.append(pz)
                u.append(-py); v.append(px); w.append(0.4)
    return {"x": x, "y": y, "z": z, "u": u, "v": v, "w": w}


def _sphere_field(n=12):
    g = [i * 2.0 / (n - 1) - 1 for i in range(n)]
    field = [gx * gx + gy * gy * 1.4 + gz * gz for gz in g for gy in g for gx in g]
    return {"x": g, "y": g, "z": g, "field": field, "iso_level": 0.6, "title": "Ellipsoid at level 0.6"}


def demos():
    rnd = random.Random(7)
    groups = ["north", "south", "east", "west"]
    vals, cats = [], []
    for gi, g in enumerate(groups):
        for _ in range(60):
            vals.append(rnd.gauss(gi * 1.5, 0.6 + 0.2 * gi))
            cats.append(g)
    voxels = {"x": [], "y": [], "z": []}
    for i in range(4):
        for j in range(4):
            for k in range(4 - max(i, j)):
                voxels["x"].append(i); voxels["y"].append(j); voxels["z"].append(k)
    bubbles = {"x": [rnd.uniform(0, 10) for _ in range(40)], "y": [rnd.uniform(0, 10) for _ in range(40)],
               "z": [rnd.uniform(0, 10) for _ in range(40)], "sizes": [rnd.uniform(1, 50) for _ in range(40)],
               "color_values": [i % 4 for i in range(40)], "color_labels": ["A", "B", "C", "D"]}
    price, ohlc = 100.0, {"labels": [], "open": [], "high": [], "low": [], "close": []}
    for d in range(20):
        o = price
        c = o + rnd.uniform(-3, 3)
        ohlc["labels"].append("day %d" % (d + 1))
        ohlc["open"].append(round(o, 2)); ohlc["close"].append(round(c, 2))
        ohlc["high"].append(round(max(o, c) + rnd.uniform(0, 2), 2))
        ohlc["low"].append(round(min(o, c) - rnd.uniform(0, 2), 2))
        price = c
    return [
        ("build_surface3d_chart", "charts3d_surface", dict(_surface(), title="Surface", z_label="height")),
        ("build_wireframe3d_chart", "charts3d_wireframe", dict(_surface(20), title="Wireframe")),
        ("build_mesh3d_chart", "charts3d_mesh", _icosahedron()),
        ("build_cone_chart", "charts3d_cone", dict(_swirl(), title="Cones of a swirl", cone_size=0.6)),
        ("build_voxels_chart", "charts3d_voxels", dict(voxels, title="Voxel steps", voxel_size=0.9)),
        ("build_streamtube_chart", "charts3d_streamtube", dict(_swirl(4), title="Stream tubes", n_steps=24)),
        ("build_isosurface_chart", "charts3d_isosurface", _sphere_field()),
        ("build_kde3d_chart", "charts3d_kde", {"values": vals, "categories": cats, "title": "Density by region",
                                   "x_label": "value"}),
        ("build_ridgeline3d_chart", "charts3d_ridgeline", {"values": vals, "labels": cats, "title": "Ridgeline"}),
        ("build_violin3d_chart", "charts3d_violin", {"values": vals, "categories": cats, "title": "Violins"}),
        ("build_heatmap3d_chart", "charts3d_heatmap", {"matrix": [[math.sin(r / 2) * math.cos(c / 3) * 10 + 10 for c in range(8)]
                                                      for r in range(6)],
                                           "categories": ["r%d" % r for r in range(6)],
                                           "x_labels": ["c%d" % c for c in range(8)], "title": "Heatmap"}),
        ("build_radar3d_chart", "charts3d_radar", {"axes": ["speed", "power", "range", "comfort", "price"],
                                       "series": [[8, 6, 7, 5, 4], [5, 9, 4, 7, 6], [6, 5, 9, 6, 8]],
                                       "series_names": ["alpha", "beta", "gamma"], "ring_gap": 0.6,
                                       "title": "Radar layers"}),
        ("build_bubble3d_chart", "charts3d_bubble", dict(bubbles, title="Bubbles")),
        ("build_dumbbell3d_chart", "charts3d_dumbbell", {"labels": ["Paris", "Lyon", "Lille", "Nice", "Brest"],
                                             "start": [52, 40, 35, 61, 30], "end": [68, 47, 33, 70, 41],
                                             "series_name_start": "2015", "series_name_end": "2025",
                                             "title": "Dumbbells"}),
        ("build_lollipop3d_chart", "charts3d_lollipop", {"x": [rnd.uniform(0, 5) for _ in range(25)],
                                             "y": [rnd.uniform(0, 5) for _ in range(25)],
                                             "z": [rnd.uniform(1, 9) for _ in range(25)], "title": "Lollipops"}),
        ("build_sunburst3d_chart", "charts3d_sunburst", {"labels": ["Europe", "Asia", "France", "Spain", "Japan", "India",
                                                        "Paris", "Lyon"],
                                             "parents": ["", "", "Europe", "Europe", "Asia", "Asia", "France",
                                                         "France"],
                                             "values": [40, 60, 25, 15, 30, 30, 15, 10], "title": "Sunburst"}),
        ("build_pie3d_chart", "charts3d_pie", {"labels": ["rent", "food", "travel", "books", "other"],
                                   "values": [35, 25, 15, 10, 15], "sort_order": "desc", "title": "Pie"}),
        ("build_funnel3d_chart", "charts3d_funnel", {"labels": ["visits", "sign-ups", "trials", "orders"],
                                         "values": [1000, 420, 180, 75], "title": "Funnel"}),
        ("build_candlestick3d_chart", "charts3d_candlestick", dict(ohlc, title="Candles")),
        ("build_stacked_bar3d_chart", "charts3d_stacked_bar", {"labels": ["Q1", "Q2", "Q3", "Q4"],
                                                   "series": [[3, 4, 5, 6], [2, 2, 3, 3], [1, 2, 1, 2]],
                                                   "series_names": ["north", "south", "east"],
                                                   "title": "Stacked bars"}),
    ]
