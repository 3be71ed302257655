#pragma once
// The banded row of the stacked and segmented bullets: three fixed
// qualitative bands under a narrower measure bar, with a target marker
// overhanging the bands.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/plot/statistical/bullet/bullet_record.hpp"

namespace korv::plot {

struct BulletBand {
  double end;             // fraction of the plot width
  std::string_view tail;  // fill (and corner) after the height
};

struct BulletBandStyle {
  double band_height;
  double measure_height;
  std::array<BulletBand, 3> bands;
  bool gapped;  // 1 px inset at the plot ends, 2 px between bands
  std::uint32_t measure_colour;
  std::int32_t overhang;
  std::string_view target_tail;
};

void bullet_banded_row(const BulletBandStyle& s, std::string& svg, const BulletRows& rows, std::size_t i, double m,
                       bool show_text);

}  // namespace korv::plot
