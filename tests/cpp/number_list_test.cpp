// Number lists read from the cursor go straight to doubles; every list must
// read exactly as the element-by-element reader reads it: the same doubles
// (bits), the same error text, and the cursor left at the same place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/array_source.hpp"

namespace json = korv::json;
using korv::plot::detail::CursorElems;
using korv::plot::detail::for_each_element;
using korv::plot::detail::KindElem;
using korv::plot::detail::read_list;

namespace {

struct Outcome {
  std::vector<std::uint64_t> bits;
  std::string error;
  std::size_t offset = 0;
  bool operator==(const Outcome&) const = default;
};

// memcpy gives a defined view of the representation; reading the double through an integer pointer
// would break the aliasing rules.
std::uint64_t bits_of(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The text is a list followed by ",7]" so that where the cursor stops shows.
template <class Read>
Outcome run(const std::string& list, Read read) {
  const std::string text = "[" + list + ",7]";
  Outcome o;
  json::Cursor c(text);
  try {
    // The outer list is entered first, so that the second begin_array opens the list under test
    // and its failure lands in the same catch as a parse error.
    c.begin_array();
    bool first = true;
    c.next_element(first);
    if (!c.begin_array()) throw json::Error("not a list");
    CursorElems src(c);
    // A throw inside read leaves bits empty, so a refused list is compared by error text and
    // offset alone.
    for (double d : read(src)) o.bits.push_back(bits_of(d));
  } catch (const json::Error& e) {
    o.error = e.text();
  }
  // Taken after the catch, so the stopping place is recorded for refused lists as well as for good
  // ones.
  o.offset = c.offset();
  return o;
}

// Relies on read_list filling out even for "[]", since dereferencing an empty optional is
// undefined.
std::vector<double> direct(CursorElems& src) {
  std::optional<std::vector<double>> out;
  read_list<KindElem<json::F64>>(src, out);
  return *out;
}

// The reference side: each element arrives as a json::Value and is converted on its own, in list
// order.
std::vector<double> element_by_element(CursorElems& src) {
  std::vector<double> out;
  for_each_element(src, [&](json::Value& e) { out.push_back(KindElem<json::F64>::read(e)); });
  return out;
}

}  // namespace

TEST(NumberList, CursorListReadsAsElementByElement) {
  // The integers sit on both sides of the 64-bit limits: 18446744073709551615 is the largest
  // unsigned value and -9223372036854775808 the smallest signed one, each followed by its
  // neighbour just outside. 4.9e-324 is the smallest denormal, and 1e-400 lies below every
  // positive double.
  const char* const cases[] = {
      "[]",
      "[ ]",
      "[1,2.5,-3]",
      "[ 0 , -0 , 0.0 , -0.0 ]",
      "[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]",
      "[1e308,2.2250738585072014e-308,4.9e-324,1e-400,0.1,0.30000000000000004,1E5,1e+5,-2.5E-3]",
      "[12345678901234567890123,0.12345678901234567,3.141592653589793238462643]",
      "[\n1,\t2,\r3\n]",
      // Elements that are not numbers are refused with the element reader's text.
      "[1,\"2\",3]",
      "[1,null]",
      "[true]",
      "[1,[2],3]",
      "[{\"a\":1}]",
      // Broken lists fail where the element reader fails.
      "[1,]",
      "[1 2]",
      "[01]",
      "[1.]",
      "[-]",
      "[1e]",
      "[.5]",
      "[1,2",
      "[1e999]",
      "[-1e999]",
  };
  // No expected doubles or messages are written down; the element reader supplies them, so a
  // change to both readers alike passes here.
  for (const char* list : cases) {
    const Outcome want = run(list, element_by_element);
    const Outcome got = run(list, direct);
    EXPECT_EQ(got.bits, want.bits) << list;
    EXPECT_EQ(got.error, want.error) << list;
    EXPECT_EQ(got.offset, want.offset) << list;
  }
}

namespace {

// Strings compare byte by byte, so unlike Outcome this needs no bit form.
struct TextOutcome {
  std::vector<std::string> texts;
  std::string error;
  std::size_t offset = 0;
};

// Same wrapping and same error path as run, but the texts are taken over whole.
template <class Read>
TextOutcome run_texts(const std::string& list, Read read) {
  const std::string text = "[" + list + ",7]";
  TextOutcome o;
  json::Cursor c(text);
  try {
    c.begin_array();
    bool first = true;
    c.next_element(first);
    if (!c.begin_array()) throw json::Error("not a list");
    CursorElems src(c);
    o.texts = read(src);
  } catch (const json::Error& e) {
    o.error = e.text();
  }
  o.offset = c.offset();
  return o;
}

}  // namespace

// Text lists read from the cursor in one run must read as element by element.
TEST(TextList, CursorListReadsAsElementByElement) {
  const char* const cases[] = {
      "[]",
      "[\"a\",\"\",\"b c\"]",
      "[ \"x\" ,\n\"y\" ]",
      "[\"esc \\\" \\\\ \\/ \\b \\f \\n \\r \\t\",\"\\u00e9\\ud83d\\ude00\"]",
      "[\"caf\xc3\xa9\",\"\xe2\x82\xac\"]",
      "[\"a\",1]",
      "[\"a\",null]",
      "[[\"a\"]]",
      "[\"a\",]",
      "[\"a\" \"b\"]",
      "[\"unterminated]",
      "[\"bad \\q escape\"]",
      "[\"ctrl \x01\"]",
      "[\"bad \xff utf8\"]",
      "[\"lone \\ud800\"]",
  };
  const auto direct = [](CursorElems& src) {
    std::optional<std::vector<std::string>> out;
    read_list<korv::plot::detail::TextElem>(src, out);
    return *out;
  };
  const auto element_by_element = [](CursorElems& src) {
    std::vector<std::string> out;
    for_each_element(src, [&](json::Value& e) { out.push_back(korv::plot::detail::TextElem::read(e)); });
    return out;
  };
  for (const char* list : cases) {
    const TextOutcome want = run_texts(list, element_by_element);
    const TextOutcome got = run_texts(list, direct);
    EXPECT_EQ(got.texts, want.texts) << list;
    EXPECT_EQ(got.error, want.error) << list;
    EXPECT_EQ(got.offset, want.offset) << list;
  }
}

// The sizes straddle 4096 by one on each side, then go well past it.
TEST(TextList, LongListsAroundTheRoomThreshold) {
  for (std::size_t n : {4095u, 4096u, 4097u, 20000u}) {
    std::string list = "[";
    for (std::size_t i = 0; i < n; ++i) list += (i ? ",\"t" : "\"t") + std::to_string(i) + "\"";
    list += "]";
    json::Cursor c(list);
    // There is no outer list here, so once the closing bracket is read the offset must equal the
    // whole text's length.
    c.begin_array();
    CursorElems src(c);
    std::optional<std::vector<std::string>> out;
    read_list<korv::plot::detail::TextElem>(src, out);
    // ASSERT rather than EXPECT, because back() on an empty vector would be undefined.
    ASSERT_EQ(out->size(), n);
    EXPECT_EQ(out->back(), "t" + std::to_string(n - 1));
    EXPECT_EQ(c.offset(), list.size());
  }
}
