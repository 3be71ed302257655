#pragma once
// Stacking frames and writing them out as CSV or JSON text.
#include <string>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

FrameData concat_frames(const FrameData& a, const FrameData& b);
// The CSV text of the frame. Numbers are written exactly: the shortest text
// that reads back to the same float (NaN as the empty field).
std::string frame_csv_text(const FrameData& f);
// Written to a temporary file beside path and renamed over it, so a failed
// write leaves no partial file; OSError with the system's text.
void write_frame_csv(const FrameData& f, const std::string& path);
// orient "columns" gives the columns form, anything else the records form.
std::string frame_to_json(const FrameData& f, std::string_view orient);

}  // namespace korv::data
