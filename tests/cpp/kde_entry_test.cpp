/*
 * Turns small JSON requests into a DensitySpec and compares the fields that come out. Text goes
 * through parse_chart_input and then density_spec_from_input; the last case instead runs
 * build_kde_chart and searches the page it writes. The cases are independent except for the
 * thread's chart defaults, which the gridline case changes and puts back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_command.hpp"

namespace {

using namespace korv::plot;

DensitySpec spec_of(const std::string& json) { return density_spec_from_input(parse_chart_input(json)); }

TEST(KdeEntry, DefaultsFromSamplesOnly) {
  const DensitySpec s = spec_of(R"({"x":[1,2,3]})");
  ASSERT_EQ(s.series.size(), 1u);
  EXPECT_EQ(s.series[0].name, "Series");
  EXPECT_EQ(s.series[0].values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(s.variant, KDE_BASIC);
  EXPECT_EQ(s.width, 900);
  EXPECT_EQ(s.height, 420);
  EXPECT_EQ(s.y_label, "Density");
  EXPECT_EQ(s.x_label, "");
  EXPECT_EQ(s.sort_order, "none");
  // An alpha out of 255, not a percentage: 50 / 255 is 0.196, which the page prints as 0.20.
  EXPECT_EQ(s.fill_opacity, 50);
  EXPECT_TRUE(s.filled);
  EXPECT_EQ(s.n_points, 80u);
  EXPECT_EQ(s.bandwidth, 0.0);
  EXPECT_EQ(s.bins, 0);
  EXPECT_TRUE(s.y_series.empty());
}

TEST(KdeEntry, SampleSources) {
  // An "x" key wins over "values" even when its list is empty. Input that yields no samples, such
  // as nested series or text that is not JSON, still gives one series with no values.
  const struct {
    const char* json;
    std::vector<double> values;
  } cases[] = {
      {R"({"values":[4,5]})", {4, 5}},
      {R"({"x":[1],"values":[4,5]})", {1}},
      {R"({"x":[],"values":[4,5]})", {}},
      {R"({"x_values":[7]})", {7}},
      {R"({"series":[[1,2]],"labels":["a"]})", {}},
      {"not json", {}},
  };
  for (const auto& c : cases) {
    const DensitySpec s = spec_of(c.json);
    ASSERT_EQ(s.series.size(), 1u) << c.json;
    EXPECT_EQ(s.series[0].values, c.values) << c.json;
  }
}

TEST(KdeEntry, CategoriesFormSeriesInFirstAppearance) {
  DensitySpec s = spec_of(R"({"x":[1,2,3],"categories":["b","a","b"]})");
  ASSERT_EQ(s.series.size(), 2u);
  EXPECT_EQ(s.series[0].name, "b");
  EXPECT_EQ(s.series[0].values, (std::vector<double>{1, 3}));
  EXPECT_EQ(s.series[1].name, "a");
  EXPECT_EQ(s.series[1].values, (std::vector<double>{2}));

  // Samples beyond the end of the category list are dropped: 3 and 4 have no category, so "b"
  // holds just 2.
  s = spec_of(R"({"x":[1,2,3,4],"categories":["a","b"]})");
  ASSERT_EQ(s.series.size(), 2u);
  EXPECT_EQ(s.series[1].values, (std::vector<double>{2}));
  // Surplus categories open no series, as no sample belongs to them.
  s = spec_of(R"({"x":[1],"categories":["a","b","c"]})");
  EXPECT_EQ(s.series.size(), 1u);
  // An empty category list differs from a missing one: it leaves no series at all, where a missing
  // list gives the single default series.
  s = spec_of(R"({"x":[1,2],"categories":[]})");
  EXPECT_TRUE(s.series.empty());

  // The y values are split by the same categories as x: positions 0 and 2 are "b", hence 10 and
  // 30.
  s = spec_of(R"({"x":[1,2,3],"y":[10,20,30],"categories":["b","a","b"]})");
  ASSERT_EQ(s.y_series.size(), 2u);
  EXPECT_EQ(s.y_series[0], (std::vector<double>{10, 30}));
  EXPECT_EQ(s.y_series[1], (std::vector<double>{20}));
  // With two y values for three x values no pairing is possible, so y stays whole in y_values and
  // y_series is empty.
  s = spec_of(R"({"x":[1,2,3],"y":[10,20],"categories":["b","a","b"]})");
  EXPECT_TRUE(s.y_series.empty());
  EXPECT_EQ(s.y_values, (std::vector<double>{10, 20}));
  s = spec_of(R"({"x":[1,2],"y":[10,20]})");
  EXPECT_TRUE(s.y_series.empty());
  EXPECT_EQ(s.y_values.size(), 2u);
}

TEST(KdeEntry, VariantWordsAndTheirYTitle) {
  // One language prefix is taken off, so "en_hist" is found but "en_en_hist" is not, and "Hist"
  // shows that case matters. Words that match nothing fall back to 0. Variants 7 to 10 get an
  // empty y title, the others "Density".
  const struct {
    const char* word;
    int index;
    const char* y_label;
  } cases[] = {
      {"basic", 0, "Density"},      {"en_hist", 4, "Density"}, {"Hist", 0, "Density"},
      {"en_en_hist", 0, "Density"}, {"fr-no_fill", 1, "Density"}, {"contour", 7, ""},
      {"normalized", 5, "Density"}, {"cdf", 6, "Density"},     {"banded", 8, ""},
      {"stacked", 9, ""},           {"filled_stack", 10, ""},  {"filled", 0, "Density"},
      {"", 0, "Density"},           {"distplot", 4, "Density"}, {"rugplot", 3, "Density"},
      {"stairs", 2, "Density"},
  };
  for (const auto& c : cases) {
    const DensitySpec s = spec_of(std::string(R"({"x":[1],"variant":")") + c.word + "\"}");
    EXPECT_EQ(s.variant, c.index) << c.word;
    EXPECT_EQ(s.y_label, c.y_label) << c.word;
  }
  EXPECT_EQ(spec_of(R"({"x":[1],"variant":"contour","y_label":"Y"})").y_label, "Y");
  const auto rows = kde_variants();
  ASSERT_EQ(rows.size(), KDE_VARIANT_COUNT);
  // A row's position in the catalog is its variant number. An alias listed in two rows would fail
  // here, since one word resolves to one index.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(match_kde_variant(rows[i].name), i);
    for (auto a : rows[i].aliases) EXPECT_EQ(match_kde_variant(a), i) << a;
  }
}

TEST(KdeEntry, OptionsReachTheRecord) {
  const DensitySpec s = spec_of(
      R"({"x":[1],"title":"t","x_label":"xl","sort_order":"desc","bandwidth":0.5,"bins":-3,"width":300,)"
      R"("height":-2,"fill_opacity":0.3,"filled":false,"palette":[16711680]})");
  EXPECT_EQ(s.title, "t");
  EXPECT_EQ(s.x_label, "xl");
  EXPECT_EQ(s.sort_order, "desc");
  EXPECT_EQ(s.bandwidth, 0.5);
  // The bin count passes through unclamped; density_bin_count settles it when the histogram is
  // drawn.
  EXPECT_EQ(s.bins, -3);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 240);  // no size: the least page's height
  EXPECT_EQ(s.fill_opacity, 77);  // 30 % as a 0..255 alpha
  EXPECT_FALSE(s.filled);
  EXPECT_EQ(s.palette, (std::vector<std::uint32_t>{0xff0000}));
  // One percentage scale, clamped: 300 is full, a negative value none.
  EXPECT_EQ(spec_of(R"({"x":[1],"fill_opacity":300})").fill_opacity, 255);
  EXPECT_EQ(spec_of(R"({"x":[1],"fill_opacity":-1})").fill_opacity, 0);
  EXPECT_EQ(spec_of(R"({"x":[1],"fill_opacity":100})").fill_opacity, 255);
}

TEST(KdeEntry, GridlinesFollowTheThreadDefault) {
  // A reference, so the writes below reach later requests on this thread. The checks use EXPECT,
  // which carries on after a failure, so the restoring line is still reached.
  auto& d = thread_chart_defaults();
  const bool saved = d.gridlines;
  d.gridlines = true;
  // The default and the request combine as a logical or: a request cannot switch off gridlines
  // that the thread default has on.
  EXPECT_TRUE(spec_of(R"({"x":[1],"gridlines":false})").gridlines);
  d.gridlines = false;
  EXPECT_FALSE(spec_of(R"({"x":[1],"gridlines":false})").gridlines);
  EXPECT_TRUE(spec_of(R"({"x":[1],"gridlines":true})").gridlines);
  d.gridlines = saved;
}

TEST(KdeEntry, HandlerWritesAFinishedPage) {
  std::string out;
  build_kde_chart(R"({"x":[1,2,3],"title":"Heights"})", out);
  EXPECT_NE(out.find("<svg"), std::string::npos);
  EXPECT_NE(out.find("fill-opacity=\"0.20\""), std::string::npos);
  EXPECT_NE(out.find("</html>"), std::string::npos);
  std::string empty;
  build_kde_chart(R"({"x":[]})", empty);
  EXPECT_EQ(empty.find("<svg"), std::string::npos);
}

}  // namespace
