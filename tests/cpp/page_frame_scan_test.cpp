// The notebook frame is written in one scan of the page: it must equal the
// frame built step by step (card style flattened, reset style at the end of
// the head, every byte attribute-escaped), with the markers at every offset
// of the 16-byte blocks and around the page's end.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "services/plot/pages/chart_pages.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace pg = korv::pages;

namespace {

const std::string kCard =
    "border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)";
const std::string kFlat = "border-radius:0;overflow:hidden";
const std::string kReset =
    "<style>html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:transparent}"
    "body>div{max-width:100%!important;min-width:0!important}svg{max-width:100%!important;width:100%!important;"
    "height:auto!important;display:block}canvas,.c3w,.zk-wrap,.chart-container{max-width:100%!important;overflow:"
    "hidden!important}</style></head>";

// Only these two characters need escaping inside a double-quoted attribute; "<" and ">" may stand
// as they are.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again and the loop ends.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The frame as the steps define it.
std::string reference_frame(const std::string& page) {
  // The size is read from the page as given, before the card style is flattened and the reset
  // style goes in.
  const pg::PageSize size = pg::chart_size(page);
  const std::string flat = korv::plot::html::transform_page_deep(
      replace_all(page, kCard, kFlat), korv::plot::html::insert_before_head_end(kReset));
  return "<iframe srcdoc=\"" + escaped(flat) +
         "\" scrolling=\"no\" style=\"width:100%;max-width:100%;aspect-ratio:" + std::to_string(size.width) + "/" +
         std::to_string(size.height) +
         ";border:none;display:block;border-radius:8px;overflow:hidden\" frameborder=\"0\" loading=\"lazy\"></iframe>";
}

}  // namespace

TEST(PageFrameScan, AttributeEscapingAtEveryLength) {
  // A fixed seed gives the same strings on every run, so a failure can be repeated.
  std::mt19937 rng(5);
  const char alphabet[] = "ab&\"<>_z";
  for (std::size_t n = 0; n < 90; ++n) {
    std::string s;
    // The modulus 8 covers the eight characters and leaves out the array's closing NUL. Lengths
    // run from 0 to 89, which takes in whole 16-byte blocks as well as every shorter tail.
    for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % 8];
    std::string out = "pre";
    pg::push_attr_escaped(out, s);
    EXPECT_EQ(out, "pre" + escaped(s)) << s;
    // The size must agree exactly with what push_attr_escaped adds: a single "&" counts 5 and a
    // quote 6.
    EXPECT_EQ(pg::attr_escaped_size(s), escaped(s).size()) << s;
  }
}

TEST(PageFrameScan, MarkersAtEveryOffset) {
  const std::string markers[] = {
      "</head>",
      kCard,
      "zk-caption",
      "__zk_caption__",
      "__zkrs__",
      "__zk_frames__",
      "<meta name=\"zk-size\" content=\"640x480\">",
      "<svg width=\"1200\" height=\"700\">",
      "&\"",
  };
  // Holds beginnings that resemble markers, such as "zk-" and width=", and an "&" to escape, so
  // that near misses are met at each offset too.
  const std::string filler = "<g class=\"zk-x\" stroke-width=\"1\">&amp;</g>";
  for (const std::string& m : markers) {
    for (std::size_t pad = 0; pad < 40; ++pad) {
      const std::string before = filler.substr(0, pad % filler.size());
      // The marker stands at the very end of the page, in its middle, on both sides of the head's
      // end, and between two card styles. In the second half of the pages a marker can thus come
      // before or after the point where the reset style goes in.
      const std::string pages[] = {
          before + m,
          before + m + filler,
          "<head>" + before + m + "</head><body>" + m + filler + m + "</body>",
          before + "</head>" + kCard + m + kCard,
      };
      for (const std::string& page : pages) EXPECT_EQ(pg::notebook_iframe(page), reference_frame(page)) << page;
    }
  }
}

TEST(PageFrameScan, NestedPagesTakeTheGeneralRoute) {
  // The inner page has a head and a card of its own, so both changes have to be made inside the
  // srcdoc too.
  const std::string inner = "<html><head></head><body style=\"" + kCard + "\">x</body></html>";
  const std::string page = "<html><head></head><body><iframe srcdoc=\"" + escaped(inner) + "\"></iframe></body></html>";
  EXPECT_EQ(pg::notebook_iframe(page), reference_frame(page));
  // Escaped twice means the reset style went into the inner page: once for the inner srcdoc and
  // once more for the outer frame. The outer page's own copy is escaped only once and would not
  // match.
  EXPECT_NE(pg::notebook_iframe(page).find(escaped(escaped(kReset))), std::string::npos);
}
