// Times the frame row filter on a CSV file without Python in the way.
//   bench_frame_filter <file.csv> <column> <reps> [threads]
// Prints the first calls (fresh memory), then the best and median time of
// filter_gt(column, 0) in milliseconds. Each result is kept until the next
// one is made, as a caller holding it would.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tbb/task_arena.h>

#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/select/filter.hpp"

using namespace korv::data;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_frame_filter file.csv column reps [threads]\n");
    return 2;
  }
  const FrameData f = read_csv_columns(argv[1]);
  tbb::task_arena arena(argc > 4 ? std::atoi(argv[4]) : int(tbb::task_arena::automatic));
  const int reps = std::atoi(argv[3]);
  std::vector<double> ms;
  std::size_t kept = 0;
  FrameData held;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    FrameData out;
    arena.execute([&] { out = filter_rows_compare(f, argv[2], NumTest::Gt, 0.0); });
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    kept = out.nrows;
    held = std::move(out);
  }
  std::printf("first calls:");
  for (std::size_t i = 0; i < ms.size() && i < 6; ++i) std::printf(" %.2f", ms[i]);
  std::printf(" ms\n");
  std::sort(ms.begin(), ms.end());
  std::printf("rows %llu kept %zu best %.3f ms median %.3f ms\n", (unsigned long long)f.nrows, kept, ms[0], ms[ms.size() / 2]);
}
