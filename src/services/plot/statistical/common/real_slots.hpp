#pragma once
// Items placed one a slot along an axis. A slot is the axis's length over
// the items in real numbers: an integer division gives slots of no width
// once items outnumber pixels, and every item stands at the axis's start.
// Where a slot holds a pixel or more, each edge is rounded once to a whole
// pixel (neighbours still stand apart); past that, edges keep two decimals,
// so no two items are drawn at one place.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/numtext.hpp"

namespace korv::plot {

struct RealSlots {
  double start = 0.0;
  double size = 0.0;  // pixels a slot

  RealSlots() = default;
  RealSlots(double start_px, double extent, std::size_t n) noexcept
      : start(start_px), size(n == 0 ? 0.0 : extent / static_cast<double>(n)) {}
  // Slots of a given width from `start_px` (a group's bars in its band).
  static RealSlots sized(double start_px, double slot) noexcept {
    RealSlots s;
    s.start = start_px;
    s.size = slot;
    return s;
  }

  // Whether edges stand at whole pixels: all but slots narrower than a
  // pixel (an axis of no length keeps whole pixels).
  bool whole() const noexcept { return !(size > 0.0 && size < 1.0); }
  // A position in the slots' form: a whole pixel (truncated) or as it is.
  double at(double px) const noexcept { return whole() ? static_cast<double>(text::to_px(px)) : px; }
  // The near edge of slot k, and a point `part` of a slot past it.
  double edge(std::size_t k) const noexcept { return start + at(size * static_cast<double>(k)); }
  double within(std::size_t k, double part) const noexcept { return edge(k) + at(size * part); }
  // The middle of slot k, rounded once.
  double centre(std::size_t k) const noexcept { return start + at(size * (static_cast<double>(k) + 0.5)); }

  // A coordinate written in the slots' form.
  char* write(char* p, double px) const noexcept {
    return whole() ? text::write_int(p, text::to_px(px)) : text::write_two_decimals(p, px);
  }
  void put(std::string& out, std::string_view lit, double px) const {
    out.append(lit);
    if (whole()) text::append_int(out, text::to_px(px));
    else text::append_two_decimals(out, px);
  }
};

}  // namespace korv::plot
