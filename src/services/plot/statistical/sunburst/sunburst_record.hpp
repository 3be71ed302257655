#pragma once
// The sunburst family's render record, its variant table and word matcher,
// and the renderers every variant is drawn by.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum SunburstVariant : std::uint8_t {
  SUNBURST_BASIC = 0,
  SUNBURST_DONUT = 1,
  SUNBURST_OUTLINED = 2,
  SUNBURST_GAPPED = 3,
  SUNBURST_DEPTH_FADE = 4,
  SUNBURST_MONO = 5,
  SUNBURST_ZOOMABLE = 6,
};
inline constexpr std::size_t SUNBURST_VARIANT_COUNT = 7;

// Borrows title and the three lists from the parsed input; owns the rest.
struct SunburstSpec {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const std::string> parents;
  std::span<const double> values;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 700;
  std::int32_t height = 700;
  std::uint8_t variant = SUNBURST_BASIC;
};

std::span<const ChartVariant> sunburst_variants();
// Index 0..6 of a variant word; anything unknown is basic.
std::uint8_t resolve_sunburst_variant(std::string_view word) noexcept;

// Each writes the whole page into `out`, or leaves it empty when there is no root.
void render_sunburst(std::string& out, const SunburstSpec& spec);
void render_sunburst_basic(std::string& out, const SunburstSpec& spec);
void render_sunburst_donut(std::string& out, const SunburstSpec& spec);
void render_sunburst_outlined(std::string& out, const SunburstSpec& spec);
void render_sunburst_gapped(std::string& out, const SunburstSpec& spec);
void render_sunburst_depth_fade(std::string& out, const SunburstSpec& spec);
void render_sunburst_mono(std::string& out, const SunburstSpec& spec);
void render_zoomable_sunburst(std::string& out, const SunburstSpec& spec);

}  // namespace korv::plot
