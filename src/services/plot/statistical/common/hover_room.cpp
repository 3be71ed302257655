#include "services/plot/statistical/common/hover_room.hpp"

namespace korv::plot {

std::size_t hover_upper_bytes(const std::vector<HoverSlot>& slots) noexcept {
  // Every text escaped at its longest (six bytes a byte), with the keys and
  // punctuation of a slot and of each row.
  std::size_t b = 2;
  for (const HoverSlot& h : slots) {
    std::size_t t = h.title.size();
    for (const auto& [k, v] : h.kv) t += k.size() + v.size() + 8;
    if (h.image) t += h.image->size();
    if (h.video) t += h.video->size();
    if (h.html) t += h.html->size();
    b += 64 + 6 * t;
  }
  return b;
}

}  // namespace korv::plot
