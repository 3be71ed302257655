"""The documentation records as `_docs_json` serves them."""
import json

import korvanth


def test_records_sorted_unique_and_shaped():
    text = korvanth._docs_json()
    recs = json.loads(text)
    assert recs, "records are registered at load"
    names = [r["name"].encode() for r in recs]
    assert names == sorted(names) and len(set(names)) == len(names)
    for r in recs:
        assert list(r) == ["name", "category", "file", "en", "fr", "params", "aliases"]
        for p in r["params"]:
            assert list(p) == ["name", "ty", "en", "fr"]
    # compact: re-encoding without spaces gives the same text
    assert json.dumps(recs, ensure_ascii=False, separators=(",", ":")) == text


def test_texts_are_written_raw_except_json_escapes():
    text = korvanth._docs_json()
    # accented letters and "/" stay as they are; apostrophes are not escaped
    assert "\\/" not in text and "\\u00e9" not in text and "\\'" not in text
    recs = {r["name"]: r for r in json.loads(text)}
    fr = "".join(r["fr"] for r in recs.values())
    assert any(ch in fr for ch in "éèà")


def test_signature():
    assert korvanth._docs_json.__text_signature__ == "()"


# Chart-method records: parameter names and aliases, in order.
CHART_METHODS = {
    'a11y': ('title desc', 'accessibility aria'),
    'animate': ('duration', 'animation'),
    'annotate_gap': ('idx1 idx2 color', 'gap_annotation compare_bars delta_bracket bracket_diff'),
    'annotate_max': ('label color', 'mark_max ann_max'),
    'annotate_min': ('label color', 'mark_min ann_min'),
    'apply_color_bindings': ('', 'apply_bindings color_from_bindings'),
    'axis_label_angle': ('x_angle y_angle', 'tick_angle label_angle'),
    'bar_gap': ('ratio', 'gap'),
    'border_radius': ('px', 'radius corners'),
    'box_annotate': ('color', 'boxplot'),
    'cadrage': ('cols rows color', 'frame_cols highlight_cols cluster_frame'),
    'callout': ('index text color', 'annotate speech_bubble point_out flag_point'),
    'caption': ('text', 'footnote'),
    'change_points': ('threshold_std color', 'regime_change spike_detector'),
    'cluster': ('eps min_samples', 'dbscan'),
    'color_density': ('', 'density_color gradient_by_value'),
    'color_hex': ('color', ''),
    'colorbar': ('position', 'color_scale heat_legend color_legend'),
    'compare_ticker': ('', 'cmp_ticker'),
    'corner_radius_bars': ('radius', 'bar_radius'),
    'correlation_badge': ('color', 'corr'),
    'crosshair': ('', 'xhair'),
    'csp_safe': ('', 'safe_csp'),
    'cumulative_line': ('color', 'cumline'),
    'cut_bars': ('step gap color', 'tufte_bars unit_bars bars_cut'),
    'delta_labels': ('pos_color neg_color', 'deltas pct_change'),
    'desaturate': ('', 'desat grayscale_elements'),
    'despine': ('', 'no_spines'),
    'diff': ('other', 'compare'),
    'diff_from_mean': ('pos_color neg_color', 'mean_diff'),
    'dim_above': ('threshold opacity', 'dim_over fade_above fade_over highlight_below focus_below dim_high above_threshold'),
    'dim_below': ('threshold opacity', 'dim_under fade_below fade_under highlight_above focus_above dim_low below_threshold'),
    'dim_others': ('keep opacity', 'focus downscale highlight_top fade_others keep_only isolate dim_rest show_only'),
    'downsample': ('n method', 'decimate lod'),
    'draw_tool': ('color', 'whiteboard sketch paintbrush annotate_tool pen'),
    'error_bars': ('margin color', 'errorbar'),
    'event_markers': ('indices labels color', 'annotate_events milestones mark_events event_lines'),
    'export_button': ('', 'download_button export_btn with_export_button'),
    'export_svg': ('path', 'save_svg svg_export write_svg'),
    'fill_between': ('color opacity', 'fill_area area_fill'),
    'flip': ('', 'swap_axes transpose'),
    'focus_mode': ('', 'sunburst_focus layer_focus slice_focus hover_dim_slices plotly_focus'),
    'font': ('name', 'set_font font_family'),
    'forecast_line': ('periods color', 'forecast extrapolate'),
    'glow': ('color', 'neon'),
    'gradient': ('colorscale', 'colorize value_gradient recolor_by_value'),
    'grid_at': ('value color label', 'ref_line baseline threshold_line value_line'),
    'grid_x': ('', 'grid_horizontal x_grid'),
    'grid_y': ('', 'grid_vertical y_grid'),
    'gridlines': ('on', ''),
    'group': ('name position', 'tab_group'),
    'group_hover_opacity': ('', 'group_hover hover_dim'),
    'growth_badge': ('color', 'growth'),
    'heatify': ('position', 'heat_gauge value_heatmap'),
    'height_px': ('px', 'height'),
    'hide_grid': ('', 'no_grid'),
    'highlight': ('index color', 'mark spotlight'),
    'highlight_group': ('', 'highlight_labels focus_group'),
    'highlight_range': ('low high color opacity', 'hl_range idx_band'),
    'hline': ('value color label', 'hrule target_line'),
    'horizontal': ('', 'hbar flip_h'),
    'hover': ('on', ''),
    'hover_family': ('', 'hover_lineage highlight_family highlight_lineage family_hover hover_group'),
    'hover_slots': ('slots_json', 'set_hover hover_data tooltip_slots with_hover hover_json'),
    'inject_css': ('css', 'css custom_css'),
    'inject_js': ('js', 'js custom_js'),
    'iqr_band': ('color opacity', 'iqr'),
    'label_position': ('position', 'labels_at'),
    'legend': ('position', 'show_leg'),
    'legend_position': ('position', 'leg_pos'),
    'log_scale': ('', 'logy'),
    'mean': ('color', 'mean_line avg_line'),
    'median': ('color', 'median_line med_line'),
    'moving_average': ('window color', 'rolling_mean'),
    'neon_bloom': ('color', 'bloom neon_glow plasma'),
    'nice_x_axis': ('step', 'round_x_ticks x_ticks_nice format_x_axis'),
    'no_axes': ('', 'hide_axes no_axis hide_axis remove_axes drop_axes'),
    'no_background': ('', 'transparent_bg no_bg'),
    'no_hover': ('', 'no_tooltip'),
    'no_legend': ('', 'hide_legend'),
    'no_select': ('', 'disable_select prevent_select unselectable no_text_select'),
    'no_title': ('', 'hide_title'),
    'no_value': ('', 'hide_value no_values hide_values no_data_labels'),
    'no_x_axis': ('', 'hide_x no_x remove_x hide_x_axis drop_x'),
    'no_y_axis': ('', 'hide_y no_y remove_y hide_y_axis drop_y'),
    'orient3d': ('mode', 'orientation3d tilt3d rotate3d'),
    'outliers': ('threshold_std color', 'flag_outliers anomalies scatter_outliers'),
    'outline': ('color width', 'border stroke'),
    'palette': ('colors', ''),
    'pareto_marker': ('threshold_pct color', 'pareto eighty_twenty'),
    'pattern_overlay': ('pattern opacity', 'pattern_fill hatch hatching fill_pattern shape_texture'),
    'pct_of_total': ('decimals color', 'pct'),
    'percentile_band': ('low_pct high_pct color opacity', 'pct_band'),
    'pick': ('', 'select_compare element_compare'),
    'pulse': ('duration index above color', 'blink beacon'),
    'rank_badges': ('top_n color', 'ranks'),
    'rank_labels': ('ascending', 'rank_all full_ranks'),
    'reference_band': ('low high color opacity', 'ref_band target_zone'),
    'responsive': ('', 'fluid auto_size'),
    'rolling_median': ('window color', 'robust_average median_trend'),
    'rolling_std_band': ('window color opacity', 'bollinger_band volatility_band'),
    'rotate': ('deg', 'spin'),
    'rotate_labels': ('angle', 'tilt_labels'),
    'save': ('path', 'save_html write export_html'),
    'scale': ('factor', 'resize'),
    'scatter_regression': ('color width', 'regression_line lmplot'),
    'segment_bars': ('', ''),
    'set_bg': ('color', 'bg background'),
    'set_font_size': ('px', 'font_size'),
    'set_frame': ('color', 'frame'),
    'set_margin': ('px', 'margin'),
    'set_opacity': ('value', 'opacity alpha'),
    'set_padding': ('px', 'padding'),
    'shadow': ('blur color', 'drop_shadow'),
    'show_grid': ('', 'grid'),
    'show_labels': ('position labels colors', 'labels legend_labels'),
    'show_legend': ('', 'leg'),
    'show_title': ('', 'title_on'),
    'sigma_bands': ('n color opacity', 'control_band process_band std_envelope'),
    'size': ('width height', ''),
    'sort_by': ('order', 'sort order_by sort_order'),
    'sparse_grid': ('', 'dashed_grid dotted_grid'),
    'stats_badge': ('color', 'summary_badge kpi_stats stats_panel describe_badge'),
    'subtitle': ('text', 'sub'),
    'text_angle': ('degrees', 'rotate_text'),
    'text_auto': ('format position angle font_size color', 'auto_text data_labels'),
    'text_font': ('family size color', 'font_text'),
    'text_position': ('position', 'text_pos'),
    'threshold_crossings': ('threshold up_color down_color', 'crossing_markers threshold_markers cross_points'),
    'title': ('text', ''),
    'title_color': ('color', 'ttl_color tc'),
    'title_size': ('px', 'ttl_size'),
    'to_svg': ('', 'svg as_svg get_svg'),
    'trace': ('x1 y1 x2 y2 color dash width vertical values', 'draw_line draw overlay_line rule add_line annotate_line line guideline marker_line'),
    'trendline': ('color width', 'trend regline'),
    'turning_points': ('peak_color trough_color', 'peaks_troughs local_extrema peak_finder swing_points'),
    'uniform_text': ('min_size mode', 'uniform'),
    'value_labels': ('decimals color', 'vlabels bar_labels'),
    'void_bg': ('color', 'dark_bg space_bg cosmos_bg night_bg'),
    'watermark': ('text opacity', 'wm'),
    'width_px': ('px', 'width'),
    'x_label': ('text', ''),
    'y_label': ('text', ''),
    'zoom': ('', 'magnify'),
    'zscore_heat': ('', 'zheat heatbars'),
}
EXPORT_PAGES = {"to_svg", "export_svg", "save", "export_button"}


def test_chart_method_records_carry_their_names_parameters_and_aliases():
    recs = {r["name"]: r for r in json.loads(korvanth._docs_json())}
    for name, (params, aliases) in CHART_METHODS.items():
        if name == "diff":
            # documents the comparison page, which Chart serves as `compare`
            assert hasattr(korvanth.Chart, "compare")
        r = recs[name]
        assert r["category"] == "chart_method", name
        assert r["file"] == ("charts/export.md" if name in EXPORT_PAGES else "charts/chart.md"), name
        assert [p["name"] for p in r["params"]] == params.split(), name
        assert r["aliases"] == aliases.split(), name
        assert r["en"] and r["fr"], name
        for a in aliases.split():
            assert hasattr(korvanth.Chart, a), (name, a)
    assert len(set(CHART_METHODS) - set(recs)) == 0


def test_quoted_records():
    recs = {r["name"]: r for r in json.loads(korvanth._docs_json())}
    assert recs["csp_safe"]["params"] == [] and recs["title"]["aliases"] == []
    assert recs["hover_slots"]["params"] == [{"name": "slots_json", "ty": "", "en": "", "fr": ""}]
    assert recs["save"]["params"][0] == {"name": "path", "ty": "str", "en": "Destination file path (e.g. 'chart.html').",
                                         "fr": "Chemin du fichier de destination (ex: 'chart.html')."}
    assert recs["title"]["en"].startswith("Sets (or replaces) the chart's title text.")
