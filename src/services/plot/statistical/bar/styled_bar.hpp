#pragma once
// Steps shared by the prism and deluxe styled bars: frame and scale, colour
// tints, the six-tick value axis, the vertical bar geometry and the closing.
#include <cstdint>
#include <span>
#include <string>

#include "services/plot/statistical/bar/bar_input.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot::styled {

// This build's forms of the styled bars.
const build::StyledBarForms& forms() noexcept;
// The body's value attribute: `" data-v="<v>` (the earlier build: data-y).
void write_value_attr(std::string& out, double v);

struct Frame {
  std::size_t n = 0;
  std::uint64_t id = 0;
  std::int32_t left = 52, top = 38, pw = 0, ph = 0;
  double scale = 1.0;
  SignedScale axis;  // 0 .. scale, or down to the lowest value below 0
};

// n, scale, chart id, page head, plain svg root and title. n must be > 0.
Frame open_page(std::string& out, const BarRenderInput& in, std::size_t per_bar);

// Base colour of bar i: palette, else color_hex, else the built-in list.
std::uint32_t bar_colour(const BarRenderInput& in, std::size_t i, std::span<const std::uint32_t> builtin);
// The gradients the bars of a styled look write: one a bar, or, where the
// theme's filters go to groups that hold the bars (theme::MarkPaint), one a
// colour of the cycle bar_colour runs through (bar i takes gradient
// i % gradients), as the page then loads in a fraction of the time and looks
// the same.
std::size_t gradient_count(const BarRenderInput& in, const Frame& f, std::size_t builtin, bool horizontal);
// Channel-wise round(ch + (to - ch) * f) toward a target colour.
std::uint32_t mix(std::uint32_t from, std::uint32_t to, double f);
inline std::uint32_t tint(std::uint32_t c, double f) { return mix(c, 0xffffff, f); }

// Five grid lines and six tick labels from the baseline up, and the zero
// line where the axis crosses 0.
void write_value_axis(std::string& out, const Frame& f, bool gridlines);

struct Geometry {
  double slot = 0, offset = 0;
  std::int32_t bw = 0, half = 0, drawn_w = 1;
};
Geometry vertical_geometry(const Frame& f);

struct Bar {
  std::int32_t x = 0, y = 0, h = 0, drawn_h = 1;
};
Bar vertical_bar(const Frame& f, const Geometry& g, std::size_t i, double v);

// A horizontal bar's thickness in its band, and its drawn length for v.
std::int32_t horizontal_thickness(const Frame& f);
std::int32_t horizontal_length(const Frame& f, double v);

// Every k-th category label where the labels would run into one another
// (the bars' cards name the rest): along the axis under bars `slot` px
// apart, or down it in rows `slot` px apart.
std::size_t label_every_along(const BarRenderInput& in, const Frame& f, double slot);
std::size_t label_every_across(double slot);

// Category label centred under a vertical bar.
void write_category_label(std::string& out, const Frame& f, std::int32_t x, std::string_view label);

// "</svg>" and the page tail with the hover data.
void close_page(std::string& out, const Frame& f, const BarRenderInput& in);
// The left and bottom axis lines of a vertical chart, 1.5 px in `stroke`.
void write_vertical_axes(std::string& out, const Frame& f, std::string_view stroke);

}  // namespace korv::plot::styled
