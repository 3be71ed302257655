#pragma once
// Names along an even category axis (one per point of a line, an area or a
// stack): the first name and every k-th, k raised from the family's own step
// only where the names it keeps would run into one another. Where the axis
// leaves a name unwritten, or cuts it, each line names its points on their
// cards.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

struct AxisNameStep {
  std::size_t every = 1;  // name i is written where i % every == 0
  bool all_whole = true;  // every name is written, none of them cut
};

// The step for the first n names, cut to `limit` bytes at font_px, of
// points `slot` px apart: at least `least` (the family's own).
AxisNameStep axis_name_step(std::span<const std::string> names, std::size_t n, double slot, double font_px,
                            std::size_t limit, std::size_t least) noexcept;

// The names of that step, centred under x(i) (leaning inward at the svg's
// edges) on baseline y; `tail` is the rest of each text's opening tag after
// its anchor word, from the closing quote: "\" font-family=... class=...>".
template <class X>
void write_axis_names(std::string& out, std::span<const std::string> names, std::size_t n, const AxisNameStep& step,
                      X&& x, std::int32_t y, double font_px, std::size_t limit, std::string_view tail) {
  std::string name;
  for (std::size_t i = 0; i < n; i += step.every) {
    name = marked_name(names[i], limit);
    const auto xi = x(i);
    if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(xi)>>)
      text::put_i(out, "<text x=\"", xi);
    else
      text::put_f2(out, "<text x=\"", xi);
    text::put_i(out, "\" y=\"", y);
    out.append("\" text-anchor=\"").append(name_anchor(name, static_cast<double>(xi), font_px));
    out.append(tail);
    text::push_xml_escaped(out, name);
    out.append("</text>");
  }
}

// Lines that name their points on their cards hold the names once an svg:
// the x names (the first n) and the series names, which the page's script
// composes into "series — name j" (the name alone for an unnamed series).
// Written into every point, a long series name or many series made a page
// of series x points x name length.
void write_card_names(std::string& out, std::span<const std::string> names, std::size_t n,
                      std::span<const std::string_view> series);
template <class SeriesName>
void write_card_names(std::string& out, std::span<const std::string> names, std::size_t n, std::size_t count,
                      SeriesName&& name) {
  std::vector<std::string_view> series(count);
  for (std::size_t s = 0; s < count; ++s) series[s] = name(s);
  write_card_names(out, names, n, series);
}

// An unpainted line over points a..e-1 of series `series` (its place in
// the svg's series names): point j takes hover index base + j, its value in
// data-pts and its x name from place j of the svg's names, so that
// hovering the line names the point nearest the pointer. `point(j)` gives
// its (x, y), `value(j)` its value.
void open_point_cards(std::string& out, std::int64_t base, std::size_t a);
// A cell's card: ` data-card="r,c"`, its row among the svg's series names
// and its column among its x names, which the script composes into
// "row — column".
void add_cell_card(std::string& out, std::size_t row, std::size_t col);
// A mark of a series with no name of its own (a sample point): ` data-card="s"`,
// its card named by the series alone.
void add_series_card(std::string& out, std::size_t series);
void add_point_card_names(std::string& out, std::size_t series, std::size_t a);
// The opening of such a polyline up to its card names: a drawn line that
// is its points' mark goes on with its own stroke and points.
template <class Value>
void write_point_card_head(std::string& out, std::int64_t base, std::size_t a, std::size_t e, Value&& value,
                           std::size_t series) {
  open_point_cards(out, base, a);
  for (std::size_t j = a; j < e; ++j) {
    if (j != a) out.push_back(',');
    text::append_value(out, value(j));
  }
  add_point_card_names(out, series, a);
}
template <class Point, class Value>
void write_point_cards(std::string& out, std::int64_t base, std::size_t a, std::size_t e, Point&& point,
                       Value&& value, std::size_t series) {
  if (e <= a) return;
  write_point_card_head(out, base, a, e, value, series);
  out.append("\" fill=\"none\" stroke=\"transparent\" stroke-width=\"8\" stroke-linecap=\"round\" points=\"");
  for (std::size_t j = a; j < e; ++j) {
    const auto p = point(j);
    if (j != a) out.push_back(' ');
    text::append_two_decimals(out, static_cast<double>(p.first));
    out.push_back(',');
    text::append_two_decimals(out, static_cast<double>(p.second));
  }
  out.append("\"/>");
}

}  // namespace korv::plot
