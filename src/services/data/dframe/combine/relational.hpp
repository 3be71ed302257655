#pragma once
// Equality joins and nearest-key joins of two frames.
#include <optional>
#include <string>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// how: "inner" or "left"; any other word is a ValueError naming these.
FrameData join_frames(const FrameData& l, const FrameData& r, const std::vector<std::string>& keys, std::string_view how);
// direction: "backward", "forward" or "nearest"; any other word is a ValueError.
FrameData asof_join_frames(const FrameData& l, const FrameData& r, const std::string& left_on,
                           const std::optional<std::string>& right_on, std::string_view direction);

}  // namespace korv::data
