#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "bindings/catalog/catalog_tables.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"

using namespace korv::plot;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Every catalog family's call declares how a page past its budget is drawn,
// once, so none is cut to its leading items unseen.
TEST(PageThinning, EveryCatalogCallDeclaresItsFormOnce) {
  std::set<std::string> calls;
  for (const korv::catalog::ParamExample& e : korv::catalog::param_examples())
    calls.insert(korv::resolve_call_name(e.family));
  ASSERT_GT(calls.size(), 40u);
  for (const std::string& c : calls) {
    ASSERT_TRUE(korv::registered_call(c)) << c;
    std::size_t rows = 0;
    korv::thinning_registry.for_each([&](const korv::ThinningRow& r) { rows += r.call == c; });
    EXPECT_EQ(rows, 1u) << c << " declares its form " << rows << " times";
  }
  // and every declaration names a call row
  korv::thinning_registry.for_each(
      [](const korv::ThinningRow& r) { EXPECT_TRUE(korv::registered_call(r.call)) << r.call; });
}

TEST(DrawAllowance, IsUnlimitedOutsideACutAndNestsWithin) {
  EXPECT_EQ(draw_allowance(), kNoAllowance);
  note_thinned(1, 10, "bars", korv::kDecimateForm);  // outside a cut: said nowhere
  {
    DrawAllowance outer(100);
    EXPECT_EQ(draw_allowance(), 100u);
    {
      DrawAllowance inner(7);
      EXPECT_EQ(draw_allowance(), 7u);
      note_thinned(7, 9, "tiles", korv::kFoldForm);
      EXPECT_EQ(inner.thinned().size(), 1u);
    }
    EXPECT_EQ(draw_allowance(), 100u);
    // a list drawn whole is not a thinned one
    note_thinned(5, 5, "bars", korv::kDecimateForm);
    EXPECT_TRUE(outer.thinned().empty());
  }
  EXPECT_EQ(draw_allowance(), kNoAllowance);
}

TEST(DrawAllowance, FoldKeepsTheGreatestAndSumsTheRestCompensated) {
  struct Case {
    const char* what;
    std::vector<double> weights;
    std::size_t keep;
    std::vector<std::size_t> kept, folded;
  };
  const Case cases[] = {
      {"few enough: all kept", {3, 1, 2}, 3, {0, 1, 2}, {}},
      {"the greatest keep - 1, in input order", {1, 9, 3, 7, 2}, 3, {1, 3}, {0, 2, 4}},
      {"ties go to the earlier", {5, 5, 5, 5}, 3, {0, 1}, {2, 3}},
      {"missing and non-positive weights are no parts: they fold", {kNaN, 4, -1, 0, 3, 2, 1}, 3, {1, 4},
       {0, 2, 3, 5, 6}},
      {"fewer parts than the allowance", {kNaN, 4, -1, 0}, 3, {1}, {0, 2, 3}},
      {"an allowance of one folds every part", {2, 3, 4}, 1, {}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    const FoldPlan p = plan_fold(c.weights, c.keep);
    EXPECT_EQ(p.kept, c.kept) << c.what;
    EXPECT_EQ(p.folded, c.folded) << c.what;
    double sum = 0;
    for (std::size_t i : c.folded)
      if (c.weights[i] > 0) sum += c.weights[i];
    EXPECT_DOUBLE_EQ(p.sum, sum) << c.what;
  }
  // a hundred thousand tenths fold into ten thousand, as the data holds
  std::vector<double> tenths(100001, 0.1);
  tenths[0] = 1e6;
  EXPECT_EQ(plan_fold(tenths, 2).sum, 10000.0);
  EXPECT_EQ(other_label(99999), "Other (99999 items)");
  EXPECT_EQ(other_label(3, "slices"), "Other (3 slices)");
}

TEST(DrawAllowance, PixelColumnsKeepEachColumnsEndsAndExtremes) {
  // a million items over 100 columns: each column's first, last, least and greatest
  const std::size_t n = 1000000;
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(double(i) * 0.001) * double(i % 977);
  v[123457] = 1e9;   // the series' greatest, inside a column
  v[876543] = -1e9;  // and its least
  v[500000] = kNaN;
  const std::vector<std::size_t> kept = plan_pixel_columns(n, 100, 100000, v);
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
  EXPECT_LE(kept.size(), 400u);
  EXPECT_EQ(kept.front(), 0u);
  EXPECT_EQ(kept.back(), n - 1);
  for (std::size_t want : {std::size_t(123457), std::size_t(876543)})
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), want)) << want;
  for (std::size_t c = 0; c < 100; ++c) {
    const std::size_t from = c * n / 100, to = (c + 1) * n / 100;
    const auto lo = std::min_element(v.begin() + from, v.begin() + to, [](double a, double b) {
      return std::isnan(b) ? !std::isnan(a) : a < b;
    });
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), from)) << c;
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), to - 1)) << c;
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), std::size_t(lo - v.begin()))) << c;
  }
  // an allowance of fewer than four a column takes fewer columns
  EXPECT_LE(plan_pixel_columns(n, 800, 40, v).size(), 40u);
  // every item where they fit
  EXPECT_EQ(plan_pixel_columns(30, 800, 100, std::span<const double>(v).first(30)).size(), 30u);
}

namespace {

bool kept_has(const std::vector<std::size_t>& kept, std::size_t i) {
  return std::binary_search(kept.begin(), kept.end(), i);
}

// Whether a run of drawn items crosses the whole's break between i - 1 and
// i: drawn neighbours either side of it, neither a missing item.
bool joins_across(const std::vector<std::size_t>& kept, const std::vector<double>& v, std::size_t i) {
  const auto after = std::lower_bound(kept.begin(), kept.end(), i);
  if (after == kept.begin() || after == kept.end()) return false;
  const std::size_t a = *(after - 1), b = *after;
  return !std::isnan(v[a]) && !std::isnan(v[b]) && b != a + 1;
}

}  // namespace

TEST(DrawAllowance, LineColumnsKeepWhereALineBreaks) {
  const std::size_t n = 200000;
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = double((i * 7919) % 1000);
  // missing runs, one a column apart from the next: each is drawn as a break
  std::vector<std::size_t> gaps;
  for (std::size_t g = 1000; g + 50 < n; g += 2000) {
    for (std::size_t i = g; i < g + 50; ++i) v[i] = kNaN;
    gaps.push_back(g);
  }
  const std::span<const double> line[] = {v};
  const std::vector<std::size_t> kept = plan_line_columns(n, 100, 5000, {.values = line, .breaks = line});
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_LE(kept.size(), 5000u);
  for (std::size_t g : gaps) {
    // a missing item of the run is drawn, and neither side joins over it
    bool missing = false;
    for (std::size_t i = g; i < g + 50; ++i) missing = missing || kept_has(kept, i);
    EXPECT_TRUE(missing) << g;
    EXPECT_FALSE(joins_across(kept, v, g)) << g;
    EXPECT_FALSE(joins_across(kept, v, g + 50)) << g;
  }
  // a step past the threshold inside a column, at no extreme of it: both
  // sides drawn as neighbours, where a plan without the threshold skips them
  std::vector<double> stepped(n);
  for (std::size_t i = 0; i < n; ++i) stepped[i] = 500 + 10 * std::sin(double(i) * 0.01) + (i % 2000 >= 777 ? 5 : 0);
  const std::span<const double> line_of_steps[] = {stepped};
  const std::vector<std::size_t> steps =
      plan_line_columns(n, 100, 5000, {.values = line_of_steps, .breaks = line_of_steps, .step = 1});
  const std::vector<std::size_t> plain =
      plan_line_columns(n, 100, 5000, {.values = line_of_steps, .breaks = line_of_steps});
  std::size_t skipped = 0;
  for (std::size_t i = 777; i < n; i += 2000) {
    EXPECT_TRUE(kept_has(steps, i - 1) && kept_has(steps, i)) << i;
    skipped += !(kept_has(plain, i - 1) && kept_has(plain, i));
  }
  EXPECT_GT(skipped, 50u);
  // marked items are drawn whatever the columns keep
  const std::vector<std::size_t> marked = {7, 77777, 123456};
  const std::vector<std::size_t> with = plan_line_columns(n, 100, 5000, {.values = line, .marked = marked});
  for (std::size_t i : marked) EXPECT_TRUE(kept_has(with, i)) << i;
  EXPECT_TRUE(std::is_sorted(with.begin(), with.end()));
  EXPECT_EQ(std::adjacent_find(with.begin(), with.end()), with.end());
}

TEST(DrawAllowance, ManyLinesShareTheirEnvelopeWhereTheirOwnKeysDoNotFit) {
  const std::size_t n = 20000, lines_n = 40;
  std::vector<std::vector<double>> lines(lines_n, std::vector<double>(n));
  for (std::size_t s = 0; s < lines_n; ++s)
    for (std::size_t i = 0; i < n; ++i) lines[s][i] = double((i * (s + 3) * 31) % 1009);
  lines[17][12345] = 1e6;   // the greatest of all
  lines[33][4321] = -1e6;   // the least
  lines[5][n - 3] = 5e5;    // a line's own greatest, late
  std::vector<std::span<const double>> spans(lines.begin(), lines.end());
  // room for every line's own keys at every column
  const std::vector<std::size_t> own = plan_line_columns(n, 100, 20000, {.values = spans});
  // room for the envelope only: still each column's greatest and least of all
  const std::vector<std::size_t> shared = plan_line_columns(n, 100, 1200, {.values = spans});
  EXPECT_LE(shared.size(), 1200u);
  EXPECT_LT(shared.size(), own.size());
  for (const std::vector<std::size_t>* kept : {&own, &shared}) {
    EXPECT_TRUE(kept_has(*kept, 12345) && kept_has(*kept, 4321) && kept_has(*kept, n - 3));
    EXPECT_EQ(kept->front(), 0u);
    EXPECT_EQ(kept->back(), n - 1);
  }
}

TEST(DrawAllowance, LineSampleHoldsTheLeastAndGreatestAndFoldsSumCompensated) {
  std::vector<std::vector<double>> lines(1000, std::vector<double>(5, 1.0));
  lines[998][2] = 1e9;
  lines[3][4] = -7;
  lines[500][0] = kNaN;
  std::vector<std::span<const double>> spans(lines.begin(), lines.end());
  for (std::size_t keep : {std::size_t(2), std::size_t(10), std::size_t(999)}) {
    const std::vector<std::size_t> s = plan_line_sample(spans, keep);
    EXPECT_LE(s.size(), keep);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    EXPECT_TRUE(kept_has(s, 998) && kept_has(s, 3)) << keep;
  }
  EXPECT_EQ(plan_line_sample(spans, 1000).size(), 1000u);
  // an item of two lines (a band's edges): the one holding either extreme
  const std::vector<std::size_t> bands = plan_line_sample(spans, 4, 2);
  EXPECT_TRUE(kept_has(bands, 499) && kept_has(bands, 1)) << bands.size();
  EXPECT_LE(bands.back(), 499u);
  // the folded lines' sums, missing where none holds a value
  std::vector<double> a(100001, 0.1), b = {1.0, kNaN};
  a[1] = kNaN;
  const std::span<const double> two[] = {a, b};
  const std::size_t both[] = {0, 1};
  const std::vector<double> sums = folded_sums(two, both, 3);
  EXPECT_EQ(sums[0], 1.1);
  EXPECT_TRUE(std::isnan(sums[1]));
  EXPECT_EQ(sums[2], 0.1);
  // a hundred thousand lines of a tenth sum to ten thousand, as the data holds
  std::vector<double> tenth = {0.1};
  std::vector<std::span<const double>> tenths(100000, std::span<const double>(tenth));
  std::vector<std::size_t> every(tenths.size());
  std::iota(every.begin(), every.end(), std::size_t{0});
  EXPECT_EQ(folded_sums(tenths, every, 1)[0], 10000.0);
  EXPECT_EQ(merged_label("D3", "D9"), "D3 to D9");
  // items drawn at the planned places; every one where the plan kept all
  const DrawnItems some({2, 5, 9}, 10), all({0, 1, 2}, 3);
  EXPECT_TRUE(some.thinned());
  EXPECT_FALSE(all.thinned());
  EXPECT_EQ(some.size(), 3u);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(some[1], 5u);
  EXPECT_EQ(all[1], 1u);
  EXPECT_EQ(some.within(6), 2u);
  EXPECT_EQ(all.within(9), 3u);
  EXPECT_FALSE(some.adjacent(1));
}

TEST(DrawAllowance, AGridsItemsFollowTheirKeptRowsAndItems) {
  // slot r * 4 + j of 3 rows, and two slots past the grid
  std::vector<int> grid(14);
  std::iota(grid.begin(), grid.end(), 0);
  const std::size_t rows[] = {0, 2}, kept[] = {1, 3};
  EXPECT_EQ(gather_grid_kept(std::span<const int>(grid), 3, 4, rows, kept), (std::vector<int>{1, 3, 9, 11, 12, 13}));
  // a list too short to be the grid comes back as it is
  const std::vector<int> short_list = {5, 6};
  EXPECT_EQ(gather_grid_kept(std::span<const int>(short_list), 3, 4, rows, kept), short_list);
}

TEST(DrawAllowance, PixelColumnsFillTheAllowanceTheDoorReadsAsHeld) {
  // 346 items a little past an allowance of 340: the plan keeps near all of
  // the allowance (the page door steps up from a list it held), never past it
  std::vector<double> v(346);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = double((i * 37) % 101);
  const std::span<const double> keys[] = {v, v, v, v};
  const std::vector<std::size_t> kept = plan_pixel_columns(v.size(), 684, 340, keys);
  EXPECT_LE(kept.size(), 340u);
  EXPECT_GE(kept.size() * 9, 340u * 8);
}

TEST(DrawAllowance, SampleKeepsTheExtremesAndItsAllowance) {
  std::vector<double> v;
  for (int i = 0; i < 100000; ++i) v.push_back(double((i * 7919) % 100003));
  v[31337] = -5;
  v[777] = 1e7;
  v[4242] = kNaN;
  for (std::size_t keep : {std::size_t(2), std::size_t(10), std::size_t(5000)}) {
    const std::vector<std::size_t> s = plan_sample(v, keep);
    EXPECT_LE(s.size(), keep);
    EXPECT_GE(s.size(), std::min<std::size_t>(keep, 2));
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    EXPECT_TRUE(std::binary_search(s.begin(), s.end(), 31337u)) << keep;
    EXPECT_TRUE(std::binary_search(s.begin(), s.end(), 777u)) << keep;
    EXPECT_FALSE(std::binary_search(s.begin(), s.end(), 4242u)) << keep;
  }
  // shares in proportion, none below the two that hold its span (or its own size)
  const std::size_t sizes[] = {9000, 900, 99, 1, 5};
  const std::vector<std::size_t> split = split_allowance(sizes, 1000);
  ASSERT_EQ(split.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const double share = double(sizes[i]) * 1000.0 / 10005.0;
    EXPECT_EQ(split[i], std::min(sizes[i], std::max<std::size_t>(std::size_t(share), 2))) << i;
  }
  EXPECT_EQ(split_allowance(sizes, 20000), std::vector<std::size_t>(std::begin(sizes), std::end(sizes)));
}

TEST(DrawAllowance, PointSampleKeepsEachAxissEndsAndEachGroupsFirst) {
  // x sorted, the least y late, a point of the greatest x whose y is
  // missing (so not drawn, and no end), groups first seen late, and a colour
  // whose greatest value lies at a point not drawn
  const std::size_t n = 100000;
  std::vector<double> x(n), y(n), c(n);
  std::vector<std::string> g(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = double(i);
    y[i] = double((i * 7919) % 1000);
    c[i] = double(i % 97);
    g[i] = "g" + std::to_string(i * 12 / n);
  }
  y[n - 1] = kNaN;
  y[80000] = -5;
  c[n - 1] = 1e6;
  const std::span<const double> keys[] = {x, y, c};
  const std::span<const std::string> groups[] = {g};
  struct Case {
    std::size_t keep;
    bool groups;
  };
  for (const Case k : {Case{10, false}, Case{64, true}, Case{5000, true}, Case{n, true}}) {
    const std::vector<std::size_t> s =
        plan_point_sample(n, keys, 2, k.groups ? std::span(groups) : std::span<const std::span<const std::string>>(), k.keep);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()) && std::adjacent_find(s.begin(), s.end()) == s.end());
    if (k.keep >= n) {
      // every point drawn; the one not drawn kept for its colour
      EXPECT_EQ(s.size(), n) << k.keep;
      continue;
    }
    EXPECT_LE(s.size(), k.keep + 6) << k.keep;
    auto has = [&](std::size_t i) { return std::binary_search(s.begin(), s.end(), i); };
    // x's ends among the points drawn: the first and the last with a y
    EXPECT_TRUE(has(0) && has(n - 2) && has(80000)) << k.keep;
    EXPECT_TRUE(has(n - 1)) << k.keep;  // the colour's greatest, read by a scale of all colours
    if (k.groups)
      for (std::size_t j = 0; j < 12; ++j) {
        const std::size_t first = (j * n + 11) / 12;
        EXPECT_EQ(g[first], "g" + std::to_string(j));
        EXPECT_TRUE(has(first)) << k.keep << " group " << j;
      }
    // the rest an even stride over the points drawn
    EXPECT_GE(s.size(), k.keep * 9 / 10) << k.keep;
  }
  // a drawn place of each kept point, none of one left out
  DrawnItems d(plan_point_sample(n, keys, 2, groups, 5000), n);
  ASSERT_TRUE(d.thinned());
  for (std::size_t p = 0; p < d.size(); ++p) EXPECT_EQ(d.place_of(d[p]), p);
  EXPECT_EQ(d.place_of(1), DrawnItems::npos);
  EXPECT_EQ(DrawnItems().place_of(7), 7u);
}

TEST(DrawAllowance, TheNoteLiesInAStripOfItsOwnUnderTheSvg) {
  const std::string before = "<html><body><div><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" "
                             "viewBox=\"0 0 400 300\"><rect x=\"0\" y=\"290\" width=\"400\" height=\"10\"/></svg>"
                             "</div><script>var s='<svg>';</script></body></html>";
  const Thinned t[] = {{54541, 100000, "bars", korv::kFoldForm}, {12, 3000, "series", korv::kFoldForm}};
  const std::string note = thinned_note(t);
  EXPECT_EQ(note, "54,541 of 100,000 bars drawn; the rest folded into 'Other'. 12 of 3,000 series drawn; the rest "
                  "folded into 'Other'");
  std::string page = before;
  ASSERT_TRUE(write_page_note(page, note, WholeValues{3, 2.5, 2}));
  const std::size_t svg = page.find("<svg"), end = page.find("</svg>");
  const std::string_view head = std::string_view(page).substr(svg, page.find('>', svg) - svg);
  // the svg grew by the strip, its view box with it, and carries the whole values
  double h = 0, vh = 0;
  ASSERT_EQ(std::sscanf(std::string(head.substr(head.find(" height=\""))).c_str(), " height=\"%lf", &h), 1);
  ASSERT_EQ(std::sscanf(std::string(head.substr(head.find("viewBox=\""))).c_str(), "viewBox=\"0 0 400 %lf", &vh), 1);
  EXPECT_GT(h, 300);
  EXPECT_EQ(h, vh);
  EXPECT_NE(head.find(" data-zk-whole=\"3,2.5,2\""), std::string_view::npos);
  // each sentence a line below the chart's own marks, inside the svg
  std::size_t lines = 0;
  for (std::size_t at = page.find("<text class=\"zk-note\""); at < end; at = page.find("<text class=\"zk-note\"", at + 1)) {
    ++lines;
    double y = 0;
    ASSERT_EQ(std::sscanf(page.c_str() + page.find(" y=\"", at), " y=\"%lf", &y), 1);
    EXPECT_GT(y, 300);
    EXPECT_LT(y, h);
  }
  EXPECT_EQ(lines, 2u);
  // what follows the svg is as it was
  EXPECT_EQ(page.substr(end), before.substr(before.find("</svg>")));
  std::string none = "<html>no chart</html>";
  EXPECT_FALSE(write_page_note(none, note, std::nullopt));
  EXPECT_EQ(none, "<html>no chart</html>");
}

// A graph's nodes fold within their groups: a group that fits its share of
// the allowance is kept whole, the rest keep their greatest and fold the
// others into one node of the group's own, ties to the earlier in input
// order; links merge between the nodes drawn, each pair one link in the
// order its first link comes, and links with no end or no weight drop.
TEST(DrawAllowance, GraphFoldKeepsSmallGroupsWholeAndMergesLinksBetweenTheNodesDrawn) {
  struct Case {
    const char* what;
    std::vector<double> weights;
    std::vector<std::size_t> groups;
    std::vector<std::int32_t> sources, targets;
    std::vector<double> links;
    std::size_t keep;
    bool thinned;
    std::vector<std::size_t> kept, node_of;
    std::vector<std::pair<std::size_t, std::size_t>> others;  // (group, count)
    std::vector<std::int32_t> out_sources, out_targets;
    std::vector<double> out_weights;
  };
  const Case cases[] = {
      {"within the allowance: every node as itself", {1, 2, 3}, {}, {0, 1}, {1, 2}, {4, 5}, 3, false, {0, 1, 2},
       {0, 1, 2}, {}, {}, {}, {}},
      {"the small groups whole, the large one folded; bad links dropped",
       {5, 1, 2, 9, 3, 3, 7},
       {0, 0, 0, 0, 1, 1, 2},
       {0, 1, 3, 2, 7, -1, 0},
       {4, 4, 5, 4, 0, 2, 6},
       {1, 2, 4, kNaN, 5, 1, 0.5},
       5,
       true,
       {3, 4, 5, 6},
       {4, 4, 4, 0, 1, 2, 3},
       {{0, 3}},
       {4, 0, 4},
       {1, 2, 3},
       {3, 4, 0.5}},
      {"interleaved groups fold each their own, ties to the earlier",
       {5, 5, 5, 5, 5, 5},
       {0, 1, 0, 1, 0, 1},
       {2, 4, 3},
       {3, 5, 1},
       {1, 2, 4},
       4,
       true,
       {0, 1},
       {0, 1, 2, 3, 2, 3},
       {{0, 2}, {1, 2}},
       {2, 3},
       {3, 1},
       {3, 4}},
  };
  for (const Case& c : cases) {
    const GraphFold f = plan_graph_fold(c.weights, c.groups, c.sources, c.targets, c.links, c.keep);
    EXPECT_EQ(f.thinned, c.thinned) << c.what;
    EXPECT_EQ(f.kept, c.kept) << c.what;
    EXPECT_EQ(f.node_of, c.node_of) << c.what;
    std::vector<std::pair<std::size_t, std::size_t>> others;
    for (const GraphFold::Other& o : f.others) others.emplace_back(o.group, o.count);
    EXPECT_EQ(others, c.others) << c.what;
    if (!c.thinned) continue;
    EXPECT_EQ(f.sources, c.out_sources) << c.what;
    EXPECT_EQ(f.targets, c.out_targets) << c.what;
    EXPECT_EQ(f.weights, c.out_weights) << c.what;
  }
}

namespace {

// The marks read the plain way: every item sorted greatest first (ties to
// the earlier, a missing one as 0), summed one by one.
WholeMarks marks_by_sorting(const std::vector<double>& v) {
  WholeMarks m;
  std::vector<std::size_t> order(v.size()), present;
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto at = [&](std::size_t i) { return std::isnan(v[i]) ? 0.0 : v[i]; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at(a) > at(b); });
  for (std::size_t i : order)
    if (!std::isnan(v[i]) && present.size() < kWholeRanks) present.push_back(i);
  std::sort(present.begin(), present.end());
  m.greatest = present;
  double total = 0.0;
  for (std::size_t i : order) total += at(i);
  if (!(total > 0)) return m;
  for (std::size_t p = 0; p < kWholeQuantiles; ++p) {
    double run = 0.0;
    std::size_t k = 0;
    while (k < order.size() && !(run / total * 100 >= double(p))) run += at(order[k++]);
    m.share_cuts.push_back(order[k == 0 ? 0 : k - 1]);
  }
  return m;
}

}  // namespace

// The greatest items and the share cuts a thinned bar page keeps drawn,
// found by one pass over the sorted values, as a sort of every item finds
// them; kept across the door's turns by the values themselves.
TEST(DrawAllowance, WholeMarksAreTheSortedItemsGreatestFirst) {
  std::vector<double> spread(5000), few(5000), sorted_up(3000), with_missing(4000), negatives(2000);
  for (std::size_t i = 0; i < spread.size(); ++i) spread[i] = std::fmod(double(i) * 7919.37, 1000.0);
  const double five[] = {24, 38, 17, 42, 29};
  for (std::size_t i = 0; i < few.size(); ++i) few[i] = five[i % 5];
  for (std::size_t i = 0; i < sorted_up.size(); ++i) sorted_up[i] = double(i / 7);
  for (std::size_t i = 0; i < with_missing.size(); ++i) with_missing[i] = i % 3 ? double(i % 101) * 0.5 : kNaN;
  for (std::size_t i = 0; i < negatives.size(); ++i) negatives[i] = std::fmod(double(i) * 31.7, 40.0) - 15.0;
  const std::vector<std::vector<double>> cases = {
      spread, few, sorted_up, with_missing, negatives,
      {3.0},
      {0.0, 0.0, 0.0},        // no share is reached
      {-4.0, -1.0},           // nor here
      {kNaN, kNaN},           // nothing present
      {5.0, kNaN, 5.0, 5.0},  // ties, fewer than the ranks
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const WholeMarks want = marks_by_sorting(cases[c]);
    const WholeMarks alone = whole_marks(cases[c]);
    EXPECT_EQ(alone.greatest, want.greatest) << "case " << c;
    EXPECT_EQ(alone.share_cuts, want.share_cuts) << "case " << c;
    const WholeMemo memo;
    for (int turn = 0; turn < 2; ++turn) {
      const std::vector<double> again = cases[c];  // another address, as a turn parses it
      const WholeMarks kept = whole_marks(again);
      EXPECT_EQ(kept.greatest, want.greatest) << "case " << c << " turn " << turn;
      EXPECT_EQ(kept.share_cuts, want.share_cuts) << "case " << c << " turn " << turn;
    }
    // another list of the same length is not taken for it
    std::vector<double> other = cases[c];
    std::reverse(other.begin(), other.end());
    EXPECT_EQ(whole_marks(other).share_cuts, marks_by_sorting(other).share_cuts) << "case " << c;
  }
}
