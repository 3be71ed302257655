/*
 * Runs the page builders on small HTML texts and looks for exact fragments in what they return.
 * Each builder takes finished page text plus options and gives back new page text, so results can
 * be fed into further builders. Several tests do this with stacked pages, whose charts sit escaped
 * inside srcdoc attributes, to show which builders reach into them. Input without a usable svg is
 * expected back unchanged. The last test reads the documentation registry instead of a page.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "services/plot/compose/builders.hpp"
#include "services/plot/html/frame_fit.hpp"

namespace c = korv::methods::compose;

namespace {

// The rect marks the place of insertions: layers on top must follow it and backgrounds must
// precede it. The attribute order matters too, since the mask tests expect clip-path right after
// viewBox or right before width.
const std::string kPage =
    "<html><head></head><body><svg width=\"640.5\" height=\"300\" viewBox=\"0 0 10 10\"><rect id=\"r\"/></svg>"
    "</body></html>";

// The search moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(ComposeOverlay, GroupAndSize) {
  struct Case {
    std::string other;
    std::optional<std::string_view> blend;
    std::string want_group;  // empty: page unchanged
  };
  // Only the svg is taken from the other page, so the "x" and "y" around it vanish. A percentage
  // or missing size becomes 900 by 500. An absent blend means screen, while an empty one is kept
  // as an empty value.
  const Case cases[] = {
      {"<svg width=\"640.5\" height=\"20\"><circle/></svg>", std::nullopt,
       "<g style=\"mix-blend-mode:screen;pointer-events:none;\" width=\"640.5\" height=\"20\"><circle/></g></svg>"},
      {"x<svg width=\"100%\"><b/></svg>y", std::string_view("multiply"),
       "<g style=\"mix-blend-mode:multiply;pointer-events:none;\" width=\"900\" height=\"500\"><b/></g></svg>"},
      {"<svg><b/></svg>", std::string_view(""),
       "<g style=\"mix-blend-mode:;pointer-events:none;\" width=\"900\" height=\"500\"><b/></g></svg>"},
      // a blend text cannot leave the attribute
      {"<svg><b/></svg>", std::string_view("x\"><script>"),
       "<g style=\"mix-blend-mode:x&quot;&gt;&lt;script&gt;;pointer-events:none;\" width=\"900\" height=\"500\"><b/>"
       "</g></svg>"},
      {"no chart here", std::nullopt, ""},
      {"<svg width=\"3\">never closed", std::nullopt, ""},
  };
  for (const Case& k : cases) {
    const std::string got = c::compose_overlay(kPage, k.other, k.blend);
    if (k.want_group.empty()) {
      EXPECT_EQ(got, kPage) << k.other;
      continue;
    }
    // The group has to come straight after the rect and just before the closing svg tag, which
    // paints it over the chart within the same svg.
    EXPECT_NE(got.find("<rect id=\"r\"/>" + k.want_group), std::string::npos) << got;
  }
}

TEST(ComposeOverlay, ReachesSrcdocChartsAndSkipsPageWithoutSvgEnd) {
  const std::string stacked = c::compose_hstack(kPage, kPage, 16);
  const std::string got = c::compose_overlay(stacked, "<svg><i/></svg>", std::nullopt);
  // One group per embedded chart. The searched text has no character that escaping changes, so it
  // can be found inside srcdoc as it stands.
  EXPECT_EQ(count(got, "mix-blend-mode:screen"), 2u);
  EXPECT_EQ(c::compose_overlay("<p>no end</p>", "<svg><i/></svg>", std::nullopt), "<p>no end</p>");
}

TEST(ComposeMasks, Circle) {
  struct Case {
    std::optional<double> cx, cy, r;
    const char* want;
  };
  // Arguments are fractions of the chart, printed as percentages with one decimal. Values outside
  // 0 to 1 are clamped: 1.7 becomes 100.0% and -0.2 becomes 0.0%.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt,
       "<defs><clipPath id=\"zk-cm\"><circle cx=\"50.0%\" cy=\"50.0%\" r=\"48.0%\"/></clipPath></defs>"},
      {1.7, 0.333, -0.2,
       "<defs><clipPath id=\"zk-cm\"><circle cx=\"100.0%\" cy=\"33.3%\" r=\"0.0%\"/></clipPath></defs>"},
  };
  for (const Case& k : cases) {
    const std::string got = c::compose_mask_circle(kPage, k.cx, k.cy, k.r);
    EXPECT_NE(got.find(std::string("viewBox=\"0 0 10 10\" clip-path=\"url(#zk-cm)\">") + k.want), std::string::npos)
        << got;
  }
  // a second mask adds its definition and leaves the tag alone
  const std::string twice = c::compose_mask_circle(c::compose_mask_circle(kPage, {}, {}, {}), {}, {}, {});
  EXPECT_EQ(count(twice, "clip-path=\"url(#zk-cm)\""), 1u);
  EXPECT_EQ(count(twice, "<clipPath id=\"zk-cm\">"), 2u);
  EXPECT_EQ(c::compose_mask_circle("<p/>", {}, {}, {}), "<p/>");
}

TEST(ComposeMasks, Polygon) {
  struct Case {
    std::uint64_t sides;
    double rotation;
    const char* points;
  };
  // Corners lie on a circle of radius 0.48 around 0.5,0.5, starting at the rotation angle in
  // degrees. With six sides the second is at 60 degrees: 0.5 + 0.48 * 0.5 = 0.74 and 0.5 + 0.48 *
  // 0.866 = 0.9157. Fewer than three sides are raised to three.
  const Case cases[] = {
      {6, 0, "0.9800,0.5000 0.7400,0.9157 0.2600,0.9157 0.0200,0.5000 0.2600,0.0843 0.7400,0.0843"},
      {0, 0, "0.9800,0.5000 0.2600,0.9157 0.2600,0.0843"},
      {2, 0, "0.9800,0.5000 0.2600,0.9157 0.2600,0.0843"},
      {3, 0, "0.9800,0.5000 0.2600,0.9157 0.2600,0.0843"},
      {3, 90, "0.5000,0.9800 0.0843,0.2600 0.9157,0.2600"},
      {4, 45, "0.8394,0.8394 0.1606,0.8394 0.1606,0.1606 0.8394,0.1606"},
  };
  for (const Case& k : cases) {
    const std::string got = c::compose_mask_poly(kPage, k.sides, k.rotation);
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(got.rfind("<html><head></head><body><svg clip-path=\"url(#zk-poly)\" width=", 0), 0u) << got;
    EXPECT_NE(got.find(std::string("<polygon points=\"") + k.points + "\"/>"), std::string::npos) << got;
  }
  // the side count is capped, so a huge count still gives a bounded page
  const std::string big = c::compose_mask_poly(kPage, ~0ull, 0);
  // The 8 skips the characters of points=" itself.
  const std::size_t from = big.find("points=\"") + 8;
  const std::string pts = big.substr(from, big.find('"', from) - from);
  // Spaces stand only between points, so n points hold n - 1 of them.
  EXPECT_EQ(count(pts, " "), c::kMaxPolygonSides - 1);
}

TEST(ComposeStamp, Element) {
  // The position is already in percent and is not clamped, so 120 stays 120.0%. Opacity is
  // clamped, turning 2 into 1.000.
  const std::string got = c::compose_stamp(kPage, "<A&B>", 120, 50, 12.5, "#ffffff", 2);
  EXPECT_NE(got.find("<rect id=\"r\"/><text x=\"120.0%\" y=\"50.0%\" text-anchor=\"middle\" "
                     "dominant-baseline=\"middle\" font-size=\"12\" font-weight=\"900\" fill=\"#ffffff\" "
                     "opacity=\"1.000\" pointer-events=\"none\" style=\"user-select:none;letter-spacing:0.08em;\">"
                     "&lt;A&amp;B&gt;</text></svg>"),
            std::string::npos)
      << got;
  // Half sizes round to the even number: 13.5 gives 14, while 12.5 above gives 12.
  EXPECT_NE(c::compose_stamp(kPage, "x", 50, 50, 13.5, "#fff", -1).find("font-size=\"14\""), std::string::npos);
  EXPECT_NE(c::compose_stamp(kPage, "x", 50, 50, 72, "#fff", -1).find("opacity=\"0.000\""), std::string::npos);
  // The quote in the colour is escaped, so the text cannot end the fill attribute and add another
  // one.
  EXPECT_NE(c::compose_stamp(kPage, "x", 50, 50, 72, "red\" onload=\"x", 0.08).find("fill=\"red&quot; onload=&quot;x\""),
            std::string::npos);
}

TEST(ComposeFlourish, SeededDots) {
  // The exact dots pin the random sequence for seed 42. Drawing the numbers in another order or
  // amount would change existing pages.
  const std::string got = c::compose_flourish(kPage, 0.4, 42, std::nullopt);
  // The colour stands once, on the group the dots inherit it from.
  EXPECT_NE(got.find("<g class=\"zk-flourish\" style=\"pointer-events:none\" fill=\"#ffffff\">"
                     "<circle cx=\"22.5%\" cy=\"41.3%\" r=\"1.06\" opacity=\"0.32\" "
                     "pointer-events=\"none\"/><circle cx=\"2.6%\" cy=\"2.2%\" r=\"0.48\" "
                     "opacity=\"0.25\" pointer-events=\"none\"/>"),
            std::string::npos)
      << got.substr(0, 600);
  struct Case {
    double density;
    std::size_t dots;
  };
  // The count is 300 times the density, cut to a whole number: 0.999 gives 299.7 and so 299 dots.
  // Density is held between 0 and 1, and NaN gives no dots.
  const Case cases[] = {{0.4, 120}, {1, 300}, {7, 300}, {0.999, 299}, {0, 0}, {-1, 0}, {std::nan(""), 0}};
  for (const Case& k : cases)
    EXPECT_EQ(count(c::compose_flourish(kPage, k.density, 7, std::nullopt), "<circle"), k.dots) << k.density;
  const std::string s0 = c::compose_flourish(kPage, 1, 0, std::string_view("#f00"));
  EXPECT_NE(s0.find("fill=\"#f00\"><circle cx=\"10.2%\" cy=\"60.5%\" r=\"0.78\" opacity=\"0.21\""), std::string::npos);
  EXPECT_EQ(count(s0, "#f00"), 1u);
  // Equal arguments must give the same page byte for byte, and a new seed alone must change it.
  EXPECT_EQ(c::compose_flourish(kPage, 0.5, 9, std::nullopt), c::compose_flourish(kPage, 0.5, 9, std::nullopt));
  EXPECT_NE(c::compose_flourish(kPage, 0.5, 9, std::nullopt), c::compose_flourish(kPage, 0.5, 10, std::nullopt));
}

TEST(ComposeBackground, ImageAndGradient) {
  // The image goes before the rect because svg paints in document order, which puts it behind the
  // chart. Opacity 1.5 is clamped to 1.00.
  const std::string img = c::compose_image_bg(kPage, "bg.png", 1.5);
  EXPECT_NE(img.find("viewBox=\"0 0 10 10\"><image href=\"bg.png\" x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" "
                     "preserveAspectRatio=\"xMidYMid slice\" opacity=\"1.00\"/><rect"),
            std::string::npos);
  EXPECT_NE(c::compose_image_bg(kPage, "a\"b<c&", 0.35).find("href=\"a&quot;b&lt;c&amp;\""), std::string::npos);
  const std::string g = c::compose_morph_bg(kPage, "#0f172a", "#1e1b4b", 4);
  // Each colour list ends where it began, so the repeating animation has no jump. The other list
  // runs the two colours in opposite order.
  EXPECT_NE(g.find("values=\"#0f172a;#1e1b4b;#0f172a\" dur=\"4s\""), std::string::npos);
  EXPECT_NE(g.find("values=\"#1e1b4b;#0f172a;#1e1b4b\" dur=\"4s\""), std::string::npos);
  struct Case {
    double dur;
    const char* text;
  };
  // Durations below half a second, negative ones and NaN all become 0.5s.
  const Case cases[] = {{0.1, "dur=\"0.5s\""}, {-3, "dur=\"0.5s\""}, {std::nan(""), "dur=\"0.5s\""}, {2.25, "dur=\"2.25s\""}};
  for (const Case& k : cases)
    EXPECT_NE(c::compose_morph_bg(kPage, "a", "b", k.dur).find(k.text), std::string::npos) << k.dur;
  // the gradient stays on the top-level page, the image reaches embedded charts
  const std::string st = c::compose_vstack(kPage, kPage, 0);
  // A stacked page has its charts only inside srcdoc, so the gradient finds no svg of its own to
  // change.
  EXPECT_EQ(c::compose_morph_bg(st, "a", "b", 1), st);
  EXPECT_EQ(count(c::compose_image_bg(st, "u.png", 0.2), "u.png"), 2u);
}

TEST(ComposeStack, Pages) {
  // Existing entities are escaped once more, &amp; to &amp;amp;, because the browser decodes
  // srcdoc one time and must get the original page back. A negative gap is written out as given.
  const std::string h = c::compose_hstack("<svg width=\"10\">&amp;'", "B", -4);
  EXPECT_EQ(h,
            "<!DOCTYPE html><html><head><meta charset='utf-8'><style>body{margin:0;background:#0a0a0f;}"
            ".zk-hstack{display:flex;flex-direction:row;gap:-4px;width:100%;box-sizing:border-box;}"
            ".zk-hstack>iframe{flex:1;border:none;min-width:0;}</style></head><body><div class='zk-hstack'>"
            "<iframe srcdoc=\"&lt;svg width=&quot;10&quot;&gt;&amp;amp;&#39;\" scrolling='no'></iframe>"
            "<iframe srcdoc=\"B\" scrolling='no'></iframe></div><script>(function(){\n" KORV_FRAME_FIT_JS
            "document.querySelectorAll(\".zk-hstack>iframe,.zk-vstack>iframe\").forEach(frame);\n"
            "})();</script></body></html>");
  const std::string v = c::compose_vstack("", "", 16);
  EXPECT_NE(v.find(".zk-vstack{display:flex;flex-direction:column;gap:16px;"), std::string::npos);
  EXPECT_NE(v.find(".zk-vstack>iframe{border:none;width:100%;}"), std::string::npos);
  EXPECT_EQ(v.find("<svg"), std::string::npos);
  // Both stacked pages are empty, so there is no svg to mask and the page comes back untouched.
  EXPECT_EQ(c::compose_mask_poly(v, 6, 0), v);
}

#include "services/registry/doc_record.hpp"

TEST(ComposeDocs, NineRecordsWithAliases) {
  struct Want {
    const char* name;
    std::size_t params;
    // Compared as a whole list, so the order of the aliases matters as well as their names.
    std::vector<std::string_view> aliases;
  };
  const Want wants[] = {
      {"compose", 2, {"overlay", "blend", "layer_on"}},
      {"image_bg", 2, {"bg_image", "background_image"}},
      {"mask_circle", 3, {"circle_mask", "round_mask", "clip_circle"}},
      {"mask_poly", 2, {"polygon_mask", "hex_mask", "shape_mask"}},
      {"flourish", 3, {"particles", "texture", "grain", "dots"}},
      {"stamp", 6, {"watermark_text", "label_stamp", "big_text"}},
      {"morph_bg", 3, {"gradient_bg", "animated_bg", "morph_gradient"}},
      {"hstack", 2, {"side_by_side", "columns", "two_col"}},
      {"vstack", 2, {"stack", "rows", "two_row"}},
  };
  // The callback checks only records that exist, so a missing one would go unnoticed without this
  // count.
  std::size_t seen = 0;
  korv::docs::doc_records.for_each([&](const korv::docs::DocRecord& r) {
    if (r.page != "charts/compose.md") return;
    ++seen;
    EXPECT_EQ(r.category, "chart_method");
    for (const Want& w : wants) {
      if (r.name != w.name) continue;
      EXPECT_EQ(r.params.size(), w.params) << w.name;
      EXPECT_EQ(std::vector<std::string_view>(r.aliases.begin(), r.aliases.end()), w.aliases) << w.name;
    }
  });
  EXPECT_EQ(seen, 9u);
}
