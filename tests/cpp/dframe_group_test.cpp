/*
 * Checks grouping of rows at three levels: the chunked statistics kernel, the joining of row
 * texts, and group_aggregate on whole frames. The kernel takes a group id per value and must give
 * one answer whatever the chunk length. group_aggregate is held against the longer route, where
 * group_rows finds the groups and group_values computes each column, with one worker and with
 * eight.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <limits>
#include <vector>

#include "services/data/dframe/groupby.hpp"
#include "services/data/dframe/groupby/group_rows.hpp"
#include "services/data/dframe/transform/strings.hpp"

using namespace korv::data;

TEST(DFrameGroup, StatsPerGroup) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Group 0 gets 1, 3 and 5, group 1 only NaN, group 2 both infinities, and group 3 no row.
  const std::vector<double> v = {1, nan, 3, inf, -inf, nan, 5};
  const std::vector<std::uint32_t> g = {0, 1, 0, 2, 2, 1, 0};
  // Lengths 1 and 2 split groups across chunks, so partial results must be merged; 100 exceeds the
  // seven rows and leaves one chunk.
  for (std::size_t c : {1u, 2u, 100u}) {
    const GroupStats s = group_stats(v, g, 4, c);
    EXPECT_EQ(s.sum[0], 9.0);
    EXPECT_EQ(s.min[0], 1.0);
    EXPECT_EQ(s.max[0], 5.0);
    EXPECT_EQ(s.count[0], 3u);
    // All-NaN group: untouched.
    EXPECT_EQ(s.sum[1], 0.0);
    // With no values min stays at inf and max at -inf, the starting points that any number
    // replaces. Callers must look at count before using them.
    EXPECT_EQ(s.min[1], inf);
    EXPECT_EQ(s.max[1], -inf);
    EXPECT_EQ(s.count[1], 0u);
    // inf + -inf is NaN, though neither input was; min and max still see both values.
    EXPECT_TRUE(std::isnan(s.sum[2]));
    EXPECT_EQ(s.min[2], -inf);
    EXPECT_EQ(s.max[2], inf);
    EXPECT_EQ(s.count[3], 0u);  // a group with no rows
  }
  // The group count is an argument, so the result has three entries even without rows.
  const GroupStats e = group_stats({}, {}, 3, 4096);
  EXPECT_EQ(e.count.size(), 3u);
}

TEST(DFrameGroup, ParallelChunksAgree) {
  std::vector<double> v(300000);
  std::vector<std::uint32_t> g(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = double(i % 1000);
    g[i] = std::uint32_t(i % 7);
  }
  // A chunk as long as the input makes one single pass, the reference for the split run.
  const GroupStats a = group_stats(v, g, 7, v.size());
  const GroupStats b = group_stats(v, g, 7, group_chunk_len(v.size()));
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(a.count[k], b.count[k]);
    EXPECT_EQ(a.sum[k], b.sum[k]);  // whole numbers: exact in any order
    EXPECT_EQ(a.min[k], b.min[k]);
    EXPECT_EQ(a.max[k], b.max[k]);
  }
  EXPECT_EQ(group_chunk_len(10), 10u);
  // Zero rows still give a length of 1, so stepping or dividing by it is well defined.
  EXPECT_EQ(group_chunk_len(0), 1u);
  EXPECT_GE(group_chunk_len(100000), 4096u);
}

TEST(DFrameGroup, JoinRowTexts) {
  const std::vector<std::vector<std::string>> cols = {{"a"}, {""}, {"c"}};
  EXPECT_EQ(join_row_texts(cols, ",", 0), "a,,c");
  EXPECT_EQ(join_row_texts({{"x", "y"}}, "-", 1), "y");
  EXPECT_EQ(join_row_texts({}, ",", 0), "");
  // Row 3 lies past the end of all three columns; each reads as empty text, and the two separators
  // remain.
  EXPECT_EQ(join_row_texts(cols, "+", 3), "++");
}

namespace {

// Work started inside the arena runs on at most w threads; with w = 1 the calling thread does it
// alone.
template <class F>
auto on_workers(int w, F&& f) {
  tbb::task_arena arena(w);
  return arena.execute(std::forward<F>(f));
}

}  // namespace

TEST(DFrameGroup, OneKeyAggregatesMatchTheGroupedRows) {
  // Keys of each kind over many chunks, groups first seen in late chunks,
  // values with NaN, infinities and signed zeros, groups without values;
  // every aggregate against the row grouping and the chunk kernel apart.
  const std::size_t n = 90000;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::string> t(n);
  std::vector<double> k(n), v(n), w(n);
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t h = (i * 2654435761u) % 1000003;
    // Up to row 60000 there are at most 40 "k" texts; the "late" ones first appear after it, so
    // later chunks must add groups.
    t[i] = i < 60000 ? "k" + std::to_string(h % 40) : "late" + std::to_string(h % 500);
    if (h % 17 == 0) t[i].clear();
    // Both zeros occur: -0.0 here, and 0.0 where h % 30 is 0, as for h = 30.
    k[i] = h % 9 == 0 ? nan : h % 9 == 1 ? -0.0 : double(h % 30) / 4;
    // Sevenths round when added, so a different order of summing can show in the last bits.
    v[i] = h % 5 == 0 ? nan : h % 97 == 0 ? inf : double(h % 1000) / 7 - 50;
    // All rows of group k3 are NaN in w, which makes a group that has rows but no values.
    w[i] = t[i] == "k3" ? nan : h % 89 == 0 ? -inf : double(h % 13);
    b[i] = std::uint8_t(h % 3 == 0);
  }
  FrameData f;
  f.nrows = n;
  f.names = {"t", "v", "k", "b", "w"};
  f.columns.insert_or_assign("t", Column::text_owned(t));
  f.columns.insert_or_assign("v", Column::num(v));
  f.columns.insert_or_assign("k", Column::num(k));
  f.columns.insert_or_assign("b", Column::boolean(b));
  f.columns.insert_or_assign("w", Column::num(w));
  // Tells 0.0 from -0.0, which == would not, and accepts any two NaNs as equal.
  const auto same_bits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y); };
  for (const char* key : {"t", "k", "b"}) {
    for (GroupAgg agg : {GroupAgg::sum, GroupAgg::mean, GroupAgg::min, GroupAgg::max, GroupAgg::count}) {
      for (int workers : {1, 8}) {
        SCOPED_TRACE(std::string(key) + " agg " + std::to_string(int(agg)) + ", " + std::to_string(workers) + " workers");
        const FrameData got = on_workers(workers, [&] { return group_aggregate(f, {key}, agg); });
        const RowGroups g = on_workers(workers, [&] { return group_rows(f, {key}); });
        std::vector<std::string> names = {key};
        // The result holds the key first, then the number columns in frame order. The flag column
        // b and the text column t appear only as keys.
        for (const char* c : {"v", "k", "w"})
          if (std::string(c) != key) names.push_back(c);
        ASSERT_EQ(got.names, names);
        ASSERT_EQ(got.nrows, g.groups());
        const Column& kc = got.columns.at(key);
        // The key column comes back as text even when the key was a number or a flag.
        ASSERT_EQ(kc.kind(), ColKind::Text);
        for (std::size_t q = 0; q < g.groups(); ++q) ASSERT_EQ(kc.text_at(q), g.key_texts[0][q]) << q;
        for (std::size_t j = 1; j < names.size(); ++j) {
          const std::vector<double> want =
              on_workers(workers, [&] { return group_values(f.columns.at(names[j]).nums(), g, agg); });
          const std::vector<double>& have = got.columns.at(names[j]).nums();
          ASSERT_EQ(have.size(), want.size());
          for (std::size_t q = 0; q < want.size(); ++q)
            ASSERT_TRUE(same_bits(have[q], want[q])) << names[j] << " group " << q << ": " << have[q] << " vs " << want[q];
        }
      }
    }
  }
  // A plain count per text, and a value column shorter than the key (which
  // takes the row grouping's own route) counting only its rows.
  const FrameData counts = group_aggregate(f, {"t"}, GroupAgg::count);
  std::map<std::string, double> per;
  // A NaN differs from itself and adds 0, but the text still gets its entry in the map.
  for (std::size_t i = 0; i < n; ++i) per[t[i]] += v[i] == v[i] ? 1.0 : 0.0;
  for (std::size_t q = 0; q < counts.nrows; ++q)
    EXPECT_EQ(counts.columns.at("v").nums()[q], per[std::string(counts.columns.at("t").text_at(q))]);
  FrameData shorter = f;
  shorter.columns.insert_or_assign("v", Column::num(std::vector<double>(v.begin(), v.begin() + 100)));
  const FrameData s = group_aggregate(shorter, {"t"}, GroupAgg::count);
  double total = 0;
  for (double c : s.columns.at("v").nums()) total += c;
  double want = 0;
  for (std::size_t i = 0; i < 100; ++i) want += v[i] == v[i] ? 1.0 : 0.0;
  EXPECT_EQ(total, want);
}
