#pragma once
// The violin family's render record, its groups and density helpers, the
// shape writers, the variant table and the renderers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/axis_head.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

enum ViolinVariant : std::uint8_t {
  VIOLIN_BASIC = 0,
  VIOLIN_BOX = 1,
  VIOLIN_QUARTILE = 2,
  VIOLIN_MEAN = 3,
  VIOLIN_POINTS = 4,
  VIOLIN_STRIP = 5,
  VIOLIN_HORIZONTAL = 6,
  VIOLIN_SPLIT = 7,
  VIOLIN_HALF = 8,
};
inline constexpr std::size_t VIOLIN_VARIANT_COUNT = 9;

// Borrows title, labels and values from the parsed input.
struct ViolinRenderRecord : AxisChartHead {
  std::string sort_order = "none";
  std::span<const std::string> labels;
  std::span<const double> values;
  double bandwidth = 1.0;  // factor on the automatic bandwidth
  double outline_opacity = 0.55;
  double outline_width = 1.4;
  double jitter = 0.35;
  std::uint32_t density_steps = 32;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::uint8_t variant = VIOLIN_BOX;
};

struct ViolinGroup {
  std::string label;
  std::vector<double> values;  // finite, input order
  std::vector<double> sorted;
  double q1 = 0.0, median = 0.0, q3 = 0.0, mean = 0.0, min = 0.0, max = 0.0;
  std::uint64_t count = 0;
  std::size_t index = 0;  // first-appearance position: its hover slot through any sort
};

std::span<const ChartVariant> violin_variants();
// The row index of a word; unknown words give box.
std::uint8_t resolve_violin_variant(std::string_view word) noexcept;

// Groups of the finite values by label, first appearance first; a label
// without a finite value opens no group.
std::vector<ViolinGroup> build_violin_groups(std::span<const std::string> labels, std::span<const double> values);
std::vector<ViolinGroup> sort_violin_groups(std::vector<ViolinGroup> groups, std::string_view mode);
// The groups a chart draws, in display order, and the hover data of their
// cards: past the page's allowance the groups of fewest values pool into one
// "Other (N items)" group of all of theirs.
struct DrawnViolins {
  std::vector<ViolinGroup> groups;
  std::string hover;
};
DrawnViolins drawn_violin_groups(const ViolinRenderRecord& r);
// The dots each group draws: its values (ascending where `ascending`), or
// past the page's allowance a sample of them keeping its least and greatest.
// Empty where every value is drawn.
std::vector<std::vector<double>> sampled_violin_dots(std::span<const ViolinGroup> groups, bool ascending);
// Silverman-type bandwidth of an ascending list times the factor. A list
// without spread takes a tenth of `span` (the axis the density is drawn over).
double violin_bandwidth(std::span<const double> sorted, double factor, double span);
// steps + 1 kernel sums over lo .. hi (not divided by the count).
std::vector<double> kde_density_grid(std::span<const double> values, double lo, double hi, std::uint32_t steps,
                                     double h);

// A group's card rows: its quartiles, mean and count (the mean first where
// the chart marks it).
SummaryRows violin_card_rows(const ViolinGroup& g);
// Opens a group's outline with its card: `<path data-idx=.. data-lbl=..`
// and its summary rows, every quote closed.
void write_violin_card(std::string& out, std::int32_t index, std::string_view label, const SummaryRows& rows,
                       bool mean_first);
// One outline: side 0 full, 1 left half, other values the right half.
void write_violin_path(PlotFrame& f, std::int32_t cx, std::int32_t half_width, std::uint8_t side,
                       std::span<const double> densities, double max_density, std::uint32_t colour,
                       double fill_opacity, double stroke_width, std::int32_t index, std::string_view label,
                       const SummaryRows& rows, bool mean_first);
void write_violin_x_label(PlotFrame& f, std::int32_t x, std::string_view label);

// Each writes the whole page into `out`, or leaves it empty without groups.
void render_violin(std::string& out, const ViolinRenderRecord& r);
void render_horizontal_violin(std::string& out, const ViolinRenderRecord& r);

}  // namespace korv::plot
