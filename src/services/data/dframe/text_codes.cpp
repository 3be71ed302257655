#include "services/data/dframe/text_codes.hpp"

#include <algorithm>

#include "platform/sync/parallel.hpp"
#include "services/data/dframe/hash_slots.hpp"

namespace korv::data {

namespace {

constexpr std::size_t kBlock = std::size_t(1) << 16;

// Distinct texts with their hashes, found through open addressing.
class ViewTable {
 public:
  ViewTable() { slots_.reset(512); }

  // The key's index, added at the end when new.
  std::uint32_t find_or_add(std::string_view s, std::uint64_t h) {
    const std::size_t i = slots_.probe(h, [&](std::size_t k) { return hashes_[k] == h && keys_[k] == s; });
    if (const std::int64_t k = slots_.entry(i); k >= 0) return std::uint32_t(k);
    const std::uint32_t id = std::uint32_t(keys_.size());
    keys_.push_back(s);
    hashes_.push_back(h);
    slots_.set(i, id);
    if (keys_.size() * 2 > slots_.capacity()) {
      slots_.reset(slots_.capacity());
      for (std::size_t k = 0; k < hashes_.size(); ++k) slots_.place(hashes_[k], std::uint32_t(k));
    }
    return id;
  }

  // Room for n keys without moving them (a join of blocks of known sizes).
  // The slots still grow with the keys found: n may be far above them.
  void reserve(std::size_t n) {
    keys_.reserve(n);
    hashes_.reserve(n);
  }

  std::vector<std::string_view>& keys() noexcept { return keys_; }
  const std::vector<std::uint64_t>& hashes() const noexcept { return hashes_; }

 private:
  HashSlots slots_;
  std::vector<std::string_view> keys_;
  std::vector<std::uint64_t> hashes_;
};

struct BlockCodes {
  ViewTable table;
  std::vector<std::uint64_t> counts;
  std::vector<std::uint32_t> remap;  // local code -> joined code
};

}  // namespace

TextCodes encode_texts(const ColumnTexts& t, bool with_ids) {
  const std::size_t n = t.size();
  TextCodes out;
  if (with_ids) out.ids.resize(n);
  const std::size_t nb = n > kParallelConvert ? (n + kBlock - 1) / kBlock : (n ? 1 : 0);
  const std::size_t len = nb > 1 ? kBlock : n;
  std::vector<BlockCodes> blocks(nb);
  const auto code_block = [&](std::size_t b) {
    BlockCodes& bc = blocks[b];
    const std::size_t lo = b * len, hi = std::min(n, lo + len);
    for (std::size_t i = lo; i < hi; ++i) {
      const std::string_view s = t.at(i);
      const std::uint32_t id = bc.table.find_or_add(s, text_hash(s));
      if (id == bc.counts.size()) bc.counts.push_back(0);
      ++bc.counts[id];
      if (with_ids) out.ids[i] = id;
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
  for (BlockCodes& bc : blocks) most += bc.table.keys().size();
  all.reserve(most);
  for (BlockCodes& bc : blocks) {
    const auto& keys = bc.table.keys();
    const auto& hashes = bc.table.hashes();
    bc.remap.resize(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::uint32_t id = all.find_or_add(keys[k], hashes[k]);
      if (id == out.counts.size()) out.counts.push_back(0);
      out.counts[id] += bc.counts[k];
      bc.remap[k] = id;
    }
    bc.table = ViewTable();
    std::vector<std::uint64_t>().swap(bc.counts);
  }
  out.distinct = std::move(all.keys());
  if (with_ids)
    par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
      const auto& remap = blocks[b].remap;
      const std::size_t lo = b * len, hi = std::min(n, lo + len);
      for (std::size_t i = lo; i < hi; ++i) out.ids[i] = remap[out.ids[i]];
    });
  return out;
}

}  // namespace korv::data
