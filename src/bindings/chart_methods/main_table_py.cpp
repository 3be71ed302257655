// The main method table of Chart, in table order. A row is one Python name;
// names without parameters that stand together with one edit are an alias
// group. A method joins the table when its edit is built.
#include "services/plot/edits/edits.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// Shared by the background, frame, glow and bloom edits. The unquoted None is Python's None, not a
// colour name, so a call without arguments reaches the edit as "no colour given". A different
// default for one of the four needs an array of its own.
constexpr Param pColorNone[] = {{"color", K::Text, "None"}};
// A nullptr default means there is no default text. Python does not allow a parameter without a
// default after one that has one, so such entries stand first in every list here; keep that order
// when adding parameters.
constexpr Param pCss[] = {{"css", K::Text, nullptr}};
constexpr Param pJs[] = {{"js", K::Text, nullptr}};
// SmallCount, where pPx below has Integer under the same Python name px. The font size rows
// therefore take their argument through another kind than title_size does, and the two arrays
// cannot be merged without changing that.
constexpr Param pPxCount[] = {{"px", K::SmallCount, nullptr}};
// Used by six edits: title size, border radius, margin, padding, width and height. A default added
// here would give all of them an optional argument at once.
constexpr Param pPx[] = {{"px", K::Integer, nullptr}};
constexpr Param pFactor[] = {{"factor", K::Number, nullptr}};
constexpr Param pName[] = {{"name", K::Text, nullptr}};
// Unlike pAngle below, this one has a default, so rotate() alone means rotate(90), while
// rotate_labels has no angle to fall back on.
constexpr Param pDeg[] = {{"deg", K::Integer, "90"}};
constexpr Param pAngle[] = {{"angle", K::Integer, nullptr}};
// The keyword duration also appears in pPulse, but with another kind and scale: an integer
// defaulting to 300 here, a floating-point number defaulting to 2.0 there.
constexpr Param pDuration[] = {{"duration", K::Integer, "300"}};
constexpr Param pValue[] = {{"value", K::Number, nullptr}};
// Both angles default to None, so a caller can name just one, as in axis_label_angle(y_angle=45),
// and the edit can tell an omitted angle from an explicit 0.
constexpr Param pAxisAngles[] = {{"x_angle", K::Integer, "None"}, {"y_angle", K::Integer, "None"}};
constexpr Param pText[] = {{"text", K::Text, nullptr}};
// As with the axis angles, None marks a side the caller left out; size(height=300) passes a height
// and no width.
constexpr Param pSize[] = {{"width", K::Integer, "None"}, {"height", K::Integer, "None"}};
// Defaults are written as Python source, hence the capital T. Calling gridlines() or hover()
// without an argument switches the feature on; passing False is the way to the other state.
constexpr Param pOn[] = {{"on", K::Flag, "True"}};
// The inner quotes belong to the default: it has to read as a Python string literal. Without them
// the text would be a bare #ffffff, and # starts a comment in Python.
constexpr Param pTitleColor[] = {{"color", K::Text, "\"#ffffff\""}};
constexpr Param pMode[] = {{"mode", K::Text, "\"iso\""}};
constexpr Param pPosition[] = {{"position", K::Text, "\"right\""}};
// Order matters to positional callers: here the number comes first and the colour second, while
// pOutline has it the other way round. shadow(12, "red") corresponds to outline("red", 3).
constexpr Param pShadow[] = {{"blur", K::Integer, "24"}, {"color", K::Text, "None"}};
constexpr Param pOutline[] = {{"color", K::Text, "None"}, {"width", K::Number, "2.0"}};
// Takes a single index and requires it. The index of pPulse is a list of counts and defaults to
// None, so the two parameters share a name but not a form.
constexpr Param pHighlight[] = {{"index", K::Count, nullptr}, {"color", K::Text, "None"}};
constexpr Param pWatermark[] = {{"text", K::Text, nullptr}, {"opacity", K::Number, "0.08"}};
// All four have defaults, so pulse() is a valid call. index and above both default to None, which
// lets the edit see whether either selection was given.
constexpr Param pPulse[] = {{"duration", K::Number, "2.0"},
                            {"index", K::CountList, "None"},
                            {"above", K::Number, "None"},
                            {"color", K::Text, "None"}};
constexpr Param pA11y[] = {{"title", K::Text, "\"\""}, {"desc", K::Text, "\"\""}};

// Rows take two forms: name, parameters, edit, or just name and edit for a method without
// arguments. Some similar names lead to different edits: resize belongs to scale and takes a
// factor, while size takes width and height; neon goes to the glow edit, but neon_glow to the
// bloom edit; grid takes no argument, while gridlines takes a flag. Check the edit column, not the
// name, before moving a row to another group.
constexpr MethodRow kMain[] = {
    row("set_bg", pColorNone, edit_set_bg),
    row("bg", pColorNone, edit_set_bg),
    row("background", pColorNone, edit_set_bg),
    row("no_background", edit_no_background),
    row("transparent_bg", edit_no_background),
    row("no_bg", edit_no_background),
    row("inject_css", pCss, edit_inject_css),
    row("css", pCss, edit_inject_css),
    row("custom_css", pCss, edit_inject_css),
    row("inject_js", pJs, edit_inject_js),
    row("js", pJs, edit_inject_js),
    row("custom_js", pJs, edit_inject_js),
    row("no_x_axis", edit_hide_x_axis),
    row("hide_x", edit_hide_x_axis),
    row("no_x", edit_hide_x_axis),
    row("remove_x", edit_hide_x_axis),
    row("hide_x_axis", edit_hide_x_axis),
    row("drop_x", edit_hide_x_axis),
    row("no_hover", edit_no_hover),
    row("no_tooltip", edit_no_hover),
    row("no_y_axis", edit_hide_y_axis),
    row("hide_y", edit_hide_y_axis),
    row("no_y", edit_hide_y_axis),
    row("remove_y", edit_hide_y_axis),
    row("hide_y_axis", edit_hide_y_axis),
    row("drop_y", edit_hide_y_axis),
    row("no_axes", edit_hide_axes),
    row("hide_axes", edit_hide_axes),
    row("no_axis", edit_hide_axes),
    row("hide_axis", edit_hide_axes),
    row("remove_axes", edit_hide_axes),
    row("drop_axes", edit_hide_axes),
    row("show_grid", edit_show_grid),
    row("grid", edit_show_grid),
    row("hide_grid", edit_hide_grid),
    row("no_grid", edit_hide_grid),
    row("segment_bars", edit_segment_bars),
    row("set_font_size", pPxCount, edit_set_font_size),
    row("font_size", pPxCount, edit_set_font_size),
    row("scale", pFactor, edit_scale),
    row("resize", pFactor, edit_scale),
    row("set_frame", pColorNone, edit_set_frame),
    row("frame", pColorNone, edit_set_frame),
    row("font", pName, edit_font),
    row("set_font", pName, edit_font),
    row("font_family", pName, edit_font),
    row("title_size", pPx, edit_title_size),
    row("ttl_size", pPx, edit_title_size),
    row("sparse_grid", edit_dashed_grid),
    row("dashed_grid", edit_dashed_grid),
    row("dotted_grid", edit_dashed_grid),
    row("grid_y", edit_grid_y),
    row("grid_vertical", edit_grid_y),
    row("y_grid", edit_grid_y),
    row("grid_x", edit_grid_x),
    row("grid_horizontal", edit_grid_x),
    row("x_grid", edit_grid_x),
    row("no_select", edit_no_select),
    row("disable_select", edit_no_select),
    row("prevent_select", edit_no_select),
    row("unselectable", edit_no_select),
    row("no_text_select", edit_no_select),
    row("apply_color_bindings", edit_color_bindings),
    row("apply_bindings", edit_color_bindings),
    row("color_from_bindings", edit_color_bindings),
    row("rotate", pDeg, edit_rotate),
    row("spin", pDeg, edit_rotate),
    row("rotate_labels", pAngle, edit_rotate_labels),
    row("tilt_labels", pAngle, edit_rotate_labels),
    row("responsive", edit_responsive),
    row("fluid", edit_responsive),
    row("auto_size", edit_responsive),
    row("animate", pDuration, edit_animate),
    row("animation", pDuration, edit_animate),
    row("border_radius", pPx, edit_border_radius),
    row("radius", pPx, edit_border_radius),
    row("corners", pPx, edit_border_radius),
    row("set_opacity", pValue, edit_set_opacity),
    row("opacity", pValue, edit_set_opacity),
    row("alpha", pValue, edit_set_opacity),
    row("set_margin", pPx, edit_margin),
    row("margin", pPx, edit_margin),
    row("set_padding", pPx, edit_set_padding),
    row("padding", pPx, edit_set_padding),
    row("axis_label_angle", pAxisAngles, edit_axis_label_angle),
    row("tick_angle", pAxisAngles, edit_axis_label_angle),
    row("label_angle", pAxisAngles, edit_axis_label_angle),
    row("no_legend", edit_hide_legend),
    row("hide_legend", edit_hide_legend),
    row("no_title", edit_hide_title),
    row("hide_title", edit_hide_title),
    row("show_title", edit_show_title),
    row("title_on", edit_show_title),
    row("title", pText, edit_title),
    row("x_label", pText, edit_x_label),
    row("y_label", pText, edit_y_label),
    row("size", pSize, edit_size),
    row("width_px", pPx, edit_width),
    row("width", pPx, edit_width),
    row("height_px", pPx, edit_height),
    row("height", pPx, edit_height),
    row("gridlines", pOn, edit_gridlines),
    row("hover", pOn, edit_hover),
    row("show_legend", edit_show_legend),
    row("leg", edit_show_legend),
    row("title_color", pTitleColor, edit_title_color),
    row("ttl_color", pTitleColor, edit_title_color),
    row("tc", pTitleColor, edit_title_color),
    row("csp_safe", edit_csp_safe),
    row("safe_csp", edit_csp_safe),
    row("a11y", pA11y, edit_a11y),
    row("accessibility", pA11y, edit_a11y),
    row("aria", pA11y, edit_a11y),
    row("despine", edit_despine),
    row("no_spines", edit_despine),
    row("no_value", edit_hide_values),
    row("hide_value", edit_hide_values),
    row("no_values", edit_hide_values),
    row("hide_values", edit_hide_values),
    row("no_data_labels", edit_hide_values),
    row("watermark", pWatermark, edit_watermark),
    row("wm", pWatermark, edit_watermark),
    row("caption", pText, edit_caption),
    row("footnote", pText, edit_caption),
    row("orient3d", pMode, edit_orient3d),
    row("orientation3d", pMode, edit_orient3d),
    row("tilt3d", pMode, edit_orient3d),
    row("rotate3d", pMode, edit_orient3d),
    row("colorbar", pPosition, edit_colorbar),
    row("color_scale", pPosition, edit_colorbar),
    row("heat_legend", pPosition, edit_colorbar),
    row("color_legend", pPosition, edit_colorbar),
    row("glow", pColorNone, edit_glow),
    row("neon", pColorNone, edit_glow),
    row("highlight", pHighlight, edit_highlight),
    row("mark", pHighlight, edit_highlight),
    row("spotlight", pHighlight, edit_highlight),
    row("subtitle", pText, edit_subtitle),
    row("sub", pText, edit_subtitle),
    row("shadow", pShadow, edit_shadow),
    row("drop_shadow", pShadow, edit_shadow),
    row("pulse", pPulse, edit_pulse),
    row("blink", pPulse, edit_pulse),
    row("beacon", pPulse, edit_pulse),
    row("outline", pOutline, edit_outline),
    row("border", pOutline, edit_outline),
    row("stroke", pOutline, edit_outline),
    row("neon_bloom", pColorNone, edit_neon_bloom),
    row("bloom", pColorNone, edit_neon_bloom),
    row("neon_glow", pColorNone, edit_neon_bloom),
    row("plasma", pColorNone, edit_neon_bloom),
};

// The array itself is a template argument, which requires static storage and a value fixed at
// compile time. std::size supplies the row count, so a new row needs no number updated by hand.
const MethodTable<kMain, std::size(kMain)> kTable;
// Takes its pointer and count from kTable, so it has to follow it. The closing nullptr and 0 leave
// the second pointer and count pair of the block empty.
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
// Names the class the block belongs to through ChartRecord. The other table files define an object
// called reg as well; it is not const, so without the unnamed namespace these definitions would
// collide at link time.
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
