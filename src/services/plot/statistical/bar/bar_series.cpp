/*
 * Builds the named series of a bar chart from one of two input shapes. Explicit series rows win
 * and are copied at their own length; otherwise the flat value list is cut into one block per
 * series name.
 */
#include "services/plot/statistical/bar/bar_series.hpp"

#include <cstdint>

#include "platform/text/numtext.hpp"

namespace korv::plot {

std::vector<BarSeries> bar_series_from_input(const ChartData& data, const ChartOptions& options,
                                             std::size_t label_count) {
  static const std::vector<std::string> no_names;
  const std::vector<std::string>& names = options.series_names ? *options.series_names : no_names;
  std::vector<BarSeries> out;
  if (data.series) {
    const auto& rows = *data.series;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      BarSeries s;
      // Rows past the end of the names are numbered from one, so an unnamed third row becomes
      // "S3".
      if (i < names.size()) {
        s.name = names[i];
      } else {
        s.name = "S";
        text::append_uint(s.name, static_cast<std::uint64_t>(i) + 1);
      }
      s.values = rows[i];
      out.push_back(std::move(s));
    }
    return out;
  }
  // A flat list can only be cut when both the number of blocks and their length are known.
  if (names.empty() || label_count == 0) return out;
  static const std::vector<double> no_values;
  const std::vector<double>& flat = data.values ? *data.values : no_values;
  out.reserve(names.size());
  for (std::size_t d = 0; d < names.size(); ++d) {
    BarSeries s;
    s.name = names[d];
    s.values.assign(label_count, 0.0);
    // Block start in 64 bits with saturation: d * label_count can exceed any
    // real list, in which case the block is all zeros.
    const std::size_t start = (d != 0 && label_count > SIZE_MAX / d) ? flat.size() : d * label_count;
    // With 3 labels, 2 names and 5 values, the second block starts at index 3, takes two values
    // and keeps a trailing 0. Values past the last block are ignored.
    for (std::size_t j = 0; j < label_count && start + j < flat.size(); ++j) s.values[j] = flat[start + j];
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace korv::plot
