/*
 * Checks the UTF-8 routines that work on whole texts against the reader that takes one code point
 * at a time. A text is first measured, which gives the number of units and the largest code point,
 * and then widened into units of 8, 16 or 32 bits that must equal what the slow reader sees.
 * Ill-formed texts must be refused by the measuring step, and the first fault must be found at the
 * right byte with the right length. Every sample is shifted by ASCII padding, since results must
 * not depend on where a sequence starts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/unicode.hpp"

using namespace korv::text;

namespace {

// The code points as the one-at-a-time reader sees them.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  // The loop has no step of its own: next_code_point moves i past what it read.
  for (std::size_t i = 0; i < s.size();) out.push_back(next_code_point(s, i));
  return out;
}

// Widens into a buffer one unit longer than asked and checks that the extra unit keeps its mark,
// which shows a write past the end. n must be the measured count and Unit must hold the largest
// code point. The result goes back to char32_t, so that every width compares with the same
// expected list.
template <class Unit>
std::vector<char32_t> widened(std::string_view s, std::size_t n) {
  std::vector<Unit> units(n + 1, Unit(0x5A));
  widen_utf8(s, units.data(), n);
  EXPECT_EQ(units[n], Unit(0x5A)) << "wrote past the last unit";
  return {units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::string padded(std::size_t before, std::string_view text, std::size_t after) {
  return std::string(before, 'a') + std::string(text) + std::string(after, 'z');
}

}  // namespace

// Mixed texts set at every offset, so the sequences straddle word edges.
TEST(Utf8Units, WellFormedTextsAtEveryOffset) {
  // max is the largest code point beyond ASCII; a text of ASCII only reports 0, so the padding
  // letters do not change it.
  struct Case {
    const char* name;
    std::string text;
    char32_t max;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "plain words", 0},
      {"latin-1 range", "d\xc3\xa9j\xc3\xa0 vu \xc3\xbf", 0xFF},
      {"two-byte past latin-1", "\xc4\x80\xce\xb1\xd0\x96", 0x416},
      {"three-byte", "\xe2\x82\xac 5 \xe4\xb8\xad\xe6\x96\x87", 0x6587},
      {"three-byte top of the plane", "\xef\xbf\xbf", 0xFFFF},
      {"four-byte", "ok \xf0\x9f\x98\x80!", 0x1F600},
      {"highest code point", "\xf4\x8f\xbf\xbf", 0x10FFFF},
      {"every width in a row", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" "b", 0x1F600},
      {"long mixed run", "na\xc3\xafve caf\xc3\xa9 \xe2\x80\x94 r\xc3\xa9sum\xc3\xa9 \xf0\x90\x8d\x88 fin", 0x10348},
  };
  for (const Case& c : cases)
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 7, 8, 9, 16}) {
        const std::string s = padded(before, c.text, after);
        const std::vector<char32_t> want = code_points(s);
        // Both start at wrong values, so the empty text shows that they are really set to 0.
        std::size_t n = 99;
        char32_t max = 1;
        ASSERT_TRUE(measure_utf8(s, n, max)) << c.name << " after " << before;
        EXPECT_FALSE(first_utf8_fault(s)) << c.name << " after " << before;
        EXPECT_EQ(n, want.size()) << c.name << " after " << before;
        EXPECT_EQ(max, c.max) << c.name;
        // A width is tried only when the largest code point fits one unit: U+00FF fits 8 bits,
        // U+6587 needs 16, and U+1F600 goes to 32 bits only, as no surrogate pairs are written.
        if (c.max < 0x100) {
          EXPECT_EQ(widened<std::uint8_t>(s, n), want) << c.name << " after " << before;
        }
        if (c.max < 0x10000) {
          EXPECT_EQ(widened<std::uint16_t>(s, n), want) << c.name << " after " << before;
        }
        EXPECT_EQ(widened<std::uint32_t>(s, n), want) << c.name << " after " << before;
      }
}

TEST(Utf8Units, IllFormedTextsAreRefused) {
  // An overlong form spells a code point that has a shorter one: C0 AF would be U+002F, a plain
  // slash.
  const std::pair<const char*, std::string> cases[] = {
      {"stray continuation", "\x80"},
      {"byte never used", "\xff"},
      {"overlong two-byte", "\xc0\xaf"},
      {"overlong three-byte", "\xe0\x80\xaf"},
      {"overlong four-byte", "\xf0\x80\x80\xaf"},
      {"surrogate", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80"},
      {"lead past F4", "\xf5\x80\x80\x80"},
      {"cut short at the end", "\xe2\x82"},
      {"cut short by ascii", "\xe2\x82x"},
      {"four-byte missing its last", "\xf0\x9f\x98"},
  };
  for (const auto& [name, text] : cases)
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 8, 9}) {
        // A well-formed non-ASCII letter ahead, so refusal is not just the first find.
        const std::string s = "\xc3\xa9" + padded(before, text, after);
        // With nothing after it the fault touches the end of the text, where a reader may not look
        // further; with padding after it, the same bytes are cut short by a letter instead.
        std::size_t n = 0;
        char32_t max = 0;
        EXPECT_FALSE(measure_utf8(s, n, max)) << name << " after " << before;
      }
}

// Where the fault is and how long, as the replacing reader sees it: the
// first U+FFFD the decoder would write stands for these bytes.
TEST(Utf8Units, FirstFaultIsPlacedAndMeasured) {
  // The length covers the bytes that could still have begun a valid sequence: E2 82 waits for a
  // third byte, so it counts 2, while C0 starts nothing and A0 may not follow ED, so those faults
  // are 1 long.
  const struct {
    const char* name;
    std::string text;
    std::size_t length;
  } cases[] = {
      {"stray continuation", "\x80", 1},
      {"byte never used", "\xff", 1},
      {"overlong two-byte", "\xc0\xaf", 1},
      {"surrogate", "\xed\xa0\x80", 1},
      {"cut short at the end", "\xe2\x82", 2},
      {"cut short by ascii", "\xe2\x82x", 2},
      {"four-byte missing its last", "\xf0\x9f\x98", 3},
  };
  for (const auto& c : cases)
    for (std::size_t before : {0, 1, 7, 16}) {
      // The closing \xff is a second fault, so the test also shows that the earlier one is
      // reported. The letter in front takes two bytes, hence 2 + before.
      const std::string s = "\xc3\xa9" + padded(before, c.text, 3) + "\xff";
      auto f = first_utf8_fault(s);
      ASSERT_TRUE(f) << c.name;
      EXPECT_EQ(f->at, 2 + before) << c.name;
      EXPECT_EQ(f->length, c.length) << c.name;
    }
}
