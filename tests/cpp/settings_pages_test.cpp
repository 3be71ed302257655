// Page sizes, the notebook frame and the grid page.
#include <gtest/gtest.h>

#include <string>

#include "services/plot/pages/chart_pages.hpp"

namespace pg = korv::pages;

namespace {

std::string meta(const std::string& v) { return "<head><meta name=\"zk-size\" content=\"" + v + "\"></head>"; }

}  // namespace

// A valid size in the meta tag wins; an out-of-range or malformed one falls back as a whole, not
// side by side. Without it, the height is the svg's plus 80, kept within 360 to 1240: 400 gives
// 480, 200 gives 360 and 1200 gives 1240. A caption adds 36 and the frames or __zkrs__ marker 52,
// so caption and __zkrs__ together give 568. With no height at all, 560 + 80 makes the default
// 640.
TEST(ChartSize, MetaThenAttributesThenDefaults) {
  struct Case {
    std::string page;
    pg::PageSize want;
  };
  const Case cases[] = {
      {meta("640x480"), {640, 480}},
      {meta("5000x7000"), {5000, 7000}},  // meta sizes are not capped by the fallback
      {meta("100x480"), {900, 640}},
      {meta("640x9000"), {900, 640}},
      {meta("640"), {900, 640}},
      {meta("+640x+480"), {640, 480}},
      {"", {900, 640}},
      {"<svg stroke-width=\"2\" width=\"700\" height=\"400\">", {700, 480}},
      {"<svg width=\"3000\" height=\"400\"><rect width=\"800\"/>", {800, 480}},
      {"<svg width=\"3000\" height=\"400\">", {900, 480}},
      {"<svg width=\"90px\" height=\"400\">", {900, 480}},
      {"<svg height=\"400\">__zk_caption__ __zkrs__", {900, 568}},
      {"<svg height=\"400\">zk-caption", {900, 516}},
      {"<svg height=\"400\">__zk_frames__", {900, 532}},
      {"<svg height=\"1200\">", {900, 1240}},
      {"<svg height=\"200\">", {900, 360}},
  };
  for (const auto& c : cases) EXPECT_EQ(pg::chart_size(c.page), c.want) << c.page;
}

TEST(ChartSize, AttributeScan) {
  // The scan goes on past values outside the range, so 149 is skipped and 151 taken. This is also
  // what passes over the 2 in stroke-width.
  EXPECT_EQ(pg::page_size_attr("height=\"149\" height=\"151\"", "height", 2200, 560), 151u);
  // 4294967296 is 2 to the 32nd and would wrap to 0 in 32 bits; it has to give the fallback
  // instead.
  EXPECT_EQ(pg::page_size_attr("width=\"4294967296\"", "width", 2400, 900), 900u);
  // A value without its closing quote does not count.
  EXPECT_EQ(pg::page_size_attr("width=\"500", "width", 2400, 900), 900u);
}

TEST(NotebookIframe, EscapesAndFlattens) {
  const std::string card =
      "border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)";
  std::string page = "<html><head></head><body><div style=\"" + card + "\">a&amp;b</div></body></html>";
  std::string f = pg::notebook_iframe(page);
  EXPECT_EQ(f.rfind("<iframe srcdoc=\"", 0), 0u);
  EXPECT_NE(f.find("<style>html,body{margin:0!important"), std::string::npos);
  EXPECT_EQ(f.find("box-shadow"), std::string::npos);
  EXPECT_NE(f.find("style=&quot;border-radius:0;overflow:hidden&quot;"), std::string::npos);
  // The page is escaped once more to fit in the srcdoc attribute, so an existing entity gains a
  // second level. The browser undoes one level and sees the original text.
  EXPECT_NE(f.find("a&amp;amp;b"), std::string::npos);
  // The page has neither a size tag nor an svg, so the frame takes the default size as its ratio.
  EXPECT_NE(f.find("aspect-ratio:900/640;border:none"), std::string::npos);
  EXPECT_NE(f.find("loading=\"lazy\"></iframe>"), std::string::npos);

  std::string bare = pg::notebook_iframe("<p>\"x\"</p>");
  EXPECT_EQ(bare.find("margin:0!important"), std::string::npos);
  EXPECT_NE(bare.find("<p>&quot;x&quot;</p>"), std::string::npos);
}

TEST(GridPage, EmptyAndWorkedExample) {
  // Three columns are asked for, but the count is limited by the number of charts and is at least
  // one.
  std::string empty = pg::grid_page({}, 3, std::nullopt, 12, "transparent");
  EXPECT_NE(empty.find("content=\"900x8\""), std::string::npos);
  EXPECT_NE(empty.find("repeat(1,minmax(0,1fr));gap:12px"), std::string::npos);
  EXPECT_NE(empty.find("aria-label=\"Chart grid\""), std::string::npos);
  EXPECT_EQ(empty.find("<iframe"), std::string::npos);

  // Charts are scaled to a column width of 900. The second, 450x640, grows to a height of 1280 and
  // sets the first row; the third adds 320. With one gap of 12 and 8 more, the height is 1280 + 12
  // + 320 + 8 = 1620, and the width is 900 + 12 + 900 = 1812.
  std::string a = meta("900x640"), b = meta("450x640"), c = meta("900x320");
  std::string g = pg::grid_page({a, b, c}, 2, std::nullopt, 12, "transparent");
  EXPECT_NE(g.find("content=\"1812x1620\""), std::string::npos);
  EXPECT_NE(g.find("repeat(2,minmax(0,1fr))"), std::string::npos);
  EXPECT_NE(g.find("aria-label=\"Chart 3\""), std::string::npos);
  // A grid page carries its own size tag, so it can be measured like a single chart.
  EXPECT_EQ(pg::chart_size(g), (pg::PageSize{1812, 1620}));

  std::string wide = pg::grid_page({a, b}, 9, std::nullopt, 0, "#fff");
  EXPECT_NE(wide.find("repeat(2,"), std::string::npos);
}

TEST(GridPage, TitleEscaping) {
  // The title is written twice with different escaping: as element text, where the quotes stay,
  // and as an attribute, where the quotes must be escaped. A visible title adds 26 to the height,
  // 8 + 26 = 34.
  std::string shown = pg::grid_page({}, 1, std::string_view("A & <B> \"q\""), 12, "x");
  EXPECT_NE(shown.find("color:#64748b\">A &amp; &lt;B> \"q\"</div>"), std::string::npos);
  EXPECT_NE(shown.find("aria-label=\"A &amp; <B> &quot;q&quot;\""), std::string::npos);
  EXPECT_NE(shown.find("content=\"900x34\""), std::string::npos);

  // An empty title still writes its element but adds no height, and the label falls back to the
  // general one.
  std::string blank = pg::grid_page({}, 1, std::string_view(""), 12, "x");
  EXPECT_NE(blank.find("color:#64748b\"></div>"), std::string::npos);
  EXPECT_NE(blank.find("content=\"900x8\""), std::string::npos);
  EXPECT_NE(blank.find("aria-label=\"Chart grid\""), std::string::npos);
}

TEST(GridPage, BackgroundCannotCloseTheStyle) {
  std::string g = pg::grid_page({}, 1, std::nullopt, 12, "red</style><script>x()</script>");
  EXPECT_EQ(g.find("</style><script>"), std::string::npos);
}

// The span runs from the first opening tag to the last closing one, including whatever lies
// between two drawings. A missing tag, or a closing tag that only comes before the opening one,
// gives no result.
TEST(ExtractSvg, Spans) {
  EXPECT_EQ(pg::extract_svg("a<svg>1</svg>b<svg>2</svg>c"), std::optional<std::string_view>("<svg>1</svg>b<svg>2</svg>"));
  EXPECT_FALSE(pg::extract_svg("<svg>"));
  EXPECT_FALSE(pg::extract_svg("</svg>"));
  EXPECT_FALSE(pg::extract_svg("</svg><svg>"));
  EXPECT_FALSE(pg::extract_svg(""));
}
