#pragma once
// Page edits of the value-label settings, statistical overlays, highlighting,
// hover data, series filter, point thinning and the small page tools, and the
// scripts that other value-label and recolouring writers share.
#include <optional>
#include <string>
#include <string_view>

#include "services/plot/edits/method_args.hpp"

namespace korv::methods {

// The value-label script. Every writer of window.__zk_text__ adds
// value_label_block(pairs): the merge of its keys, then this script.
// Combination rule: a later block's keys replace earlier ones key by key, and
// each block redraws the labels it and the earlier blocks drew, so the page
// shows one label per mark in the settings merged up to the last block.
std::string_view value_label_script();
// "<script>window.__zk_text__=Object.assign(window.__zk_text__||{},{" +
// pairs + "});" + script + "</script>"; pairs are bare key:value texts
// joined by ",".
std::string value_label_block(std::string_view pairs);

// The value recolouring script, reading window.__zk_gradient__.scale.
std::string_view gradient_recolour_script();

// A real inside a script configuration: shortest text; a NaN or an infinity
// is written null, so no non-finite number reaches a script.
void push_config_number(std::string& out, double v);

// Value-label settings.
std::string edit_text_angle(std::string page, const Arg* a);
std::string edit_text_position(std::string page, const Arg* a);
std::string edit_uniform_text(std::string page, const Arg* a);

// Statistical overlays.
std::string edit_sigma_bands(std::string page, const Arg* a);
std::string edit_stats_badge(std::string page, const Arg* a);
std::string edit_annotate_gap(std::string page, const Arg* a);
std::string edit_change_points(std::string page, const Arg* a);
std::string edit_reference_band(std::string page, const Arg* a);
std::string edit_rolling_median(std::string page, const Arg* a);
std::string edit_turning_points(std::string page, const Arg* a);

// Highlighting, dimming and value colouring.
std::string edit_desaturate(std::string page, const Arg* a);
std::string edit_dim_others(std::string page, const Arg* a);
std::string edit_highlight_group(std::string page, const Arg* a);
std::string edit_hover_family(std::string page, const Arg*);
std::string edit_focus_mode(std::string page, const Arg*);
std::string edit_color_density(std::string page, const Arg*);

// Hover data, series filter, thinning.
std::string edit_hover_slots(std::string page, const Arg* a);
std::string edit_show_labels(std::string page, const Arg* a);
std::string edit_label_position(std::string page, const Arg* a);
std::string edit_downsample(std::string page, const Arg* a);

// The value of `name="..."` in one tag, as written; absent without it.
std::optional<std::string_view> tag_attr_value(std::string_view tag, std::string_view name);

// Export button, ticker, x ticks, ranks, events.
std::string edit_export_button(std::string page, const Arg*);
std::string edit_compare_ticker(std::string page, const Arg*);
std::string edit_nice_x_axis(std::string page, const Arg* a);
std::string edit_rank_labels(std::string page, const Arg* a);
std::string edit_event_markers(std::string page, const Arg* a);

}  // namespace korv::methods
