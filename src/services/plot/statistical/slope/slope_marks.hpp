#pragma once
// Pieces every slope arm shares: the vertical value scale, the direction
// colours and the opening of the SVG with its columns.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/slope_writers.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/slope/slope_record.hpp"

namespace korv::plot::slope {

inline constexpr std::string_view RISE = "#10B981";
inline constexpr std::string_view FALL = "#F43F5E";

inline std::int32_t y_of(const SlopeLayout& l, double v) {
  // (a span past the largest double through halves)
  const double part = std::isfinite(l.span) ? (v - l.min_value) / l.span : span_part(v, l.min_value, l.max_value);
  return sat_add32(l.top, text::to_px((1.0 - part) * l.plot_height));
}

// Both ends of row i have a value: only then is the row's line drawn.
inline bool row_complete(const SlopeLayout& l, std::size_t i) {
  return is_present(l.left_values[i]) && is_present(l.right_values[i]);
}

// b >= a is a rise; a NaN on either side counts as a fall.
inline std::string_view direction_colour(double a, double b) { return b >= a ? RISE : FALL; }

// The page the SVG is written in, with room for per_row bytes a row besides
// its label (written whole and cut at both ends). Tooltip slots follow their
// rows when the sort word moved them (one slot per row or more).
PlotFrame open_slope_page(const SlopeRenderSpec& spec, const SlopeLayout& l, std::size_t per_row);

// The layout and, in f, the page with the SVG opened and, unless columns is
// false, the two columns. Nothing when there is no row; f is left alone.
inline std::optional<SlopeLayout> open_slope(PlotFrame& f, const SlopeRenderSpec& spec, std::size_t per_row,
                                             bool columns = true) {
  auto l = layout_slope(spec.labels, spec.left_values, spec.right_values, spec.sort_mode, spec.width, spec.height);
  if (!l) return l;
  f = open_slope_page(spec, *l, per_row);
  write_svg_open_titled(f.out, spec.title, spec.width, spec.height, 26);
  if (columns) write_slope_axes(f.out, *l, spec.left_title, spec.right_title);
  return l;
}

// Ends the SVG and the page.
void close_slope(std::string& out, PlotFrame&& f);

// The start of a row's data mark: tag, data-idx and the escaped label.
void open_row_mark(std::string& svg, std::string_view tag, std::size_t i, std::string_view label);

// ` d="M` left end, a cubic through the controls c inside each column, the
// right end: the curve of the curved and bump rows.
void put_curve_d(std::string& svg, const SlopeLayout& l, std::int32_t yl, std::int32_t yr, std::int32_t c);

// Where each row's two labels stand: at its ends, moved apart where labels
// of one side would cover each other (a line of text between baselines),
// within the svg. A row whose end has no label (its value is missing, or
// `labelled` leaves it out) neither moves nor is moved. A side with more
// labels than its height holds writes every k-th from the top (on_left /
// on_right); the others stay in their rows' cards.
struct LabelPlaces {
  std::vector<std::int32_t> left, right;
  std::vector<char> on_left, on_right;
};
// Spreads the labels at ys (those `on`) apart in place, keeping their order;
// those the height lo..hi cannot hold are turned off in `on`.
void spread_labels(std::vector<std::int32_t>& ys, std::vector<char>& on, std::int32_t lo, std::int32_t hi);
template <class YLeft, class YRight, class Labelled>
LabelPlaces place_labels(const SlopeRenderSpec& spec, const SlopeLayout& l, YLeft y_left, YRight y_right,
                         Labelled labelled) {
  LabelPlaces p;
  if (!spec.show_text) return p;
  std::vector<char>& on_left = p.on_left;
  std::vector<char>& on_right = p.on_right;
  on_left.resize(l.count);
  on_right.resize(l.count);
  p.left.resize(l.count);
  p.right.resize(l.count);
  for (std::size_t i = 0; i < l.count; ++i) {
    p.left[i] = y_left(i);
    p.right[i] = y_right(i);
    on_left[i] = labelled(i) && is_present(l.left_values[i]);
    on_right[i] = labelled(i) && is_present(l.right_values[i]);
  }
  spread_labels(p.left, on_left, 30, sat_add32(spec.height, -4));
  spread_labels(p.right, on_right, 30, sat_add32(spec.height, -4));
  return p;
}
// The places of labels at the rows' own values.
inline LabelPlaces value_label_places(const SlopeRenderSpec& spec, const SlopeLayout& l) {
  return place_labels(
      spec, l, [&](std::size_t i) { return y_of(l, l.left_values[i]); },
      [&](std::size_t i) { return y_of(l, l.right_values[i]); }, [](std::size_t) { return true; });
}

// Row i's end dots of radius r and, with show_text, its two labels with the
// values given, at their places.
void write_row_ends(std::string& svg, const SlopeRenderSpec& spec, const SlopeLayout& l, std::size_t i,
                    std::int32_t yl, std::int32_t yr, std::string_view colour, double r, double left, double right,
                    const LabelPlaces& places);
// The same, labelled with the row's own values.
inline void write_row_ends(std::string& svg, const SlopeRenderSpec& spec, const SlopeLayout& l, std::size_t i,
                           std::int32_t yl, std::int32_t yr, std::string_view colour, double r,
                           const LabelPlaces& places) {
  write_row_ends(svg, spec, l, i, yl, yr, colour, r, l.left_values[i], l.right_values[i], places);
}

}  // namespace korv::plot::slope
