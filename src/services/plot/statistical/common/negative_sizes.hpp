#pragma once
// Numbers a family draws as a size (an area, a flow, a stage, a frequency)
// cannot be negative: a negative one is left out like a missing one (its
// slot and label stay) and the family names it on stderr, once a list.
// A value that is not finite is missing, not negative: name_missing names
// it, the range checks below never do (those that leave values out still
// make an infinity past the range missing).
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

// Makes every negative value of `values` missing; when there was one, writes
// "korvanth: <family>: negative values 'A' (-2.00), 'C' (-1.50) left out:
// <rule>", each named by its label (its position where the labels run out).
// Returns how many were left out.
std::size_t leave_out_negatives(std::string_view family, std::string_view rule,
                                std::span<const std::string> labels, std::span<double> values);
// The same for numbers that hold a fixed range (correlations from -1 to 1):
// one outside [lo, hi] is left out and named ("values ... left out: <rule>").
std::size_t leave_out_outside(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                              std::span<double> values, double lo, double hi);
// Where a family's own rule already draws such a value some other way (as 0,
// at a floor), the values stay and are only named: "korvanth: <family>:
// negative values ... (not drawn as given): <rule>".
std::size_t name_outside(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                         std::span<const double> values, double lo, double hi);
std::size_t name_negatives(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                           std::span<const double> values);
// Values the family leaves out for not being finite (NaN, an infinity, a
// null): "korvanth: <family>: missing values 'A' (inf), #3 (NaN) left out:
// <rule>". Returns how many were named.
std::size_t name_missing(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                         std::span<const double> values);
// The same for the first `count` items, each drawn from several numbers (a
// point's x and y, a bubble's size): an item is missing where one of its
// numbers is (a list that runs out is no number missing), and is named with
// the first of them.
std::size_t name_missing(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                         std::initializer_list<std::span<const double>> numbers, std::size_t count);
// A number of a line as the payload gave it: NaN and the infinities by
// their words ("NaN", "inf", "-inf").
void append_given(std::string& out, double v);
// The same for lists as the chart input reads them (either may be absent).
inline std::size_t name_negatives(std::string_view family, std::string_view rule,
                                  const std::optional<std::vector<std::string>>& labels,
                                  const std::optional<std::vector<double>>& values) {
  if (!values) return 0;
  return name_negatives(family, rule, labels ? std::span<const std::string>(*labels) : std::span<const std::string>{},
                        *values);
}
inline std::size_t leave_out_negatives(std::string_view family, std::string_view rule,
                                       const std::optional<std::vector<std::string>>& labels,
                                       std::optional<std::vector<double>>& values) {
  if (!values) return 0;
  return leave_out_negatives(family, rule, labels ? std::span<const std::string>(*labels) : std::span<const std::string>{},
                             *values);
}

}  // namespace korv::plot
