// Main-table rows of the overlay methods: reference lines and bands, value
// labels and badges, trends, data markers and statistical glyphs. Kept in
// their own block so the groups stay together; names are unique across all
// Chart blocks.
#include "services/plot/edits/mark_edits.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// The colour stands before the label, so a positional text in second place is a colour: to label a
// line and keep its default colour, a caller writes hline(10, label="Goal"). Reordering the
// entries would change existing positional calls.
constexpr Param pHline[] = {{"value", K::Number, nullptr}, {"color", K::Text, "\"#ef4444\""}, {"label", K::Text, "None"}};
constexpr Param pIqr[] = {{"color", K::Text, "\"#6366f1\""}, {"opacity", K::Number, "0.10"}};
// Both limits are required and come first. iqr_band is the variant without limits, which is why it
// has a parameter list of its own.
constexpr Param pPctBand[] = {{"low_pct", K::Number, nullptr},
                              {"high_pct", K::Number, nullptr},
                              {"color", K::Text, "\"#6366f1\""},
                              {"opacity", K::Number, "0.10"}};
// The window is a Count while the opacity is a Number; the documentation lists them as int and
// float. A changed kind should be reflected in the type text there.
constexpr Param pRollStd[] = {
    {"window", K::Count, "5"}, {"color", K::Text, "\"#6366f1\""}, {"opacity", K::Number, "0.15"}};
// low and high are counts because they index the data; the limits of pPctBand are numbers because
// a percentile may have a fraction.
constexpr Param pRange[] = {{"low", K::Count, nullptr},
                            {"high", K::Count, nullptr},
                            {"color", K::Text, "\"#6366f1\""},
                            {"opacity", K::Number, "0.12"}};
constexpr Param pFill[] = {{"color", K::Text, "\"#6366f1\""}, {"opacity", K::Number, "0.15"}};

// decimals is an Integer, not a Count, and the documented range of 0 to 100 is not visible in this
// entry. pPctTotal differs only in its default of 1 digit.
constexpr Param pValueLabels[] = {{"decimals", K::Integer, "0"}, {"color", K::Text, "\"#475569\""}};
constexpr Param pPctTotal[] = {{"decimals", K::Integer, "1"}, {"color", K::Text, "\"#475569\""}};
// One array for two edits, so delta_labels and diff_from_mean share the order: the colour for
// positive values first, then the one for negative values.
constexpr Param pPosNeg[] = {{"pos_color", K::Text, "\"#22c55e\""}, {"neg_color", K::Text, "\"#ef4444\""}};
constexpr Param pRanks[] = {{"top_n", K::Count, "3"}, {"color", K::Text, "\"#6366f1\""}};
constexpr Param pGreen[] = {{"color", K::Text, "\"#22c55e\""}};
// Used by three unrelated edits: correlation badge, cumulative line and box plot. Give an edit its
// own array before changing its default colour, or the other two change with it.
constexpr Param pIndigo[] = {{"color", K::Text, "\"#6366f1\""}};

constexpr Param pMovAvg[] = {{"window", K::Count, "3"}, {"color", K::Text, "\"#f59e0b\""}};
// periods counts steps past the last mark, hence Count: with 12 marks and the default 3, the trend
// runs on to position 15.
constexpr Param pForecast[] = {{"periods", K::Count, "3"}, {"color", K::Text, "\"#8b5cf6\""}};
// The width is a Number, so fractions such as 1.5 are possible. The documented minimum of 0.5 is
// not part of this entry.
constexpr Param pRegression[] = {{"color", K::Text, "\"#ef4444\""}, {"width", K::Number, "2.0"}};

// Here the label comes before the colour, unlike in pHline: annotate_max("Peak") sets the text. An
// omitted label arrives as None, which is different from any text the caller could pass.
constexpr Param pMax[] = {{"label", K::Text, "None"}, {"color", K::Text, "\"#22c55e\""}};
constexpr Param pMin[] = {{"label", K::Text, "None"}, {"color", K::Text, "\"#ef4444\""}};
// The decimal point in 80.0 fits the Number kind and the float shown in the documentation. The
// value is a percentage, as opposed to the fractions used for opacity.
constexpr Param pPareto[] = {{"threshold_pct", K::Number, "80.0"}, {"color", K::Text, "\"#ef4444\""}};
constexpr Param pOutliers[] = {{"threshold_std", K::Number, "2.0"}, {"color", K::Text, "\"#ef4444\""}};

constexpr Param pErrorBars[] = {{"margin", K::Number, nullptr}, {"color", K::Text, "\"#475569\""}};
// eps has no default and must be given; cluster(0.5) then runs with a min_samples of 3.
constexpr Param pCluster[] = {{"eps", K::Number, nullptr}, {"min_samples", K::Count, "3"}};

// The blank lines separate five groups: lines and bands, labels and badges, trends, data markers,
// statistical glyphs. Within a group the documented name comes first and its aliases follow with
// the same parameters and edit. log_scale and zscore_heat use the short row form, matching the
// empty parameter lists in their records. Each name here also appears in the documentation
// records, either as a record or as an alias, so adding, renaming or removing a row calls for the
// same change there.
constexpr MethodRow kOverlays[] = {
    row("hline", pHline, edit_hline),
    row("hrule", pHline, edit_hline),
    row("target_line", pHline, edit_hline),
    row("iqr_band", pIqr, edit_iqr_band),
    row("iqr", pIqr, edit_iqr_band),
    row("percentile_band", pPctBand, edit_percentile_band),
    row("pct_band", pPctBand, edit_percentile_band),
    row("rolling_std_band", pRollStd, edit_rolling_std_band),
    row("bollinger_band", pRollStd, edit_rolling_std_band),
    row("volatility_band", pRollStd, edit_rolling_std_band),
    row("highlight_range", pRange, edit_highlight_range),
    row("hl_range", pRange, edit_highlight_range),
    row("idx_band", pRange, edit_highlight_range),
    row("fill_between", pFill, edit_fill_between),
    row("fill_area", pFill, edit_fill_between),
    row("area_fill", pFill, edit_fill_between),

    row("value_labels", pValueLabels, edit_value_labels),
    row("vlabels", pValueLabels, edit_value_labels),
    row("bar_labels", pValueLabels, edit_value_labels),
    row("pct_of_total", pPctTotal, edit_pct_of_total),
    row("pct", pPctTotal, edit_pct_of_total),
    row("delta_labels", pPosNeg, edit_delta_labels),
    row("deltas", pPosNeg, edit_delta_labels),
    row("pct_change", pPosNeg, edit_delta_labels),
    row("diff_from_mean", pPosNeg, edit_diff_from_mean),
    row("mean_diff", pPosNeg, edit_diff_from_mean),
    row("rank_badges", pRanks, edit_rank_badges),
    row("ranks", pRanks, edit_rank_badges),
    row("growth_badge", pGreen, edit_growth_badge),
    row("growth", pGreen, edit_growth_badge),
    row("correlation_badge", pIndigo, edit_correlation_badge),
    row("corr", pIndigo, edit_correlation_badge),

    row("moving_average", pMovAvg, edit_moving_average),
    row("rolling_mean", pMovAvg, edit_moving_average),
    row("cumulative_line", pIndigo, edit_cumulative_line),
    row("cumline", pIndigo, edit_cumulative_line),
    row("forecast_line", pForecast, edit_forecast_line),
    row("forecast", pForecast, edit_forecast_line),
    row("extrapolate", pForecast, edit_forecast_line),
    row("scatter_regression", pRegression, edit_scatter_regression),
    row("regression_line", pRegression, edit_scatter_regression),
    row("lmplot", pRegression, edit_scatter_regression),
    row("log_scale", edit_log_scale),
    row("logy", edit_log_scale),

    row("annotate_max", pMax, edit_annotate_max),
    row("mark_max", pMax, edit_annotate_max),
    row("ann_max", pMax, edit_annotate_max),
    row("annotate_min", pMin, edit_annotate_min),
    row("mark_min", pMin, edit_annotate_min),
    row("ann_min", pMin, edit_annotate_min),
    row("pareto_marker", pPareto, edit_pareto_marker),
    row("pareto", pPareto, edit_pareto_marker),
    row("eighty_twenty", pPareto, edit_pareto_marker),
    row("outliers", pOutliers, edit_outliers),
    row("flag_outliers", pOutliers, edit_outliers),
    row("anomalies", pOutliers, edit_outliers),
    row("scatter_outliers", pOutliers, edit_outliers),

    row("error_bars", pErrorBars, edit_error_bars),
    row("errorbar", pErrorBars, edit_error_bars),
    row("box_annotate", pIndigo, edit_box_annotate),
    row("boxplot", pIndigo, edit_box_annotate),
    row("zscore_heat", edit_zscore_heat),
    row("zheat", edit_zscore_heat),
    row("heatbars", edit_zscore_heat),
    row("cluster", pCluster, edit_cluster),
    row("dbscan", pCluster, edit_cluster),
};

// This table, the block and the registrar build on one another in that order. Moving one of them
// above its source would not compile, as each names the one before it.
const MethodTable<kOverlays, std::size(kOverlays)> kTable;
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
// Registers for the same ChartRecord as the other tables, so these methods end up on one class
// with them. That is why a name used here must not reappear in another block.
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
