#pragma once
// Shared pieces of the box renderers: grouping and display order of the
// boxes, the value axis, and the glyph writers of one box.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/boxplot/box_record.hpp"
#include "services/plot/statistical/boxplot/box_stats.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

struct LabelGroups {
  std::vector<std::string> names;  // distinct labels, first appearance first
  std::vector<std::vector<double>> groups;
};

struct OrderedBoxes {
  // Display box -> group in first-appearance order; a box's marks carry its
  // group as data-idx, so hover slot g stays with group g through the sort.
  std::vector<std::size_t> order;
  std::vector<std::string> names;
  std::vector<std::vector<double>> groups;
  std::vector<BoxStats> stats;
  // Past the page's allowance: the groups of fewest values pooled into one
  // box "Other (N items)" (folded), the hover slots of the groups kept, and
  // a sample of each box's outliers to draw (their count stays the box's).
  bool folded = false;
  std::vector<HoverSlot> hover;
  std::vector<std::vector<double>> shown_outliers;
};

// The hover slots of the boxes drawn.
const std::vector<HoverSlot>& box_hover_slots(const BoxPlotSpec& spec, const OrderedBoxes& boxes) noexcept;
// The outliers of display box i drawn as points.
std::span<const double> drawn_outliers(const OrderedBoxes& boxes, std::size_t i) noexcept;
// Only the first min(#labels, #values) pairs count; labels match byte for byte.
LabelGroups group_by_label(std::span<const std::string> labels, std::span<const double> values);
// The same over labelled runs of values (BoxPlotSpec::label_ends); empty
// ends read one label a value.
LabelGroups group_by_label(std::span<const std::string> labels, std::span<const std::size_t> ends,
                           std::span<const double> values);
// Boxes in display order by the sort word, keyed on the medians.
OrderedBoxes order_box_groups(std::vector<std::string> names, std::vector<std::vector<double>> groups,
                              std::vector<BoxStats> stats, std::string_view sort_mode);
// group_by_label, box_stats of each group, order_box_groups.
OrderedBoxes ordered_boxes(std::span<const std::string> labels, std::span<const double> values,
                           std::string_view sort_mode);
// The spec's boxes, in either of its label forms.
OrderedBoxes ordered_boxes(const BoxPlotSpec& spec);

// Walks per-series lists of statistics, series first, then categories.
class GroupStatsCursor {
 public:
  explicit GroupStatsCursor(std::span<const std::vector<BoxStats>> series) : series_(series) {}
  std::optional<BoxStats> next();

 private:
  std::span<const std::vector<BoxStats>> series_;
  std::size_t s_ = 0, j_ = 0;
};
std::optional<BoxStats> flatten_group_values(GroupStatsCursor& cursor);

// Whiskers and outliers of the boxes; NaN never wins; [0, 1] when nothing
// finite is left.
struct ValueRange {
  double lo = INFINITY;
  double hi = -INFINITY;
  void take(double v) noexcept;
  void take(const BoxStats& s) noexcept;
  // The same, and the ends of its notch where the box is drawn notched.
  void take(const BoxStats& s, bool notched) noexcept;
  void settle() noexcept;
};

// The ends of a notched box's interval, median -+ 1.57 IQR / sqrt(n) (a box
// of two values or more).
struct NotchEnds {
  double lo = 0.0, hi = 0.0;
};
NotchEnds notch_ends(const BoxStats& s) noexcept;

// The padded value axis of the vertical box charts.
struct BoxAxis {
  double lo = 0.0;    // value at the plot bottom
  double span = 1.0;  // values covered by the plot height
  std::int32_t bottom = 0;  // T + PH
  std::int32_t plot_height = 0;
  double hi = 1.0;    // value at the plot top, where span passes the largest double
  std::int32_t y(double v) const noexcept;
  // The value at the plot top as lo + span, where that is finite.
  double end() const noexcept { return std::isfinite(span) ? lo + span : hi; }
};
// pad = 0.06 of the padded spread (value_span.hpp) on both sides.
BoxAxis padded_axis(const ValueRange& r, const PlotFrame& f) noexcept;

// 18,096 + per * count bytes, capped so a huge input only reserves a sane amount.
std::size_t box_page_reserve(std::size_t count, std::size_t per = 600) noexcept;

// The SVG root, title, six value ticks with grid lines and the axis lines.
void write_value_frame(PlotFrame& f, std::string_view title, bool gridlines, double lo, double hi);

// A new page for a vertical box chart: chart id taken, page head written, the
// plot rectangle at (62, 44) with `side` pixels of width and 98 of height
// left for margins. Its room holds `count` boxes, a mark for every value and
// the tail with the hover data.
PlotFrame open_box_page(const BoxPlotSpec& spec, std::int32_t side, std::size_t count);

// The page head of a box chart in a buffer with room for `count` boxes, a
// mark for every value and the tail with the hover data; the planned
// background taken.
std::string box_page_buffer(const BoxPlotSpec& spec, std::uint64_t chart_id, std::size_t count);

// The tooltip keys write_box_glyph writes (data-kv-<Key>), for the page tail.
inline constexpr std::string_view kBoxGlyphKeys[] = {"Median", "Q1", "Q3", "N", "Min", "Max", "Mean", "Outliers"};

// Whiskers, caps, the box (or notched outline) with its tooltip rows, median.
void write_box_glyph(PlotFrame& f, std::int32_t cx, std::int32_t w, const BoxStats& s, std::uint32_t colour,
                     double fill_opacity, double stroke_width, bool notch, std::string_view label,
                     std::uint32_t index, const BoxAxis& axis);
void write_outlier_points(PlotFrame& f, std::int32_t cx, std::span<const double> values, std::uint32_t colour,
                          double radius, const BoxAxis& axis);
// The name under the plot, cut to 22 bytes at a character boundary.
void write_category_label(PlotFrame& f, std::int32_t x, std::string_view label);
// Names under the plot `slot` px apart that would cross are written every
// k-th (each box's card keeps its own).
template <class Names>
std::size_t category_label_step(double slot, const Names& names) noexcept {
  return along_name_step(slot, widest_marked_name(names, 10.0, 22));
}
// Hidden legend rows (two or more names and a margin of at least 31), then
// the axis titles.
void write_box_legend_and_titles(PlotFrame& f, std::span<const std::string> names,
                                 std::span<const std::uint32_t> palette, std::string_view x_label,
                                 std::string_view y_label, std::uint32_t right_margin);

// The seeded xorshift of the jittered points: a uniform number in [0, 1).
struct Xorshift64 {
  std::uint64_t s;
  double next() noexcept {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * 0x1.0p-53;
  }
};

}  // namespace korv::plot
