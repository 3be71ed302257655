#pragma once
// Values that enter a <style> element from outside (backgrounds, fonts).
// Escaping "<" keeps a value from closing the element, but "}", ";" or
// "url(" would still end the rule or fetch from the network; so a colour is
// taken only when it is one, and a font family only as a quoted CSS string.
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>

namespace korv::plot::html {

// A CSS colour: #rgb, #rgba, #rrggbb, #rrggbbaa; rgb(), rgba(), hsl() or
// hsla() of three or four numbers (each may end in "%"), separated by commas
// or by blanks with an optional "/" before the fourth; a named CSS colour or
// "transparent" (any letter case). Blanks around the value are allowed.
bool is_css_colour(std::string_view s) noexcept;

// The two title colours of the charts: dark for light pages, light for dark
// ones.
inline constexpr std::string_view kDarkTitle = "#1a202c";
inline constexpr std::string_view kLightTitle = "#e2e8f0";
// Of the two, the one with the higher contrast on an opaque background given
// as #rgb, #rgba, #rrggbb or #rrggbbaa (or the words white and black);
// empty for any other background, whose lightness is not known.
std::string_view readable_title_colour(std::string_view background) noexcept;

// An opaque enough colour given as #rgb, #rgba, #rrggbb or #rrggbbaa (alpha
// at least half) or the words white and black, as 0xRRGGBB; absent for any
// other text.
std::optional<std::uint32_t> opaque_rgb(std::string_view colour) noexcept;
// The contrast ratio of two opaque colours, 1 to 21.
double contrast_ratio(std::uint32_t a, std::uint32_t b) noexcept;
// What the reader sees where `fill` is drawn at `opacity` over `under`.
std::uint32_t seen_through(std::uint32_t fill, double opacity, std::uint32_t under) noexcept;

// The ink of a text drawn over the colour behind it (the page, a slice, a
// stage): `usual` (a # colour) where it reads at 3:1 or better there, else
// the dark title colour or white, whichever reads better. Every text written
// over a fill or a page background takes its ink from here.
inline constexpr std::string_view kWhiteInk = "#ffffff";
std::string_view text_ink(std::uint32_t behind, std::string_view usual) noexcept;
// The same rule for a text whose colour names its series (a word's colour, a
// year's orbit, the green of a rise), which plain dark or white would part
// from its series: `colour` where, drawn at `opacity` over `behind`, it reads
// at 3:1 or better; else `colour` mixed toward text_ink's dark or white by
// the least step (of 1/255) that reads, as 0xRRGGBB; that dark or white
// itself where no mix reads (a text too faint to read at all).
std::uint32_t hued_ink(std::uint32_t behind, std::uint32_t colour, double opacity = 1.0) noexcept;
// The same over several grounds (what is seen across a text's letters, its
// centre's first): the least mix that reads on each, toward the dark or
// white of the centre's ground.
std::uint32_t hued_ink(std::span<const std::uint32_t> behind, std::uint32_t colour, double opacity = 1.0) noexcept;
// Whether `ink` drawn at `opacity` reads at 3:1 or better on each ground.
bool reads_on_each(std::span<const std::uint32_t> behind, std::uint32_t ink, double opacity = 1.0) noexcept;

// A background value without any way out of its declaration: a colour, or
// words, numbers with units, "#" colours, commas and slashes, and calls of
// the colour and gradient functions only (no url(), var() or image()).
bool is_css_background(std::string_view s) noexcept;

// The inside of a single-quoted CSS string: "\" and "'" are escaped, line
// breaks are written as "\a ", "\d " and "\c ", and "<" as "\3c ".
void push_css_string(std::string& out, std::string_view s);

}  // namespace korv::plot::html
