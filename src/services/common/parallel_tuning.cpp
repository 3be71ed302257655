/*
 * Reads the pool width and the memory tier once and keeps them as one record for the whole
 * process. The first call fixes both, so a later change of the environment variable has no effect.
 */
#include "services/common/parallel_tuning.hpp"

#include <cstdlib>
#include <cstring>

#include <tbb/task_arena.h>

#include "platform/sync/sync.hpp"

namespace korv {

ParallelTuning build_parallel_tuning(std::uint32_t workers, const char* mem_tier) {
  if (workers < 1) workers = 1;
  std::uint8_t tier = 1;
  // The match is exact: "LOW" or an unset variable leaves tier 1.
  if (mem_tier && std::strcmp(mem_tier, "low") == 0) tier = 0;
  else if (mem_tier && std::strcmp(mem_tier, "high") == 0) tier = 2;
  return ParallelTuning{workers, parallel_threshold_for(workers), 32768, tier};
}

const ParallelTuning& parallel_tuning() {
  static sync::OnceCell<ParallelTuning> cell;
  return cell.get_or_init([] {
    // The arena of the calling worker when inside the pool, else the default.
    int n = tbb::this_task_arena::max_concurrency();
    return build_parallel_tuning(n > 0 ? std::uint32_t(n) : 1u, std::getenv("KORV_MEM_TIER"));
  });
}

}  // namespace korv
