/*
 * Checks the text edits made on finished chart pages: small primitives that find or replace values
 * in the markup, then whole-page forms built for script policy, accessibility and segment bars.
 * The functions take page text and hand back a value or a new page, so the tests compare strings
 * directly. A page that lacks the expected marker mostly comes back unchanged, or gives no value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "services/plot/edits/edits.hpp"
#include "services/plot/edits/page_primitives.hpp"

namespace m = korv::methods;

namespace {

m::Arg text_arg(std::string_view t) {
  m::Arg a;
  a.present = true;
  a.text = t;
  return a;
}

}  // namespace

TEST(PagePrimitives, PlotArea) {
  struct Case {
    const char* page;
    std::optional<m::PlotArea> want;
  };
  // Spaces after a comma and exponents are accepted, and numbers past the fourth are ignored.
  // Fewer than four numbers, a non-number or a missing closing quote gives no area at all.
  const Case cases[] = {
      {"<svg data-zk=\"50, 36,700,360,9\">", m::PlotArea{50, 36, 700, 360}},
      {"<svg data-zk=\"-1.5,2e1,3,4\">", m::PlotArea{-1.5, 20, 3, 4}},
      {"<svg data-zk=\"50,36,700\">", std::nullopt},
      {"<svg data-zk=\"50,36,x,360\">", std::nullopt},
      {"<svg data-zk=\"50,36,700,360", std::nullopt},
      {"<svg>", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = m::plot_area_of(c.page);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.page;
    if (got) {
      EXPECT_EQ(got->left, c.want->left);
      EXPECT_EQ(got->top, c.want->top);
      EXPECT_EQ(got->width, c.want->width);
      EXPECT_EQ(got->height, c.want->height);
    }
  }
}

TEST(PagePrimitives, ValueRanges) {
  // Text that is not a number is skipped, so "x" does not spoil the range of -1 to 3.
  auto r = m::data_value_range("<a data-v=\"3\"/><a data-v=\"-1\"/><a data-v=\"x\"/>", "data-v=\"");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->min, -1);
  EXPECT_EQ(r->max, 3);
  EXPECT_FALSE(m::data_value_range("<a/>", "data-v=\""));
  // An infinite value voids the whole range, as does an unclosed attribute, whereas nan further
  // down is only skipped.
  EXPECT_FALSE(m::data_value_range("<a data-v=\"1\"/><a data-v=\"inf\"/>", "data-v=\""));
  EXPECT_FALSE(m::data_value_range("<a data-v=\"1\"/><a data-v=\"2", "data-v=\""));
  auto nan_skipped = m::data_value_range("<a data-y=\"nan\"/><a data-y=\"2\"/>", "data-y=\"");
  ASSERT_TRUE(nan_skipped);
  EXPECT_EQ(nan_skipped->min, 2);
  auto z = m::z_value_range("var a=1,Z=[ 4, x,-2 ,7];");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->min, -2);
  EXPECT_EQ(z->max, 7);
  // The array is found by ",Z=[" with its leading comma, so a bare "Z=[" gives nothing; neither
  // does an array without its closing bracket.
  EXPECT_FALSE(m::z_value_range("Z=[1,2]"));
  EXPECT_FALSE(m::z_value_range(",Z=[1,2"));
}

TEST(PagePrimitives, ClassTextAndSize) {
  // The class attribute must be directly followed by ">", so the extra x attribute prevents a
  // match. New text is escaped before it goes in.
  EXPECT_FALSE(m::replace_class_text("<text class=\"zk-ttl\" x=\"1\">a</text>", "zk-ttl", "b"));
  EXPECT_EQ(*m::replace_class_text("<text class=\"zk-ttl\">a</text>", "zk-ttl", "<&>"),
            "<text class=\"zk-ttl\">&lt;&amp;&gt;</text>");
  EXPECT_EQ(m::set_svg_size("<svg width=\"900\" height=\"480\" viewBox=\"0 0 900 480\">", 640, std::nullopt),
            "<svg width=\"640\" height=\"480\" viewBox=\"0 0 900 480\">");
  EXPECT_EQ(m::set_svg_size("<svg stroke-width=\"1\" width=\"9\">", 5, std::nullopt), "<svg stroke-width=\"5\" width=\"9\">");
  // Nothing is added when the attribute is missing, and a tag without its closing ">" is left
  // alone too.
  EXPECT_EQ(m::set_svg_size("<svg height=\"4\">", 5, std::nullopt), "<svg height=\"4\">");
  EXPECT_EQ(m::set_svg_size("<svg width=\"9\"", 5, std::nullopt), "<svg width=\"9\"");
}

TEST(PagePrimitives, ScriptValues) {
  struct Case {
    double v;
    const char* want;
  };
  // Numbers are written as script literals with enough digits to read back the same double, as 0.1
  // + 0.2 shows. Small values such as 1e-7 are spelled out without an exponent, and negative zero
  // keeps its sign.
  const Case cases[] = {{2.0, "2"}, {0.5, "0.5"}, {0.1 + 0.2, "0.30000000000000004"}, {1e-7, "0.0000001"},
                        {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {NAN, "NaN"}, {-0.0, "-0"}};
  for (const Case& c : cases) {
    std::string out;
    m::push_script_number(out, c.v);
    EXPECT_EQ(out, c.want);
  }
  std::string s;
  m::push_script_string(s, "a\"\\\n</script>");
  EXPECT_EQ(s, "\"a\\\"\\\\\\n\\u003c/script\\u003e\"");
}

TEST(PageForms, CspSafe) {
  struct Case {
    const char* page;
    const char* block;  // the data block, or nullptr when the page stays
  };
  // Each collected script gets ";\n" appended, and the id ends in the byte length of the joined
  // code: "a;\nb;\n" is 6, and an empty script still gives ";\n", so 2. A page without a body, or
  // whose only script tag has attributes, stays as it is.
  const Case cases[] = {
      {"<html><body><p>x</p></body></html>", nullptr},
      {"<html><head></head><script>a</script></html>", nullptr},
      {"<html><body><script>a</script><script>b</script></body></html>",
       "<script type=\"application/json\" id=\"zk-csp-6\">a;\nb;\n</script>"},
      {"<html><body><script></script></body></html>", "<script type=\"application/json\" id=\"zk-csp-2\">;\n</script>"},
      {"<html><body><script>a</script><script>tail</body></html>",
       "<script type=\"application/json\" id=\"zk-csp-3\">a;\n</script>"},
      {"<html><body><script type=\"x\">k</script></body></html>", nullptr},
  };
  for (const Case& c : cases) {
    std::string got = m::edit_csp_safe(c.page, nullptr);
    if (!c.block) {
      EXPECT_EQ(got, c.page);
      continue;
    }
    EXPECT_NE(got.find(c.block), std::string::npos) << got;
    EXPECT_NE(got.find("<script nonce=\""), std::string::npos);
    // A converted page has no plain block left (an unclosed one now ends at
    // the data block, so that page is left out here).
    if (!std::string_view(c.page).ends_with("tail</body></html>")) {
      EXPECT_EQ(m::edit_csp_safe(got, nullptr), got);
    }
  }
  // The unclosed script is not collected. The data block goes in just before </body>, which here
  // falls right after "tail".
  std::string unclosed = m::edit_csp_safe("<html><body><script>a</script><script>tail</body></html>", nullptr);
  EXPECT_NE(unclosed.find("<script>tail<script type=\"application/json\""), std::string::npos);
}

TEST(PageForms, CspNonceIsFresh) {
  const std::string page = "<html><body><script>a</script></body></html>";
  // The 7 skips past nonce=" so that the value runs up to the next quote.
  auto nonce = [](const std::string& p) {
    const std::size_t at = p.find("nonce=\"") + 7;
    return p.substr(at, p.find('"', at) - at);
  };
  const std::string a = nonce(m::edit_csp_safe(page, nullptr));
  const std::string b = nonce(m::edit_csp_safe(page, nullptr));
  // 24 characters ending in "==" is the length base64 gives for 16 bytes: five full groups of
  // three bytes and one last byte.
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a.substr(22), "==");
  EXPECT_NE(a, b);
}

TEST(PageForms, A11y) {
  const m::Arg args[] = {text_arg("a\"<&>"), text_arg("d<")};
  // The first argument fills both aria-label and title, the second desc. The quote is escaped only
  // in the attribute, where it would end the value, and ">" is left as it is in both places.
  EXPECT_EQ(m::edit_a11y("<p><svg x=\"1\"><g/></svg>", args),
            "<p><svg x=\"1\" aria-label=\"a&quot;&lt;&amp;>\"><title>a\"&lt;&amp;></title><desc>d&lt;</desc><g/></svg>");
  EXPECT_EQ(m::edit_a11y("<p><svg", args), "<p><svg");
  EXPECT_EQ(m::edit_a11y("<p></p>", args), "<p></p>");
}

TEST(CoreEdits, SegmentBarsNeedsBody) {
  // The script is placed right before </body>, so a page without one comes back untouched.
  EXPECT_EQ(m::edit_segment_bars("<html><head></head></html>", nullptr), "<html><head></head></html>");
  EXPECT_NE(m::edit_segment_bars("<html><body></body></html>", nullptr).find("</script></body>"), std::string::npos);
}
