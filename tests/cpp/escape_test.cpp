/*
 * Runs tables of input and expected text through the HTML, XML and JSON escapers. The table tests
 * hand the appending forms a string that already holds text, to show that it is kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/escape.hpp"


namespace {
struct Case {
  std::string in;
  std::string want;
};
}  // namespace

TEST(Escape, HtmlLeavesQuotesAlone) {
  const Case cases[] = {
      {"a<b>&c", "a&lt;b&gt;&amp;c"},
      {"say \"hi\" it's", "say \"hi\" it's"},
      {"", ""},
      {"\x7f\xc3\xa9", "\x7f\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(korv::text::escape_html(c.in), c.want) << c.in;
}

// Input counts as plain text, so the ampersand of a given "&lt;" is escaped again, while the one
// written for "<" is not.
TEST(Escape, HtmlQuotedEscapesAmpersandOnce) {
  const Case cases[] = {
      {"&lt;", "&amp;lt;"},
      {"Tom's", "Tom's"},
      {"A<B & \"C\"", "A&lt;B &amp; &quot;C&quot;"},
      {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
      {"'x'", "'x'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korv::text::escape_html_quoted(c.in), c.want) << c.in;
    EXPECT_EQ(korv::text::html_escape(c.in), c.want) << c.in;
    std::string out = "|";
    korv::text::push_html_quoted(out, c.in);
    EXPECT_EQ(out, "|" + c.want);
  }
}

TEST(Escape, HtmlQuotedHandsBackCleanTextWithoutCopy) {
  // 200 characters outgrow the buffer inside a std::string, so moves hand on the same heap block;
  // a short text would change its address even when moved.
  std::string clean(200, 'x');
  const char* before = clean.data();
  std::string back = korv::text::escape_html_quoted(std::move(clean));
  EXPECT_EQ(back.data(), before);
}

TEST(Escape, XmlAlsoEscapesApostrophe) {
  // The degree literal is split before C, a hex digit that would otherwise be read as part of
  // \xb0.
  const Case cases[] = {
      {"O'Neil & Co", "O&#39;Neil &amp; Co"},
      {"", ""},
      {"\"<>&'", "&quot;&lt;&gt;&amp;&#39;"},
      {"Temp (\xc2\xb0""C)", "Temp (\xc2\xb0""C)"},
  };
  for (const auto& c : cases) {
    std::string out = "pre";
    korv::text::push_xml_escaped(out, c.in);
    EXPECT_EQ(out, "pre" + c.want) << c.in;
  }
}

TEST(Escape, JsonStringTable) {
  const Case cases[] = {
      {"", "\"\""},
      {"\t", "\"\\t\""},
      {"\n\r", "\"\\n\\r\""},
      {std::string(1, '\x01'), "\"\\u0001\""},
      {"\f\b", "\"\\u000c\\u0008\""},
      {"\x0b", "\"\\u000b\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},
      {"</script>", "\"\\u003c/script\\u003e\""},
      {"a&b", "\"a\\u0026b\""},
      {"<!--", "\"\\u003c!--\""},
      {"say \"x\" \\ y", "\"say \\\"x\\\" \\\\ y\""},
      {"\x7f", "\"\x7f\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korv::text::json_quote(c.in), c.want) << c.in;
    std::string out = "[";
    korv::text::hover_json_string(out, c.in);
    EXPECT_EQ(out, "[" + c.want);
  }
}

TEST(EscapeRaw, WriteXmlEscapedMatchesPush) {
  for (std::string_view s : {"", "plain", "a&b<c>d\"e'f", "&&&&", "\"'\"'", "caf\xc3\xa9 <"}) {
    std::string want;
    korv::text::push_xml_escaped(want, s);
    // Six bytes for each input byte is the worst case, that of &quot;. Four ampersands take 5 * 4
    // = 20 of their 25 bytes.
    std::string buf(6 * s.size() + 1, '\0');
    char* end = korv::text::write_xml_escaped(buf.data(), s);
    EXPECT_EQ(std::string(buf.data(), end), want) << s;
  }
}
