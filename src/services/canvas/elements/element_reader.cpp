// Strict one-pass reader of stored canvas elements: every field present,
// no null, the first problem ends the read.
#include <array>
#include <string>
#include <utility>

#include "platform/text/numtext.hpp"
#include "services/canvas/elements/element_fields.hpp"
#include "services/canvas/elements/value_forms.hpp"

namespace korv::canvas {

namespace {

using json::Cursor;
using fields::Form;
using fields::Spec;

// Expands over the variant's alternatives in order, so kTags[i] belongs to alternative i and an
// index found in kTags can pick the type to read.
template <std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> tags_of(std::index_sequence<I...>) {
  return {Spec<std::variant_alternative_t<I, El>>::tag...};
}
template <std::size_t... I>
constexpr std::array<std::size_t, sizeof...(I)> counts_of(std::index_sequence<I...>) {
  return {Spec<std::variant_alternative_t<I, El>>::list.size()...};
}
constexpr auto kTags = tags_of(std::make_index_sequence<kElementVariants>{});
constexpr auto kCounts = counts_of(std::make_index_sequence<kElementVariants>{});

// Returns the variant index of an exact, case-sensitive match. There is no return after the
// failure, so fail must not come back.
std::size_t tag_index(Cursor& c, const std::string& tag) {
  for (std::size_t i = 0; i < kTags.size(); ++i)
    if (kTags[i] == tag) return i;
  c.fail(json::unknown_variant(tag, kTags).message());
}

std::string body_expected(std::string_view tag) {
  std::string s = "struct variant El::";
  s += tag;
  return s;
}

// Reads one value into the member the row points to. The text and layer cases of a row never touch
// the other pointers, which are null.
template <class T>
void read_field(Cursor& c, T& out, const fields::FieldDef<T>& f) {
  switch (f.form) {
    case Form::Number: out.*f.num = forms::read_number(c); break;
    case Form::Text: c.read_string(out.*f.text); break;
    case Form::Layer: out.*f.layer = read_layer(c); break;
    case Form::Points: out.*f.pts = read_point_list(c); break;
    case Form::Unsigned: out.*f.u64 = forms::read_unsigned(c, forms::kUsizeName); break;
  }
}

// Accepts the fields in any order and keeps one bit of seen for each row. For a Text, "x" is row 1
// and sets bit value 2; a second "x" finds that bit set and fails as a duplicate. Bits still clear
// at the end are reported as missing, the first in list order.
template <class T>
void read_object_body(Cursor& c, T& out) {
  constexpr auto& list = Spec<T>::list;
  // The mask has 32 bits, and shifting by 32 or more would be undefined. An element with a 33rd
  // field needs a wider seen.
  static_assert(list.size() <= 32);
  c.advance();
  c.enter();
  std::uint32_t seen = 0;
  std::string scratch;
  bool first = true;
  while (c.next_member(first)) {
    const std::string_view key = c.read_key_name(scratch);
    std::size_t i = 0;
    for (; i < list.size(); ++i)
      if (list[i].name.size() == key.size() && list[i].name == key) break;
    // An unknown key is no error, but its value must still be passed over to reach the next
    // member. It sets no bit, so it may also repeat.
    if (i == list.size()) {
      c.expect_colon();
      c.skip_value();
      continue;
    }
    if (seen & (1u << i)) c.fail(json::duplicate_field(key).message());
    seen |= 1u << i;
    c.expect_colon();
    read_field(c, out, list[i]);
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!(seen & (1u << i))) c.fail(json::missing_field(list[i].name).message());
  c.end_object();
}

// Reads values by position, with no names to check them against. A Text array that ends after
// three values fails at i = 3, with "struct variant El::Text with 14 elements" as the expected
// form.
template <class T>
void read_array_body(Cursor& c, T& out) {
  constexpr auto& list = Spec<T>::list;
  c.advance();
  c.enter();
  bool first = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!c.next_element(first)) {
      std::string e = body_expected(Spec<T>::tag);
      e += " with ";
      text::append_uint(e, list.size());
      e += " elements";
      c.fail(json::invalid_length(i, e).message());
    }
    read_field(c, out, list[i]);
  }
  c.end_tuple();
}

template <class T>
El read_body(Cursor& c) {
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  // Both body readers set every listed field or fail, so a default left in a listed member never
  // reaches the caller.
  T out{};
  if (c.peek() == '{')
    read_object_body(c, out);
  else if (c.peek() == '[')
    read_array_body(c, out);
  else
    c.invalid_here(body_expected(Spec<T>::tag));
  return El(std::in_place_type<T>, std::move(out));
}

// Turns the run-time index into a compile-time type through a table with one reader per
// alternative. The index is not checked here; it must come from tag_index, which returns only
// valid positions.
template <std::size_t... I>
El read_body_of(Cursor& c, std::size_t order, std::index_sequence<I...>) {
  using Reader = El (*)(Cursor&);
  static constexpr Reader readers[] = {&read_body<std::variant_alternative_t<I, El>>...};
  return readers[order](c);
}

}  // namespace

// An index past the last variant gives an empty tag here and a count of 0 below, not an error.
std::string_view element_tag(std::size_t order) noexcept { return order < kTags.size() ? kTags[order] : ""; }
std::size_t element_field_count(std::size_t order) noexcept { return order < kCounts.size() ? kCounts[order] : 0; }

std::size_t read_element_tag(Cursor& c) {
  std::string tag;
  c.read_string(tag);
  return tag_index(c, tag);
}

// Expects the opening brace to be consumed already and leaves the closing one to the caller, as
// read_element_list does around its call.
El read_element(Cursor& c) {
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  if (c.peek() != '"') c.invalid_here("variant identifier");
  const std::size_t order = read_element_tag(c);
  c.expect_colon();
  return read_body_of(c, order, std::make_index_sequence<kElementVariants>{});
}

std::vector<El> read_element_list(Cursor& c) {
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  if (c.peek() != '[') c.invalid_here("a sequence");
  c.advance();
  c.enter();
  std::vector<El> list;
  bool first = true;
  while (c.next_element(first)) {
    const int ch = c.peek();
    // A bare string can never be an element. Reading the tag first makes an unknown name fail as
    // an unknown variant, while a known one such as "Rect" fails for having no body.
    if (ch == '"') {
      read_element_tag(c);
      c.fail(json::invalid_type_text("unit variant", "struct variant").message());
    }
    if (ch != '{') c.fail_here("expected value");
    c.advance();
    c.enter();
    El e = read_element(c);
    c.leave();
    c.skip_ws();
    if (c.at_end()) c.fail("EOF while parsing an object");
    // Only a closing brace may follow the body, so an object with a second tag fails at the comma.
    if (c.peek() != '}') c.fail_here("expected value");
    c.advance();
    list.push_back(std::move(e));
  }
  c.end_array();
  return list;
}

Layer read_layer_tag(Cursor& c) {
  static constexpr std::array<std::string_view, 2> kLayers = {"Bg", "Fg"};
  std::string tag;
  c.read_string(tag);
  if (tag == kLayers[0]) return Layer::Bg;
  if (tag == kLayers[1]) return Layer::Fg;
  c.fail(json::unknown_variant(tag, kLayers).message());
}

// Takes either the plain string "Bg" or the one-key object {"Bg": null}; both give the same Layer.
Layer read_layer(Cursor& c) {
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  if (c.peek() == '"') return read_layer_tag(c);
  if (c.peek() != '{') c.fail_here("expected value");
  c.advance();
  c.enter();
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  if (c.peek() != '"') c.invalid_here("variant identifier");
  const Layer l = read_layer_tag(c);
  c.expect_colon();
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  // No other JSON literal starts with n, so this reads the null or fails on a misspelt one.
  if (c.peek() == 'n')
    (void)c.read_value();  // "expected ident" for a broken literal
  else
    c.invalid_here("unit");
  c.leave();
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing an object");
  if (c.peek() != '}') c.fail_here("expected value");
  c.advance();
  return l;
}

// Needs both coordinates: [3] fails with length 1 and [] with length 0.
Point read_point(Cursor& c) {
  static constexpr std::string_view kPair = "a tuple of size 2";
  if (!c.begin_array()) c.invalid_here(kPair);
  Point p;
  bool first = true;
  if (!c.next_element(first)) c.fail(json::invalid_length(0, kPair).message());
  p.x = forms::read_number(c);
  if (!c.next_element(first)) c.fail(json::invalid_length(1, kPair).message());
  p.y = forms::read_number(c);
  c.end_tuple();
  return p;
}

Points read_point_list(Cursor& c) {
  if (!c.begin_array()) c.invalid_here("a sequence");
  Points pts;
  bool first = true;
  while (c.next_element(first)) pts.push_back(read_point(c));
  c.end_array();
  return pts;
}

// The depth budget is set before the first enter call, and finish runs only once the whole list is
// read. A failure on the way throws, so no partial list is returned.
std::vector<El> parse_element_list(std::string_view text) {
  Cursor c(text);
  c.set_depth_budget(kElementDepthBudget);
  std::vector<El> list = read_element_list(c);
  c.finish();
  return list;
}

}  // namespace korv::canvas
