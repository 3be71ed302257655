"""Every catalog example drawn again with its numbers negated, shifted to
cross zero, made tiny, made huge and scaled to the edge of the double range:
the pages and what the browser walk checks on each."""
import json
import os
import random
import sys

import catalog_kit

# Payload keys that hold the numbers a chart draws (not indices, counts of
# things to lay out or map coordinates).
VALUE_KEYS = {"values", "series", "matrix", "x", "y", "z", "open", "high", "low", "close", "volume", "start", "end",
              "left", "right", "sizes", "edges_w", "targets", "ranges", "max_vals", "comparisons", "overlay",
              "secondary_values", "value", "min_val", "max_val", "comparison", "history", "x_values",
              "frequencies", "color_values"}

# Numbers that only mean something when not negative: a negative one is
# named on stderr instead of drawn. {family: keys}; "*" is every value key.
# (3D scenes are drawn by their own engine and left out here.)
NON_NEGATIVE = {
    "pie": {"*"}, "treemap": {"values"}, "sunburst": {"*"}, "icicle": {"*"}, "circle_pack": {"*"},
    "funnel": {"*"}, "sankey": {"*"}, "chord": {"*"}, "venn": {"*"}, "wordcloud": {"*"}, "parcats": {"*"},
    "scatterternary": {"x", "y", "z"}, "bubble": {"sizes"}, "plot_web": {"sizes"}, "arc_diagram": {"edges_w"},
    "hive": {"edges_w"}, "candlestick": {"volume"}, "pulse": {"*"}, "bullet": {"values"}, "stackplot": {"*"},
}
# Variants whose own rule reads the numbers as non-negative (a pyramid's two
# sides draw magnitudes on a mirrored axis), and those that draw a negative
# size by its magnitude.
NON_NEGATIVE_VARIANTS = {("heatmap", "log"), ("bar", "marimekko"), ("bar", "population_pyramid")}
SIGNED_VARIANTS = {("bubble", "negative")}
# Pairs of keys whose second must not come before the first (a duration).
ORDERED = {"gantt": ("start", "end")}
# Numbers that hold a fixed range (correlations): one outside it is named,
# and a tiny one draws as good as nothing.
BOUNDED = {"correlogram": 1.0}

# Which keys' range a numeric axis must cover, {family: [keys, ...]}: each
# group must lie within the ticks of the x or of the y axis.
AXIS_KEYS = {
    "area": [["series"]], "bar": [["values", "series"]], "boxplot": [["values", "series"]],
    "bubble": [["x"], ["y"]], "build_scatter_chart": [["x"], ["y"]],
    "candlestick": [["open", "high", "low", "close"]], "dumbbell": [["start", "end"]],
    "eventplot": [["x_values"]], "hexbin": [["x"], ["y"]], "histogram": [["values", "overlay"]],
    "kde": [["x", "values"]], "line": [["values", "series"]], "lollipop": [["values"]],
    "ridgeline": [["values"]], "scatter": [["x"], ["y"]], "slope": [["left", "right"]],
    "violin": [["values", "series"]], "waterfall": [["values"]],
}
# Variants whose value axis runs out both ways from its middle, each half
# reading the same ticks.
MIRRORED = {("bar", "population_pyramid")}
# Variants whose axis shows shares, ranks or sums rather than the numbers.
AXIS_OFF = {("scatter", "residual"), ("area", "percent"), ("area", "stacked"), ("area", "ribbon"), ("area", "wave"), ("bar", "relative"),
            ("bar", "stacked"), ("bar", "grouped_stacked"), ("bar", "marimekko"), ("bar", "distribution"),
            ("slope", "bumps"), ("lollipop", "cleveland"), ("waterfall", "delta")}

# "as_is" is the example itself: the marks with area there keep it in every transform.
# "largest" scales the largest magnitude to 1e308, where a span or a sum passes
# what a double holds.
TRANSFORMS = ("as_is", "negated", "crossing", "tiny", "huge", "largest")


def _walk(n, seed):
    rng = random.Random(seed)
    out, v = [], 0.0
    for _ in range(n):
        v += rng.gauss(0.0, 1.0)
        out.append(round(v, 2))
    return out


# Long point sets, which the line and bubble builders and the default scatter
# chart draw on a canvas instead of the svg: (family, variant, call, payload).
CANVAS_ROWS = [
    ("line", "canvas", "line", {"title": "Walk", "values": [v + 50 for v in _walk(3200, 1)]}),
    ("bubble", "canvas", "bubble", {"title": "Cloud", "x": _walk(3200, 2), "y": [v + 20 for v in _walk(3200, 3)]}),
    ("build_scatter_chart", "canvas", "build_scatter_chart",
     {"title": "Cloud", "x": [v + 30 for v in _walk(3200, 4)], "y": _walk(3200, 5)}),
]


def is_num(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def numbers(v):
    if is_num(v):
        yield float(v)
    elif isinstance(v, list):
        for x in v:
            yield from numbers(x)


def mapped(v, f):
    if is_num(v):
        return f(float(v))
    if isinstance(v, list):
        return [mapped(x, f) for x in v]
    return v


def transformed(payload, how):
    """The payload with every value key's numbers transformed."""
    keys = [k for k in payload if k in VALUE_KEYS and list(numbers(payload[k]))]
    allv = [x for k in keys for x in numbers(payload[k])]
    if not allv:
        return None
    lo, hi = min(allv), max(allv)
    # A shift that puts zero inside the data (and off its likely points).
    mid = lo + 0.43 * (hi - lo) if hi > lo else lo + 1.0
    top = max(abs(lo), abs(hi)) or 1.0
    f = {"as_is": lambda v: v, "negated": lambda v: 0.0 - v, "crossing": lambda v: v - mid,
         "tiny": lambda v: v * 1e-6, "huge": lambda v: v * 1e9,
         "largest": lambda v: v / top * 1e308}[how]
    out = dict(payload)
    for k in keys:
        out[k] = mapped(payload[k], f)
    return out


def non_negative_keys(family, variant):
    if (family, variant) in SIGNED_VARIANTS:
        return set()
    if (family, variant) in NON_NEGATIVE_VARIANTS:
        return {"*"}
    return NON_NEGATIVE.get(family, set())


def refused(family, variant, payload):
    """Does the payload hold a number the family cannot draw as it is (a
    negative size, a duration that ends before it starts, a correlation
    past 1), which it must name on stderr?"""
    keys = non_negative_keys(family, variant)
    if any(("*" in keys or k in keys) and any(x < 0 for x in numbers(v))
           for k, v in payload.items() if k in VALUE_KEYS):
        return True
    if family in ORDERED:
        a, b = ORDERED[family]
        if any(e < s for s, e in zip(numbers(payload.get(a, [])), numbers(payload.get(b, [])))):
            return True
    bound = BOUNDED.get(family)
    return bound is not None and any(abs(x) > bound for k, v in payload.items() if k in VALUE_KEYS
                                     for x in numbers(v))


def axis_groups(family, variant, payload):
    """[[lo, hi], ...] each numeric axis check must cover."""
    if (family, variant) in AXIS_OFF:
        return []
    out = []
    for group in AXIS_KEYS.get(family, []):
        vals = [x for k in group if k in payload for x in numbers(payload[k])]
        if vals:
            out.append([min(vals), max(vals)])
    return out


def examples(only=None):
    """(family, variant, call, payload) of every example row, then the long
    point sets drawn on a canvas."""
    for family, variant in catalog_kit.rows():
        if only and family not in only:
            continue
        call, payload = catalog_kit.demo_call(family, variant)
        yield family, variant, call, catalog_kit.payload_with_variant(family, variant, payload)
    for row in CANVAS_ROWS:
        if not only or row[0] in only:
            yield row


def write_pages(folder, only=None):
    """Writes one page per example row and transform into folder; answers the
    list of cases the browser walk checks."""
    cases = []
    for family, variant, call, payload in examples(only):
        for how in TRANSFORMS:
            p = transformed(payload, how)
            if p is None:
                continue
            page, err = catalog_kit.render(call, p)
            name = f"{family}/{variant}/{how}"
            path = os.path.join(folder, name.replace("/", "-") + ".html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(page)
            cases.append({"name": name, "family": family, "variant": variant, "transform": how, "file": path,
                          "stderr": err, "refuse": refused(family, variant, p),
                          "flat_ok": how == "tiny" and family in BOUNDED,
                          "mirrored": (family, variant) in MIRRORED,
                          "axis": axis_groups(family, variant, p)})
    return cases


if __name__ == "__main__":
    print(json.dumps(write_pages(sys.argv[1], set(sys.argv[2:]) or None)))
