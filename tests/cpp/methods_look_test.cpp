// Documentation records of the nudge, add-on and developer blocks, the
// series colour scan and the chart kind resolver.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/edits/recolor.hpp"
#include "services/registry/doc_record.hpp"
#include "services/plot/statistical/facet/joint/kind_resolver.hpp"

using namespace korv;

// Walks the registry once and compares only records named in the table, so other records can be
// added freely. Aliases and parameters are compared as ordered lists.
TEST(MethodDocs, RecordsCarryAliasesAndParameters) {
  struct Want {
    std::string page;
    std::vector<std::string> aliases, params;
  };
  const std::map<std::string, Want> want{
      {"title_offset", {"charts/chart.md", {"shift_title", "move_title"}, {"dx", "dy"}}},
      {"legend_offset", {"charts/chart.md", {"shift_legend", "move_legend"}, {"dx", "dy"}}},
      {"x_labels_rotation", {"charts/chart.md", {"rotate_x_labels", "x_label_angle", "tilt_x"}, {"degrees"}}},
      {"y_labels_rotation", {"charts/chart.md", {"rotate_y_labels", "y_label_angle", "tilt_y"}, {"degrees"}}},
      {"png_button", {"charts/export.md", {"export_png_button", "download_png", "png_download"}, {}}},
      {"lasso", {"charts/chart.md", {"box_select", "rect_select", "rubber_band"}, {}}},
      {"range_slider", {"charts/chart.md", {"time_slider", "slider", "filter_range", "date_range"}, {}}},
      {"range_buttons", {"charts/chart.md", {"time_range_buttons", "date_buttons", "range_selector", "quick_range"}, {}}},
      {"frames", {"charts/chart.md", {"animate_frames", "play", "frame_animation", "slider_animation"},
                  {"frames", "speed_ms", "labels"}}},
      {"secondary_y", {"charts/chart.md", {"y2", "right_axis", "dual_axis", "twin_axis", "second_axis"},
                       {"values", "color", "label"}}},
      {"bar_scale", {"charts/chart.md", {"visual_scale", "bar_heights", "scale_bars"}, {"factors"}}},
      {"dev", {"charts/chart.md", {"devmode", "inspector", "layout_inspector"}, {}}},
  };
  std::map<std::string, int> found;
  docs::doc_records.for_each([&](const docs::DocRecord& r) {
    auto it = want.find(std::string(r.name));
    // The name alone is not enough to select a record; one of another category with the same name
    // is skipped and not counted.
    if (it == want.end() || r.category != "chart_method") return;
    ++found[it->first];
    EXPECT_EQ(r.page, it->second.page) << r.name;
    std::vector<std::string> a(r.aliases.begin(), r.aliases.end()), p;
    for (const auto& d : r.params) p.emplace_back(d.name);
    EXPECT_EQ(a, it->second.aliases) << r.name;
    EXPECT_EQ(p, it->second.params) << r.name;
  });
  // Looking up a name that was never seen inserts a count of 0, so a missing record fails here, as
  // does one registered twice.
  for (const auto& [name, w] : want) EXPECT_EQ(found[name], 1) << name;
}

TEST(Recolor, SeriesScan) {
  const std::string page =
      "<svg><rect data-series=\"2\" fill=\"#222222\" stroke=\"#333333\"/><rect data-series=\"0\" fill=\"#000000\"/>"
      "<rect data-series=\"+2\" fill=\"#222222\"/><rect data-series=\"2\" stroke=\"#444444\"/>"
      "<rect data-series=\"18446744073709551616\" fill=\"#555555\"/><rect data-series=\"1\" fill=\"red\"/>";
  // Pairs come out ordered by series, although series 2 stands first in the page, and a fill and a
  // stroke each give their own pair. The repeated #222222 adds no second pair. The series number
  // 18446744073709551616 is one past the largest 64-bit value and gives nothing, and neither does
  // the colour name "red".
  const auto pairs = methods::recolor_series(page);
  const std::vector<std::pair<std::uint64_t, std::string>> want{
      {0, "#000000"}, {2, "#222222"}, {2, "#333333"}, {2, "#444444"}};
  EXPECT_EQ(pairs, want);
}

// A match counts only if the colour ends there. "#fff" inside "#ffffff" and "#abc" inside "#abcd"
// go on with another hex digit, and "#abc-x" goes on as an identifier, so all three stay. A quote,
// a semicolon, a brace or the end of the text closes the colour.
TEST(Recolor, WholeColourTokensOnly) {
  struct Case {
    const char *page, *from, *to, *want;
  } cases[] = {
      {"fill=\"#fff\" x=\"#ffffff\"", "#fff", "#000", "fill=\"#000\" x=\"#ffffff\""},
      {"a:#abc;b:#abcd;c:#abc}", "#abc", "red", "a:red;b:#abcd;c:red}"},
      {"#abc", "#abc", "#def", "#def"},
      {"url(#abc-x)", "#abc", "#def", "url(#abc-x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(methods::replace_colour_token(c.page, c.from, c.to), c.want) << c.page;
}

// The resolver does no trimming, case folding, prefix removal or partial matching: " bar",
// "Histogram", "en_bar" and "ba" all give null, so callers have to test the result before using
// it.
TEST(KindResolver, ExactWordsOnly) {
  for (const char* w : {"bar", "radar", "polar", "kde", "density", "scatterternary", "facet_grid", "facetgrid",
                        "small_multiples", "joint", "bivariate", "lineplot", "hist"})
    EXPECT_NE(plot::build_fn_for_kind(w), nullptr) << w;
  for (const char* w : {"", "Histogram", " bar", "en_bar", "scatter_ternary", "ba", "small_multiples_x"})
    EXPECT_EQ(plot::build_fn_for_kind(w), nullptr) << w;
  // Synonyms must resolve to the very same function; the last check, that line and bar differ,
  // rules out one builder answering for everything.
  EXPECT_EQ(plot::build_fn_for_kind("radar"), plot::build_fn_for_kind("polar"));
  EXPECT_EQ(plot::build_fn_for_kind("box"), plot::build_fn_for_kind("boxplot"));
  EXPECT_EQ(plot::build_fn_for_kind("hist"), plot::build_fn_for_kind("histogram"));
  EXPECT_NE(plot::build_fn_for_kind("line"), plot::build_fn_for_kind("bar"));
}

// Joint variants have no aliases, and their order is part of the expectation.
TEST(KindResolver, JointFamilyCatalog) {
  const ChartFamily* f = find_chart_family("joint");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> names;
  for (const auto& v : f->variants()) {
    names.emplace_back(v.name);
    EXPECT_TRUE(v.aliases.empty());
  }
  const std::vector<std::string> want{"basic", "hexbin_kde", "hexbin_outlined_kde", "kde_histogram",
                                      "layered_bivariate", "scatter_bar"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(f->default_variant(), "basic");
}

TEST(KindResolver, CompositeNestingIsBounded) {
  // The facet builder is reached through the call table, with its payload as text, so the depth
  // limit is tested on the same handler that callers use.
  const CallEntry* facet = find_call("build_facet");
  ASSERT_NE(facet, nullptr);
  const std::string payload = R"({"family":"bar","facet_by":["a"],"values":[1]})";
  auto run_at = [&](int depth) {
    // Each live CompositeDepth object stands for one level of nesting. The vector keeps them alive
    // until the handler has returned, which simulates a deeply nested call without building such a
    // payload.
    std::vector<std::unique_ptr<plot::CompositeDepth>> held;
    for (int i = 0; i < depth; ++i) held.push_back(std::make_unique<plot::CompositeDepth>());
    std::string out;
    facet->handler(payload, out);
    return out;
  };
  // With kMax - 1 levels held there is still room for the facet itself, so the grid appears. With
  // kMax held the handler writes nothing, which shows that the bound is exact and that refusal
  // means empty output.
  EXPECT_NE(run_at(plot::CompositeDepth::kMax - 1).find("zk-facet-grid"), std::string::npos);
  EXPECT_EQ(run_at(plot::CompositeDepth::kMax), "");
}
