#pragma once
// Frames described for people: HTML and markdown tables, info, sizes.
#include <string>
#include <unordered_map>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// Byte estimate per column: 8 per number, 1 per boolean, text bytes + 24.
std::unordered_map<std::string, std::uint64_t> column_sizes(const FrameData& f);
std::string frame_to_html(const FrameData& f);
// A '|' inside a cell is written "\|" so that it cannot split the cell.
std::string frame_to_markdown(const FrameData& f);
std::string frame_info(const FrameData& f);
std::string frame_glimpse(const FrameData& f);

}  // namespace korv::data
