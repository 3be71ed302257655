#pragma once
// The per-group statistics kernel of the group-by operations.
#include <cstdint>
#include <vector>

namespace korv::data {

// Sum, min, max and count of the values of g groups. Counts are 64-bit, so a
// group of more than 2^32 rows counts right.
struct GroupStats {
  std::vector<double> sum, min, max;
  std::vector<std::uint64_t> count;
};

// The statistics a caller reads; the others keep their starting values.
enum GroupNeeds : unsigned { kGroupSum = 1, kGroupMinMax = 2, kGroupCount = 4, kGroupAll = 7 };

GroupStats new_group_stats(std::size_t g);
// left takes in right, group by group.
void merge_group_stats(GroupStats& left, const GroupStats& right);
// Rows in chunks of c on the pool; NaN values are skipped and not counted.
// The chunks' statistics are joined in chunk order, so a sum depends on c
// alone, never on the pool's scheduling.
GroupStats group_stats(const std::vector<double>& values, const std::vector<std::uint32_t>& group, std::size_t g,
                       std::size_t c, unsigned needs = kGroupAll);
// The callers' chunk length: min(max(n, 1), max(4096, ceil(n / 16))), the
// same whatever the size of the pool.
std::size_t group_chunk_len(std::size_t n);

}  // namespace korv::data
