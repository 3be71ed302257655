/*
 * Lays out the rows of a slope chart and writes its SVG pieces. layout_slope sorts the rows and
 * fixes the value range and the plot's size; write_slope_axes draws from that layout, while the
 * dot and label writers take coordinates the caller has already worked out. Both label writers go
 * through slope_label, which fits a name beside its value. The writers append to the caller's
 * string and keep no state between calls.
 */
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/slope_writers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/sorting.hpp"

namespace korv::plot {

std::optional<SlopeLayout> layout_slope(std::span<const std::string> labels, std::span<const double> left,
                                        std::span<const double> right, std::string_view sort_mode,
                                        std::int32_t width, std::int32_t height) {
  // The shortest list sets the row count, so extra entries in the others are ignored and the
  // first(n) calls below stay in range.
  const std::size_t n = std::min({labels.size(), left.size(), right.size()});
  if (n == 0) return std::nullopt;
  SlopeLayout l;
  // Rows are ordered by their left values or labels; the right values only follow along. Labels
  // and both value lists are then copied in this one order, so an index means the same row in all
  // three.
  l.order = sort_order(n, left.first(n), labels.first(n), sort_mode);
  const std::vector<std::size_t>& order = l.order;
  l.count = n;
  l.labels.reserve(n);
  l.left_values.reserve(n);
  l.right_values.reserve(n);
  for (std::size_t p : order) {
    l.labels.push_back(labels[p]);
    l.left_values.push_back(left[p]);
    l.right_values.push_back(right[p]);
  }
  // Both columns share one range, so equal values stand at equal heights on either side. With no
  // present value lo stays +infinity and hi -infinity, which the lo <= hi test below catches
  // before the span is mapped.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const auto* list : {&l.left_values, &l.right_values})
    for (double v : *list)
      if (is_present(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  l.min_value = lo;
  l.max_value = hi;
  // The values' own span however small; no value takes a floor.
  l.span = lo <= hi ? map_span(lo, hi) : 1e-12;
  // A width of 700 and a height of 500 give x_right 600 and plot_height 414; with top at 56 the
  // columns end at 470, 30 pixels above the bottom. Small sizes can make either result negative.
  l.x_right = sat_add32(width, -100);
  l.plot_height = sat_add32(height, -86);
  return l;
}

void write_slope_axes(std::string& o, const SlopeLayout& l, std::string_view left_title,
                      std::string_view right_title) {
  const std::int32_t B = sat_add32(l.top, l.plot_height);
  for (std::int32_t x : {l.x_left, l.x_right}) {
    text::put_i(o, "<line x1=\"", x);
    text::put_i(o, "\" y1=\"", l.top);
    text::put_i(o, "\" x2=\"", x);
    text::put_i(o, "\" y2=\"", B);
    o.append("\" stroke=\"#6b7280\" stroke-width=\"1.2\" class=\"zk-ax-y\"/>");
  }
  for (int k = 0; k < 2; ++k) {
    text::put_i(o, "<text x=\"", k == 0 ? l.x_left : l.x_right);
    text::put_i(o, "\" y=\"", sat_add32(l.top, -10));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" font-weight=\"700\" "
             "fill=\"#374151\">");
    text::push_xml_escaped(o, k == 0 ? left_title : right_title);
    o.append("</text>");
  }
}

void write_slope_dot(std::string& o, std::int32_t cx, std::int32_t cy, std::string_view fill, double r) {
  text::put_i(o, "<circle cx=\"", cx);
  text::put_i(o, "\" cy=\"", cy);
  text::put_f2(o, "\" r=\"", r);
  o.append("\" fill=\"");
  o.append(fill);
  o.append("\"/>");
}

namespace {

// The name keeps to what `room` leaves beside its value, cut with an
// ellipsis where it must be (the row's card holds it whole).
void slope_label(std::string& o, std::int32_t x, std::int32_t y, std::string_view anchor, std::string_view label,
                 double value, double room) {
  text::put_i(o, "<text x=\"", x);
  text::put_i(o, "\" y=\"", sat_add32(y, 4));
  o.append("\" text-anchor=\"");
  o.append(anchor);
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#374151\">");
  // The value is written first only to learn its width: it is copied out and cut off again, the
  // name is fitted to the room that is left, and the value then goes back in behind it.
  const std::size_t at = o.size();
  // the compact form: a value near the largest double leaves its name room
  o.append(" (");
  text::append_compact_label(o, value);
  o.append(")");
  const std::string value_text = o.substr(at);
  o.resize(at);
  append_fitted_name(o, label, 9.0, room - number_text_width(value_text, 9.0), 14);
  o.append(value_text).append("</text>");
}

}  // namespace

void write_slope_left_label(std::string& o, std::int32_t x, std::int32_t y, std::string_view label, double value) {
  const std::int32_t at = sat_add32(x, -6);
  // The text ends at `at` and grows towards the page's left edge, so its room is `at` less a 2
  // pixel margin: x 100 gives 94 and a room of 92.
  slope_label(o, at, y, "end", label, value, static_cast<double>(at) - 2.0);
}

void write_slope_right_label(std::string& o, std::int32_t x, std::int32_t y, std::string_view label, double value,
                             std::int32_t width) {
  const std::int32_t at = sat_add32(x, 6);
  // Here the text grows to the right, so the room is measured to the page's width: x 600 on a
  // width of 700 gives 606 and again 92.
  slope_label(o, at, y, "start", label, value, static_cast<double>(width) - at - 2.0);
}

}  // namespace korv::plot
