// Past its page's budget a lollipop chart draws its rows along the axis
// decimated to the pixels they share (each pixel column's first, last,
// least and greatest), so the value axis, the peak and the series' span
// are the whole's; the numbers it draws from many rows (the diverging
// mean, the trend's moving mean, the office panels' widths and mean lines)
// are taken from all rows first.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"

namespace korv::plot {
namespace {

// The pixels the rows share along their axis.
double row_pixels(const LollipopChart& chart) {
  const double w = std::max(chart.width, 0), h = std::max(chart.height, 0);
  double px;
  switch (chart.variant) {
    case LOLLIPOP_CLEVELAND:
    case LOLLIPOP_CONDITIONAL_COLOR: px = h - 86; break;
    case LOLLIPOP_CIRCULAR: px = 2.0 * 3.141592653589793 * 0.3 * std::min(w, h); break;
    default: px = w - 80; break;
  }
  return std::max(px, 40.0);
}

// The office panels (rows by group, in the order first seen): each
// panel's rows decimated in the share of the allowance its rows hold, its
// row count and mean line the whole panel's. Panels past what the
// allowance holds at a few rows each: those of fewest rows fold into one
// "Other (N items)" panel of all their rows, where the first of them stood
// (`other` names it, and its rows drawn).
struct FoldedPanel {
  std::string name;
  std::vector<std::size_t> rows;
};
std::vector<std::size_t> plan_panels(LollipopChart& chart, std::size_t n, std::size_t keep, FoldedPanel& other) {
  std::vector<std::size_t> panel(n), sizes;
  {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) {
      const auto [it, fresh] = index.try_emplace(chart.groups[i], sizes.size());
      if (fresh) sizes.push_back(0);
      ++sizes[panel[i] = it->second];
    }
  }
  const std::size_t most = std::max<std::size_t>(1, keep / 4);
  std::vector<char> folded(sizes.size(), 0);
  std::size_t folds = 0;
  if (sizes.size() > most) {
    const FoldPlan fp = plan_fold(std::vector<double>(sizes.begin(), sizes.end()), most);
    for (std::size_t g : fp.folded) folded[g] = 1;
    folds = fp.folded.size();
    // the panels numbered again as first seen, the folded ones as one
    std::vector<std::size_t> renumber(sizes.size(), n);
    std::size_t other = n, count = 0;
    sizes.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t g = panel[i];
      std::size_t& to = folded[g] ? other : renumber[g];
      if (to == n) to = count++, sizes.push_back(0);
      ++sizes[to];
      panel[i] = to;
    }
    // which rows fold is read back from the panel they now stand in
    folded.assign(sizes.size(), 0);
    if (other < n) folded[other] = 1;
  }
  // the rows of each panel, panel by panel, in their order
  std::vector<std::size_t> start(sizes.size() + 1, 0), rows(n);
  for (std::size_t g = 0; g < sizes.size(); ++g) start[g + 1] = start[g] + sizes[g];
  {
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) rows[at[panel[i]]++] = i;
  }
  const std::vector<std::size_t> shares = split_allowance(sizes, keep);
  const double usable = row_pixels(chart);
  std::vector<std::size_t> kept;
  std::vector<double> values;
  chart.panel_rows = sizes;
  chart.panel_means.clear();
  for (std::size_t g = 0; g < sizes.size(); ++g) {
    const std::span<const std::size_t> members(rows.data() + start[g], sizes[g]);
    values.clear();
    for (std::size_t i : members) values.push_back(chart.values[i]);
    chart.panel_means.push_back(present_mean(values));
    const double px = usable * double(sizes[g]) / double(n);
    for (std::size_t j : plan_pixel_columns(values.size(), std::max(px, 1.0), shares[g], values))
      kept.push_back(members[j]);
  }
  std::sort(kept.begin(), kept.end());
  other.rows.clear();
  other.name = folds ? other_label(folds) : std::string();
  if (folds)
    for (std::size_t i : kept)
      if (folded[panel[i]]) other.rows.push_back(i);
  return kept;
}

// Colours by place or by group, as the whole page gives them.
std::vector<std::uint32_t> kept_palette(const LollipopChart& chart, std::span<const std::size_t> kept,
                                        std::size_t n) {
  const auto& pal = chart.palette;
  if (chart.groups.size() != n) return colours_at(pal, kept);
  std::vector<std::uint32_t> out;
  // the drawn groups numbered as they are first seen among the drawn rows,
  // each given the colour of its number among all rows
  std::unordered_map<std::string_view, std::size_t> whole;
  for (std::size_t i = 0; i < n; ++i) whole.try_emplace(chart.groups[i], whole.size());
  std::unordered_map<std::string_view, bool> drawn;
  for (std::size_t i : kept)
    if (drawn.try_emplace(chart.groups[i], true).second) out.push_back(pal[whole[chart.groups[i]] % pal.size()]);
  return out;
}

}  // namespace

void thin_lollipop(LollipopChart& chart) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  const std::size_t n = std::min(chart.labels.size(), chart.values.size());
  std::vector<double> moving;
  FoldedPanel other;
  const auto plan = [&] {
    const std::span<const double> values = std::span<const double>(chart.values).first(n);
    if (chart.variant == LOLLIPOP_OFFICE && chart.groups.size() == n) return plan_panels(chart, n, keep, other);
    if (chart.variant == LOLLIPOP_TREND) moving = lollipop_moving_mean(values);
    std::array<std::span<const double>, 2> keys{values, moving};
    return plan_pixel_columns(n, row_pixels(chart), keep,
                              std::span<const std::span<const double>>(keys.data(), moving.empty() ? 1 : 2));
  };
  std::vector<std::size_t> kept = plan();
  if (kept.size() >= n) {
    chart.panel_rows.clear();
    chart.panel_means.clear();
    return note_thinned(n, n, "lollipops", kDecimateForm);
  }
  // the rows in the order drawn, which then needs no sorting
  if (!chart.sort_order.empty() && chart.sort_order != "none") {
    const std::vector<std::size_t> order = sort_order(n, chart.values, chart.labels, chart.sort_order);
    if (chart.hover_slots.size() >= n) chart.hover_slots = gather_kept(order, std::move(chart.hover_slots));
    if (chart.groups.size() == n) chart.groups = gather_kept(order, std::move(chart.groups));
    chart.labels = gather_kept(order, std::move(chart.labels));
    chart.values = gather_kept(order, std::move(chart.values));
    chart.sort_order = "none";
    kept = plan();
  }
  const bool panels = chart.variant == LOLLIPOP_OFFICE && chart.groups.size() == n;
  const std::span<const double> values = std::span<const double>(chart.values).first(n);
  // the spotlit row asked for is drawn, wherever it stands
  if (chart.variant == LOLLIPOP_HIGHLIGHT && chart.highlight_index >= 0 &&
      static_cast<std::size_t>(chart.highlight_index) < n) {
    const std::size_t h = static_cast<std::size_t>(chart.highlight_index);
    const auto at = std::lower_bound(kept.begin(), kept.end(), h);
    if (at == kept.end() || *at != h) kept.insert(at, h);
    chart.highlight_index = static_cast<std::int32_t>(std::lower_bound(kept.begin(), kept.end(), h) - kept.begin());
  }
  note_whole_values(values);
  if (chart.variant == LOLLIPOP_DIVERGING) chart.whole_mean = lollipop_mean(values);
  if (!moving.empty()) chart.moving_mean = gather_kept(kept, std::move(moving));
  if (!chart.palette.empty() && !panels) chart.palette = kept_palette(chart, kept, n);
  // the folded panels' rows drawn under the fold's name
  for (std::size_t i : other.rows) chart.groups[i] = other.name;
  chart.hover_slots = gather_kept(kept, std::move(chart.hover_slots));
  if (chart.groups.size() == n) chart.groups = gather_kept(kept, std::move(chart.groups));
  chart.labels = gather_kept(kept, std::move(chart.labels));
  chart.values = gather_kept(kept, std::move(chart.values));
  note_thinned(kept.size(), n, "lollipops", kDecimateForm);
}

}  // namespace korv::plot
