#pragma once
// Reshaping frames: pivot, cross tabulation, factor codes, melt, quantile
// bins and linear interpolation.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// agg: mean, sum, count, min or max; ValueError naming them otherwise.
FrameData frame_pivot(const FrameData& f, std::string_view index, std::string_view columns, std::string_view values,
                      std::string_view agg);
FrameData frame_crosstab(const FrameData& f, std::string_view row_col, std::string_view col_col);
std::pair<std::vector<std::uint64_t>, std::vector<std::string>> column_factorize(const FrameData& f, std::string_view col);
FrameData frame_melt(const FrameData& f, const std::vector<std::string>& id_vars, const std::vector<std::string>& value_vars);
FrameData frame_qcut(const FrameData& f, std::string_view col, std::uint64_t q);
FrameData frame_interpolate(const FrameData& f, std::string_view col);

}  // namespace korv::data
