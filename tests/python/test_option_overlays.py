import json
import re

import pytest

import korvanth
from korvanth import Chart


def bar(**kw):
    page = korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "values": [3, 12, 4], **kw}))
    return re.sub(r"zkp\d+", "zkp", page)  # each chart takes the next id


def body(page):
    return page[page.index("</svg>"):]


def scripts(page, name):
    return re.findall(r"window\.__zk_%s__=(.*?);\(function\(\)" % name, page)


# (options, global, expected configuration): triggers and the fallbacks of
# the options they read.
TRIGGERS = [
    ({"hline_value": 5}, "hline", {"v": 5, "c": "#ef4444", "lbl": None}),
    ({"hline_value": 5, "hline_color": "red", "hline_label": "L"}, "hline", {"v": 5, "c": "red", "lbl": "L"}),
    ({"value_labels": True}, "value_labels", {"d": 0, "c": "#475569"}),
    ({"value_labels_color": "red"}, "value_labels", {"d": 0, "c": "red"}),
    ({"value_labels_decimals": 2}, "value_labels", {"d": 2, "c": "#475569"}),
    ({"error_bars_margin": -2}, "error_bars", {"m": 2, "c": "#475569"}),
    ({"delta_labels": True, "delta_labels_neg_color": "x"}, "delta_labels", {"pc": "#22c55e", "nc": "x"}),
    ({"cumulative_line_color": "teal"}, "cumulative_line", {"c": "teal"}),
    ({"rank_badges_top_n": 2}, "rank_badges", {"n": 2, "c": "#6366f1"}),
    ({"moving_average_window": 4}, "moving_avg", {"w": 4, "c": "#f59e0b"}),
    ({"outliers_threshold": 1.5, "outliers_color": "c"}, "outliers", {"t": 1.5, "c": "c"}),
    ({"fill_between_color": "c"}, "fill_between", {"c": "c", "op": 0.15}),
    ({"box_annotate_color": "c"}, "box_annotate", {"c": "c"}),
    ({"pct_of_total_color": "c"}, "pct_of_total", {"d": 1, "c": "c"}),
    ({"pct_of_total": True}, "pct_of_total", {"d": 1, "c": "#475569"}),
    ({"correlation_badge_color": "c"}, "correlation_badge", {"c": "c"}),
    ({"highlight_range_low": 0, "highlight_range_high": 1}, "highlight_range",
     {"lo": 0, "hi": 1, "c": "#6366f1", "op": 0.12}),
    ({"iqr_band_color": "c", "iqr_band_opacity": 0.4}, "iqr_band", {"c": "c", "op": 0.4}),
    ({"growth_badge_color": "c"}, "growth_badge", {"c": "c"}),
    ({"pareto_marker_threshold": 70}, "pareto_marker", {"t": 70, "c": "#ef4444"}),
    ({"diff_from_mean": True}, "diff_from_mean", {"pc": "#22c55e", "nc": "#ef4444"}),
    ({"scatter_regression_color": "c"}, "scatter_regression", {"c": "c", "w": 2}),
    ({"cluster_eps": 2}, "cluster", {"eps": 2, "m": 3}),
    ({"rolling_std_band_window": 3}, "rolling_std_band", {"w": 3, "c": "#6366f1", "op": 0.15}),
    ({"forecast_line_periods": 2}, "forecast_line", {"n": 2, "c": "#8b5cf6"}),
    ({"percentile_band_low": 5, "percentile_band_high": 95}, "percentile_band",
     {"lo": 5, "hi": 95, "c": "#6366f1", "op": 0.1}),
]


@pytest.mark.parametrize("opts,name,want", TRIGGERS)
def test_options_trigger_their_overlay(opts, name, want):
    found = scripts(bar(**opts), name)
    assert [json.loads(f) for f in found] == [want]


@pytest.mark.parametrize("opts", [{}, {"hline_label": "x", "hline_color": "red"}, {"value_labels": False},
                                  {"iqr_band_opacity": 0.4}, {"highlight_range_low": 1}, {"percentile_band_high": 9},
                                  {"delta_labels": False, "delta_labels_pos_color": "x"}, {"outline_width": 3},
                                  {"cluster_min_samples": 2}, {"log_scale": False}, {"zscore_heat": False},
                                  {"forecast_line_color": "x"}, {"scatter_regression_width": 3}])
def test_options_that_only_refine_change_nothing(opts):
    page = bar(**opts)
    assert page == bar()


def test_flags_without_configuration():
    assert "window.__zklg__=1" in bar(log_scale=True)
    assert "window.__zk_zscore_heat__=true;" in bar(zscore_heat=True)


# Decorators 9 and 14 to 36, each with one option that triggers it, in
# table order; hline (9) stands between highlight (8) and subtitle (10).
ORDER = [
    ("highlight_at", 1, "svg [data-idx=\"1\"]{fill:"),
    ("hline_value", 5, "window.__zk_hline__="),
    ("subtitle", "S", "s.textContent=\"S\""),
    ("outline_color", "red", "svg [data-idx]{stroke:red"),
    ("value_labels", True, "window.__zk_value_labels__="),
    ("error_bars_margin", 1, "window.__zk_error_bars__="),
    ("delta_labels", True, "window.__zk_delta_labels__="),
    ("cumulative_line_color", "c", "window.__zk_cumulative_line__="),
    ("rank_badges_top_n", 2, "window.__zk_rank_badges__="),
    ("log_scale", True, "window.__zklg__=1"),
    ("moving_average_window", 2, "window.__zk_moving_avg__="),
    ("outliers_threshold", 2, "window.__zk_outliers__="),
    ("fill_between_color", "c", "window.__zk_fill_between__="),
    ("box_annotate_color", "c", "window.__zk_box_annotate__="),
    ("pct_of_total", True, "window.__zk_pct_of_total__="),
    ("correlation_badge_color", "c", "window.__zk_correlation_badge__="),
    ("highlight_range_low", 0, "window.__zk_highlight_range__="),
    ("iqr_band_color", "c", "window.__zk_iqr_band__="),
    ("growth_badge_color", "c", "window.__zk_growth_badge__="),
    ("zscore_heat", True, "window.__zk_zscore_heat__=true"),
    ("pareto_marker_threshold", 80, "window.__zk_pareto_marker__="),
    ("diff_from_mean", True, "window.__zk_diff_from_mean__="),
    ("scatter_regression_color", "c", "window.__zk_scatter_regression__="),
    ("cluster_eps", 1, "window.__zk_cluster__="),
    ("rolling_std_band_window", 3, "window.__zk_rolling_std_band__="),
    ("forecast_line_periods", 2, "window.__zk_forecast_line__="),
    ("percentile_band_low", 5, "window.__zk_percentile_band__="),
]


def test_decorations_apply_in_table_order():
    opts = {k: v for k, v, _ in ORDER}
    opts.update(highlight_range_high=1, percentile_band_high=95)
    page = bar(**opts)
    # The style rules go to the head; the scripts to the body, in table order.
    b = body(page)
    at = [b.index(mark) for k, _, mark in ORDER if k not in ("highlight_at", "outline_color")]
    assert at == sorted(at)
    assert all(b.count(mark) == 1 for k, _, mark in ORDER if k not in ("highlight_at", "outline_color"))


def test_an_option_and_its_method_give_the_same_fragment():
    pairs = [({"hline_value": 7, "hline_label": "Goal"}, lambda c: c.hline(7, "#ef4444", "Goal")),
             ({"forecast_line_periods": 4}, lambda c: c.forecast_line(4)),
             ({"cluster_eps": 2, "cluster_min_samples": 4}, lambda c: c.cluster(2, 4)),
             ({"value_labels_decimals": 2}, lambda c: c.value_labels(2))]
    for opts, call in pairs:
        base = Chart(bar()).html
        from_option = bar(**opts)
        from_method = call(Chart(bar())).html
        added = from_method[len(base.rsplit("</body>", 1)[0]):].rsplit("</body>", 1)[0]
        assert added and added in from_option
