#pragma once
// Label -> the last item that bears it, for the hierarchies that name a
// node's parent by its label: open addressing over a power-of-two table of
// item numbers, one allocation for the whole index.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

class LabelIndex {
 public:
  explicit LabelIndex(std::span<const std::string> labels) : labels_(labels) {
    std::size_t cap = 16;
    while (cap < 2 * labels.size()) cap <<= 1;
    slots_.assign(cap, npos);
    mask_ = cap - 1;
    for (std::size_t i = 0; i < labels.size(); ++i) slots_[slot_of(labels[i])] = i;
  }
  // The item of `label`, or npos.
  std::size_t find(std::string_view label) const noexcept { return slots_[slot_of(label)]; }
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  // The slot holding `label`, else the empty slot where it would go.
  std::size_t slot_of(std::string_view label) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(label) & mask_;
    while (slots_[h] != npos && std::string_view(labels_[slots_[h]]) != label) h = (h + 1) & mask_;
    return h;
  }
  std::span<const std::string> labels_;
  std::vector<std::size_t> slots_;
  std::size_t mask_ = 0;
};

}  // namespace korv::plot
