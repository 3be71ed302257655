/*
 * Checks string edits on HTML pages, including pages held as escaped text inside srcdoc attributes
 * of other pages. Helpers build such nested pages and peel them back one level at a time, so a
 * test can edit the outermost page and then look at what happened further in. Later tests cover
 * the single-marker edits, the integer reader and the splice routines on their own. The tests
 * share only stateless helpers and one constant edit, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace h = korv::plot::html;

namespace {

std::string encode(const std::string& page) {
  std::string out;
  korv::text::push_xml_escaped(out, page);
  return out;
}

// Escapes the page once per call, so nesting calls stacks the escaping: an apostrophe two levels
// down reads &amp;#39; in the outer text.
std::string iframe(const std::string& page) { return "<iframe srcdoc=\"" + encode(page) + "\"></iframe>"; }

// The first srcdoc value of a page, one level decoded.
std::string first_srcdoc(const std::string& page) {
  const std::size_t at = page.find("srcdoc=\"");
  if (at == std::string::npos) return {};
  // Skips the 8 characters of the opening marker. If the closing quote is absent, the length
  // computed next is huge and substr clamps it to the end of the page.
  const std::size_t start = at + 8;
  const std::string v = page.substr(start, page.find('"', start) - start);
  std::string out;
  // A single pass that doesn't rescan its output, so &amp;lt; becomes &lt; and not a bare angle
  // bracket. Decoding repeatedly would merge two nesting levels.
  for (std::size_t i = 0; i < v.size();) {
    bool hit = false;
    for (auto [ent, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}) {
      const std::string e = ent;
      if (v.compare(i, e.size(), e) == 0) {
        out.push_back(c);
        i += e.size();
        hit = true;
        break;
      }
    }
    if (!hit) out.push_back(v[i++]);
  }
  return out;
}

// The inserted text has to repeat the marker, because it takes the marker's place: the first
// </head> becomes <i/></head>.
const auto kHeadMark = h::insert_before_head_end("<i/></head>");

}  // namespace

TEST(TransformPageDeep, PageWithoutSrcdocIsTheEditAlone) {
  const std::string page = "<html><head></head><body>a &amp; b</body></html>";
  EXPECT_EQ(h::transform_page_deep(page, kHeadMark), kHeadMark(page));
}

TEST(TransformPageDeep, ReachesInnerPagesAtEveryLevel) {
  const std::string innermost = "<html><head></head><body>it's \"x\" <b>&amp;</b></body></html>";
  const std::string inner = "<html><head></head><body>" + iframe(innermost) + "</body></html>";
  const std::string outer = "<html><head></head><body>" + iframe(inner) + "</body></html>";

  const std::string r = h::transform_page_deep(outer, kHeadMark);
  // Cutting at the first literal <body> isolates the outer head, since inner body tags are still
  // escaped here and can't match.
  EXPECT_EQ(r.substr(0, r.find("<body>")), "<html><head><i/></head>");
  const std::string r1 = first_srcdoc(r);
  EXPECT_EQ(r1.substr(0, r1.find("<body>")), "<html><head><i/></head>");
  const std::string r2 = first_srcdoc(r1);
  EXPECT_EQ(r2, "<html><head><i/></head><body>it's \"x\" <b>&amp;</b></body></html>");
  // The inner page is written back with all five entities.
  EXPECT_NE(r.find("it&amp;#39;s &amp;quot;x&amp;quot;"), std::string::npos);
}

TEST(TransformPageDeep, EveryIframeOfAPageIsVisited) {
  const std::string a = "<head></head>A";
  const std::string b = "<head></head>B";
  const std::string outer = "<head></head>" + iframe(a) + "<p>between</p>" + iframe(b) + "tail";
  const std::string r = h::transform_page_deep(outer, kHeadMark);
  EXPECT_EQ(r, "<head><i/></head>" + iframe("<head><i/></head>A") + "<p>between</p>" +
                   iframe("<head><i/></head>B") + "tail");
}

// The outer head is still edited, but the value without a closing quote keeps its encoded head
// untouched.
TEST(TransformPageDeep, UnclosedSrcdocIsCopiedAsItIs) {
  const std::string page = "<head></head><iframe srcdoc=\"&lt;head&gt;&lt;/head&gt;";
  EXPECT_EQ(h::transform_page_deep(page, kHeadMark), "<head><i/></head><iframe srcdoc=\"&lt;head&gt;&lt;/head&gt;");
}

TEST(TransformPageDeep, DecodesOneLevelAndReencodes) {
  struct Case {
    const char* value;
    const char* written_back;
  };
  const Case cases[] = {
      {"&amp;lt;", "&amp;lt;"},    // decodes to "&lt;", encodes back
      {"&#60;", "&amp;#60;"},      // not one of the five: a plain "&"
      {"&foo;", "&amp;foo;"},
      {"&#39;", "&#39;"},
      {"'", "&#39;"},              // raw apostrophe comes back as an entity
      {"a&", "a&amp;"},            // entity cut off by the end of the value
      {"&quot&gt;", "&amp;quot&gt;"},
  };
  // An identity edit, so a difference between input and result can come only from decoding and
  // re-encoding the value.
  const auto keep = [](std::string p) { return p; };
  for (const Case& c : cases) {
    const std::string page = std::string("<x srcdoc=\"") + c.value + "\">";
    EXPECT_EQ(h::transform_page_deep(page, keep), std::string("<x srcdoc=\"") + c.written_back + "\">") << c.value;
  }
}

TEST(TransformPageDeep, StopsDescendingAtTheDepthGuard) {
  // A chain of nested pages deeper than the guard.
  const int levels = h::kMaxSrcdocDepth + 6;
  std::string doc = "<head></head>";
  for (int i = 0; i < levels; ++i) doc = "<head></head>" + iframe(doc);

  std::string r = h::transform_page_deep(doc, kHeadMark);
  int edited = 0;
  int depth = 0;
  // Ends at the innermost page, which has no srcdoc and so yields an empty string. The count
  // includes the outer page, hence levels + 1.
  for (std::string d = r; !d.empty(); d = first_srcdoc(d), ++depth) {
    if (d.starts_with("<head><i/></head>")) {
      // Both counters agree only while no unedited page has been passed, so this proves the edited
      // pages form an unbroken run from the outside in.
      EXPECT_EQ(edited, depth) << "an edited page below an unedited one";
      ++edited;
    }
  }
  EXPECT_EQ(depth, levels + 1);
  EXPECT_EQ(edited, h::kMaxSrcdocDepth + 1);  // the outer page and the guarded levels
}

TEST(MarkerEdits, FirstMarkerOnlyAndMissingMarkerUnchanged) {
  EXPECT_EQ(kHeadMark("<p>no head</p>"), "<p>no head</p>");
  EXPECT_EQ(kHeadMark("a</head>b</head>"), "a<i/></head>b</head>");
  EXPECT_EQ(h::insert_before_body_end("<s/></body>")("x</body></body>"), "x<s/></body></body>");
  // The first closing tag belongs to the nested svg, so the insertion lands inside that one and
  // not at the end of the outer svg.
  EXPECT_EQ(h::insert_before_svg_end("<g/></svg>")("<svg><svg></svg></svg>"), "<svg><svg><g/></svg></svg>");
  EXPECT_EQ(h::replace_default_bg_rule(".zk-bg{fill:#000}")("a.zk-bg{fill:#ffffff}b"), "a.zk-bg{fill:#000}b");
}

TEST(InsertAfterSvgOpen, LandsAfterTheFirstSvgTag) {
  EXPECT_EQ(h::insert_after_svg_open("<p><svg a=\"1\"><g/></svg>", "<defs/>"), "<p><svg a=\"1\"><defs/><g/></svg>");
  EXPECT_EQ(h::insert_after_svg_open("<p>none</p>", "<defs/>"), "<p>none</p>");
  // An opening tag that never reaches its closing bracket leaves the page unchanged.
  EXPECT_EQ(h::insert_after_svg_open("<p><svg a=\"1\"", "<defs/>"), "<p><svg a=\"1\"");
  EXPECT_EQ(h::insert_after_svg_open_closure("<d/>")("<svg><svg>"), "<svg><d/><svg>");
}

TEST(FindIntAfter, ReadsPlainSigned32BitDecimals) {
  struct Case {
    const char* tag;
    int want;
  };
  // The number must fill the whole value up to a closing quote; otherwise the result is 0, as it
  // is for overflow or a missing attribute. Callers therefore can't tell a failure from a real
  // zero. The minimum is spelled as a subtraction because 2147483648 doesn't fit a 32-bit int
  // literal.
  const Case cases[] = {
      {"<svg width=\"900\" height=\"480\"", 900},
      {"<svg width=\"-12\"", -12},
      {"<svg width=\"+7\"", 7},
      {"<svg width=\"90px\"", 0},
      {"<svg width=\"\"", 0},
      {"<svg width=\"-\"", 0},
      {"<svg width=\"3000000000\"", 0},
      {"<svg width=\"2147483647\"", 2147483647},
      {"<svg width=\"-2147483648\"", -2147483647 - 1},
      {"<svg width=\"2147483648\"", 0},
      {"<svg width=\"99999999999999999999999\"", 0},
      {"<svg height=\"5\"", 0},
      {"<svg width=\"5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(h::find_int_after(c.tag, "width=\""), c.want) << c.tag;
}

TEST(ApplySplices, AppliesInPositionOrder) {
  // Fields are position, length removed and replacement, with positions counted in the original
  // text: "<" goes in at 0, "cd" is dropped at 2, and "e" at 4 becomes "E".
  h::Splice s[] = {{4, 1, "E"}, {0, 0, "<"}, {2, 2, ""}};
  EXPECT_EQ(h::apply_splices("abcdef", s), "<abEf");
}

TEST(ApplySplices, InPlaceGivesTheSameTextAndKeepsTheBufferWhenItGrowsWithinRoom) {
  struct Case {
    std::vector<h::Splice> splices;
    std::size_t room;  // capacity asked for beyond the text
    bool same_buffer;
  };
  // Offsets used below: 6 is the start of <style>, 7 the word style within it, and 31 the start of
  // <body>.
  const std::string text = "<head><style>x{}</style></head><body>0123456789</body>";
  const Case cases[] = {
      {{{6, 0, "<style>a</style>"}, {0, 0, "<!-- -->"}}, 64, true},     // growth at two places, out of order
      {{{31, 0, "<p>"}, {31, 0, "<q>"}, {7, 5, "style"}}, 64, true},    // one position twice, a same-size swap
      {{{text.size(), 0, "!"}}, 8, true},                               // at the very end
      {{{6, 0, "<style>a</style>"}}, 0, false},                         // no room: a new page
      {{{6, 7, "<b>"}, {31, 0, "<p>"}}, 64, false},                     // a splice that shrinks: a new page
      {{}, 0, true},
  };
  for (const Case& c : cases) {
    // Separate copies, so whatever the first call does to its list can't influence the second.
    std::vector<h::Splice> a = c.splices, b = c.splices;
    const std::string want = h::apply_splices(text, a);
    std::string page = text;
    page.reserve(text.size() + c.room);
    // Taken after reserve, which may itself move the text to a new buffer.
    const char* mem = page.data();
    const std::string got = h::apply_splices_in_place(std::move(page), b);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.data() == mem, c.same_buffer) << want;
  }
}
