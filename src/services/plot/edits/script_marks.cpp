/*
 * Tells which chart methods have left a script or style fragment in a finished page, by looking
 * for a fixed piece of text that belongs to each. A constant table pairs each marker with a method
 * name; one function hands out the table and the other runs it against a page. The page is the
 * only record consulted, and no state is kept between calls. Markers are matched as literal text,
 * so a change to the wording of a fragment needs the same change in its row, or its method is no
 * longer reported.
 */
#include "services/plot/edits/script_marks.hpp"

#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

// A marker holds no argument the caller gives, so every call of the method
// leaves it; none of them stands in another method's fragment or in the
// page the renderers write.
constexpr ScriptMark kMarks[] = {
    // value labels and their settings
    {"window.__zk_text__={", "text_auto"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{angle:", "text_angle"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{position:", "text_position"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{uniform_min:", "uniform_text"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{font_family:", "text_font"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{font_size:", "text_font"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{color:", "text_font"},
    {"window.__zk_text__=Object.assign(window.__zk_text__||{},{});", "text_font"},
    {"window.__zk_value_labels__", "value_labels"},
    {"window.__zk_pct_of_total__", "pct_of_total"},
    {"window.__zk_delta_labels__", "delta_labels"},
    {"window.__zk_diff_from_mean__", "diff_from_mean"},
    {"window.__zk_rank_badges__", "rank_badges"},
    {"window.__zk_rank_labels__", "rank_labels"},
    {"window.__zk_error_bars__", "error_bars"},
    // reference lines and bands
    {"window.__zk_hline__", "hline"},
    {"window.__zk_grid_at__", "grid_at"},
    {"window.__zk_mean__", "mean"},
    {"window.__zk_median__", "median"},
    {"window.__zk_ref_band__", "reference_band"},
    {"window.__zk_highlight_range__", "highlight_range"},
    {"window.__zk_percentile_band__", "percentile_band"},
    {"window.__zk_iqr_band__", "iqr_band"},
    {"window.__zk_sigma_bands__", "sigma_bands"},
    {"window.__zk_rolling_std_band__", "rolling_std_band"},
    {"window.__zk_threshold_crossings__", "threshold_crossings"},
    {"pW=zk[2]||parseFloat(svg.getAttribute('width'))||900", "trace"},
    // trends, statistics and annotations
    {"window.__zk_trendline__", "trendline"},
    {"window.__zk_moving_avg__", "moving_average"},
    {"window.__zk_rolling_median__", "rolling_median"},
    {"window.__zk_cumulative_line__", "cumulative_line"},
    {"window.__zk_forecast_line__", "forecast_line"},
    {"window.__zk_change_points__", "change_points"},
    {"window.__zk_turning_points__", "turning_points"},
    {"window.__zk_outliers__", "outliers"},
    {"window.__zk_cluster__", "cluster"},
    {"window.__zk_pareto_marker__", "pareto_marker"},
    {"window.__zk_box_annotate__", "box_annotate"},
    {"window.__zk_annotate_extreme__={\"mode\":\"max\"", "annotate_max"},
    {"window.__zk_annotate_extreme__={\"mode\":\"min\"", "annotate_min"},
    {"window.__zk_stats_badge__", "stats_badge"},
    {"window.__zk_growth_badge__", "growth_badge"},
    {"window.__zk_callout__", "callout"},
    {"window.__zk_annotate_gap__", "annotate_gap"},
    {"if(!svg)return;var idxs=[", "event_markers"},
    {"window.__zk_sec_y__", "secondary_y"},
    {"zk-subtitle", "subtitle"},
    {"window.__zk_caption__", "caption"},
    {"zk-watermark", "watermark"},
    // bars and their layout
    {"window.__zk_bar_scale__", "bar_scale"},
    {"window.__zk_frames__", "frames"},
    {"window.__zk_cut_bars__", "cut_bars"},
    {"r.setAttribute('x',xs[i]-1)", "segment_bars"},
    {"window.__zk_zscore_heat__", "zscore_heat"},
    {"window.__zk_texture__", "pattern_overlay"},
    {"window.__zk_margin_px__", "set_margin"},
    {"<script>window.__zk_bar_gap__=", "bar_gap"},
    {"window.__zk_bar_r__", "corner_radius_bars"},
    {"window.__zk_sort__", "sort_by"},
    {"window.__zkfl__", "flip"},
    {"window.__zklg__", "log_scale"},
    {"window.__zk_legend_pos__", "legend"},
    {"window.__zk_leg_off__", "legend_offset"},
    {"window.__zk_ttl_off__", "title_offset"},
    {"window.__zk_xlrot__", "x_labels_rotation"},
    {"window.__zk_ylrot__", "y_labels_rotation"},
    {"window.__SL__", "show_labels"},
    {"function F(v){if(v===0)return '0';", "nice_x_axis"},
    {"l.getAttribute('x1')===l.getAttribute('x2')?'none':'block'", "grid_x"},
    {"l.getAttribute('y1')===l.getAttribute('y2')?'none':'block'", "grid_y"},
    {".zk-rot-wrap{", "rotate"},
    {"<style>svg{transform:scale(", "scale"},
    // colour
    {"window.__zk_gradient__||{}", "gradient"},
    {"box-shadow:0 2px 8px rgba(0,0,0,.25),0 0 0 1px rgba(255,255,255,.15)", "colorbar"},
    {"window.__zk_desat__", "desaturate"},
    {"window.__zk_hl_grp__", "highlight_group"},
    {"!isNaN(v)&&v<=thr?", "dim_above"},
    {"!isNaN(v)&&v>=thr?", "dim_below"},
    {"var bright=keep.indexOf(", "dim_others"},
    {"if(m[lbl])el.style.setProperty('fill',m[lbl],'important')", "apply_color_bindings"},
    {"sw*sh/3800", "void_bg"},
    // style rules that hold for the page only
    {"g[data-legend]{display:none!important}", "no_legend"},
    {"g[data-legend]{display:block!important", "show_legend"},
    {"svg rect[data-idx],svg circle[data-idx],svg path.zk-area{opacity:", "set_opacity"},
    {"svg text,body{font-family:", "font"},
    {"<style>svg text{font-size:", "set_font_size"},
    {"line.zk-gl{stroke-dasharray:", "sparse_grid"},
    {"svg [data-idx]{stroke:", "outline"},
    {"filter:url(#zk-glow-f)", "glow"},
    {"filter:url(#zk-bloom)", "neon_bloom"},
    {"!important;filter:drop-shadow(0 0 6px ", "highlight"},
    {"@keyframes zk-pulse", "pulse"},
    {"body>:first-child{box-shadow:0 ", "shadow"},
    {"[id^='zkp'],.c3w{border-radius:", "border_radius"},
    // controls
    {"window.__zk_draw_init__", "draw_tool"},
    {"window.__zkrs__", "range_slider"},
    {"window.__zkrb__", "range_buttons"},
    {"window.__zke__", "export_button"},
    {"window.__zkpng__", "png_button"},
    {"window.__zkdev__", "dev"},
};

}  // namespace

// The span refers to the constant table itself, which lasts as long as the program, so callers may
// keep it. Several rows can carry the same method, as the four for text_font do, so a caller that
// wants distinct names must remove the repeats, as methods_drawn_by_scripts does.
std::span<const ScriptMark> script_marks() { return kMarks; }

// Returns each method at most once, in the order of the table and not in the order the fragments
// stand in the page. A page without markers gives an empty vector. The names come from the table
// and not from page, so they stay valid after the page text is gone.
std::vector<std::string_view> methods_drawn_by_scripts(std::string_view page) {
  std::vector<std::string_view> out;
  for (const ScriptMark& m : kMarks) {
    // One hit anywhere in the page is enough, and how often a marker occurs makes no difference.
    // Rows for related methods differ in the part that tells them apart: annotate_max and
    // annotate_min share a variable name and are separated by the mode value, and dim_above and
    // dim_below by the direction of the comparison. Cutting such a marker short would report both
    // methods for either fragment.
    if (plot::html::find_text(page, m.marker) == std::string_view::npos) continue;
    bool seen = false;
    // Compares method names and not markers. A page that sets both font_family and font_size
    // matches two rows, yet text_font is added for the first and skipped for the second. The scan
    // covers only the names found so far, which cannot outnumber the rows of the table.
    for (std::string_view o : out) seen = seen || o == m.method;
    // Appending at the end keeps the table order, so moving a row changes the order of the names
    // that callers receive.
    if (!seen) out.push_back(m.method);
  }
  return out;
}

}  // namespace korv::methods
