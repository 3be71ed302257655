/*
 * Exercises the small writers and number helpers a bullet chart is drawn from: the name cut, the
 * measure bar, the row label, the page opening with its title, and the conversion of a value to
 * pixels. The writers append to a string the caller owns, so a test clears that string before it
 * writes and checks again. Much of the markup is compared byte for byte, so a change in attribute
 * order or number format shows up here. Bar and label take their text from a BulletRows record and
 * a row index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace {

using namespace korv::plot;

// Row names go through the shared marked cut: at most limit - 1 bytes on a
// character boundary, then the ellipsis.
TEST(BulletPieces, Utf8Cut) {
  // 23 bytes against a limit of 16: the first 15 are kept and the ellipsis follows.
  EXPECT_EQ(marked_name("abcdefghijklmnopqrstuvw", 16), "abcdefghijklmno\xe2\x80\xa6");
  // the 15th and 16th bytes form one character: cut after 14
  EXPECT_EQ(marked_name("abcdefghijklmn\xc3\xa9z", 16), "abcdefghijklmn\xe2\x80\xa6");
  // A name within the limit comes back unchanged, with no ellipsis.
  EXPECT_EQ(marked_name("short", 16), "short");
  // Four 3-byte characters make exactly 12 bytes, and a name as long as the limit is still whole.
  EXPECT_EQ(marked_name("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 12),
            "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac");
  // 15 bytes are over the limit. The cut may keep 11 bytes, but the last boundary at or before 11
  // is 9, so three characters stay.
  EXPECT_EQ(marked_name("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 12),
            "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x80\xa6");
  // Byte 11 is itself a boundary here, so the full limit - 1 bytes survive.
  EXPECT_EQ(marked_name("abcdefghijk\xe2\x82\xac", 12), "abcdefghijk\xe2\x80\xa6");
}

// One row with the optional lists filled by a single 0, so that index 0 can be read in any of
// them. The layout fields stay untouched because the writers tested here get their geometry as
// arguments.
BulletRows one_row(std::string label, double value) {
  BulletRows r;
  r.labels = {std::move(label)};
  r.values = {value};
  r.targets = r.max_vals = r.ranges = r.comparisons = {0.0};
  r.count = 1;
  return r;
}

TEST(BulletPieces, MeasureBar) {
  const BulletRows rows = one_row("Revenue", 80);
  std::string svg;
  push_bullet_bar(svg, rows, 0, 130, 70, 474, 29, 0x636EFA, 2, 0.9f);
  EXPECT_EQ(svg, "<rect data-idx=\"0\" data-y=\"80.00\" data-lbl=\"Revenue\" x=\"130\" y=\"70\" width=\"474\" "
                 "height=\"29\" fill=\"#636efa\" rx=\"2\" opacity=\"0.90\"/>");
  // A zero or negative width still draws a bar 2 wide, so the row stays visible.
  for (int w : {0, -40}) {
    svg.clear();
    push_bullet_bar(svg, rows, 0, 1, 2, w, 3, 0x0F172A, 0, 0.92f);
    EXPECT_NE(svg.find("width=\"2\""), std::string::npos) << w;
    EXPECT_NE(svg.find("fill=\"#0f172a\""), std::string::npos);
    EXPECT_NE(svg.find("opacity=\"0.92\""), std::string::npos);
  }
}

TEST(BulletPieces, LabelIsCutButDataLabelIsWhole) {
  const std::string long_label = "A&B <very long label> here";
  const BulletRows rows = one_row(long_label, 1);
  std::string svg;
  // The cut comes before the escaping: 15 raw bytes, up to and including the space after "long",
  // are kept and only then escaped. Counting escaped bytes would cut the name sooner.
  push_bullet_label(svg, rows, 0, 70, 29);
  EXPECT_EQ(svg, "<text x=\"124\" y=\"88\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"11\" "
                 "fill=\"#374151\">A&amp;B &lt;very long \xe2\x80\xa6</text>");
  svg.clear();
  push_bullet_bar(svg, rows, 0, 0, 0, 5, 5, 0, 0, 1.0f);
  EXPECT_NE(svg.find("data-lbl=\"A&amp;B &lt;very long label&gt; here\""), std::string::npos);
}

TEST(BulletPieces, RootAndTitle) {
  BulletSpec spec;
  std::string svg;
  open_bullet_svg(svg, spec, 300);
  EXPECT_EQ(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"800\" height=\"300\" "
                 "viewBox=\"0 0 800 300\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  spec.title = "R&D <2>";
  // The title is centred with whole pixels: 801 / 2 gives 400.
  spec.width = 801;
  svg.clear();
  open_bullet_svg(svg, spec, 300);
  EXPECT_NE(svg.find("<text x=\"400\" y=\"26\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" "
                     "font-size=\"15\" font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">R&amp;D &lt;2&gt;</text>"),
            std::string::npos);
}

TEST(BulletPieces, NegativeSizesAreNotWritten) {
  std::string svg;
  // The last argument is the rest of the tag and begins with the quote that closes the height
  // value.
  bullet_rect(svg, 130, 10, -60, -3, "\"/>");
  EXPECT_EQ(svg, "<rect x=\"130\" y=\"10\" width=\"0\" height=\"0\"/>");
  BulletSpec spec;
  spec.width = -5;
  svg.clear();
  open_bullet_svg(svg, spec, -7);
  EXPECT_NE(svg.find("width=\"0\" height=\"0\" viewBox=\"0 0 0 0\""), std::string::npos);
}

TEST(BulletPieces, PixelLength) {
  // 640 * 80 / 108 is 474.07, written as 474.
  EXPECT_EQ(bullet_px(640, 80, 108), 474);
  // A value past the scale maximum stops at the full plot width.
  EXPECT_EQ(bullet_px(640, 500, 108), 640);
  // a measure below 0 has no length
  EXPECT_EQ(bullet_px(640, -1e300, 1), 0);
  EXPECT_EQ(bullet_px(640, -5, 108), 0);
  EXPECT_EQ(bullet_px(640, std::nan(""), 1), 0);
  // The sum stops at the smallest 32-bit value instead of wrapping to a positive one.
  EXPECT_EQ(bullet_add(-130, INT32_MIN), INT32_MIN);
}

}  // namespace
