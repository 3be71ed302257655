#pragma once
// The starting camera of an HTML 3D chart page and the colour bar of a 2D or
// 3D page: plain text edits of the outer page, also used while charts are
// finished.
#include <string>
#include <string_view>

namespace korv::methods {

std::string inject_orient3d(std::string page, std::string_view mode);
std::string inject_colorbar(std::string page, std::string_view position);

}  // namespace korv::methods
