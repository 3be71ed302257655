#pragma once
// Seeded k-fold split: a SplitMix64 shuffle from the end, then k cuts of
// floor(n / k) rows with the remainder in the last fold.
#include <cstdint>
#include <vector>

namespace korv::ml {

struct Fold {
  std::vector<std::uint64_t> train, test;
};

// Empty for k = 0.
std::vector<Fold> kfold_split_indices(std::uint64_t n, std::uint64_t k, std::uint64_t seed);

}  // namespace korv::ml
