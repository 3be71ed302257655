#pragma once
// The kde family's variant table and the word matcher that turns a variant
// word into its row index.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/registry/chart_families.hpp"

namespace korv::plot {

enum KdeVariant : std::uint8_t {
  KDE_BASIC = 0,
  KDE_OUTLINE = 1,
  KDE_STEPPED = 2,
  KDE_RUG = 3,
  KDE_HISTOGRAM = 4,
  KDE_NORMALIZED = 5,
  KDE_CUMULATIVE = 6,
  KDE_CONTOUR = 7,
  KDE_LEVELS = 8,
  KDE_STACK = 9,
  KDE_FILL = 10,
  // The earlier build's gradient-filled areas; not a row of this build's table.
  KDE_GRADIENT = 11,
};

inline constexpr std::size_t KDE_VARIANT_COUNT = 11;

// The eleven rows; the row position is the variant index.
std::span<const ChartVariant> kde_variants();

// One leading "fr_", "en_", "fr-" or "en-" is dropped, then the rest must
// equal a name or alias exactly (case-sensitive); anything else is basic.
std::uint8_t match_kde_variant(std::string_view word) noexcept;

}  // namespace korv::plot
