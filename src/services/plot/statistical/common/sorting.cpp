/*
 * Turns a sort word into a permutation of item indices and applies it to parallel lists, so that a
 * label keeps its value and its extra text. sort_order works on indices alone and moves no data.
 * The two list functions settle a common length, ask for the order and then gather each list
 * through it. An empty word or "none" returns before that, which is why lists of unequal length
 * stay uncut there.
 */
#include "services/plot/statistical/common/sorting.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {
namespace {

enum class Key { None, ValueAsc, ValueDesc, LabelAsc, LabelDesc };

// The match is exact and minds case: "ASC" gives None, and so the input order.
Key key_of(std::string_view w) {
  if (w == "asc" || w == "ascending") return Key::ValueAsc;
  if (w == "desc" || w == "descending") return Key::ValueDesc;
  if (w == "alpha" || w == "alphabetical") return Key::LabelAsc;
  if (w == "alpha_desc") return Key::LabelDesc;
  return Key::None;
}

// Byte order of UTF-8 labels; the shorter of two prefixes first.
bool bytes_less(std::string_view a, std::string_view b) {
  // char may be signed, and a plain < would then put bytes from 0x80 up before ASCII. Compared as
  // unsigned, "z" (0x7A) comes before "é" (0xC3 0xA9).
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

std::vector<std::size_t> sort_order(std::size_t count, std::span<const double> values,
                                    std::span<const std::string> labels, std::string_view word) {
  std::vector<std::size_t> order(count);
  // The indices must start in ascending order: the stable sorts below then leave equal items in
  // input order, and None returns them as they are.
  std::iota(order.begin(), order.end(), std::size_t{0});
  switch (key_of(word)) {
    case Key::None:
      break;
    // NaN compares equal to everything under plain "<", which is no order at
    // all; here missing values (NaN and the infinities) are one class after
    // every number.
    case Key::ValueAsc:
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = values[a], y = values[b];
        // False whenever x is missing, so two missing values are equivalent and the ordering stays
        // a valid one for stable_sort. The values 3, NaN, 1 give the order 2, 0, 1.
        return is_present(x) && (is_missing(y) || x < y);
      });
      break;
    case Key::ValueDesc:
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = values[a], y = values[b];
        // Only the comparison of two numbers is turned round, not the test for missing ones: 3,
        // NaN, 1 give 0, 2, 1, with the NaN still last.
        return is_present(x) && (is_missing(y) || x > y);
      });
      break;
    case Key::LabelAsc:
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return bytes_less(labels[a], labels[b]); });
      break;
    case Key::LabelDesc:
      // The arguments are swapped instead of reversing an ascending result, which would also
      // reverse the input order of equal labels.
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return bytes_less(labels[b], labels[a]); });
      break;
  }
  return order;
}

SortedLabelsValues sort_labels_values(std::span<const std::string> labels, std::span<const double> values,
                                      std::string_view word) {
  if (word.empty() || word == "none")
    return {std::vector<std::string>(labels.begin(), labels.end()),
            std::vector<double>(values.begin(), values.end())};
  // Bounds each index by both lists, whichever one the key reads. Five labels and three values
  // leave three items, even for a word that matches no key.
  const std::size_t n = std::min(labels.size(), values.size());
  const std::vector<std::size_t> order = sort_order(n, values, labels, word);
  SortedLabelsValues r{gather_labels(order, labels), {}};
  r.values.reserve(n);
  for (std::size_t i : order) r.values.push_back(values[i]);
  return r;
}

SortedLabelsValuesExtra sort_labels_values_extra(std::span<const std::string> labels,
                                                 std::span<const double> values,
                                                 std::span<const std::string> extra, std::string_view word) {
  if (word.empty() || word == "none")
    return {std::vector<std::string>(labels.begin(), labels.end()),
            std::vector<double>(values.begin(), values.end()),
            std::vector<std::string>(extra.begin(), extra.end())};
  // The extra list is gathered through the same order, so its length has to bound the indices too.
  const std::size_t n = std::min({labels.size(), values.size(), extra.size()});
  const std::vector<std::size_t> order = sort_order(n, values, labels, word);
  SortedLabelsValuesExtra r{gather_labels(order, labels), {}, gather_labels(order, extra)};
  r.values.reserve(n);
  for (std::size_t i : order) r.values.push_back(values[i]);
  return r;
}

}  // namespace korv::plot
