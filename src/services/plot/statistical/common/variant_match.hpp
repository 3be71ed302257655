#pragma once
// Variant words: one leading "fr_", "en_", "fr-" or "en-" is dropped, then
// the word must equal a variant's name or one of its aliases exactly.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "services/registry/chart_families.hpp"

namespace korv::plot {

std::string_view strip_language_prefix(std::string_view word) noexcept;
// Index of the matching row of `variants`, or nullopt.
std::optional<std::size_t> match_variant(std::string_view word, std::span<const ChartVariant> variants) noexcept;
// The data made the call draw row `row` of `variants` instead of the one its
// word matched: the call's note of unread keys is then of the row drawn.
void note_variant_drawn(std::span<const ChartVariant> variants, std::size_t row) noexcept;

}  // namespace korv::plot
