/*
 * Checks the tree charts by looking for exact pieces of SVG whose coordinates were worked out by
 * hand. An Input holds a small tree and turns it into a spec, a renderer makes a page from that,
 * and svg_of cuts the drawing out so that scripts and styles around it can't satisfy a search or
 * upset a count. The later tests run the same input through every variant for what they share:
 * escaping, well-formed output, hover data, and no output without a tree. Chart ids come from one
 * global counter, which one test reads before and after rendering.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;
using korv_test::well_formed;

namespace {

// A tree comes in one of two ways. With parents, each entry names the parent of the label at the
// same place, and an empty name makes a root. With matrix, each row describes one leaf and the
// joins are computed from the distances between rows.
struct Input {
  std::vector<std::string> labels;
  std::vector<std::string> parents;
  std::vector<std::vector<double>> matrix;
  DendrogramSpec spec(std::uint64_t k = 3) const {
    DendrogramSpec s;
    s.labels = labels;
    s.parents = parents;
    s.matrix = matrix;
    s.k = k;
    return s;
  }
};

// Takes the first opening tag to the last closing one; the 6 is the length of </svg>. A page
// without a drawing gives empty text, which a test must rule out before it relies on something
// being absent.
std::string svg_of(const std::string& page) {
  const auto a = page.find("<svg");
  const auto b = page.rfind("</svg>");
  if (a == std::string::npos || b == std::string::npos) return {};
  return page.substr(a, b + 6 - a);
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// The running example. A and B are 1 apart and join first, as node 3 at height 1. C is 3 from A
// and 2 from B, so it joins at their mean, 2.5, as node 4, the root. The leaves are drawn in the
// order C, A, B.
const Input kAbc{{"A", "B", "C"}, {}, {{0}, {1}, {3}}};

// Variant codes run from 0 without gaps up to the count, so a new one is covered here once the
// count includes it.
std::vector<std::string> all_variants(const DendrogramSpec& base) {
  std::vector<std::string> out;
  for (std::uint8_t v = 0; v < DENDRO_VARIANT_COUNT; ++v) {
    DendrogramSpec s = base;
    s.variant = v;
    out.push_back(render_dendrogram(s));
  }
  return out;
}

}  // namespace

TEST(DendrogramFrame, TitleSizeAndEscaping) {
  DendrogramSpec s;
  s.title = "R&D";
  std::string out;
  write_dendrogram_frame(out, s, 7, 410.0);
  EXPECT_TRUE(has(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"820\" height=\"480\">"));
  EXPECT_FALSE(has(out, "viewBox"));
  EXPECT_TRUE(has(out, "<rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>"));
  EXPECT_TRUE(has(out, "<text x=\"410.00\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                       "font-size=\"13\" font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">R&amp;D</text>"));
  EXPECT_TRUE(has(out, "zkp7"));
  std::string empty;
  write_dendrogram_frame(empty, DendrogramSpec{}, 8, 410.0);
  // The closing quote and bracket in the search text match only the element itself, not a style
  // rule that names the class.
  EXPECT_FALSE(has(empty, "zk-ttl\">"));
}

TEST(DendrogramTriangular, WorkedExample) {
  // Leaves stand at x 20, 400 and 780, and a join sits midway between its children: node 3 at 590,
  // the root at 305. Heights map onto y 432 up to 32, so node 3 lands at 432 - 400 * 1 / 2.5 =
  // 272. Clusters are coloured in drawn order, C first, then A with B.
  const std::string svg = svg_of(render_dendrogram_triangular(kAbc.spec(2)));
  // One straight line for each child of the two joins.
  EXPECT_EQ(count(svg, "<line "), 4u);
  EXPECT_TRUE(has(svg, "<line x1=\"590.00\" y1=\"272.00\" x2=\"400.00\" y2=\"432.00\" stroke=\"#ef553b\" "
                       "stroke-width=\"1.50\" stroke-opacity=\"0.8\" stroke-linecap=\"round\"/>"));
  EXPECT_TRUE(has(svg, "<line x1=\"305.00\" y1=\"32.00\" x2=\"20.00\" y2=\"432.00\" stroke=\"#636efa\""));
  EXPECT_TRUE(has(svg, "<line x1=\"305.00\" y1=\"32.00\" x2=\"590.00\" y2=\"272.00\" stroke=\"#ef553b\""));
  // a join's card names its first and last leaves as drawn, their count and its height
  EXPECT_TRUE(has(svg, "<circle cx=\"305.00\" cy=\"32.00\" r=\"3.00\" fill=\"#64748b\" stroke=\"#fff\" "
                       "stroke-width=\"1.2\" data-idx=\"4\" data-lbl=\"C \xe2\x80\x93 B\" data-kv-members=\"3\" "
                       "data-v=\"2.50\"/>"));
  EXPECT_TRUE(has(svg, "<circle cx=\"20.00\" cy=\"432.00\" r=\"3.50\" fill=\"#636efa\" stroke=\"#fff\" "
                       "stroke-width=\"1.2\" data-idx=\"2\" data-lbl=\"C\" data-v=\"0.00\"/><text x=\"20.00\" y=\"446.00\" text-anchor=\"middle\" "
                       "font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">C</text>"));
  EXPECT_EQ(count(svg, "r=\"3.50\""), 3u);
  EXPECT_EQ(count(svg, "r=\"3.00\""), 2u);
  // Links come before every dot.
  EXPECT_LT(svg.rfind("<line"), svg.find("<circle"));
}

TEST(DendrogramTriangular, OneLeafAndAllRoots) {
  const std::string one = svg_of(render_dendrogram_triangular(Input{{"x"}, {}, {{1}}}.spec()));
  EXPECT_EQ(count(one, "<line"), 0u);
  EXPECT_TRUE(has(one, "<circle cx=\"20.00\" cy=\"432.00\" r=\"3.50\""));
  EXPECT_EQ(count(one, "</text>"), 1u);
  // Both nodes are roots without children. They sit on the top line at y 32, each in its own
  // colour, while the lone matrix leaf above sits on the bottom line.
  const std::string roots = svg_of(render_dendrogram_triangular(Input{{"a", "b"}, {"", ""}, {}}.spec()));
  EXPECT_EQ(count(roots, "<line"), 0u);
  EXPECT_TRUE(has(roots, "cy=\"32.00\" r=\"3.50\" fill=\"#636efa\""));
  EXPECT_TRUE(has(roots, "cy=\"32.00\" r=\"3.50\" fill=\"#ef553b\""));
}

TEST(DendrogramRectangular, OneLeafPerForm) {
  const Input in{{"x"}, {}, {{1}}};
  const DendrogramSpec s = in.spec();
  // The first flag turns the tree on its side and the second makes it compact. Upright labels hang
  // 14 below their dot; sideways ones start 7 to its right and 3.5 lower, which centres the text
  // by eye on the dot.
  const std::string v = svg_of(render_dendrogram_rectangular(s, false, false));
  EXPECT_EQ(count(v, "<path"), 0u);
  EXPECT_TRUE(has(v, "<circle cx=\"20.00\" cy=\"432.00\" r=\"3.50\""));
  EXPECT_TRUE(has(v, "<text x=\"20.00\" y=\"446.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                     "font-size=\"10.00\" fill=\"#374151\">x</text>"));
  const std::string h = svg_of(render_dendrogram_rectangular(s, true, false));
  EXPECT_TRUE(has(h, "<circle cx=\"780.00\" cy=\"32.00\" r=\"3.50\""));
  EXPECT_TRUE(has(h, "<text x=\"787.00\" y=\"35.50\" text-anchor=\"start\""));
  const std::string c = svg_of(render_dendrogram_rectangular(s, false, true));
  EXPECT_TRUE(has(c, "<circle cx=\"16.00\" cy=\"444.00\" r=\"3.50\""));
  EXPECT_TRUE(has(c, "<text x=\"16.00\" y=\"458.00\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" "
                     "font-size=\"8.50\""));
}

TEST(DendrogramRectangular, TwoLeavesElbows) {
  const Input in{{"p", "q"}, {}, {{0}, {2}}};
  const DendrogramSpec s = in.spec();
  const std::string v = svg_of(render_dendrogram_rectangular(s, false, false));
  // A link goes down to the middle height, (32 + 432) / 2 = 232, across to the child's x, then
  // down to the child.
  EXPECT_TRUE(has(v, "<path fill=\"none\" stroke=\"#636efa\" stroke-width=\"1.50\" stroke-opacity=\"0.8\" "
                     "d=\"M400.00,32.00V232.00H20.00V432.00\"/>"));
  const std::string h = svg_of(render_dendrogram_rectangular(s, true, false));
  // The same elbow with the axes swapped: the root is at the left and the bend at x (20 + 780) / 2
  // = 400.
  EXPECT_TRUE(has(h, "d=\"M20.00,232.00H400.00V32.00H780.00\""));
  EXPECT_TRUE(has(h, "<circle cx=\"20.00\" cy=\"232.00\" r=\"3.00\""));
}

TEST(DendrogramRectangular, CompactCollapsesBalancedTree) {
  // Fifteen nodes on four levels. Compact form folds the lowest joins L1, L2, M1 and M2 into
  // groups of two leaves each.
  Input in{{"R", "L", "M", "L1", "L2", "M1", "M2", "a", "b", "c", "d", "e", "f", "g", "h"},
           {"", "R", "R", "L", "L", "M", "M", "L1", "L1", "L2", "L2", "M1", "M1", "M2", "M2"},
           {}};
  const std::string c = svg_of(render_dendrogram_rectangular(in.spec(), false, true));
  EXPECT_EQ(count(c, "fill-opacity=\"0.28\""), 4u);
  EXPECT_EQ(count(c, ">(2)</text>"), 4u);
  // Eight of the fifteen nodes are hidden, which leaves seven dots and, as each but the root has
  // one link, six links.
  EXPECT_EQ(count(c, "<circle"), 7u);
  EXPECT_EQ(count(c, "<path fill=\"none\""), 6u);
  // Nodes 7 to 14 are the leaves a to h; a folded leaf must leave no hover target behind.
  for (int i = 7; i < 15; ++i) EXPECT_FALSE(has(c, "data-idx=\"" + std::to_string(i) + "\"")) << i;
  // a group's card is its join's
  const std::string card = "data-idx=\"3\" data-lbl=\"L1\" data-kv-members=\"2\" data-v=\"1.00\"/>";
  EXPECT_TRUE(has(c, "stroke-width=\"1.2\" " + card + "<path d=") || has(c, card + "<text"));
  // A shallow tree hides nothing: only margins and label size differ from vertical.
  Input shallow{{"R", "a", "b"}, {"", "R", "R"}, {}};
  const std::string s = svg_of(render_dendrogram_rectangular(shallow.spec(), false, true));
  EXPECT_EQ(count(s, "fill-opacity"), 0u);
  EXPECT_EQ(count(s, "<circle"), 3u);
}

TEST(DendrogramRectangular, LinkTakesTheChildColour) {
  const std::string v = svg_of(render_dendrogram_rectangular(kAbc.spec(2), false, false));
  // Node 3 is the top of cluster 1; its link from the unclustered root is cluster 1's colour.
  EXPECT_TRUE(has(v, "stroke=\"#ef553b\" stroke-width=\"1.50\" stroke-opacity=\"0.8\" d=\"M305.00,32.00V152.00H590.00V272.00\""));
  // With three clusters each leaf is its own, so the join of A and B belongs to none and its link
  // turns grey.
  const std::string all = svg_of(render_dendrogram_rectangular(kAbc.spec(3), false, false));
  EXPECT_TRUE(has(all, "stroke=\"#64748b\" stroke-width=\"1.50\" stroke-opacity=\"0.8\" d=\"M305.00,32.00V152.00H590.00V272.00\""));
}

TEST(DendrogramRadial, WorkedExample) {
  Input in{{"a", "b", "c"}, {}, {{0}, {1}, {3}}};
  // The centre is (410, 246) and the outer radius 182, with rings at its quarters. A node lies
  // nearer the centre the higher it joins: a with b at 182 * (1 - 1 / 2.5) = 109.20, the root at
  // 0. Leaves are spaced evenly clockwise from the top as c, a, b, so that join points straight
  // down.
  const std::string svg = svg_of(render_dendrogram_radial(in.spec()));
  for (const char* r : {"45.50", "91.00", "136.50", "182.00"})
    EXPECT_TRUE(has(svg, std::string("<circle cx=\"410.00\" cy=\"246.00\" r=\"") + r +
                             "\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"0.6\" stroke-dasharray=\"2,3\"/>"));
  // A link follows the parent's circle to the child's angle, then runs straight out. From the join
  // at half a turn, a lies back at a third and b on at two thirds, hence sweep flags 0 and 1.
  EXPECT_TRUE(has(svg, "stroke=\"#ef553b\" stroke-width=\"1.50\" stroke-opacity=\"0.85\" "
                       "d=\"M410.00,355.20 A109.20,109.20 0 0,0 504.57,300.60 L567.62,337.00\""));
  EXPECT_TRUE(has(svg, "stroke=\"#00cc96\" stroke-width=\"1.50\" stroke-opacity=\"0.85\" "
                       "d=\"M410.00,355.20 A109.20,109.20 0 0,1 315.43,300.60 L252.38,337.00\""));
  // The root's radius is 0, so its arcs have no length, but they are still written with the flag
  // for their direction.
  EXPECT_TRUE(has(svg, "stroke=\"#636efa\" stroke-width=\"1.50\" stroke-opacity=\"0.85\" "
                       "d=\"M410.00,246.00 A0.00,0.00 0 0,0 410.00,246.00 L410.00,64.00\""));
  EXPECT_TRUE(has(svg, "stroke=\"#64748b\" stroke-width=\"1.50\" stroke-opacity=\"0.85\" "
                       "d=\"M410.00,246.00 A0.00,0.00 0 0,1 410.00,246.00 L410.00,355.20\""));
  EXPECT_TRUE(has(svg, "<circle cx=\"410.00\" cy=\"355.20\" r=\"2.40\" fill=\"#64748b\" stroke=\"#fff\" "
                       "stroke-width=\"1\" data-idx=\"3\" data-lbl=\"a \xe2\x80\x93 b\" data-kv-members=\"2\" "
                       "data-v=\"1.00\"/>"));
  // Labels stand 10 outside the leaf circle, at radius 192, and 3.5 lower. They start at that
  // point on the right, end there on the left and are centred straight above, so the text runs
  // away from the chart.
  EXPECT_TRUE(has(svg, "<text x=\"576.28\" y=\"345.50\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" "
                       "font-size=\"9\" fill=\"#ef553b\">a</text>"));
  EXPECT_TRUE(has(svg, "<text x=\"243.72\" y=\"345.50\" text-anchor=\"end\""));
  EXPECT_TRUE(has(svg, "<text x=\"410.00\" y=\"57.50\" text-anchor=\"middle\""));
}

TEST(DendrogramRadial, SmallChartAndOneLeaf) {
  const Input in{{"x"}, {}, {{1}}};
  DendrogramSpec s = in.spec();
  s.width = 100;
  s.height = 100;
  const std::string svg = svg_of(render_dendrogram_radial(s));
  for (const char* r : {"7.50", "15.00", "22.50", "30.00"}) EXPECT_TRUE(has(svg, std::string(" r=\"") + r + "\""));
  EXPECT_EQ(count(svg, "<path"), 0u);
  // cy = 56, R = 30: the leaf straight above at 26, its centred label at 19.5.
  EXPECT_TRUE(has(svg, "<circle cx=\"50.00\" cy=\"26.00\" r=\"3.20\""));
  EXPECT_TRUE(has(svg, "<text x=\"50.00\" y=\"19.50\" text-anchor=\"middle\""));
}

TEST(DendrogramRadial, SixLeavesArcFlags) {
  // Parent links: the last two leaves share one parent at angle pi.
  Input in{{"R", "a", "b", "c", "d", "P"}, {"", "R", "R", "R", "R", "R"}, {}};
  in.labels.insert(in.labels.end(), {"e", "f"});
  in.parents.insert(in.parents.end(), {"P", "P"});
  const std::string svg = svg_of(render_dendrogram_radial(in.spec()));
  // Leaves in order a b c d e f; e at 5pi/6, f at 7pi/6, P at pi on radius R/2 (height 1 of 2).
  EXPECT_TRUE(has(svg, " 0 0,0 ") && has(svg, " 0 0,1 "));
  EXPECT_TRUE(well_formed(svg));
}

TEST(DendrogramElegant, CurvesAndDots) {
  const std::string two = svg_of(render_dendrogram_elegant(Input{{"p", "q"}, {}, {{0}, {2}}}.spec()));
  EXPECT_EQ(count(two, "<path"), 2u);
  // Both control points lie at the middle height 232, one at the parent's x and one at the
  // child's, so the curve leaves and arrives vertically.
  EXPECT_TRUE(has(two, "<path fill=\"none\" stroke=\"#636efa\" stroke-width=\"1.50\" stroke-opacity=\"0.8\" "
                       "d=\"M400.00,32.00C400.00,232.00 20.00,232.00 20.00,432.00\"/>"));
  EXPECT_EQ(count(two, "r=\"3.50\""), 2u);
  EXPECT_EQ(count(two, "r=\"3.00\""), 1u);
  const std::string one = svg_of(render_dendrogram_elegant(Input{{"x"}, {}, {{1}}}.spec()));
  EXPECT_EQ(count(one, "<path"), 0u);
  EXPECT_TRUE(has(one, "<circle cx=\"20.00\" cy=\"432.00\" r=\"3.50\""));
  EXPECT_TRUE(has(one, "<text x=\"20.00\" y=\"446.00\""));
}

TEST(DendrogramRenderers, LabelSwitchOffDropsLabelsOnly) {
  DendrogramSpec s = kAbc.spec(2);
  s.show_labels = false;
  for (std::uint8_t v : {DENDRO_VERTICAL, DENDRO_HORIZONTAL, DENDRO_RADIAL, DENDRO_ELEGANT}) {
    s.variant = v;
    const std::string svg = svg_of(render_dendrogram(s));
    // The spec has no title, so leaf labels would be the only text. The five hover targets, three
    // leaves and two joins, must remain.
    EXPECT_EQ(count(svg, "</text>"), 0u) << int(v);
    EXPECT_EQ(count(svg, "data-idx="), 5u) << int(v);
  }
}

TEST(DendrogramRenderers, NoTreeGivesEmptyTextAndTakesNoId) {
  // Three ways to have no tree: nothing at all, labels with neither parents nor rows, and rows
  // without labels.
  for (const Input& in : {Input{}, Input{{"a", "b"}, {}, {}}, Input{{}, {}, {{1}, {2}}}}) {
    // The counter is shared by all charts in the process, so the check holds only while nothing
    // else renders between the two reads.
    const auto before = CHART_ID_COUNTER.load();
    for (const auto& page : all_variants(in.spec())) EXPECT_TRUE(page.empty());
    EXPECT_EQ(CHART_ID_COUNTER.load(), before);
  }
}

TEST(DendrogramRenderers, EveryVariantWellFormedAndEscaped) {
  // Beyond the markup characters, these cover a parent name that matches no label, two nodes that
  // are each other's parent, a node that is its own parent, a single leaf, and labels that are
  // empty and equal.
  const std::vector<Input> inputs{
      {{"a<b", "c&d", "\"q\"", "it's", ">"}, {}, {{0, 1}, {1, 1}, {5, 2}, {9, 9}, {9, 8}}},
      {{"Root", "A", "B", "A1", "A2", "B1", "x"}, {"", "Root", "Root", "A", "A", "B", "nobody"}, {}},
      {{"r", "a", "b", "c", "d"}, {"", "b", "a", "b", "d"}, {}},
      {{"solo"}, {}, {{1}}},
      {{"", ""}, {}, {{1}, {1}}},
  };
  for (const Input& in : inputs) {
    DendrogramSpec s = in.spec();
    s.title = "T <&> 'x' \"y\"";
    // Width 0 and 60 also set the height, which leaves no room for the usual margins; the drawing
    // must still come out whole.
    for (std::int32_t w : {820, 0, 60}) {
      s.width = w;
      s.height = w == 820 ? 480 : w;
      for (const auto& page : all_variants(s)) {
        const std::string svg = svg_of(page);
        ASSERT_FALSE(svg.empty());
        EXPECT_TRUE(well_formed(svg)) << svg;
        EXPECT_FALSE(has(svg, "a<b"));
        EXPECT_TRUE(has(page, "var data=[]"));
      }
    }
  }
}

TEST(DendrogramRenderers, HoverDataCarriesEverySlot) {
  const Input in{{"x"}, {}, {{1}}};
  DendrogramSpec s = in.spec();
  // The tree has one node but three hover slots. The last one has no mark to belong to and must
  // still reach the page's data.
  s.hover.resize(3);
  s.hover[2].title = "third";
  // Searched in the whole page, since hover data is written outside the drawing.
  for (const auto& page : all_variants(s)) EXPECT_TRUE(has(page, "\"title\":\"third\"")) << page.size();
}
