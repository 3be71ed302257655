#pragma once
// Process-wide parallelism settings, built once on first use.
#include <cstdint>
#include <limits>

namespace korv {

struct ParallelTuning {
  std::uint32_t workers;              // data-parallel pool threads, at least 1
  std::uint64_t parallel_threshold;   // inputs at least this long run in parallel
  std::uint64_t chunk_base;           // chunk length of the statistics kernels
  std::uint8_t memory_tier;           // KORV_MEM_TIER: "low" 0, "high" 2, else 1
};

// Threshold for a pool of n workers.
constexpr std::uint64_t parallel_threshold_for(std::uint64_t n) {
  if (n <= 1) return std::numeric_limits<std::uint64_t>::max();
  if (n == 2) return 65536;
  if (n <= 4) return 32768;
  if (n <= 8) return 8192;
  return 4096;
}

// Pure builder: worker count and the KORV_MEM_TIER text (null when unset).
ParallelTuning build_parallel_tuning(std::uint32_t workers, const char* mem_tier);
// The process-wide record; built by the first caller.
const ParallelTuning& parallel_tuning();

}  // namespace korv
