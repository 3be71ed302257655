// Stored canvas elements: every variant in both body forms, written back in
// the saved form byte for byte, and the reader's exact refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "services/canvas/elements/element.hpp"
#include "services/canvas/elements/element_fields.hpp"

using namespace korv;
using canvas::El;

namespace {

// Everything needed to build one stored element as text. The order of fields matters: the array
// form has no keys, so a value is matched to its field by position alone.
struct Sample {
  const char* tag;
  std::vector<std::pair<const char*, std::string>> fields;  // key, value as saved (pretty, level 2)
};

// Two points as the writer lays them out under a field at four spaces: the inner lines are
// indented by six and eight. The object form is compared byte for byte, so the white space is part
// of the expected result.
const std::string kPts =
    "[\n      [\n        1.0,\n        -2.5\n      ],\n      [\n        3.0,\n        4.25\n      ]\n    ]";

// One row per variant, fields in declaration order. Values exercise the
// number forms (5.0, 0.25, 1e+16, 2.5e-7, -0.0), escapes and UTF-8.
const std::vector<Sample>& samples() {
  // Built once on the first call, so the returned reference stays valid for the whole run. The
  // rows must follow the order of the El variant, because the tests use a row's index as the
  // variant index. The ref_id value is the largest 64-bit unsigned number, which a detour through
  // a double would change.
  static const std::vector<Sample> s = {
      {"Chart",
       {{"html", "\"<html><b>\\\"q\\\"</b>\\n</html>\""}, {"x", "10.0"}, {"y", "20.5"}, {"w", "300.0"},
        {"h", "200.0"}, {"native_w", "800.0"}, {"native_h", "600.0"}, {"rotation", "-15.0"}, {"opacity", "0.25"},
        {"clip", "\"hex\""}, {"group", "\"g1\""}, {"name", "\"main\""}, {"ref_id", "18446744073709551615"}}},
      {"Image",
       {{"src", "\"data:image/png;base64,AAAA\""}, {"x", "0.0"}, {"y", "0.0"}, {"w", "1e+16"}, {"h", "2.5e-7"},
        {"rotation", "0.0"}, {"opacity", "1.0"}, {"clip", "\"\""}, {"group", "\"\""}, {"name", "\"pic\""}}},
      {"Text",
       {{"content", "\"h\xc3\xa9llo\\nw\\u0001\""}, {"x", "5.0"}, {"y", "6.0"}, {"size", "24.0"},
        {"color", "\"#ffffff\""}, {"opacity", "1.0"}, {"rotation", "90.0"}, {"anchor", "\"middle\""},
        {"weight", "\"bold\""}, {"ls", "0.5"}, {"font", "\"sans-serif\""}, {"layer", "\"Bg\""},
        {"name", "\"t\""}, {"group", "\"\""}}},
      {"Line",
       {{"x1", "1.0"}, {"y1", "2.0"}, {"x2", "3.0"}, {"y2", "4.0"}, {"color", "\"url(#g)\""}, {"width", "1.5"},
        {"dash", "\"6,4\""}, {"opacity", "1.0"}, {"cap", "\"round\""}, {"layer", "\"Fg\""}, {"group", "\"hg\""},
        {"name", "\"l\""}}},
      {"Curve",
       {{"pts", kPts}, {"color", "\"#fff\""}, {"width", "2.0"}, {"opacity", "0.5"}, {"tension", "1.0"},
        {"fill", "\"none\""}, {"layer", "\"Fg\""}, {"name", "\"\""}}},
      {"Connector",
       {{"x1", "0.0"}, {"y1", "0.0"}, {"x2", "100.0"}, {"y2", "-50.0"}, {"color", "\"#abc\""}, {"width", "1.5"},
        {"opacity", "1.0"}, {"bend", "0.5"}, {"layer", "\"Bg\""}, {"name", "\"c\""}}},
      {"Circle",
       {{"cx", "50.0"}, {"cy", "60.0"}, {"r", "-4.0"}, {"fill", "\"none\""}, {"stroke", "\"#ffffff\""},
        {"sw", "1.5"}, {"opacity", "2.0"}, {"layer", "\"Fg\""}, {"group", "\"grp\""}, {"name", "\"dot\""}}},
      {"Ring",
       {{"cx", "1.0"}, {"cy", "1.0"}, {"r_inner", "40.0"}, {"r_outer", "10.0"}, {"fill", "\"#ffffff\""},
        {"stroke", "\"none\""}, {"sw", "0.0"}, {"opacity", "1.0"}, {"layer", "\"Fg\""}, {"name", "\"\""}}},
      {"Rect",
       {{"x", "1.0"}, {"y", "2.0"}, {"w", "3.0"}, {"h", "4.0"}, {"fill", "\"none\""}, {"stroke", "\"#ffffff\""},
        {"sw", "1.5"}, {"rx", "0.0"}, {"opacity", "1.0"}, {"rotation", "720.0"}, {"layer", "\"Bg\""},
        {"name", "\"box\""}, {"group", "\"\""}}},
      {"Polygon",
       {{"pts", "[]"}, {"fill", "\"none\""}, {"stroke", "\"#ffffff\""}, {"sw", "1.5"}, {"opacity", "1.0"},
        {"layer", "\"Fg\""}, {"name", "\"cell0\""}}},
      {"RawPath",
       {{"d", "\"M0 0 L10 10 Z\""}, {"fill", "\"none\""}, {"stroke", "\"#ffffff\""}, {"sw", "1.5"},
        {"opacity", "0.8"}, {"layer", "\"Fg\""}, {"name", "\"p\""}}},
      {"Arrow",
       {{"x1", "0.0"}, {"y1", "0.0"}, {"x2", "10.0"}, {"y2", "10.0"}, {"color", "\"#ffffff\""}, {"width", "1.5"},
        {"head_size", "4.0"}, {"opacity", "1.0"}, {"layer", "\"Fg\""}, {"name", "\"a\""}}},
      {"Annotate",
       {{"text", "\"peak\\tvalue\""}, {"ax", "1.0"}, {"ay", "2.0"}, {"tx", "61.0"}, {"ty", "-28.0"},
        {"color", "\"#ffffff\""}, {"size", "13.0"}, {"line_dash", "\"3,4\""}, {"lw", "1.0"}, {"bg", "\"none\""},
        {"layer", "\"Fg\""}, {"name", "\"n\""}}},
      {"GradDef",
       {{"id", "\"g\""}, {"from_color", "\"#000\""}, {"to_color", "\"#fff\""}, {"x1", "0.0"}, {"y1", "0.0"},
        {"x2", "1.0"}, {"y2", "0.0"}}},
      {"Arc",
       {{"cx", "0.0"}, {"cy", "0.0"}, {"r", "5.0"}, {"start_deg", "270.0"}, {"end_deg", "0.0"},
        {"color", "\"#fff\""}, {"width", "1.5"}, {"opacity", "1.0"}, {"cap", "\"butt\""}, {"layer", "\"Fg\""},
        {"name", "\"arc\""}}},
      {"Wedge",
       {{"cx", "0.0"}, {"cy", "0.0"}, {"r_inner", "30.0"}, {"r_outer", "60.0"}, {"start_deg", "0.0"},
        {"end_deg", "200.0"}, {"fill", "\"#ffffff\""}, {"stroke", "\"none\""}, {"sw", "0.0"}, {"opacity", "1.0"},
        {"layer", "\"Fg\""}, {"name", "\"w\""}}},
      {"Ribbon",
       {{"cx", "0.0"}, {"cy", "0.0"}, {"r", "100.0"}, {"a_start", "0.0"}, {"a_end", "30.0"},
        {"b_start", "180.0"}, {"b_end", "210.0"}, {"fill", "\"#ffffff\""}, {"opacity", "0.7"}, {"layer", "\"Fg\""},
        {"name", "\"rb\""}}},
      {"RadialGradDef",
       {{"id", "\"rg\""}, {"from_color", "\"#fff\""}, {"to_color", "\"#000\""}, {"cx", "0.5"}, {"cy", "0.5"},
        {"r", "0.5"}}},
  };
  return s;
}

// Builds the text the writer is expected to produce, down to the last space: two spaces before the
// tag, four before a key, no line feed at the end. It serves both as input and as the expected
// output.
std::string object_form(const Sample& s) {
  std::string out = "{\n  \"";
  out += s.tag;
  out += "\": {";
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    // The comma goes before each field but the first, so none trails after the last one.
    out += i ? ",\n    \"" : "\n    \"";
    out += s.fields[i].first;
    out += "\": ";
    out += s.fields[i].second;
  }
  out += "\n  }\n}";
  return out;
}

// Builds the positional form: one tag and a bare list of values. It is only ever an input, since
// the writer answers with the object form whichever one was read.
std::string array_form(const Sample& s) {
  std::string out = "{\"";
  out += s.tag;
  out += "\":[";
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i) out += ',';
    out += s.fields[i].second;
  }
  out += "]}";
  return out;
}

// The writer appends, so a fresh string is used to get one element's text alone.
std::string written(const El& e) {
  std::string out;
  canvas::write_element(out, e);
  return out;
}

// A list text "[doc]" read strictly.
El read_one(const std::string& element_doc) {
  auto list = canvas::parse_element_list("[" + element_doc + "]");
  // Guards the access to list[0]: text that held no element, or several, ends in an exception.
  if (list.size() != 1) throw std::runtime_error("not one element");
  return std::move(list[0]);
}

// Returns the reader's message, or "(read)" when the document was accepted, so a wrongly accepted
// document fails the comparison with a clear text. Only json::Error is caught; another exception
// type would leave the function and fail the test.
std::string error_of(std::string_view doc) {
  try {
    canvas::parse_element_list(doc);
  } catch (const json::Error& e) {
    return e.text();
  }
  return "(read)";
}

}  // namespace

TEST(CanvasElements, EveryVariantReadsInBothFormsAndWritesBack) {
  // Has to hold before the loop, which uses i both as a sample row and as a variant index. A new
  // variant without a sample row stops here.
  ASSERT_EQ(samples().size(), canvas::kElementVariants);
  for (std::size_t i = 0; i < samples().size(); ++i) {
    const Sample& s = samples()[i];
    SCOPED_TRACE(s.tag);
    // Tag and field count come from the element tables, so this ties the samples to them before
    // any parsing is tried.
    EXPECT_EQ(canvas::element_tag(i), s.tag);
    EXPECT_EQ(canvas::element_field_count(i), s.fields.size());
    const std::string obj = object_form(s);
    const El a = read_one(obj);
    EXPECT_EQ(a.index(), i);
    // Pretty text in, the same bytes out: reading and writing lose neither digits, escapes nor
    // field order.
    EXPECT_EQ(written(a), obj);
    const El b = read_one(array_form(s));
    // Both forms must give the same element. This catches two neighbouring fields of one type
    // swapped in the positional reader, which the tag and count checks would miss.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(written(b), obj);
  }
}

// A tally of how fields are declared across all element types. It needs new numbers whenever a
// field is added, removed or given another form, which makes such a change to the saved format a
// deliberate one.
TEST(CanvasElements, FieldFormsAddUp) {
  // 183 fields: 102 numbers, 64 texts, 14 layers, 2 point lists, 1 unsigned.
  std::size_t counts[5] = {};
  std::size_t total = 0;
  auto tally = [&](const auto& list) {
    // The form's integer value is the index into counts, so the order of the enumerators decides
    // what the five numbers checked below mean.
    for (const auto& f : list) ++counts[static_cast<int>(f.form)], ++total;
  };
  // Expands to one tally call for each alternative of El, so a new element type is counted without
  // a change here.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (tally(canvas::fields::Spec<std::variant_alternative_t<I, El>>::list), ...);
  }(std::make_index_sequence<canvas::kElementVariants>{});
  EXPECT_EQ(total, 183u);
  EXPECT_EQ(counts[0], 102u);
  EXPECT_EQ(counts[1], 64u);
  // Fourteen of the eighteen types have a layer; Chart, Image and the two gradient definitions do
  // not.
  EXPECT_EQ(counts[2], 14u);
  EXPECT_EQ(counts[3], 2u);
  EXPECT_EQ(counts[4], 1u);
}

TEST(CanvasElements, AcceptedVariations) {
  // Keys in any order, unknown keys of any depth skipped, integers for
  // numbers, a layer object with null.
  const El e = read_one(
      R"({"Circle":{"name":"n","group":"","layer":{"Fg":null},"opacity":1,"sw":2,"stroke":"s",)"
      R"("extra":{"a":[1,{"b":null}]},"hover_group":"x","fill":"f","r":-3,"cy":2,"cx":1}})");
  // std::get throws when the element is of another type, so this line also checks the tag.
  const auto& c = std::get<canvas::el::Circle>(e);
  EXPECT_EQ(c.cx, 1.0);
  EXPECT_EQ(c.r, -3.0);
  EXPECT_EQ(c.sw, 2.0);
  EXPECT_EQ(c.layer, canvas::Layer::Fg);
  EXPECT_EQ(c.group, "");
  // An Annotate carrying keys it does not have.
  EXPECT_NO_THROW(read_one(
      R"({"Annotate":{"text":"","ax":0,"ay":0,"tx":0,"ty":0,"color":"","size":1,"line_dash":"","lw":1,"bg":"",)"
      R"("layer":"Bg","name":"","opacity":0.5,"rotation":3,"group":"g"}})"));
  // Large integers become floats; whitespace of all four kinds.
  const El g = read_one("{ \"GradDef\" :\t[\r\n\"a\" , \"b\",\"c\", 18446744073709551616, -1, 0, 1e2 ] }");
  // The number is 2 to the power 64, one more than the largest 64-bit unsigned integer. It no
  // longer fits an integer and is read as a double, which holds it exactly.
  EXPECT_EQ(std::get<canvas::el::GradDef>(g).x1, 18446744073709551616.0);
  EXPECT_EQ(std::get<canvas::el::GradDef>(g).y1, -1.0);
  // The last of the seven values: three texts, then x1, y1, x2 and y2, so 1e2 arrives here as 100.
  EXPECT_EQ(std::get<canvas::el::GradDef>(g).y2, 100.0);
  // Empty list; order kept.
  EXPECT_TRUE(canvas::parse_element_list(" [ ] ").empty());
  // The two elements differ only in r, 1 and 2, so looking at the second one shows that the order
  // was kept.
  const auto two = canvas::parse_element_list(
      R"([{"RadialGradDef":["a","b","c",0,0,1]},{"RadialGradDef":["a","b","c",0,0,2]}])");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(std::get<canvas::el::RadialGradDef>(two[1]).r, 2.0);
}

// Message and position are both compared in full, so a change in wording or in the moment an error
// is noticed fails here. A column counts from 1 within its line, and column 0 means that nothing
// had been read yet.
TEST(CanvasElements, RefusalsWithPosition) {
  // A complete Circle body of 41 characters without its outer braces, so a case can close it,
  // repeat it or break off after it. With "[{" in front it ends at column 43, the position
  // reported when the text stops right there.
  const std::string circle10 = R"("Circle":[1,2,3,"f","s",1,1,"Fg","g","n"])";
  // A Line has twelve fields and this array stops after group, leaving out name. The reader
  // notices at the end of "g", column 45, before it takes the closing bracket.
  const std::string line11 = R"([1,2,3,4,"c",1,"",1,"round","Fg","g"])";
  // Has hover_group where group belongs. Unknown keys are skipped without a complaint, so the
  // error is the missing field and not the strange one.
  const std::string line_obj_no_group =
      R"({"x1":1,"y1":2,"x2":3,"y2":4,"color":"c","width":1,"dash":"","opacity":1,"cap":"r","layer":"Fg",)"
      R"("hover_group":"g","name":"n"})";
  // An object left open after twelve of the thirteen Chart fields. The cases below append a ref_id
  // of some wrong form, or close it without one.
  const std::string chart_head = R"({"html":"","x":0,"y":0,"w":1,"h":1,"native_w":1,"native_h":1,)"
                                 R"("rotation":0,"opacity":1,"clip":"","group":"","name":"")";
  struct Case {
    std::string doc;
    std::string error;
  };
  // Groups run from the list itself to element tags, bodies, the unsigned field, layers, points
  // and finally plain values. Similar faults get different messages by form: an array that is too
  // short reports its length, an object names the missing field. One value too many reads
  // "trailing characters", while a comma before the closing bracket reads "trailing comma".
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[{" + circle10 + "},]", "trailing comma at line 1 column 46"},
      {"[{" + circle10 + "} {}]", "expected `,` or `]` at line 1 column 46"},
      {"[{" + circle10 + "},", "EOF while parsing a value at line 1 column 45"},
      {"[\"Circle\"]", "invalid type: unit variant, expected struct variant at line 1 column 9"},
      {"[\"circle\"]",
       "unknown variant `circle`, expected one of `Chart`, `Image`, `Text`, `Line`, `Curve`, `Connector`, `Circle`, "
       "`Ring`, `Rect`, `Polygon`, `RawPath`, `Arrow`, `Annotate`, `GradDef`, `Arc`, `Wedge`, `Ribbon`, "
       "`RadialGradDef` at line 1 column 9"},
      {"[{}]", "expected value at line 1 column 3"},
      {"[5]", "expected value at line 1 column 2"},
      {"[{5:1}]", "invalid type: integer `5`, expected variant identifier at line 1 column 3"},
      {"[{\"Circle\" 1}]", "expected `:` at line 1 column 12"},
      {"[{\"Circle\"", "EOF while parsing an object at line 1 column 10"},
      {"[{\"Circle\":5}]", "invalid type: integer `5`, expected struct variant El::Circle at line 1 column 12"},
      {"[{" + circle10 + ",\"Rect\":[]}]", "expected value at line 1 column 44"},
      {"[{" + circle10, "EOF while parsing an object at line 1 column 43"},
      {"[{\"Line\":" + line11 + "}]",
       "invalid length 11, expected struct variant El::Line with 12 elements at line 1 column 45"},
      {"[{\"Circle\":[1,2,3,\"f\",\"s\",1,1,\"Fg\",\"g\",\"n\",5]}]", "trailing characters at line 1 column 44"},
      {"[{\"Circle\":[1,2,3,\"f\",\"s\",1,1,\"Fg\",\"g\",\"n\",]}]", "trailing comma at line 1 column 44"},
      {"[{\"Line\":" + line_obj_no_group + "}]", "missing field `group` at line 1 column 133"},
      {"[{\"RawPath\":{\"d\":\"\",\"fill\":\"\",\"stroke\":\"\",\"stroke_width\":1,\"opacity\":1,\"layer\":\"Fg\","
       "\"name\":\"\"}}]",
       "missing field `sw` at line 1 column 93"},
      {"[{\"GradDef\":{\"id\":\"a\",\"id\":\"a\"}}]", "duplicate field `id` at line 1 column 26"},
      {"[{\"GradDef\":{\"id\":5}}]", "invalid type: integer `5`, expected a string at line 1 column 19"},
      {"[{\"GradDef\":[\"a\",\"b\",\"c\",\"1\",0,0,0]}]",
       "invalid type: string \"1\", expected f64 at line 1 column 28"},
      {"[{\"GradDef\":[\"a\",\"b\",\"c\",null,0,0,0]}]", "invalid type: null, expected f64 at line 1 column 29"},
      {"[{\"GradDef\":[\"a\",\"b\",\"c\",1e999,0,0,0]}]", "number out of range at line 1 column 30"},
      {"[{\"GradDef\":[\"a\",\"b\",\"c\",0,0,0]}]",
       "invalid length 6, expected struct variant El::GradDef with 7 elements at line 1 column 30"},
      {"[{\"GradDef\":{\"id\":\"a\",\"x\":{]}}}]", "key must be a string at line 1 column 28"},
      {"[{\"GradDef\":{\"id\":\"a\",}}]", "trailing comma at line 1 column 23"},
      {"[{\"GradDef\":{\"id\":\"a\" \"b\"}}]", "expected `,` or `}` at line 1 column 23"},
      // ref_id: an unsigned integer only.
      {"[{\"Chart\":" + chart_head + "}}]", "missing field `ref_id` at line 1 column 126"},
      {"[{\"Chart\":" + chart_head + ",\"ref_id\":3.0}}]",
       "invalid type: floating point `3.0`, expected usize at line 1 column 139"},
      {"[{\"Chart\":" + chart_head + ",\"ref_id\":1e2}}]",
       "invalid type: floating point `100.0`, expected usize at line 1 column 139"},
      {"[{\"Chart\":" + chart_head + ",\"ref_id\":-1}}]",
       "invalid value: integer `-1`, expected usize at line 1 column 138"},
      {"[{\"Chart\":" + chart_head + ",\"ref_id\":-0}}]",
       "invalid type: floating point `-0.0`, expected usize at line 1 column 138"},
      {"[{\"Chart\":" + chart_head + ",\"ref_id\":\"0\"}}]",
       "invalid type: string \"0\", expected usize at line 1 column 139"},
      // Layers: case-sensitive tags, the null-valued object form.
      {"[{\"Polygon\":[[],\"\",\"\",1,1,\"fg\",\"\"]}]",
       "unknown variant `fg`, expected `Bg` or `Fg` at line 1 column 30"},
      {"[{\"Polygon\":[[],\"\",\"\",1,1,null,\"\"]}]", "expected value at line 1 column 27"},
      {"[{\"Polygon\":[[],\"\",\"\",1,1,{\"Fg\":1},\"\"]}]",
       "invalid type: integer `1`, expected unit at line 1 column 33"},
      {"[{\"Polygon\":[[],\"\",\"\",1,1,{\"Fg\":nul},\"\"]}]", "expected ident at line 1 column 36"},
      {"[{\"Polygon\":[[],\"\",\"\",1,1,{\"Fg\":null,\"Bg\":null},\"\"]}]", "expected value at line 1 column 37"},
      {"[{\"Polygon\":[[],\"\",\"\",1,1,{5:null},\"\"]}]",
       "invalid type: integer `5`, expected variant identifier at line 1 column 28"},
      // Points: pairs of numbers.
      {"[{\"Polygon\":[5,\"\",\"\",1,1,\"Fg\",\"\"]}]",
       "invalid type: integer `5`, expected a sequence at line 1 column 14"},
      {"[{\"Polygon\":[[[1]],\"\",\"\",1,1,\"Fg\",\"\"]}]",
       "invalid length 1, expected a tuple of size 2 at line 1 column 16"},
      {"[{\"Polygon\":[[[]],\"\",\"\",1,1,\"Fg\",\"\"]}]",
       "invalid length 0, expected a tuple of size 2 at line 1 column 15"},
      {"[{\"Polygon\":[[[1,2,3]],\"\",\"\",1,1,\"Fg\",\"\"]}]", "trailing characters at line 1 column 20"},
      {"[{\"Polygon\":[[5],\"\",\"\",1,1,\"Fg\",\"\"]}]",
       "invalid type: integer `5`, expected a tuple of size 2 at line 1 column 15"},
      // Strings and numbers inside values.
      {"[{\"GradDef\":[\"a\\q\"]}]", "invalid escape at line 1 column 17"},
      {"[{\"GradDef\":[\"a", "EOF while parsing a string at line 1 column 15"},
      {"[{\"GradDef\":[\"a\",\"b\",\"c\",01,0,0,0]}]", "invalid number at line 1 column 27"},
      // Line and column count from the last line feed.
      {"[\n  {\n    \"Ring\": 7\n  }\n]", "invalid type: integer `7`, expected struct variant El::Ring at line 3 column 13"},
  };
  // The document is printed on failure, since the cases have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.doc), c.error) << c.doc;
}

// The limit protects the call stack from deeply nested input. It applies to values that are
// skipped as well, so an unknown key is no way around it.
TEST(CanvasElements, NestingBudgetOf128) {
  // List, element and body take three levels; an unknown key's value the rest.
  auto doc = [](int depth) {
    // All the required fields are present, so nothing but the depth of the value under "k" can
    // make the document fail.
    std::string d = R"([{"RadialGradDef":{"id":"","from_color":"","to_color":"","cx":0,"cy":0,"r":0,"k":)";
    d += std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    return d + "}}]";
  };
  // 3 + 125 = 128 levels are still accepted; one more array makes 129 and is refused.
  EXPECT_NO_THROW(canvas::parse_element_list(doc(125)));
  // Finding the text at position 0 means the message starts with it. The column is left out of the
  // check.
  EXPECT_EQ(error_of(doc(126)).rfind("recursion limit exceeded at line 1 column ", 0), 0u);
}

// non_finite_field gives the key of a field that holds NaN or infinity, or an empty text when the
// numbers are finite. A caller can use it to name the culprit before writing, because
// write_element itself throws.
TEST(CanvasElements, NonFiniteNumbersAreNeverWritten) {
  canvas::el::Curve c;
  c.pts = {{1, 2}};
  El e = c;
  EXPECT_EQ(canvas::non_finite_field(e), "");
  // One bad coordinate is enough, and it is reported under the key of the whole list, not with the
  // index of its point.
  std::get<canvas::el::Curve>(e).pts[0].y = NAN;
  EXPECT_EQ(canvas::non_finite_field(e), "pts");
  std::string out;
  EXPECT_THROW(canvas::write_element(out, e), std::invalid_argument);
  // A default Arc in which only end_deg is made infinite, so the key found must be that one.
  // Infinity is refused just like NaN.
  El a = canvas::el::Arc{};
  std::get<canvas::el::Arc>(a).end_deg = INFINITY;
  EXPECT_EQ(canvas::non_finite_field(a), "end_deg");
}

// The level says how deep the list sits in a larger document. At level 1 the elements are indented
// by four spaces and the closing bracket by two, while the opening bracket gets no indentation
// because it follows a key on the same line.
TEST(CanvasElements, ListWriterNestsElements) {
  std::vector<El> list;
  // Both elements are filled by position, so the values depend on the order in which the struct
  // members are declared.
  list.push_back(canvas::el::RadialGradDef{"a", "b", "c", 0.5, 0.5, 0.5});
  list.push_back(canvas::el::Polygon{{{0, 0}}, "f", "s", 1, 1, canvas::Layer::Bg, "p"});
  std::string out;
  canvas::write_element_list(out, list, 1);
  EXPECT_EQ(out,
            "[\n    {\n      \"RadialGradDef\": {\n        \"id\": \"a\",\n        \"from_color\": \"b\",\n"
            "        \"to_color\": \"c\",\n        \"cx\": 0.5,\n        \"cy\": 0.5,\n        \"r\": 0.5\n"
            "      }\n    },\n    {\n      \"Polygon\": {\n        \"pts\": [\n          [\n            0.0,\n"
            "            0.0\n          ]\n        ],\n        \"fill\": \"f\",\n        \"stroke\": \"s\",\n"
            "        \"sw\": 1.0,\n        \"opacity\": 1.0,\n        \"layer\": \"Bg\",\n        \"name\": \"p\"\n"
            "      }\n    }\n  ]");
  // The indentation for an outer document does not matter to the reader: the text gives back equal
  // elements in the same order.
  EXPECT_EQ(canvas::parse_element_list(out), list);
  std::string empty;
  // An empty list is written as two brackets with no line feed between them.
  canvas::write_element_list(empty, {}, 0);
  EXPECT_EQ(empty, "[]");
}
