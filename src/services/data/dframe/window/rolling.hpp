#pragma once
// Trailing, expanding and exponentially weighted windows over one column.
#include <string>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

enum class WindowStat : std::uint8_t { Mean, Sum, Min, Max, Std };

// A window with no number in it has no minimum or maximum: NaN.
std::vector<double> rolling_values(const std::vector<double>& x, std::uint64_t window, WindowStat s);
std::vector<double> expanding_values(const std::vector<double>& x, WindowStat s);
std::vector<double> ewm_values(const std::vector<double>& x, double alpha);

FrameData rolling_frame(const FrameData& f, std::string_view col, std::uint64_t window, WindowStat s);
FrameData expanding_frame(const FrameData& f, std::string_view col, WindowStat s);
FrameData ewm_frame(const FrameData& f, std::string_view col, double alpha);

}  // namespace korv::data
