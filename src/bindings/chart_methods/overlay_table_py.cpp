// Chart methods over the value-label settings, statistical overlays,
// highlighting, hover data, series filter, point thinning and page tools.
// A block of its own, beside the main table.
#include "services/plot/edits/overlays.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// Binds method names to edit functions in one constant table and registers that table for
// ChartRecord during static initialisation. A Param array gives the arguments of a method, and
// each row joins a name, such an array if needed, and the edit to run. Aliases are full rows that
// share the array and function of the main name, so they behave alike. The table then passes
// through kTable and kBlock to reg, which must stay defined in that order.
constexpr Param pSigma[] = {{"n", K::Number, "2.0"}, {"color", K::Text, "\"#6366f1\""}, {"opacity", K::Number, "0.15"}};
// A nullptr stands where other entries have default text, so low and high must be given. They come
// before color and opacity because a Python signature cannot place a required argument after one
// with a default.
constexpr Param pRefBand[] = {{"low", K::Number, nullptr},
                              {"high", K::Number, nullptr},
                              {"color", K::Text, "\"#f59e0b\""},
                              {"opacity", K::Number, "0.12"}};
// Defaults are written as Python source text, hence False with a capital letter here, and inner
// quotes around the string defaults.
constexpr Param pRank[] = {{"ascending", K::Flag, "False"}};
constexpr Param pBadge[] = {{"color", K::Text, "\"#6366f1\""}};
// None as text is the default for both lists, so a call with no arguments is valid and leaves only
// the position at "bottom".
constexpr Param pShowLabels[] = {{"position", K::Text, "\"bottom\""},
                                 {"labels", K::TextList, "None"},
                                 {"colors", K::TextList, "None"}};
constexpr Param pLabelPos[] = {{"position", K::Text, "\"bottom\""}};
constexpr Param pRollMed[] = {{"window", K::Count, "3"}, {"color", K::Text, "\"#a855f7\""}};
constexpr Param pChange[] = {{"threshold_std", K::Number, "2.0"}, {"color", K::Text, "\"#f97316\""}};
constexpr Param pTurning[] = {{"peak_color", K::Text, "\"#22c55e\""}, {"trough_color", K::Text, "\"#ef4444\""}};
// Neither list has a default, so event_markers needs positions and labels in every call; only the
// colour may be left out.
constexpr Param pEvents[] = {
    {"indices", K::CountList, nullptr}, {"labels", K::TextList, nullptr}, {"color", K::Text, "\"#f59e0b\""}};
constexpr Param pGap[] = {{"idx1", K::Count, nullptr}, {"idx2", K::Count, nullptr}, {"color", K::Text, "\"#6366f1\""}};
constexpr Param pDesat[] = {{"indices", K::CountList, "None"}, {"factor", K::Number, "0.15"}};
// Integer is used here and for min_size, while indexes, the window and n use Count. The help shows
// int for both, so the distinction exists only in this table.
constexpr Param pTextAngle[] = {{"degrees", K::Integer, nullptr}};
constexpr Param pTextPos[] = {{"position", K::Text, nullptr}};
constexpr Param pUniform[] = {{"min_size", K::Integer, "8"}, {"mode", K::Text, "\"hide\""}};
// Opacity is the only entry here that sets a fourth value; the others leave that member at its
// default. Keep it when editing the line, since dropping it would still compile.
constexpr Param pDimOthers[] = {{"keep", K::CountList, nullptr}, {"opacity", K::Number, "0.2", true}};
constexpr Param pHlGroup[] = {{"labels", K::TextList, nullptr}, {"dim", K::Number, "0.15"}};
constexpr Param pSlots[] = {{"slots_json", K::Text, nullptr}};
// With no arguments the limit is 2000 points and the method is "lttb". The names decimate and lod
// get the same defaults because they share this array.
constexpr Param pDownsample[] = {{"n", K::Count, "2000"}, {"method", K::Text, "\"lttb\""}};
constexpr Param pStep[] = {{"step", K::Number, "None"}};

// There are 96 rows for 25 edits. A row without arguments uses the shorter form of row, as for
// compare_ticker. An alias added here also belongs in the kA array of its documentation record,
// since the two lists are kept by hand: sigma_bands has three aliases there and four rows here.
constexpr MethodRow kOverlays[] = {
    row("sigma_bands", pSigma, edit_sigma_bands),
    row("control_band", pSigma, edit_sigma_bands),
    row("process_band", pSigma, edit_sigma_bands),
    row("std_envelope", pSigma, edit_sigma_bands),
    row("reference_band", pRefBand, edit_reference_band),
    row("ref_band", pRefBand, edit_reference_band),
    row("target_zone", pRefBand, edit_reference_band),
    row("rank_labels", pRank, edit_rank_labels),
    row("rank_all", pRank, edit_rank_labels),
    row("full_ranks", pRank, edit_rank_labels),
    row("stats_badge", pBadge, edit_stats_badge),
    row("summary_badge", pBadge, edit_stats_badge),
    row("kpi_stats", pBadge, edit_stats_badge),
    row("stats_panel", pBadge, edit_stats_badge),
    row("describe_badge", pBadge, edit_stats_badge),
    row("compare_ticker", edit_compare_ticker),
    row("cmp_ticker", edit_compare_ticker),
    row("show_labels", pShowLabels, edit_show_labels),
    row("labels", pShowLabels, edit_show_labels),
    row("legend_labels", pShowLabels, edit_show_labels),
    row("label_position", pLabelPos, edit_label_position),
    row("labels_at", pLabelPos, edit_label_position),
    row("rolling_median", pRollMed, edit_rolling_median),
    row("robust_average", pRollMed, edit_rolling_median),
    row("median_trend", pRollMed, edit_rolling_median),
    row("change_points", pChange, edit_change_points),
    row("regime_change", pChange, edit_change_points),
    row("spike_detector", pChange, edit_change_points),
    row("turning_points", pTurning, edit_turning_points),
    row("peaks_troughs", pTurning, edit_turning_points),
    row("local_extrema", pTurning, edit_turning_points),
    row("peak_finder", pTurning, edit_turning_points),
    row("swing_points", pTurning, edit_turning_points),
    row("event_markers", pEvents, edit_event_markers),
    row("annotate_events", pEvents, edit_event_markers),
    row("milestones", pEvents, edit_event_markers),
    row("mark_events", pEvents, edit_event_markers),
    row("event_lines", pEvents, edit_event_markers),
    row("annotate_gap", pGap, edit_annotate_gap),
    row("gap_annotation", pGap, edit_annotate_gap),
    row("compare_bars", pGap, edit_annotate_gap),
    row("delta_bracket", pGap, edit_annotate_gap),
    row("bracket_diff", pGap, edit_annotate_gap),
    row("desaturate", pDesat, edit_desaturate),
    row("desat", pDesat, edit_desaturate),
    row("grayscale_elements", pDesat, edit_desaturate),
    row("color_density", edit_color_density),
    row("density_color", edit_color_density),
    row("gradient_by_value", edit_color_density),
    row("text_angle", pTextAngle, edit_text_angle),
    row("rotate_text", pTextAngle, edit_text_angle),
    row("text_position", pTextPos, edit_text_position),
    row("text_pos", pTextPos, edit_text_position),
    row("uniform_text", pUniform, edit_uniform_text),
    row("uniform", pUniform, edit_uniform_text),
    row("dim_others", pDimOthers, edit_dim_others),
    row("focus", pDimOthers, edit_dim_others),
    row("downscale", pDimOthers, edit_dim_others),
    row("highlight_top", pDimOthers, edit_dim_others),
    row("fade_others", pDimOthers, edit_dim_others),
    row("keep_only", pDimOthers, edit_dim_others),
    row("isolate", pDimOthers, edit_dim_others),
    row("dim_rest", pDimOthers, edit_dim_others),
    row("show_only", pDimOthers, edit_dim_others),
    row("highlight_group", pHlGroup, edit_highlight_group),
    row("highlight_labels", pHlGroup, edit_highlight_group),
    row("focus_group", pHlGroup, edit_highlight_group),
    row("focus_mode", edit_focus_mode),
    row("sunburst_focus", edit_focus_mode),
    row("layer_focus", edit_focus_mode),
    row("slice_focus", edit_focus_mode),
    row("hover_dim_slices", edit_focus_mode),
    row("plotly_focus", edit_focus_mode),
    row("hover_family", edit_hover_family),
    row("hover_lineage", edit_hover_family),
    row("highlight_family", edit_hover_family),
    row("highlight_lineage", edit_hover_family),
    row("family_hover", edit_hover_family),
    row("hover_group", edit_hover_family),
    row("hover_slots", pSlots, edit_hover_slots),
    row("set_hover", pSlots, edit_hover_slots),
    row("hover_data", pSlots, edit_hover_slots),
    row("tooltip_slots", pSlots, edit_hover_slots),
    row("with_hover", pSlots, edit_hover_slots),
    row("hover_json", pSlots, edit_hover_slots),
    row("downsample", pDownsample, edit_downsample),
    row("decimate", pDownsample, edit_downsample),
    row("lod", pDownsample, edit_downsample),
    row("export_button", edit_export_button),
    row("download_button", edit_export_button),
    row("export_btn", edit_export_button),
    row("with_export_button", edit_export_button),
    row("nice_x_axis", pStep, edit_nice_x_axis),
    row("round_x_ticks", pStep, edit_nice_x_axis),
    row("x_ticks_nice", pStep, edit_nice_x_axis),
    row("format_x_axis", pStep, edit_nice_x_axis),
};

// The array itself is a template argument, which requires static storage, and its length is taken
// with std::size so that new rows are counted automatically.
const MethodTable<kOverlays, std::size(kOverlays)> kTable;
// The block refers to the items of kTable, so kTable has to be built first and outlive it; both
// are static objects, initialised in the order of their definitions. The closing nullptr and 0
// leave the second pointer and count pair empty.
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
// Constructing this object is what attaches the block to ChartRecord, so removing it as an unused
// variable would make all the methods above disappear from the class.
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
