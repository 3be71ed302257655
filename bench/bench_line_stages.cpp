// Stages of a 1,000,000-point line chart thinned to 2,000 points: reading the
// payload, the LTTB plan, and the whole build_line call, so the share of
// each shows. Usage: bench_line_stages [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/line/line_record.hpp"

namespace {

// Builds one chart request in memory and times three calls on it: the parse, the point selection
// on values parsed beforehand, and the full build from the raw text. Each gets the best of several
// runs, and a running sum of result sizes is printed so the compiler cannot drop the work.
constexpr std::size_t N = 1'000'000;

std::string make_payload() {
  std::string s;
  // A label takes at most 9 bytes with quotes and comma, a value at most 6, so 16 per point avoids
  // regrowth.
  s.reserve(N * 16);
  s += "{\"labels\":[";
  for (std::size_t i = 0; i < N; ++i) {
    if (i) s += ',';
    s += '"' + std::to_string(i) + '"';
  }
  s += "],\"values\":[";
  for (std::size_t i = 0; i < N; ++i) {
    if (i) s += ',';
    // For i = 1: 919 / 10 + 1 gives "92.5". Values stay within 0.5 to 195.5.
    s += std::to_string((i * 7919) % 1000 / 10 + i % 97) + ".5";
  }
  s += "],\"max_points\":2000}";
  return s;
}

template <class F>
double best_ms(int runs, F&& f) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string payload = make_payload();
  const korv::plot::All parsed = korv::plot::parse_chart_input(payload);
  // Refers into parsed, which must outlive the runs below.
  const std::vector<double>& values = *parsed.data.values;
  std::size_t sink = 0;
  // The temporary result dies inside the lambda, so freeing it is timed too.
  const double parse = best_ms(runs, [&] { sink += korv::plot::parse_chart_input(payload).data.values->size(); });
  const double lttb = best_ms(runs, [&] { sink += korv::plot::lttb_indices(values, 2000).size(); });
  const double whole = best_ms(runs, [&] {
    std::string out;
    korv::plot::build_line(payload, out);
    sink += out.size();
  });
  std::printf("payload %zu bytes, %zu points\n", payload.size(), N);
  std::printf("parse_chart_input   %8.2f ms\n", parse);
  std::printf("lttb_indices        %8.2f ms\n", lttb);
  std::printf("build_line (whole)  %8.2f ms\n", whole);
  std::printf("(%zu)\n", sink % 10);
  return 0;
}
