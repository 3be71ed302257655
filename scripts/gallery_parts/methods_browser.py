"""Browser-side Chart methods: one page per method group, some chained."""

BARS = {"labels": ["North", "South", "East", "West", "Centre", "Coast"], "values": [12, 7, 15, 4, 9, 11],
        "title": "Sales by region"}
SERIES = {"labels": ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"],
          "values": [3, 8, 5, 11, 6, 2, 9, 12], "title": "Monthly signups"}
POINTS = {"x": [1, 2, 3, 4, 5, 6, 7, 8], "y": [2.1, 3.9, 3.2, 6.5, 5.1, 7.7, 6.9, 9.2], "title": "Response"}
HEAT = {"values": [1, 4, 2, 8, 5, 3, 1, 7, 2, 6, 9, 5, 3, 4, 1], "labels": ["Mon", "Tue", "Wed"],
        "col_labels": ["A", "B", "C", "D", "E"], "title": "Activity"}
GROUPED = {"labels": ["Q1", "Q2", "Q3"], "series": [[4, 6, 5], [3, 2, 7]], "series_names": ["North", "South"],
           "variant": "grouped", "title": "Quarterly by region"}


def demos():
    return [
        ("build_bar", "methods_text_auto", BARS, lambda c: c.text_auto(".1f", "outside", font_size=12).text_font(color="#334155")),
        ("build_bar", "methods_mean_median", BARS, lambda c: c.mean().median()),
        ("build_bar", "methods_trendline", SERIES, lambda c: c.trendline()),
        ("build_bar", "methods_grid_at", BARS, lambda c: c.grid_at(10, label="Target").grid_at(5, "#f59e0b")),
        ("build_bar", "methods_trace", SERIES, lambda c: c.trace(0, 0.2, 1, 0.8, dash="dashed").trace(values=[4, 6, 5, 9, 7, 5, 8, 10], color="#10b981")),
        ("build_bar", "methods_threshold_crossings", SERIES, lambda c: c.threshold_crossings(6)),
        ("build_scatter_chart", "methods_callout", POINTS, lambda c: c.callout(5, "Best run")),
        ("build_heatmap", "methods_cadrage", HEAT, lambda c: c.cadrage(["B", "C"])),
        ("build_bar", "methods_gradient", BARS, lambda c: c.gradient("viridis")),
        ("build_bar", "methods_heatify", BARS, lambda c: c.heatify()),
        ("build_bar", "methods_pattern_overlay", BARS, lambda c: c.pattern_overlay("crosshatch", 0.35)),
        ("build_bar", "methods_dim_above", BARS, lambda c: c.dim_above(10)),
        ("build_scatter_chart", "methods_dim_below", POINTS, lambda c: c.dim_below(5, 0.15)),
        ("build_bar", "methods_group_hover", GROUPED, lambda c: c.group_hover_opacity(0.2)),
        ("build_bar", "methods_pick", BARS, lambda c: c.pick()),
        ("build_bar", "methods_sort_by", BARS, lambda c: c.sort_by("desc")),
        ("build_bar", "methods_legend", BARS, lambda c: c.legend("bottom")),
        ("build_bar", "methods_group", BARS, lambda c: c.group("regions")),
        ("build_line", "methods_zoom_crosshair", SERIES, lambda c: c.zoom().crosshair()),
        ("build_bar", "methods_flip", BARS, lambda c: c.flip()),
        ("build_bar", "methods_draw_tool", BARS, lambda c: c.draw_tool("#6366f1")),
        ("build_bar", "methods_bar_effects", BARS, lambda c: c.bar_gap(0.5).corner_radius_bars("6").cut_bars(8)),
        ("build_bar", "methods_void_bg", BARS, lambda c: c.void_bg()),
        ("build_bar", "methods_pulse", BARS, lambda c: c.pulse(1.5, above=10)),
    ]
