#pragma once
// Values that enter a <style> element from outside (backgrounds, fonts).
// Escaping "<" keeps a value from closing the element, but "}", ";" or
// "url(" would still end the rule or fetch from the network; so a colour is
// taken only when it is one, and a font family only as a quoted CSS string.
#include <cstdint>
#include <string>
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

// A background value without any way out of its declaration: a colour, or
// words, numbers with units, "#" colours, commas and slashes, and calls of
// the colour and gradient functions only (no url(), var() or image()).
bool is_css_background(std::string_view s) noexcept;

// The inside of a single-quoted CSS string: "\" and "'" are escaped, line
// breaks are written as "\a ", "\d " and "\c ", and "<" as "\3c ".
void push_css_string(std::string& out, std::string_view s);

}  // namespace korv::plot::html
