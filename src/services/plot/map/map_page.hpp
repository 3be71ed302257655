#pragma once
// What the bubble map and the choropleth pages share: the tooltips of their
// labels, the outline writer and the page frame around the SVG.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/map/svg_parser.hpp"

namespace korv::plot::map {

struct MapInput {
  All all;
  std::span<const std::string> labels;
  std::span<const double> values;
  std::size_t n = 0;  // labels and values drawn
  std::int32_t width = 1200, height = 600;
  std::vector<HoverSlot> hover;  // the payload's slots, else one per label
  bool own_hover = false;        // hover holds the payload's slots
};

// A country drawn on the page and the row it is drawn from.
struct MapMark {
  const CountryShape* country;
  std::size_t row;
};

// The countries the rows name, each once, drawn from its last row with a
// value (the one that lay on top when every row drew its country), in the
// order of those rows. The tooltip of a country named by several rows lists
// them (the last few of many), and one line on stderr says which countries
// were named more than once.
std::vector<MapMark> plan_map_marks(std::string_view chart, MapInput& in);

MapInput read_map_input(std::string_view json);

// One `<path d="M.. L.. Z"` per polygon of at least 3 points, scaled from map
// units to width x height with one decimal; `attrs` follows the d attribute.
void append_country_paths(std::string& out, const CountryShape& country, std::int32_t width, std::int32_t height,
                          std::string_view attrs);

// The world map's dark base layer.
void append_base_layer(std::string& out, std::int32_t width, std::int32_t height, std::string_view attrs);

// Opening svg element with its background rect.
void append_map_svg_open(std::string& out, std::int32_t width, std::int32_t height, std::string_view background);

// Page around the SVG, then the 2D finisher.
void finish_map_page(const MapInput& in, std::string_view svg, std::string& out);

// When some of the drawn labels name no country of the map, says how many
// and the first few, on one line; `chart` names the chart in it.
void report_unmatched_labels(std::string_view chart, const MapInput& in);

// Room for the page: every outline of the map plus the entries.
std::size_t map_svg_reserve(std::size_t n);

}  // namespace korv::plot::map
