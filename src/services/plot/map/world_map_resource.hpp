#pragma once
// The embedded world map document, generated at build time from public-domain
// country outlines (tools/worldmap/gen_world_map.mjs).
#include <span>
#include <string_view>

namespace korv::plot::map {

// A country's ISO 3166-1 two-letter code and its three-letter code.
struct CountryCodes {
  std::string_view alpha2, alpha3;
};

std::string_view world_map_svg() noexcept;
// The three-letter codes of the map's countries that have one, sorted by
// their two-letter code.
std::span<const CountryCodes> world_map_alpha3() noexcept;

}  // namespace korv::plot::map
