// The average linkage must merge the same pairs, in the same order, at the
// very same heights (bit for bit) as the exhaustive scan, ties included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/statistical/common/linkage.hpp"

using namespace korv::plot;

namespace {

// A fixed generator gives the same rows on every run and platform. The product wraps modulo 2^64
// by design; the shift drops the low bits, which repeat soonest, and leaves 53 bits, which a
// double holds exactly.
struct Lcg {
  std::uint64_t x;
  std::uint64_t next() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x >> 11;
  }
};

using Rows = std::vector<std::vector<double>>;

// One generator fills the rows in order, so changing the seed, a size or the number of draws in f
// changes the data of that case.
Rows drawn(std::uint64_t seed, std::size_t n, std::size_t dims, const std::function<double(Lcg&)>& f) {
  Lcg g{seed};
  Rows r(n);
  for (auto& row : r)
    for (std::size_t c = 0; c < dims; ++c) row.push_back(f(g));
  return r;
}

// The rows are a function so that listing the cases for registration builds no data. The name
// becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
struct Case {
  std::string name;
  std::function<Rows()> rows;
};

// Built on the first call, so it is ready whenever test registration asks for its size and names.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"two", [] { return Rows{{0}, {1}}; }},
      {"worked_example", [] { return Rows{{0}, {1}, {3}}; }},
      {"uniform", [] { return drawn(1, 90, 3, [](Lcg& g) { return double(g.next() % 100000) / 1000; }); }},
      {"uniform_wide", [] { return drawn(2, 70, 8, [](Lcg& g) { return double(g.next() % 1000000) / 7.0; }); }},
      {"small_integers", [] { return drawn(3, 80, 2, [](Lcg& g) { return double(g.next() % 4); }); }},
      {"one_dimension_ties", [] { return drawn(4, 100, 1, [](Lcg& g) { return double(g.next() % 10); }); }},
      {"halves", [] { return drawn(5, 60, 1, [](Lcg& g) { return double(g.next() % 16) * 0.5; }); }},
      {"lattice",
       [] {
         Rows r;
         // Neighbours on the 8 by 8 grid are all exactly 1 apart, so the first merges are decided
         // by tie order alone.
         for (int i = 0; i < 64; ++i) r.push_back({double(i % 8), double(i / 8)});
         return r;
       }},
      {"duplicates", [] { return Rows(40, std::vector<double>{1.5, 2.5}); }},
      {"duplicate_pairs",
       [] {
         Rows r = drawn(6, 30, 2, [](Lcg& g) { return double(g.next() % 1000) / 3.0; });
         Rows twice = r;
         // Row i and row i + 30 are equal, which gives at least thirty pairs at distance zero.
         twice.insert(twice.end(), r.begin(), r.end());
         return twice;
       }},
      {"ragged_rows",
       [] {
         Rows r = drawn(7, 50, 3, [](Lcg& g) { return double(g.next() % 7); });
         // Every third row is cut to no coordinate or one: row 0 becomes empty, row 3 keeps one,
         // row 6 is empty again.
         for (std::size_t i = 0; i < r.size(); i += 3) r[i].resize(i % 2);
         return r;
       }},
      {"infinite_distances",
       [] { return drawn(8, 40, 2, [](Lcg& g) { return g.next() % 5 == 0 ? 1e200 : double(g.next() % 9); }); }},
      {"not_a_number_rows",
       [] {
         Rows r = drawn(9, 40, 2, [](Lcg& g) { return double(g.next() % 9); });
         r[5][0] = std::numeric_limits<double>::quiet_NaN();
         // Row 5 keeps only its second coordinate and row 17 only its first, so these two have
         // none in common.
         r[17][1] = std::numeric_limits<double>::quiet_NaN();
         return r;
       }},
      {"first_rows_not_a_number",
       [] {
         Rows r = drawn(10, 20, 2, [](Lcg& g) { return double(g.next() % 9); });
         r[0][0] = std::numeric_limits<double>::quiet_NaN();
         return r;
       }},
      // Large enough that many rows lose their nearest pair to a merge
      // before they come up again.
      {"uniform_400", [] { return drawn(12, 400, 4, [](Lcg& g) { return double(g.next() % 1000000) / 1e4; }); }},
      {"integer_ties_300", [] { return drawn(13, 300, 2, [](Lcg& g) { return double(g.next() % 12); }); }},
      {"clumps_300",
       [] {
         // Clump centres are 100 apart on each axis and the spread stays below 10, so near and far
         // distances are clearly separated.
         return drawn(14, 300, 3, [](Lcg& g) { return double(g.next() % 5) * 100.0 + double(g.next() % 1000) / 100; });
       }},
      // Many dimensions of uniform values: the distances bunch up, and rows
      // lose their nearest pair to merges again and again.
      {"uniform_wide_600",
       [] { return drawn(15, 600, 60, [](Lcg& g) { return double(g.next() % 10000) / 1e4; }); }},
      {"integer_ties_600", [] { return drawn(16, 600, 3, [](Lcg& g) { return double(g.next() % 4); }); }},
      // One row every other row is nearest to: its merge leaves them all
      // without their nearest pair at once.
      {"hub",
       [] {
         Rows r{{0.0, 0.0}};
         Lcg g{17};
         for (int i = 0; i < 200; ++i) {
           const double a = double(g.next() % 62832) / 1e4;
           r.push_back({(5.0 + i * 1e-3) * std::cos(a), (5.0 + i * 1e-3) * std::sin(a)});
         }
         return r;
       }},
      {"tiny_and_huge", [] {
         // Exponents run from -150 to 149: squares stay finite, but a tiny one added to a huge one
         // is lost in rounding.
         return drawn(11, 60, 2, [](Lcg& g) { return std::ldexp(double(g.next() % 1000), int(g.next() % 300) - 150); });
       }},
  };
  return c;
}

// Comparing bytes also tells 0.0 from -0.0, which == does not. NaNs are matched first, since their
// bits may differ without meaning anything.
bool same_bits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class AverageLinkage : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AverageLinkage, SameMergesAsTheExhaustiveScan) {
  const Rows rows = cases()[GetParam()].rows();
  // A flat row-by-row matrix, const so that both algorithms read the same distances.
  const std::vector<double> d = row_distances(rows, rows.size());
  const auto want = average_linkage_exhaustive(d, rows.size());
  const auto got = average_linkage(d, rows.size());
  ASSERT_EQ(got.size(), want.size());
  // Each merge turns two clusters into one, so n rows take n - 1 merges. Both sizes are checked
  // before the loop indexes the lists.
  ASSERT_EQ(got.size(), rows.size() - 1);
  for (std::size_t k = 0; k < got.size(); ++k) {
    // Stops at the first difference, because later merges refer to clusters made by earlier ones
    // and would differ as a consequence.
    ASSERT_EQ(got[k].first, want[k].first) << "merge " << k;
    ASSERT_EQ(got[k].second, want[k].second) << "merge " << k;
    ASSERT_TRUE(same_bits(got[k].height, want[k].height))
        << "merge " << k << ": " << got[k].height << " instead of " << want[k].height;
  }
}

// The parameter is an index into cases(), so a case added to the list is run without a change
// here.
INSTANTIATE_TEST_SUITE_P(Rows, AverageLinkage, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const auto& info) { return cases()[info.param].name; });

TEST(AverageLinkageMatrix, WorkedExampleAndDegenerateSizes) {
  // Rows 0 and 1 merge at height 1 and become cluster 3, the first number after the three rows.
  // Row 2 is 3 and 2 away from them, so it joins at the average, 2.5, with the smaller number
  // listed first.
  const auto m = average_linkage(row_distances(Rows{{0}, {1}, {3}}, 3), 3);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].first, 0u);
  EXPECT_EQ(m[0].second, 1u);
  EXPECT_EQ(m[0].height, 1.0);
  EXPECT_EQ(m[1].first, 2u);
  EXPECT_EQ(m[1].second, 3u);
  EXPECT_EQ(m[1].height, 2.5);
  EXPECT_TRUE(average_linkage(std::vector<double>{0.0}, 1).empty());
  EXPECT_TRUE(average_linkage(std::vector<double>{0.0, 1.0}, 2).empty());  // matrix too small
}

}  // namespace

// A coordinate that is NaN or infinite in either row is skipped, and the sum of squares is scaled
// up by all coordinates over those compared: 9 * 2 / 1 = 18.
TEST(RowDistances, MissingCoordinatesAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rows rows;
    double d01;  // distance of rows 0 and 1
  };
  const Case cases[] = {
      {"complete rows", {{0, 0}, {3, 4}}, 5.0},
      // one of two coordinates compared: its square counts twice
      {"gap in one row", {{0, nan}, {3, 4}}, std::sqrt(18.0)},
      {"gap in the other row", {{3, 4}, {0, -inf}}, std::sqrt(18.0)},
      {"same value where both are present", {{1, nan}, {1, 50}}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> d = row_distances(c.rows, c.rows.size());
    EXPECT_DOUBLE_EQ(d[1], c.d01);
    // Entry 2 is row 1 to row 0, so the matrix must be symmetric.
    EXPECT_DOUBLE_EQ(d[2], c.d01);
  }
  // Rows with no coordinate in common are as far apart as the farthest pair,
  // so every distance stays a number and they join last.
  const Rows apart{{nan, 1}, {2, nan}, {2, 4}};
  const std::vector<double> d = row_distances(apart, 3);
  // Rows 0 and 2 share only the second coordinate: 3 squared, doubled, is 18. Rows 0 and 1 share
  // none and take that same largest distance, while rows 1 and 2 agree where both are present and
  // merge first, at 0.
  EXPECT_DOUBLE_EQ(d[0 * 3 + 2], 3.0 * std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(d[1 * 3 + 2], 0.0);
  EXPECT_DOUBLE_EQ(d[0 * 3 + 1], 3.0 * std::sqrt(2.0));
  const auto m = average_linkage(d, 3);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].first, 1u);
  EXPECT_EQ(m[0].second, 2u);
  for (const auto& merge : m) EXPECT_TRUE(std::isfinite(merge.height));
}
