#pragma once
// The bar family's variant table and the word matcher that turns a variant
// word into its row index.
#include <cstdint>
#include <span>
#include <string_view>

#include "services/registry/chart_families.hpp"

namespace korv::plot {

enum BarVariant : std::uint8_t {
  BAR_BASIC = 0,
  BAR_HORIZONTAL = 1,
  BAR_GROUPED = 2,
  BAR_STACKED = 3,
  BAR_RELATIVE = 4,
  BAR_GROUPED_STACKED = 5,
  BAR_MARIMEKKO = 6,
  BAR_PICTOGRAM = 7,
  BAR_MULTICATEGORY = 8,
  BAR_CIRCULAR = 9,
  BAR_CIRCULAR_GROUPED = 10,
  BAR_POPULATION_PYRAMID = 11,
  BAR_DIVERGING = 12,
  BAR_DISTRIBUTION = 13,
};

inline constexpr std::size_t BAR_VARIANT_COUNT = 14;

// The fourteen rows; the row position is the variant index.
std::span<const ChartVariant> bar_variants();

// One leading "fr_", "en_", "fr-" or "en-" is dropped, then the rest must
// equal a name or alias exactly (case-sensitive); anything else is basic.
std::uint8_t match_bar_variant(std::string_view word) noexcept;

}  // namespace korv::plot
