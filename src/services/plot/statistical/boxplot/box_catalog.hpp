#pragma once
// The box plot family's variant table and its word matcher.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/registry/chart_families.hpp"

namespace korv::plot {

enum BoxVariant : std::uint8_t {
  BOX_BASIC = 0,
  BOX_HORIZONTAL = 1,
  BOX_NOTCHED = 2,
  BOX_GROUPED = 3,
  BOX_POINTS = 4,
  BOX_OUTLIERS = 5,
  BOX_STRIP = 6,
  BOX_SWARM = 7,
  BOX_VIOLIN = 8,
  BOX_LETTER_VALUE = 9,
};

inline constexpr std::size_t BOX_VARIANT_COUNT = 10;

std::span<const ChartVariant> boxplot_variants();

// The variant index of a word. "basic", its aliases and unknown words are
// default words: with a horizontal orientation they give `horizontal`.
std::uint8_t resolve_box_variant(std::string_view word, bool horizontal) noexcept;

}  // namespace korv::plot
