#pragma once
// The bubble family's render record, the shared point preparation and value
// frame, and the renderers every variant and style is drawn by.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

enum BubbleVariant : std::uint8_t {
  BUBBLE_BASIC = 0,
  BUBBLE_CATEGORICAL = 1,
  BUBBLE_LABELED = 2,
  BUBBLE_OUTLINED = 3,
  BUBBLE_NEGATIVE = 4,
  BUBBLE_SPLIT = 5,
  // The earlier build's continuous colour scale; not a row of this build's table.
  BUBBLE_GRADIENT = 6,
};
inline constexpr std::size_t BUBBLE_VARIANT_COUNT = 6;

// Borrows the entry's lists; the entry owns them for the whole call.
struct BubbleSpec {
  std::string_view title;
  std::string_view x_label;
  std::string_view y_label;
  std::string_view sort_order = "none";
  std::vector<HoverSlot> hover;  // owned: thinned with the points
  std::span<const double> x;
  std::span<const double> y;
  std::span<const double> sizes;
  std::span<const std::string> categories;
  std::span<const std::string> x_categories;
  std::span<const std::string> y_categories;
  // On a thinned page the whole request's distinct categories, columns and
  // rows, first seen first: what its key and grid name, drawn or not.
  std::span<const std::string> category_names;
  std::span<const std::string> x_names;
  std::span<const std::string> y_names;
  std::span<const std::string> labels;
  std::span<const double> color_values;  // the gradient variant's colour per point
  std::span<const std::uint32_t> palette;
  double min_size = 4.0;
  double max_size = 40.0;
  double stroke_width = 1.5;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::uint32_t color_hex = 0;
  std::uint32_t color_low = 0x636efa;
  std::uint32_t color_high = 0xf43f5e;
  std::uint8_t theme_effect = 0;
  std::uint8_t variant = BUBBLE_BASIC;
  bool gridlines = false;
};

struct BubbleExtent {
  std::vector<std::size_t> order;
  std::size_t n = 0;
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
  double x_span = 0, y_span = 0;
  double size_abs_min = 0, size_abs_max = 0;
};

// Nothing when no point has all of x, y and size.
std::optional<BubbleExtent> prepare_bubble_points(const BubbleSpec& spec);

// The frame every value-axis renderer draws on: L 56, T 38, PH = H - 90.
struct BubbleGeometry {
  std::int32_t left = 56, top = 38, plot_width = 0, plot_height = 0;
  double cx(const BubbleExtent& e, double x) const noexcept;
  double cy(const BubbleExtent& e, double y) const noexcept;
  // Linear in |size|; never below 0 whatever min_size and max_size are.
  double radius(const BubbleSpec& s, const BubbleExtent& e, double size) const noexcept;
};

// Page head, svg opening and title; the frame's out is reserved and chart id taken.
PlotFrame open_bubble_frame(const BubbleSpec& spec, const BubbleExtent& ext, std::int32_t plot_width);
// Ticks with their grid lines, axis lines and axis titles.
void write_bubble_axes(PlotFrame& f, const BubbleSpec& spec, const BubbleExtent& ext);
// "</svg>" and the page tail with the hover data.
std::string close_bubble_frame(PlotFrame&& f, const BubbleSpec& spec);
inline BubbleGeometry geometry_of(const PlotFrame& f) {
  return BubbleGeometry{f.left, f.top, f.plot_width, f.plot_height};
}

// Distinct non-empty categories of the first n points, first appearance
// first, each found by its text; one that is not among them (empty, or past
// the n-th point only) takes the first colour.
struct BubbleCategories {
  std::vector<std::string_view> names;
  FirstSeen seen;  // keyed by the chart record's texts, which outlive it

  // A thinned page's key entries: those of the categories it draws.
  DrawnKey key;

  BubbleCategories(std::span<const std::string> cats, std::size_t n);
  std::size_t at(std::string_view c) const;
};

// The variant whose key and cards a page writes: the basic one with
// categories keys them, as the categorical one does.
constexpr std::uint8_t bubble_drawn_as(const BubbleSpec& spec) noexcept {
  return spec.variant == BUBBLE_BASIC && !spec.categories.empty() ? static_cast<std::uint8_t>(BUBBLE_CATEGORICAL)
                                                                  : spec.variant;
}
// The categories a variant drawn as `v` colours its bubbles by (none for the basic one).
BubbleCategories bubble_categories(const BubbleSpec& spec, const BubbleExtent& ext, std::uint8_t v);
// Whether it keys them at the page's right (the plot then leaves it room).
bool bubble_keyed(std::uint8_t v, const BubbleCategories& cats) noexcept;
std::int32_t bubble_plot_width(const BubbleSpec& spec, bool keyed) noexcept;
// The colour slot of bubble I in a key of `cats`: its category's where it has one.
std::size_t bubble_colour_slot(const BubbleSpec& spec, const BubbleCategories& cats, std::uint8_t v, std::size_t I);
// Bubble I's card, after its data-idx number (inside its quotes), ending
// inside an attribute's quotes; K its colour slot in `cats`.
void write_bubble_card(std::string& o, const BubbleSpec& spec, const BubbleCategories& cats, std::uint8_t v,
                       std::size_t I, std::size_t K);
// The key of the categories, in `colours` taken in turn (the palette's
// colours where empty): down to the page's foot, then "+N more".
void write_bubble_key(PlotFrame& f, const BubbleSpec& spec, const BubbleCategories& cats,
                      std::span<const std::uint32_t> colours);

// This build's six rows; the row position is the variant index.
std::span<const ChartVariant> bubble_variants();
// The variant a word draws in this build (a BubbleVariant), basic when unknown.
std::uint8_t resolve_bubble_variant(std::string_view word) noexcept;

// Each returns the whole page, or an empty text when there is no point.
std::string render_bubble(const BubbleSpec& spec);
std::string render_bubble_plain(const BubbleSpec& spec, std::uint8_t drawn_as);
std::string render_bubble_negative(const BubbleSpec& spec);
std::string render_bubble_split(const BubbleSpec& spec);
std::string render_bubble_deluxe(const BubbleSpec& spec);
std::string render_bubble_plasma(const BubbleSpec& spec);
std::string render_bubble_gradient(const BubbleSpec& spec);

}  // namespace korv::plot
