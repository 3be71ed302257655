#pragma once
// The colour a reader sees inside a flat mark once a theme effect restyles
// it: the effect's SVG filter (the very markup the page carries) and the mark
// style after it, read as they act away from the mark's edges: a blur glows
// around the mark, offsets keep their input, a noise is its mean and a light
// falls on a flat surface. Texts on marks take their ink from it.
#include <cstdint>

#include "services/plot/statistical/theme/theme_effect.hpp"

namespace korv::plot::theme {

// The shape filter of data marks, the bar filter of rect marks, or none for
// the marks the theme leaves as drawn (tracks, bulbs, masked overlays).
enum class MarkKind : std::uint8_t { Shape, Bar, Plain };

struct SeenColour {
  std::uint32_t rgb = 0;  // 0xRRGGBB
  double alpha = 1.0;     // the mark's opacity once through the filter
};

// A mark of `rgb` at `alpha` (its fill opacity, which the filter takes in
// with the colour: its floods and composites weigh it); `rgb` at `alpha`
// itself for ThemeEffect::None and for plain marks.
SeenColour seen_through_theme(ThemeEffect effect, MarkKind kind, std::uint32_t rgb, double alpha = 1.0) noexcept;

}  // namespace korv::plot::theme
