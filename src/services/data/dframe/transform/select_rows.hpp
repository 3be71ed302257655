#pragma once
// Row picks and one-row summaries: n largest or smallest, a seeded sample,
// whole-frame aggregates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

FrameData frame_n_extreme(const FrameData& f, std::string_view col, std::uint64_t n, bool largest);
FrameData frame_sample(const FrameData& f, std::uint64_t n, std::optional<std::uint64_t> seed);
// Words: count, sum, min, max, mean, avg; ValueError naming them otherwise.
// min and max of a column without numbers are missing.
FrameData frame_agg(const FrameData& f, const std::vector<std::pair<std::string, std::string>>& spec);

}  // namespace korv::data
