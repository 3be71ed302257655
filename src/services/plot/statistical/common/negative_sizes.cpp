/*
 * Finds the values of a list that a chart leaves out or cannot draw as given, names them in a
 * single diagnostic line and, where asked, overwrites them with NaN. The name_ and leave_out_
 * functions are thin fronts on report_outside, differing in bounds, verdict and whether they hand
 * over a writable span. The form of name_missing that takes several lists first folds them into
 * one. The counts returned are 0 when no line is written.
 */
#include "services/plot/statistical/common/negative_sizes.hpp"

#include <cmath>
#include <limits>

#include "platform/json/json.hpp"
#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

namespace {

// Names the finite values outside [lo, hi] (with `missing`, the values that
// are not finite); `out` (when given, of the same length) has each of them
// made missing. A value that is not finite is missing, named by name_missing
// only: the range check makes an infinity past its end missing unsaid.
std::size_t report_outside(std::string_view family, std::string_view verdict, std::string_view rule,
                           std::span<const std::string> labels, std::span<const double> values, double lo, double hi,
                           std::span<double> out, bool missing = false) {
  constexpr std::size_t kNamed = 6;  // a long list names its first few and counts the rest
  std::string named;
  std::size_t count = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (missing) {
      // lo and hi play no part in this mode; name_missing passes 0 for both.
      if (std::isfinite(v)) continue;
    } else if (!std::isfinite(v)) {
      // NaN compares false with both bounds and stays as it is. With the range 0 to inf, -inf
      // becomes NaN here, while inf is not above hi and stays. None of them is counted.
      if (!out.empty() && (v < lo || v > hi)) out[i] = std::numeric_limits<double>::quiet_NaN();
      continue;
    } else if (!(v < lo || v > hi)) {
      // Both bounds belong to the range: from -1 to 1, a 1 is kept and 1.5 goes on to be named.
      continue;
    }
    if (count < kNamed) {
      named.append(count == 0 ? "" : ", ");
      if (i < labels.size()) json::append_quoted_excerpt(named, cut_name(labels[i], 40), '\'');
      else named.append("#").append(text::int_text(static_cast<std::int64_t>(i)));
      named.append(" (");
      append_given(named, v);
      named.push_back(')');
    }
    // Counting goes on past the named ones, for the line's end and the return value: of 8 such
    // values six are named, followed by "and 2 more".
    ++count;
    // out may be the same memory as values, so the number is read and put into the text before it
    // is overwritten.
    if (!out.empty()) out[i] = std::numeric_limits<double>::quiet_NaN();
  }
  if (count == 0) return 0;
  std::string line = "korvanth: ";
  // An open upper end picks the word "negative"; name_negatives and leave_out_negatives pass one
  // with lo at 0. A closed range gets no such word.
  const bool below = !missing && hi == std::numeric_limits<double>::infinity();
  line.append(family).append(": ").append(below ? "negative " : missing ? "missing " : "");
  line.append(count == 1 ? "value " : "values ").append(named);
  if (count > kNamed) line.append(" and ").append(text::int_text(static_cast<std::int64_t>(count - kNamed))).append(" more");
  line.append(verdict).append(rule).push_back('\n');
  diag::write_line(line);
  return count;
}

}  // namespace

void append_given(std::string& out, double v) {
  // NaN and the infinities by their words, as a payload writes them
  if (std::isfinite(v)) text::append_value(out, v);
  else text::append_shortest(out, v);
}

std::size_t name_missing(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                         std::span<const double> values) {
  return report_outside(family, " left out: ", rule, labels, values, 0.0, 0.0, {}, true);
}

std::size_t name_missing(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                         std::initializer_list<std::span<const double>> numbers, std::size_t count) {
  bool any = false;
  for (std::span<const double> list : numbers)
    for (std::size_t i = 0; i < count && i < list.size() && !any; ++i) any = !std::isfinite(list[i]);
  // Lists with nothing missing end here, before the vector is allocated.
  if (!any) return 0;
  // 0.0 is finite, so report_outside passes over an item left at it.
  std::vector<double> first(count, 0.0);
  for (std::size_t i = 0; i < count; ++i)
    for (std::span<const double> list : numbers)
      if (i < list.size() && !std::isfinite(list[i])) {
        // The order of numbers decides: x {1, NaN} and y {inf, 2} give {inf, NaN}, two items, each
        // named once.
        first[i] = list[i];
        break;
      }
  return name_missing(family, rule, labels, first);
}

std::size_t leave_out_outside(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                              std::span<double> values, double lo, double hi) {
  return report_outside(family, " left out: ", rule, labels, values, lo, hi, values);
}

std::size_t name_outside(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                         std::span<const double> values, double lo, double hi) {
  // The empty span for out is what keeps the values unchanged.
  return report_outside(family, " (not drawn as given): ", rule, labels, values, lo, hi, {});
}

std::size_t name_negatives(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                           std::span<const double> values) {
  return name_outside(family, rule, labels, values, 0.0, std::numeric_limits<double>::infinity());
}

std::size_t leave_out_negatives(std::string_view family, std::string_view rule,
                                std::span<const std::string> labels, std::span<double> values) {
  return leave_out_outside(family, rule, labels, values, 0.0, std::numeric_limits<double>::infinity());
}

}  // namespace korv::plot
