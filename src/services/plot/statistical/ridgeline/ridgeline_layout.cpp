// Categories in order, one shared grid, a Gaussian density per category and
// the pixel rows of the ridgeline chart.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/ridgeline/ridgeline_record.hpp"

namespace korv::plot {
namespace {

constexpr double kInvSqrt2Pi = 0.3989422804014327;
constexpr std::size_t kSampleLimit = 40;

// The finite values of a category, every k-th when there are more than 40.
std::vector<double> ridge_sample(std::span<const double> values) {
  std::vector<double> finite;
  finite.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) finite.push_back(v);
  if (finite.size() <= kSampleLimit) return finite;
  const std::size_t k = (finite.size() + kSampleLimit - 1) / kSampleLimit;
  std::vector<double> out;
  out.reserve(finite.size() / k + 1);
  for (std::size_t i = 0; i < finite.size(); i += k) out.push_back(finite[i]);
  return out;
}

double ridge_bandwidth(std::span<const double> sample, double option, double span) {
  if (option > 0.0) return option;
  const std::size_t m = sample.size();
  if (m < 2) return 1.0;
  const double s = deviation(sample, 1);
  // Equal values would give a needle no grid point meets; a tenth of the
  // axis keeps the ridge visible.
  if (!(s > 0.0)) return std::max(span * 0.1, 1e-12);
  const double h = 1.06 * s * std::pow(static_cast<double>(m), -0.2);
  return h >= 1e-12 ? h : 1e-12;
}

// Past the page's allowance the categories of fewest values pool into one
// row of all of theirs: `names` and `groups` become the rows drawn.
std::optional<FoldPlan> pool_ridge_rows(std::vector<std::string>& names, std::vector<std::vector<double>>& groups) {
  std::vector<double> counts;
  if (draw_allowance() != kNoAllowance)
    for (const std::vector<double>& g : groups) counts.push_back(double(count_present(g)));
  std::optional<FoldPlan> plan = plan_pooled_groups(counts, "ridges");
  if (!plan) return plan;
  std::vector<std::string> kept_names;
  std::vector<std::vector<double>> kept;
  for (std::size_t i : plan->kept) {
    kept_names.push_back(std::move(names[i]));
    kept.push_back(std::move(groups[i]));
  }
  kept_names.push_back(other_label(plan->folded.size()));
  kept.push_back(pooled_values(plan->folded, [&](std::size_t i) { return std::span<const double>(groups[i]); }));
  names = std::move(kept_names);
  groups = std::move(kept);
  return plan;
}

// The sort key of each category: the mean of its present values.
std::vector<double> row_means(std::span<const std::vector<double>> groups) {
  std::vector<double> means(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) means[g] = present_mean(groups[g]);
  return means;
}

}  // namespace

std::optional<RidgeLayout> build_ridge_layout(const RidgelineSpec& spec, bool spaced) {
  const std::size_t a = std::min(spec.values.size(), spec.categories.size());
  if (a == 0) return std::nullopt;
  std::vector<std::string> names;
  std::vector<std::vector<double>> groups;
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < a; ++i) {
    auto [it, fresh] = index.try_emplace(spec.categories[i], names.size());
    if (fresh) {
      names.push_back(spec.categories[i]);
      groups.emplace_back();
    }
    groups[it->second].push_back(spec.values[i]);
  }
  // each row's card slot is the one the whole page's row of its category takes
  std::vector<std::size_t> whole_row;
  if (draw_allowance() != kNoAllowance && !spec.hover.empty() && groups.size() > draw_allowance()) {
    const std::vector<std::size_t> whole = sort_order(names.size(), row_means(groups), names, spec.sort_order);
    whole_row.resize(whole.size());
    for (std::size_t c = 0; c < whole.size(); ++c) whole_row[whole[c]] = c;
  }
  const std::optional<FoldPlan> pooled = pool_ridge_rows(names, groups);
  const std::vector<std::size_t> order = sort_order(names.size(), row_means(groups), names, spec.sort_order);
  RidgeLayout L;
  L.names = gather_labels(order, names);
  L.values = gather_value_vectors(order, groups);
  if (pooled && !spec.hover.empty()) {
    L.hover.emplace();
    for (std::size_t r : order) {
      const std::size_t at = r < pooled->kept.size() && !whole_row.empty() ? whole_row[pooled->kept[r]] : SIZE_MAX;
      L.hover->push_back(at < spec.hover.size() ? spec.hover[at] : HoverSlot{});
    }
  }

  double mn = INFINITY, mx = -INFINITY;
  for (std::size_t i = 0; i < a; ++i) {
    const double v = spec.values[i];
    if (!std::isfinite(v)) continue;
    mn = std::min(mn, v);
    mx = std::max(mx, v);
  }
  if (!(mn <= mx)) return std::nullopt;
  // One repeated value: a unit range around it instead of a sliver.
  // (values near +-1e308: the ends stay in the double range, a span past it
  // is taken through halves)
  const double pad = mx > mn ? 0.12 * std::max(saturated_span(mn, mx), 1e-12) : std::max(0.5, std::fabs(mn) * 1e-12);
  L.lo = saturated_add(mn, -pad);
  L.hi = saturated_add(mx, pad);
  L.span = L.hi - L.lo;
  L.grid.resize(RIDGE_GRID_POINTS);
  const double last = static_cast<double>(RIDGE_GRID_POINTS - 1);
  for (std::size_t i = 0; i < RIDGE_GRID_POINTS; ++i) L.grid[i] = grid_point(L.lo, L.hi, static_cast<double>(i), last);

  double dmax = 0.0;
  L.densities.resize(L.values.size());
  for (std::size_t c = 0; c < L.values.size(); ++c) {
    const std::vector<double> sample = ridge_sample(L.values[c]);
    const double h = ridge_bandwidth(sample, spec.bandwidth, std::min(L.span, kLargestValue));
    std::vector<double>& d = L.densities[c];
    d.assign(RIDGE_GRID_POINTS, 0.0);
    if (sample.empty()) continue;
    const double mh = static_cast<double>(sample.size()) * h;
    const double k = std::isfinite(mh) ? kInvSqrt2Pi / mh : kInvSqrt2Pi / static_cast<double>(sample.size()) / h;
    for (std::size_t i = 0; i < RIDGE_GRID_POINTS; ++i) {
      double acc = 0.0;
      for (double x : sample) {
        const double z = (L.grid[i] - x) / h;
        if (z * z < 16.0) acc += std::exp(-(z * z) / 2.0) * k;
      }
      d[i] = acc;
      dmax = std::max(dmax, acc);
    }
  }
  L.max_density = dmax > 0.0 ? dmax : 1e-12;  // (densities near 1e-309 keep their scale)

  const auto n = static_cast<std::int64_t>(L.names.size());
  const double o = std::clamp(spaced ? 0.05 : (std::isnan(spec.overlap) ? 0.0 : spec.overlap), 0.0, 2.0);
  const std::int32_t head = spec.title.empty() ? 0 : 36;
  // The top ridge rises o rows above its row; that headroom is kept inside
  // the picture, so rows are sized over n + o and the plot starts lower.
  // Rows stand in real slots: whole rows of an integer division leave up to
  // half the plot empty, and under a pixel put several rows on one.
  const double avail = static_cast<double>(add32(sub32(spec.height, head), -44));
  const double share = (avail - 1.0) / (static_cast<double>(n) + o);
  double rise, pitch;
  if (share >= 1.0) {
    pitch = share;
    L.ridge_height = text::to_px((1.0 + o) * share);
    rise = std::ceil(o * share);
  } else {
    // a ridge keeps a pixel's height and more, its headroom above the rows
    L.ridge_height = text::to_px(1.0 + o);
    rise = static_cast<double>(L.ridge_height);
    pitch = std::max(0.0, avail - 1.0 - rise) / static_cast<double>(n);
  }
  L.top = add32(head, text::to_px(rise));
  L.rows = RealSlots::sized(static_cast<double>(L.top), pitch);
  L.right = n >= 2 ? 130 : 20;
  L.plot_width = add32(spec.width, n >= 2 ? -260 : -150);
  L.plot_height = add32(sub32(spec.height, L.top), -44);
  L.axis_y = add32(spec.height, -44);
  return L;
}

std::size_t ridge_rug_step(std::size_t n) noexcept { return n <= 200 ? 1 : (n + 199) / 200; }

std::vector<std::vector<std::size_t>> ridge_rug_ticks(const RidgeLayout& L) {
  if (draw_allowance() == kNoAllowance) return {};
  std::vector<std::span<const double>> lists;
  std::vector<std::size_t> whole;
  for (const std::vector<double>& v : L.values) {
    lists.emplace_back(v);
    whole.push_back((v.size() + ridge_rug_step(v.size()) - 1) / ridge_rug_step(v.size()));
  }
  return sampled_rugs(lists, whole);
}

std::vector<std::size_t> ridge_draw_order(std::size_t n, std::span<const std::uint64_t> priority) {
  // Moving each listed position to the end in turn leaves the unlisted ones
  // in their order and the listed ones in the order of their last mention;
  // built that way directly, a long list costs one pass.
  constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);
  std::vector<std::size_t> last(n, kUnlisted);
  for (std::size_t k = 0; k < priority.size(); ++k)
    if (priority[k] < n) last[static_cast<std::size_t>(priority[k])] = k;
  std::vector<std::size_t> order;
  order.reserve(n);
  std::vector<std::pair<std::size_t, std::size_t>> moved;
  for (std::size_t i = n; i-- > 0;) {
    if (last[i] == kUnlisted) order.push_back(i);
    else moved.emplace_back(last[i], i);
  }
  std::sort(moved.begin(), moved.end());
  for (const auto& m : moved) order.push_back(m.second);
  return order;
}

}  // namespace korv::plot
