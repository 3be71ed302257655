// Bubble circle packing and average linkage at 1,500 and 2,000 items: the
// exhaustive searches the layouts were first drawn with against the ones
// the charts use now, with a check that both give the same result.
// Run by hand: build/bench/bench_hierarchy_layouts [--fast-only]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "services/plot/statistical/circle_pack/front_pack.hpp"
#include "services/plot/statistical/common/linkage.hpp"

using namespace korv::plot;

namespace {

struct Lcg {
  std::uint64_t x;
  double unit() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return double((x >> 11) % 1000000) / 1e6;
  }
};

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fast searches take the best of five runs: the machine is shared.
double best_seconds(const std::function<void()>& f) {
  double best = seconds(f);
  for (int k = 1; k < 5; ++k) best = std::min(best, seconds(f));
  return best;
}

// Radii as the bubble variant makes them from values 1 .. 100.
std::vector<double> bubble_radii(std::size_t n) {
  Lcg g{42};
  std::vector<double> v(n);
  for (double& x : v) x = 1 + 99 * g.unit();
  std::sort(v.begin(), v.end(), std::greater<>());
  double total = 0;
  for (double x : v) total += x;
  for (double& x : v) x = std::sqrt(x / total) * 210.0;
  return v;
}

std::vector<std::vector<double>> rows(std::size_t n) {
  Lcg g{7};
  std::vector<std::vector<double>> r(n, std::vector<double>(4));
  for (auto& row : r)
    for (double& x : row) x = 100 * g.unit();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fast_only = argc > 1 && std::strcmp(argv[1], "--fast-only") == 0;
  fmt::print("{:<28} {:>6} {:>12} {:>12} {:>9} {}\n", "layout", "n", "exhaustive s", "now s", "speed-up", "same");
  for (const std::size_t n : {1500u, 2000u}) {
    const auto r = bubble_radii(n);
    std::vector<PackPoint> fast, slow;
    const double tf = best_seconds([&] { fast = pack_front(r); });
    double ts = NAN;
    bool same = true;
    if (!fast_only) {
      ts = seconds([&] { slow = pack_front_exhaustive(r); });
      for (std::size_t j = 0; j < n; ++j) same = same && fast[j].x == slow[j].x && fast[j].y == slow[j].y;
    }
    fmt::print("{:<28} {:>6} {:>12.3f} {:>12.3f} {:>8.0f}x {}\n", "bubble front packing", n, ts, tf, ts / tf,
               fast_only ? "-" : same ? "yes" : "NO");
  }
  for (const std::size_t n : {1500u, 2000u}) {
    const auto d = row_distances(rows(n), n);
    std::vector<LinkageMerge> fast, slow;
    const double tf = best_seconds([&] { fast = average_linkage(d, n); });
    double ts = NAN;
    bool same = true;
    if (!fast_only) {
      ts = seconds([&] { slow = average_linkage_exhaustive(d, n); });
      for (std::size_t k = 0; k + 1 < n; ++k)
        same = same && fast[k].first == slow[k].first && fast[k].second == slow[k].second &&
               std::memcmp(&fast[k].height, &slow[k].height, sizeof(double)) == 0;
    }
    fmt::print("{:<28} {:>6} {:>12.3f} {:>12.3f} {:>8.0f}x {}\n", "average linkage (4 columns)", n, ts, tf, ts / tf,
               fast_only ? "-" : same ? "yes" : "NO");
  }
}
