/*
 * Applies a chart's options to a finished HTML page by passing one string through a chain of
 * edits. apply_option_decorations settles whether the page is 3D, adds the legend, title and
 * export settings in the form that kind of page takes, then runs the kDecorators table from top to
 * bottom. A step takes the page by value and hands it back, as it came when there is nothing to
 * do, so later steps work on the output of earlier ones. The watermark and shadow steps can also
 * draw on defaults of the calling thread, so the same options may give different pages on
 * different threads.
 */
#include "services/plot/utils/decorations.hpp"

#include <span>

#include "services/plot/edits/edits.hpp"
#include "services/plot/edits/effects.hpp"
#include "services/plot/edits/orient_colorbar.hpp"
#include "services/plot/edits/marks.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "services/plot/settings/color_bindings.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/html/page_script.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace korv::plot {
namespace {

// is_3d is looked up only when an option's effect depends on it (see
// apply_option_decorations): a decorator that reads it names its options there.
using Decorator = std::string (*)(std::string page, const ChartOptions& o, bool is_3d);

// The view points into the option's own string or into the fallback, so both must outlive the call
// it is passed to; the callers here pass literals. An option that is present but empty yields the
// empty text, not the fallback.
std::string_view or_text(const std::optional<std::string>& t, std::string_view fallback) {
  return t ? std::string_view(*t) : fallback;
}

// Collects the given options into one JSON object and injects it in a single step. A legend
// position writes two members, so with the export button also on the patch starts
// {"legend":true,"legendPos": and ends with ,"exportBtn":true}.
std::string settings_3d(std::string page, const ChartOptions& o) {
  std::string patch;
  // The empty patch doubles as the "first member" flag: the first call opens the object with a
  // brace, later ones write a comma. Keys are written without escaping, so they must be plain
  // literals.
  auto member = [&](std::string_view key) {
    patch += patch.empty() ? '{' : ',';
    patch += '"';
    patch += key;
    patch += "\":";
  };
  if (o.legend_position) {
    member("legend");
    patch += "true";
    member("legendPos");
    methods::push_script_string(patch, *o.legend_position);
  }
  if (o.title_color) {
    member("titleColor");
    methods::push_script_string(patch, *o.title_color);
  }
  if (o.export_button.value_or(false)) {
    member("exportBtn");
    patch += "true";
  }
  // Reached with nothing collected when the page was found to be 3D because of its scene style
  // alone; no brace was opened, so none may be closed.
  if (patch.empty()) return page;
  patch += '}';
  return settings::inject_3d_config(std::move(page), patch);
}

// The counterpart for pages not treated as 3D: the legend position becomes a script and the title
// colour a style rule. The export button is not read here, so on such a page it changes nothing.
std::string settings_svg(std::string page, const ChartOptions& o) {
  if (o.legend_position) {
    const std::string& w = *o.legend_position;
    // Text outside the four known sides falls back to right, so "top-left" places the legend as
    // "right" does. settings_3d, in contrast, passes the position on as given.
    const std::string_view pos = (w == "left" || w == "right" || w == "top" || w == "bottom") ? std::string_view(w)
                                                                                             : std::string_view("right");
    std::string sc = "<script>window.__zk_legend_pos__=";
    methods::push_script_string(sc, pos);
    // The position is assigned ahead of the placement code in the same script element, so the
    // variable is already set when that code runs.
    sc.append(";").append(html::legend_placement_script()).append(";</script>");
    page = methods::add_body_script(std::move(page), sc);
  }
  // Only a colour enters the rule: any other text could end it.
  if (o.title_color && html::is_css_colour(*o.title_color)) {
    // The !important lets the rule win over a normal fill declaration, including one in the
    // title's inline style. A title colour that fails the test above is dropped and the page keeps
    // its own.
    std::string st = "<style>.zk-ttl{fill:";
    st.append(*o.title_color).append("!important}</style>");
    page = methods::add_head_style(std::move(page), st);
  }
  return page;
}

std::string decorate_orientation3d(std::string page, const ChartOptions& o, bool) {
  if (!o.orientation3d) return page;
  return methods::inject_orient3d(std::move(page), *o.orientation3d);
}

// A 3D page in the terrain style reads as a height map: it gets a colour
// bar on the right unless a position is given.
std::string decorate_colorbar(std::string page, const ChartOptions& o, bool is_3d) {
  // A given position wins on both kinds of page, which is why apply_option_decorations can skip
  // the 3D search for this step when one is set.
  if (o.colorbar_position) return methods::inject_colorbar(std::move(page), *o.colorbar_position);
  // A missing scene counts as "studio". The same style test stands in apply_option_decorations,
  // and the two must agree: if this one accepted more scenes, is_3d could be false here merely
  // because no search was made.
  if (is_3d && parse_bar3d_style(o.scene ? std::string_view(*o.scene) : std::string_view("studio")) == 1)
    return methods::inject_colorbar(std::move(page), "right");
  return page;
}

std::string decorate_despine(std::string page, const ChartOptions& o, bool) {
  // The optional itself is handed over, so the unset case is decided by resolve_despine too, not
  // by a default written here.
  if (!resolve_despine(o.despine)) return page;
  return methods::edit_despine(std::move(page), nullptr);
}

std::string decorate_no_value(std::string page, const ChartOptions& o, bool) {
  if (!o.no_value.value_or(false)) return page;
  return methods::edit_hide_values(std::move(page), nullptr);
}

// The option's own text when given, else the thread's default watermark.
std::string decorate_watermark(std::string page, const ChartOptions& o, bool) {
  // The opacity of 0.08 belongs to the option's text. Without that text a given watermark_opacity
  // is not read, and the thread's watermark brings its own. An empty text still counts as given
  // and keeps the thread's watermark out.
  if (o.watermark_text) return methods::inject_watermark(std::move(page), *o.watermark_text, o.watermark_opacity.value_or(0.08));
  if (auto wm = thread_watermark()) return methods::inject_watermark(std::move(page), wm->text, wm->opacity);
  return page;
}

std::string decorate_caption(std::string page, const ChartOptions& o, bool) {
  if (!o.caption) return page;
  return methods::inject_caption(std::move(page), *o.caption);
}

std::string decorate_glow(std::string page, const ChartOptions& o, bool) {
  if (!o.glow_color) return page;
  return methods::inject_glow(std::move(page), *o.glow_color);
}

std::string decorate_highlight(std::string page, const ChartOptions& o, bool) {
  if (!o.highlight_at) return page;
  return methods::inject_highlight(std::move(page), *o.highlight_at,
                                   o.highlight_color ? std::string_view(*o.highlight_color) : "#f59e0b");
}

std::string decorate_hline(std::string page, const ChartOptions& o, bool) {
  // Presence is tested, not the number, so a line at 0 is still passed on.
  if (!o.hline_value) return page;
  // The label stays an optional so that "no label" remains distinct from an empty one, which
  // or_text with an empty fallback would merge.
  std::optional<std::string_view> label;
  if (o.hline_label) label = *o.hline_label;
  return methods::inject_hline(std::move(page), *o.hline_value, or_text(o.hline_color, "#ef4444"), label);
}

std::string decorate_subtitle(std::string page, const ChartOptions& o, bool) {
  if (!o.subtitle) return page;
  return methods::inject_subtitle(std::move(page), *o.subtitle);
}

std::string decorate_shadow(std::string page, const ChartOptions& o, bool) {
  constexpr std::string_view kDefault = "rgba(0,0,0,.35)";
  // The blur is the trigger: a shadow_color without shadow_blur has no effect, and the thread's
  // shadow then applies with its own colour or the default. The colour view into sh stays valid
  // because sh lives until the return statement is done.
  if (o.shadow_blur)
    return methods::inject_shadow(std::move(page), *o.shadow_blur, o.shadow_color ? std::string_view(*o.shadow_color) : kDefault);
  if (auto sh = thread_shadow())
    return methods::inject_shadow(std::move(page), sh->blur, sh->color ? std::string_view(*sh->color) : kDefault);
  return page;
}

std::string decorate_pulse(std::string page, const ChartOptions& o, bool) {
  if (!o.pulse_duration) return page;
  std::optional<std::string_view> colour;
  if (o.pulse_color) colour = *o.pulse_color;
  // The index goes over as a pointer into the options, null when unset, so it is valid for as long
  // as the options record is. pulse_above is passed as it stands.
  return methods::inject_pulse(std::move(page), *o.pulse_duration, o.pulse_index ? &*o.pulse_index : nullptr,
                               o.pulse_above, colour);
}

std::string decorate_outline(std::string page, const ChartOptions& o, bool) {
  // The colour acts as the switch, so an outline_width alone draws nothing and no fallback colour
  // is needed.
  if (!o.outline_color) return page;
  return methods::inject_outline(std::move(page), *o.outline_color, o.outline_width.value_or(2.0));
}

// Value labels and badges, trends, markers, bands and glyphs: each acts on
// its trigger option; the other options it reads only refine it.
std::string decorate_value_labels(std::string page, const ChartOptions& o, bool) {
  // Any one of the three options switches the labels on. Thus value_labels set to false together
  // with value_labels_decimals set to 2 still gives labels, with 2 decimals and the default
  // colour.
  if (!o.value_labels.value_or(false) && !o.value_labels_decimals && !o.value_labels_color) return page;
  return methods::inject_value_labels(std::move(page), o.value_labels_decimals.value_or(0),
                                      or_text(o.value_labels_color, "#475569"));
}

std::string decorate_error_bars(std::string page, const ChartOptions& o, bool) {
  if (!o.error_bars_margin) return page;
  return methods::inject_error_bars(std::move(page), *o.error_bars_margin, or_text(o.error_bars_color, "#475569"));
}

std::string decorate_delta_labels(std::string page, const ChartOptions& o, bool) {
  // Unlike the value labels, giving a colour is not enough here: the flag must be true. An
  // explicit false and an unset flag mean the same.
  if (!o.delta_labels.value_or(false)) return page;
  return methods::inject_delta_labels(std::move(page), or_text(o.delta_labels_pos_color, "#22c55e"),
                                      or_text(o.delta_labels_neg_color, "#ef4444"));
}

std::string decorate_cumulative_line(std::string page, const ChartOptions& o, bool) {
  if (!o.cumulative_line_color) return page;
  return methods::inject_cumulative_line(std::move(page), *o.cumulative_line_color);
}

std::string decorate_rank_badges(std::string page, const ChartOptions& o, bool) {
  if (!o.rank_badges_top_n) return page;
  return methods::inject_rank_badges(std::move(page), *o.rank_badges_top_n, or_text(o.rank_badges_color, "#6366f1"));
}

std::string decorate_log_scale(std::string page, const ChartOptions& o, bool) {
  if (!o.log_scale.value_or(false)) return page;
  return methods::inject_log_scale(std::move(page));
}

std::string decorate_moving_average(std::string page, const ChartOptions& o, bool) {
  if (!o.moving_average_window) return page;
  return methods::inject_moving_average(std::move(page), *o.moving_average_window, or_text(o.moving_average_color,
                                        "#f59e0b"));
}

std::string decorate_outliers(std::string page, const ChartOptions& o, bool) {
  if (!o.outliers_threshold) return page;
  return methods::inject_outliers(std::move(page), *o.outliers_threshold, or_text(o.outliers_color, "#ef4444"));
}

std::string decorate_fill_between(std::string page, const ChartOptions& o, bool) {
  if (!o.fill_between_color) return page;
  return methods::inject_fill_between(std::move(page), *o.fill_between_color, o.fill_between_opacity.value_or(0.15));
}

std::string decorate_box_annotate(std::string page, const ChartOptions& o, bool) {
  if (!o.box_annotate_color) return page;
  return methods::inject_box_annotate(std::move(page), *o.box_annotate_color);
}

std::string decorate_pct_of_total(std::string page, const ChartOptions& o, bool) {
  // Follows the same three-way trigger as the value labels, but the default is 1 decimal instead
  // of 0.
  if (!o.pct_of_total.value_or(false) && !o.pct_of_total_decimals && !o.pct_of_total_color) return page;
  return methods::inject_pct_of_total(std::move(page), o.pct_of_total_decimals.value_or(1),
                                      or_text(o.pct_of_total_color, "#475569"));
}

std::string decorate_correlation_badge(std::string page, const ChartOptions& o, bool) {
  if (!o.correlation_badge_color) return page;
  return methods::inject_correlation_badge(std::move(page), *o.correlation_badge_color);
}

std::string decorate_highlight_range(std::string page, const ChartOptions& o, bool) {
  // Both ends are required, as no default stands in for either: a low bound alone leaves the page
  // as it is, whatever colour or opacity is given.
  if (!o.highlight_range_low || !o.highlight_range_high) return page;
  return methods::inject_highlight_range(std::move(page), *o.highlight_range_low, *o.highlight_range_high,
                                         or_text(o.highlight_range_color, "#6366f1"),
                                         o.highlight_range_opacity.value_or(0.12));
}

std::string decorate_iqr_band(std::string page, const ChartOptions& o, bool) {
  if (!o.iqr_band_color) return page;
  return methods::inject_iqr_band(std::move(page), *o.iqr_band_color, o.iqr_band_opacity.value_or(0.1));
}

std::string decorate_growth_badge(std::string page, const ChartOptions& o, bool) {
  if (!o.growth_badge_color) return page;
  return methods::inject_growth_badge(std::move(page), *o.growth_badge_color);
}

std::string decorate_zscore_heat(std::string page, const ChartOptions& o, bool) {
  if (!o.zscore_heat.value_or(false)) return page;
  return methods::inject_zscore_heat(std::move(page));
}

std::string decorate_pareto_marker(std::string page, const ChartOptions& o, bool) {
  if (!o.pareto_marker_threshold) return page;
  return methods::inject_pareto_marker(std::move(page), *o.pareto_marker_threshold, or_text(o.pareto_marker_color,
                                       "#ef4444"));
}

std::string decorate_diff_from_mean(std::string page, const ChartOptions& o, bool) {
  if (!o.diff_from_mean.value_or(false)) return page;
  return methods::inject_diff_from_mean(std::move(page), or_text(o.diff_from_mean_pos_color, "#22c55e"),
                                        or_text(o.diff_from_mean_neg_color, "#ef4444"));
}

std::string decorate_scatter_regression(std::string page, const ChartOptions& o, bool) {
  if (!o.scatter_regression_color) return page;
  return methods::inject_scatter_regression(std::move(page), *o.scatter_regression_color,
                                            o.scatter_regression_width.value_or(2.0));
}

std::string decorate_cluster(std::string page, const ChartOptions& o, bool) {
  // cluster_eps has no default and so serves as the switch; cluster_min_samples alone does
  // nothing, and is 3 when left out.
  if (!o.cluster_eps) return page;
  return methods::inject_cluster(std::move(page), *o.cluster_eps, o.cluster_min_samples.value_or(3));
}

std::string decorate_rolling_std_band(std::string page, const ChartOptions& o, bool) {
  if (!o.rolling_std_band_window) return page;
  return methods::inject_rolling_std_band(std::move(page), *o.rolling_std_band_window,
                                          or_text(o.rolling_std_band_color, "#6366f1"),
                                          o.rolling_std_band_opacity.value_or(0.15));
}

std::string decorate_forecast_line(std::string page, const ChartOptions& o, bool) {
  if (!o.forecast_line_periods) return page;
  return methods::inject_forecast_line(std::move(page), *o.forecast_line_periods, or_text(o.forecast_line_color,
                                       "#8b5cf6"));
}

std::string decorate_percentile_band(std::string page, const ChartOptions& o, bool) {
  // As with the highlighted range, one bound without the other is ignored. Its default opacity is
  // 0.1, against 0.12 there.
  if (!o.percentile_band_low || !o.percentile_band_high) return page;
  return methods::inject_percentile_band(std::move(page), *o.percentile_band_low, *o.percentile_band_high,
                                         or_text(o.percentile_band_color, "#6366f1"),
                                         o.percentile_band_opacity.value_or(0.1));
}

// The 36 decorators in table order.
constexpr Decorator kDecorators[] = {
    decorate_orientation3d,
    decorate_colorbar,
    decorate_despine,
    decorate_no_value,
    decorate_watermark,
    decorate_caption,
    decorate_glow,
    decorate_highlight,
    decorate_hline,
    decorate_subtitle,
    decorate_shadow,
    decorate_pulse,
    decorate_outline,
    decorate_value_labels,
    decorate_error_bars,
    decorate_delta_labels,
    decorate_cumulative_line,
    decorate_rank_badges,
    decorate_log_scale,
    decorate_moving_average,
    decorate_outliers,
    decorate_fill_between,
    decorate_box_annotate,
    decorate_pct_of_total,
    decorate_correlation_badge,
    decorate_highlight_range,
    decorate_iqr_band,
    decorate_growth_badge,
    decorate_zscore_heat,
    decorate_pareto_marker,
    decorate_diff_from_mean,
    decorate_scatter_regression,
    decorate_cluster,
    decorate_rolling_std_band,
    decorate_forecast_line,
    decorate_percentile_band,
};

}  // namespace

// Skipping the search leaves is_3d false even on a page that is 3D. That does no harm as long as
// kind_matters covers each option whose handling differs: with it false, legend_position and
// title_color are unset, so settings_svg returns the page unchanged, and decorate_colorbar gives
// the same result either way. A new decorator that reads is_3d needs its options added to that
// condition.
std::string apply_option_decorations(std::string page, const ChartOptions& o) {
  // Whether the page is a 3D page takes a search of the whole page: it is made
  // only for the options whose effect differs on a 3D page (the settings
  // patch and the terrain style's colour bar).
  const bool kind_matters =
      o.legend_position || o.title_color || o.export_button.value_or(false) ||
      (!o.colorbar_position && parse_bar3d_style(o.scene ? std::string_view(*o.scene) : std::string_view("studio")) == 1);
  // Looked up once, before any edit, so text inserted by the settings or by a decorator cannot
  // change the answer midway.
  const bool is_3d = kind_matters && html::find_text(page, "class=\"c3w\"") != std::string::npos;
  page = is_3d ? settings_3d(std::move(page), o) : settings_svg(std::move(page), o);
  // The table order is part of the result: moving an entry changes which edits a decorator finds
  // already in the page.
  for (Decorator d : kDecorators) page = d(std::move(page), o, is_3d);
  return page;
}

}  // namespace korv::plot
