// Milliseconds to read a list of number rows (an ML request's matrix) by the
// JSON reader's parallel row reader, at 1, 2, 4, ... threads up to the
// machine's, on rows of shortest round-trip forms of normal draws (what a
// caller's json.dumps of a float matrix gives).
//   bench_number_rows [--rows N] [--cols C] [--runs R]
// Built with the other benches by bash scripts/build.sh (after it,
// cmake --build build --target bench_number_rows rebuilds this one)
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/alloc/no_fill.hpp"
#include "platform/json/json.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string make_rows(std::size_t rows, std::size_t cols) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> normal;
  std::string out = "[";
  out.reserve(rows * cols * 22);
  char buf[64];
  for (std::size_t r = 0; r < rows; ++r) {
    out += r ? ", [" : "[";
    for (std::size_t c = 0; c < cols; ++c) {
      if (c) out += ", ";
      out.append(buf, std::to_chars(buf, buf + sizeof buf, normal(rng)).ptr);
    }
    out += ']';
  }
  out += ']';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t rows = 100000, cols = 20;
  int runs = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rows")) rows = std::strtoull(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--cols")) cols = std::strtoull(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
  const std::string text = make_rows(rows, cols);
  std::printf("%zu x %zu, %.1f MB of text\n", rows, cols, double(text.size()) / 1e6);
  const int most = tbb::info::default_concurrency();
  for (int t = 1;; t = t * 2 > most && t < most ? most : t * 2) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, std::size_t(t));
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
      korv::alloc::UnsetDoubles values;
      std::vector<std::uint64_t> lens;
      const auto t0 = Clock::now();
      korv::json::Cursor c(text);
      c.begin_array();
      if (!c.read_number_rows(values, lens) || values.size() != rows * cols) {
        std::printf("the row reader refused the text\n");
        return 1;
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (ms < best) best = ms;
    }
    std::printf("%2d threads  %7.2f ms  %5.1f ns/number/thread\n", t, best, best * 1e6 * t / double(rows * cols));
    if (t >= most) break;
  }
  return 0;
}
