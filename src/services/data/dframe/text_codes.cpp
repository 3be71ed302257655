#include "services/data/dframe/text_codes.hpp"

#include <algorithm>
#include <cstring>

#include "platform/sync/parallel.hpp"

namespace korv::data {

namespace {

constexpr std::size_t kBlock = std::size_t(1) << 16;

// A text's first and last bytes as two words, read without touching a byte
// past its end. Up to 16 bytes the words and the length are the whole text,
// so such texts compare as three integers and never through memcmp.
struct TextWords {
  std::uint64_t a, b;
};

inline std::uint64_t load8(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline std::uint32_t load4(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

inline TextWords text_words(std::string_view s) noexcept {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) return {load8(p), load8(p + n - 8)};
  if (n >= 4) return {std::uint64_t(load4(p)) | (std::uint64_t(load4(p + n - 4)) << 32), 0};
  if (n > 0) {
    const auto u = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(p[i])); };
    return {u(0) | (u(n / 2) << 8) | (u(n - 1) << 16), 0};
  }
  return {0, 0};
}

constexpr std::size_t kShortText = 16;

// Good high bits (the table indexes by them) from the words, the length and,
// past 16 bytes, the middle of the text.
inline std::uint64_t words_hash(const TextWords& w, std::string_view s) noexcept {
  std::uint64_t h = (w.a ^ 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  h ^= (w.b + s.size()) * 0x94D049BB133111EBULL;
  for (std::size_t i = 8; i + 8 < s.size(); i += 8) h = (h ^ load8(s.data() + i)) * 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 31;
  return h * 0xD6E8FEB86659FD93ULL;
}

// Distinct texts of a block in first-appearance order, found by open
// addressing. A slot holds 32 bits of its entry's hash beside the entry
// number + 1 (0 is empty), so a probe that misses reads no entry.
class ViewTable {
 public:
  ViewTable() { rehash(2048); }

  // The text's index, added at the end when new. The hit path is inlined
  // into the row loops; adding a text, rare beside it, is not.
  __attribute__((always_inline)) std::uint32_t find_or_add(std::string_view s, const TextWords& w, std::uint64_t h) {
    const std::uint64_t tag = h << 32;
    std::size_t i = std::size_t(h >> shift_);
    for (;;) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) return add(s, w, h, i);
      if ((slot & ~0xFFFFFFFFULL) == tag) {
        const std::uint32_t k = std::uint32_t(slot) - 1;
        const Entry& e = entries_[k];
        if (e.len == s.size() && e.a == w.a && e.b == w.b &&
            (s.size() <= kShortText || std::memcmp(keys_[k].data(), s.data(), s.size()) == 0))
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
  TextWords words(std::size_t k) const noexcept { return {entries_[k].a, entries_[k].b}; }
  std::uint64_t hash(std::size_t k) const noexcept { return entries_[k].h; }

 private:
  struct Entry {
    std::uint64_t a, b;
    std::size_t len;
    std::uint64_t h;
  };

  __attribute__((noinline)) std::uint32_t add(std::string_view s, const TextWords& w, std::uint64_t h, std::size_t i) {
    const std::uint32_t id = std::uint32_t(keys_.size());
    keys_.push_back(s);
    entries_.push_back({w.a, w.b, s.size(), h});
    slots_[i] = (h << 32) | (std::uint64_t(id) + 1);
    // At most a quarter full: most hits are found in their first slot.
    if (keys_.size() * 4 > slots_.size()) rehash(slots_.size() * 2);
    return id;
  }

  void rehash(std::size_t cap) {
    slots_.assign(cap, 0);
    mask_ = cap - 1;
    shift_ = 64 - unsigned(__builtin_ctzll(cap));
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      std::size_t i = std::size_t(entries_[k].h >> shift_);
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = (entries_[k].h << 32) | (std::uint64_t(k) + 1);
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 0;
  std::vector<std::string_view> keys_;
  std::vector<Entry> entries_;
};

struct BlockCodes {
  ViewTable table;
  std::vector<std::uint64_t> counts;
  std::vector<std::uint32_t> remap;  // local code -> joined code
};

// Codes rows [lo, hi) into the block's table; at(i) gives row i's text.
template <class At>
void code_rows(BlockCodes& bc, std::size_t lo, std::size_t hi, At&& at, std::uint32_t* ids) {
  for (std::size_t i = lo; i < hi; ++i) {
    const std::string_view s = at(i);
    const std::uint32_t id = bc.table.find_or_add(s);
    if (id == bc.counts.size()) bc.counts.push_back(0);
    ++bc.counts[id];
    if (ids) ids[i] = id;
  }
}

}  // namespace

TextCodes encode_texts(const ColumnTexts& t, bool with_ids) {
  const std::size_t n = t.size();
  TextCodes out;
  if (with_ids) out.ids.resize(n);
  std::uint32_t* const ids = with_ids ? out.ids.data() : nullptr;
  const std::size_t nb = n > kParallelConvert ? (n + kBlock - 1) / kBlock : (n ? 1 : 0);
  const std::size_t len = nb > 1 ? kBlock : n;
  std::vector<BlockCodes> blocks(nb);
  const auto code_block = [&](std::size_t b) {
    const std::size_t lo = b * len, hi = std::min(n, lo + len);
    // A Text column's views are read straight, without the per-row kind test.
    if (t.c->kind() == ColKind::Text) {
      const std::string_view* v = t.c->texts().values.data();
      code_rows(blocks[b], lo, hi, [v](std::size_t i) { return v[i]; }, ids);
    } else {
      const std::string* v = t.own.data();
      code_rows(blocks[b], lo, hi, [v](std::size_t i) { return std::string_view(v[i]); }, ids);
    }
  };
  if (nb > 1)
    par::parallel_for(std::size_t(0), nb, code_block);
  else if (nb == 1)
    code_block(0);
  if (nb == 1) {
    out.distinct = std::move(blocks[0].table.keys());
    out.counts = std::move(blocks[0].counts);
    return out;
  }
  // Joined in block order: a text's first block gives its place.
  // Sized once for every block's texts (the most there can be), and each
  // block's table let go once joined: the tables and the join never all
  // stand at their full size together.
  ViewTable all;
  std::size_t most = 0;
  for (BlockCodes& bc : blocks) most += bc.table.size();
  all.reserve(most);
  bool same = with_ids;  // every block's codes already the joined ones
  for (BlockCodes& bc : blocks) {
    auto& keys = bc.table.keys();
    bc.remap.resize(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::uint32_t id = all.find_or_add(keys[k], bc.table.words(k), bc.table.hash(k));
      if (id == out.counts.size()) out.counts.push_back(0);
      out.counts[id] += bc.counts[k];
      bc.remap[k] = id;
      same = same && id == k;
    }
    bc.table = ViewTable();
    std::vector<std::uint64_t>().swap(bc.counts);
  }
  out.distinct = std::move(all.keys());
  // Few distinct texts that all show early leave every block's codes as
  // they are; the remap pass is then skipped.
  if (with_ids && !same)
    par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
      const std::uint32_t* remap = blocks[b].remap.data();
      const std::size_t lo = b * len, hi = std::min(n, lo + len);
      for (std::size_t i = lo; i < hi; ++i) ids[i] = remap[ids[i]];
    });
  return out;
}

}  // namespace korv::data
