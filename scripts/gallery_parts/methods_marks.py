"""Overlay methods chained on finished charts, and the same overlays asked
for through chart options."""

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"]
SALES = [12, 18, 9, 24, 30, 22, 41, 35]


def _bars(**kw):
    return {"labels": MONTHS, "values": SALES, **kw}


def demos():
    return [
        ("build_bar", "methods_marks_lines_bands", _bars(title="Reference lines and bands"),
         lambda c: c.hline(25, label="Target").iqr_band().highlight_range(3, 5).rolling_std_band(3)),
        ("build_bar", "methods_marks_labels", _bars(title="Value labels and badges"),
         lambda c: c.value_labels().pct_of_total().rank_badges(3)),
        ("build_bar", "methods_marks_trends", _bars(title="Trend overlays"),
         lambda c: c.moving_average(3).cumulative_line().forecast_line(3).growth_badge()),
        ("build_bar", "methods_marks_markers", _bars(title="Data markers"),
         lambda c: c.annotate_max("Best").annotate_min().pareto_marker().outliers(1.5)),
        ("build_bar", "methods_marks_glyphs", _bars(title="Statistical glyphs"),
         lambda c: c.error_bars(3).box_annotate().delta_labels()),
        ("build_bar", "methods_marks_zscore_log", _bars(title="Z-score colours on a log axis"),
         lambda c: c.zscore_heat().log_scale()),
        ("build_scatter_chart", "methods_marks_scatter",
         {"title": "Regression, correlation and clusters", "x": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
          "y": [2.1, 2.9, 4.2, 4.8, 6.1, 12, 12.8, 13.5, 14.9, 15.2]},
         lambda c: c.scatter_regression().correlation_badge().cluster(2.0, 2)),
        ("build_line", "methods_marks_area", {"title": "Area under a line", "labels": MONTHS, "values": SALES},
         lambda c: c.fill_between().percentile_band(25, 75)),
        ("build_bar", "options_marks_labels",
         _bars(title="Options: labels, deltas and a target", value_labels=True, delta_labels=True, hline_value=25,
               hline_label="Target")),
        ("build_bar", "options_marks_stats",
         _bars(title="Options: bands, trend and forecast", iqr_band_color="#6366f1", moving_average_window=3,
               forecast_line_periods=2, error_bars_margin=2)),
        ("build_bar", "options_marks_markers",
         _bars(title="Options: Pareto, outliers and ranks", pareto_marker_threshold=80, outliers_threshold=1.5,
               rank_badges_top_n=2, diff_from_mean=True)),
    ]
