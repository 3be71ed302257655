#pragma once
// The lollipop family: render record, shared row and frame helpers, and the
// renderers of the eight variants.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

enum LollipopVariant : std::uint8_t {
  LOLLIPOP_BASIC = 0,
  LOLLIPOP_CLEVELAND = 1,
  LOLLIPOP_DIVERGING = 2,
  LOLLIPOP_CIRCULAR = 3,
  LOLLIPOP_OFFICE = 4,
  LOLLIPOP_CONDITIONAL_COLOR = 5,
  LOLLIPOP_TREND = 6,
  LOLLIPOP_CUSTOM = 7,
  // The earlier build's spotlight on one row; not a row of this build's table.
  LOLLIPOP_HIGHLIGHT = 8,
};
inline constexpr std::size_t LOLLIPOP_VARIANT_COUNT = 8;

// This build's form of the marks that differ by build.
inline const build::LollipopForms& lollipop_look() noexcept { return build::lollipop_forms(build::this_build()); }

struct LollipopChart {
  std::string title;
  std::string y_label;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover_slots;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::string> groups;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::uint32_t color = 0;
  std::int32_t highlight_index = -1;  // the highlight variant's row; below 0: the largest value
  LollipopVariant variant = LOLLIPOP_BASIC;
  bool gridlines = false;
  bool show_values = false;
  // Drawn thinner than its rows (past the page's budget): the numbers the
  // variants compute from every row, taken before the rows were thinned.
  std::optional<double> whole_mean;         // the diverging mean line
  std::vector<double> moving_mean;          // the trend line at each drawn row
  std::vector<std::size_t> panel_rows;      // the office panels' rows, by first seen
  std::vector<double> panel_means;          // and their mean lines
};

struct LollipopRows {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::string> groups;  // empty unless it had exactly `count` names
  // Display row -> input row; marks carry the input row as data-idx, so each
  // keeps its own tooltip through the sort.
  std::vector<std::size_t> order;
  std::size_t count = 0;
  double min_value = 0.0;
  double max_value = 0.0;
};

// The variant a word draws in this build (language prefix dropped), basic when unknown.
LollipopVariant match_lollipop_variant(std::string_view word) noexcept;

// A grid line of a variant whose grid follows the gridlines flag.
void write_lollipop_h_grid(PlotFrame& frame, std::int32_t x1, std::int32_t x2, std::int32_t y, bool show);
void write_lollipop_v_grid(PlotFrame& frame, std::int32_t x, std::int32_t y1, std::int32_t y2, bool show);

// The value axis of the lollipops from 0: it reaches 0 on both sides and
// spans the data (1 when they are all 0); NaN bounds fall back to 0.
struct LollipopScale {
  double lo;
  double span;  // past the largest double for ends near +-1e308
  double hi;
  // The part of the axis below v, and the value at part t.
  double part(double v) const noexcept { return axis_part(v, lo, hi, span); }
  double at(double t) const noexcept { return axis_value(lo, hi, span, t); }
  double step() const noexcept { return std::min(span, kLargestValue) / 5.0; }
};
LollipopScale zero_scale(const LollipopRows& rows) noexcept;
// The six value ticks left of a vertical plot, at fifths of the scale, in one form.
void write_lollipop_y_ticks(PlotFrame& frame, const LollipopScale& sc);

// Texts set by the heads (values, group names) keep clear of one another
// and of the heads: each head's box is held first, then each text is
// written only where its box crosses none held or written before it.
// `align` is -1 for a text ending at x, 0 for one centred on it, 1 for one
// starting there.
struct LollipopTexts {
  // Every point's stem runs from its head to one base (the zero or the
  // mean line), so the stems near a text cross it when their union does.
  explicit LollipopTexts(double stem_base = 0.0) : base(stem_base) {}
  LabelRoom room;
  double base;
  void head(double cx, double cy, double r) { room.hold(cx - r, cy - r, cx + r, cy + r); }
  // A point's head and its stem down (or up) to the base, points given by
  // x: a value text crossed by another point's stem would not read (its
  // own stem, at its x, it stands over).
  struct Stem {
    double x, top, bottom;
  };
  std::vector<Stem> stems;
  void point(double cx, double tip, double r) {
    head(cx, tip, r);
    stems.push_back({cx, std::min(tip, base), std::max(tip, base)});
  }
  bool take(double x, double baseline, std::string_view shown, double px, int align, bool bold = false);

 private:
  // The highest top and lowest bottom of the stems over each span of
  // them, a tree over `stems` as they stood when it was built, so that the
  // stems under a text are answered in log n steps rather than one by one.
  std::vector<double> reach_top_, reach_bottom_;
  std::size_t reach_of_ = 0;
  bool stems_cross(std::size_t a, std::size_t e, double top, double bottom);
};

std::optional<LollipopRows> prepare_lollipop_rows(const LollipopChart& chart);
PlotFrame open_lollipop_frame(const LollipopChart& chart, std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom);
std::uint32_t lollipop_row_color(const LollipopChart& chart, const std::vector<std::string>& groups,
                                 std::size_t i);
// The colours of rows 0..count-1, the group numbering built once.
std::vector<std::uint32_t> lollipop_row_colors(const LollipopChart& chart, const std::vector<std::string>& groups,
                                               std::size_t count);
void write_lollipop_point_attrs(PlotFrame& frame, const LollipopRows& rows, std::size_t i,
                                std::string_view group = {});
// A point's head and the `<line` of its stem with its card and its ends
// (the caller writes the stem's paint), each coordinate in the slots' form:
// whole pixels, or two decimals where more points than pixels share the axis.
void write_lollipop_head(PlotFrame& frame, const LollipopRows& rows, std::size_t i, const RealSlots& slots,
                         double cx, double cy, int radius, std::uint32_t colour);
void open_lollipop_stem(PlotFrame& frame, const LollipopRows& rows, std::size_t i, const RealSlots& slots,
                        double x1, double y1, double x2, double y2);
void write_lollipop_x_label(PlotFrame& frame, std::int32_t x, std::int32_t y, std::string_view label);
void write_lollipop_x_label_rotated(PlotFrame& frame, std::int32_t x, std::int32_t y, std::string_view label);
// The category label of row i under the plot, thinned and turned by row count.
void write_lollipop_category(PlotFrame& frame, const LollipopRows& rows, std::size_t i, std::int32_t x,
                             std::int32_t y);
// 52 below 8 rows, else 72.
std::int32_t lollipop_bottom_margin(std::size_t count) noexcept;
// ceil(count / 14), at least 1.
std::size_t lollipop_label_step(std::size_t count) noexcept;
// Row label left of the plot, cut to 18 bytes (cleveland, conditional_color).
void write_lollipop_row_label(PlotFrame& frame, std::int32_t x, std::int32_t y, std::string_view label);
// Value label beside a horizontal head: "start" at or above 0, else "end".
void write_lollipop_side_value(PlotFrame& frame, std::int32_t tip, std::int32_t y, double v,
                               LollipopTexts* texts = nullptr);

// The mean of the present values, 0 where none is.
double lollipop_mean(std::span<const double> values) noexcept;
// The trend variant's moving mean of the present values about each row (a
// window with none is NaN: the line breaks there).
std::vector<double> lollipop_moving_mean(std::span<const double> values);
// Past the page's budget (drawn under an allowance): every number taken
// from all rows, then the rows along the axis decimated to its pixels.
void thin_lollipop(LollipopChart& chart);

// The page text, or "" when the chart has no rows.
void render_lollipop(std::string& out, const LollipopChart& chart);
void render_lollipop_circular(std::string& out, const LollipopChart& chart);
void render_lollipop_office(std::string& out, const LollipopChart& chart);
void render_lollipop_trend(std::string& out, const LollipopChart& chart);
void render_lollipop_custom(std::string& out, const LollipopChart& chart);

}  // namespace korv::plot
