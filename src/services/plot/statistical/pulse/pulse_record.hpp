#pragma once
// The pulse family: one value per label round a centre, as annular sectors,
// dots on spokes or one closed smoothed wave.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum PulseVariant : std::uint8_t {
  PULSE_RADIAL = 0,
  PULSE_WAVE = 1,
  PULSE_DOT = 2,
  PULSE_FILLED = 3,
  PULSE_OUTLINED = 4,
  PULSE_VARIANT_COUNT = 5,
};

struct PulseSpec {
  std::string title;
  std::vector<HoverSlot> hover;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::uint32_t> palette;  // empty: DEFAULT_PALETTE
  double inner_r = 60.0;
  std::int32_t width = 560;
  std::int32_t height = 560;
  bool show_labels = true;
};

std::span<const ChartVariant> pulse_variants();
std::string_view pulse_default_variant();
// Row index of the word; unknown words give PULSE_RADIAL.
std::uint8_t match_pulse_variant(std::string_view word) noexcept;

// Past the page's budget (drawn under an allowance): the spokes round the
// ring decimated to its pixels, the largest value among those kept.
void thin_pulse(PulseSpec& spec, std::uint8_t variant);

// Each returns the whole page, or "" when there is nothing to draw (and then
// takes no chart id).
std::string render_pulse_radial(const PulseSpec& spec, bool filled, bool outlined);
std::string render_pulse_dot(const PulseSpec& spec);
std::string render_pulse_wave(const PulseSpec& spec);

}  // namespace korv::plot
