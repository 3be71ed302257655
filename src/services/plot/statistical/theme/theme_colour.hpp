#pragma once
// The colour a reader sees inside a flat mark once a theme effect restyles
// it: the effect's SVG filter (the very markup the page carries) and the mark
// style after it, read as they act away from the mark's edges: a blur glows
// around the mark, offsets keep their input, a noise is its mean and a light
// falls on a flat surface. Texts on marks take their ink from it.
#include <cstdint>

#include "services/plot/statistical/theme/theme_effect.hpp"

namespace korv::plot::theme {

// The shape filter of data marks, or the bar filter of rect marks.
enum class MarkKind : std::uint8_t { Shape, Bar };

struct SeenColour {
  std::uint32_t rgb = 0;  // 0xRRGGBB
  double alpha = 1.0;     // what the filter leaves of the mark's opacity
};

// `rgb` itself for ThemeEffect::None.
SeenColour seen_through_theme(ThemeEffect effect, MarkKind kind, std::uint32_t rgb) noexcept;

}  // namespace korv::plot::theme
