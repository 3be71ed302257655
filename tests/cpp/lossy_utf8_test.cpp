// Text arguments of the C interface: ill-formed UTF-8 is replaced one
// U+FFFD per maximal ill-formed subpart, well-formed text is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/utils/c_frame.hpp"

namespace {
const std::string R = "\xEF\xBF\xBD";  // U+FFFD
}

TEST(LossyUtf8, MaximalSubparts) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"A\xFF" "B", "A" + R + "B"},
      {"\xC0\xAF", R + R},                          // overlong two-byte lead
      {"\xE0\x80\x41", R + R + "A"},                // E0 needs A0..BF next
      {"\xE0\xA0", R},                               // truncated at the end
      {"\xE2\x82" "A", R + "A"},                    // truncated before ASCII
      {"\xED\xA0\x80", R + R + R},                  // surrogate
      {"\xF0\x80\x80\x41", R + R + R + "A"},        // F0 needs 90..BF next
      {"\xF0\x9F\x98", R},                           // truncated four-byte form
      {"\xF4\x90\x80\x80", R + R + R + R},          // past U+10FFFF
      {"\xF5\x80", R + R},
      {"\x80\xBF", R + R},                           // stray continuations
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},   // well-formed
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", R},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(korv::capi::c_text(c.in.c_str()), c.out) << c.in.size();
}

TEST(LossyUtf8, NullElementsAreEmptyTexts) {
  const char* items[] = {"a", nullptr, "\xFF"};
  EXPECT_EQ(korv::capi::c_texts(items, 3), (std::vector<std::string>{"a", "", R}));
}

TEST(LossyUtf8, ResultsWithANulByteComeBackEmpty) {
  char* s = korv::capi::new_c_string(std::string_view("a\0b", 3));
  EXPECT_STREQ(s, "");
  korv_free_html(s);
  s = korv::capi::new_c_string("abc");
  EXPECT_STREQ(s, "abc");
  korv_free_html(s);
}
