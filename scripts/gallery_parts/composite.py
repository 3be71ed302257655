"""Composite pages: facet grid, joint chart, generic plot, chart grid and
slideshow."""
import json

import korvanth


def _page(call, payload):
    return korvanth._korv_call(call, json.dumps(payload))


def demos():
    bar = _page("build_bar", {"labels": ["a", "b", "c"], "values": [3, 1, 4], "title": "Bars"})
    line = _page("build_line", {"labels": ["a", "b", "c", "d"], "values": [1, 3, 2, 4], "title": "Line"})
    pie = _page("build_pie", {"labels": ["x", "y", "z"], "values": [5, 3, 2], "title": "Shares"})
    xs = [0.2, 0.5, 0.9, 1.1, 1.4, 1.5, 2.0, 2.2, 2.6, 3.1, 3.3, 3.9]
    ys = [1.0, 1.4, 1.1, 2.0, 2.4, 2.1, 2.9, 3.3, 3.0, 3.8, 4.1, 4.4]
    return [
        ("build_facet", "composite_facet",
         {"family": "bar", "title": "Sales", "facet_by": ["North", "North", "South", "South", "East", "East"],
          "labels": ["Q1", "Q2", "Q1", "Q2", "Q1", "Q2"], "values": [4, 6, 3, 5, 7, 2], "cols": 3}),
        ("build_joint", "composite_joint", {"x": xs, "y": ys, "title": "Joint view"}),
        ("build_joint", "composite_joint_rug", {"x": xs, "y": ys, "variant": "rug", "marginal": "kde"}),
    ] + [
        ("build_joint", f"composite_joint_{v}", {"x": xs, "y": ys, "variant": v, "title": f"Joint: {v}"})
        for v in ("basic", "hexbin_kde", "hexbin_outlined_kde", "kde_histogram", "layered_bivariate", "scatter_bar")
    ] + [
        ("plot_chart", "composite_plot", {"x": [1, 2, 3, 4], "y": [2, 4, 3, 5], "title": "Quick plot"}),
        ("build_grid", "composite_grid", {"charts": [bar, line, pie], "cols": 3, "title": "Three charts"}),
        ("build_slideshow", "composite_slideshow", {"charts": [bar, line, pie], "title": "Slides"}),
    ]
