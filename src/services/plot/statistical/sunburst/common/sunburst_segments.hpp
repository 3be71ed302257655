#pragma once
// The pieces of a static sunburst segment (hover attributes, ring-sector path,
// label) and the frame every static variant draws through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/plot/statistical/sunburst/common/sunburst_layout.hpp"

namespace korv::plot::sunburst {

// ` data-idx data-y data-kv-pct data-lbl` of node i.
void write_segment_data_attrs(std::string& svg, const SunburstLayout& L, std::size_t i);
// Annular sector between two integer radii and two angles in radians.
void write_sector_path(std::string& svg, std::int32_t cx, std::int32_t cy, std::int32_t inner, std::int32_t outer,
                       double start, double end);
// The centred text of node i shortened to its arc, or nothing.
void write_segment_label(std::string& svg, const SunburstLayout& L, std::size_t i, bool light);

// What one static variant changes about a segment.
struct SegmentStyle {
  double hole_fraction = 0.09;
  double min_span = 1e-4;
  bool gapped = false;
  bool mono = false;
  std::size_t reserve_extra = 1536;
  // Writes the rest of the element after the path data's closing quote.
  void (*tail)(std::string& svg, std::uint32_t colour, std::uint64_t depth) = nullptr;
  bool (*light)(std::uint64_t depth) = nullptr;
  // Writes the centre; the plain empty circle when absent.
  void (*centre)(std::string& svg, const SunburstLayout& L) = nullptr;
};

void draw_static_sunburst(std::string& out, const SunburstSpec& spec, const SegmentStyle& style);

}  // namespace korv::plot::sunburst
