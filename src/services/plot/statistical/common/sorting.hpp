#pragma once
// Item sorting by a sort word: "asc"/"ascending" and "desc"/"descending" by
// value, "alpha"/"alphabetical" and "alpha_desc" by label bytes; any other
// word keeps the input order. The sort is stable; missing values (NaN and the
// infinities) go after every number, in input order, in both directions.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

// A permutation of 0..count-1. count must not exceed the length of the list
// the word's key reads.
std::vector<std::size_t> sort_order(std::size_t count, std::span<const double> values,
                                    std::span<const std::string> labels, std::string_view word);

struct SortedLabelsValues {
  std::vector<std::string> labels;
  std::vector<double> values;
};

struct SortedLabelsValuesExtra {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::string> extra;
};

// "" and "none" copy the lists unchanged; any other word cuts them to the
// shorter length and applies sort_order.
SortedLabelsValues sort_labels_values(std::span<const std::string> labels, std::span<const double> values,
                                      std::string_view word);
SortedLabelsValuesExtra sort_labels_values_extra(std::span<const std::string> labels,
                                                 std::span<const double> values,
                                                 std::span<const std::string> extra, std::string_view word);

}  // namespace korv::plot
