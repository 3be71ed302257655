#pragma once
// The embedded world map document, generated at build time from public-domain
// country outlines (tools/worldmap/gen_world_map.mjs).
#include <string_view>

namespace korv::plot::map {

std::string_view world_map_svg() noexcept;

}  // namespace korv::plot::map
