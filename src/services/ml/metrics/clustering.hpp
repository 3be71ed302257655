#pragma once
// Homogeneity and completeness from the contingency of two labelings.
#include <cstdint>
#include <span>
#include <utility>

namespace korv::ml {

std::pair<double, double> homogeneity_completeness(std::span<const std::int32_t> labels_true,
                                                   std::span<const std::int32_t> labels_pred);

}  // namespace korv::ml
