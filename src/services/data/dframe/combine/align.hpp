#pragma once
// Frames matched row by row: union of columns, overwrite, fill and compare.
#include <utility>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

std::pair<FrameData, FrameData> frames_align(const FrameData& a, const FrameData& b);
FrameData frame_update(const FrameData& a, const FrameData& b);
FrameData frame_combine_first(const FrameData& a, const FrameData& b);
FrameData frames_compare(const FrameData& a, const FrameData& b);

}  // namespace korv::data
