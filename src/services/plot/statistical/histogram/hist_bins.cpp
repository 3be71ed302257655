/*
 * Sorts numbers into equal-width bins and turns labels into integer codes for grouped histograms.
 * The two compute functions collect a range in MinMax and share bins_over for the edges and the
 * tally; the two-list form widens the range with the second list but counts only the first.
 * count_into_edges tallies against edges the caller already holds, so several lists can share one
 * set. fold_color_groups rewrites the codes and categories in place, so encoding has to come
 * first. Values that are not finite are left out of the tallies.
 */
#include "services/plot/statistical/histogram/hist_bins.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"

namespace korv::plot {
namespace {

// Missing values take no part in the range.
struct MinMax {
  // The ends start inverted so that the first range taken replaces both. If nothing is taken they
  // stay infinite, which the isfinite tests read as no data.
  double lo = INFINITY;
  double hi = -INFINITY;
  void take(std::span<const double> values) noexcept {
    const PresentRange r = present_range(values);
    if (r.empty()) return;
    lo = std::min(lo, r.lo);
    hi = std::max(hi, r.hi);
  }
};

HistogramBins bins_over(std::span<const double> values, const MinMax& mm, std::uint64_t requested) {
  HistogramBins out;
  if (!std::isfinite(mm.lo) || !std::isfinite(mm.hi)) return out;
  // One repeated value takes numpy's unit range around it, as the frame's
  // bins do.
  const auto [lo, hi] = binned_range(mm.lo, mm.hi);
  const std::uint64_t b = histogram_bin_count(requested, count_present(values));
  const std::size_t nb = static_cast<std::size_t>(b);
  const EqualBins bins = EqualBins::over(lo, hi, nb);
  out.edges.resize(nb + 1);
  for (std::size_t j = 0; j <= nb; ++j) out.edges[j] = bins.edge(j);
  out.counts.assign(nb, 0);
  std::uint64_t* c = out.counts.data();
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    // The value is placed with the stored edges at hand, so the tally agrees with the edges that
    // are returned.
    ++c[bins.bin(v, out.edges)];
  }
  return out;
}

}  // namespace

std::uint64_t histogram_bin_count(std::uint64_t requested, std::size_t n) noexcept {
  if (requested > 0) return std::min(requested, HISTOGRAM_MAX_BINS);
  // 1000 values give ceil(9.97) + 1 = 11, and 16 or fewer give 5. No values give minus infinity,
  // which the clamp lifts to 5.
  const double auto_b = std::ceil(std::log2(static_cast<double>(n))) + 1.0;
  return static_cast<std::uint64_t>(std::clamp(std::isnan(auto_b) ? 5.0 : auto_b, 5.0, 128.0));
}

HistogramBins compute_histogram_bins(std::span<const double> values, std::uint64_t requested) {
  MinMax mm;
  mm.take(values);
  return bins_over(values, mm, requested);
}

HistogramBins compute_histogram_bins_over(std::span<const double> values, std::span<const double> also,
                                          std::uint64_t requested) {
  MinMax mm;
  mm.take(values);
  // Leaves before `also` is taken; otherwise the second list alone could set a range and yield
  // bins with nothing to count.
  if (!std::isfinite(mm.lo) || !std::isfinite(mm.hi)) return {};
  mm.take(also);
  return bins_over(values, mm, requested);
}

HistogramBins count_into_edges(std::span<const double> values, std::span<const double> edges) {
  HistogramBins out;
  out.edges.assign(edges.begin(), edges.end());
  const std::size_t b = edges.size() < 2 ? 0 : edges.size() - 1;
  out.counts.assign(b, 0);
  if (b == 0 || values.empty()) return out;
  const EqualBins guess = EqualBins::over(edges.front(), edges.back(), b);
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    ++out.counts[guess.bin(v, edges)];
  }
  return out;
}

CategoryCodes encode_categories(std::span<const std::string> labels, std::size_t n) {
  CategoryCodes out;
  out.codes.reserve(std::min<std::size_t>(n, 1u << 20));
  std::unordered_map<std::string_view, std::uint32_t> seen;
  static const std::string empty;
  // Labels b, a, b with n = 4 give the codes 0, 1, 0, 2, where 2 is the empty category of the
  // position past the end.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& label = i < labels.size() ? labels[i] : empty;
    auto it = seen.find(label);
    if (it == seen.end()) {
      const auto code = static_cast<std::uint32_t>(out.categories.size());
      out.categories.push_back(label);
      // The key views the caller's text (or the static empty one), which outlives the map.
      it = seen.emplace(std::string_view(label), code).first;
    }
    out.codes.push_back(it->second);
  }
  return out;
}

std::vector<std::size_t> fold_color_groups(CategoryCodes& codes, std::span<const double> values) {
  std::vector<double> counts;
  if (draw_allowance() != kNoAllowance) {
    counts.assign(codes.categories.size(), 0.0);
    for (std::size_t j = 0; j < values.size() && j < codes.codes.size(); ++j)
      if (std::isfinite(values[j])) counts[codes.codes[j]] += 1.0;
  }
  const std::optional<FoldPlan> plan = plan_pooled_groups(counts, "groups");
  if (!plan) return {};
  // Every category starts on the folded group's code, and the kept ones are then renumbered.
  // Keeping 0 and 2 of four groups gives code = 0, 2, 1, 2 and whole = 0, 2, 4.
  const auto other = static_cast<std::uint32_t>(plan->kept.size());
  std::vector<std::uint32_t> code(codes.categories.size(), other);
  std::vector<std::string> names;
  std::vector<std::size_t> whole;
  for (std::size_t i : plan->kept) {
    code[i] = static_cast<std::uint32_t>(names.size());
    names.push_back(std::move(codes.categories[i]));
    whole.push_back(i);
  }
  names.push_back(other_label(plan->folded.size()));
  // Reads the original number of categories, so it has to come before the shorter name list
  // replaces them.
  whole.push_back(codes.categories.size());
  for (std::uint32_t& c : codes.codes) c = code[c];
  codes.categories = std::move(names);
  return whole;
}

}  // namespace korv::plot
