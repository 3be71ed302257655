#include "services/plot/statistical/common/negative_sizes.hpp"

#include <limits>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

std::size_t leave_out_outside(std::string_view family, std::string_view rule, std::span<const std::string> labels,
                              std::span<double> values, double lo, double hi) {
  constexpr std::size_t kNamed = 6;  // a long list names its first few and counts the rest
  std::string named;
  std::size_t count = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!(values[i] < lo || values[i] > hi)) continue;
    if (count < kNamed) {
      named.append(count == 0 ? "" : ", ");
      if (i < labels.size()) named.append("'").append(cut_name(labels[i], 40)).append("'");
      else named.append("#").append(text::int_text(static_cast<std::int64_t>(i)));
      named.append(" (");
      text::append_two_decimals(named, values[i]);
      named.push_back(')');
    }
    ++count;
    values[i] = std::numeric_limits<double>::quiet_NaN();
  }
  if (count == 0) return 0;
  std::string line = "korvanth: ";
  const bool below = hi == std::numeric_limits<double>::infinity();
  line.append(family).append(": ").append(below ? "negative " : "").append(count == 1 ? "value " : "values ").append(named);
  if (count > kNamed) line.append(" and ").append(text::int_text(static_cast<std::int64_t>(count - kNamed))).append(" more");
  line.append(" left out: ").append(rule).push_back('\n');
  diag::write_line(line);
  return count;
}

std::size_t leave_out_negatives(std::string_view family, std::string_view rule,
                                std::span<const std::string> labels, std::span<double> values) {
  return leave_out_outside(family, rule, labels, values, 0.0, std::numeric_limits<double>::infinity());
}

}  // namespace korv::plot
