#pragma once
// The chord family's input record, variant table and renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Borrows every list but the hover slots from the builder.
struct ChordInput {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const std::vector<double>> matrix;
  std::span<const std::uint32_t> palette;
  double gap_deg = 2.0;
  double arc_width = 22.0;
  std::int32_t width = 700;
  std::int32_t height = 700;
  bool show_labels = true;
};

// CHORD_GRADIENT is the earlier build's ribbons filled from group to group.
enum ChordVariant : std::uint8_t { CHORD_BASIC, CHORD_RIBBON, CHORD_ARC, CHORD_MONO, CHORD_DIRECTED, CHORD_GRADIENT };

std::span<const ChartVariant> chord_variants();
ChordVariant resolve_chord_variant(std::string_view word) noexcept;

// Every label's entry 0x6366f1: the one colour of the mono variant.
std::vector<std::uint32_t> chord_mono_palette(std::size_t label_count);

// The whole page, or an empty text when there is no layout.
std::string render_chord(const ChordInput& in, bool ribbon, bool arc, bool directed, bool gradient = false);

}  // namespace korv::plot
