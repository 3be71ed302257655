#pragma once
// Fixed-width time windows over a column of epoch seconds.
#include <string>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// spec: (column, aggregate) pairs; aggregates "sum", "mean", "min", "max",
// "count", any other word a ValueError naming these. Rows whose time is
// missing fall in no window.
FrameData resample_frame(const FrameData& f, std::string_view time_col, double freq_seconds,
                         const std::vector<std::pair<std::string, std::string>>& spec);

}  // namespace korv::data
