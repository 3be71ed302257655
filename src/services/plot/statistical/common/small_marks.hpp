#pragma once
// Marks too small to see (slices, tiles, stages of less than a pixel) are
// drawn as one or left out; the family says how many on stderr. A mark of
// no size (a value of 0, or one already named as left out) is not counted.
#include <cstddef>
#include <string_view>

namespace korv::plot {

// "korvanth: <family>: <count> of <total> <items> <what became of them>",
// written only when count is above 0.
void say_small_marks(std::string_view family, std::size_t count, std::size_t total, std::string_view items,
                     std::string_view what);

// Items closer than their labels can be read cannot each show one: every
// k-th is labelled, k putting labels `room` px apart, for items `slot` px
// apart. 1 for slots of `room` or more (or of no size).
std::size_t label_step(double slot, double room) noexcept;

// The same around a ring: `count` names at `radius` px from the centre, each
// needing `room` px along the ring. Whether name i is written: every k-th,
// but not the last one kept where the ring closes on the first closer than
// k items.
struct RingLabels {
  std::size_t count = 0;
  std::size_t every = 1;
  bool shown(std::size_t i) const noexcept { return i % every == 0 && (i == 0 || count - i >= every); }
};
RingLabels ring_label_step(std::size_t count, double radius, double room) noexcept;

}  // namespace korv::plot
