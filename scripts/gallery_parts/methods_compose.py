"""Pages of charts with chained composition and overlay methods, and the
two-chart stacked pages."""
import json

import korvanth

BARS = {"labels": ["Q1", "Q2", "Q3", "Q4", "Q5", "Q6"], "values": [12, 30, 18, 42, 25, 36], "title": "Quarterly"}
LINE = {"labels": [str(i) for i in range(24)], "values": [10 + (i * 7) % 13 for i in range(24)], "title": "Trend"}


def _chart(call, payload):
    return korvanth.Chart(korvanth._korv_call(call, json.dumps(payload)))


def demos():
    return [
        ("build_bar", "compose_stats_chain", BARS,
         lambda c: c.sigma_bands(n=1).stats_badge().turning_points().rank_labels().text_angle(-20).export_button()),
        ("build_bar", "compose_stamp_flourish", BARS,
         lambda c: c.morph_bg().flourish(0.3, seed=7).stamp("DRAFT", opacity=0.12).reference_band(20, 35)),
        ("build_bar", "compose_masks", BARS, lambda c: c.mask_circle().annotate_gap(1, 3).change_points(1.0)),
        ("build_line", "compose_overlay_hex", LINE,
         lambda c: c.compose(_chart("build_bar", BARS), "multiply").mask_poly(6).rolling_median(4)),
        ("build_bar", "compose_hstack", BARS,
         lambda c: c.hstack(_chart("build_line", LINE)).stamp("PAIR", size=40, color="#6366f1", opacity=0.2)),
        ("build_line", "compose_vstack", LINE,
         lambda c: c.event_markers([4, 12], ["launch", "review"]).vstack(_chart("build_bar", BARS).color_density())),
        ("build_bar", "compose_filter_legend", BARS,
         lambda c: c.show_labels("bottom").dim_others([1, 3]).nice_x_axis()),
    ]
