#pragma once
// Distinct texts of a column in first-appearance order, with their counts and
// optionally each row's code. Blocks of rows are coded on the pool, each in
// its own table, and the tables are joined in block order, so the result is
// the same for any number of workers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "services/data/dframe/series.hpp"

namespace korv::data {

struct TextCodes {
  std::vector<std::string_view> distinct;  // first-appearance order
  std::vector<std::uint64_t> counts;       // per distinct text
  std::vector<std::uint32_t> ids;          // per row, when asked for
};

TextCodes encode_texts(const ColumnTexts& t, bool with_ids);

// A text's first and last bytes as two words, read without touching a byte
// past its end. Up to 16 bytes the words and the length are the whole text,
// so such texts compare as three integers and never through memcmp.
struct TextWords {
  std::uint64_t a, b;
};

inline std::uint64_t text_load8(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline std::uint32_t text_load4(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

inline TextWords text_words(std::string_view s) noexcept {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) return {text_load8(p), text_load8(p + n - 8)};
  if (n >= 4) return {std::uint64_t(text_load4(p)) | (std::uint64_t(text_load4(p + n - 4)) << 32), 0};
  if (n > 0) {
    const auto u = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(p[i])); };
    return {u(0) | (u(n / 2) << 8) | (u(n - 1) << 16), 0};
  }
  return {0, 0};
}

constexpr std::size_t kShortTextBytes = 16;

// Good high bits (the table indexes by them) from the words, the length and,
// past 16 bytes, the middle of the text.
inline std::uint64_t words_hash(const TextWords& w, std::string_view s) noexcept {
  std::uint64_t h = (w.a ^ 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  h ^= (w.b + s.size()) * 0x94D049BB133111EBULL;
  for (std::size_t i = 8; i + 8 < s.size(); i += 8) h = (h ^ text_load8(s.data() + i)) * 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 31;
  return h * 0xD6E8FEB86659FD93ULL;
}

// Distinct texts in first-appearance order, found by open addressing. A
// slot holds the high 32 bits of its text's hash beside the entry number + 1
// (0 is empty): a probe that meets another text mostly reads no entry, and
// the table grows without the texts' hashes kept beside them.
class TextTable {
 public:
  TextTable() { rehash(2048); }

  // The text's index, added at the end when new. The hit path is inlined
  // into the row loops; adding a text, rare beside it, is not.
  __attribute__((always_inline)) std::uint32_t find_or_add(std::string_view s, const TextWords& w, std::uint64_t h) {
    const std::uint64_t tag = h & ~0xFFFFFFFFULL;
    std::size_t i = std::size_t(h >> shift_);
    for (;;) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) return add(s, w, h, i);
      if ((slot & ~0xFFFFFFFFULL) == tag) {
        const std::uint32_t k = std::uint32_t(slot) - 1;
        const Entry& e = entries_[k];
        if (e.len == s.size() && e.a == w.a && e.b == w.b &&
            (s.size() <= kShortTextBytes || std::memcmp(keys_[k].data(), s.data(), s.size()) == 0))
          return k;
      }
      i = (i + 1) & mask_;
    }
  }

  __attribute__((always_inline)) std::uint32_t find_or_add(std::string_view s) {
    const TextWords w = text_words(s);
    return find_or_add(s, w, words_hash(w, s));
  }

  // Room for n texts without moving them (a join of blocks of known sizes).
  // The slots still grow with the texts found: n may be far above them.
  void reserve(std::size_t n) {
    keys_.reserve(n);
    entries_.reserve(n);
  }

  std::size_t size() const noexcept { return keys_.size(); }
  std::vector<std::string_view>& keys() noexcept { return keys_; }
  const std::vector<std::string_view>& keys() const noexcept { return keys_; }
  TextWords words(std::size_t k) const noexcept { return {entries_[k].a, entries_[k].b}; }
  std::uint64_t hash(std::size_t k) const noexcept { return words_hash(words(k), keys_[k]); }

 private:
  struct Entry {
    std::uint64_t a, b;
    std::size_t len;
  };
  static constexpr std::size_t kCachedSlots = std::size_t(1) << 16;

  __attribute__((noinline)) std::uint32_t add(std::string_view s, const TextWords& w, std::uint64_t h, std::size_t i) {
    const std::uint32_t id = std::uint32_t(keys_.size());
    keys_.push_back(s);
    entries_.push_back({w.a, w.b, s.size()});
    slots_[i] = (h & ~0xFFFFFFFFULL) | (std::uint64_t(id) + 1);
    // A quarter full at most while the slots stay in cache, so most hits are
    // found in their first slot; half past that, where memory counts more.
    const std::size_t most = slots_.size() <= kCachedSlots ? slots_.size() / 4 : slots_.size() / 2;
    if (keys_.size() > most) rehash(slots_.size() * 2);
    return id;
  }

  // The slots' own hash bits place them again: capacities stay below 2^32.
  void rehash(std::size_t cap) {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(cap, 0);
    mask_ = cap - 1;
    shift_ = 64 - unsigned(__builtin_ctzll(cap));
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t i = std::size_t(slot >> shift_);
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 0;
  std::vector<std::string_view> keys_;
  std::vector<Entry> entries_;
};

}  // namespace korv::data
