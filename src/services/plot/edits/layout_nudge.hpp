#pragma once
// Nudges of a finished page: title and legend shifts, tick label turns. The
// developer panel writes calls of these methods, so their names and
// parameter orders are part of its output.
#include <cstdint>
#include <string>

namespace korv::methods {

std::string inject_title_offset(std::string page, std::int64_t dx, std::int64_t dy);
std::string inject_legend_offset(std::string page, std::int64_t dx, std::int64_t dy);
std::string inject_x_labels_rotation(std::string page, std::int32_t degrees);
std::string inject_y_labels_rotation(std::string page, std::int32_t degrees);

}  // namespace korv::methods
