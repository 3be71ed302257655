/*
 * Tells which kinds of data marks a page holds and which kinds an edit draws on, both as bit sets
 * of MarkKind. A text scan of the page's tags, with no HTML parser, gives the first; a table keyed
 * by the edit's function address gives the second. The two meet in a bitwise and: a circle with
 * data-idx, data-x and data-y gives 2 + 4 = 6, which shares no bit with the 1 of kNeedBars. The
 * tests here mirror the selectors of the page scripts, so a changed selector needs its change here
 * too.
 */
#include "services/plot/edits/mark_needs.hpp"

#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/mark_edits.hpp"
#include "services/plot/edits/overlays.hpp"

namespace korv::methods {
namespace {

// Looks for the name as a whole attribute and goes on after a partial hit: in a tag with
// data-value= the search for data-v lands on the name's start, finds an a where the equals sign
// must be, and continues.
bool has_attr(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    // The bounds come first, so neither the character before a hit at 0 nor one past the tag's end
    // is read.
    if (at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t') && end < tag.size() &&
        tag[end] == '=')
      return true;
  }
  return false;
}

// Kinds overlap: a rect with data-idx and data-y gives VALUE_MARKS and BAR_MARKS, 3 in all, and
// data-x makes it 7. A closing tag starts with the slash, so its name is empty.
unsigned kinds_of_tag(std::string_view tag) {
  // tag: the element's name and attributes, without the opening bracket
  const std::size_t name_end = tag.find_first_of(" \n\t/");
  const std::string_view name = tag.substr(0, name_end);
  unsigned k = 0;
  if (name == "polyline") {
    k |= POLYLINES;
    if (has_attr(tag, "data-pts")) k |= LINE_POINTS;
  }
  // Polylines are counted before this test because a line needs no data-idx.
  if (!has_attr(tag, "data-idx")) return k;
  const bool v = has_attr(tag, "data-v"), y = has_attr(tag, "data-y");
  if (v || y) k |= VALUE_MARKS;
  if ((v || y) && name == "rect") k |= BAR_MARKS;
  if (y && has_attr(tag, "data-x")) k |= POINT_MARKS;
  return k;
}

constexpr std::string_view kBars = "bar marks (rect elements with data-v or data-y)";
constexpr std::string_view kBarsOrLine = "bar marks (rect elements with data-v or data-y) or a line's points";
constexpr std::string_view kValues = "value marks (elements with data-v or data-y)";
constexpr std::string_view kValuesOrLine = "value marks (elements with data-v or data-y) or a line's points";
constexpr std::string_view kPoints = "point marks (elements with data-x and data-y)";
constexpr std::string_view kBarsOrPoints = "bar marks or point marks (elements with data-x and data-y)";
constexpr std::string_view kBarsLineOrPoints =
    "bar marks, a line's points or point marks (elements with data-x and data-y)";
constexpr std::string_view kLines = "a line (a polyline)";

const MarkNeed kNeedBars{BAR_MARKS, kBars};
const MarkNeed kNeedBarsOrLine{BAR_MARKS | LINE_POINTS, kBarsOrLine};
const MarkNeed kNeedValues{VALUE_MARKS, kValues};
const MarkNeed kNeedValuesOrLine{VALUE_MARKS | LINE_POINTS, kValuesOrLine};
const MarkNeed kNeedPoints{POINT_MARKS, kPoints};
const MarkNeed kNeedBarsOrPoints{BAR_MARKS | POINT_MARKS, kBarsOrPoints};
const MarkNeed kNeedBarsLineOrPoints{BAR_MARKS | LINE_POINTS | POINT_MARKS, kBarsLineOrPoints};
// The text names value marks alone and still covers both kinds, since a point mark has data-y and
// so is a value mark too.
const MarkNeed kNeedValuesOrPoints{VALUE_MARKS | POINT_MARKS, kValues};
const MarkNeed kNeedLines{POLYLINES, kLines};

// An edit missing from the table counts as one that needs no marks, so a new edit that reads marks
// needs a row.
struct Row {
  EditFn edit;
  const MarkNeed* need;
};

// Every page-script method that reads the chart's data marks, by the marks
// its script selects.
const Row kRows[] = {
    {edit_hline, &kNeedBarsOrLine},
    {edit_moving_average, &kNeedBarsOrLine},
    {edit_annotate_max, &kNeedBarsOrLine},
    {edit_annotate_min, &kNeedBarsOrLine},
    {edit_rolling_std_band, &kNeedValuesOrLine},
    {edit_iqr_band, &kNeedBars},
    {edit_highlight_range, &kNeedBars},
    {edit_value_labels, &kNeedBars},
    {edit_pct_of_total, &kNeedBars},
    {edit_delta_labels, &kNeedBars},
    {edit_diff_from_mean, &kNeedBars},
    {edit_rank_badges, &kNeedBars},
    {edit_growth_badge, &kNeedBars},
    {edit_cumulative_line, &kNeedBars},
    {edit_log_scale, &kNeedBars},
    {edit_pareto_marker, &kNeedBars},
    {edit_error_bars, &kNeedBars},
    {edit_box_annotate, &kNeedBars},
    {edit_zscore_heat, &kNeedBars},
    {edit_trendline, &kNeedBars},
    {edit_grid_at, &kNeedBars},
    {edit_cut_bars, &kNeedBars},
    {edit_percentile_band, &kNeedValuesOrLine},
    {edit_forecast_line, &kNeedBarsOrLine},
    {edit_outliers, &kNeedValues},
    {edit_mean, &kNeedValuesOrLine},
    {edit_median, &kNeedValuesOrLine},
    {edit_dim_above, &kNeedValues},
    {edit_dim_below, &kNeedValues},
    {edit_cluster, &kNeedValuesOrPoints},
    {edit_correlation_badge, &kNeedPoints},
    {edit_scatter_regression, &kNeedPoints},
    {edit_threshold_crossings, &kNeedBarsOrPoints},
    {edit_fill_between, &kNeedLines},
    {edit_sigma_bands, &kNeedValuesOrLine},
    {edit_stats_badge, &kNeedValuesOrLine},
    {edit_change_points, &kNeedBarsOrLine},
    {edit_rolling_median, &kNeedBarsOrLine},
    {edit_turning_points, &kNeedBarsLineOrPoints},
    {edit_reference_band, &kNeedBars},
    {edit_annotate_gap, &kNeedBarsOrPoints},
};

}  // namespace

unsigned page_mark_kinds(std::string_view page) {
  unsigned k = 0;
  // Tags of the page itself and, escaped inside srcdoc attributes, of the
  // pages in its frames: the scan goes on just past each opener, so the
  // tags inside a frame's attribute are read too.
  constexpr std::string_view kEsc = "&lt;";
  std::size_t open = page.find('<'), esc = page.find(kEsc);
  while (open != std::string_view::npos || esc != std::string_view::npos) {
    // The larger position loses, and npos is the largest value, so an opener that has run out
    // never wins while the other kind remains.
    const bool escaped = esc < open;
    const std::size_t start = escaped ? esc + kEsc.size() : open + 1;
    const std::string_view close = escaped ? std::string_view("&gt;") : std::string_view(">");
    std::size_t end = page.find(close, start);
    // A tag that never closes is read to the end of the page.
    if (end == std::string_view::npos) end = page.size();
    // Escaped attributes quote with &quot;: their names read the same.
    k |= kinds_of_tag(page.substr(start, end - start));
    if (escaped) esc = page.find(kEsc, start);
    else open = page.find('<', start);
  }
  return k;
}

// The result points to a constant of this file, so it stays valid and the caller must not free it.
const MarkNeed* mark_need_of(EditFn edit) {
  for (const Row& r : kRows)
    if (r.edit == edit) return r.need;
  return nullptr;
}

}  // namespace korv::methods
