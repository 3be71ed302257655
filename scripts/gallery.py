"""Renders every registered chart call, and every variant of each family, into
one folder with an index page."""
import html
import json
import math
import os
import sys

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
    if variant == "bubble":
        words = words[:20]  # as many circles as the page holds
    return {"title": f"Word cloud: {variant}", "variant": variant, "words": words,
            "frequencies": [100 - 3 * i for i in range(len(words))], "shape": "heart" if variant == "basic" else "rect",
            "mask": mask, "mask_width": 24, "mask_height": 16,
            "points_x": [math.cos(i * 0.9) * (1 + i % 3) + 6 * (i % 4) for i in range(240)],
            "points_y": [math.sin(i * 0.9) * (1 + i % 3) + 5 * ((i // 4) % 3) for i in range(240)],
            "category_indices": [(i % 4) + 4 * ((i // 4) % 3) for i in range(240)],
            "cluster_labels": [f"Topic {c}" for c in range(12)],
            "edges_i": [0, 0, 1, 2, 3, 4, 5, 6, 0, 7], "edges_j": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
            "edges_w": [9, 4, 4, 2, 2, 1, 1, 1, 3, 1]}

def demos():
    """(call name, page name, payload) for each page of the gallery."""
    out = [("build_bar", f"bar_{v}", bar_payload(v)) for v in BAR_VARIANTS]
    out += [("build_bar", "bar_theme_prism", dict(bar_payload("basic"), theme="prism", title="Bar chart: prism theme")),
            ("build_bar", "bar_theme_deluxe", dict(bar_payload("basic"), theme="deluxe", title="Bar chart: deluxe theme"))]
    out += [("build_bullet", f"bullet_{v}", bullet_payload(v)) for v in BULLET_VARIANTS]
    out += [("build_kde_chart", f"kde_{v}", kde_payload(v)) for v in KDE_VARIANTS]
    out += [
        ("build_grouped_bar", "grouped_bar", {"title": "Grouped bars", "labels": LABELS, "series": SERIES,
                                              "series_names": NAMES}),
        ("build_stacked_bar", "stacked_bar", {"title": "Stacked bars", "labels": LABELS, "series": SERIES,
                                              "series_names": NAMES}),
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
    out += [("build_candlestick", f"candlestick_{v}", candle_payload(v)) for v in CANDLE_VARIANTS]
    out += [("build_gantt", f"gantt_{v}", gantt_payload(v)) for v in GANTT_VARIANTS]
    out += [("build_stackplot", f"stackplot_{v}", stack_payload(v)) for v in STACK_VARIANTS]
    out += [("build_wordcloud", f"wordcloud_{v}", wordcloud_payload(v)) for v in WORDCLOUD_VARIANTS]
    return out


# Calls that edit a page rather than draw a chart.
NOT_CHARTS = {"set_bg"}


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    registered = [n for n in korvanth._korv_list() if not n.startswith("ml_") and n not in NOT_CHARTS]
    pages = [d for d in demos() if d[0] in registered]
    shown = {d[0] for d in pages}
    pages += [(n, n, {"title": n}) for n in registered if n not in shown]
    links = []
    for call, page_name, payload in pages:
        page = korvanth._korv_call(call, json.dumps(payload))
        fname = f"{page_name}.html"
        with open(os.path.join(out_dir, fname), "w", encoding="utf-8") as f:
            f.write(page)
        links.append(f'<li><a href="{html.escape(fname)}">{html.escape(page_name)}</a> '
                     f'<small>({html.escape(call)})</small></li>')
    body = "<ul>" + "".join(links) + "</ul>" if links else "<p>No chart calls are registered yet.</p>"
    index = os.path.join(out_dir, "index.html")
    with open(index, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>korvanth gallery</title></head>"
                f"<body><h1>korvanth gallery</h1>{body}</body></html>")
    if not links:
        print("No chart calls are registered yet; the gallery is empty.")
    print(index)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/gallery")
