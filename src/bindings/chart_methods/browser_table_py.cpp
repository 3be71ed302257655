// Chart methods whose page edit works in the browser: value labels,
// reference lines, callouts, recolouring, dimming, sorting and legend, tab
// groups, zoom and flip, the drawing overlay and bar effects. One block of
// the Chart class; a row joins when its edit is built.
#include "services/plot/edits/browser/browser_edits.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// Shared by mean, median and void_bg with their aliases, so another parameter added here would
// appear on all of them.
constexpr Param pColorNone[] = {{"color", K::Text, "None"}};
// The order is the positional order for Python callers, so a new entry belongs at the end if
// existing positional calls are to keep their meaning. The None defaults let an edit tell an
// omitted setting from a given one.
constexpr Param pTextAuto[] = {{"format", K::Text, "None"},
                               {"position", K::Text, "None"},
                               {"angle", K::Integer, "None"},
                               {"font_size", K::Integer, "None"},
                               {"color", K::Text, "None"}};
constexpr Param pTextFont[] = {{"family", K::Text, "None"}, {"size", K::Integer, "None"}, {"color", K::Text, "None"}};
// Defaults are written as Python source, so a string default carries its own quotes. Without them
// #10b981 would read as a Python comment, while None and 2.0 need no quotes.
constexpr Param pTrend[] = {{"color", K::Text, "\"#10b981\""}, {"width", K::Number, "2.0"}};
// The null default makes value required, and it comes first because Python does not allow a
// required positional parameter after one with a default.
constexpr Param pGridAt[] = {{"value", K::Number, nullptr}, {"color", K::Text, "\"#64748b\""}, {"label", K::Text, "None"}};
// width and vertical carry a fourth field of true, and their doc records add None to the type
// although the default is a real value. color, dash and values need no such mark, as None is
// already their default.
constexpr Param pTrace[] = {{"x1", K::Number, "0.0"},
                            {"y1", K::Number, "0.0"},
                            {"x2", K::Number, "1.0"},
                            {"y2", K::Number, "1.0"},
                            {"color", K::Text, "None"},
                            {"dash", K::Text, "None"},
                            {"width", K::Number, "2.0", true},
                            {"vertical", K::Flag, "False", true},
                            {"values", K::NumberList, "None"}};
// The colours are optional and sit after the required threshold; a call giving only the threshold
// uses both defaults.
constexpr Param pCrossings[] = {{"threshold", K::Number, nullptr},
                                {"up_color", K::Text, "\"#22c55e\""},
                                {"down_color", K::Text, "\"#ef4444\""}};
constexpr Param pRatio[] = {{"ratio", K::Number, "0.3"}};
// Text and not a number, so that a percentage such as "50%" can be given; with no default, the
// caller has to choose.
constexpr Param pRadius[] = {{"radius", K::Text, nullptr}};
// gap is parsed as a whole number while step may be fractional. step defaults to None, which
// leaves the spacing to the edit instead of fixing a number in the signature.
constexpr Param pCutBars[] = {{"step", K::Number, "None"}, {"gap", K::Integer, "2"}, {"color", K::Text, "None"}};

constexpr Param pPattern[] = {{"pattern", K::Text, "\"diagonal\""}, {"opacity", K::Number, "0.2"}};
// None and not "density" is the default shown to callers; the density fallback lies in the browser
// script.
constexpr Param pScale[] = {{"colorscale", K::Text, "None"}};
constexpr Param pHeatPos[] = {{"position", K::Text, "\"right\""}};
// Used by both dimming directions, so the default 0.2 stays equal for them. The trailing true goes
// with the float | None type in the doc record, as for width in pTrace.
constexpr Param pDim[] = {{"threshold", K::Number, nullptr}, {"opacity", K::Number, "0.2", true}};
constexpr Param pGroupDim[] = {{"dim", K::Number, nullptr}};
constexpr Param pLegend[] = {{"position", K::Text, "\"right\""}};
// name has no default, since a group is formed by charts that give the same name.
constexpr Param pGroup[] = {{"name", K::Text, nullptr}, {"position", K::Text, "\"top\""}};
// A call without arguments sorts from the highest value down.
constexpr Param pSort[] = {{"order", K::Text, "\"desc\""}};

// index uses K::Count, unlike the K::Integer of the sizes and angles above. It and text are
// required; only the bubble colour may be omitted.
constexpr Param pCallout[] = {{"index", K::Count, nullptr}, {"text", K::Text, nullptr}, {"color", K::Text, "\"#1e293b\""}};
// cols and rows are both text lists, so swapping them in a positional call would go unnoticed by
// the type check.
constexpr Param pCadrage[] = {{"cols", K::TextList, nullptr}, {"rows", K::TextList, "None"}, {"color", K::Text, "None"}};

constexpr Param pPen[] = {{"color", K::Text, "\"#ff0000\""}};

// An alias is a complete row of its own and must name the same parameter array and edit as the
// main method. Rows without an array, such as zoom, pick and flip, take no arguments. The dimming
// names look crossed but are not: highlight_below uses edit_dim_above, because the marks below
// stand out when those above fade. A new method also needs a record in browser_docs.cpp to be
// documented, as nothing here creates one.
constexpr MethodRow kBrowser[] = {
    row("text_auto", pTextAuto, edit_text_auto),
    row("auto_text", pTextAuto, edit_text_auto),
    row("data_labels", pTextAuto, edit_text_auto),
    row("text_font", pTextFont, edit_text_font),
    row("font_text", pTextFont, edit_text_font),

    row("mean", pColorNone, edit_mean),
    row("mean_line", pColorNone, edit_mean),
    row("avg_line", pColorNone, edit_mean),
    row("median", pColorNone, edit_median),
    row("median_line", pColorNone, edit_median),
    row("med_line", pColorNone, edit_median),
    row("trendline", pTrend, edit_trendline),
    row("trend", pTrend, edit_trendline),
    row("regline", pTrend, edit_trendline),
    row("grid_at", pGridAt, edit_grid_at),
    row("ref_line", pGridAt, edit_grid_at),
    row("baseline", pGridAt, edit_grid_at),
    row("threshold_line", pGridAt, edit_grid_at),
    row("value_line", pGridAt, edit_grid_at),
    row("trace", pTrace, edit_trace),
    row("draw_line", pTrace, edit_trace),
    row("draw", pTrace, edit_trace),
    row("overlay_line", pTrace, edit_trace),
    row("rule", pTrace, edit_trace),
    row("add_line", pTrace, edit_trace),
    row("annotate_line", pTrace, edit_trace),
    row("line", pTrace, edit_trace),
    row("guideline", pTrace, edit_trace),
    row("marker_line", pTrace, edit_trace),
    row("threshold_crossings", pCrossings, edit_threshold_crossings),
    row("crossing_markers", pCrossings, edit_threshold_crossings),
    row("threshold_markers", pCrossings, edit_threshold_crossings),
    row("cross_points", pCrossings, edit_threshold_crossings),

    row("callout", pCallout, edit_callout),
    row("annotate", pCallout, edit_callout),
    row("speech_bubble", pCallout, edit_callout),
    row("point_out", pCallout, edit_callout),
    row("flag_point", pCallout, edit_callout),
    row("cadrage", pCadrage, edit_cadrage),
    row("frame_cols", pCadrage, edit_cadrage),
    row("highlight_cols", pCadrage, edit_cadrage),
    row("cluster_frame", pCadrage, edit_cadrage),

    row("pattern_overlay", pPattern, edit_pattern_overlay),
    row("pattern_fill", pPattern, edit_pattern_overlay),
    row("hatch", pPattern, edit_pattern_overlay),
    row("hatching", pPattern, edit_pattern_overlay),
    row("fill_pattern", pPattern, edit_pattern_overlay),
    row("shape_texture", pPattern, edit_pattern_overlay),
    row("gradient", pScale, edit_gradient),
    row("colorize", pScale, edit_gradient),
    row("value_gradient", pScale, edit_gradient),
    row("recolor_by_value", pScale, edit_gradient),
    row("heatify", pHeatPos, edit_heatify),
    row("heat_gauge", pHeatPos, edit_heatify),
    row("value_heatmap", pHeatPos, edit_heatify),

    row("dim_above", pDim, edit_dim_above),
    row("dim_over", pDim, edit_dim_above),
    row("fade_above", pDim, edit_dim_above),
    row("fade_over", pDim, edit_dim_above),
    row("highlight_below", pDim, edit_dim_above),
    row("focus_below", pDim, edit_dim_above),
    row("dim_high", pDim, edit_dim_above),
    row("above_threshold", pDim, edit_dim_above),
    row("dim_below", pDim, edit_dim_below),
    row("dim_under", pDim, edit_dim_below),
    row("fade_below", pDim, edit_dim_below),
    row("fade_under", pDim, edit_dim_below),
    row("highlight_above", pDim, edit_dim_below),
    row("focus_above", pDim, edit_dim_below),
    row("dim_low", pDim, edit_dim_below),
    row("below_threshold", pDim, edit_dim_below),
    row("group_hover_opacity", pGroupDim, edit_group_hover_opacity),
    row("group_hover", pGroupDim, edit_group_hover_opacity),
    row("hover_dim", pGroupDim, edit_group_hover_opacity),
    row("pick", edit_pick),
    row("select_compare", edit_pick),
    row("element_compare", edit_pick),

    row("sort_by", pSort, edit_sort_by),
    row("sort", pSort, edit_sort_by),
    row("order_by", pSort, edit_sort_by),
    row("sort_order", pSort, edit_sort_by),
    row("legend", pLegend, edit_legend),
    row("show_leg", pLegend, edit_legend),
    row("legend_position", pLegend, edit_legend),
    row("leg_pos", pLegend, edit_legend),
    row("group", pGroup, edit_group),
    row("tab_group", pGroup, edit_group),

    row("zoom", edit_zoom),
    row("magnify", edit_zoom),
    row("crosshair", edit_crosshair),
    row("xhair", edit_crosshair),
    row("flip", edit_flip),
    row("swap_axes", edit_flip),
    row("transpose", edit_flip),
    row("horizontal", edit_flip),
    row("hbar", edit_flip),
    row("flip_h", edit_flip),

    row("draw_tool", pPen, edit_draw_tool),
    row("whiteboard", pPen, edit_draw_tool),
    row("sketch", pPen, edit_draw_tool),
    row("paintbrush", pPen, edit_draw_tool),
    row("annotate_tool", pPen, edit_draw_tool),
    row("pen", pPen, edit_draw_tool),

    row("bar_gap", pRatio, edit_bar_gap),
    row("gap", pRatio, edit_bar_gap),
    row("corner_radius_bars", pRadius, edit_corner_radius_bars),
    row("bar_radius", pRadius, edit_corner_radius_bars),
    row("cut_bars", pCutBars, edit_cut_bars),
    row("tufte_bars", pCutBars, edit_cut_bars),
    row("unit_bars", pCutBars, edit_cut_bars),
    row("bars_cut", pCutBars, edit_cut_bars),
    row("void_bg", pColorNone, edit_void_bg),
    row("dark_bg", pColorNone, edit_void_bg),
    row("space_bg", pColorNone, edit_void_bg),
    row("cosmos_bg", pColorNone, edit_void_bg),
    row("night_bg", pColorNone, edit_void_bg),
};

// The row count comes from the array itself, so adding a row needs no second change. kBrowser can
// be a template argument because it is a constant with static storage.
const MethodTable<kBrowser, std::size(kBrowser)> kTable;
// Takes the item pointer and size from kTable, which must therefore be defined first and live as
// long as the block. The null pointer and 0 leave the block's second list empty.
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
// Comes last, once the block is ready. The add-on table registers another block for the same
// ChartRecord class, so a method name should appear in only one of them: a Python class holds one
// attribute per name.
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
