/*
 * Pins down how chart options are read from a JSON payload: which keys count, which kinds of value
 * each takes, what is stored and the exact text of each refusal. The tests on values go through
 * read_both, which reads a payload once as key and value pairs and once through parse_chart_input,
 * and requires the same outcome from both. A refusal comes as an exception on the first way and as
 * a line on stderr on the second, so the helper compares the two texts. On success the caller sees
 * the options that parse_chart_input returned.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/plot/chart_input/parse/chart_input.hpp"

using namespace korv::plot;
namespace json = korv::json;

namespace {

// Reads the options of a payload object both ways: through the pending pairs
// and through parse_chart_input. Returns the failure text ("" on success);
// both ways must agree.
std::string read_both(const std::string& payload, ChartOptions& out) {
  // Stays empty unless the first way throws; the second half of the function takes it as the
  // expected outcome.
  std::string pair_error;
  // Copies of the keys, needed after the block below has ended and the parsed document is gone.
  std::vector<std::string> keys;
  {
    // Bare NaN and Infinity are not valid JSON, yet some payloads here carry them, so the text
    // goes through the sanitizer before the parser.
    json::Value doc = json::parse(json::sanitize_json_numbers(payload));
    PendingPairs pairs;
    for (auto& m : doc.members()) {
      keys.push_back(m.key);
      pairs.push_back({m.key, std::move(m.value)});
    }
    // Both readers work on the same pairs, data first. If either throws, out keeps what the caller
    // passed in.
    try {
      read_chart_data(pairs);
      out = read_chart_options(pairs);
    } catch (const json::Error& e) {
      pair_error = e.text();
    }
  }
  // Only parse_chart_input runs while stderr is captured. Each capture must be fetched before the
  // next one starts, since GoogleTest allows one stderr capture at a time.
  testing::internal::CaptureStderr();
  All a = parse_chart_input(payload);
  std::string err = testing::internal::GetCapturedStderr();
  // A width or height of 0 or less is read, and raised to the least page
  // with a line of its own (tested with the page sizes).
  if (const std::size_t at = err.find(" asked is no page size: "); at != std::string::npos)
    err.erase(0, err.find('\n', at) + 1);
  // A payload read without error must leave nothing else on stderr. The options of the first way
  // are replaced here, so later value checks see the full path's result, including a width raised
  // to the least page.
  if (pair_error.empty()) {
    EXPECT_EQ(err, "") << payload;
    out = std::move(a.options);
  } else {
    // The line names the key of a value of the wrong kind; a duplicate names it already.
    bool named = false;
    // rfind with position 0 finds only a match at the very start, so this is a prefix test; the
    // line number after the prefix is left unchecked. Any key of the payload may be the one named.
    for (const std::string& k : keys)
      named = named || err.rfind("korvanth: failed to parse chart input JSON ('" + k + "': " + pair_error + " at line ", 0) == 0;
    const bool duplicate = err.rfind("korvanth: failed to parse chart input JSON (" + pair_error + " at line ", 0) == 0 &&
                           pair_error.starts_with("duplicate field");
    EXPECT_TRUE(named || duplicate) << payload << " -> " << err;
  }
  return pair_error;
}

// For tests that need only the error text; the options read are dropped.
std::string read_fails(const std::string& payload) {
  ChartOptions o;
  return read_both(payload, o);
}

}  // namespace

TEST(OptionKeys, TableAndFieldIds) {
  // An id is the key's position in the table, 0 to 220, and 221, the table's size, means that the
  // key is no option.
  EXPECT_EQ(CHART_OPTION_KEYS.size(), 221u);
  EXPECT_EQ(chart_option_field_id("width"), 0);
  EXPECT_EQ(chart_option_field_id("height"), 1);
  EXPECT_EQ(chart_option_field_id("k"), 73);
  EXPECT_EQ(chart_option_field_id("annotations"), 136);
  EXPECT_EQ(chart_option_field_id("percentile_band_opacity"), 220);
  // One key may be the start of another: width is 0 and widths is 82, so a lookup must compare
  // whole keys.
  EXPECT_EQ(chart_option_field_id("widths"), 82);
  // Near misses are not repaired: case, spaces and a language prefix all make a key unknown. The
  // payload's labels and title are no options either. The last entry is 24 characters long, still
  // within the length bound checked below, so its length alone does not give it away.
  for (const char* k : {"Width", "WIDTH", " width", "width ", "width_", "en_width", "", "labels", "title",
                        "percentile_band_opacityx"})
    EXPECT_EQ(chart_option_field_id(std::string_view(k)), 221) << k;
  for (std::size_t i = 0; i < CHART_OPTION_KEYS.size(); ++i) {
    const std::string_view k = CHART_OPTION_KEYS[i];
    EXPECT_EQ(chart_option_field_id(k), i) << k;
    // The overload for raw bytes must give the same id as the one for text.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(k.data()), k.size());
    EXPECT_EQ(chart_option_field_id(bytes), i) << k;
    EXPECT_LE(k.size(), 24u);
  }
  // A number stands for itself while it is below 221; anything from 221 up gives 221.
  EXPECT_EQ(chart_option_field_id(std::uint64_t{0}), 0);
  EXPECT_EQ(chart_option_field_id(std::uint64_t{220}), 220);
  EXPECT_EQ(chart_option_field_id(std::uint64_t{221}), 221);
  EXPECT_EQ(chart_option_field_id(std::uint64_t{5000}), 221);
}

TEST(OptionKinds, AcceptedAndRefusedValues) {
  struct Case {
    const char* payload;
    const char* error;  // "" when accepted
  };
  // A value of the wrong kind is an "invalid type", an integer outside the field's range an
  // "invalid value". For integer fields a number written with a point or exponent is refused even
  // when whole, so 9e2 is reported as 900.0, while a floating point field takes the integer 2.
  // Range limits are tested on both sides, as with 255 and 256 for u8. Null as a whole value is
  // accepted, but inside a list it depends on the field: targets takes it, mask does not.
  const Case cases[] = {
      // i32
      {R"({"width":900})", ""},
      {R"({"width":-2147483648})", ""},
      {R"({"width":900.0})", "invalid type: floating point `900.0`, expected i32"},
      {R"({"width":9e2})", "invalid type: floating point `900.0`, expected i32"},
      {R"({"width":"900"})", "invalid type: string \"900\", expected i32"},
      {R"({"bins":3000000000})", "invalid value: integer `3000000000`, expected i32"},
      {R"({"bins":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      // u32
      {R"({"color_hex":4294967295})", ""},
      {R"({"color_hex":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"interval_ms":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"color_low":"#fff"})", "invalid type: string \"#fff\", expected u32"},
      // u64
      {R"({"max_points":0})", ""},
      {R"({"max_points":18446744073709551615})", ""},
      {R"({"max_points":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"k":2.0})", "invalid type: floating point `2.0`, expected usize"},
      // u8
      {R"({"orientation_option":255})", ""},
      {R"({"orientation_option":256})", "invalid value: integer `256`, expected u8"},
      // f64
      {R"({"stroke_width":2})", ""},
      {R"({"stroke_width":true})", "invalid type: boolean `true`, expected f64"},
      // bool
      {R"({"gridlines":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"gridlines":"true"})", "invalid type: string \"true\", expected a boolean"},
      // text
      {R"({"x_label":5})", "invalid type: integer `5`, expected a string"},
      {R"({"x_label":["a"]})", "invalid type: sequence, expected a string"},
      // lists
      {R"({"targets":[]})", ""},
      {R"({"targets":5})", "invalid type: integer `5`, expected a sequence"},
      {R"({"targets":[1,"a"]})", "invalid type: string \"a\", expected f64"},
      {R"({"targets":[1,null]})", ""},  // an item-number list: null is a missing number
      {R"({"widths":[1,null]})", ""},  // per item too: a missing width is that item's default
      {R"({"edges_i":[0,null]})", ""},  // a missing index is no item
      {R"({"mask":[0,null]})", "invalid type: null, expected i32"},
      {R"({"ranges":[[1,2,3]]})", "invalid type: sequence, expected f64"},
      {R"({"series_names":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"edges_i":[1.5]})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"mask":[2147483648]})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"palette":[-1]})", "invalid value: integer `-1`, expected u32"},
      {R"({"palette":{"a":1}})", "invalid type: map, expected a sequence"},
      {R"({"pulse_index":"0"})", "invalid type: string \"0\", expected a sequence"},
      {R"({"pulse_index":[-1]})", "invalid value: integer `-1`, expected usize"},
      // images
      {R"({"images":[null,"a.png"]})", ""},
      {R"({"images":["a.png",5]})", "invalid type: integer `5`, expected a string"},
      {R"({"images":"a.png"})", "invalid type: string \"a.png\", expected a sequence"},
      {R"({"images":[["a"]]})", "invalid type: sequence, expected a string"},
      // descriptions
      {R"({"descriptions":[[["a","b"]],[]]})", ""},
      {R"({"descriptions":[[]]})", ""},
      {R"({"descriptions":[[[]]]})", ""},
      {R"({"descriptions":[["a"]]})", "invalid type: string \"a\", expected a sequence"},
      {R"({"descriptions":[null]})", "invalid type: null, expected a sequence"},
      {R"({"descriptions":[[null]]})", "invalid type: null, expected a sequence"},
      {R"({"descriptions":[[[null]]]})", "invalid type: null, expected a string"},
      {R"({"descriptions":[[[5]]]})", "invalid type: integer `5`, expected a string"},
      {R"({"descriptions":[[],[5]]})", "invalid type: integer `5`, expected a sequence"},
      // null leaves any field absent, the special ones included
      {R"({"width":null,"annotations":null,"priority":null,"fill_opacity":null,"images":null})", ""},
      // keys that are no options are ignored whatever their values
      {R"({"Width":"x","width ":[],"en_width":{}})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read_fails(c.payload), c.error) << c.payload;
}

TEST(OptionKinds, StoredValues) {
  ChartOptions o;
  // The second stroke_width is null and still counts as a repeat, so the whole read fails.
  ASSERT_EQ(read_both(R"({"width":NaN,"stroke_width":NaN,"bins":2147483647,"max_points":0,"orientation_option":255,
      "stroke_width":null})",
                      o),
            "duplicate field `stroke_width`");
  // The same payload without the repeat, plus a list, an escaped letter, nested lists and the
  // unknown key Width, whose 7 must not reach width.
  ASSERT_EQ(read_both(R"({"width":NaN,"stroke_width":NaN,"bins":2147483647,"max_points":0,"orientation_option":255,
      "point_size":4,"palette":[6516474,0],"targets":[],"x_label":"a\u00e9","images":[null,"a.png"],
      "descriptions":[[["a","b"]],[]],"gridlines":false,"Width":7})",
                      o),
            "");
  // NaN reads as 0, which is no page size: the least page's width, 0 kept
  // as the width asked.
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.unsized_width, 0);
  EXPECT_EQ(o.stroke_width, 0.0);
  // The largest i32 value is kept exactly.
  EXPECT_EQ(o.bins, 2147483647);
  EXPECT_EQ(o.max_points, 0u);
  EXPECT_EQ(o.orientation_option, 255);
  EXPECT_EQ(o.point_size, 4.0);
  // 6516474 is 0x636efa written in decimal: 99 * 65536 + 110 * 256 + 250.
  EXPECT_EQ(*o.palette, (std::vector<std::uint32_t>{0x636efa, 0}));
  // An empty list is present but has no items, which differs from an absent option; the assert
  // also guards the dereference that follows.
  ASSERT_TRUE(o.targets);
  EXPECT_TRUE(o.targets->empty());
  EXPECT_EQ(o.x_label, "a\xc3\xa9");
  ASSERT_TRUE(o.images);
  ASSERT_EQ(o.images->size(), 2u);
  // A null image keeps its place as an empty item, so a.png stays at index 1.
  EXPECT_FALSE((*o.images)[0]);
  EXPECT_EQ((*o.images)[1], "a.png");
  EXPECT_EQ(*o.descriptions, (std::vector<std::vector<std::vector<std::string>>>{{{"a", "b"}}, {}}));
  // The field is an optional, so this holds only if false was really stored; an absent option
  // would not equal false.
  EXPECT_EQ(o.gridlines, false);
  EXPECT_FALSE(o.height);
}

TEST(OptionKinds, DuplicateFields) {
  for (const char* p : {R"({"width":900,"width":800})", R"({"width":null,"width":800})", R"({"width":800,"width":null})",
                        R"({"width":null,"width":null})", R"({"width":1,"w\u0069dth":"bad"})"})
    EXPECT_EQ(read_fails(p), "duplicate field `width`") << p;
  EXPECT_EQ(read_fails(R"({"variant":"a","variant":"a"})"), "duplicate field `variant`");
  EXPECT_EQ(read_fails(R"({"annotations":[],"annotations":null})"), "duplicate field `annotations`");
  // A fill_opacity of true is read as absent, without an error, but it still marks the field as
  // seen.
  EXPECT_EQ(read_fails(R"({"fill_opacity":true,"fill_opacity":50})"), "duplicate field `fill_opacity`");
  EXPECT_EQ(read_fails(R"({"priority":true,"priority":[1]})"), "duplicate field `priority`");
  EXPECT_EQ(read_fails(R"({"zscore_heat":null,"zscore_heat":true})"), "duplicate field `zscore_heat`");
  // The repeat is reported before the bad item "x" of the second list.
  EXPECT_EQ(read_fails(R"({"palette":[1],"palette":[1,"x"]})"), "duplicate field `palette`");
}

TEST(OptionKinds, FillOpacityConversion) {
  struct Case {
    const char* value;
    std::optional<std::int32_t> want;
  };
  // Integers and floating point numbers follow different rules. An integer keeps its low 32 bits:
  // 4294967295 becomes -1 and 4294967296 becomes 0. A floating point number from 0 to 1 is
  // multiplied by 100 and cut toward zero, so 1.0 gives 100 but 1 gives 1, and 0.29 gives 28
  // because the product falls just below 29. Other floating point numbers are cut and held to the
  // i32 range, as 3e9 shows. 9223372036854775808 no longer fits a signed 64-bit integer and ends
  // at the upper limit too.
  const Case cases[] = {
      {"50", 50},
      {"50.0", 50},
      {"0.5", 50},
      {"1", 1},
      {"1.0", 100},
      {"0", 0},
      {"0.0", 0},
      {"0.29", 28},
      {"0.35", 35},
      {"0.57", 56},
      {"0.58", 57},
      {"0.07", 7},
      {"0.001", 0},
      {"1.5", 1},
      {"75.9", 75},
      {"-0.5", 0},
      {"-3.7", -3},
      {"5e1", 50},
      {"1e10", 2147483647},
      {"-1e10", -2147483648},
      {"2147483648", -2147483647 - 1},
      {"4294967295", -1},
      {"4294967296", 0},
      {"3e9", 2147483647},
      {"-3e9", -2147483647 - 1},
      {"9223372036854775807", -1},
      {"9223372036854775808", 2147483647},
      {"18446744073709551615", 2147483647},
      {"-9223372036854775808", 0},
      {"NaN", 0},
      {"Infinity", 0},
      {"true", std::nullopt},
      {"\"50\"", std::nullopt},
      {"[50]", std::nullopt},
      {"{\"a\":1}", std::nullopt},
  };
  for (const Case& c : cases) {
    ChartOptions o;
    ASSERT_EQ(read_both(std::string(R"({"fill_opacity":)") + c.value + "}", o), "") << c.value;
    // Values of another kind, such as true or "50", must leave the option absent without raising
    // an error.
    EXPECT_EQ(o.fill_opacity, c.want) << c.value;
  }
}

TEST(OptionKinds, PriorityConversion) {
  using L = std::vector<std::uint64_t>;
  struct Case {
    const char* value;
    // An empty optional means that the option is absent; an empty list means that it was given but
    // no piece of it was usable.
    std::optional<L> want;
  };
  // Text is split at commas and white space, and a piece that is no unsigned 64-bit integer is
  // dropped: "3,,+4" gives 3 and 4, and "7x 8" gives 8. In a JSON list only non-negative integers
  // are kept, so the string "3", 1.5, -1 and null fall out. A single integer becomes a list of
  // one, while 5.0 and -5 leave the option absent.
  const Case cases[] = {
      {R"("2, 0 1")", L{2, 0, 1}},
      {R"("3,,+4")", L{3, 4}},
      {R"("-1 2")", L{2}},
      {R"("7x 8")", L{8}},
      {R"("18446744073709551616")", L{}},
      {R"("18446744073709551615")", L{18446744073709551615ull}},
      {R"("007")", L{7}},
      {R"("")", L{}},
      {R"("ab c")", L{}},
      {R"("+")", L{}},
      {R"("NaN")", L{}},
      {"\"1\\t2\\n3\\u000b4\\f5\\r6\"", L{1, 2, 3, 4, 5, 6}},
      // Unicode white space: U+00A0, U+2003, U+3000, U+205F, U+0085, U+1680
      {"\"1\\u00a02\\u20033\\u30004\\u205f5\\u00856\\u16807\"", L{1, 2, 3, 4, 5, 6, 7}},
      // U+200B is no white space: "1\u200b2" is one bad piece.
      {"\"1\\u200b2\"", L{}},
      {R"([2,"3",1.5,-1,null,0])", L{2, 0}},
      {R"([2e0,true,[1],{}])", L{}},
      {"[]", L{}},
      {"5", L{5}},
      {"NaN", L{0}},
      {"5.0", std::nullopt},
      {"-5", std::nullopt},
      {"true", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) {
    ChartOptions o;
    ASSERT_EQ(read_both(std::string(R"({"priority":)") + c.value + "}", o), "") << c.value;
    EXPECT_EQ(o.priority, c.want) << c.value;
  }
}

TEST(OptionsRecord, AllAbsentWithoutOptionKeys) {
  ChartOptions o;
  // The width inside zz belongs to a nested object and must not be taken for the option; the other
  // keys are no options.
  ASSERT_EQ(read_both(R"({"labels":["a"],"values":[1],"zz":{"width":1},"title":"t"})", o), "");
  EXPECT_FALSE(o.width);
  EXPECT_FALSE(o.palette);
  EXPECT_FALSE(o.annotations);
  EXPECT_FALSE(o.priority);
  EXPECT_FALSE(o.fill_opacity);
  EXPECT_FALSE(o.percentile_band_opacity);
}
