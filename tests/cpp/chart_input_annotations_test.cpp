/*
 * Follows chart annotations from JSON text to SVG markup. The record tests feed text to
 * read_annotations, either directly or through parse_chart_input, where the same failure comes out
 * on stderr with the key and position around it. The drawing tests put the list that was read into
 * a ChartOptions and pass it to draw_annotations with a tiny page, then strip the wrapping group
 * so that the tables hold just the inner markup. Expected texts are mostly compared whole, so a
 * change of attribute order, rounding or wording shows up as a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/plot/chart_input/annotate/annotation_reader.hpp"
#include "services/plot/chart_input/annotate/draw_annotations.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"

using namespace korv::plot;
namespace json = korv::json;

namespace {

// The failure text of read_annotations for the JSON text, "" on success.
std::string read_error(std::string_view text, std::vector<Annotation>* out = nullptr) {
  // Parsing and reading both stand inside the try, so a json::Error from either step comes back as
  // text. An exception of another type leaves the helper and fails the calling test.
  try {
    auto list = read_annotations(json::parse(text));
    // Reached only after a successful read, so a caller's list keeps its old content when the text
    // is refused.
    if (out) *out = std::move(list);
    return "";
  } catch (const json::Error& e) {
    // text() is the message without a position. The " at line … column …" part shows up only in
    // the stderr line of parse_chart_input.
    return e.text();
  }
}

// Catches nothing: annotation text that cannot be read throws out of the calling test, so use this
// only with input that the reader accepts.
ChartOptions with(std::string_view annotations_json) {
  ChartOptions o;
  o.annotations = read_annotations(json::parse(annotations_json));
  return o;
}

// The group that draw_annotations adds to a one-svg page, or "<unchanged>".
std::string drawn(std::string_view annotations_json) {
  // The M stands for existing page content. It shows that the group goes in after what is already
  // drawn, directly before the closing svg tag.
  const std::string page = "<svg>M</svg>";
  const std::string out = draw_annotations(page, with(annotations_json));
  // Covers an empty list as well as a list in which no kind is known: in both cases not even an
  // empty group is written.
  if (out == page) return "<unchanged>";
  const std::string open = "<svg>M<g class=\"zk-annotations\" pointer-events=\"none\">";
  // rfind with position 0 can match only at the start, so this is a prefix test. EXPECT is needed
  // because the ASSERT macros return without a value and do not compile in a function that returns
  // a string.
  EXPECT_EQ(out.rfind(open, 0), 0u) << out;
  // "</g></svg>" has 4 + 6 = 10 characters, the same 10 that the next statement cuts off the end.
  EXPECT_EQ(out.substr(out.size() - 10), "</g></svg>") << out;
  return out.substr(open.size(), out.size() - open.size() - 10);
}

}  // namespace

TEST(AnnotationRecord, FieldIds) {
  const char* keys[] = {"kind", "x", "y", "x2", "y2", "text", "color", "stroke_width", "dash", "frac", "font_size",
                        "fill", "opacity"};
  // The index is also the expected id: "kind" is 0 and "opacity" is 12. The order matters beyond
  // this test, because the array form of a record lists its values in the same order.
  for (std::uint8_t i = 0; i < 13; ++i) EXPECT_EQ(annotation_field_id(std::string_view(keys[i])), i);
  // 13 means no known field. Keys match whole and by case, so a capital, another spelling, a
  // longer key or an empty one all end there.
  for (const char* k : {"Color", "colour", "x1", "", "kinds"}) EXPECT_EQ(annotation_field_id(std::string_view(k)), 13);
  // The std::uint64_t braces pick the overload that takes a number. 12 is the last real field, and
  // 13 is the first number that names none.
  EXPECT_EQ(annotation_field_id(std::uint64_t{12}), 12);
  EXPECT_EQ(annotation_field_id(std::uint64_t{13}), 13);
}

TEST(AnnotationRecord, ObjectAndArrayForms) {
  std::vector<Annotation> list;
  // The unknown key "colour" is skipped together with its nested value, and null leaves an
  // optional field absent. In the array form the position names the field, so unused places have
  // to be filled with null to reach 13 elements.
  ASSERT_EQ(read_error(R"([{"kind":"line","colour":{"a":[1]},"x":0.5,"frac":false,"text":null},
                          ["line",0.1,0.2,0.9,0.8,null,"#000",2,null,null,null,null,null],
                          ["text",null,null,null,null,null,null,null,null,null,null,null,null]])",
                       &list),
            "");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, "line");
  EXPECT_EQ(list[0].x, 0.5);
  // Comparing the optional with false also proves that it is set, since an empty optional equals
  // no value. EXPECT_FALSE would accept an absent field too.
  EXPECT_EQ(list[0].frac, false);
  EXPECT_FALSE(list[0].text);
  EXPECT_FALSE(list[0].color);
  EXPECT_EQ(list[1].x, 0.1);
  EXPECT_EQ(list[1].y2, 0.8);
  EXPECT_EQ(list[1].color, "#000");
  // The JSON has the integer 2; fields of kind f64 take integers as well.
  EXPECT_EQ(list[1].stroke_width, 2.0);
  EXPECT_FALSE(list[1].dash);
  EXPECT_EQ(list[2].kind, "text");
  EXPECT_FALSE(list[2].x);
  // The list still holds three records from the read above, so finding it empty afterwards shows
  // that it was replaced and not appended to.
  EXPECT_EQ(read_error("[]", &list), "");
  EXPECT_TRUE(list.empty());
}

TEST(AnnotationRecord, FailureTexts) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Too few and too many elements are worded differently. With 12 elements the reader runs out
  // while it fills the struct, so the text names the struct; with 14 the struct is complete and
  // the surplus is what gets refused. A null is fine for an optional field but not for "kind",
  // whichever form the record has.
  const Case cases[] = {
      {R"({"kind":"line"})", "invalid type: map, expected a sequence"},
      {R"([5])", "invalid type: integer `5`, expected struct Annotation"},
      {R"([null])", "invalid type: null, expected struct Annotation"},
      {R"(["line"])", "invalid type: string \"line\", expected struct Annotation"},
      {R"([{"x":1}])", "missing field `kind`"},
      {R"([{"kind":null}])", "invalid type: null, expected a string"},
      {R"([{"kind":"line","x":1,"x":2}])", "duplicate field `x`"},
      {R"([{"kind":"line","x":"5"}])", "invalid type: string \"5\", expected f64"},
      {R"([{"kind":"line","frac":1}])", "invalid type: integer `1`, expected a boolean"},
      {R"([{"kind":"line","color":5}])", "invalid type: integer `5`, expected a string"},
      {R"([[]])", "invalid length 0, expected struct Annotation with 13 elements"},
      {R"([["line",1,2,3,4,null,null,null,null,null,null,null]])",
       "invalid length 12, expected struct Annotation with 13 elements"},
      {R"([["line",1,2,3,4,null,null,null,null,null,null,null,null,null]])",
       "invalid length 14, expected 13 elements in sequence"},
      // Element kinds are checked before the length.
      {R"([["line","x"]])", "invalid type: string \"x\", expected f64"},
      {R"([[null,null,null,null,null,null,null,null,null,null,null,null,null]])",
       "invalid type: null, expected a string"},
      // The first bad element ends the list.
      {R"([{"kind":"line"},{"x":1},5])", "missing field `kind`"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(AnnotationRecord, ThroughTheChartInput) {
  // GoogleTest allows one stderr capture at a time, so GetCapturedStderr has to end this one
  // before the next CaptureStderr.
  testing::internal::CaptureStderr();
  // In the array record "red" stands at index 11, the id of "fill", and 0.5 at index 12, the id of
  // "opacity".
  All a = parse_chart_input(R"({"annotations":[{"kind":"line"},["rect",0,0,1,1,null,null,null,null,null,null,"red",0.5]]})");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(a.options.annotations);
  ASSERT_EQ(a.options.annotations->size(), 2u);
  EXPECT_EQ((*a.options.annotations)[1].fill, "red");

  testing::internal::CaptureStderr();
  // Column 52 is the closing bracket of the list, not the bad record: the list opens at column 28,
  // the first record fills 29 to 43, and {"x":1} fills 45 to 51.
  a = parse_chart_input(R"({"title":"t","annotations":[{"kind":"line"},{"x":1}]})");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvanth: failed to parse chart input JSON ('annotations': missing field `kind` at line 1 column 52), "
            "using defaults\n");
  // The title "t" was valid and stood before the failure, yet it is gone: one bad annotation sends
  // the whole input back to defaults.
  EXPECT_EQ(a.title, "");
  EXPECT_FALSE(a.options.annotations);

  testing::internal::CaptureStderr();
  a = parse_chart_input(R"({"annotations":[]})");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // An empty list is present with no elements, which differs from the absent list that a failure
  // leaves.
  ASSERT_TRUE(a.options.annotations);
  EXPECT_TRUE(a.options.annotations->empty());
}

TEST(AnnotationDrawing, MarkupPerKind) {
  struct Case {
    const char* annotations;
    const char* markup;
  };
  // Missing coordinates have defaults by kind: lines and rectangles span 0 to 1, reference lines
  // and texts sit at 0.5. A rectangle with x 0.8 and x2 0.2 keeps its left edge at 80% and gets
  // width 0, because 0.2 - 0.8 is negative and SVG allows no negative width. An hline without
  // "text" draws no label, but an empty "text" still draws an empty one. Opacity 0.9999999 counts
  // as full, so its attribute is left out, as is an empty dash.
  const Case cases[] = {
      {R"([{"kind":"line"}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"rect"}])",
       R"(<rect x="0.00%" y="0.00%" width="100.00%" height="100.00%" fill="none" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"rect","x":0.8,"x2":0.2}])",
       R"(<rect x="80.00%" y="0.00%" width="0.00%" height="100.00%" fill="none" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"hline","y":0.25,"text":"Target"}])",
       R"(<line x1="0" x2="100%" y1="25.00%" y2="25.00%" stroke="#ef4444" stroke-width="1.5"/>)"
       R"(<text x="6" y="25.00%" dy="-3" font-size="11" fill="#ef4444" font-family="Arial,sans-serif">Target</text>)"},
      {R"([{"kind":"hline","y":0.25}])",
       R"(<line x1="0" x2="100%" y1="25.00%" y2="25.00%" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"hline","text":""}])",
       R"(<line x1="0" x2="100%" y1="50.00%" y2="50.00%" stroke="#ef4444" stroke-width="1.5"/>)"
       R"(<text x="6" y="50.00%" dy="-3" font-size="11" fill="#ef4444" font-family="Arial,sans-serif"></text>)"},
      {R"([{"kind":"vline","x":120,"frac":false,"text":"v","dash":"4,2","opacity":0.5,"font_size":9}])",
       R"(<line y1="0" y2="100%" x1="120" x2="120" stroke="#ef4444" stroke-width="1.5" stroke-dasharray="4,2" opacity="0.50"/>)"
       R"(<text x="120" y="14" dx="4" font-size="9" fill="#ef4444" font-family="Arial,sans-serif">v</text>)"},
      {R"([{"kind":"text","x":120,"y":40,"frac":false,"text":"a<b"}])",
       R"(<text x="120" y="40" font-size="13" font-family="Arial,sans-serif" fill="#ef4444">a&lt;b</text>)"},
      {R"([{"kind":"text","x":40.5,"y":0.0000001,"frac":false,"opacity":0.25,"dash":"1"}])",
       R"(<text x="40.5" y="0.0000001" font-size="13" font-family="Arial,sans-serif" fill="#ef4444" opacity="0.25"></text>)"},
      {R"([{"kind":"line","x":0.125,"frac":true,"opacity":1,"dash":"","color":"a\"b&","stroke_width":2}])",
       R"(<line x1="12.50%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="a&quot;b&amp;" stroke-width="2"/>)"},
      {R"([{"kind":"rect","fill":"<f>","opacity":0.9999999}])",
       R"(<rect x="0.00%" y="0.00%" width="100.00%" height="100.00%" fill="&lt;f&gt;" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"Line"},{"kind":"circle"},{"kind":""}])", "<unchanged>"},
      {R"([])", "<unchanged>"},
      {R"([{"kind":"line","colour":"blue"}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5"/>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn(c.annotations), c.markup) << c.annotations;
}

TEST(AnnotationDrawing, ArrowMarkersGetTheirOwnIds) {
  // The last piece uses the delimiter R"x( because its markup contains )" after the marker id,
  // which would end a plain raw string early.
  const std::string arrow0 =
      R"(<defs><marker id="zk-ar-0" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="6" markerHeight="6" orient="auto">)"
      R"(<path d="M0,0 L10,5 L0,10 z" fill="#ef4444"/></marker></defs>)"
      R"x(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5" marker-end="url(#zk-ar-0)"/>)x";
  EXPECT_EQ(drawn(R"([{"kind":"arrow"}])"), arrow0);
  const std::string two = drawn(R"([{"kind":"arrow"},{"kind":"arrow","color":"#000"}])");
  // Has to be an ASSERT: the id worked out below is right only if the first arrow's markup is
  // exactly arrow0.
  ASSERT_EQ(two.rfind(arrow0, 0), 0u);
  // A marker's id is the length of the group markup written before it. The first arrow gets 0 and
  // the second arrow0.size(), so two arrows in one group cannot share an id.
  const std::string second_id = "zk-ar-" + std::to_string(arrow0.size());
  EXPECT_NE(two.find("<marker id=\"" + second_id + "\""), std::string::npos) << two;
  // The definition and the reference need the same id; if they differed, the line would be drawn
  // without its arrow head.
  EXPECT_NE(two.find("marker-end=\"url(#" + second_id + ")\""), std::string::npos) << two;
}

TEST(AnnotationDrawing, PagePlacement) {
  const ChartOptions o = with(R"([{"kind":"line"}])");
  // The last svg element takes the group.
  const std::string two = draw_annotations("<svg>a</svg><p/><svg>b</svg>tail", o);
  // find returns the first match, so this also proves that the earlier svg element got no group.
  EXPECT_EQ(two.find("<g class"), std::string("<svg>a</svg><p/><svg>b").size());
  // 14 characters are "</g></svg>" plus "tail": text after the last svg element stays in place.
  EXPECT_EQ(two.substr(two.size() - 14), "</g></svg>tail");
  // No svg, or no annotations: unchanged.
  EXPECT_EQ(draw_annotations("<p>no drawing</p>", o), "<p>no drawing</p>");
  EXPECT_EQ(draw_annotations("<svg></svg>", ChartOptions{}), "<svg></svg>");
}

TEST(AnnotationRecord, FailuresThroughTheChartInput) {
  struct Case {
    const char* annotations;
    const char* error;  // "" when accepted
  };
  // A null list is accepted and leaves the option absent, and unknown keys may hold nested values.
  // In the refused rows element kinds win over the length: 14 elements with "x" at index 1 report
  // the string, while a surplus object at index 13 reports only the length.
  const Case cases[] = {
      {"null", ""},
      {"[]", ""},
      {R"([{"kind":"line","extra":{"deep":[1,{"a":null}]}}])", ""},
      {R"([["line",null,null,null,null,null,null,null,null,null,null,null,null]])", ""},
      {R"({"kind":"line"})", "invalid type: map, expected a sequence"},
      {R"("line")", "invalid type: string \"line\", expected a sequence"},
      {R"([5])", "invalid type: integer `5`, expected struct Annotation"},
      {R"([null])", "invalid type: null, expected struct Annotation"},
      {R"([true])", "invalid type: boolean `true`, expected struct Annotation"},
      // The other pairs are read before the missing kind is noticed.
      {R"([{"x":"5"}])", "invalid type: string \"5\", expected f64"},
      {R"([{"x":1,"x":2}])", "duplicate field `x`"},
      {R"([{"x":1}])", "missing field `kind`"},
      {R"([{"kind":null}])", "invalid type: null, expected a string"},
      {R"([{"kind":"line","kind":"rect"}])", "duplicate field `kind`"},
      {R"([{"kind":"line","frac":1}])", "invalid type: integer `1`, expected a boolean"},
      {R"([{"kind":"line","opacity":"1"}])", "invalid type: string \"1\", expected f64"},
      {R"([{"kind":"line","fill":[]}])", "invalid type: sequence, expected a string"},
      {"[[]]", "invalid length 0, expected struct Annotation with 13 elements"},
      {R"([["line",1,2,3,4,null,null,null,null,null,null,null]])",
       "invalid length 12, expected struct Annotation with 13 elements"},
      {R"([["line",1,2,3,4,null,null,null,null,null,null,null,null,null]])",
       "invalid length 14, expected 13 elements in sequence"},
      // The first 13 elements are read before the length is refused.
      {R"([["line","x",2,3,4,null,null,null,null,null,null,null,null,null]])", "invalid type: string \"x\", expected f64"},
      {R"([["line",1,2,3,4,null,null,null,null,null,null,null,null,{"any":1}]])",
       "invalid length 14, expected 13 elements in sequence"},
      {R"([["line",1,2,3,4,null,null,null,null,5,null,null,null]])", "invalid type: integer `5`, expected a boolean"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // The title stands before the annotations, so whether it survives tells an accepted input from
    // one that fell back to defaults.
    const All a = parse_chart_input(std::string(R"({"title":"t","annotations":)") + c.annotations + "}");
    const std::string err = testing::internal::GetCapturedStderr();
    if (*c.error == '\0') {
      EXPECT_EQ(err, "") << c.annotations;
      EXPECT_EQ(a.title, "t");
      continue;
    }
    // The chart input names the key the failure came under.
    const std::string head =
        std::string("korvanth: failed to parse chart input JSON ('annotations': ") + c.error + " at line 1 column ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.annotations << " -> " << err;
    EXPECT_EQ(a.title, "");
    EXPECT_FALSE(a.options.annotations);
    // The reader on its own gives the same text.
    EXPECT_EQ(read_error(c.annotations), c.error) << c.annotations;
  }
}

TEST(AnnotationDrawing, NumberForms) {
  struct Case {
    const char* annotations;
    const char* markup;
  };
  // 0.125 and 0.375 are exact in binary and so are true ties: they give 0.12 and 0.38, both ending
  // in an even digit. Opacity 1.00001 is far enough from 1 to be written, though it rounds to
  // "1.00". For the rectangle from x -0.5 to 2 the width is 2 - (-0.5) = 2.5, or 250.00%, while y
  // 0.25 to 0.125 would be negative and becomes 0. Apostrophes stay as they are, since attributes
  // are quoted with double quotes.
  const Case cases[] = {
      // "frac" true and absent give the same markup.
      {R"([{"kind":"line","x":0.25,"frac":true}])",
       R"(<line x1="25.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"line","x":0.25}])",
       R"(<line x1="25.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5"/>)"},
      // Opacity in the two-decimal form, halfway cases to the even digit.
      {R"([{"kind":"line","opacity":0.5}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5" opacity="0.50"/>)"},
      {R"([{"kind":"line","opacity":0.125}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5" opacity="0.12"/>)"},
      {R"([{"kind":"line","opacity":0.375}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5" opacity="0.38"/>)"},
      {R"([{"kind":"line","opacity":2.5}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5" opacity="2.50"/>)"},
      {R"([{"kind":"line","opacity":1.00001}])",
       R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5" opacity="1.00"/>)"},
      // Shortest form: plain notation at every magnitude, "-0" for negative zero.
      {R"([{"kind":"line","x":-0,"y":1e21,"x2":-2.5,"y2":0.0000001,"frac":false,"stroke_width":1e-7}])",
       R"(<line x1="-0" y1="1000000000000000000000" x2="-2.5" y2="0.0000001" stroke="#ef4444" stroke-width="0.0000001"/>)"},
      // Out-of-range values are written unchanged.
      {R"([{"kind":"rect","x":-0.5,"y":0.25,"x2":2,"y2":0.125}])",
       R"(<rect x="-50.00%" y="25.00%" width="250.00%" height="0.00%" fill="none" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"rect","x":10,"y":20,"x2":130.5,"y2":60,"frac":false,"fill":"#0f0"}])",
       R"(<rect x="10" y="20" width="120.5" height="40" fill="#0f0" stroke="#ef4444" stroke-width="1.5"/>)"},
      // Reference lines span the canvas also in user units; labels carry no dash or opacity.
      {R"([{"kind":"hline","y":40,"frac":false,"text":"T","dash":"2","opacity":0.3,"font_size":12.5}])",
       R"(<line x1="0" x2="100%" y1="40" y2="40" stroke="#ef4444" stroke-width="1.5" stroke-dasharray="2" opacity="0.30"/>)"
       R"(<text x="6" y="40" dy="-3" font-size="12.5" fill="#ef4444" font-family="Arial,sans-serif">T</text>)"},
      {R"([{"kind":"vline"}])", R"(<line y1="0" y2="100%" x1="50.00%" x2="50.00%" stroke="#ef4444" stroke-width="1.5"/>)"},
      {R"([{"kind":"text"}])",
       R"(<text x="50.00%" y="50.00%" font-size="13" font-family="Arial,sans-serif" fill="#ef4444"></text>)"},
      {R"([{"kind":"text","text":"'x' & \"y\"","color":"<c>"}])",
       R"(<text x="50.00%" y="50.00%" font-size="13" font-family="Arial,sans-serif" fill="&lt;c&gt;">'x' &amp; &quot;y&quot;</text>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn(c.annotations), c.markup) << c.annotations;
}

TEST(AnnotationDrawing, UnknownKindsTakeNoMarkerIdSpace) {
  // Marker ids count the markup already written: skipped kinds add none.
  const std::string out = drawn(R"([{"kind":"circle"},{"kind":"arrow"},{"kind":"Line"}])");
  EXPECT_EQ(out.rfind("<defs><marker id=\"zk-ar-0\"", 0), 0u) << out;
  const std::string after_line = drawn(R"([{"kind":"line"},{"kind":"arrow"}])");
  const std::string line =
      R"(<line x1="0.00%" y1="0.00%" x2="100.00%" y2="100.00%" stroke="#ef4444" stroke-width="1.5"/>)";
  // A drawn line does count, so the arrow's id is the exact length of the line's markup.
  EXPECT_NE(after_line.find("<marker id=\"zk-ar-" + std::to_string(line.size()) + "\""), std::string::npos)
      << after_line;
}
