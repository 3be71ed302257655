"""Renders every registered chart call, and every variant of each family, into
one folder with an index page."""
import html
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import korvanth

LABELS = ["North", "South", "East", "West", "Central", "Coast"]
VALUES = [42.0, 31.5, -12.0, 27.25, 18.0, 36.0]
SERIES = [[12, 18, 9, 22, 15, 11], [8, 11, 14, 6, 12, 9], [5, 7, 4, 9, 6, 8]]
NAMES = ["2024", "2025", "2026"]

BAR_VARIANTS = ["basic", "horizontal", "grouped", "stacked", "relative", "grouped_stacked", "marimekko",
                "pictogram", "multicategory", "circular", "circular_grouped", "population_pyramid", "diverging",
                "distribution"]


def bar_payload(variant):
    p = {"title": f"Bar chart: {variant}", "labels": LABELS, "values": VALUES, "variant": variant,
         "x_label": "Region", "y_label": "Sales"}
    if variant == "circular_grouped":
        p["values"] = [abs(v) for v in VALUES]
        p["color_groups"] = ["A", "A", "B", "B", "C", "C"]
    if variant in ("grouped", "stacked", "relative", "grouped_stacked", "marimekko",
                   "population_pyramid", "multicategory", "distribution"):
        p["series"] = SERIES
        p["series_names"] = NAMES
        p.pop("values")
    if variant == "distribution":
        p["labels"] = LABELS[:len(SERIES)]  # one label a list of values
    if variant == "population_pyramid":
        p["series"] = SERIES[:2]
        p["series_names"] = ["Men", "Women"]
    return p


BULLET_VARIANTS = ["basic", "stacked", "thermo", "segmented", "minimal", "dot", "progress", "compare"]


def bullet_payload(variant):
    return {"title": f"Bullet chart: {variant}", "labels": ["Revenue", "Profit", "Orders", "Satisfaction"],
            "values": [270.0, 22.5, 1450.0, 4.1], "targets": [250.0, 27.0, 1600.0, 4.5],
            "max_vals": [300.0, 30.0, 2000.0, 5.0], "ranges": [200.0, 20.0, 1200.0, 3.5],
            "comparisons": [240.0, 24.0, 1300.0, 3.9], "show_text": True, "variant": variant}


GAUGE_VARIANTS = ["basic", "radial", "arc270", "sleek", "tick", "segmented", "glow", "concentric", "sparkline"]


def gauge_payload(variant):
    return {"title": f"Gauge: {variant}", "value": 72.5, "label": "CPU load", "comparison": 80,
            "variant": variant, "history": [58, 61, 57, 66, 70, 68, 72.5], "base_style": "radial"}


KDE_VARIANTS = ["basic", "outline", "stepped", "rug", "histogram", "normalized", "cumulative", "contour",
                "levels", "stack", "fill"]


def kde_payload(variant):
    xs = [math.sin(i * 1.7) * 3 + (i % 3) * 2.5 for i in range(90)]
    ys = [math.cos(i * 0.9) * 2 + x * 0.4 for i, x in enumerate(xs)]
    return {"title": f"Density chart: {variant}", "x": xs, "y": ys, "categories": ["A", "B", "C"] * 30,
            "variant": variant, "x_label": "Value"}


RADAR_VARIANTS = ["basic", "lines", "filled", "markers", "dashed", "stacked", "polar_bar", "band"]


def radar_payload(variant):
    return {"title": f"Radar chart: {variant}", "axes": ["Speed", "Power", "Range", "Cost", "Style"],
            "series": [[55, 45, 50, 25, 50], [80, 70, 75, 45, 78], [30, 60, 35, 50, 40], [50, 85, 55, 70, 65]],
            "series_names": ["A low", "A high", "B low", "B high"], "variant": variant}


LOLLIPOP_VARIANTS = ["basic", "cleveland", "diverging", "circular", "office", "conditional_color", "trend", "custom"]


def lollipop_payload(variant):
    p = {"title": f"Lollipop chart: {variant}", "labels": LABELS, "values": VALUES, "variant": variant,
         "y_label": "Value", "show_values": True, "palette": [0x636EFA, 0xEF553B, 0x00CC96]}
    if variant == "office":
        p["color_groups"] = ["S1", "S1", "S2", "S2", "S2", "S3"]
    return p


BOX_VARIANTS = ["basic", "horizontal", "notched", "grouped", "points", "outliers", "strip", "swarm", "violin",
                "letter_value"]
BOX_SERIES = [[12, 15, 14, 18, 21, 17, 16, 19, 13], [22, 25, 19, 28, 24, 27, 23, 26, 21],
              [9, 11, 8, 14, 10, 12, 13, 7, 11]]


def box_payload(variant):
    series = [list(s) for s in BOX_SERIES]
    p = {"title": f"Box plot: {variant}", "labels": ["A", "B", "C"], "series": series, "variant": variant,
         "x_label": "Group", "y_label": "Value"}
    if variant == "outliers":
        for s, extreme in zip(series, (48, -6, 35)):
            s.append(extreme)
        p["show_text"] = True
    if variant == "grouped":
        p["series_names"] = NAMES
    if variant == "horizontal":
        p["x_label"], p["y_label"] = "Value", "Group"  # the value axis runs across
    return p


DUMBBELL_VARIANTS = ["basic", "arrow", "delta", "barbell", "glow", "dotted", "ranked"]


def dumbbell_payload(variant):
    return {"title": f"Dumbbell chart: {variant}", "labels": LABELS, "start": [32.0, 41.5, 18.0, 27.0, 22.5, 35.0],
            "end": [48.0, 37.0, 29.5, 44.0, 22.5, 51.0], "series_name_start": "2020",
            "series_name_end": "2025", "x_label": "Share (%)", "show_text": True, "variant": variant}


PULSE_VARIANTS = ["radial", "wave", "dot", "filled", "outlined"]


def pulse_payload(variant):
    return {"title": f"Pulse chart: {variant}", "variant": variant,
            "labels": ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"], "values": [12, 19, 7, 15, 22, 9, 14]}


ORBITA_VARIANTS = ["classic", "bubble", "trail", "glow", "minimal", "delta"]


def orbita_payload(variant):
    return {"title": f"Orbita chart: {variant}", "variant": variant, "series_names": ["2022", "2023", "2024"],
            "labels": ["North", "East", "South", "West", "Centre"],
            "matrix": [[4, 7, 3, 5, 6], [5, 6, 4, 7, 6], [7, 6, 5, 6, 8]]}

WATERFALL_VARIANTS = ["basic", "stepped", "lollipop", "arrowed", "delta", "horizontal", "trend"]


def waterfall_payload(variant):
    return {"title": f"Waterfall: {variant}", "labels": ["Revenue", "Services", "Costs", "Tax", "Net profit"],
            "values": [420.0, 135.0, -260.0, -48.0, 0.0], "show_text": True, "variant": variant}


DENDROGRAM_VARIANTS = ["vertical", "horizontal", "radial", "compact", "elegant", "triangular"]


def dendrogram_payload(variant):
    return {"title": f"Dendrogram: {variant}", "variant": variant, "k": 3,
            "labels": ["Oslo", "Bergen", "Lisbon", "Porto", "Madrid", "Seville", "Rome", "Milan"],
            "matrix": [[60, 11], [60, 5], [39, -9], [41, -8], [40, -4], [37, -6], [42, 12], [45, 9]]}


CIRCLE_PACK_VARIANTS = ["basic", "flat", "outlined", "bubble", "leaf_focus"]


def circle_pack_payload(variant):
    return {"title": f"Circle pack: {variant}",
            "labels": ["World", "Europe", "Asia", "France", "Spain", "Japan", "India", "China"],
            "parents": ["", "World", "World", "Europe", "Europe", "Asia", "Asia", "Asia"],
            "values": [0, 0, 0, 68, 48, 125, 140, 141], "show_text": True, "variant": variant}


ICICLE_VARIANTS = ["basic", "gapped", "horizontal", "radial", "rank"]


def icicle_payload(variant):
    return {"title": f"Icicle: {variant}", "variant": variant,
            "labels": ["Company", "Sales", "Tech", "Ops", "EMEA", "Americas", "Web", "Apps", "Data", "Logistics"],
            "parents": ["", "Company", "Company", "Company", "Sales", "Sales", "Tech", "Tech", "Tech", "Ops"],
            "values": [0, 0, 0, 0, 14, 11, 9, 7, 5, 6]}


TREEMAP_VARIANTS = ["basic", "flat", "outlined", "gapped", "nested", "heat", "mono", "trend"]


def treemap_payload(variant):
    return {"title": f"Treemap: {variant}", "variant": variant, "show_text": True,
            "labels": ["Laptops", "Phones", "Tablets", "Shirts", "Shoes", "Coffee", "Tea", "Juice"],
            "values": [42.0, 35.0, 12.0, 18.0, 14.0, 16.0, 7.0, 5.0],
            "parents": ["Tech", "Tech", "Tech", "Apparel", "Apparel", "Drinks", "Drinks", "Drinks"],
            "comparisons": [38.0, 37.0, 10.0, 15.0, 14.5, 12.0, 8.0, 5.0]}

LINE_VARIANTS = ["basic", "multi", "stepped", "spline", "filled", "sparkline", "dashed", "connected_scatter",
                 "gapped", "band"]
LINE_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def line_payload(variant):
    base = {"title": f"Line: {variant}", "variant": variant, "x_label": "Month", "y_label": "Units"}
    if variant in ("basic", "stepped", "spline"):
        return dict(base, labels=LINE_MONTHS, values=[12, 15, 11, 18, 24, 22, 27, 25, 30, 28, 33, 36],
                    show_points=True)
    if variant == "band":
        return dict(base, x_labels=LINE_MONTHS[:7], series=[[10, 12, 11, 14, 16, 15, 18], [18, 22, 21, 26, 29, 28, 32],
                                                            [4, 5, 7, 6, 8, 9, 8], [9, 11, 12, 12, 15, 14, 16]],
                    series_names=["Forecast low", "Forecast high", "Cost low", "Cost high"], legend_position="left",
                    hover_json=json.dumps([{"title": f"Forecast {m}", "kv": [["band", "Forecast"]]}
                                           for m in LINE_MONTHS[:7]]))
    series = [[12, 15, 11, 18, 24, 22, 27, 25, 30, 28, 33, 36], [8, 9, 14, 12, 10, 15, 17, 19, 16, 21, 20, 24],
              [3, 5, 4, 8, 7, 9, 12, 11, 14, 13, 15, 18]]
    if variant == "gapped":
        series = [[12, 15, 11, 40, 44, 41, 43, 10, 12, 11, 13, 12], [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]]
        base["gap_threshold"] = 20
        base["show_points"] = True
    out = dict(base, x_labels=LINE_MONTHS, series=series, series_names=["North", "South", "West"][:len(series)],
               legend_position="left")
    if variant == "filled":
        out["stack_fill"] = True
    if variant == "multi":
        out["show_points"] = True
        out["hover_json"] = json.dumps([{"title": f"{n} {m}", "kv": [["v", str(v)]]}
                                        for n, row in zip(["North", "South", "West"], series)
                                        for m, v in zip(LINE_MONTHS, row)])
    return out


AREA_VARIANTS = ["basic", "stacked", "percent", "spline", "step", "gradient", "ribbon", "wave"]


def area_payload(variant):
    series = [[12, 15, 11, 18, 24, 22, 27, 25], [8, 9, 14, 12, 10, 15, 17, 19], [3, 5, 4, 8, 7, 9, 12, 11]]
    if variant == "wave":
        series = [[5, -3, 6, -4, 7, -2, 5, -6], [3, 4, -2, 5, -3, 4, -1, 3], [-2, 3, 2, -3, 4, -2, 3, 2]]
    return {"title": f"Area: {variant}", "variant": variant, "x_labels": LINE_MONTHS[:8], "series": series,
            "series_names": ["North", "South", "West"], "x_label": "Month", "y_label": "Units",
            "legend_position": "right"}


SLOPE_VARIANTS = ["basic", "monochrome", "highlighted", "bumps", "curved", "thick", "diverging", "stepped"]


def slope_payload(variant):
    return {"title": f"Slope: {variant}", "variant": variant,
            "labels": ["Oslo", "Lyon", "Porto", "Graz", "Turku", "Gent"],
            "left": [42, 35, 28, 22, 18, 30], "right": [38, 41, 36, 15, 24, 30],
            "left_label": "2023", "right_label": "2024"}


def line_demos():
    out = [("build_line", f"line_{v}", line_payload(v)) for v in LINE_VARIANTS]
    out += [("build_line", "line_canvas_long", {"title": "Line: 20,000 points on a canvas", "x_label": "Sample",
                                                "values": [math.sin(i / 300.0) * 40 + math.sin(i / 17.0) * 4
                                                           for i in range(20000)]}),
            ("build_line", "line_decimated", {"title": "Line: 20,000 points thinned to 400", "max_points": 400,
                                              "labels": [str(i) for i in range(20000)],
                                              "values": [math.sin(i / 300.0) * 40 + 50 for i in range(20000)]})]
    out += [("build_line_chart", "line_chart_default", {"title": "Default line chart", "labels": LINE_MONTHS,
                                                        "values": [12, 15, 11, 18, 24, 22, 27, 25, 30, 28, 33, 36]})]
    out += [("build_multiline_chart", "multiline", dict(line_payload("multi"), title="Multi-line chart"))]
    out += [("build_area_chart", f"area_{v}", area_payload(v)) for v in AREA_VARIANTS]
    out += [("build_slope", f"slope_{v}", slope_payload(v)) for v in SLOPE_VARIANTS]
    return out
SCATTER_VARIANTS = ["basic", "categorical", "symbols", "labeled", "regression", "residual", "dual_style",
                    "continuous_hue", "facet", "sized", "wide_form", "rug"]
SCATTER_X = [1.2, 2.0, 2.9, 3.6, 4.8, 5.1, 6.3, 7.0, 7.7, 8.9, 9.4, 10.6]
SCATTER_Y = [2.1, 4.8, 3.2, 7.9, 6.6, 9.3, 6.1, 11.2, 9.0, 13.4, 12.1, 15.0]


def scatter_payload(variant):
    p = {"title": f"Scatter: {variant}", "variant": variant, "x": SCATTER_X, "y": SCATTER_Y,
         "x_label": "Spend (k)", "y_label": "Return (k)", "gridlines": True}
    if variant in ("categorical", "symbols", "dual_style", "facet", "labeled"):
        p["categories"] = ["Lunch", "Dinner", "Brunch"] * 4
    if variant == "dual_style":
        p["categories2"] = ["Thur", "Fri", "Sat", "Sun"] * 3
    if variant == "labeled":
        p["labels"] = ["Ana", "Ben", "Cid", "Dee", "Eli", "Fay", "Gus", "Hal", "Ivy", "Jo", "Kai", "Lu"]
    if variant in ("continuous_hue", "sized"):
        p["color_values"] = [12, 18, 9, 27, 22, 31, 15, 38, 24, 45, 33, 50]
    if variant == "wide_form":
        p["series"] = [SCATTER_Y, [v * 0.6 + 2 for v in SCATTER_Y], [15 - v * 0.5 for v in SCATTER_Y]]
        p["series_names"] = ["North", "South", "West"]
    return p


TERNARY_VARIANTS = ["basic", "bubble", "labeled"]


def ternary_payload(variant):
    return {"title": f"Ternary: {variant}", "variant": variant, "x": [0.7, 0.2, 0.1, 0.4, 0.33, 0.55, 0.15],
            "y": [0.2, 0.6, 0.1, 0.3, 0.33, 0.15, 0.25], "z": [0.1, 0.2, 0.8, 0.3, 0.34, 0.3, 0.6],
            "color_values": [5, 20, 45, 12, 30, 8, 25], "x_label": "Sand", "y_label": "Silt", "z_label": "Clay",
            "labels": ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"]}


def blobs(n, centres, spread, seed=7):
    import random
    rnd = random.Random(seed)
    xs, ys = [], []
    for i in range(n):
        cx, cy = centres[i % len(centres)]
        xs.append(cx + rnd.gauss(0, spread))
        ys.append(cy + rnd.gauss(0, spread))
    return xs, ys


def cluster_demos():
    bx, by = blobs(900, [(0, 0), (6, 2), (3, 7)], 1.0)
    gx, gy = blobs(6000, [(0, 0), (8, 0), (4, 6)], 1.4, seed=3)
    return [
        ("build_scatter_chart", "scatter_default", {"title": "Default scatter", "x": SCATTER_X, "y": SCATTER_Y,
                                                    "labels": [str(i) for i in range(12)], "show_regression": True,
                                                    "color_groups": ["a", "b"] * 6, "gridlines": True}),
        ("build_scatter_chart", "scatter_canvas", {"title": "Large scatter (canvas)", "x": gx, "y": gy,
                                                   "color_groups": ["g%d" % (i % 3) for i in range(6000)],
                                                   "show_regression": True}),
        ("build_dbscan_chart", "dbscan_chart", {"title": "DBSCAN", "x": bx, "y": by, "eps": 0.6, "min_samples": 6}),
        ("build_kmeans_chart", "kmeans_chart", {"title": "k-means", "x": bx, "y": by, "k": 3}),
    ]


PIE_VARIANTS = ["basic", "donut", "exploded", "subplots", "proportional", "semi", "kpi", "nested", "pattern",
                "nightingale", "waffle"]


def pie_payload(variant):
    # The sector pies are styled for a dark page; the waffle and the polar
    # pie for a light one.
    bg = {} if variant in ("waffle", "nightingale") else {"background": "#0f172a"}
    return {**bg, "title": f"Pie: {variant}", "variant": variant, "legend_position": "right",
            "labels": ["Search", "Social", "Email", "Direct", "Referral"],
            "values": [38.0, 24.0, 17.0, 13.0, 8.0],
            "series": [[38.0, 24.0, 17.0, 13.0, 8.0], [20.0, 30.0, 10.0, 25.0, 15.0], [5.0, 8.0, 3.0, 6.0, 2.0]],
            "subplot_titles": ["2022", "2023", "2024"],
            "secondary_values": [60.0, 40.0], "secondary_labels": ["Paid", "Organic"],
            "center_text": "1.2M" if variant == "nested" else "", "center_subtext": "visits",
            "pattern": "diagonal" if variant == "pattern" else "", "labeled": variant == "exploded"}


FUNNEL_VARIANTS = ["basic", "stepped", "rounded", "chevron", "pyramid", "inverted", "conversion", "compare",
                   "grouped"]


def funnel_payload(variant):
    p = {"title": f"Funnel: {variant}", "variant": variant,
         "labels": ["Visits", "Sign-ups", "Trials", "Orders", "Renewals"],
         "values": [12000.0, 5400.0, 2300.0, 950.0, 410.0]}
    if variant in ("compare", "grouped"):
        p["series"] = [[12000.0, 5400.0, 2300.0, 950.0, 410.0], [8000.0, 4400.0, 2600.0, 1200.0, 700.0]]
        p["series_names"] = ["Web", "Mobile"]
        p["category_series"] = [p["labels"], p["labels"]]
    return p

HIST_VARIANTS = ["basic", "horizontal", "normalized", "cumulative", "stacked", "overlay", "step"]
# A fixed sample: two bumps, so the shapes read at a glance.
HIST_VALUES = [round(50 + 12 * math.sin(i * 1.7) * math.cos(i * 0.31) + (i % 7) * 2.5, 2) for i in range(120)]


def histogram_payload(variant):
    p = {"title": f"Histogram: {variant}", "values": HIST_VALUES, "variant": variant, "x_label": "Value",
         "y_label": "Count", "show_counts": True}
    if variant == "stacked":
        p["color_groups"] = [["North", "South", "East"][i % 3] for i in range(len(HIST_VALUES))]
    if variant == "overlay":
        p["overlay"] = [v + 9 for v in HIST_VALUES[::2]]
        p["series_names"] = ["Before", "After"]
    return p


EVENTPLOT_VARIANTS = ["basic", "density", "connected"]


def eventplot_payload(variant):
    xs = [round((i * 37 % 101) / 10.0 + (i % 4) * 1.5, 2) for i in range(60)]
    cats = [["Neuron A", "Neuron B", "Neuron C", "Neuron D"][i % 4] for i in range(60)]
    return {"title": f"Eventplot: {variant}", "x_values": xs, "categories": cats, "variant": variant,
            "x_label": "Time (s)"}


RIDGELINE_VARIANTS = ["basic", "lines", "quartiles", "mean", "rug", "heatmap", "spaced"]


def ridgeline_payload(variant):
    cats, vals = [], []
    for k, name in enumerate(["January", "February", "March", "April", "May"]):
        for i in range(50):
            cats.append(name)
            vals.append(round(5 + 4 * k + 3 * math.sin(i * 0.9 + k) + (i % 5) * 0.8, 2))
    return {"title": f"Ridgeline: {variant}", "values": vals, "categories": cats, "variant": variant,
            "x_label": "Temperature"}


VIOLIN_VARIANTS = ["basic", "box", "quartile", "mean", "points", "strip", "horizontal", "split", "half"]


def violin_payload(variant):
    labels, vals = [], []
    for k, name in enumerate(["Alpha", "Beta", "Gamma", "Delta"]):
        for i in range(40):
            labels.append(name)
            vals.append(round(20 + 6 * k + 5 * math.sin(i * 1.3 + k) * math.cos(i * 0.2), 2))
    return {"title": f"Violin: {variant}", "labels": labels, "values": vals, "variant": variant,
            "x_label": "Group", "y_label": "Score"}
BUBBLE_VARIANTS = ["basic", "categorical", "labeled", "outlined", "negative", "split"]


def bubble_payload(variant):
    p = {"title": f"Bubble chart: {variant}", "x": [1, 2, 3, 4, 5, 6, 7], "y": [3, 5, 2, 7, 6, 8, 4],
         "sizes": [20, 40, 15, 55, 30, 45, 25], "labels": list("ABCDEFG"), "variant": variant,
         "x_label": "Price", "y_label": "Score",
         "hover_json": json.dumps([{"title": f"Point {c}", "kv": [["size", str(s)]]}
                                   for c, s in zip("ABCDEFG", [20, 40, 15, 55, 30, 45, 25])])}
    if variant in ("categorical", "labeled", "outlined"):
        p["categories"] = ["X", "Y", "X", "Y", "Z", "X", "Z"]
    if variant == "negative":
        p["sizes"] = [20, -40, 15, -55, 30, -45, 25]
    if variant == "split":
        towns = ["Cherbourg", "Queenstown", "Southampton"]
        p = {"title": "Survival by Embarkation Town and Class", "variant": "split",
             "x_categories": [t for t in towns for _ in range(6)],
             "y_categories": [c for _ in towns for c in ["First", "First", "Second", "Second", "Third", "Third"]],
             "categories": ["yes", "no"] * 9,
             "sizes": [42, 26, 7, 8, 15, 41, 1, 1, 2, 2, 24, 55, 74, 53, 76, 88, 67, 286],
             "hover_json": json.dumps([{"title": f"cell {i}", "kv": [["n", str(i)]]} for i in range(18)])}
    return p


HEXBIN_VARIANTS = ["basic", "outlined", "spaced", "highlight", "mincnt", "nested", "log_counts", "weighted",
                   "dotted", "marginals"]


def hexbin_payload(variant):
    n = 3000
    xs = [math.sin(i * 0.61) * (1 + (i % 13) / 6.0) + math.cos(i * 0.07) for i in range(n)]
    ys = [math.cos(i * 0.43) * (1 + (i % 11) / 8.0) + xs[i] * 0.4 for i in range(n)]
    return {"title": f"Hexbin chart: {variant}", "x": xs, "y": ys, "values": [abs(x * y) for x, y in zip(xs, ys)],
            "variant": variant, "x_label": "x", "y_label": "y", "bins": 24, "min_count": 4,
            "hover_json": json.dumps([{"title": f"Cell {i}", "kv": [["cell", str(i)]]} for i in range(600)])}


SPLOM_VARIANTS = ["basic", "correlation", "density", "regression"]


def splom_payload(variant):
    rows = [[80, 65, 70], [60, 80, 55], [40, 70, 90], [90, 40, 60], [55, 85, 45], [70, 55, 80]]
    if variant == "density":
        rows += [[75, 60, 65], [62, 72, 58], [48, 66, 84], [88, 45, 62]]
    return {"title": f"Scatter matrix: {variant}", "axes": ["Speed", "Power", "Range"], "series": rows,
            "variant": variant,
            "hover_json": json.dumps([{"title": f"Panel {i}", "kv": [["panel", str(i)]]} for i in range(9)])}


HEATMAP_VARIANTS = ["basic", "annotated", "categorical", "unequal", "log", "discrete", "correlation", "density",
                    "contour", "temporal", "cluster", "bubble", "marginal", "confusion", "pivot", "polar"]


def heatmap_payload(variant):
    rows = ["North", "South", "East", "West", "Central", "Coast"]
    cols = ["0h", "3h", "6h", "9h", "12h", "15h", "18h", "21h"]
    vals = [round(150 + 120 * math.sin(r * 0.9 + c * 0.7) + 15 * c - 8 * r, 1)
            for r in range(len(rows)) for c in range(len(cols))]
    if variant == "categorical":
        vals = [float((r + c) % 4) for r in range(len(rows)) for c in range(len(cols))]
    if variant == "correlation":
        vals = [round(math.cos((r - c) * 0.5), 2) for r in range(len(rows)) for c in range(len(cols))]
    if variant == "log":  # a log scale takes positive values
        vals = [round(v + 50, 1) for v in vals]
    return {"title": f"Heatmap: {variant}", "labels": rows, "col_labels": cols, "values": vals,
            "variant": variant,
            "hover_json": json.dumps([{"title": f"{rows[i // 8]} {cols[i % 8]}", "kv": [["value", str(v)]]}
                                      for i, v in enumerate(vals)])}


CORRELOGRAM_VARIANTS = ["circle", "heatmap", "text", "ellipse", "mixed", "pie_square", "circle_legend"]


def correlogram_payload(variant):
    names = ["Speed", "Power", "Range", "Weight", "Price"]
    m = [[round(math.cos((i - j) * 0.7) * (1 if (i + j) % 3 else -1), 2) if i != j else 1.0 for j in range(5)]
         for i in range(5)]
    for i in range(5):
        for j in range(i):
            m[i][j] = m[j][i]
    return {"title": f"Correlogram: {variant}", "labels": names, "matrix": m, "variant": variant,
            "hover_json": json.dumps([{"title": f"{names[k // 5]} / {names[k % 5]}",
                                       "kv": [["r", str(m[k // 5][k % 5])]]} for k in range(25)])}

SUNBURST_VARIANTS = ["basic", "donut", "outlined", "gapped", "depth_fade", "mono", "zoomable"]


def sunburst_payload(variant):
    return {"title": f"Sunburst: {variant}", "variant": variant,
            "labels": ["Company", "Sales", "Tech", "Ops", "EMEA", "Americas", "Web", "Apps", "Data", "Logistics",
                       "Paris", "Berlin"],
            "parents": ["", "Company", "Company", "Company", "Sales", "Sales", "Tech", "Tech", "Tech", "Ops",
                        "EMEA", "EMEA"],
            "values": [0, 0, 0, 0, 14, 11, 9, 7, 5, 6, 8, 6]}

SANKEY_VARIANTS = ["basic", "gapped", "ribbon", "minimal", "sorted"]


def sankey_payload(variant):
    return {"title": f"Sankey: {variant}", "variant": variant,
            "labels": ["Solar", "Wind", "Gas", "Grid", "Storage", "Homes", "Industry", "Losses"],
            "edges_i": [0, 1, 2, 0, 3, 3, 4, 3], "edges_j": [3, 3, 3, 4, 5, 6, 5, 7],
            "edges_w": [30, 25, 40, 10, 45, 38, 8, 12]}

CHORD_VARIANTS = ["basic", "ribbon", "arc", "mono", "directed"]


def chord_payload(variant):
    return {"title": f"Chord: {variant}", "variant": variant,
            "labels": ["North", "South", "East", "West", "Centre"],
            "matrix": [[0, 15, 3, 6, 4], [4, 0, 9, 2, 7], [8, 5, 0, 11, 3], [7, 3, 4, 0, 9], [2, 6, 5, 8, 0]]}

ARC_VARIANTS = ["basic", "bilateral", "weighted", "minimal", "directed"]


def arc_payload(variant):
    return {"title": f"Arc diagram: {variant}", "variant": variant,
            "labels": ["parse", "lex", "ast", "types", "ir", "opt", "emit"],
            "edges_i": [0, 0, 1, 2, 2, 3, 4, 4, 5], "edges_j": [1, 2, 2, 3, 4, 4, 5, 6, 6],
            "edges_w": [3, 5, 2, 4, 6, 1, 3, 2, 5]}

HIVE_VARIANTS = ["basic", "curved", "weighted", "minimal", "directed"]


def hive_payload(variant):
    return {"title": f"Hive plot: {variant}", "variant": variant, "axes": ["Biology", "Chemistry", "Physics"],
            "labels": [f"n{i}" for i in range(9)],
            "categories": ["Biology", "Biology", "Biology", "Chemistry", "Chemistry", "Chemistry",
                           "Physics", "Physics", "Physics"],
            "values": [0.2, 0.5, 0.9, 0.3, 0.6, 0.8, 0.25, 0.55, 0.95],
            "edges_i": [0, 1, 2, 3, 4, 5, 6, 7, 0, 2], "edges_j": [3, 4, 6, 7, 8, 6, 1, 2, 8, 5],
            "edges_w": [1, 2, 1.5, 0.8, 3, 1, 2, 1, 2.5, 1]}

VENN_VARIANTS = ["basic", "euler", "filled", "minimal", "exclusive"]


def venn_payload(variant):
    return {"title": f"Venn: {variant}", "variant": variant, "labels": ["Python", "C++", "Rust"],
            "values": [40, 30, 20]}

PARCATS_VARIANTS = ["basic", "highlight"]


def parcats_payload(variant):
    rows = [["Male", "No", "3rd"], ["Female", "Yes", "1st"], ["Male", "No", "2nd"], ["Female", "Yes", "1st"],
            ["Male", "Yes", "1st"], ["Female", "No", "3rd"], ["Male", "No", "3rd"], ["Female", "Yes", "2nd"]]
    return {"title": f"Parallel categories: {variant}", "variant": variant,
            "axes": ["gender", "survived", "class"], "category_series": rows}

PARALLEL_VARIANTS = ["basic", "smooth", "categorical", "highlight", "density", "arc", "ribbon"]


def parallel_payload(variant):
    return {"title": f"Parallel coordinates: {variant}", "variant": variant,
            "axes": ["Speed", "Power", "Range", "Cost", "Weight"],
            "series": [[80, 65, 70, 40, 30], [60, 80, 55, 60, 45], [40, 70, 90, 75, 60], [70, 50, 60, 30, 80],
                       [55, 90, 40, 65, 50]],
            "series_names": ["Alpha", "Beta", "Gamma", "Delta", "Epsilon"], "category_indices": [0, 1, 0, 2, 1],
            "highlight_index": 2}

PLOT_WEB_VARIANTS = ["scatter", "radial"]


def plot_web_payload(variant):
    return {"title": f"Web chart: {variant}", "variant": variant,
            "labels": ["api", "auth", "db", "cache", "queue", "search", "billing", "mail"],
            "categories": ["core", "core", "data", "data", "data", "edge", "edge", "edge"],
            "x": [120, 300, 45, 800, 260, 90, 500, 30], "y": [3.2, 7.5, 5.1, 2.4, 8.8, 6.0, 4.4, 1.9],
            "sizes": [10, 40, 25, 60, 15, 30, 50, 5], "x_label": "Latency (ms)", "y_label": "Load",
            "z_label": "Calls"}
CANDLE_VARIANTS = ["basic", "hollow", "ohlc", "heikin", "outlined", "line", "mountain", "range", "volume"]


def candle_payload(variant):
    opens, highs, lows, closes, volumes = [], [], [], [], []
    price = 100.0
    for i in range(40):
        o = price
        c = o + math.sin(i * 0.7) * 3 + math.cos(i * 0.23) * 1.5
        opens.append(round(o, 2))
        closes.append(round(c, 2))
        highs.append(round(max(o, c) + 1.2 + (i % 3) * 0.4, 2))
        lows.append(round(min(o, c) - 1.1 - (i % 4) * 0.3, 2))
        volumes.append(1000 + (i * 37) % 500 + abs(c - o) * 200)
        price = c
    return {"title": f"Candlesticks: {variant}", "variant": variant, "labels": [f"D{i + 1}" for i in range(40)],
            "open": opens, "high": highs, "low": lows, "close": closes, "volume": volumes,
            "x_label": "Session", "y_label": "Price", "gridlines": True}


GANTT_VARIANTS = ["basic", "progress", "milestone"]


def gantt_payload(variant):
    ends = [6, 14, 19, 22, 24] if variant != "milestone" else [6, 14, 19, 18, 24]
    return {"title": f"Gantt: {variant}", "variant": variant,
            "labels": ["Design", "Build", "Test", "Launch", "Review"], "start": [0, 5, 12, 18, 20], "end": ends,
            "categories": ["Plan", "Dev", "Dev", "Plan", "Ops"], "color_values": [1.0, 0.6, 0.25, 0.0, 0.4],
            "x_label": "Week", "gridlines": True}


STACK_VARIANTS = ["basic", "streamgraph", "normalized", "radial", "ribbon"]


def stack_payload(variant):
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    return {"title": f"Stackplot: {variant}", "variant": variant, "x_labels": months,
            "series": [[5 + 3 * math.sin(i / 2.0) for i in range(12)], [4 + i * 0.5 for i in range(12)],
                       [6 - 2 * math.cos(i / 3.0) for i in range(12)]],
            "series_names": ["Solar", "Wind", "Hydro"], "x_label": "Month", "y_label": "TWh"}

WORDCLOUD_VARIANTS = ["basic", "image", "labelmap", "network", "bubble", "context", "neuron", "cosmos"]


def wordcloud_payload(variant):
    words = ["data", "chart", "python", "speed", "graph", "plot", "layout", "colour", "series", "axis", "legend",
             "tooltip", "page", "render", "scale", "label", "value", "stack", "candle", "cloud", "word", "font",
             "shape", "mask", "spiral", "grid", "theme", "export", "zoom", "hover"]
    mask = [1 if ((c - 11.5) / 12) ** 2 + ((r - 7.5) / 8) ** 2 <= 1 and not (8 <= c <= 15 and r >= 10) else 0
            for r in range(16) for c in range(24)]
    # as many words (circles) as the variant's page holds
    words = words[:{"bubble": 20, "basic": 24, "image": 20}.get(variant, len(words))]
    return {"title": f"Word cloud: {variant}", "variant": variant, "words": words,
            "frequencies": [100 - 3 * i for i in range(len(words))], "shape": "heart" if variant == "basic" else "rect",
            "mask": mask, "mask_width": 24, "mask_height": 16,
            "points_x": [math.cos(i * 0.9) * (1 + i % 3) + 6 * (i % 4) for i in range(240)],
            "points_y": [math.sin(i * 0.9) * (1 + i % 3) + 5 * ((i // 4) % 3) for i in range(240)],
            "category_indices": [(i % 4) + 4 * ((i // 4) % 3) for i in range(240)],
            "cluster_labels": [f"Topic {c}" for c in range(12)],
            "edges_i": [0, 0, 1, 2, 3, 4, 5, 6, 0, 7], "edges_j": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
            "edges_w": [9, 4, 4, 2, 2, 1, 1, 1, 3, 1]}

MAP_LABELS = ["US", "CA", "MX", "BR", "AR", "GB", "FR", "DE", "ES", "IT", "PL", "UA", "RU", "TR", "EG", "NG",
              "ZA", "KE", "SA", "IN", "CN", "JP", "KR", "ID", "AU", "NZ"]


def map_payload(kind):
    vals = [round(10 + 90 * abs(math.sin(i * 1.7 + 0.3)), 1) for i in range(len(MAP_LABELS))]
    return {"title": f"{kind}: world sample", "labels": MAP_LABELS, "values": vals}


def globe_payload():
    cities = [("Paris", 48.85, 2.35, 120), ("New York", 40.71, -74.0, 300), ("Tokyo", 35.68, 139.69, 260),
              ("Sydney", -33.87, 151.21, 90), ("Cape Town", -33.92, 18.42, 60), ("Sao Paulo", -23.55, -46.63, 210),
              ("Mumbai", 19.08, 72.88, 240), ("Cairo", 30.04, 31.24, 110)]
    return {"title": "Globe: cities", "lats": [c[1] for c in cities], "lons": [c[2] for c in cities],
            "values": [c[3] for c in cities], "point_labels": [c[0] for c in cities]}


def map_demos():
    return [("build_choropleth", "choropleth", map_payload("Choropleth")),
            ("build_bubble_map", "bubble_map", map_payload("Bubble map")),
            ("build_globe3d_chart", "globe", globe_payload())]


def demos():
    """(call name, page name, payload) for each page of the gallery."""
    out = [("build_bar", f"bar_{v}", bar_payload(v)) for v in BAR_VARIANTS]
    out += [("build_bar", "bar_theme_prism", dict(bar_payload("basic"), theme="prism", title="Bar chart: prism theme")),
            ("build_bar", "bar_theme_deluxe", dict(bar_payload("basic"), theme="deluxe", title="Bar chart: deluxe theme"))]
    out += [("build_bullet", f"bullet_{v}", bullet_payload(v)) for v in BULLET_VARIANTS]
    out += [("build_kde_chart", f"kde_{v}", kde_payload(v)) for v in KDE_VARIANTS]
    out += [
        # these two commands read one flat value list, series after series
        ("build_grouped_bar", "grouped_bar", {"title": "Grouped bars", "labels": LABELS,
                                              "values": [v for row in SERIES for v in row], "series_names": NAMES}),
        ("build_stacked_bar", "stacked_bar", {"title": "Stacked bars", "labels": LABELS,
                                              "values": [v for row in SERIES for v in row], "series_names": NAMES}),
        ("build_bar_chart", "bar_chart_default", {"title": "Default bar chart", "labels": LABELS, "values": VALUES}),
        ("build_hbar", "hbar_default", {"title": "Default horizontal bars", "labels": LABELS, "values": VALUES}),
        ("build_bar_chart", "bar_chart_long", {"title": "Long series (decimated)",
                                               "labels": [str(i) for i in range(5000)],
                                               "values": [math.sin(i / 90.0) * 50 + 60 for i in range(5000)]}),
    ]
    out += [("build_gauge", f"gauge_{v}", gauge_payload(v)) for v in GAUGE_VARIANTS]
    out += [("build_dumbbell", f"dumbbell_{v}", dumbbell_payload(v)) for v in DUMBBELL_VARIANTS]
    out += [("build_boxplot", f"box_{v}", box_payload(v)) for v in BOX_VARIANTS]
    out += [("build_lollipop_chart", f"lollipop_{v}", lollipop_payload(v)) for v in LOLLIPOP_VARIANTS]
    out += [("build_pulse", f"pulse_{v}", pulse_payload(v)) for v in PULSE_VARIANTS]
    out += [("build_orbita", f"orbita_{v}", orbita_payload(v)) for v in ORBITA_VARIANTS]
    out += [("build_radar_chart", f"radar_{v}", radar_payload(v)) for v in RADAR_VARIANTS]
    out += [("build_waterfall", f"waterfall_{v}", waterfall_payload(v)) for v in WATERFALL_VARIANTS]
    out += [("build_dendrogram", f"dendrogram_{v}", dendrogram_payload(v)) for v in DENDROGRAM_VARIANTS]
    out += [("build_icicle", f"icicle_{v}", icicle_payload(v)) for v in ICICLE_VARIANTS]
    out += [("build_circle_pack", f"circle_pack_{v}", circle_pack_payload(v)) for v in CIRCLE_PACK_VARIANTS]
    out += [("build_treemap", f"treemap_{v}", treemap_payload(v)) for v in TREEMAP_VARIANTS]
    out += line_demos()
    out += [("build_scatter_chart", f"scatter_{v}", scatter_payload(v)) for v in SCATTER_VARIANTS]
    out += [("build_scatter_ternary", f"ternary_{v}", ternary_payload(v)) for v in TERNARY_VARIANTS]
    out += cluster_demos()
    out += [("build_pie", f"pie_{v}", pie_payload(v)) for v in PIE_VARIANTS]
    out += [("build_pie_chart", "pie_chart", pie_payload("basic")),
            ("build_donut_chart", "donut_chart", pie_payload("donut"))]
    out += [("build_funnel", f"funnel_{v}", funnel_payload(v)) for v in FUNNEL_VARIANTS]
    out += [("build_histogram", f"histogram_{v}", histogram_payload(v)) for v in HIST_VARIANTS]
    out += [("build_histogram", "histogram_theme_deluxe",
             dict(histogram_payload("basic"), theme="deluxe", title="Histogram: deluxe theme"))]
    out += [("build_eventplot", f"eventplot_{v}", eventplot_payload(v)) for v in EVENTPLOT_VARIANTS]
    out += [("build_ridgeline_chart", f"ridgeline_{v}", ridgeline_payload(v)) for v in RIDGELINE_VARIANTS]
    out += [("build_violin", f"violin_{v}", violin_payload(v)) for v in VIOLIN_VARIANTS]
    out += [("build_bubble", f"bubble_{v}", bubble_payload(v)) for v in BUBBLE_VARIANTS]
    out += [("build_bubble", "bubble_theme_deluxe", dict(bubble_payload("basic"), theme="deluxe",
                                                          title="Bubble chart: deluxe style")),
            ("build_bubble", "bubble_theme_prism", dict(bubble_payload("basic"), theme="prism",
                                                         title="Bubble chart: plasma style"))]
    out += [("build_hexbin", f"hexbin_{v}", hexbin_payload(v)) for v in HEXBIN_VARIANTS]
    out += [("build_splom", f"splom_{v}", splom_payload(v)) for v in SPLOM_VARIANTS]
    out += [("build_heatmap", f"heatmap_{v}", heatmap_payload(v)) for v in HEATMAP_VARIANTS]
    out += [("build_correlogram", f"correlogram_{v}", correlogram_payload(v)) for v in CORRELOGRAM_VARIANTS]
    out += [("build_sunburst", f"sunburst_{v}", sunburst_payload(v)) for v in SUNBURST_VARIANTS]
    out += [("build_sankey", f"sankey_{v}", sankey_payload(v)) for v in SANKEY_VARIANTS]
    out += [("build_chord", f"chord_{v}", chord_payload(v)) for v in CHORD_VARIANTS]
    out += [("build_arc_diagram", f"arc_{v}", arc_payload(v)) for v in ARC_VARIANTS]
    out += [("build_hive", f"hive_{v}", hive_payload(v)) for v in HIVE_VARIANTS]
    out += [("build_venn", f"venn_{v}", venn_payload(v)) for v in VENN_VARIANTS]
    out += [("build_parcats", f"parcats_{v}", parcats_payload(v)) for v in PARCATS_VARIANTS]
    out += [("build_parallel", f"parallel_{v}", parallel_payload(v)) for v in PARALLEL_VARIANTS]
    out += [("build_plot_web", f"plot_web_{v}", plot_web_payload(v)) for v in PLOT_WEB_VARIANTS]
    out += [("build_parallel", "parallel_theme_dark", dict(parallel_payload("basic"), theme="dark",
                                                           title="Parallel coordinates: dark"))]
    out += [("build_candlestick", f"candlestick_{v}", candle_payload(v)) for v in CANDLE_VARIANTS]
    out += [("build_gantt", f"gantt_{v}", gantt_payload(v)) for v in GANTT_VARIANTS]
    out += [("build_stackplot", f"stackplot_{v}", stack_payload(v)) for v in STACK_VARIANTS]
    out += [("build_wordcloud", f"wordcloud_{v}", wordcloud_payload(v)) for v in WORDCLOUD_VARIANTS]
    out += map_demos()
    out += part_demos()
    return out


def part_demos():
    """Pages from scripts/gallery_parts/*.py: each module's demos() gives
    (call, page name, payload) or (call, page name, payload, finish), where
    finish(korvanth.Chart) returns the Chart whose page is shown."""
    import importlib.util
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gallery_parts")
    out = []
    if not os.path.isdir(folder):
        return out
    for fname in sorted(os.listdir(folder)):
        if not fname.endswith(".py") or fname.startswith("_"):
            continue
        spec = importlib.util.spec_from_file_location("gallery_part_" + fname[:-3], os.path.join(folder, fname))
        mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(mod)
        out += list(mod.demos())
    return out


EARLIER_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gallery_earlier.txt")


def earlier_demos():
    """(call, page name, payload) of the earlier build's pages, as listed in
    gallery_earlier.txt."""
    by_name = {}
    for d in demos():
        by_name.setdefault(d[1], d)
    out = []
    with open(EARLIER_LIST, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            where = f"{EARLIER_LIST}:{n}"
            if len(parts) == 1:
                d = by_name.get(parts[0])
                if d is None:
                    raise SystemExit(f"{where}: the gallery has no page {parts[0]!r}")
                if len(d) > 3:
                    raise SystemExit(f"{where}: {parts[0]!r} is finished by a method; give its call and payload")
                out.append((d[0], d[1], d[2]))
            elif len(parts) == 3:
                out.append((parts[1], parts[0], json.loads(parts[2])))
            else:
                raise SystemExit(f"{where}: expected a page name, or a page name, a call and a payload")
    return out


# Run by the earlier build's module: reads [[call, file, payload]] and writes
# each page; prints the build's version.
EARLIER_WRITER = r"""
import json, sys
import korvanth
for call, path, payload in json.load(sys.stdin):
    with open(path, "w", encoding="utf-8") as f:
        f.write(korvanth._korv_call(call, json.dumps(payload)))
print(korvanth.__version__)
"""


def earlier_module_dir():
    """The earlier build's module folder beside the current module's."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(korvanth.__file__))), "earlier", "python")


def write_earlier_pages(out_dir):
    """Writes the earlier build's pages into out_dir/earlier; gives (version,
    links), or None when that build is not there."""
    mod = earlier_module_dir()
    if not os.path.isdir(mod):
        return None
    sub = os.path.join(out_dir, "earlier")
    os.makedirs(sub, exist_ok=True)
    pages = earlier_demos()
    jobs = [[call, os.path.join(sub, f"{name}.html"), payload] for call, name, payload in pages]
    env = dict(os.environ, PYTHONPATH=mod)
    r = subprocess.run([sys.executable, "-c", EARLIER_WRITER], input=json.dumps(jobs), capture_output=True,
                       text=True, env=env, timeout=600)
    if r.returncode != 0:
        raise SystemExit("the earlier build's pages failed:\n" + r.stderr)
    links = [f'<li><a href="{html.escape("earlier/" + name)}.html">{html.escape(name)}</a> '
             f'<small>({html.escape(call)})</small></li>' for call, name, _ in pages]
    return r.stdout.strip().splitlines()[-1], links


# Calls that edit a page rather than draw a chart.
NOT_CHARTS = {"set_bg"}


UNREAD = re.compile(r"'([^']+)' is not read")


def call_reading_its_keys(call, payload):
    """The page of call drawn with only the keys it reads. A family's demos
    share one example among its variants; the module names on stderr each
    key the variant does not read, and the page is drawn again without them.
    Any other line the call prints is passed on."""
    def drawn(p):
        with tempfile.TemporaryFile() as err:
            sys.stderr.flush()
            saved = os.dup(2)
            os.dup2(err.fileno(), 2)
            try:
                page = korvanth._korv_call(call, json.dumps(p))
            finally:
                os.dup2(saved, 2)
                os.close(saved)
            err.seek(0)
            return page, err.read().decode("utf-8", "replace")

    page, said = drawn(payload)
    unread = set(UNREAD.findall(said))
    if unread and isinstance(payload, dict):
        page, said = drawn({k: v for k, v in payload.items() if k not in unread})
    sys.stderr.write(said)
    return page


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    registered = [n for n in korvanth._korv_list() if not n.startswith("ml_") and n not in NOT_CHARTS]
    pages = demos()
    # A page whose call is not registered would be left out without a word.
    unknown = [f"{d[1]} ({d[0]!r})" for d in pages if d[0] not in registered]
    if unknown:
        raise SystemExit(f"the gallery names {len(unknown)} calls that are not registered chart calls: "
                         + ", ".join(unknown) + "; name each page's call as korvanth._korv_list() does")
    shown = {d[0] for d in pages}
    pages += [(n, n, {"title": n}) for n in registered if n not in shown]
    links = []
    for call, page_name, payload, *finish in pages:
        page = call_reading_its_keys(call, payload)
        if finish:
            page = finish[0](korvanth.Chart(page)).html
        fname = f"{page_name}.html"
        with open(os.path.join(out_dir, fname), "w", encoding="utf-8") as f:
            f.write(page)
        links.append(f'<li><a href="{html.escape(fname)}">{html.escape(page_name)}</a> '
                     f'<small>({html.escape(call)})</small></li>')
    body = "<ul>" + "".join(links) + "</ul>" if links else "<p>No chart calls are registered yet.</p>"
    earlier = write_earlier_pages(out_dir)
    if earlier:
        version, earlier_links = earlier
        body += f"<h2>Earlier build {html.escape(version)}</h2><ul>" + "".join(earlier_links) + "</ul>"
    index = os.path.join(out_dir, "index.html")
    with open(index, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>korvanth gallery</title></head>"
                f"<body><h1>korvanth gallery</h1>{body}</body></html>")
    if not links:
        print("No chart calls are registered yet; the gallery is empty.")
    print(index)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/gallery")
