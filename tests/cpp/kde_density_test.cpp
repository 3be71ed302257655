#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "services/plot/statistical/kde/kde_density.hpp"

namespace {

using korv::plot::density_grid;
using korv::plot::DensitySeries;
using korv::plot::DensitySpec;
using korv::plot::kde_bandwidth;
using korv::plot::kde_density;
using korv::plot::order_series_by_mean;

constexpr double kC = 0.3989422804014327;

// Direct evaluation: every sample's kernel, each weighing 1/n.
std::vector<double> reference(const std::vector<double>& xs, const std::vector<double>& grid, double h) {
  std::vector<double> out(grid.size(), 0.0);
  for (std::size_t j = 0; j < grid.size(); ++j) {
    double s = 0;
    for (double x : xs) {
      const double z = (grid[j] - x) / h;
      if (std::fabs(z) < 4) s += std::exp(-0.5 * z * z) / (xs.size() * h) * kC;
    }
    out[j] = s;
  }
  return out;
}

std::vector<double> linspace(double a, double b, int n) {
  std::vector<double> g;
  for (int i = 0; i < n; ++i) g.push_back(a + (b - a) * i / (n - 1));
  return g;
}

TEST(KdeDensity, SingleSampleIsOneUnitGaussian) {
  const std::vector<double> xs{2.0};
  const auto grid = linspace(-4, 8, 61);
  const auto d = kde_density(xs, grid, 0.0);
  ASSERT_EQ(d.size(), grid.size());
  for (std::size_t j = 0; j < grid.size(); ++j) {
    const double z = grid[j] - 2.0;
    const double want = z * z < 16 ? kC * std::exp(-0.5 * z * z) : 0.0;
    EXPECT_NEAR(d[j], want, 1e-15) << grid[j];
  }
  EXPECT_EQ(kde_bandwidth(xs, 0.0), 1.0);
}

TEST(KdeDensity, BandwidthRule) {
  const std::vector<double> xs{1, 2, 3, 4, 10};
  // mean 4, squares 9+4+1+0+36 = 50, s = sqrt(12.5)
  const double want = std::pow(5.0, -0.2) * (1.06 * std::sqrt(12.5));
  EXPECT_DOUBLE_EQ(kde_bandwidth(xs, 0.0), want);
  EXPECT_DOUBLE_EQ(kde_bandwidth(xs, -3.0), want);
  EXPECT_EQ(kde_bandwidth(xs, 0.5), 0.5);
  EXPECT_EQ(kde_bandwidth(std::vector<double>{7.0}, 0.5), 0.5);
  EXPECT_EQ(kde_bandwidth(std::vector<double>{}, 0.0), 1.0);
  // Equal samples take a tenth of the drawn range (1 without one), not a
  // 1e-12 needle; non-finite samples are left out of the rule.
  EXPECT_EQ(kde_bandwidth(std::vector<double>{3, 3, 3}, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(kde_bandwidth(std::vector<double>{3, 3, 3}, 0.0, 2.0), 0.2);
  EXPECT_DOUBLE_EQ(kde_bandwidth(std::vector<double>{1, NAN, 3}, 0.0),
                   kde_bandwidth(std::vector<double>{1, 3}, 0.0));
  EXPECT_EQ(kde_bandwidth(std::vector<double>{1, INFINITY}, 0.0), 1.0);
  EXPECT_EQ(kde_bandwidth(std::vector<double>{1, 2}, NAN), kde_bandwidth(std::vector<double>{1, 2}, 0.0));
}

// Samples in any unit take the bandwidth and x range of the samples times
// that unit; only equal samples (to their rounding) take the unit range.
TEST(KdeDensity, BandwidthAndRangeAtEveryScale) {
  const std::vector<double> base{5.1, 4.9, 4.7, 7.0, 6.4, 6.9, 6.3, 5.8, 7.1, 7.9};
  const double h = kde_bandwidth(base, 0.0);
  const auto g = density_grid(std::vector<DensitySeries>{{"a", base}}, 80, 40);
  for (double unit : {1e-300, 1e-160, 1e-14, 1e-13, 1e13, 1e300}) {
    std::vector<double> v;
    for (double x : base) v.push_back(x * unit);
    EXPECT_NEAR(kde_bandwidth(v, 0.0) / unit, h, h * 1e-13) << unit;
    const auto s = density_grid(std::vector<DensitySeries>{{"a", v}}, 80, 40);
    EXPECT_NEAR(s->lo / unit, g->lo, 1e-13) << unit;
    EXPECT_NEAR(s->hi / unit, g->hi, 1e-13) << unit;
  }
  // one sample and the next double: no spread of their own
  const double one = 1.0, next = std::nextafter(1.0, 2.0);
  EXPECT_EQ(kde_bandwidth(std::vector<double>{one, next, one}, 0.0, 1.0), 0.1);
  const auto e = density_grid(std::vector<DensitySeries>{{"a", {one, next}}}, 80, 40);
  EXPECT_DOUBLE_EQ(e->lo, 0.5);
  EXPECT_DOUBLE_EQ(e->hi, next + 0.5);
}

TEST(KdeDensity, EqualSamplesGetATenthOfTheGridAsBandwidth) {
  const std::vector<double> xs{5, 5, 5, 5};
  const auto grid = linspace(4, 6, 81);  // span 2: bandwidth 0.2
  const auto d = kde_density(xs, grid, 0.0);
  for (std::size_t j = 0; j < grid.size(); ++j) {
    const double z = (grid[j] - 5.0) / 0.2;
    EXPECT_NEAR(d[j], z * z < 16 ? kC / 0.2 * std::exp(-0.5 * z * z) : 0.0, 1e-12) << grid[j];
  }
}

TEST(KdeDensity, MatchesDirectEvaluationOnRandomData) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> nd(3.0, 2.0);
  // every sample takes part up to 10,000 of them
  for (std::size_t n : {1u, 2u, 17u, 50u, 51u, 99u, 100u, 150u, 1000u, 1049u, 10000u}) {
    std::vector<double> xs(n);
    for (double& x : xs) x = nd(rng);
    const auto grid = linspace(-6, 12, 80);
    for (double bw : {0.0, 0.7}) {
      const double h = kde_bandwidth(xs, bw);
      const auto got = kde_density(xs, grid, bw);
      const auto want = reference(xs, grid, h);
      for (std::size_t j = 0; j < grid.size(); ++j)
        ASSERT_NEAR(got[j], want[j], 1e-12 * (1 + want[j])) << "n=" << n << " j=" << j;
    }
  }
}

TEST(KdeDensity, UnitAreaAtEverySize) {
  // with a huge bandwidth every kernel is about c, so the sum is m * c / (m h) = c / h at every size
  const std::vector<double> grid{0.0};
  for (std::size_t n : {50u, 99u, 100u, 150u, 1000u, 10001u, 25000u}) {
    std::vector<double> xs(n, 0.0);
    const auto d = kde_density(xs, grid, 1e6);
    EXPECT_NEAR(d[0], kC / 1e6, 1e-15) << n;
  }
  // past 10,000 samples evenly spaced ranks stand for them: the curve keeps unit area and the
  // shape of the whole sample
  std::mt19937_64 rng(7);
  std::gamma_distribution<double> gd(2.0, 1.5);
  std::vector<double> xs(40000);
  for (double& x : xs) x = gd(rng);
  const auto fine = linspace(-5, 30, 701);
  const auto d = kde_density(xs, fine, 0.0);
  const auto want = reference(xs, fine, kde_bandwidth(xs, 0.0));
  double area = 0, peak = 0;
  for (std::size_t k = 1; k < fine.size(); ++k) area += (fine[k] - fine[k - 1]) * (d[k] + d[k - 1]) / 2;
  for (double w : want) peak = std::max(peak, w);
  EXPECT_NEAR(area, 1.0, 1e-3);
  for (std::size_t j = 0; j < fine.size(); ++j) ASSERT_NEAR(d[j], want[j], 2e-3 * peak) << fine[j];
}

TEST(KdeDensity, UnitAreaWithoutWeight) {
  const std::vector<double> xs{0.1, 0.5, 1.5, 2.0, 2.2, 3.9};
  const auto grid = linspace(-10, 14, 4001);
  const auto d = kde_density(xs, grid, 0.0);
  double area = 0;
  for (std::size_t k = 1; k < grid.size(); ++k) area += (grid[k] - grid[k - 1]) * (d[k] + d[k - 1]) / 2;
  EXPECT_NEAR(area, 1.0, 1e-3);  // cut off at |z| = 4
}

TEST(KdeDensity, EmptyAndNonFiniteSamples) {
  const std::vector<double> grid = linspace(0, 1, 40);
  for (double v : kde_density(std::vector<double>{}, grid, 0.0)) EXPECT_EQ(v, 0.0);
  // NaN and infinite samples take no part, neither in the sum nor in the count.
  const auto d = kde_density(std::vector<double>{0.5, NAN, INFINITY}, grid, 0.2);
  const auto one = kde_density(std::vector<double>{0.5}, grid, 0.2);
  for (std::size_t j = 0; j < grid.size(); ++j) {
    EXPECT_TRUE(std::isfinite(d[j]));
    EXPECT_NEAR(d[j], one[j], 1e-15);
  }
  const auto a = kde_density(std::vector<double>{0.2, NAN, 0.7}, grid, 0.0);
  const auto b = kde_density(std::vector<double>{0.2, 0.7}, grid, 0.0);
  for (std::size_t j = 0; j < grid.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-15);
}

DensitySpec spec_of(std::vector<DensitySeries> s, std::string order) {
  DensitySpec spec;
  spec.series = std::move(s);
  spec.sort_order = std::move(order);
  return spec;
}

std::string names(const std::vector<DensitySeries>& s) {
  std::string out;
  for (const auto& x : s) out += x.name;
  return out;
}

TEST(KdeDensity, SeriesOrderByMean) {
  const std::vector<DensitySeries> base{{"a", {1}}, {"c", {3, 3}}, {"b", {1, 3}}, {"e", {}}};
  const struct {
    const char* word;
    const char* order;
  } cases[] = {
      {"desc", "cbae"},  {"descending", "cbae"}, {"asc", "eabc"}, {"ascending", "eabc"},
      {"alpha", "abce"}, {"alphabetical", "abce"}, {"alpha_desc", "ecba"},
      {"none", "acbe"},  {"", "acbe"},           {"NONE", "acbe"}, {"Desc", "acbe"},
  };
  for (const auto& c : cases) EXPECT_EQ(names(order_series_by_mean(spec_of(base, c.word))), c.order) << c.word;
  // copies keep their values
  const auto o = order_series_by_mean(spec_of(base, "desc"));
  EXPECT_EQ(o[0].values, (std::vector<double>{3, 3}));
  // equal means keep their given order; a NaN mean goes last
  EXPECT_EQ(names(order_series_by_mean(spec_of({{"x", {2}}, {"y", {NAN}}, {"z", {2}}, {"w", {1}}}, "asc"))),
            "wxzy");
}

TEST(KdeDensity, GridOverPaddedRange) {
  const std::vector<DensitySeries> s{{"a", {1, 2}}, {"b", {3, NAN, -INFINITY}}};
  auto g = density_grid(s, 80, 40);
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->lo, 0.76);
  EXPECT_DOUBLE_EQ(g->hi, 3.24);
  ASSERT_EQ(g->points.size(), 80u);
  EXPECT_EQ(g->points[0], g->lo);
  EXPECT_NEAR(g->points[79], 3.24, 1e-12);
  EXPECT_EQ(density_grid(s, 10, 40)->points.size(), 40u);
  EXPECT_EQ(density_grid(s, 80, 60)->points.size(), 80u);
  EXPECT_EQ(density_grid(s, 10, 80)->points.size(), 80u);
  EXPECT_FALSE(density_grid(std::vector<DensitySeries>{{"a", {NAN, INFINITY}}, {"b", {}}}, 80, 40));
  EXPECT_FALSE(density_grid(std::vector<DensitySeries>{}, 80, 40));
}

TEST(KdeDensity, EqualValuesKeepAWideRange) {
  // one repeated value: the unit range around it
  auto g = density_grid(std::vector<DensitySeries>{{"a", {5, 5}}}, 80, 40);
  EXPECT_DOUBLE_EQ(g->lo, 4.5);
  EXPECT_DOUBLE_EQ(g->hi, 5.5);
  // so large that the absolute pad vanishes: still a range with a width
  for (double v : {1e20, -3e30}) {
    g = density_grid(std::vector<DensitySeries>{{"a", {v, v}}}, 80, 40);
    EXPECT_GT(g->span, 0.0) << v;
    EXPECT_LT(g->lo, v);
    EXPECT_GT(g->hi, v);
  }
}

}  // namespace
