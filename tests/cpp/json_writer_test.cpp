/*
 * Checks the text that the JSON writer produces, byte for byte, from whole parsed values, from
 * chained Writer calls and from the low-level string and number functions. These append to a
 * string the caller owns, so several tests start with text already in it and expect it to stay.
 * The string tests move escapes across word boundaries and through long texts, where a writer that
 * handles several bytes at once could go wrong. The number tests cover both exponent styles and
 * the longest text a double can take.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/json/json.hpp"

using namespace korv::json;

TEST(JsonWriter, RoundTrips) {
  const char* docs[] = {
      R"({"b":1,"a":[true,false,null],"b":"x"})",
      R"([0,18446744073709551615,-9223372036854775808,-0.0,1.5,2.0,1e+100,2.5e-7,0.1])",
      R"(["\"\\\b\f\n\r\t\u0001\u001f","h\u00e9llo","\ud83d\ude00"])",
      R"({"":{},"x":[[],[{}]]})",
  };
  for (const char* d : docs) {
    const Value v = parse(d);
    const std::string text = to_string(v);
    EXPECT_EQ(parse(text), v) << d << " -> " << text;
    EXPECT_EQ(to_string(parse(text)), text);
  }
}

TEST(JsonWriter, CompactText) {
  EXPECT_EQ(to_string(parse(" { \"a\" : [ 1 , 2 ] , \"b\" : { } } ")), R"({"a":[1,2],"b":{}})");
  // Just what JSON demands is escaped: letters beyond ASCII become UTF-8 bytes, and the slash and
  // DEL pass as they are.
  EXPECT_EQ(to_string(parse(R"("\u00e9\u20ac/\u007f")")), "\"\xC3\xA9\xE2\x82\xAC/\x7f\"");
  EXPECT_EQ(to_string(parse(R"("a\u0000b\u000bc\"\\\n")")), R"("a\u0000b\u000bc\"\\\n")");
}

TEST(JsonWriter, SortedKeysInByteOrder) {
  // Sorting goes by bytes, so "B" (42) comes before "a" (61), and "é" (c3 a9) after "z" (7a). It
  // reaches nested objects, also those inside arrays. Without the option the parsed order stays.
  const Value v = parse(R"({"b":1,"B":2,"a":{"z":1,"\u00e9":2,"y":[{"d":1,"c":2}]},"":0})");
  WriteOptions sorted;
  sorted.sort_keys = true;
  EXPECT_EQ(to_string(v, sorted), "{\"\":0,\"B\":2,\"a\":{\"y\":[{\"c\":2,\"d\":1}],\"z\":1,\"\xC3\xA9\":2},\"b\":1}");
  EXPECT_EQ(to_string(v), R"({"b":1,"B":2,"a":{"z":1,"é":2,"y":[{"d":1,"c":2}]},"":0})");

  Value built = Value::object();
  built.set("size", 0);
  built.set("has_svg", false);
  built.set("size", 5);  // map insertion replaces
  EXPECT_EQ(to_string(built, sorted), R"({"has_svg":false,"size":5})");
}

TEST(JsonWriter, FloatForms) {
  struct Case {
    double v;
    const char* signed_exp;
    const char* short_form;
  };
  // The two forms differ just in the plus sign of a positive exponent. Whole numbers keep ".0" so
  // that they read back as floating point. Plain digits hold up to 1e15 and the exponent appears
  // at 1e16; on the small side 1e-5 is still plain and 2.5e-7 is not. NaN and infinities have no
  // JSON form and become null.
  const Case cases[] = {
      {0.0, "0.0", "0.0"},
      {-0.0, "-0.0", "-0.0"},
      {2.0, "2.0", "2.0"},
      {1.5, "1.5", "1.5"},
      {0.1, "0.1", "0.1"},
      {900.0, "900.0", "900.0"},
      {1e15, "1000000000000000.0", "1000000000000000.0"},
      {1e16, "1e+16", "1e16"},
      {1e100, "1e+100", "1e100"},
      {-1.25e20, "-1.25e+20", "-1.25e20"},
      {1e-5, "0.00001", "0.00001"},
      {2.5e-7, "2.5e-7", "2.5e-7"},
      {std::numeric_limits<double>::quiet_NaN(), "null", "null"},
      {std::numeric_limits<double>::infinity(), "null", "null"},
      {-std::numeric_limits<double>::infinity(), "null", "null"},
  };
  for (const Case& c : cases) {
    std::string a, b;
    write_f64(a, c.v, FloatForm::SignedExp);
    write_f64(b, c.v, FloatForm::Short);
    EXPECT_EQ(a, c.signed_exp);
    EXPECT_EQ(b, c.short_form);
    // The buffer form returns the end of what it wrote, and the string is built from that range,
    // without relying on a terminator.
    char raw[kF64Max];
    EXPECT_EQ(std::string(raw, write_f64(raw, c.v, FloatForm::SignedExp)), c.signed_exp);
    EXPECT_EQ(std::string(raw, write_f64(raw, c.v, FloatForm::Short)), c.short_form);
  }
  WriteOptions short_floats;
  short_floats.floats = FloatForm::Short;
  // The float option leaves integers alone: 3 does not become 3.0.
  EXPECT_EQ(to_string(parse("[1e100,3]"), short_floats), "[1e100,3]");
}

TEST(JsonWriter, NoNumberTextIsLongerThanItsBound) {
  // Reply writers size whole matrices by kF64Text: any double, in both forms.
  std::vector<double> values = {-2.2250738585072014e-308, -1.7976931348623157e308, -4.9406564584124654e-324,
                                -1.2345678901234567e-100, -0.00012345678901234567, -123456789012345.67};
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 g(7);
  for (int i = 0; i < 200000; ++i) {
    // Random bits, not random numbers, spread the doubles over the whole exponent range, with NaN
    // and infinities among them.
    const std::uint64_t bits = g();
    double v;
    std::memcpy(&v, &bits, 8);
    values.push_back(v);
  }
  std::size_t longest = 0;
  for (double v : values)
    for (FloatForm form : {FloatForm::SignedExp, FloatForm::Short}) {
      char raw[kF64Max];
      longest = std::max(longest, std::size_t(write_f64(raw, v, form) - raw));
    }
  // Equality checks the bound from both sides: too small would overrun, too large would waste
  // space. A sign, 17 digits, a point and e-308 make 24 characters, as in the first value above.
  EXPECT_EQ(longest, kF64Text);
}

TEST(JsonWriter, OrderedWriter) {
  std::string out;
  out.reserve(256);
  Writer w(out);
  // The writer places commas and colons itself, and keys keep the order of the calls. raw puts its
  // text in unchanged, so the caller must pass valid JSON. A NaN value becomes null here too.
  w.begin_object()
      .key("name").value("a\"b")
      .key("n").value(3)
      .key("neg").value(-4LL)
      .key("f").value(0.5)
      .key("ok").value(true)
      .key("none").null()
      .key("list").begin_array().value(1u).begin_array().end_array().begin_object().end_object().value(2.0).end_array()
      .key("raw").raw("[1,2]")
      .key("tree").value(parse(R"({"z":1,"a":2})"))
      .key("nan").value(std::nan(""))
      .end_object();
  EXPECT_EQ(out,
            R"({"name":"a\"b","n":3,"neg":-4,"f":0.5,"ok":true,"none":null,"list":[1,[],{},2.0],)"
            R"("raw":[1,2],"tree":{"z":1,"a":2},"nan":null})");
  std::string arr;
  Writer(arr).begin_array().value("x").value(std::string("y")).end_array();
  EXPECT_EQ(arr, R"(["x","y"])");
  // The explicit length keeps the NUL, which would otherwise end the text and leave it empty.
  const std::string_view texts[] = {"a", "b\"c", std::string_view("\0", 1)};
  std::string lists;
  // strings writes a whole array as one value, so it must get its comma both after a sibling and
  // after a key, also when the list is empty.
  Writer(lists)
      .begin_array()
      .strings(texts)
      .strings({})
      .begin_object().key("k").strings({}).key("l").strings(std::span(texts, 1)).end_object()
      .strings(texts)
      .end_array();
  EXPECT_EQ(lists, R"([["a","b\"c","\u0000"],[],{"k":[],"l":["a"]},["a","b\"c","\u0000"]])");
  std::string prefix = "data=";
  Writer(prefix).begin_array().end_array();
  EXPECT_EQ(prefix, "data=[]");
}

TEST(JsonWriter, EscapesEveryControlCharacter) {
  std::string all;
  for (int c = 0; c < 0x20; ++c) all.push_back(static_cast<char>(c));
  std::string out;
  write_string(out, all);
  EXPECT_EQ(out,
            R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
            R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")");
  // Reading the text back proves that the escapes stand for the original 32 bytes.
  EXPECT_EQ(parse(out).str(), all);
}

// Each escape and its neighbours, set at every offset of a clean run so the
// hit falls on each byte of a word and on the tail past the last whole word.
TEST(JsonWriter, StringEscapesAtEveryOffset) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // The neighbours matter: ! and # lie on either side of the quote's code, [ and ] on either side
  // of the backslash's. The NUL row guards a test that subtracts across a whole word, where a
  // borrow from the zero byte could mark the next byte as a hit.
  const Case cases[] = {
      {"quote", "\"", "\\\""},
      {"backslash", "\\", "\\\\"},
      {"backspace", "\b", "\\b"},
      {"tab", "\t", "\\t"},
      {"line feed", "\n", "\\n"},
      {"form feed", "\f", "\\f"},
      {"carriage return", "\r", "\\r"},
      {"nul", std::string(1, '\0'), "\\u0000"},
      {"unit separator", "\x1f", "\\u001f"},
      {"escape byte", "\x1b", "\\u001b"},
      {"space stays", " ", " "},
      {"bytes beside the quote stay", "!#", "!#"},
      {"bytes beside the backslash stay", "[]", "[]"},
      {"delete stays", "\x7f", "\x7f"},
      {"high bytes stay", "\x80\xff\xc3\xa9", "\x80\xff\xc3\xa9"},
      {"nul then bytes a borrow could flag", std::string("\0!#] ", 5), "\\u0000!#] "},
      {"two hits in one word", "\"\\\n", "\\\"\\\\\\n"},
      {"hit after high bytes", "\xe2\x82\xac\"", "\xe2\x82\xac\\\""},
  };
  for (const Case& c : cases)
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 7, 8, 9, 15, 16, 17}) {
        const std::string head(before, 'a'), tail(after, 'z');
        // The leading x shows that write_string appends and does not overwrite.
        std::string out = "x";
        write_string(out, head + c.text + tail);
        EXPECT_EQ(out, "x\"" + head + c.want + tail + "\"") << c.name << " after " << before << " bytes";
      }
}

// Clean texts of lengths around the word size come out whole, and every
// byte that needs no escape stays itself wherever it sits.
TEST(JsonWriter, CleanRunsOfEveryLength) {
  // Holds 222 bytes: the 224 from 0x20 to 0xff without the quote and the backslash. High bytes are
  // included although they form no valid UTF-8 in this order.
  std::string kept;
  for (int c = 0x20; c < 0x100; ++c)
    if (c != '"' && c != '\\') kept.push_back(static_cast<char>(c));
  for (std::size_t n = 0; n <= 33; ++n)
    for (std::size_t from = 0; from + n <= kept.size(); from += 29) {
      // Starts at 0, 29, 58 and so on put different bytes at the same place in the text.
      const std::string s = kept.substr(from, n);
      std::string out;
      write_string(out, s);
      EXPECT_EQ(out, "\"" + s + "\"") << n << " bytes from " << from;
    }
  std::string out;
  write_string(out, kept);
  EXPECT_EQ(out, "\"" + kept + "\"");
}

// Texts far longer than any buffer the writer keeps on the side, escapes
// dense or far apart, alone and inside an array of texts.
TEST(JsonWriter, LongTextsWithEscapes) {
  struct Case {
    const char* name;
    std::string unit, want;
    int copies;
  };
  // The rows differ in how much the text grows. Control bytes grow sixfold, from 4500 to 27000
  // bytes, while the long clean runs gain just two bytes in 307.
  const Case cases[] = {
      {"escape in every other byte", "x\"", "x\\\"", 3000},
      {"escape every byte", "\n", "\\n", 5000},
      {"control bytes in a row", "\x01\x02\x03", "\\u0001\\u0002\\u0003", 1500},
      {"long clean runs between escapes", std::string(300, 'a') + "\\\t" + "bbbbb",
       std::string(300, 'a') + "\\\\\\t" + "bbbbb", 20},
      {"run just under a word", "abcdefg\"", "abcdefg\\\"", 700},
      {"run just over a word", "abcdefghi\r", "abcdefghi\\r", 700},
  };
  for (const Case& c : cases) {
    std::string text, want;
    for (int i = 0; i < c.copies; ++i) text += c.unit, want += c.want;
    std::string out = "[";
    write_string(out, text);
    EXPECT_EQ(out, "[\"" + want + "\"") << c.name;

    // The long text comes twice with a short escaped one between, so anything left over from one
    // item would show in the next.
    const std::string_view items[] = {"k", text, "\"", text};
    std::string list;
    Writer(list).strings(items);
    EXPECT_EQ(list, "[\"k\",\"" + want + "\",\"\\\"\",\"" + want + "\"]") << c.name;
  }
}
