// Histogram binning alone, for the side-by-side run of bench_hist.py.
// Run: build/bench/bench_hist_bins [values, default 1000000] [bins, default 0 = automatic]
// Prints one line: "<values> <bins> <median ms>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "services/plot/statistical/histogram/hist_bins.hpp"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  const unsigned long long bins = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  std::mt19937_64 rng(7);
  std::normal_distribution<double> nd(50.0, 12.0);
  // A count of zero, a negative one or text that is no number still gives one value, so the
  // binning never gets an empty list.
  std::vector<double> values(static_cast<std::size_t>(std::max(n, 1L)));
  for (double& v : values) v = nd(rng);
  const int reps = n <= 100000 ? 200 : 21;
  std::vector<double> runs;
  std::uint64_t sink = 0;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = Clock::now();
    const korv::plot::HistogramBins b = korv::plot::compute_histogram_bins(values, bins);
    const auto t1 = Clock::now();
    // Adding a count from each result keeps the binning from being optimised away; a result
    // without bins adds 0.
    sink += b.counts.empty() ? 0 : b.counts[0];
    runs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  // Only the middle element has to be in its sorted place: index 10 of 21 runs, or index 100 of
  // 200, the upper of the two middle ones.
  std::nth_element(runs.begin(), runs.begin() + reps / 2, runs.end());
  std::printf("%ld %llu %.4f\n", n, bins, runs[reps / 2]);
  // The exit status depends on the sum, which makes it an observable result.
  return sink == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}
