"""Row names of the three tables, family by family. A plain variant is in
all three; [EA] only in the examples and the accepted keys; [E] only in the
examples; [AB] only in the accepted and the needed keys."""
import re

NAMES = """
arc_diagram: basic, bilateral, directed, minimal, weighted
area: basic, gradient, percent, ribbon, spline, stacked, step, wave
bar: basic, circular [EA], circular_grouped [EA], distribution, diverging, grouped, grouped_stacked, horizontal, marimekko, multicategory, pictogram, population_pyramid, relative, stacked
bar_3d, bubble3d, candlestick3d, dumbbell3d, funnel3d, globe, heatmap3d, isosurface, kde3d, line_3d, lollipop3d, mesh3d, pie3d, radar3d, ridgeline3d, scatter_3d, stacked_bar3d, streamtube, sunburst3d, violin3d: basic [EA] each
boxplot: basic, grouped, horizontal, letter_value, notched [EA], outliers [EA], points [EA], strip, swarm, violin
bubble: basic, categorical, labeled, negative, outlined, split
bullet: basic, compare, dot, minimal, progress, segmented, stacked, thermo
candlestick: basic, heikin, hollow, line, mountain, ohlc, outlined, range, volume
chord: arc, basic, directed, mono, ribbon
circle_pack: basic, bubble, flat, leaf_focus, outlined
correlogram: circle, circle_legend, ellipse, heatmap, mixed, pie_square, text
dendrogram: compact, elegant, horizontal, radial, triangular, vertical
dumbbell: arrow, barbell, basic, delta, dotted, glow, ranked
eventplot: basic, connected, density
facet: basic [EA], faceted_histogram [E], faceted_lineplot [E], many_facets [E], multiple_conditional_kde [E], three_variable_histogram [E]
funnel: basic, chevron, compare, conversion, grouped, inverted, pyramid, rounded, stepped
gantt: basic, milestone, progress
gauge: arc270 [EA], basic [EA], concentric [EA], glow [EA], radial [EA], segmented [EA], sleek [EA], sparkline, tick [EA]
heatmap: annotated, basic, bubble, categorical, cluster, confusion, contour, correlation, density, discrete, log, marginal, pivot, polar, temporal, unequal
hexbin: basic, dotted, highlight, log_counts, marginals, mincnt, nested, outlined, spaced, weighted
histogram: basic, cumulative, horizontal, normalized, overlay, stacked, step
hive: basic, curved, directed, minimal, weighted
icicle: basic, gapped, horizontal, radial, rank
joint: basic [EA], hexbin_kde [E], hexbin_outlined_kde [E], kde_histogram [E], layered_bivariate [E], scatter_bar [E]
kde: basic, contour, cumulative, fill, histogram, levels, normalized, outline, rug, stack, stepped
line: band, basic, connected_scatter, dashed, filled, gapped, multi, sparkline, spline, stepped
lollipop: basic, circular, cleveland, conditional_color, custom, diverging, office, trend
orbita: basic, bubble, classic, delta, glow, minimal, trail
parallel: arc, basic, categorical, density, highlight, ribbon, smooth
parcats: basic, highlight
pie: basic, donut, exploded, kpi, nested, nightingale, pattern, proportional, semi, subplots, waffle
plot_web: radial, scatter
pulse: dot, filled, outlined, radial, wave
radar: band, basic, dashed, filled, lines, markers, polar_bar, stacked
ridgeline: basic, heatmap, lines, mean, quartiles, rug, spaced
sankey: basic, gapped, minimal, ribbon, sorted [E]
scatter: basic, categorical, continuous_hue, dual_style, facet, labeled, regression, residual, rug, sized, symbols, wide_form
scatterternary: basic, bubble, labeled
slope: basic, bumps, curved, diverging, highlighted, monochrome, stepped, thick
splom: basic, correlation, density, regression
stackplot: basic, normalized, radial, ribbon, streamgraph
sunburst: basic, depth_fade, donut, gapped, mono, outlined, zoomable
treemap: basic, flat, gapped, heat, mono, nested, outlined, trend
venn: basic, euler, exclusive, filled, minimal
violin: basic, box, half, horizontal, mean, points, quartile, split, strip, with_box
waterfall: arrowed, basic, delta, horizontal, lollipop, stepped, trend
wordcloud: basic, bubble, context, cosmos, image, labelmap, network, neuron, shape [AB]
"""

ROWS = []  # (family, variant, mark)
for line in NAMES.strip().split("\n"):
    fams, variants = line.split(": ", 1)
    for item in variants.split(", "):
        m = re.match(r"(\w+)(?: \[(\w+)\])?(?: each)?$", item.strip())
        for fam in fams.split(", "):
            ROWS.append((fam, m.group(1), m.group(2) or ""))

# Rows whose lists are written out rather than read from the sources.
FIXED_NAMES = {
    ("bar", "basic"): ["values", "labels", "title", "width", "height", "hover", "color_groups", "show_text", "x_label",
                       "y_label", "palette", "color_hex", "gridlines", "sort_order", "legend_position"],
    ("area", "basic"): ["series", "sort_order", "x_labels", "hover", "title", "width", "height", "gridlines", "x_label",
                        "y_label", "palette", "labels", "values", "series_names"],
    # the multi-line variant draws its series over x_labels alone
    ("line", "multi"): ["x_labels", "series", "title", "series_names", "palette", "gridlines", "width", "height",
                        "max_points", "x_label", "y_label", "sort_order", "hover", "legend_position", "show_points"],
    ("gauge", "sparkline"): ["history", "width", "height", "base_style", "max_val", "min_val", "value", "comparison",
                             "thresholds", "title", "label", "hover"],
    ("gauge", "basic"): ["max_val", "min_val", "value", "comparison", "width", "height", "thresholds", "title", "label",
                         "hover"],
    ("globe", "basic"): ["title", "lats", "lons", "values", "project", "bg_color", "scene", "orientation3d", "width",
                         "height"],
    ("wordcloud", "shape"): ["words", "frequencies", "sort_order", "min_font", "max_font", "title", "hover", "shape",
                             "width", "height", "bg_color", "mask", "mask_width", "mask_height", "palette", "points_x",
                             "points_y", "point_clusters", "cluster_labels", "edges_i", "edges_j", "edges_w"],
}
# Data keys a family reads through a helper of another folder, which the
# source scan does not follow (area takes labels when x_labels is absent).
HELPER_READS = {
    "area": ["labels"],
}
FIXED_TRUE = {
    ("bar", "basic"): ["values", "labels"],
    ("area", "basic"): ["series", "x_labels"],
    ("gauge", "sparkline"): ["history"],
    ("wordcloud", "shape"): ["words", "frequencies"],
}
