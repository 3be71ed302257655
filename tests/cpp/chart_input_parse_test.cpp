/*
 * Checks how chart input text becomes an All record, from the pre-pass that replaces bare NaN and
 * Infinity words to the title, data and option fields. Many tests go through parse_capture, which
 * returns what the parser wrote to stderr: empty text means accepted, and a failure means one
 * fixed line plus a record of defaults. Others call the pre-pass, the field lookup or the
 * pending-pair readers directly to pin down their part alone. Much of the expected behaviour is
 * about precedence, that is, which of several faults in one payload gets reported, and about the
 * byte positions in the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/chart_input/parse/chart_input.hpp"

using namespace korv::plot;

namespace {

// Builds the whole stderr output including the newline, so comparing for equality also rules out a
// second message.
std::string line_for(const std::string& error) {
  return "korvanth: failed to parse chart input JSON (" + error + "), using defaults\n";
}

// Parses with stderr captured; returns what was written there.
std::string parse_capture(std::string_view payload, All& out) {
  testing::internal::CaptureStderr();
  // The record is assigned whole, so nothing from an earlier payload survives when a test uses one
  // All several times.
  out = parse_chart_input(payload);
  return testing::internal::GetCapturedStderr();
}

// Looks at the title and a sample of data and option fields. When a new row fills some other field
// before it fails, add that field here, or a leftover value goes unnoticed.
void expect_default(const All& a) {
  EXPECT_EQ(a.title, "");
  EXPECT_FALSE(a.data.labels);
  EXPECT_FALSE(a.data.values);
  EXPECT_FALSE(a.data.x);
  EXPECT_FALSE(a.options.width);
  EXPECT_FALSE(a.options.x_label);
  EXPECT_FALSE(a.options.annotations);
}

}  // namespace

TEST(ChartInputSanitize, ReplacesBareNonFiniteWordsOnly) {
  struct Case {
    const char* in;
    const char* want;
  };
  // A word counts only with a boundary on both sides; letters, digits and underscores are none,
  // but non-ASCII bytes are. "-Infinity" is replaced together with its minus, while "-NaN" keeps
  // the minus and becomes "-0". Words inside strings stay, and a string without an end runs to the
  // end of the text. The wanted text with \xa9 is split in two literals because the 0 after it
  // would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"[1,NaN,2,-Infinity,Infinity]", "[1,0,2,0,0]"},
      {R"({"l":"NaN"})", R"({"l":"NaN"})"},
      {"-NaN", "-0"},
      {"+Infinity", "+0"},
      {"NaNa _NaN xInfinity nan inf", "NaNa _NaN xInfinity nan inf"},
      {"x-Infinity", "x-0"},  // "-Infinity" needs a boundary before the minus
      {"(NaN)", "(0)"},
      {R"(["a\"NaN",NaN])", R"(["a\"NaN",0])"},
      {R"(["a\\",NaN])", R"(["a\\",0])"},
      {R"("unterminated NaN)", R"("unterminated NaN)"},
      {"NaN", "0"},
      {"", ""},
      {"\xc3\xa9NaN\xc3\xa9", "\xc3\xa9" "0\xc3\xa9"},
      {"NaN9", "NaN9"},
      {"Infinit", "Infinit"},
  };
  for (const Case& c : cases) {
    const std::string out = korv::json::sanitize_json_numbers(c.in);
    EXPECT_EQ(out, c.want) << c.in;
    // One byte replaces at least three, so the text can only shrink. This is why reported
    // positions may lie left of those in the raw payload.
    EXPECT_LE(out.size(), std::string_view(c.in).size());
  }
}

TEST(ChartInputParse, EmptyObjectIsAllAbsentWithoutMessage) {
  All a;
  EXPECT_EQ(parse_capture("{}", a), "");
  expect_default(a);
  // The same record is used again, and whitespace inside and around the object is skipped without
  // a message.
  EXPECT_EQ(parse_capture(" \t\r\n{ }\n ", a), "");
}

TEST(ChartInputParse, FallbackLineForEveryFailureKind) {
  struct Case {
    const char* payload;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1]", "invalid type: sequence, expected struct All at line 1 column 1"},
      {"\"x\"", "invalid type: string \"x\", expected struct All at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":"x)", "EOF while parsing a string at line 1 column 7"},
      {R"({"a":[1)", "EOF while parsing a list at line 1 column 7"},
      {R"({"a":nul})", "expected ident at line 1 column 9"},
      {R"({"a":01})", "invalid number at line 1 column 7"},
      {R"({"a":1e999})", "number out of range at line 1 column 10"},
      {R"({"a":"\q"})", "invalid escape at line 1 column 8"},
      {R"({"title":"t","title":"u"})", "duplicate field `title` at line 1 column 21"},
      {R"({"title":null})", "'title': invalid type: null, expected a string at line 1 column 13"},
      {R"({"title":5})", "'title': invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"labels":null,"labels":[]})", "duplicate field `labels` at line 1 column 26"},
      {R"({"values":[1,true]})", "'values': invalid type: boolean `true`, expected f64 at line 1 column 18"},
      {R"({"width":"x"})", "'width': invalid type: string \"x\", expected i32 at line 1 column 12"},
      {R"({"bins":3000000000})", "'bins': invalid value: integer `3000000000`, expected i32 at line 1 column 18"},
      {"{} x", "trailing characters at line 1 column 4"},
      {R"({"values":[+Infinity]})", "expected value at line 1 column 12"},
      {R"({"zz":NaNa})", "expected value at line 1 column 7"},
  };
  for (const Case& c : cases) {
    All a;
    // Compares the complete line, so these rows fix the column too, where the tests with
    // error_start leave it open.
    EXPECT_EQ(parse_capture(c.payload, a), line_for(c.error)) << c.payload;
    expect_default(a);
  }
}

TEST(ChartInputParse, FailureOrderTitleThenDataThenOptions) {
  struct Case {
    const char* payload;
    const char* error_start;
  };
  // Every row holds two faults, and the expected text tells which one is reported. For
  // {"width":1,"width":"a"} that is the duplicate: the repeated key is refused before the kind of
  // its value matters.
  const Case cases[] = {
      // A wrong title wins over a wrong data value standing before it.
      {R"({"values":"s","title":5})", "'title': invalid type: integer `5`, expected a string"},
      // A data failure wins over an option failure standing before it.
      {R"({"width":"x","values":[1,"a"]})", "'values': invalid type: string \"a\", expected f64"},
      // Among options, the first in the document.
      {R"({"width":"a","height":"b"})", "'width': invalid type: string \"a\", expected i32"},
      // The first value's failure, not the duplicate that follows.
      {R"({"width":"a","width":5})", "'width': invalid type: string \"a\", expected i32"},
      {R"({"width":1,"width":"a"})", "duplicate field `width`"},
      // A syntax error anywhere beats every record failure.
      {R"({"values":"s","zz":[1,})", "expected value"},
      // Record failures are reported before trailing characters.
      {R"({"values":"s"} x)", "'values': invalid type: string \"s\", expected a sequence"},
      // Among data keys, the first in the document.
      {R"({"labels":[1],"values":["x"]})", "'labels': invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) {
    All a;
    const std::string err = parse_capture(c.payload, a);
    const std::string head = std::string("korvanth: failed to parse chart input JSON (") + c.error_start;
    // A prefix test: the rows are about which failure wins, so the position after the text is left
    // open.
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.payload << " -> " << err;
    expect_default(a);
  }
}

TEST(ChartInputParse, TitleKeysAndBareWords) {
  All a;
  // The quotes make the word ordinary text, so the label has to arrive as NaN and not as 0.
  EXPECT_EQ(parse_capture(R"({"labels":["NaN"]})", a), "");
  EXPECT_EQ(*a.data.labels, std::vector<std::string>{"NaN"});

  // Keys match by case, so "Title" is an unknown key like "zz". Both are skipped with their
  // values, and the title stays empty.
  EXPECT_EQ(parse_capture(R"({"Title":"a","zz":{"k":[1,{}]}})", a), "");
  EXPECT_EQ(a.title, "");

  EXPECT_EQ(parse_capture(R"({"\u0074itle":"b","w\u0069dth":3})", a), "");
  EXPECT_EQ(a.title, "b");
  EXPECT_EQ(a.options.width, 3);
}

// Bit-exact comparison that tells NaN from 0 and -inf from inf.
std::vector<std::string> spelled(const std::vector<double>& v) {
  // NaN equals nothing, not even itself, so comparing the number vectors directly would fail.
  // Spelling the values also keeps the sign of zero, because std::to_string gives "-0.000000" for
  // negative zero.
  std::vector<std::string> out;
  for (double d : v) out.push_back(std::isnan(d) ? "nan" : std::isinf(d) ? (d < 0 ? "-inf" : "inf") : std::to_string(d));
  return out;
}

TEST(ChartInputParse, MissingNumbersInDataListsStayNonFinite) {
  struct Case {
    const char* payload;
    std::vector<std::string> values;
  };
  // The pre-pass writes a bare word as 0, so the list reader has to know which zeros were words.
  // In [-NaN, 0, -0] the first is missing, and the others are real zeros that keep their signs. In
  // the row with "zz" and "bins" two words come before the list's own; counting them wrongly would
  // mark the 3 as missing, or nothing at all.
  const Case cases[] = {
      {R"({"title":"a","values":[1,NaN,2,-Infinity,Infinity]})", {"1.000000", "nan", "2.000000", "-inf", "inf"}},
      {R"({"values":[1,null,2]})", {"1.000000", "nan", "2.000000"}},
      {R"({"values":[null]})", {"nan"}},
      {R"({"values":[-NaN, 0, -0]})", {"nan", "0.000000", "-0.000000"}},
      {"{\"values\":[ NaN ,\n Infinity\t]}", {"nan", "inf"}},
      // A word in an earlier key is passed over without shifting the list's own.
      {R"({"zz":[NaN],"bins":NaN,"values":[3,NaN]})", {"3.000000", "nan"}},
      // Long lists that switch between the fast and the careful reading.
      {R"({"values":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,NaN,21]})",
       {"1.000000", "2.000000", "3.000000", "4.000000", "5.000000", "6.000000", "7.000000", "8.000000", "9.000000",
        "10.000000", "11.000000", "12.000000", "13.000000", "14.000000", "15.000000", "16.000000", "17.000000",
        "18.000000", "19.000000", "nan", "21.000000"}},
  };
  for (const Case& c : cases) {
    All a;
    EXPECT_EQ(parse_capture(c.payload, a), "") << c.payload;
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(a.data.values) << c.payload;
    EXPECT_EQ(spelled(*a.data.values), c.values) << c.payload;
  }

  All a;
  // Nested lists treat missing numbers per row, and an empty row in between must not shift the
  // words that belong to the rows after it.
  EXPECT_EQ(parse_capture(R"({"series":[[NaN,1],[],[2,null,Infinity]],"matrix":[[null]],"x":[NaN],"y":[null]})", a),
            "");
  ASSERT_TRUE(a.data.series);
  // Guards the indexing of the three rows below.
  ASSERT_EQ(a.data.series->size(), 3u);
  EXPECT_EQ(spelled((*a.data.series)[0]), (std::vector<std::string>{"nan", "1.000000"}));
  EXPECT_TRUE((*a.data.series)[1].empty());
  EXPECT_EQ(spelled((*a.data.series)[2]), (std::vector<std::string>{"2.000000", "nan", "inf"}));
  EXPECT_EQ(spelled((*a.data.matrix)[0]), std::vector<std::string>{"nan"});
  EXPECT_EQ(spelled(*a.data.x), std::vector<std::string>{"nan"});
  EXPECT_EQ(spelled(*a.data.y), std::vector<std::string>{"nan"});
}

TEST(ChartInputSanitize, DataListsOfPassedOnPayloadsKeepTheirMissingNumbers) {
  struct Case {
    const char* in;
    const char* want;
  };
  // null takes the place of the word with its sign, since "-null" would not be JSON; the sign of
  // -Infinity is lost that way. Spaces around the word stay. Unlike the plain pass, this one can
  // lengthen the text, as NaN has three characters and null four.
  const Case cases[] = {
      {R"({"x":[1,NaN,-NaN],"y":[[Infinity],[-Infinity]],"width":NaN})",
       R"({"x":[1,null,null],"y":[[null],[null]],"width":0})"},
      // Words outside the data lists, and lists of other keys, keep the zero.
      {R"({"palette":[NaN],"labels":["NaN"],"values":[2, NaN ]})", R"({"palette":[0],"labels":["NaN"],"values":[2, null ]})"},
      {R"({"values":[1,2]})", R"({"values":[1,2]})"},
      // Not an object: the plain pass.
      {"[NaN]", "[0]"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_json_numbers_keeping_missing(c.in), c.want) << c.in;
}

TEST(ChartInputParse, ScalarsKeepTheZeroOfTheWords) {
  All a;
  // The scalar options in this payload take the zero of the pre-pass, while the data record's
  // "value" gets the number that the word stood for.
  EXPECT_EQ(parse_capture(R"({"value":NaN,"bins":NaN,"fill_opacity_f":Infinity,"values":[NaN]})", a), "");
  // The data record's single value is a data number: the word is kept, missing.
  ASSERT_TRUE(a.data.value);
  EXPECT_TRUE(std::isnan(*a.data.value));
  EXPECT_EQ(parse_capture(R"({"value":-Infinity})", a), "");
  // Infinity can be compared directly, sign included; the NaN above needs isnan.
  EXPECT_EQ(a.data.value, -std::numeric_limits<double>::infinity());
  // Read again because the -Infinity payload in between replaced the whole record, and the option
  // checks below need these values.
  EXPECT_EQ(parse_capture(R"({"value":NaN,"bins":NaN,"fill_opacity_f":Infinity,"values":[NaN]})", a), "");
  EXPECT_EQ(a.options.bins, 0);
  EXPECT_EQ(a.options.fill_opacity_f, 0.0);
  // A null scalar is still absent; a null list, or a null row, is no list.
  EXPECT_EQ(parse_capture(R"({"value":null,"values":null})", a), "");
  EXPECT_FALSE(a.data.value);
  EXPECT_FALSE(a.data.values);
  // null can stand for a missing number inside a list, but not for a row of numbers. The position
  // does not matter here, so the text is only searched for.
  EXPECT_NE(parse_capture(R"({"series":[null]})", a).find("invalid type: null, expected a sequence"),
            std::string::npos);
  // Integer lists of the data record have no value for a missing item, so null is refused there.
  EXPECT_NE(parse_capture(R"({"mesh_i":[1,null]})", a).find("invalid type: null, expected i64"), std::string::npos);
  EXPECT_NE(parse_capture(R"({"labels":["a",null]})", a).find("invalid type: null, expected a string"),
            std::string::npos);
}

TEST(ChartInputParse, ItemNumberOptionsReadMissingNumbers) {
  // Option lists that run item by item beside the data read null and the
  // bare words as missing numbers.
  All a;
  ASSERT_EQ(parse_capture(R"({"edges_w":[1,null,NaN,-Infinity],"targets":[Infinity],"history":[2,null],)"
                          R"("max_vals":[null],"comparisons":[NaN],"points_x":[null],"points_y":[Infinity]})",
                          a),
            "");
  ASSERT_TRUE(a.options.edges_w);
  // Stops the test before the indexing below if the list has another length.
  ASSERT_EQ(a.options.edges_w->size(), 4u);
  EXPECT_EQ((*a.options.edges_w)[0], 1.0);
  EXPECT_TRUE(std::isnan((*a.options.edges_w)[1]) && std::isnan((*a.options.edges_w)[2]));
  // The sign is kept, so -Infinity stays apart from both Infinity and NaN.
  EXPECT_EQ((*a.options.edges_w)[3], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(a.options.targets->front(), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(a.options.history->back()));
  EXPECT_TRUE(std::isnan(a.options.max_vals->front()) && std::isnan(a.options.comparisons->front()));
  EXPECT_TRUE(std::isnan(a.options.points_x->front()) && std::isinf(a.options.points_y->front()));
  // widths, pulls, colour values and ranges run item by item too
  ASSERT_EQ(parse_capture(R"({"widths":[NaN,2],"color_values":[Infinity],"ranges":[1,null],"pull":[null]})", a), "");
  EXPECT_TRUE(std::isnan((*a.options.widths)[0]) && (*a.options.widths)[1] == 2.0);
  EXPECT_EQ(*a.options.color_values, (std::vector<double>{std::numeric_limits<double>::infinity()}));
  EXPECT_TRUE(std::isnan(a.options.ranges->back()) && std::isnan(a.options.pull->front()));
  // missing indices are no item, a missing colour is PALETTE_MISSING
  ASSERT_EQ(parse_capture(R"({"edges_i":[0,NaN,null],"category_indices":[-Infinity],"palette":[255,null,NaN]})", a),
            "");
  // 0 is a valid index, so reading a word as 0 would point at the first item. null and bare words
  // therefore both become INDEX_MISSING.
  EXPECT_EQ(*a.options.edges_i, (std::vector<std::int32_t>{0, INDEX_MISSING, INDEX_MISSING}));
  EXPECT_EQ(*a.options.category_indices, (std::vector<std::int32_t>{INDEX_MISSING}));
  // null and NaN give the same marker, and the real colour 255 beside them stays as it is.
  EXPECT_EQ(*a.options.palette, (std::vector<std::uint32_t>{255, PALETTE_MISSING, PALETTE_MISSING}));
  // other number lists keep their reading
  EXPECT_NE(parse_capture(R"({"mask":[1,null]})", a).find("invalid type: null, expected i32"), std::string::npos);
}

TEST(ChartInputParse, NestingLimit) {
  auto nested = [](int levels) {
    // The outer object is level 1.
    std::string s = "{\"zz\":";
    // The object is one level and this loop adds levels - 1 brackets, so nested(127) is 127 deep,
    // the deepest accepted, and nested(128) is one too many.
    for (int i = 1; i < levels; ++i) s += '[';
    for (int i = 1; i < levels; ++i) s += ']';
    return s + "}";
  };
  All a;
  EXPECT_EQ(parse_capture(nested(127), a), "");
  const std::string err = parse_capture(nested(128), a);
  EXPECT_NE(err.find("(recursion limit exceeded at line 1 column "), std::string::npos) << err;
  // Also inside a list field read straight from the text.
  std::string deep = "{\"series\":[";
  // The object and the list's own bracket make two levels; the loop from 2 to 127 adds 126 more,
  // which gives 128.
  for (int i = 2; i < 128; ++i) deep += '[';
  for (int i = 2; i < 128; ++i) deep += ']';
  deep += "]}";
  EXPECT_NE(parse_capture(deep, a).find("recursion limit exceeded"), std::string::npos);
}

TEST(ChartDataRecord, KindsAndValues) {
  All a;
  // The newline inside the raw string is plain whitespace to the JSON reader.
  ASSERT_EQ(parse_capture(R"({"labels":[],"values":[1,-3,2.5],"series":[[1,2],[3]],"matrix":[[]],
    "mesh_i":[0,-1,2],"value":72,"category_series":[["a"],[]],"x_values":[1],"y":null,"field":[1e2]})",
                          a),
            "");
  ASSERT_TRUE(a.data.labels);
  EXPECT_TRUE(a.data.labels->empty());
  EXPECT_EQ(*a.data.values, (std::vector<double>{1, -3, 2.5}));
  EXPECT_EQ(*a.data.series, (std::vector<std::vector<double>>{{1, 2}, {3}}));
  // One empty row, which is not the same as a matrix without rows.
  EXPECT_EQ(*a.data.matrix, (std::vector<std::vector<double>>{{}}));
  EXPECT_EQ(*a.data.mesh_i, (std::vector<std::int64_t>{0, -1, 2}));
  EXPECT_EQ(a.data.value, 72.0);
  EXPECT_EQ(*a.data.category_series, (std::vector<std::vector<std::string>>{{"a"}, {}}));
  // "x_values" is a second name for the field x, so there is no separate member to look at.
  EXPECT_EQ(*a.data.x, std::vector<double>{1});
  EXPECT_FALSE(a.data.y);
  EXPECT_EQ(*a.data.field, std::vector<double>{100});
  // Keys differing in case are no data keys.
  EXPECT_EQ(parse_capture(R"({"Values":"x"})", a), "");
  EXPECT_FALSE(a.data.values);
}

TEST(ChartDataRecord, FailureTexts) {
  struct Case {
    const char* payload;
    const char* message;
  };
  // "x" and "x_values" name one field, so giving both is a duplicate even when one of them is
  // null. For i64 lists, 1.5 has the wrong type, whereas 9223372036854775808 is an integer just
  // one above the maximum and so has an invalid value.
  const Case cases[] = {
      {R"({"x":[1],"x_values":null})", "duplicate field `x`"},
      {R"({"y_values":null,"y":[1]})", "duplicate field `y`"},
      {R"({"z_values":[1],"z_values":[2]})", "duplicate field `z`"},
      {R"({"values":[1,"2"]})", "invalid type: string \"2\", expected f64"},
      {R"({"labels":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"labels":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"series":[1,2]})", "invalid type: integer `1`, expected a sequence"},
      {R"({"series":[[1,true]]})", "invalid type: boolean `true`, expected f64"},
      {R"({"category_series":[["a",null]]})", "invalid type: null, expected a string"},
      {R"({"mesh_i":[1.5]})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"mesh_j":[9223372036854775808]})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"value":"72"})", "invalid type: string \"72\", expected f64"},
      {R"({"value":[72]})", "invalid type: sequence, expected f64"},
      {R"({"values":{}})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    All a;
    const std::string err = parse_capture(c.payload, a);
    // The payloads hold no bare NaN or Infinity, so they can be parsed directly without the
    // pre-pass.
    korv::json::Value doc = korv::json::parse(c.payload);
    // The line names the key of a value of the wrong kind; a duplicate names it already.
    const std::string key =
        std::string_view(c.message).starts_with("duplicate") ? "" : "'" + doc.members().back().key + "': ";
    const std::string head = std::string("korvanth: failed to parse chart input JSON (") + key + c.message + " at line ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.payload << " -> " << err;
    // The pending-pair reader gives the same text.
    PendingPairs pairs;
    // The values are moved out of doc, so from here on only its keys are still of use.
    for (auto& m : doc.members()) pairs.push_back({m.key, std::move(m.value)});
    try {
      read_chart_data(pairs);
      // Reached only when read_chart_data returned without throwing; it makes a missing failure
      // visible.
      ADD_FAILURE() << "no failure for " << c.payload;
    } catch (const korv::json::Error& e) {
      // The reader's own text has neither key nor position, so it equals the bare message.
      // parse_chart_input adds both.
      EXPECT_EQ(e.text(), c.message);
    }
  }
}

TEST(ChartDataRecord, PairsAreSharedOutBetweenRecords) {
  korv::json::Value doc = korv::json::parse(R"({"labels":["a"],"width":5,"zz":1,"x_values":[2]})");
  PendingPairs pairs;
  for (auto& m : doc.members()) pairs.push_back({m.key, std::move(m.value)});
  // The data reader goes first and marks the pairs it uses as taken. It leaves foreign keys alone
  // without an error, since they may belong to the options.
  ChartData d = read_chart_data(pairs);
  EXPECT_EQ(*d.labels, std::vector<std::string>{"a"});
  EXPECT_EQ(*d.x, std::vector<double>{2});
  EXPECT_TRUE(pairs[0].taken);
  EXPECT_FALSE(pairs[1].taken);
  EXPECT_FALSE(pairs[2].taken);
  EXPECT_TRUE(pairs[3].taken);
  // The options reader works on the same pairs and picks up "width". "zz" belongs to neither
  // record and stays untaken, which is how an unknown key is ignored.
  ChartOptions o = read_chart_options(pairs);
  EXPECT_EQ(o.width, 5);
  EXPECT_TRUE(pairs[1].taken);
  EXPECT_FALSE(pairs[2].taken);
}

TEST(ChartDataRecord, FieldIds) {
  EXPECT_EQ(chart_data_field_id("labels"), 0);
  EXPECT_EQ(chart_data_field_id("x_values"), 2);
  EXPECT_EQ(chart_data_field_id("z_values"), 4);
  // 40 is the last data field, so 41 is the answer for a key that is none.
  EXPECT_EQ(chart_data_field_id("field"), 40);
  EXPECT_EQ(chart_data_field_id("Labels"), 41);
  EXPECT_EQ(chart_data_field_id("title"), 41);
  EXPECT_EQ(chart_data_field_id(""), 41);
  // The two key sets must not overlap. A shared key would be taken by the data reader, which runs
  // first, and never reach the options.
  for (std::string_view k : CHART_OPTION_KEYS) EXPECT_EQ(chart_data_field_id(k), 41) << k;
}

TEST(ChartInputParse, PositionsReferToThePrePassOutput) {
  struct Case {
    const char* payload;
    const char* error;
  };
  const Case cases[] = {
      // "Infinity" became "0": the closing brace moves 7 bytes to the left.
      {R"({"values":[Infinity],"labels":[1]})", "'labels': invalid type: integer `1`, expected a string at line 1 column 26"},
      {R"({"values":[1],"labels":[1]})", "'labels': invalid type: integer `1`, expected a string at line 1 column 26"},
      {"{\"values\":[NaN,-Infinity],\n\"zz\":x}", "expected value at line 2 column 6"},
      {"{\"values\":[NaN,-Infinity],\"zz\":x}", "expected value at line 1 column 22"},
  };
  for (const Case& c : cases) {
    All a;
    EXPECT_EQ(parse_capture(c.payload, a), line_for(c.error)) << c.payload;
    expect_default(a);
  }
}

TEST(ChartInputParse, ReadingFailuresBeatRecordFailures) {
  struct Case {
    const char* payload;
    const char* error_start;
  };
  // A data or option failure is held back while the rest of the object is read, because a syntax
  // error or a repeated title further on takes its place. If a change threw at the first bad
  // value, these rows would report the wrong fault.
  const Case cases[] = {
      // A data value failed; a duplicate title later is still the one reported.
      {R"({"values":["a"],"title":"t","title":"u"})", "duplicate field `title`"},
      // A data value failed; the syntax after it still counts.
      {R"({"values":["a"],"labels":[],})", "trailing comma"},
      {R"({"labels":[1],"zz":[1,2)", "EOF while parsing a list"},
      // An option failed; a bad unknown member after it still counts.
      {R"({"width":"a","zz":nan})", "expected ident"},
      // A data failure inside a long list read in place: the list is read to
      // its end, so its own syntax error wins.
      {R"({"values":[1,"a",2,}]})", "expected value"},
      {R"({"labels":["a",2,"b"] "x":1})", "expected `,` or `}`"},
      // Options are not read once the data failed, whatever their order.
      {R"({"width":"a","values":[true],"height":"b"})", "'values': invalid type: boolean `true`, expected f64"},
  };
  for (const Case& c : cases) {
    All a;
    const std::string err = parse_capture(c.payload, a);
    const std::string head = std::string("korvanth: failed to parse chart input JSON (") + c.error_start;
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.payload << " -> " << err;
    expect_default(a);
  }
}

TEST(ChartDataRecord, EscapedAndNearMissKeys) {
  struct Case {
    const char* payload;
    bool labels_present;
  };
  // The decoded key has to match as a whole: a trailing space, a missing last letter or a prefix
  // makes it an unknown key, which is skipped without a message.
  const Case cases[] = {
      {R"({"l\u0061bels":["a"]})", true},
      {R"({"\u006c\u0061\u0062\u0065\u006c\u0073":["a"]})", true},
      {R"({"Labels":["a"]})", false},
      {R"({"labels ":["a"]})", false},
      {R"({"labe":["a"]})", false},
      {R"({"en_labels":["a"]})", false},
  };
  for (const Case& c : cases) {
    All a;
    EXPECT_EQ(parse_capture(c.payload, a), "") << c.payload;
    EXPECT_EQ(a.data.labels.has_value(), c.labels_present) << c.payload;
  }
  // The escaped key is the same field as the plain one.
  All a;
  // Column 29 counts the escape as the six bytes written: the second key fills columns 14 to 26,
  // and its empty list ends at 29.
  EXPECT_EQ(parse_capture(R"({"labels":[],"l\u0061bels":[]})", a),
            line_for("duplicate field `labels` at line 1 column 29"));
  // 63 is the 44 characters up to and including the opening bracket plus the 19 of the message.
  // Cutting there drops the ending, which in the real line comes only after the position.
  EXPECT_EQ(parse_capture(R"({"x_v\u0061lues":[1],"x":[2]})", a).rfind(line_for("duplicate field `x`").substr(0, 63), 0),
            0u);
}

TEST(ChartDataRecord, NumberClassesOfListElements) {
  struct Case {
    const char* payload;
    const char* message;  // "" when accepted
  };
  // Both ends of the i64 range are accepted. -0 and 1e2 count as floating point, so an i64 list
  // refuses them even though 1e2 is a whole number. 18446744073709551615 is still an integer, only
  // too large, hence invalid value. A field of kind f64 takes all of these forms.
  const Case cases[] = {
      {R"({"mesh_i":[-9223372036854775808,9223372036854775807]})", ""},
      {R"({"mesh_i":[-0]})", "invalid type: floating point `-0.0`, expected i64"},
      {R"({"mesh_i":[1e2]})", "invalid type: floating point `100.0`, expected i64"},
      {R"({"mesh_i":[18446744073709551615]})", "invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"mesh_k":["1"]})", "invalid type: string \"1\", expected i64"},
      {R"({"mesh_k":[null]})", "invalid type: null, expected i64"},
      {R"({"mesh_k":3})", "invalid type: integer `3`, expected a sequence"},
      {R"({"value":-0})", ""},
      {R"({"value":true})", "invalid type: boolean `true`, expected f64"},
      {R"({"value":18446744073709551615})", ""},
      {R"({"x":[-9223372036854775808,18446744073709551615,-0]})", ""},
      {R"({"category_series":["a"]})", "invalid type: string \"a\", expected a sequence"},
      {R"({"data":[[1],null]})", "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    All a;
    const std::string err = parse_capture(c.payload, a);
    if (*c.message == '\0') {
      EXPECT_EQ(err, "") << c.payload;
      continue;
    }
    // The refused rows have a single member, so the first key is the one that the message names.
    const std::string key = "'" + korv::json::parse(c.payload).members().front().key + "': ";
    const std::string head = std::string("korvanth: failed to parse chart input JSON (") + key + c.message + " at line ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.payload << " -> " << err;
  }
  All a;
  ASSERT_EQ(parse_capture(R"({"x":[-9223372036854775808,18446744073709551615,-0],"value":-0})", a), "");
  EXPECT_EQ(*a.data.x, (std::vector<double>{-9223372036854775808.0, 18446744073709551615.0, -0.0}));
  // -0.0 compares equal to 0.0, so the vector comparison above cannot see a lost sign; signbit
  // can.
  EXPECT_TRUE(std::signbit((*a.data.x)[2]));
  EXPECT_TRUE(std::signbit(*a.data.value));
}

TEST(ChartInputParse, NestingLimitForEveryReadingPath) {
  // Keys of every reading path: data lists, matrices and numbers, option
  // lists read in place, the special option kinds, plain options and keys
  // that no record knows.
  const char* keys[] = {"labels", "values", "series", "category_series", "mesh_i", "value", "palette",
                        "targets", "images", "descriptions", "annotations", "priority", "fill_opacity",
                        "width", "hover_json", "zz", "title"};
  auto nested = [](const char* key, int levels) {
    std::string s = std::string("{\"") + key + "\":";
    for (int i = 1; i < levels; ++i) s += '[';
    for (int i = 1; i < levels; ++i) s += ']';
    return s + "}";
  };
  for (const char* key : keys) {
    All a;
    // At 127 levels many keys still fail, because nested lists are the wrong kind for them. The
    // check is only that the limit is not the reason.
    EXPECT_EQ(parse_capture(nested(key, 127), a).find("recursion limit exceeded"), std::string::npos) << key;
    // One level deeper, the limit has to win over the wrong kind for all keys but the title.
    const std::string err = parse_capture(nested(key, 128), a);
    // The title is refused as a sequence before its value is read.
    if (std::string_view(key) == "title")
      EXPECT_NE(err.find("invalid type: sequence, expected a string"), std::string::npos) << err;
    else
      EXPECT_NE(err.find("(recursion limit exceeded at line 1 column "), std::string::npos) << key << " -> " << err;
  }
  // Objects count as levels too.
  std::string deep = "{\"annotations\":[{\"kind\":\"line\",\"x2\":null,\"extra\":";
  // The outer object, the annotations list and the record are levels 1 to 3, so the loop starts at
  // 4 and ends exactly on the limit of 127.
  for (int i = 4; i <= 127; ++i) deep += "{\"a\":";
  deep += "1";
  for (int i = 4; i <= 127; ++i) deep += "}";
  deep += "}]}";
  All a;
  EXPECT_EQ(parse_capture(deep, a), "");
  ASSERT_TRUE(a.options.annotations);
  EXPECT_EQ(a.options.annotations->size(), 1u);
  // "extra": is 8 characters long, so the new object opens right at the start of that value and
  // pushes everything in it one level down, to 128.
  deep.insert(deep.find("\"extra\":") + 8, "{\"a\":");
  // Two characters from the end is just before the final "]}". The closing braces are all alike,
  // so one more there balances the text again.
  deep.insert(deep.size() - 2, "}");
  EXPECT_NE(parse_capture(deep, a).find("recursion limit exceeded"), std::string::npos);
}

TEST(ChartInputParse, ScalarPayloadsAreNoObject) {
  struct Case {
    const char* payload;
    const char* error;
  };
  // A payload that is valid JSON but no object is refused by its type, and an unknown key in an
  // object is fine. A form feed is not JSON whitespace, so it is an error both before and after
  // the object.
  const Case cases[] = {
      {"null", "invalid type: null, expected struct All"},
      {" true", "invalid type: boolean `true`, expected struct All"},
      {"5", "invalid type: integer `5`, expected struct All"},
      {"-5", "invalid type: integer `-5`, expected struct All"},
      {"2.5", "invalid type: floating point `2.5`, expected struct All"},
      {"NaN", "invalid type: integer `0`, expected struct All"},  // the pre-pass made it 0
      {"{\"a\":1}", ""},
      {"\f{}", "expected value"},
      {"{}\f", "trailing characters"},
  };
  for (const Case& c : cases) {
    All a;
    const std::string err = parse_capture(c.payload, a);
    if (*c.error == '\0') {
      EXPECT_EQ(err, "") << c.payload;
      continue;
    }
    const std::string head = std::string("korvanth: failed to parse chart input JSON (") + c.error + " at line 1 column ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.payload << " -> " << err;
    expect_default(a);
  }
}

// Each long list of a payload holding many reserves room for itself, not
// for the whole rest of the text at its density: each of 60 series of 5,000
// values once held room for up to 340,000.
TEST(ChartInput, LongListsReserveTheirOwnRoom) {
  std::string row = "[";
  // The numbers run from 0 to 96, so they take one or two digits and the density of the text
  // varies a little within a row.
  for (int j = 0; j < 5000; ++j) row += (j ? "," : "") + std::to_string(j % 97);
  row += "]";
  std::string series = "[";
  // 60 rows of 5,000 make 300,000 values, so a row that reserved for all the text after it would
  // exceed the bound below many times over.
  for (int i = 0; i < 60; ++i) series += (i ? "," : "") + row;
  series += "]";
  // A text list as long as a row, ahead of the series.
  std::string words = "[";
  for (int j = 0; j < 5000; ++j) words += j ? ",\"w\"" : "\"w\"";
  words += "]";
  All a;
  EXPECT_EQ(parse_capture("{\"labels\":" + words + ",\"series\":" + series + "}", a), "");
  ASSERT_TRUE(a.data.series && a.data.labels);
  ASSERT_EQ(a.data.series->size(), 60u);
  for (const std::vector<double>& s : *a.data.series) {
    ASSERT_EQ(s.size(), 5000u);
    // The bound is 5000 * 5 / 4 = 6250, a quarter more than needed. Growing by doubling from one
    // element would end at 8192 and fail, so the room has to come from an estimate for this list.
    EXPECT_LE(s.capacity(), 5000u * 5 / 4);
  }
  EXPECT_EQ(a.data.labels->size(), 5000u);
  // The labels come before the much longer series, so a reservation based on the rest of the text
  // would show here most clearly.
  EXPECT_LE(a.data.labels->capacity(), 5000u * 5 / 4);
}
