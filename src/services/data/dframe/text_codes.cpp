#include "services/data/dframe/text_codes.hpp"

#include <algorithm>

#include "platform/sync/parallel.hpp"

namespace korv::data {

namespace {

constexpr std::size_t kBlock = std::size_t(1) << 16;

struct BlockCodes {
  TextTable table;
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
  TextTable all;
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
    bc.table = TextTable();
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
