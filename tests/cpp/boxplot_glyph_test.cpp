/*
 * Checks the SVG text that the box plot writers append to a frame's output: boxes with whiskers,
 * notched outlines, category labels, outlier circles, legend and axis titles. It also covers the
 * steps that group values by label, order the groups and walk the statistics series by series.
 * Output accumulates in the frame, so a check of the whole text needs a fixture that nothing else
 * has written to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/statistical/boxplot/box_common.hpp"

using namespace korv::plot;

namespace {

// T = 0, PH = 100, lo = 0, span = 100: y(v) = 100 - v.
struct Fixture {
  PlotFrame f;
  BoxAxis axis{0.0, 100.0, 100, 100};
  Fixture() {
    f.width = 300;
    f.height = 200;
    f.left = 0;
    f.top = 0;
    f.plot_width = 200;
    f.plot_height = 100;
  }
};

}  // namespace

TEST(BoxGlyph, WorkedExampleRectangle) {
  Fixture x;
  // Half width 20 puts the box at 80 to 120 and the caps, half as wide, at 90 to 110. The upper
  // whisker ends at the third quartile, 4, so its line has no length. Max is that whisker end,
  // while the mean, 110 / 5 = 22, includes the outlier 100, which this call does not draw.
  write_box_glyph(x.f, 100, 20, box_stats(std::vector<double>{1, 2, 3, 4, 100}), 0x636efa, 0.28, 1.6, false, "A", 0,
                  x.axis);
  EXPECT_EQ(x.f.out,
            "<line x1=\"100\" y1=\"96\" x2=\"100\" y2=\"96\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>"
            "<line x1=\"100\" y1=\"98\" x2=\"100\" y2=\"99\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>"
            "<line x1=\"90\" y1=\"96\" x2=\"110\" y2=\"96\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>"
            "<line x1=\"90\" y1=\"99\" x2=\"110\" y2=\"99\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>"
            "<rect data-idx=\"0\" data-lbl=\"A\" data-kv-Median=\"3.00\" data-kv-Q1=\"2.00\" data-kv-Q3=\"4.00\" "
            "data-kv-Min=\"1.00\" data-kv-Max=\"4.00\" data-kv-Mean=\"22.00\" data-kv-N=\"5\" data-kv-Outliers=\"1\" "
            "x=\"80\" y=\"96\" width=\"40\" height=\"2\" fill=\"#636efa\" fill-opacity=\"0.28\" rx=\"3\" "
            "stroke=\"#636efa\" stroke-width=\"1.60\"/>"
            "<line x1=\"80\" y1=\"97\" x2=\"120\" y2=\"97\" stroke=\"#636efa\" stroke-width=\"2.4\"/>");
}

TEST(BoxGlyph, NotchedOutlineAndItsFallback) {
  Fixture x;
  const BoxStats s = box_stats(std::vector<double>{1, 2, 3, 4, 100});
  // The outline narrows at the median from 80..120 to 89..111, and the notched form carries four
  // data rows: median, two quartiles and count.
  write_box_glyph(x.f, 100, 20, s, 0x636efa, 0.28, 1.6, true, "A", 3, x.axis);
  EXPECT_NE(x.f.out.find("<polygon data-idx=\"3\" data-lbl=\"A\" data-kv-Median=\"3.00\" data-kv-Q1=\"2.00\" "
                         "data-kv-Q3=\"4.00\" data-kv-N=\"5\" points=\"80,96 120,96 120,96 111,97 120,99 120,98 "
                         "80,98 80,99 89,97 80,96\" fill=\"#636efa\" fill-opacity=\"0.28\" stroke=\"#636efa\" "
                         "stroke-width=\"1.60\"/>"),
            std::string::npos)
      << x.f.out;
  // The notch is not clamped to the box: its lower points (past q1 here) lie below the box edge.
  // One value cannot be notched: the rectangle with all eight rows.
  for (const std::vector<double>& vals : {std::vector<double>{5}}) {
    Fixture y;
    write_box_glyph(y.f, 100, 21, box_stats(vals), 0x112233, 0.28, 1.6, true, "B", 0, y.axis);
    EXPECT_EQ(y.f.out.find("<polygon"), std::string::npos);
    EXPECT_NE(y.f.out.find("data-kv-Outliers=\"0\""), std::string::npos);
    // Odd half width: caps from cx - 10 to cx + 10, box from cx - 21.
    EXPECT_NE(y.f.out.find("x1=\"90\""), std::string::npos);
    EXPECT_NE(y.f.out.find("x2=\"110\""), std::string::npos);
    EXPECT_NE(y.f.out.find("x=\"79\""), std::string::npos);
    // One value makes both quartiles equal, yet the box still gets a height of 2.
    EXPECT_NE(y.f.out.find("width=\"42\" height=\"2\""), std::string::npos);
  }
  // No finite value: no glyph at all, rather than a box at 0.
  Fixture z;
  write_box_glyph(z.f, 100, 21, box_stats(std::vector<double>{}), 0x112233, 0.28, 1.6, true, "C", 0, z.axis);
  EXPECT_EQ(z.f.out, "");
}

TEST(BoxGlyph, LabelsAreEscapedAndCut) {
  struct Case {
    std::string label;
    std::string shown;
  };
  // The limit counts bytes: 22 stay whole, more are cut to 21 plus an ellipsis. Twenty b's, a
  // two-byte character and z make 23 bytes; a cut at 21 would split that character, so it falls
  // back to 20.
  const std::vector<Case> cases = {
      // a cut name keeps the whole in its title
      {std::string(30, 'a'), std::string(21, 'a') + "\xe2\x80\xa6<title>" + std::string(30, 'a') + "</title>"},
      {std::string(20, 'b') + "\xc3\xa9z",
       std::string(20, 'b') + "\xe2\x80\xa6<title>" + std::string(20, 'b') + "\xc3\xa9z</title>"},
      {std::string(22, 'c'), std::string(22, 'c')},
      {"a&b<c", "a&amp;b&lt;c"},
  };
  for (const Case& c : cases) {
    Fixture x;
    write_category_label(x.f, 40, c.label);
    EXPECT_EQ(x.f.out, "<text x=\"40\" y=\"116\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                       "font-size=\"10\" fill=\"#6b7280\" class=\"zk-xt\">" +
                           c.shown + "</text>");
  }
  Fixture x;
  // In an attribute the quotes are escaped too, since a bare double quote would end the value.
  write_box_glyph(x.f, 100, 20, box_stats(std::vector<double>{1}), 0, 0.28, 1.6, false, "x\"&'<>", 0, x.axis);
  EXPECT_NE(x.f.out.find("data-lbl=\"x&quot;&amp;&#39;&lt;&gt;\""), std::string::npos);
}

TEST(BoxGlyph, OutlierPoints) {
  Fixture x;
  // An empty list appends nothing, so the same fixture can be compared whole after the next call.
  write_outlier_points(x.f, 100, std::vector<double>{}, 0xff0000, 3.0, x.axis);
  EXPECT_EQ(x.f.out, "");
  write_outlier_points(x.f, 100, std::vector<double>{100}, 0xff0000, 4.5, x.axis);
  EXPECT_EQ(x.f.out, "<circle cx=\"100\" cy=\"0\" r=\"4.50\" fill=\"#ff0000\" fill-opacity=\"0.75\" stroke=\"#fff\" "
                     "stroke-width=\"0.8\"/>");
}

TEST(BoxGlyph, LegendNeedsTwoNamesAndRoom) {
  const std::vector<std::string> two = {"a&", "b"}, one = {"a"};
  struct Case {
    const std::vector<std::string>* names;
    std::uint32_t margin;
    int rows;
  };
  // The legend takes two names and a margin above 30: 31 shows both rows, 30 shows none. The x
  // title appears either way, and an empty y title writes nothing.
  for (const Case& c : {Case{&two, 130, 2}, Case{&two, 30, 0}, Case{&one, 130, 0}, Case{&two, 31, 2}}) {
    Fixture x;
    write_box_legend_and_titles(x.f, *c.names, {}, "X", "", c.margin);
    int rows = 0;
    // Stepping one past the match start keeps find from returning the same match again.
    for (std::size_t p = 0; (p = x.f.out.find("data-legend", p)) != std::string::npos; ++p) ++rows;
    EXPECT_EQ(rows, c.rows);
    EXPECT_NE(x.f.out.find("class=\"zk-xl\">X</text>"), std::string::npos);
    EXPECT_EQ(x.f.out.find("zk-yl"), std::string::npos);
  }
  Fixture x;
  write_box_legend_and_titles(x.f, two, {}, "", "", 130);
  EXPECT_NE(x.f.out.find("aria-label=\"a&amp;\""), std::string::npos);
  EXPECT_NE(x.f.out.find("<rect x=\"182\" y=\"22\""), std::string::npos) << x.f.out;
}

TEST(BoxGroups, GroupByLabel) {
  const std::vector<std::string> labels = {"a", "b", "a"};
  // Groups come in order of first appearance, and their values keep input order.
  const LabelGroups g = group_by_label(labels, std::vector<double>{1, 2, 3});
  EXPECT_EQ(g.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(g.groups, (std::vector<std::vector<double>>{{1, 3}, {2}}));
  const std::vector<std::string> three = {"A", "a", "A"};
  // Labels differ by case, and the third label has no value, so the shorter list ends the pairing.
  const LabelGroups h = group_by_label(three, std::vector<double>{1, 2});
  EXPECT_EQ(h.names, (std::vector<std::string>{"A", "a"}));
  EXPECT_EQ(h.groups, (std::vector<std::vector<double>>{{1}, {2}}));
}

TEST(BoxGroups, OrderByMode) {
  struct Case {
    std::vector<std::string> names;
    std::vector<double> medians;
    const char* mode;
    std::vector<std::string> want;
  };
  // Ties keep their input order, as y and z with median 5 show, and an unknown mode such as DESC
  // leaves the order alone.
  const std::vector<Case> cases = {
      {{"x", "y", "z"}, {2, 5, 5}, "desc", {"y", "z", "x"}},
      {{"x", "y", "z"}, {2, 5, 5}, "none", {"x", "y", "z"}},
      {{"x", "y", "z"}, {2, 5, 5}, "DESC", {"x", "y", "z"}},
      {{"x", "y", "z"}, {5, 2, 3}, "asc", {"y", "z", "x"}},
      {{"b", "a", "ab"}, {0, 0, 0}, "alpha", {"a", "ab", "b"}},
      {{"b", "a", "ab"}, {0, 0, 0}, "alpha_desc", {"b", "ab", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::vector<double>> groups;
    std::vector<BoxStats> stats;
    for (double m : c.medians) {
      groups.push_back({m});
      stats.push_back(box_stats(std::vector<double>{m}));
    }
    const OrderedBoxes o = order_box_groups(c.names, groups, stats, c.mode);
    EXPECT_EQ(o.names, c.want);
    // A one-value group's value is its own median, so this fails if groups and statistics are
    // reordered differently.
    for (std::size_t i = 0; i < o.names.size(); ++i) EXPECT_EQ(o.groups[i][0], o.stats[i].median);
  }
}

TEST(BoxGroups, FlattenWalksSeriesThenCategories) {
  std::vector<std::vector<BoxStats>> m(2);
  m[0].push_back(box_stats(std::vector<double>{1}));
  m[0].push_back(box_stats(std::vector<double>{2}));
  m[1].push_back(box_stats(std::vector<double>{3}));
  // The cursor keeps its place between calls, and the loop ends once a call yields nothing. The
  // rows have unequal lengths.
  GroupStatsCursor c(m);
  std::vector<double> seen;
  while (auto s = flatten_group_values(c)) seen.push_back(s->median);
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
}

// Positions far outside the plot saturate, and the 32-bit sums wrap instead
// of overflowing.
TEST(BoxGlyph, ExtremeValuesStayDefined) {
  Fixture x;
  BoxStats s = box_stats(std::vector<double>{-1e300, 0, 1e300});
  write_box_glyph(x.f, 100, 20, s, 0, 0.28, 1.6, true, "", 0, x.axis);
  write_outlier_points(x.f, 100, std::vector<double>{-1e300, 1e300}, 0, 3.0, x.axis);
  // The scaled value saturates at 2147483647, giving 100 - 2147483647 = -2147483547. At the other
  // end 100 + 2147483648 is past the int32_t range and wraps to -2147483548. NaN lands at 100, the
  // same place as 0.
  EXPECT_EQ(x.axis.y(1e300), 100 - 2147483647);
  EXPECT_EQ(x.axis.y(-1e300), sub32(100, -2147483647 - 1));
  EXPECT_EQ(x.axis.y(NAN), 100);
}
