// Times one frame kernel on a CSV file without Python in the way.
//   bench_frame_kernels <filter|sort> <file.csv> <column> <reps>
// filter is filter_gt(column, 0), sort is sort_values(columns), the columns
// given as one argument joined by commas. Prints the
// first calls (fresh memory), then the best and median time in milliseconds.
// Each result is kept until the next one is made, as a caller holding it
// would. The kernels choose their own threads (a row-sized arena).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/select/filter.hpp"
#include "services/data/dframe/select/sort.hpp"

using namespace korv::data;

int main(int argc, char** argv) {
  if (argc < 5 || (std::strcmp(argv[1], "filter") != 0 && std::strcmp(argv[1], "sort") != 0)) {
    std::fprintf(stderr, "usage: bench_frame_kernels filter|sort file.csv column reps\n");
    return 2;
  }
  const bool sort = std::strcmp(argv[1], "sort") == 0;
  const FrameData f = read_csv_columns(argv[2]);
  const std::string col = argv[3];
  std::vector<std::string> cols;
  for (std::size_t at = 0;;) {
    const std::size_t comma = col.find(',', at);
    cols.push_back(col.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  const int reps = std::max(1, std::atoi(argv[4]));
  std::vector<double> ms;
  std::size_t rows = 0;
  FrameData held;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    FrameData out;
    out = sort ? sort_rows(f, cols, true) : filter_rows_compare(f, col, NumTest::Gt, 0.0);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    rows = out.nrows;
    held = std::move(out);
  }
  std::printf("first calls:");
  for (std::size_t i = 0; i < ms.size() && i < 6; ++i) std::printf(" %.2f", ms[i]);
  std::printf(" ms\n");
  std::sort(ms.begin(), ms.end());
  std::printf("%s: rows %llu out %zu best %.3f ms median %.3f ms\n", argv[1], (unsigned long long)f.nrows, rows, ms[0],
              ms[ms.size() / 2]);
}
