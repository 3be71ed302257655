#pragma once
// The orbita family: one orbit per series, one spoke per label, one dot per
// series and label.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum OrbitaVariant : std::uint8_t {
  ORBITA_CLASSIC = 0,
  ORBITA_BUBBLE = 1,
  ORBITA_TRAIL = 2,
  ORBITA_GLOW = 3,
  ORBITA_MINIMAL = 4,
  ORBITA_DELTA = 5,
  ORBITA_VARIANT_COUNT = 6,
};

struct OrbitaSpec {
  std::string title;
  std::vector<HoverSlot> hover;
  std::vector<std::string> series_names;
  std::vector<std::string> labels;
  std::vector<double> matrix;  // rows laid end to end
  std::vector<std::uint32_t> palette;  // empty: DEFAULT_PALETTE
  double inner_r = 40.0;
  double orbit_gap = 36.0;
  std::int32_t width = 580;
  std::int32_t height = 580;
  bool show_labels = true;
};

std::span<const ChartVariant> orbita_variants();
std::string_view orbita_default_variant();
// Row index of the word; unknown words give ORBITA_CLASSIC.
std::uint8_t match_orbita_variant(std::string_view word) noexcept;

// The whole page, or "" (and no chart id taken) when the data are missing.
std::string render_orbita(const OrbitaSpec& spec, bool bubble, bool trail, bool glow, bool delta, bool minimal);

}  // namespace korv::plot
