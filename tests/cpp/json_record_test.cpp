/*
 * Checks how JSON is read into C++ values and structs, and the exact wording of the errors when it
 * does not fit. Two sample records, described by field tables, are read by two routes: from a
 * parsed Value, and straight from text through a Cursor, whose errors also carry a line and
 * column. Many tests are tables of input and expected text, and value_error turns a read into a
 * string so that success and failure fit one column. The order of the field tables matters, since
 * arrays are read by position and messages list the names in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.hpp"

using namespace korv::json;

namespace {

// A small record in the shape of the chart annotations: one required text,
// optional numbers and text.
struct Mark {
  std::string kind;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<std::string> text;
  // Reaches the spec from the type alone: Record<Mark>::read gets no spec argument, while
  // read_record is handed kMark.
  static const RecordSpec<Mark>& json_record();
};

// The order is part of the format: an array such as ["text",null,2,"t"] fills kind, x, y and text
// by position. Opt lets a key be absent or null; kind has no Opt, so it must be there and must be
// a string.
const Field<Mark> kMarkFields[] = {
    field<&Mark::kind, Text>("kind"),
    field<&Mark::x, Opt<F64>>("x"),
    field<&Mark::y, Opt<F64>>("y"),
    field<&Mark::text, Opt<Text>>("text"),
};
// With no third argument, unknown keys are skipped, as the "extra" key in ObjectForm shows.
const RecordSpec<Mark> kMark{"Mark", kMarkFields};
const RecordSpec<Mark>& Mark::json_record() { return kMark; }

struct Entry {
  std::string path;
  // The zero default does not make the field optional: U64 without Opt still reports a missing
  // field when the key is absent.
  std::uint64_t updated_at = 0;
};
const Field<Entry> kEntryFields[] = {
    field<&Entry::path, Text>("path"),
    field<&Entry::updated_at, U64>("updated_at"),
};
// Both specs share one field table and differ just in what an extra key does. The name given here,
// not the C++ type name, is what messages print, as in "expected struct CanvasIndexEntry".
const RecordSpec<Entry> kEntry{"CanvasIndexEntry", kEntryFields, Unknown::Ignore};
const RecordSpec<Entry> kStrictEntry{"CanvasIndexEntry", kEntryFields, Unknown::Refuse};

// Runs a read and returns "OK" or the error's text. Other exception types pass through, so they
// fail the test instead of being taken for an expected message.
std::string value_error(std::function<void()> f) {
  try {
    f();
    return "OK";
  } catch (const Error& e) {
    return e.text();
  }
}

}  // namespace

TEST(JsonRecord, FoundVocabulary) {
  struct Case {
    const char* json;
    const char* found;
  };
  // Numbers are described from their parsed value, not their spelling, so 900.0 and 9e2 give the
  // same text. An integer past 18446744073709551615, the largest 64-bit unsigned value, turns into
  // a floating point number, and so does -0, which keeps its sign that way.
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-17", "integer `-17`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"900.0", "floating point `900.0`"},
      {"9e2", "floating point `900.0`"},
      {"-0", "floating point `-0.0`"},
      {"1e100", "floating point `1e100`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {R"("text")", R"(string "text")"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u{1}")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(found(parse(c.json)), c.found) << c.json;
  // invalid_type is for a value of the wrong kind, invalid_value for the right kind out of range.
  // The _text form takes the description itself where there is no Value to describe.
  EXPECT_EQ(invalid_type(parse("5"), "a string").text(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(invalid_value(parse("-1"), "usize").text(), "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(invalid_type_text("unit variant", "struct variant").text(),
            "invalid type: unit variant, expected struct variant");
}

TEST(JsonRecord, LongTextsAreQuotedByTheirFirst200Characters) {
  // A value of megabytes must not make a message of megabytes: the quote
  // keeps 200 characters, cut between whole UTF-8 sequences, and says so.
  const std::string a200(200, 'a');
  // Each of these characters takes two bytes, so the text is 400 bytes long yet exactly at the
  // limit of 200 characters.
  std::string e200;
  for (int i = 0; i < 200; ++i) e200 += "\xc3\xa9";
  struct Case {
    std::string text;
    std::string quote;
  };
  // The limit counts characters of the source, while the note gives bytes: 400 bytes plus one
  // four-byte character are 201 characters and 404 bytes. A line feed counts as one character
  // although it is written as two, so 199 letters follow it in the quote. A text of exactly 200
  // characters carries no note.
  const Case cases[] = {
      {a200, "\"" + a200 + "\""},
      {a200 + "b", "\"" + a200 + "\xe2\x80\xa6\" (cut to its first 200 characters of 201 bytes)"},
      {e200, "\"" + e200 + "\""},
      {e200 + "\xf0\x9f\x98\x80", "\"" + e200 + "\xe2\x80\xa6\" (cut to its first 200 characters of 404 bytes)"},
      {"\n" + a200, "\"\\n" + a200.substr(1) + "\xe2\x80\xa6\" (cut to its first 200 characters of 201 bytes)"},
      {std::string(10 << 20, 'x'),
       "\"" + std::string(200, 'x') + "\xe2\x80\xa6\" (cut to its first 200 characters of 10485760 bytes)"},
  };
  // The three calls must agree, so a long string reads the same whether it is quoted alone,
  // described or put in a full message.
  for (const Case& c : cases) {
    EXPECT_EQ(quoted_excerpt(c.text), c.quote);
    EXPECT_EQ(found_string(c.text), "string " + c.quote);
    EXPECT_EQ(invalid_type(Value(c.text), "f64").text(), "invalid type: string " + c.quote + ", expected f64");
  }
  // Names are cut by the same rule, inside backticks, and the rest of the message still follows
  // the note.
  EXPECT_EQ(unknown_field(std::string(300, 'k'), {}).text(),
            "unknown field `" + std::string(200, 'k') +
                "\xe2\x80\xa6` (cut to its first 200 characters of 300 bytes), there are no fields");
}

TEST(JsonRecord, QuotedTextsCarryNoControlCharacter) {
  // Nothing a terminal takes for a line end or a control passes raw: C0,
  // DEL, C1 (NEL, CSI), the line and paragraph separators, and bytes of no
  // valid UTF-8, which an 8-bit terminal reads as C1.
  struct Case {
    std::string text, quote;
  };
  const Case cases[] = {
      {"a\x1b[2J\x07", "'a\\u{1b}[2J\\u{7}'"},
      {std::string("n\0l", 3), "'n\\u{0}l'"},
      {"del\x7f", "'del\\u{7f}'"},
      {"nel\xc2\x85ls\xe2\x80\xa8ps\xe2\x80\xa9", "'nel\\u{85}ls\\u{2028}ps\\u{2029}'"},
      {"csi\xc2\x9b" "2J\xc2\x80", "'csi\\u{9b}2J\\u{80}'"},
      {"lone\x9b\xff\xc3", "'lone\\x{9b}\\x{ff}\\x{c3}'"},
      {"overlong\xc0\xaf surrogate\xed\xa0\x80", "'overlong\\x{c0}\\x{af} surrogate\\x{ed}\\x{a0}\\x{80}'"},
      // what stays as written: other letters, marks and symbols
      {"\xc3\xa9\xc2\xa0\xe2\x80\xa6\xf0\x9f\x98\x80", "'\xc3\xa9\xc2\xa0\xe2\x80\xa6\xf0\x9f\x98\x80'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_excerpt(c.text, '\''), c.quote) << c.quote;
}

TEST(JsonRecord, AKeptHeadIsQuotedWithTheWholeSize) {
  // What an audit kept of a long name is named cut, with the name's size.
  const std::string k(5000, 'k');
  // Two limits apply and the smaller wins: 4096 bytes would fit, but the quote stops at 200
  // characters.
  const std::size_t head = quoted_head_size(k, 4096);
  EXPECT_EQ(head, 200u);
  std::string out;
  // The head of 64 characters is under the limit of 200, yet it is marked as cut because the size
  // passed in, 5000, is larger than the head.
  append_quoted_excerpt(out, std::string_view(k).substr(0, 64), '\'', k.size());
  EXPECT_EQ(out, "'" + std::string(64, 'k') + "\xe2\x80\xa6' (cut to its first 64 characters of 5000 bytes)");
  // A head that would split a character stops before it.
  std::string e;
  for (int i = 0; i < 40; ++i) e += "\xc3\xa9";
  // Nine bytes would end in the middle of the fifth two-byte character, so the head is four
  // characters, 8 bytes.
  EXPECT_EQ(quoted_head_size(e, 9), 8u);
  EXPECT_EQ(quoted_head_size("short", 64), 5u);
}

TEST(JsonRecord, ScalarKinds) {
  struct Case {
    std::function<void(const Value&)> read;
    const char* json;
    const char* error;  // "OK" when accepted
  };
  // Turns a kind into a reader that drops its result. The object passed in serves just to carry
  // its type, since read is called as a static function.
  auto r = [](auto kind) { return [](const Value& v) { (void)decltype(kind)::read(v); }; };
  // An integer outside the range is an invalid value; a number of another form is an invalid type.
  // So I32 refuses 900.0 although it is whole, while F64 takes the integer 2. Usize refuses -0
  // because it was parsed as floating point. Opt and List add no wording of their own for a bad
  // inner value: the message names the inner kind.
  const Case cases[] = {
      {r(I32{}), "2147483647", "OK"},
      {r(I32{}), "-2147483648", "OK"},
      {r(I32{}), "3000000000", "invalid value: integer `3000000000`, expected i32"},
      {r(I32{}), "-2147483649", "invalid value: integer `-2147483649`, expected i32"},
      {r(I32{}), "900.0", "invalid type: floating point `900.0`, expected i32"},
      {r(I32{}), "9e2", "invalid type: floating point `900.0`, expected i32"},
      {r(I32{}), R"("900")", R"(invalid type: string "900", expected i32)"},
      {r(U32{}), "4294967295", "OK"},
      {r(U32{}), "-1", "invalid value: integer `-1`, expected u32"},
      {r(U8{}), "255", "OK"},
      {r(U8{}), "256", "invalid value: integer `256`, expected u8"},
      {r(Usize{}), "0", "OK"},
      {r(Usize{}), "-1", "invalid value: integer `-1`, expected usize"},
      {r(Usize{}), "-0", "invalid type: floating point `-0.0`, expected usize"},
      {r(U64{}), "18446744073709551615", "OK"},
      {r(U64{}), "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {r(I64{}), "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {r(I64{}), "-9223372036854775808", "OK"},
      {r(F64{}), "2", "OK"},
      {r(F64{}), "-3", "OK"},
      {r(F64{}), "true", "invalid type: boolean `true`, expected f64"},
      {r(F32{}), "[]", "invalid type: sequence, expected f32"},
      {r(Bool{}), "1", "invalid type: integer `1`, expected a boolean"},
      {r(Bool{}), R"("true")", R"(invalid type: string "true", expected a boolean)"},
      {r(Text{}), "5", "invalid type: integer `5`, expected a string"},
      {r(Text{}), "null", "invalid type: null, expected a string"},
      {r(Text{}), "{}", "invalid type: map, expected a string"},
      {r(List<F64>{}), "5", "invalid type: integer `5`, expected a sequence"},
      {r(List<F64>{}), "[]", "OK"},
      {r(List<F64>{}), R"([1,"a"])", R"(invalid type: string "a", expected f64)"},
      {r(List<F64>{}), "[1,null]", "invalid type: null, expected f64"},
      {r(List<I32>{}), "[1,2.5]", "invalid type: floating point `2.5`, expected i32"},
      {r(Opt<I32>{}), "null", "OK"},
      {r(Opt<I32>{}), "1.5", "invalid type: floating point `1.5`, expected i32"},
      {r(Tuple<Text, 2>{}), R"(["a","b"])", "OK"},
      {r(Tuple<Text, 2>{}), R"(["a"])", "invalid length 1, expected a tuple of size 2"},
      {r(Tuple<Text, 2>{}), "{}", "invalid type: map, expected a tuple of size 2"},
  };
  for (const Case& c : cases) {
    // Parsing stays outside value_error, so a malformed row raises its own exception and is not
    // compared with the expected read error.
    const Value v = parse(c.json);
    EXPECT_EQ(value_error([&] { c.read(v); }), c.error) << c.json;
  }
  // The table checks acceptance and messages alone; these lines check the values that come out.
  EXPECT_EQ(F64::read(parse("2")), 2.0);
  EXPECT_EQ(I32::read(parse("-7")), -7);
  EXPECT_EQ(U8::read(parse("255")), 255);
  EXPECT_EQ(Opt<I32>::read(parse("null")), std::nullopt);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((List<Text>::read(parse(R"(["a","b"])"))), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Any::read(parse(R"({"a":[1]})")), parse(R"({"a":[1]})"));
}

TEST(JsonRecord, ObjectForm) {
  Mark m;
  // Keys may come in another order than the table, the integer 1 is taken for a double, and an
  // unknown key is skipped with everything nested in it.
  read_record(parse(R"({"x":1,"kind":"line","extra":{"deep":[1]},"text":"hi"})"), m, kMark);
  EXPECT_EQ(m.kind, "line");
  EXPECT_EQ(m.x, 1.0);
  EXPECT_EQ(m.y, std::nullopt);
  EXPECT_EQ(m.text, "hi");

  // An explicit null and an absent key both leave an optional field empty.
  const Mark r = Record<Mark>::read(parse(R"({"kind":"rect","y":null})"));
  EXPECT_EQ(r.kind, "rect");
  EXPECT_EQ(r.y, std::nullopt);

  struct Case {
    const char* json;
    const char* error;
  };
  // A repeated key is refused even when both values are null, so the check cannot rest on the
  // field already holding a value.
  const Case cases[] = {
      {R"({"x":1})", "missing field `kind`"},
      {R"({"kind":"a","x":1,"x":2})", "duplicate field `x`"},
      {R"({"kind":"a","x":null,"x":null})", "duplicate field `x`"},
      {R"({"kind":null})", "invalid type: null, expected a string"},
      {R"({"kind":"a","x":"1"})", R"(invalid type: string "1", expected f64)"},
      {"5", "invalid type: integer `5`, expected struct Mark"},
      {R"("line")", R"(invalid type: string "line", expected struct Mark)"},
  };
  for (const Case& c : cases) {
    // A fresh record for each row, so that no row starts with fields set by the one before.
    Mark out;
    EXPECT_EQ(value_error([&] { read_record(parse(c.json), out, kMark); }), c.error) << c.json;
  }
  // Element errors inside a list name the element kind.
  EXPECT_EQ(value_error([] { (void)List<Record<Mark>>::read(parse(R"([{"kind":"a"},7])")); }),
            "invalid type: integer `7`, expected struct Mark");
}

TEST(JsonRecord, ArrayForm) {
  Mark m;
  // Position decides the field, and null stands for an empty optional: x is skipped this way so
  // that 2 lands in y.
  read_record(parse(R"(["text",null,2,"t"])"), m, kMark);
  EXPECT_EQ(m.kind, "text");
  EXPECT_EQ(m.x, std::nullopt);
  EXPECT_EQ(m.y, 2.0);
  EXPECT_EQ(m.text, "t");
  struct Case {
    const char* json;
    const char* error;
  };
  // The array form needs all four elements, optional ones included. Too few and too many elements
  // give different texts.
  const Case cases[] = {
      {"[]", "invalid length 0, expected struct Mark with 4 elements"},
      {R"(["a",1,2])", "invalid length 3, expected struct Mark with 4 elements"},
      {R"(["a",1,2,"t",5])", "invalid length 5, expected 4 elements in sequence"},
      // The elements present are read before the length is judged.
      {R"(["a","x"])", R"(invalid type: string "x", expected f64)"},
      {R"([null,1,2,"t"])", "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    Mark out;
    EXPECT_EQ(value_error([&] { read_record(parse(c.json), out, kMark); }), c.error) << c.json;
  }
}

TEST(JsonRecord, UnknownFieldsAndVariants) {
  Entry e;
  // The same input passes or fails by the spec's policy alone.
  EXPECT_EQ(value_error([&] { read_record(parse(R"({"path":"p","updated_at":1,"x":1})"), e, kStrictEntry); }),
            "unknown field `x`, expected `path` or `updated_at`");
  EXPECT_EQ(value_error([&] { read_record(parse(R"({"path":"p","updated_at":1,"x":1})"), e, kEntry); }), "OK");

  // The message depends on how many names there are: one stands alone, two are joined by "or",
  // three are listed after "one of", and an empty list has its own text. Matching is
  // case-sensitive, and the result is the position in the list.
  const std::string_view two[] = {"Bg", "Fg"};
  const std::string_view three[] = {"Chart", "Image", "Text"};
  EXPECT_EQ(variant_index("Fg", two), 1u);
  EXPECT_EQ(value_error([&] { (void)variant_index("fg", two); }), "unknown variant `fg`, expected `Bg` or `Fg`");
  EXPECT_EQ(value_error([&] { (void)variant_index("circle", three); }),
            "unknown variant `circle`, expected one of `Chart`, `Image`, `Text`");
  EXPECT_EQ(unknown_variant("x", std::span<const std::string_view>(three, 1)).text(),
            "unknown variant `x`, expected `Chart`");
  EXPECT_EQ(unknown_variant("x", {}).text(), "unknown variant `x`, there are no variants");
  EXPECT_EQ(unknown_field("x", {}).text(), "unknown field `x`, there are no fields");
}

TEST(JsonRecord, CursorForms) {
  // Reads straight from text and returns "path|updated_at" or the error's text. finish follows the
  // record so that the end of the input is checked too.
  auto read = [](std::string_view text, const RecordSpec<Entry>& spec = kEntry) -> std::string {
    Cursor c(text);
    Entry e;
    try {
      read_record(c, e, spec);
      c.finish();
      return e.path + "|" + std::to_string(e.updated_at);
    } catch (const Error& err) {
      return err.text();
    }
  };
  struct Case {
    const char* json;
    const char* result;
  };
  // Columns count from 1 and name the last byte taken in when the error arose. In {"path":"a"} the
  // missing field is reported at column 11, the closing quote of "a", and empty text gives column
  // 0. When both fields are missing, the first in table order is named. A skipped value must still
  // be valid JSON: nul} fails at column 20, on the brace that breaks the word.
  const Case cases[] = {
      {R"({"path":"a","updated_at":7})", "a|7"},
      {R"({"updated_at":7,"x":[{"y":1}],"path":"a"})", "a|7"},
      {R"(["a",7])", "a|7"},
      {R"({"path":"a"})", "missing field `updated_at` at line 1 column 11"},
      {R"({"x":1})", "missing field `path` at line 1 column 6"},
      {R"({"path":"a","path":"b"})", "duplicate field `path` at line 1 column 18"},
      {R"({"path":"a","updated_at":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 27"},
      {R"({"path":"a","updated_at":2.5})", "invalid type: floating point `2.5`, expected u64 at line 1 column 28"},
      {R"({"path":"a","x":nul})", "expected ident at line 1 column 20"},
      {R"({"path":"a","x" 1})", "expected `:` at line 1 column 17"},
      {R"({"path":"a",})", "trailing comma at line 1 column 13"},
      {R"(["a"])", "invalid length 1, expected struct CanvasIndexEntry with 2 elements at line 1 column 4"},
      {"[]", "invalid length 0, expected struct CanvasIndexEntry with 2 elements at line 1 column 1"},
      {R"(["a",7,8])", "trailing characters at line 1 column 8"},
      {R"(["a",7,])", "trailing comma at line 1 column 8"},
      {R"(["a",7)", "EOF while parsing a list at line 1 column 6"},
      {"5", "invalid type: integer `5`, expected struct CanvasIndexEntry at line 1 column 1"},
      {"}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json), c.result) << c.json;
  // Column 31 is the closing quote of "zz": the key is refused before its value is read.
  EXPECT_EQ(read(R"({"path":"a","updated_at":1,"zz":0})", kStrictEntry),
            "unknown field `zz`, expected `path` or `updated_at` at line 1 column 31");
}

TEST(JsonRecord, CursorReadAs) {
  Cursor c(R"([1.5, "x"])");
  ASSERT_TRUE(c.begin_array());
  // Carried from one next_element call to the next to tell the first element from later ones.
  // next_element has to run before each read.
  bool first = true;
  ASSERT_TRUE(c.next_element(first));
  EXPECT_EQ(c.read_as<F64>(), 1.5);
  ASSERT_TRUE(c.next_element(first));
  try {
    (void)c.read_as<F64>();
    // Reached when the read does not throw, which would otherwise let the test pass unnoticed.
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), R"(invalid type: string "x", expected f64 at line 1 column 9)");
  }
}
