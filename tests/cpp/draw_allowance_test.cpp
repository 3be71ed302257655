#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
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
