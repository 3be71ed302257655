#pragma once
// Texts of points written lately, for raw writers (see text::Room) of shapes
// that share corners: a pie slice starts where the one before ended, a
// sunburst segment where its sibling ended, so the same doubles come back and
// their text is copied instead of written again. Two entries, the older
// replaced; doubles that compare equal write the same text (±0 both give
// "0.00"), NaN never matches.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/text/numtext.hpp"

namespace korv::plot {

// x and y in two decimals, joined by Sep.
template <char Sep>
class PointTexts {
 public:
  // A point writes at most 49 bytes; a copy writes kMost, so a room holds
  // kSlack bytes past the last point it takes.
  static constexpr std::size_t kMost = 52;
  static constexpr std::size_t kSlack = kMost - 49;

  char* put(char* p, double x, double y) noexcept {
    for (Entry& e : e_) {
      if (x == e.x && y == e.y) return copy(p, e);
    }
    Entry& e = e_[next_];
    next_ ^= 1u;
    e.x = x;
    e.y = y;
    char* q = text::write_two_decimals(e.text, x);
    *q++ = Sep;
    e.len = static_cast<std::uint8_t>(text::write_two_decimals(q, y) - e.text);
    return copy(p, e);
  }

 private:
  struct Entry {
    double x = std::numeric_limits<double>::quiet_NaN(), y = std::numeric_limits<double>::quiet_NaN();
    char text[kMost] = {};
    std::uint8_t len = 0;
  };
  // The whole entry is copied: a fixed size the compiler inlines.
  static char* copy(char* p, const Entry& e) noexcept {
    std::memcpy(p, e.text, kMost);
    return p + e.len;
  }
  Entry e_[2];
  unsigned next_ = 0;
};

}  // namespace korv::plot
