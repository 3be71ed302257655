#pragma once
// Marks too small to see (slices, tiles, stages of less than a pixel) are
// drawn as one or left out; the family says how many on stderr. A mark of
// no size (a value of 0, or one already named as left out) is not counted.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

// The grey of marks drawn as one where their own colours differ (the pie's
// merged slice, the zoomable sunburst's band of thin rings).
inline constexpr std::uint32_t kMergedMarkColour = 0x9ca3af;

// "korvanth: <family>: <count> of <total> <items> <what became of them>",
// written only when count is above 0.
void say_small_marks(std::string_view family, std::size_t count, std::size_t total, std::string_view items,
                     std::string_view what);

// Parts of a whole too thin to see apart: those whose share of the whole
// (share(i) in [0, 1], NaN for an item of no part) takes less than a pixel
// of a rim `rim` px long. Two or more of them are drawn as one part
// "Other (<count> <items>)"; a single such part stays as it is (`thin` is
// then empty).
struct ThinParts {
  std::vector<bool> thin;  // by item; empty when none is merged
  std::size_t count = 0;
  std::string label;
};
// Past `keep` parts (the page's allowance) the smallest join them, so at
// most `keep` are drawn.
template <class Share>
ThinParts thin_parts(std::size_t n, Share&& share, double rim, std::string_view items,
                     std::size_t keep = draw_allowance()) {
  ThinParts t;
  std::vector<bool> past;
  if (n > keep) {
    std::vector<double> shares(n);
    for (std::size_t i = 0; i < n; ++i) shares[i] = share(i);
    past.assign(n, false);
    for (const std::size_t i : plan_fold(shares, keep).folded) past[i] = !std::isnan(shares[i]);
  }
  auto thin = [&](std::size_t i) { return share(i) * rim < 1.0 || (!past.empty() && past[i]); };
  for (std::size_t i = 0; i < n; ++i) t.count += thin(i);
  if (t.count < 2) {
    t.count = 0;
    return t;
  }
  t.thin.resize(n);
  for (std::size_t i = 0; i < n; ++i) t.thin[i] = thin(i);
  t.label = other_label(t.count, items);
  return t;
}

// What became of the thin parts, as their line and the page say it: "are
// narrower than a pixel and are drawn as one <item>, '<label>' (<share>%
// of <whole>)".
std::string drawn_as_one(std::string_view item, std::string_view label, double share_percent,
                         std::string_view whole = "the total");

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

// Names set each by its own item (spoke ends, whose boxes turn with the
// ring): the least step k, from `least` up, at which the box of every name
// kept by RingLabels{count, k} is `pad` px clear of the next one kept, and
// the last of the first. `box(i, b)` fills b with x0, y0, x1, y1 of name i.
template <class Box>
RingLabels least_clear_ring_step(std::size_t count, Box&& box, double pad = 2.0, std::size_t least = 1) {
  std::vector<std::array<double, 4>> b(count);
  for (std::size_t i = 0; i < count; ++i) box(i, b[i].data());
  auto clear = [&](std::size_t i, std::size_t j) {
    return b[i][2] + pad <= b[j][0] || b[j][2] + pad <= b[i][0] || b[i][3] + pad <= b[j][1] ||
           b[j][3] + pad <= b[i][1];
  };
  for (std::size_t k = least > 0 ? least : 1; k < count; ++k) {
    const RingLabels r{count, k};
    std::size_t last = 0;
    bool ok = true;
    for (std::size_t i = k; i < count && ok; i += k) {
      if (!r.shown(i)) break;
      ok = clear(last, i);
      last = i;
    }
    if (ok && last != 0) ok = clear(last, 0);
    if (ok) return r;
  }
  return RingLabels{count, count > 0 ? count : 1};
}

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
