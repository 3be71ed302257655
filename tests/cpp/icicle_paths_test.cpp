/*
 * Checks the icicle chart's building blocks and then whole pages. The first tests compare the text
 * of sector paths, ring paths and rectangle attributes, including what NaN, infinite and negative
 * input prints. Others cover label cutting and rank colours, then the tree builder, which turns
 * parallel lists of labels, parents and values into nodes with shares, colours and a drawing
 * order. The last test renders each variant and checks that its SVG is well formed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/sector_path.hpp"
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"
#include "services/plot/statistical/icicle/common/icicle_tree.hpp"
#include "svg_wellformed.hpp"

using namespace korv::plot;

namespace {
// Angles are fractions of a full turn, clockwise from the top: 0 is straight up and 0.25 points
// right.
std::string sector(double cx, double cy, double r0, double r1, double s, double e) {
  std::string o;
  write_sector_path(o, cx, cy, r0, r1, s, e);
  return o;
}
std::string ring(double cx, double cy, double r0, double r1) {
  std::string o;
  write_ring_path(o, cx, cy, r0, r1);
  return o;
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(SectorPath, WorkedExamples) {
  struct Row { double r0, s, e; const char* d; };
  // An inner radius of 0 gives a wedge from the centre; otherwise the path comes back along the
  // inner arc with the opposite sweep. The large-arc flag is set for more than half a turn: 0.25
  // to 0.8 spans 0.55 and sets it, while 0.1 to 0.6 spans exactly half and does not.
  const Row rows[] = {
      {0, 0, 0.25, "M 100.00,100.00 L 100.00,50.00 A 50.00,50.00 0 0,1 150.00,100.00 Z"},
      {20, 0, 0.25, "M 100.00,80.00 L 100.00,50.00 A 50.00,50.00 0 0,1 150.00,100.00 L 120.00,100.00 "
                    "A 20.00,20.00 0 0,0 100.00,80.00 Z"},
      {20, 0.25, 0.8, "M 120.00,100.00 L 150.00,100.00 A 50.00,50.00 0 1,1 52.45,84.55 L 80.98,93.82 "
                      "A 20.00,20.00 0 1,0 120.00,100.00 Z"},
      {0.5, 0, 0.25, "M 100.00,99.50 L 100.00,50.00 A 50.00,50.00 0 0,1 150.00,100.00 L 100.50,100.00 "
                     "A 0.50,0.50 0 0,0 100.00,99.50 Z"},
      {20, 0.1, 0.6, "M 111.76,83.82 L 129.39,59.55 A 50.00,50.00 0 0,1 70.61,140.45 L 88.24,116.18 "
                     "A 20.00,20.00 0 0,0 111.76,83.82 Z"},
      {0, 0, 1, "M 100.00,100.00 L 100.00,50.00 A 50.00,50.00 0 1,1 100.00,50.00 Z"},
      {20, 0.5, 0.25, "M 100.00,120.00 L 100.00,150.00 A 50.00,50.00 0 0,1 150.00,100.00 L 120.00,100.00 "
                      "A 20.00,20.00 0 0,0 100.00,120.00 Z"},
  };
  for (const Row& r : rows) EXPECT_EQ(sector(100, 100, r.r0, 50, r.s, r.e), r.d);
  // Inner radii below 0.5 are drawn as a wedge from the centre; the row above with 0.5 is already
  // annular.
  EXPECT_EQ(sector(100, 100, 0.49, 50, 0, 0.25).substr(0, 16), "M 100.00,100.00 ");
  // Just past half a turn both arcs must change their flag together, or one of them would bend the
  // short way round.
  EXPECT_NE(sector(100, 100, 20, 50, 0.1, 0.6000001).find(" 0 1,1 "), std::string::npos);
  EXPECT_NE(sector(100, 100, 20, 50, 0.1, 0.6000001).find(" 0 1,0 "), std::string::npos);
  EXPECT_EQ(sector(450, 248, 40, 80, 0.3, 0.35),
            "M 488.04,260.36 L 526.08,272.72 A 80.00,80.00 0 0,1 514.72,295.02 L 482.36,271.51 "
            "A 40.00,40.00 0 0,0 488.04,260.36 Z");
}

TEST(SectorPath, NanInnerRadiusIsAnnular) {
  // NaN counts as annular, and each coordinate computed from it prints as 0.00, while the outer
  // arc stays correct.
  EXPECT_EQ(sector(100, 100, kNaN, 50, 0, 0.25),
            "M 0.00,0.00 L 100.00,50.00 A 50.00,50.00 0 0,1 150.00,100.00 L 0.00,0.00 A 0.00,0.00 0 0,0 0.00,0.00 Z");
}

TEST(RingPath, WorkedExamples) {
  // A circle takes two half arcs, because SVG draws nothing for an arc that ends where it starts.
  // The inner circle runs the other way, so the nonzero fill rule leaves a hole.
  EXPECT_EQ(ring(100, 200, 0, 50),
            "M 50.00,200.00 A 50.00,50.00 0 1,1 150.00,200.00 A 50.00,50.00 0 1,1 50.00,200.00 Z");
  EXPECT_EQ(ring(100, 200, 20, 50),
            "M 50.00,200.00 A 50.00,50.00 0 1,1 150.00,200.00 A 50.00,50.00 0 1,1 50.00,200.00 Z "
            "M 80.00,200.00 A 20.00,20.00 0 1,0 120.00,200.00 A 20.00,20.00 0 1,0 80.00,200.00 Z");
  for (double r0 : {0.0, 0.49, -3.0}) EXPECT_EQ(ring(100, 200, r0, 50), ring(100, 200, 0, 50));
  const std::string half = ring(100, 200, 0.5, 50);
  // Skipping the five characters " Z M " lands on the coordinates of the inner circle.
  EXPECT_EQ(half.substr(half.find(" Z M ") + 5),
            "99.50,200.00 A 0.50,0.50 0 1,0 100.50,200.00 A 0.50,0.50 0 1,0 99.50,200.00 Z");
  const std::string nan = ring(100, 200, kNaN, 50);
  // The y coordinates do not use the radius, so they stay at 200.00 when it is NaN.
  EXPECT_EQ(nan.substr(nan.find(" Z M ") + 5), "0.00,200.00 A 0.00,0.00 0 1,0 0.00,200.00 A 0.00,0.00 0 1,0 0.00,200.00 Z");
  EXPECT_EQ(ring(100.126, -3.333, 20, 45.5),
            "M 54.63,-3.33 A 45.50,45.50 0 1,1 145.63,-3.33 A 45.50,45.50 0 1,1 54.63,-3.33 Z "
            "M 80.13,-3.33 A 20.00,20.00 0 1,0 120.13,-3.33 A 20.00,20.00 0 1,0 80.13,-3.33 Z");
  EXPECT_EQ(ring(100, 200, 0, 0),
            "M 100.00,200.00 A 0.00,0.00 0 1,1 100.00,200.00 A 0.00,0.00 0 1,1 100.00,200.00 Z");
  EXPECT_EQ(ring(0, 0, 1, -2),
            "M 2.00,0.00 A -2.00,-2.00 0 1,1 -2.00,0.00 A -2.00,-2.00 0 1,1 2.00,0.00 Z "
            "M -1.00,0.00 A 1.00,1.00 0 1,0 1.00,0.00 A 1.00,1.00 0 1,0 -1.00,0.00 Z");
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity prints as the largest unsigned 64-bit number taken as hundredths:
  // 18446744073709551615 / 100.
  EXPECT_NE(ring(0, 0, 0, inf).find("184467440737095516.15"), std::string::npos);
}

TEST(IcicleCells, RectAttrs) {
  std::string o;
  write_rect_attrs(o, 4, 38, 892, 146.67);
  EXPECT_EQ(o, " x=\"4.00\" y=\"38.00\" width=\"892.00\" height=\"146.67\"");
  // The writers append, so the string must be emptied between checks.
  o.clear();
  write_rect_attrs(o, 0, -0.004, 12.345, kNaN);
  // A tiny negative keeps its sign after rounding, and NaN prints as 0.00.
  EXPECT_EQ(o, " x=\"0.00\" y=\"-0.00\" width=\"12.35\" height=\"0.00\"");
  o.clear();
  write_rect_attrs(o, std::numeric_limits<double>::infinity(), 0, 0, 0);
  EXPECT_EQ(o.substr(0, 27), " x=\"184467440737095516.15\" ");
}

TEST(IcicleCells, LabelCutAndColours) {
  // The budget of 8 counts the ellipsis as one, which leaves 7 bytes of the name.
  EXPECT_EQ(marked_name("Engineering", label_budget(52 / 6.5)), "Enginee\xe2\x80\xa6");
  // The cut does not split a UTF-8 character: the first letter needs two bytes, so a budget of 3
  // keeps it and 2 drops it. The literal is in two parts because "be" would otherwise be read as
  // more hex digits of the escape.
  EXPECT_EQ(marked_name("\xc3\x9c" "ber", 3), "\xc3\x9c\xe2\x80\xa6");
  EXPECT_EQ(marked_name("\xc3\x9c" "ber", 2), "\xe2\x80\xa6");
  // The budget is at least 1 and at most the largest size. The limits matter because converting
  // NaN or an out-of-range double to an integer is undefined.
  EXPECT_EQ(label_budget(kNaN), 1u);
  EXPECT_EQ(label_budget(-4), 1u);
  EXPECT_EQ(label_budget(1e300), static_cast<std::size_t>(-1));
  EXPECT_EQ(icicle_rank_color(0.6), 0x79c347u);
  EXPECT_EQ(icicle_rank_color(1.0 / 3), 0x0fbbadu);
  EXPECT_EQ(icicle_rank_color(2.0 / 3), 0xb3c137u);
  EXPECT_EQ(icicle_rank_color(0), 0x6366f1u);
  EXPECT_EQ(icicle_rank_color(1), 0xef4444u);
}

TEST(IcicleTree, ThreeNodes) {
  const std::vector<std::string> l{"A", "B", "C"}, p{"", "A", "A"};
  const std::vector<double> v{0, 3, 1};
  auto t = build_icicle_tree("", l, p, v, {}, 760, 520);
  ASSERT_TRUE(t);
  // A parent smaller than the sum of its children is raised to it: 0 becomes 3 + 1 = 4. The
  // children share its width by value, so B ends at 3/4.
  EXPECT_EQ(t->nodes[0].value, 4);
  EXPECT_EQ(t->nodes[1].start, 0);
  EXPECT_EQ(t->nodes[1].end, 0.75);
  EXPECT_EQ(t->nodes[2].end, 1);
  EXPECT_EQ(t->order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(t->nodes[2].color_index, 2u);
  EXPECT_EQ(t->max_depth, 1u);
  EXPECT_EQ(t->total, 4);
  EXPECT_EQ(t->palette.size(), 20u);
  std::string o;
  write_icicle_data_attrs(o, *t, 2);
  // The path lists node indices from the root down, with a dot on both sides of each. The
  // percentage is 1 of the total 4.
  EXPECT_EQ(o, " data-idx=\"2\" data-y=\"1.00\" data-kv-pct=\"25.00%\" data-path=\".0.2.\" data-lbl=\"C\"");
}

TEST(IcicleTree, EdgeCases) {
  {
    const std::vector<std::string> l{"A", "B"}, p{"", "A"};
    auto t = build_icicle_tree("", l, p, std::vector<double>{10, 2}, {}, 760, 520);
    EXPECT_EQ(t->nodes[0].value, 10);
    // A parent larger than its children keeps its value, yet the child still fills its whole
    // width.
    EXPECT_EQ(t->nodes[1].end, 1);
  }
  {
    const std::vector<std::string> l{"R1", "R2", "a", "b", "c", "d"}, p{"", "", "R1", "R1", "R2", "a"};
    auto t = build_icicle_tree("T", l, p, std::vector<double>(6, 1), std::vector<std::uint32_t>{1, 2, 3}, 480, 480);
    // The order goes level by level; depth first would give 0, 2, 5, 3, 1, 4.
    EXPECT_EQ(t->order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    // The last node, d, takes the colour index of its parent a. Indices are not reduced to the
    // three palette colours here.
    const std::uint64_t want[] = {0, 1, 2, 3, 4, 2};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(t->nodes[i].color_index, want[i]);
    EXPECT_EQ(t->top, 38);
    // The title moves the top to 38, and a margin of 4 stays below: 480 - 38 - 4 = 438.
    EXPECT_EQ(t->height, 438);
    EXPECT_EQ(t->palette.size(), 3u);
  }
  {
    const std::vector<std::string> l{"A", "B", "C"}, p{"", "A", "B"};
    auto t = build_icicle_tree("", l, p, std::vector<double>{-1, -1, -5}, {}, 8, 40);
    EXPECT_EQ(t->nodes[2].value, 0);
    // Negative values count as zero. The equality above cannot tell -0 from 0, so the sign is
    // checked separately.
    EXPECT_TRUE(std::signbit(t->nodes[2].value));
    EXPECT_TRUE(std::signbit(t->nodes[0].value));
    EXPECT_EQ(t->width, 1);
  }
  // A node that is its own parent leaves no root, so there is no tree.
  EXPECT_FALSE(build_icicle_tree("", std::vector<std::string>{"A"}, std::vector<std::string>{"A"},
                                 std::vector<double>{1}, {}, 10, 10));
  EXPECT_FALSE(build_icicle_tree("", {}, {}, {}, {}, 10, 10));
  auto t = build_icicle_tree("T", std::vector<std::string>{"A"}, std::vector<std::string>{""},
                             std::vector<double>{0}, {}, 100, 40);
  EXPECT_EQ(t->height, 1);
  // A total of zero becomes a tiny positive number, so shares can still be divided by it.
  EXPECT_EQ(t->total, 1e-12);
}

TEST(IcicleRender, EveryVariantIsWellFormed) {
  // Names and one title hold markup characters and quotes, which must be escaped both in text and
  // in attributes, while parents are still found by the raw name.
  const std::vector<std::string> l{"R&D <x>", "B'", "C\"", "d", "e"}, p{"", "R&D <x>", "R&D <x>", "B'", "d"};
  const std::vector<double> v{1, 4, 2, 1, 1};
  for (std::uint8_t var = 0; var < ICICLE_VARIANT_COUNT; ++var) {
    for (const char* title : {"", "A & <b>"}) {
      IcicleSpec s;
      s.title = title;
      s.labels = l;
      s.parents = p;
      s.values = v;
      s.variant = var;
      const std::string page = render_icicle(s);
      const auto a = page.find("<svg"), b = page.find("</svg>");
      ASSERT_NE(a, std::string::npos);
      // The 6 is the length of the closing tag. The variant is converted to int because a
      // std::uint8_t would print as a character.
      EXPECT_TRUE(korv_test::well_formed(page.substr(a, b + 6 - a))) << int(var);
    }
  }
  IcicleSpec empty;
  EXPECT_EQ(render_icicle(empty), "");
}
