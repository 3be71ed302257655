#pragma once
// The ink of a chart's texts, taken from what lies behind each: the page the
// chart is drawn on, or the mark (slice, stage, bar) a text sits on. One
// rule for every family: the text's usual ink where it reads at 3:1 or
// better there, else the dark title colour or white (html::text_ink), or
// for a text in its series' colour that colour moved toward them
// (html::hued_ink).
#include <cstdint>
#include <string_view>

#include "services/plot/statistical/theme/theme_effect.hpp"

namespace korv::plot {

// The theme effect the page now drawn will take, planned with its
// background when the chart's input is read (None until then).
void plan_ink_theme(ThemeEffect theme) noexcept;
ThemeEffect planned_ink_theme() noexcept;

// The colour a reader sees of a mark filled with `fill` at `opacity` on the
// page, under the page's theme effect (the dark theme's colour step
// brightens marks to near white; other effects keep their fill here).
std::uint32_t seen_mark(std::uint32_t fill, double opacity) noexcept;
// The same over `under` (marks drawn over marks, a halo over a halo).
std::uint32_t seen_mark_over(std::uint32_t fill, double opacity, std::uint32_t under) noexcept;

// Ink of a text on the page now drawn, and on a mark of it.
std::string_view ink_on_page(std::string_view usual) noexcept;
std::string_view ink_on_mark(std::uint32_t fill, double opacity, std::string_view usual) noexcept;

// Ink of a text whose colour names its series (html::hued_ink), drawn at
// `opacity` on the page now drawn, and on a mark of it.
std::uint32_t hued_ink_on_page(std::uint32_t colour, double opacity = 1.0) noexcept;
std::uint32_t hued_ink_on_mark(std::uint32_t fill, double fill_opacity, std::uint32_t colour,
                               double opacity = 1.0) noexcept;

// What a reader sees of the last shape written to `svg` (its fill="#..",
// fill-opacity and opacity), for a text drawn on it next; the page where the
// last shape has no colour fill.
std::uint32_t seen_last_shape(std::string_view svg) noexcept;
// Ink of a text on the last shape written to `svg`, and of one in its
// series' colour there.
std::string_view ink_on_last_shape(std::string_view svg, std::string_view usual) noexcept;
std::uint32_t hued_ink_on_last_shape(std::string_view svg, std::uint32_t colour) noexcept;

}  // namespace korv::plot
