// The small records of the canvas store: name table, custom CSS pairs,
// index entries and the shared unsigned reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/canvas/elements/store_records.hpp"

using namespace korv;

namespace {

// Runs one reader over doc and turns the outcome into text: the message of a json::Error, or
// "(read)" when nothing was thrown. finish() sits inside the try, so an error it raises is
// reported like one from the reader. Other exception types pass through and fail the test.
template <class F>
std::string error_of(std::string_view doc, F read) {
  try {
    json::Cursor c(doc);
    read(c);
    c.finish();
  } catch (const json::Error& e) {
    return e.message();
  }
  return "(read)";
}

}  // namespace

// Four members give three names, since the second "a" overwrites 1 with 7. The value of "far" is
// the largest 64-bit unsigned number and must arrive without rounding.
TEST(CanvasStoreRecords, NamesKeepTheLastOccurrence) {
  json::Cursor c(R"({"a":1,"b":0,"a":7,"far":18446744073709551615})");
  const auto names = canvas::read_canvas_names(c);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names.at("a"), 7u);
  EXPECT_EQ(names.at("b"), 0u);
  EXPECT_EQ(names.at("far"), 18446744073709551615ull);
}

// "b" comes before "a" in the document and must stay first, so a container sorted by key would not
// do here.
TEST(CanvasStoreRecords, CustomCssInInputOrder) {
  json::Cursor c(R"([["b","x{}"],["a","y{}"]])");
  const auto css = canvas::read_canvas_custom_css(c);
  ASSERT_EQ(css.size(), 2u);
  EXPECT_EQ(css[0].first, "b");
  EXPECT_EQ(css[1].second, "y{}");
  json::Cursor e("[]");
  EXPECT_TRUE(canvas::read_canvas_custom_css(e).empty());
}

TEST(CanvasStoreRecords, EntriesInBothForms) {
  // The two raw literals join into one document. Its object form has the fields in reverse order
  // plus an unknown "x" whose nested value must be skipped; its array form is positional, path
  // then updated_at. The second "one" replaces the first although the forms differ.
  json::Cursor c(R"({"one":{"updated_at":5,"x":[1,{}],"path":"/p/one.json"},"two":["/p/two.json",6],)"
                 R"("one":["/p/again.json",9]})");
  const auto entries = canvas::read_canvas_entries(c);
  ASSERT_EQ(entries.size(), 2u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(entries.at("one"), (canvas::CanvasIndexEntry{"/p/again.json", 9}));
  EXPECT_EQ(entries.at("two"), (canvas::CanvasIndexEntry{"/p/two.json", 6}));
}

TEST(CanvasStoreRecords, Refusals) {
  // Each lambda drops the result and captures nothing, so it converts to the plain function
  // pointer held in Case.
  auto names = [](json::Cursor& c) { canvas::read_canvas_names(c); };
  auto css = [](json::Cursor& c) { canvas::read_canvas_custom_css(c); };
  auto entries = [](json::Cursor& c) { canvas::read_canvas_entries(c); };
  auto u64 = [](json::Cursor& c) { canvas::read_u64(c); };
  struct Case {
    const char* doc;
    void (*read)(json::Cursor&);
    const char* error;
  };
  // Messages are compared whole, so wording counts. A negative integer is an invalid value, but a
  // fraction is an invalid type. Too short an array reports its length, while too long a one
  // reports trailing characters. A repeated field inside an entry is refused, unlike a repeated
  // key of the outer map. With both fields absent, path is the one named, and an unknown field
  // such as "z" must still hold well-formed JSON. An integer one past the 64-bit limit, like -0,
  // is taken as floating point and refused by type.
  const std::vector<Case> cases = {
      {"[]", names, "invalid type: sequence, expected a map"},
      {"", names, "EOF while parsing a value"},
      {R"({"a":-1})", names, "invalid value: integer `-1`, expected usize"},
      {R"({"a":1.5})", names, "invalid type: floating point `1.5`, expected usize"},
      {R"({"a":1,})", names, "trailing comma"},
      {R"({"a" 1})", names, "expected `:`"},
      {R"({1:1})", names, "key must be a string"},
      {"{}", css, "invalid type: map, expected a sequence"},
      {R"([["a"]])", css, "invalid length 1, expected a tuple of size 2"},
      {R"([[]])", css, "invalid length 0, expected a tuple of size 2"},
      {R"([["a","b","c"]])", css, "trailing characters"},
      {R"([[1,"b"]])", css, "invalid type: integer `1`, expected a string"},
      {R"(["a"])", css, "invalid type: string \"a\", expected a tuple of size 2"},
      {R"([["a","b"],])", css, "trailing comma"},
      {R"({"c":{"path":"p"}})", entries, "missing field `updated_at`"},
      {R"({"c":{"x":1}})", entries, "missing field `path`"},
      {R"({"c":{"path":"p","path":"q","updated_at":1}})", entries, "duplicate field `path`"},
      {R"({"c":{"path":"p","updated_at":2.5}})", entries, "invalid type: floating point `2.5`, expected u64"},
      {R"({"c":{"path":"p","updated_at":-1}})", entries, "invalid value: integer `-1`, expected u64"},
      {R"({"c":["p"]})", entries, "invalid length 1, expected struct CanvasIndexEntry with 2 elements"},
      {R"({"c":[]})", entries, "invalid length 0, expected struct CanvasIndexEntry with 2 elements"},
      {R"({"c":["p",1,2]})", entries, "trailing characters"},
      {R"({"c":"p"})", entries, "invalid type: string \"p\", expected struct CanvasIndexEntry"},
      {R"({"c":{"path":"p","updated_at":1,"z":[}})", entries, "expected value"},
      {"-0", u64, "invalid type: floating point `-0.0`, expected u64"},
      {"18446744073709551616", u64, "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"true", u64, "invalid type: boolean `true`, expected u64"},
      {"null", u64, "invalid type: null, expected u64"},
      {"1e999", u64, "number out of range"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.doc, c.read), c.error) << c.doc;
  // The largest accepted value is one below the refused 18446744073709551616, so the two rows pin
  // the limit from both sides.
  EXPECT_EQ(error_of("18446744073709551615", u64), "(read)");
  EXPECT_EQ(error_of("0", u64), "(read)");
}
