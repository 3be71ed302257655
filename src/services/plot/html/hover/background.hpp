#pragma once
// Page-level edits of a finished chart page: background colour, axis hiding
// and rotation; and the registered call `set_bg`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv::plot::html {

// A colour word ("red", "grey", "none", ...) as the colour it stands for;
// any other text (hex, rgb(), a CSS name) comes back as it is.
std::string_view resolve_page_colour(std::string_view colour) noexcept;

// The resolved colour as the chart background rule and the html/body
// background, in this page only. "<" in the colour is written "\3c ".
std::string apply_page_background(std::string page, std::string_view colour);
struct PageBackgroundEdit {
  std::string_view colour;
  std::string operator()(std::string page) const { return apply_page_background(std::move(page), colour); }
};
inline PageBackgroundEdit apply_page_background_closure(std::string_view colour) noexcept { return {colour}; }

// The resolved colour when it is a CSS colour (see is_css_colour); absent for
// an absent, empty or unusable text, so that the page keeps its default.
std::optional<std::string_view> page_colour(std::optional<std::string_view> colour) noexcept;

// The page unchanged when page_colour finds no colour; else the resolved
// colour in the page and in every srcdoc page inside it.
std::string set_page_background(std::string page, std::optional<std::string_view> colour);

// A chart's background chosen before its page is written, so that its edits
// can be made in the page's head while the head is all there is (the
// finisher would move the whole page to make them): the command's input
// plans it, the next page head opened on the thread takes it
// (take_planned_background, on a page that holds its head only, returning
// the head's new size), and the finisher settles it first:
// settle_planned_background sets `done` when the page has this background's
// edits made (to the bytes of the style it put before the head's end, or 1
// when it put none there), and takes them back out of a page whose
// background is another one. A plan no page takes is replaced by the next.
void plan_page_background(std::optional<std::string_view> colour);
// The colour of the page the chart now drawn lies on, as 0xRRGGBB: the one
// planned for it, else (none, or one whose lightness is not known, such as a
// gradient) the white of the chart pages. Texts on the page take their ink
// against it; it holds until the page is settled.
std::uint32_t drawn_page_rgb() noexcept;
std::size_t take_planned_background(std::string& page, std::size_t head_bytes);
std::string settle_planned_background(std::string page, std::optional<std::string_view> colour, std::size_t& done);

// Background first, then a style that hides each axis not kept (deep).
std::string hide_axes(std::string page, std::optional<std::string_view> background, bool x_kept, bool y_kept);

// Turns the chart by the angle with its texts kept upright; 0 changes nothing.
// Acts on the outer page only.
std::string rotate_chart_page(std::string page, std::int32_t angle);

// Registered call: {"html":..,"color":..} or [html, color] in, page out; a
// malformed request comes back as it is.
void set_bg(std::string_view json, std::string& out);

}  // namespace korv::plot::html
