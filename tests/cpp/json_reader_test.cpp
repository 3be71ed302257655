#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json.hpp"

using namespace korv::json;

namespace {

std::string parse_error(std::string_view text) {
  std::string err;
  Value v;
  if (try_parse(text, v, &err)) return "OK";
  return err;
}

std::string nested(int levels, char open, char close) {
  return std::string(levels, open) + std::string(levels, close);
}

}  // namespace

TEST(JsonReader, FailureTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \t\r\n", "EOF while parsing a value at line 2 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f1", "expected value at line 1 column 1"},
      {"x", "expected value at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"[nulL]", "expected ident at line 1 column 5"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"[1e]", "invalid number at line 1 column 4"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1e309]", "number out of range at line 1 column 7"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800\\u", "EOF while parsing a string at line 1 column 9"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xC3\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[]\n  ]", "trailing characters at line 2 column 3"},
      {"{\"a\":\n  [1,\n   x]}", "expected value at line 3 column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << "input: " << c.text;
}

TEST(JsonReader, DepthLimit) {
  EXPECT_EQ(parse_error(nested(127, '[', ']')), "OK");
  EXPECT_EQ(parse_error(nested(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 126; ++i) objects += "{\"a\":";
  objects += "[]";
  objects += std::string(126, '}');
  EXPECT_EQ(parse_error(objects), "OK");
  std::string deeper;
  for (int i = 0; i < 127; ++i) deeper += "{\"a\":";
  deeper += "[]" + std::string(127, '}');
  EXPECT_EQ(parse_error(deeper).rfind("recursion limit exceeded", 0), 0u);
  // Depth is given back when containers close: many siblings are fine.
  std::string siblings = "[";
  for (int i = 0; i < 1000; ++i) siblings += (i ? ",[[]]" : "[[]]");
  siblings += "]";
  EXPECT_EQ(parse_error(siblings), "OK");
}

TEST(JsonReader, NumberKinds) {
  struct Case {
    const char* text;
    Kind kind;
  };
  const Case cases[] = {
      {"0", Kind::U64},   {"5", Kind::U64},     {"-5", Kind::I64},   {"-0", Kind::F64},
      {"1.0", Kind::F64}, {"9e2", Kind::F64},   {"-0.0", Kind::F64}, {"18446744073709551615", Kind::U64},
      {"18446744073709551616", Kind::F64},      {"-9223372036854775808", Kind::I64},
      {"-9223372036854775809", Kind::F64},      {"123456789012345678901234567890", Kind::F64},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text).kind(), c.kind) << c.text;

  EXPECT_EQ(parse("18446744073709551615").as_u64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse("18446744073709551616").as_f64(), 18446744073709551616.0);
  EXPECT_EQ(parse("-9223372036854775808").as_i64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parse("-9223372036854775809").as_f64(), -9223372036854775808.0);
  const Value nz = parse("-0");
  EXPECT_EQ(nz.as_f64(), 0.0);
  EXPECT_TRUE(std::signbit(nz.as_f64()));
  EXPECT_EQ(parse("-12").as_i64(), -12);
  EXPECT_EQ(parse("1.5e3").as_f64(), 1500.0);
  EXPECT_EQ(parse("2.5E-3").as_f64(), 0.0025);
  EXPECT_EQ(parse("1e-400").as_f64(), 0.0);  // underflow reads as zero
  EXPECT_EQ(parse("0.1").as_f64(), 0.1);
  EXPECT_EQ(parse("1.7976931348623157e308").as_f64(), std::numeric_limits<double>::max());
}

TEST(JsonReader, StringsAndEscapes) {
  EXPECT_EQ(parse(R"("a\"b\\c\/d\b\f\n\r\t")").str(), "a\"b\\c/d\b\f\n\r\t");
  EXPECT_EQ(parse(R"("\u0041\u00e9\u20AC")").str(), "A\xC3\xA9\xE2\x82\xAC");
  // A surrogate pair is one code point (U+1F600).
  EXPECT_EQ(parse(R"("\uD83D\uDE00")").str(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(parse("\"h\xC3\xA9llo \xF0\x9F\x98\x80\"").str(), "h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_EQ(parse(R"("\u0000")").str(), std::string(1, '\0'));
  EXPECT_EQ(parse("\"\x7f\"").str(), "\x7f");
}

TEST(JsonReader, ObjectsKeepOrderAndRepeats) {
  const Value v = parse(R"( {"b":1, "a":[true,false,null], "b":"x", "\u0074itle":{}} )");
  ASSERT_TRUE(v.is_object());
  const Object& m = v.members();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].key, "b");
  EXPECT_EQ(m[1].key, "a");
  EXPECT_EQ(m[2].key, "b");
  EXPECT_EQ(m[3].key, "title");
  EXPECT_EQ(m[0].value.as_u64(), 1u);
  EXPECT_EQ(m[2].value.str(), "x");
  EXPECT_EQ(v.find("b")->as_u64(), 1u);
  EXPECT_EQ(v.find("zz"), nullptr);
  const Array& a = m[1].value.items();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[0].as_bool());
  EXPECT_FALSE(a[1].as_bool());
  EXPECT_TRUE(a[2].is_null());
  EXPECT_TRUE(m[3].value.is_object());
  EXPECT_TRUE(m[3].value.members().empty());
}

// The chart-input style: the top-level object read member by member, one
// member typed at once, the others kept, typed reading at the closing brace.
TEST(JsonReader, CursorMemberByMember) {
  auto run = [](std::string_view text) -> std::string {
    Cursor c(text);
    try {
      if (!c.begin_object()) c.invalid_here("struct All");
      std::string scratch, title;
      bool have_title = false, first = true;
      Object pending;
      while (c.next_member(first)) {
        std::string key(c.read_key(scratch));
        if (key == "title") {
          if (have_title) c.fail(duplicate_field("title").message());
          c.read_string(title);
          have_title = true;
        } else {
          pending.push_back(Member{std::move(key), c.read_value()});
        }
      }
      for (const Member& m : pending) {
        if (m.key == "width") {
          try {
            (void)I32::read(m.value);
          } catch (Error& e) {
            throw c.locate(e);
          }
        }
      }
      c.end_object();
      c.finish();
      return "title=" + title + " pending=" + std::to_string(pending.size());
    } catch (const Error& e) {
      return e.text();
    }
  };
  EXPECT_EQ(run(R"({"title":"T","x":[1,2],"y":{"z":null}})"), "title=T pending=2");
  EXPECT_EQ(run(R"({"title":5})"), "invalid type: integer `5`, expected a string at line 1 column 10");
  EXPECT_EQ(run(R"({"title":null})"), "invalid type: null, expected a string at line 1 column 13");
  EXPECT_EQ(run(R"({"title":"a","title":1})"), "duplicate field `title` at line 1 column 21");
  EXPECT_EQ(run(R"({"width":1.5,"a":1}  )"),
            "invalid type: floating point `1.5`, expected i32 at line 1 column 18");
  EXPECT_EQ(run(R"({"a":1} x)"), "trailing characters at line 1 column 9");
  EXPECT_EQ(run("[1]"), "invalid type: sequence, expected struct All at line 1 column 1");
  EXPECT_EQ(run("\"s\""), "invalid type: string \"s\", expected struct All at line 1 column 3");
  EXPECT_EQ(run("7"), "invalid type: integer `7`, expected struct All at line 1 column 1");
  EXPECT_EQ(run("}"), "expected value at line 1 column 1");
  EXPECT_EQ(run(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(run(R"({"a":tru})"), "expected ident at line 1 column 9");
}

TEST(JsonReader, ErrorCarriesPosition) {
  try {
    (void)parse("[1,\n 2,\n x]");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "expected value");
    EXPECT_TRUE(e.has_position());
    EXPECT_EQ(e.position().line, 3u);
    EXPECT_EQ(e.position().column, 2u);
  }
  Error e("x");
  EXPECT_EQ(e.text(), "x");
  e.locate({2, 5});
  e.locate({9, 9});  // the first position stays
  EXPECT_EQ(e.text(), "x at line 2 column 5");
}
