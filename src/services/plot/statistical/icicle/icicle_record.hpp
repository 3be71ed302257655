#pragma once
// The icicle family's render record, its variant table and its renderer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum IcicleVariant : std::uint8_t {
  ICICLE_BASIC = 0,
  ICICLE_GAPPED = 1,
  ICICLE_HORIZONTAL = 2,
  ICICLE_RADIAL = 3,
  ICICLE_RANK = 4,
};
inline constexpr std::size_t ICICLE_VARIANT_COUNT = 5;

// Borrows title and the three lists from the parsed input; owns the rest.
struct IcicleSpec {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const std::string> parents;
  std::span<const double> values;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 760;
  std::int32_t height = 520;
  std::uint8_t variant = ICICLE_BASIC;
};

std::span<const ChartVariant> icicle_variants();

// Index 0..4 of a variant word; anything unknown is basic.
std::uint8_t resolve_icicle_variant(std::string_view word) noexcept;

// The whole page, or an empty text when the lists make no tree.
std::string render_icicle(const IcicleSpec& spec);

}  // namespace korv::plot
