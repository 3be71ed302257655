// Colours, background values and font strings that may enter a <style>.
#include <gtest/gtest.h>

#include <string>

#include "services/plot/pages/chart_pages.hpp"
#include "services/plot/html/hover/css_value.hpp"

namespace h = korv::plot::html;
namespace pg = korv::pages;

// The whole text has to be one colour. A good colour with anything after it, such as rgb(1,2,3);x,
// is refused, so a value can't end its declaration and begin another.
TEST(CssColour, AcceptedAndRefused) {
  struct Case {
    const char* text;
    bool colour;
  };
  // Hex colours pass with 3, 4, 6 or 8 digits, so the five of #12345 fail. Function arguments are
  // separated by commas throughout or by spaces throughout, with a slash before the alpha in the
  // spaced form; rgb(1,2 3) mixes the two and fails. Spaces around the text are allowed, a line
  // break after it is not.
  const Case cases[] = {
      {"#fff", true},
      {"#FFFA", true},
      {"#1a2b3c", true},
      {"#1a2b3c80", true},
      {"#12345", false},
      {"#1a2b3g", false},
      {"#", false},
      {"rgb(1,2,3)", true},
      {"RGB(1, 2, 3)", true},
      {"rgba(255,0,0,.5)", true},
      {"rgba(10%, 20%, 30%, 0.4)", true},
      {"rgb(1 2 3 / 50%)", true},
      {"rgb(1 2 3/0.5)", true},
      {"hsl(120, 50%, 40%)", true},
      {"hsla(120 50% 40% / .3)", true},
      {"hsl(-1.5e2, 5%, 5%)", true},
      {"rgb(1,2)", false},
      {"rgb(1,2,3,4,5)", false},
      {"rgb(1,2 3)", false},
      {"rgb(1 2,3)", false},
      {"rgb(1 2 / 3)", false},
      {"rgb(1,2,3,)", false},
      {"rgb()", false},
      {"rgb(1,2,3))", false},
      {"rgb(a,b,c)", false},
      {"rgb(1,2,3);x", false},
      {"lab(1 2 3)", false},
      {"red", true},
      {"Red", true},
      {"rebeccapurple", true},
      {"LightGoldenRodYellow", true},
      {"transparent", true},
      {" #fff ", true},
      {"redd", false},
      {"none", false},  // a colour word of the page background, not a CSS colour
      {"", false},
      {"red}body{display:none}", false},
      {"red;background:url(http://x/)", false},
      {"url(http://x/)", false},
      {"red</style>", false},
      {"red\n", false},
      {"var(--c)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(h::is_css_colour(c.text), c.colour) << c.text;
}

TEST(CssBackground, GradientsPassAndEscapesDoNot) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Names inside the parentheses count too: rgba() within a gradient passes, url() within one does
  // not. The backslash row matters because CSS reads \75 as the letter u, which makes \75rl(x)
  // another spelling of url(x).
  const Case cases[] = {
      {"transparent", true},
      {"#0f172a", true},
      {"linear-gradient(to right, #fff, rgba(0,0,0,.5) 40%)", true},
      {"radial-gradient(circle at 50% 50%, red, blue)", true},
      {"repeating-linear-gradient(45deg, #eee 0 10px, #ddd 10px 20px)", true},
      {"conic-gradient(from 90deg, red, blue)", true},
      {"none", true},
      {"url(http://x/a.png)", false},
      {"linear-gradient(red, url(x))", false},
      {"image-set(a 1x)", false},
      {"var(--bg)", false},
      {"(red)", false},
      {"linear-gradient(red, blue", false},
      {"red)", false},
      {"red}body{display:none", false},
      {"red;color:blue", false},
      {"red !important", false},
      {"'x'", false},
      {"\\75rl(x)", false},
      {"red</style>", false},
      {"a(((((((((b)))))))))", false},
  };
  for (const Case& c : cases) EXPECT_EQ(h::is_css_background(c.text), c.ok) << c.text;
}

TEST(CssString, QuotesBackslashesAndLineBreaks) {
  struct Case {
    const char* text;
    const char* written;
  };
  // A line break becomes a hex escape closed by a space. Without that space the b after the
  // newline in the fifth row would join the escape, and \ab is a different character. The < is
  // escaped so that the text </style> never reaches the HTML parser, which would end the element
  // there even inside a CSS string.
  const Case cases[] = {
      {"Inter", "Inter"},
      {"Open Sans", "Open Sans"},
      {"x',serif}body{display:none}", "x\\',serif}body{display:none}"},
      {"a\\", "a\\\\"},
      {"a\nb\rc\fd", "a\\a b\\d c\\c d"},
      {"</style>", "\\3c /style>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    h::push_css_string(out, c.text);
    EXPECT_EQ(out, c.written) << c.text;
  }
}

TEST(GridPage, BackgroundIsAColourOrGradientElseTheDefault) {
  struct Case {
    const char* given;
    const char* written;
  };
  // Empty text is written as it is, not replaced by the default; only refused text turns into
  // transparent.
  const Case cases[] = {
      {"transparent", "transparent"},
      {"#fff", "#fff"},
      {"", ""},
      {"linear-gradient(#fff,#000)", "linear-gradient(#fff,#000)"},
      {"red}body{display:none}", "transparent"},
      {"red;background:url(http://x/)", "transparent"},
      {"red</style><script>x()</script>", "transparent"},
  };
  for (const Case& c : cases) {
    const std::string g = pg::grid_page({}, 1, std::nullopt, 12, c.given);
    // The search text runs on into the next property, which pins the end of the value: a page
    // holding #fff and then something extra would not match.
    EXPECT_NE(g.find(std::string("html,body{background:") + c.written + ";font-family:system-ui"), std::string::npos)
        << c.given;
  }
}
