/*
 * Declares the edits that turn a page and a method's converted arguments into the page with its
 * overlay added. All share the EditFn shape, so a table can hold them and call them alike. An edit
 * knows its arguments by position alone, so the parameter order of a method and the indices its
 * edit reads must change together. The address of an edit is also its key in the table of
 * mark_needs.cpp, where each edit declared here has a row.
 */
#pragma once
// The page edits behind the overlay method rows (lines, bands, labels,
// trends, markers, glyphs): converted arguments in parameter order.
#include <string>

#include "services/plot/edits/method_args.hpp"

namespace korv::methods {

std::string edit_hline(std::string page, const Arg* a);
std::string edit_iqr_band(std::string page, const Arg* a);
std::string edit_percentile_band(std::string page, const Arg* a);
std::string edit_rolling_std_band(std::string page, const Arg* a);
std::string edit_highlight_range(std::string page, const Arg* a);
std::string edit_fill_between(std::string page, const Arg* a);

std::string edit_value_labels(std::string page, const Arg* a);
std::string edit_pct_of_total(std::string page, const Arg* a);
std::string edit_delta_labels(std::string page, const Arg* a);
std::string edit_diff_from_mean(std::string page, const Arg* a);
std::string edit_rank_badges(std::string page, const Arg* a);
std::string edit_growth_badge(std::string page, const Arg* a);
std::string edit_correlation_badge(std::string page, const Arg* a);

std::string edit_moving_average(std::string page, const Arg* a);
std::string edit_cumulative_line(std::string page, const Arg* a);
std::string edit_forecast_line(std::string page, const Arg* a);
std::string edit_scatter_regression(std::string page, const Arg* a);
// Reads no arguments; the unnamed parameter stays so that the function still fits EditFn.
std::string edit_log_scale(std::string page, const Arg*);

std::string edit_annotate_max(std::string page, const Arg* a);
std::string edit_annotate_min(std::string page, const Arg* a);
std::string edit_pareto_marker(std::string page, const Arg* a);
std::string edit_outliers(std::string page, const Arg* a);

std::string edit_error_bars(std::string page, const Arg* a);
std::string edit_box_annotate(std::string page, const Arg* a);
std::string edit_zscore_heat(std::string page, const Arg*);
std::string edit_cluster(std::string page, const Arg* a);

}  // namespace korv::methods
