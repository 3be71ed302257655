#pragma once
// The world map: the embedded SVG parsed once into country outlines, and the
// lookups every map chart shares (by code or name, by point, label anchor).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot::map {

struct MapPoint {
  float x = 0, y = 0;
};
using Polygon = std::vector<MapPoint>;

struct CountryShape {
  std::string code;  // two ASCII capitals
  std::string name;  // English name, empty when the element has none
  std::vector<Polygon> polygons;  // each at least 3 points, at least one
};

// Map extent in map units.
inline constexpr float kMapWidth = 1009.6727f;
inline constexpr float kMapHeight = 665.963f;

// Parses a map document of <path d=.. title=.. id=.. /> elements; the
// no-argument form reads the embedded resource.
std::vector<CountryShape> parse_world_map(std::string_view text);
std::vector<CountryShape> parse_world_map();

// The process-wide parsed map, built once on first use.
const std::vector<CountryShape>& WORLD_MAP();

// The text after `name="` up to the next quote; plain substring search.
std::optional<std::string_view> svg_attribute_value(std::string_view element, std::string_view name);

// The rings of one path's data: relative pairs, m/M/z/Z, rings under 3 points dropped.
std::vector<Polygon> path_polygons(std::string_view d);

// By two-letter code (query upper-cased) or by name of the same length,
// ASCII letters compared without case; else by three-letter code.
const CountryShape* find_country(std::string_view query);

// The ISO 3166-1 three-letter code of a country's two-letter code; empty
// when it has none (the map's own codes GO and JU).
std::string_view country_alpha3(std::string_view code);

// Every point divided by the map extent.
std::vector<Polygon> normalise_country_polygons(std::span<const Polygon> polygons);

// The label index whose country holds the normalised point (x, y), over the
// label positions in `indices`; the first country in map order wins.
std::optional<std::size_t> country_label_at_point(float x, float y, std::span<const std::string> labels,
                                                  std::span<const std::size_t> indices);

// Mean point of the country's largest ring, in map units; (0, 0) without rings.
MapPoint country_label_anchor(const CountryShape& country);

// Upper case by the Unicode case mapping (special cases such as the sharp s
// widening to "SS" included) for Latin, Greek, Cyrillic and Armenian letters;
// other characters and invalid UTF-8 bytes are copied unchanged.
std::string unicode_upper(std::string_view s);

// Even-odd ray test of one polygon in 32-bit floats.
bool polygon_contains(const Polygon& poly, float x, float y) noexcept;

}  // namespace korv::plot::map
