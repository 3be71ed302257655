#pragma once
// Marks too small to see (slices, tiles, stages of less than a pixel) are
// drawn as one or left out; the family says how many on stderr. A mark of
// no size (a value of 0, or one already named as left out) is not counted.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korv::plot {

// The grey of marks drawn as one where their own colours differ (the pie's
// merged slice, the zoomable sunburst's band of thin rings).
inline constexpr std::uint32_t kMergedMarkColour = 0x9ca3af;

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

// Names along a category axis follow that step. A name written along the
// axis (centred under its item) needs the widest shown name's width and a
// gap; names stacked across it (one per row) need a line at their font.
inline constexpr double kNameGap = 4.0;
inline std::size_t along_name_step(double slot, double widest) noexcept {
  return label_step(slot, widest + kNameGap);
}
inline std::size_t across_name_step(double slot, double font_px) noexcept {
  return label_step(slot, font_px + kNameGap);
}
// The width of a name as a label cut to `limit` bytes shows it
// (marked_name: its start and the ellipsis where it was cut), at font_px.
double marked_name_width(std::string_view name, double font_px, std::size_t limit, bool bold = false) noexcept;
// The widest of those over names (anything whose items convert to a
// string_view).
template <class Names>
double widest_marked_name(const Names& names, double font_px, std::size_t limit, bool bold = false) noexcept {
  double w = 0.0;
  for (const auto& n : names) {
    const double x = marked_name_width(std::string_view(n), font_px, limit, bold);
    if (x > w) w = x;
  }
  return w;
}

}  // namespace korv::plot
