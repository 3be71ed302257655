#pragma once
// Page edits whose work happens in the browser: each writes a configuration
// and a fixed script before </body> (deep, so composed pages get it too).
// Numbers that reach a script must be finite: a non-finite argument leaves
// the page unchanged rather than write a token the script cannot read.
#include <string>

#include "services/plot/edits/method_args.hpp"

namespace korv::methods {

// Value labels.
std::string edit_text_auto(std::string page, const Arg* a);
std::string edit_text_font(std::string page, const Arg* a);

// Reference lines and statistics.
std::string edit_mean(std::string page, const Arg* a);
std::string edit_median(std::string page, const Arg* a);
std::string edit_trendline(std::string page, const Arg* a);
std::string edit_grid_at(std::string page, const Arg* a);
std::string edit_trace(std::string page, const Arg* a);
std::string edit_threshold_crossings(std::string page, const Arg* a);

// Callouts and column frames.
std::string edit_callout(std::string page, const Arg* a);
std::string edit_cadrage(std::string page, const Arg* a);

// Recolouring and textures.
std::string edit_gradient(std::string page, const Arg* a);
std::string edit_heatify(std::string page, const Arg* a);
std::string edit_pattern_overlay(std::string page, const Arg* a);

// Dimming and element comparison.
std::string edit_dim_above(std::string page, const Arg* a);
std::string edit_dim_below(std::string page, const Arg* a);
std::string edit_group_hover_opacity(std::string page, const Arg* a);
std::string edit_pick(std::string page, const Arg*);

// Sorting and the interactive legend.
std::string edit_sort_by(std::string page, const Arg* a);
std::string edit_legend(std::string page, const Arg* a);

// Tabbed chart groups.
std::string edit_group(std::string page, const Arg* a);

// Zoom, crosshair and flip.
std::string edit_zoom(std::string page, const Arg*);
std::string edit_crosshair(std::string page, const Arg*);
std::string edit_flip(std::string page, const Arg*);

// Drawing overlay.
std::string edit_draw_tool(std::string page, const Arg* a);

// Bar effects and backdrop.
std::string edit_bar_gap(std::string page, const Arg* a);
std::string edit_corner_radius_bars(std::string page, const Arg* a);
std::string edit_cut_bars(std::string page, const Arg* a);
std::string edit_void_bg(std::string page, const Arg* a);

}  // namespace korv::methods
