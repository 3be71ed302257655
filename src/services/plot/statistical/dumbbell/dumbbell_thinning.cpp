// Past its page's budget a dumbbell chart draws its rows decimated to the
// pixels they share down the plot: each pixel row's first, last, least and
// greatest start and end, so the value axis and the series' span are the
// whole's, and a ranked row keeps its rank among all rows.
#include <algorithm>
#include <array>
#include <numeric>
#include <span>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"

namespace korv::plot {
namespace {

// A row's (start, end) pair of tooltips at each index, the tooltips past
// the rows' pairs kept after them.
std::vector<HoverSlot> gather_pairs(std::span<const std::size_t> rows, std::vector<HoverSlot>&& hover,
                                    std::size_t n) {
  if (hover.size() / 2 < n) return std::move(hover);
  std::vector<HoverSlot> out;
  out.reserve(2 * rows.size() + (hover.size() - 2 * n));
  for (std::size_t i : rows) {
    out.push_back(std::move(hover[2 * i]));
    out.push_back(std::move(hover[2 * i + 1]));
  }
  for (std::size_t k = 2 * n; k < hover.size(); ++k) out.push_back(std::move(hover[k]));
  return out;
}

}  // namespace

void thin_dumbbell(DumbbellChart& chart) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  const std::size_t n = std::min({chart.labels.size(), chart.start_values.size(), chart.end_values.size()});
  const auto plan = [&] {
    const std::array<std::span<const double>, 2> keys{std::span<const double>(chart.start_values).first(n),
                                                      std::span<const double>(chart.end_values).first(n)};
    return plan_pixel_columns(n, std::max(static_cast<double>(chart.height) - 90.0, 40.0), keep, keys);
  };
  std::vector<std::size_t> kept = plan();
  if (kept.size() >= n) return note_thinned(n, n, "rows", kDecimateForm);
  // the rows in the order drawn, which then needs no sorting
  if (!chart.sort_order.empty() && chart.sort_order != "none") {
    const std::vector<std::size_t> order = sort_order(n, chart.start_values, chart.labels, chart.sort_order);
    chart.hover_slots = gather_pairs(order, std::move(chart.hover_slots), n);
    chart.labels = gather_kept(order, std::move(chart.labels));
    chart.start_values = gather_kept(order, std::move(chart.start_values));
    chart.end_values = gather_kept(order, std::move(chart.end_values));
    chart.sort_order = "none";
    kept = plan();
  }
  std::vector<double> both(chart.start_values.begin(), chart.start_values.begin() + std::ptrdiff_t(n));
  both.insert(both.end(), chart.end_values.begin(), chart.end_values.begin() + std::ptrdiff_t(n));
  note_whole_values(both);
  chart.hover_slots = gather_pairs(kept, std::move(chart.hover_slots), n);
  chart.labels = gather_kept(kept, std::move(chart.labels));
  chart.start_values = gather_kept(kept, std::move(chart.start_values));
  chart.end_values = gather_kept(kept, std::move(chart.end_values));
  note_thinned(kept.size(), n, "rows", kDecimateForm);
  chart.places = std::move(kept);
  chart.whole_rows = n;
}

}  // namespace korv::plot
