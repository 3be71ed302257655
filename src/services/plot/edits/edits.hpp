/*
 * Declares the edits behind the chart methods, which share one signature so that a caller can
 * treat them alike. A page is taken by value, changed and returned, so edits chain by moving the
 * string along. What one edit leaves for the next is in the page itself, such as elements with
 * known classes, style rules and scripts. The place in the argument array is the contract: a[0] is
 * the first parameter, and an edit reads the field for its type, such as text, integer, num or
 * flag, so the conversion must fill that same field.
 */
#pragma once
// The page edits behind the method rows. Each takes the copied page and the
// converted arguments in parameter order (null for methods without any) and
// never fails: a page without the anchor it needs comes back unchanged.
#include <string>

#include "services/plot/edits/method_args.hpp"

namespace korv::methods {

// Core page edits.
std::string edit_title(std::string page, const Arg* a);
std::string edit_x_label(std::string page, const Arg* a);
std::string edit_y_label(std::string page, const Arg* a);
// Width comes first and height second, and either may be absent.
std::string edit_size(std::string page, const Arg* a);
std::string edit_width(std::string page, const Arg* a);
std::string edit_height(std::string page, const Arg* a);
std::string edit_margin(std::string page, const Arg* a);
// Takes whole degrees, negative or above 360 too, and snaps them to a quarter turn.
std::string edit_rotate(std::string page, const Arg* a);
std::string edit_set_bg(std::string page, const Arg* a);
// False turns hover off; true leaves the page untouched.
std::string edit_hover(std::string page, const Arg* a);
std::string edit_gridlines(std::string page, const Arg* a);
std::string edit_hide_x_axis(std::string page, const Arg*);
std::string edit_hide_y_axis(std::string page, const Arg*);
std::string edit_hide_axes(std::string page, const Arg*);
std::string edit_despine(std::string page, const Arg*);
std::string edit_show_grid(std::string page, const Arg*);
std::string edit_hide_grid(std::string page, const Arg*);
std::string edit_dashed_grid(std::string page, const Arg*);
std::string edit_show_legend(std::string page, const Arg*);
std::string edit_hide_legend(std::string page, const Arg*);
std::string edit_hide_title(std::string page, const Arg*);
std::string edit_show_title(std::string page, const Arg*);
std::string edit_hide_values(std::string page, const Arg*);
std::string edit_no_hover(std::string page, const Arg*);
std::string edit_responsive(std::string page, const Arg*);
std::string edit_segment_bars(std::string page, const Arg*);

// Style rule methods.
std::string edit_inject_css(std::string page, const Arg* a);
std::string edit_title_size(std::string page, const Arg* a);
std::string edit_set_font_size(std::string page, const Arg* a);
std::string edit_set_opacity(std::string page, const Arg* a);
std::string edit_set_padding(std::string page, const Arg* a);
std::string edit_border_radius(std::string page, const Arg* a);
std::string edit_rotate_labels(std::string page, const Arg* a);
std::string edit_title_color(std::string page, const Arg* a);
std::string edit_no_background(std::string page, const Arg*);
std::string edit_neon_bloom(std::string page, const Arg* a);

// Style edits and raw scripts.
std::string edit_font(std::string page, const Arg* a);
std::string edit_scale(std::string page, const Arg* a);
std::string edit_set_frame(std::string page, const Arg* a);
std::string edit_axis_label_angle(std::string page, const Arg* a);
std::string edit_no_select(std::string page, const Arg*);
std::string edit_grid_x(std::string page, const Arg*);
std::string edit_grid_y(std::string page, const Arg*);
std::string edit_animate(std::string page, const Arg* a);
std::string edit_inject_js(std::string page, const Arg* a);

// Whole-page forms.
std::string edit_color_bindings(std::string page, const Arg*);
std::string edit_csp_safe(std::string page, const Arg*);
std::string edit_a11y(std::string page, const Arg* a);

// Visual effects.
std::string edit_glow(std::string page, const Arg* a);
// Blur first, then a colour that falls back to a default when absent.
std::string edit_shadow(std::string page, const Arg* a);
std::string edit_outline(std::string page, const Arg* a);
// The index is matched against the marks' data-idx, so one that no mark has changes nothing
// visible.
std::string edit_highlight(std::string page, const Arg* a);
std::string edit_watermark(std::string page, const Arg* a);
std::string edit_caption(std::string page, const Arg* a);
std::string edit_subtitle(std::string page, const Arg* a);
// In order: seconds, mark indices, a threshold and a colour, of which the last three may be
// absent.
std::string edit_pulse(std::string page, const Arg* a);

// 3D camera and colour bar.
std::string edit_orient3d(std::string page, const Arg* a);
std::string edit_colorbar(std::string page, const Arg* a);

}  // namespace korv::methods
