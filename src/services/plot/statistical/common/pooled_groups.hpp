#pragma once
// Distributions past their page's allowance (draw_allowance.hpp): the groups
// of fewest values pool into one "Other (N items)" group of all of theirs,
// and each group's dots are a sample of it, so every density, quartile,
// mean and N a page writes is of the whole values.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

// The groups of these counts of present values under the page's allowance,
// noted as `items` ("boxes", "violins") drawn whole or not: nullopt outside
// a cut or where every group is drawn, else the allowance - 1 groups of most
// values to keep and the rest to pool. Groups of large marks (a map each)
// pool to `most` under any allowance.
std::optional<FoldPlan> plan_pooled_groups(std::span<const double> counts, std::string_view items,
                                           std::size_t most = kNoAllowance);

// The pooled groups' values, one group after another (values_of(i) a span).
template <class ValuesOf>
std::vector<double> pooled_values(std::span<const std::size_t> folded, ValuesOf&& values_of) {
  std::size_t n = 0;
  for (std::size_t i : folded) n += values_of(i).size();
  std::vector<double> out;
  out.reserve(n);
  for (std::size_t i : folded) {
    const std::span<const double> v = values_of(i);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

// Copies of a list's items at the planned indices (a list the caller keeps).
template <class T>
std::vector<T> copies_kept(std::span<const std::size_t> kept, std::span<const T> list) {
  std::vector<T> out;
  out.reserve(kept.size());
  for (std::size_t i : kept)
    if (i < list.size()) out.push_back(list[i]);
  return out;
}

// The dots drawn of each of these lists: every one, or past the page's
// allowance a sample of each, its least and greatest kept, noted as `items`
// ("points"): of the allowance each, where the request held them as lists
// of their own (series), else their share of it (one list of values, its
// labels naming the groups). Empty where every dot is drawn.
std::vector<std::vector<double>> sampled_dots(std::span<const std::span<const double>> lists, std::string_view items,
                                              bool own_lists);
std::vector<std::vector<double>> sampled_dots(std::span<const std::vector<double>> lists, std::string_view items,
                                              bool own_lists);

// The ticks each list's rug draws past the page's allowance, noted as
// "ticks": as many as its rug draws whole (`whole`, a stride of its values)
// or its share of the allowance, fewer, each keeping its least and greatest
// value. Empty outside a cut.
std::vector<std::vector<std::size_t>> sampled_rugs(std::span<const std::span<const double>> lists,
                                                   std::span<const std::size_t> whole);

}  // namespace korv::plot
