/*
 * Decides what is drawn under a page's draw allowance and reports the outcome through
 * note_thinned. One function plans which groups stay apart and which pool; the others sample
 * lists, giving values for dots and indices for rugs. An empty or null result means the caller
 * draws from its own data, and with no allowance set nothing is noted.
 */
#include "services/plot/statistical/common/pooled_groups.hpp"

#include <algorithm>

#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

std::optional<FoldPlan> plan_pooled_groups(std::span<const double> counts, std::string_view items,
                                           std::size_t most) {
  if (draw_allowance() == kNoAllowance) return std::nullopt;
  const std::size_t keep = std::min(draw_allowance(), most);
  // A count equal to the limit still fits: with an allowance of 40 and `most` 12, 12 groups are
  // drawn whole and 13 go to plan_fold.
  if (counts.size() <= keep) {
    note_thinned(counts.size(), counts.size(), items, kFoldForm);
    return std::nullopt;
  }
  FoldPlan plan = plan_fold(counts, keep);
  note_thinned(plan.kept.size(), counts.size(), items, kFoldForm);
  return plan;
}

std::vector<std::vector<double>> sampled_dots(std::span<const std::span<const double>> lists, std::string_view items,
                                              bool own_lists) {
  const std::size_t keep = draw_allowance();
  std::vector<std::size_t> sizes;
  std::size_t total = 0, longest = 0;
  for (std::span<const double> l : lists) {
    sizes.push_back(count_present(l));
    total += sizes.back();
    longest = std::max(longest, sizes.back());
  }
  if (keep == kNoAllowance) return {};
  // Lists of their own are each held to the allowance, so the longest decides; otherwise the total
  // does. With keep 100, lists of 80 and 60 present values pass whole as own lists, but as shares
  // of one list their 140 are sampled.
  if ((own_lists ? longest : total) <= keep) {
    note_thinned(own_lists ? longest : total, own_lists ? longest : total, items, kSampleForm);
    return {};
  }
  std::vector<std::size_t> quota = sizes;
  if (own_lists)
    for (std::size_t& q : quota) q = std::min(q, keep);
  else
    quota = split_allowance(sizes, keep);
  std::vector<std::vector<double>> out(lists.size());
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    for (std::size_t k : plan_sample(lists[i], quota[i])) out[i].push_back(lists[i][k]);
    drawn += out[i].size();
  }
  note_thinned(drawn, total, items, kSampleForm);
  return out;
}

std::vector<std::vector<double>> sampled_dots(std::span<const std::vector<double>> lists, std::string_view items,
                                              bool own_lists) {
  // Checked before the spans are built, which would be wasted outside a cut.
  if (draw_allowance() == kNoAllowance) return {};
  const std::vector<std::span<const double>> spans(lists.begin(), lists.end());
  return sampled_dots(std::span<const std::span<const double>>(spans), items, own_lists);
}

std::vector<std::vector<std::size_t>> sampled_rugs(std::span<const std::span<const double>> lists,
                                                   std::span<const std::size_t> whole) {
  if (draw_allowance() == kNoAllowance) return {};
  std::vector<std::size_t> sizes;
  std::size_t total = 0;
  for (std::span<const double> l : lists) total += sizes.emplace_back(count_present(l));
  const std::vector<std::size_t> quota = split_allowance(sizes, draw_allowance());
  std::vector<std::vector<std::size_t>> out(lists.size());
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // A list past the end of `whole` is limited by its quota alone; quota 30 with whole 12 asks
    // for 12.
    out[i] = plan_sample(lists[i], std::min(quota[i], i < whole.size() ? whole[i] : quota[i]));
    drawn += out[i].size();
  }
  note_thinned(drawn, total, "ticks", kSampleForm);
  return out;
}

}  // namespace korv::plot
