#pragma once
// Open addressing over the high bits of 64-bit hashes. A slot holds an entry
// number + 1 (0 is empty); the entries themselves live with the caller.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korv::data {

class HashSlots {
 public:
  // Room for `entries` at half load or less; every slot empty.
  void reset(std::size_t entries) {
    std::size_t cap = 16;
    while (cap < entries * 2) cap *= 2;
    slots_.assign(cap, 0);
    mask_ = cap - 1;
    shift_ = 64 - unsigned(__builtin_ctzll(cap));
  }

  std::size_t capacity() const noexcept { return slots_.size(); }

  // The slot of the entry with hash h for which same(entry) holds, else the
  // empty slot where it would go.
  template <class Same>
  std::size_t probe(std::uint64_t h, Same&& same) const {
    std::size_t i = std::size_t(h >> shift_);
    while (slots_[i] != 0 && !same(slots_[i] - 1)) i = (i + 1) & mask_;
    return i;
  }

  // The entry in slot i, or -1 when it is empty.
  std::int64_t entry(std::size_t i) const noexcept { return std::int64_t(slots_[i]) - 1; }
  void set(std::size_t i, std::uint32_t entry) noexcept { slots_[i] = entry + 1; }

  // Entry `entry` in the first empty slot from h's: for entries known to be
  // distinct.
  void place(std::uint64_t h, std::uint32_t entry) noexcept {
    std::size_t i = std::size_t(h >> shift_);
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = entry + 1;
  }

 private:
  std::vector<std::uint32_t> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 0;
};

}  // namespace korv::data
