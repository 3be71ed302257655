#include "services/data/dframe/groupby.hpp"

#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"

namespace korv::data {

GroupStats new_group_stats(std::size_t g) {
  GroupStats s;
  s.sum.assign(g, 0.0);
  s.min.assign(g, std::numeric_limits<double>::infinity());
  s.max.assign(g, -std::numeric_limits<double>::infinity());
  s.count.assign(g, 0);
  return s;
}

void merge_group_stats(GroupStats& l, const GroupStats& r) {
  for (std::size_t k = 0; k < l.sum.size(); ++k) {
    l.sum[k] += r.sum[k];
    if (r.min[k] < l.min[k]) l.min[k] = r.min[k];
    if (r.max[k] > l.max[k]) l.max[k] = r.max[k];
    l.count[k] += r.count[k];
  }
}

namespace {

// One chunk's rows into s, reading and writing only what `Needs` asks for:
// a sum or a mean leaves the minima and maxima alone.
template <unsigned Needs>
void fold_rows(const double* v, const std::uint32_t* group, std::size_t lo, std::size_t hi, std::size_t g,
               GroupStats& s) {
  double* sum = s.sum.data();
  double* mn = s.min.data();
  double* mx = s.max.data();
  std::uint64_t* cnt = s.count.data();
  for (std::size_t i = lo; i < hi; ++i) {
    const double x = v[i];
    const std::uint32_t q = group[i];
    if (std::isnan(x) || q >= g) continue;  // a row outside the grouping is never written out of range
    if constexpr ((Needs & kGroupSum) != 0) sum[q] += x;
    if constexpr ((Needs & kGroupMinMax) != 0) {
      if (x < mn[q]) mn[q] = x;
      if (x > mx[q]) mx[q] = x;
    }
    if constexpr ((Needs & kGroupCount) != 0) ++cnt[q];
  }
}

using TakeRows = void (*)(const double*, const std::uint32_t*, std::size_t, std::size_t, std::size_t, GroupStats&);

TakeRows rows_taker(unsigned needs) {
  switch (needs & kGroupAll) {
    case kGroupSum | kGroupCount: return fold_rows<kGroupSum | kGroupCount>;
    case kGroupMinMax | kGroupCount: return fold_rows<kGroupMinMax | kGroupCount>;
    case kGroupCount: return fold_rows<kGroupCount>;
    default: return fold_rows<kGroupAll>;
  }
}

}  // namespace

GroupStats group_stats(const std::vector<double>& values, const std::vector<std::uint32_t>& group, std::size_t g,
                       std::size_t c, unsigned needs) {
  const std::size_t n = std::min(values.size(), group.size());
  const std::size_t chunk = std::max<std::size_t>(c, 1);
  const std::size_t nchunks = (n + chunk - 1) / chunk;
  GroupStats all = new_group_stats(g);
  if (nchunks == 0) return all;
  const TakeRows take = rows_taker(needs);
  if (nchunks == 1) {
    take(values.data(), group.data(), 0, n, g, all);
    return all;
  }
  // Chunk 0 fills the result itself; the others their own statistics,
  // joined in chunk order once all are done.
  std::vector<GroupStats> parts(nchunks - 1);
  par::parallel_for(std::size_t(0), nchunks, [&](std::size_t k) {
    GroupStats& s = k == 0 ? all : parts[k - 1];
    if (k > 0) s = new_group_stats(g);
    take(values.data(), group.data(), k * chunk, std::min(n, (k + 1) * chunk), g, s);
  });
  // Group by group, each folding the chunks in order: the same sums as
  // merging whole chunks one after another.
  constexpr std::size_t kMergeSpan = 4096;
  par::parallel_for(std::size_t(0), (g + kMergeSpan - 1) / kMergeSpan, [&](std::size_t b) {
    const std::size_t lo = b * kMergeSpan, hi = std::min(g, lo + kMergeSpan);
    for (const GroupStats& p : parts)
      for (std::size_t q = lo; q < hi; ++q) {
        all.sum[q] += p.sum[q];
        if (p.min[q] < all.min[q]) all.min[q] = p.min[q];
        if (p.max[q] > all.max[q]) all.max[q] = p.max[q];
        all.count[q] += p.count[q];
      }
  });
  return all;
}

// At most this many chunks, each with statistics for every group: the
// count bounds the memory of many groups, and it is fixed rather than the
// pool's size so that the sums come out the same on every machine and call.
constexpr std::size_t kMostGroupChunks = 16;

std::size_t group_chunk_len(std::size_t n) {
  const std::size_t even = (n + kMostGroupChunks - 1) / kMostGroupChunks;
  return std::min(std::max<std::size_t>(n, 1), std::max<std::size_t>(4096, even));
}

}  // namespace korv::data
