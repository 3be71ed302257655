#pragma once
// The radar record handed from the builder to the renderers, the variant
// table and the word matcher.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum RadarVariant : std::uint8_t {
  RADAR_BASIC = 0,
  RADAR_LINES = 1,
  RADAR_FILLED = 2,
  RADAR_MARKERS = 3,
  RADAR_DASHED = 4,
  RADAR_STACKED = 5,
  RADAR_POLAR_BAR = 6,
  RADAR_BAND = 7,
};

inline constexpr std::size_t RADAR_VARIANT_COUNT = 8;

struct RadarSeries {
  std::string name;
  std::vector<double> values;
};

struct RadarSpec {
  std::string title;
  std::vector<HoverSlot> hover;
  std::vector<std::string> axes;
  std::vector<RadarSeries> series;
  std::vector<std::uint32_t> palette;  // empty: DEFAULT_PALETTE
  std::int32_t width = 700;
  std::int32_t height = 560;
  std::uint8_t fill_opacity = 50;
  std::uint8_t variant = RADAR_BASIC;
  std::size_t whole_series = 0;  // where a thinned page samples its series: the whole's
};

// The eight rows; the row position is the variant index.
std::span<const ChartVariant> radar_variants();

// Index 0..7 of a variant word; anything unknown is basic.
std::uint8_t match_radar_variant(std::string_view word) noexcept;

// Past the page's budget (drawn under an allowance): the series sampled
// (a stacked radar's folded), the axes round the ring decimated, the
// ring's scale the whole's.
void thin_radar(RadarSpec& spec);
// The whole page of the record's variant; empty when there is nothing to draw.
void render_radar(std::string& page, const RadarSpec& spec);
void render_radar_band(std::string& page, const RadarSpec& spec);
// An upper estimate of a radar's SVG besides its vertices: title, grid and
// axis labels, and per_series bytes a series besides its name, which it
// writes at most twice.
std::size_t radar_frame_bytes(const RadarSpec& spec, std::size_t per_series);

// The label of a band: its first series' name without trailing blanks and
// "low" suffixes.
std::string band_label(std::string_view name);

// The hover data of a radar: the payload's own slots where it gives any,
// else one card a mark: card k titled title(k), with a row per axis holding
// the values lists(k) have there (joined by a dash), an axis where any of
// them is missing left out.
std::string radar_cards_json(const RadarSpec& spec, std::size_t cards, std::size_t lists_per_card);

}  // namespace korv::plot
