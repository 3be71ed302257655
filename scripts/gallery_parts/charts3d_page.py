"""Gallery pages of the 3D scatter, line, bar and DBSCAN 3D charts."""
import math


def _spiral(n=240):
    t = [i / n * 6 * math.pi for i in range(n)]
    return ([math.cos(a) * (1 + a / 6) for a in t], [math.sin(a) * (1 + a / 6) for a in t], [a / 3 for a in t])


def _blobs():
    xs, ys, zs = [], [], []
    for k, (cx, cy, cz) in enumerate([(0, 0, 0), (4, 4, 1), (0, 5, 4)]):
        for i in range(60):
            a, b = i * 2.399, i * 0.7 + k
            r = 0.15 * math.sqrt(i)
            xs.append(cx + r * math.cos(a))
            ys.append(cy + r * math.sin(a))
            zs.append(cz + 0.5 * math.sin(b))
    xs += [9, -4, 8]
    ys += [-3, 9, 8]
    zs += [8, -3, -2]
    return xs, ys, zs


BAR = {"labels": ["Q1", "Q2", "Q3", "Q4"], "values": [4, 7, 3, 6],
       "series": [[4, 7, 3, 6], [2, 3, 5, 4], [3, 1, 2, 5]], "series_names": ["North", "South", "West"]}
BAR_VARIANTS = {
    "basic": {}, "horizontal": {}, "grouped": {}, "stacked": {}, "relative": {},
    "grouped_stacked": {"offset_groups": ["a", "b", "a"]}, "marimekko": {"widths": [1, 2, 1.5, 0.8]},
    "pictogram": {"units_per_icon": 1, "max_icons_per_column": 4},
    "multicategory": {"super_categories": ["H1", "H1", "H2", "H2"]},
}


def demos():
    x, y, z = _spiral()
    colours = [i * 3 // len(x) for i in range(len(x))]
    pts = {"title": "Spiral", "x": x, "y": y, "z": z, "x_label": "x", "y_label": "y", "z_label": "height",
           "color_values": colours, "color_labels": ["inner", "middle", "outer"], "background": "#0e1117"}
    out = [
        ("build_scatter3d_chart", "scatter3d", pts),
        ("build_scatter3d_chart", "scatter3d_light", {**pts, "title": "Spiral on white", "background": "#ffffff"}),
        ("build_line3d_chart", "line3d", {**pts, "title": "Spiral path"}),
    ]
    for scene in ["terrain", "tower", "radial", "podium"]:
        out.append(("build_scatter3d_chart", f"scatter3d_{scene}",
                    {**pts, "title": f"Spiral, {scene} scene", "scene": scene}))
    for v, extra in BAR_VARIANTS.items():
        out.append(("build_bar3d_chart", f"bar3d_{v}",
                    {**BAR, **extra, "title": f"Quarterly sales ({v})", "variant": v}))
    for scene in ["terrain", "tower", "radial", "podium"]:
        out.append(("build_bar3d_chart", f"bar3d_{scene}",
                    {**BAR, "title": f"Quarterly sales, {scene} scene", "scene": scene}))
    bx, by, bz = _blobs()
    out.append(("build_dbscan_chart_3d", "dbscan3d", {"title": "Three clusters and noise", "x": bx, "y": by, "z": bz,
                                         "eps": 0.9, "min_samples": 4, "background": "#0e1117"}))
    return out
