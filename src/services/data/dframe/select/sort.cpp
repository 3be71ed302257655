#include "services/data/dframe/select/sort.hpp"

#include "platform/sync/parallel.hpp"
#include "services/data/dframe/text_codes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korv::data {

namespace {

template <class F>
void par_rows(std::size_t n, F&& f) {
  par::parallel_for(tbb::blocked_range<std::size_t>(0, n, 2048), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
  });
}

}  // namespace

std::uint64_t f64_sort_key(double x) noexcept {
  std::uint64_t b;
  std::memcpy(&b, &x, 8);
  // A missing value (NaN, sign bit clear) lands above +inf; a NaN with its
  // sign bit set below -inf.
  return (b >> 63) ? ~b : (b | 0x8000000000000000ULL);
}

std::vector<std::uint64_t> column_sort_keys(const Column& c, std::size_t nrows) {
  std::vector<std::uint64_t> keys(nrows);
  switch (c.kind()) {
    case ColKind::Num: par_rows(nrows, [&](std::size_t i) { keys[i] = f64_sort_key(c.num_at(i)); }); break;
    case ColKind::Bool: par_rows(nrows, [&](std::size_t i) { keys[i] = c.bool_at(i) ? 1 : 0; }); break;
    case ColKind::Text: {
      // Each row's code comes from the parallel distinct-text kernel; only
      // the distinct texts are sorted, and a code maps to its text's rank.
      // Sorting every row's text was most of a text sort's time.
      const ColumnTexts held{{}, &c};
      const TextCodes codes = encode_texts(held, true);
      std::vector<std::string_view> distinct = codes.distinct;
      const std::uint32_t past_end = std::uint32_t(distinct.size());
      if (c.size() < nrows) distinct.emplace_back();  // rows past a short column read as ""
      std::vector<std::uint32_t> order(distinct.size());
      for (std::uint32_t d = 0; d < order.size(); ++d) order[d] = d;
      std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
      std::vector<std::uint64_t> rank(distinct.size());
      std::uint64_t r = 0;
      for (std::size_t j = 0; j < order.size(); ++j) {
        if (j > 0 && distinct[order[j]] != distinct[order[j - 1]]) ++r;
        rank[order[j]] = r;
      }
      const std::size_t have = codes.ids.size();
      par_rows(nrows, [&](std::size_t i) { keys[i] = rank[i < have ? codes.ids[i] : past_end]; });
      break;
    }
  }
  return keys;
}

void sort_pairs_by_key(std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs) {
  par::parallel_sort(pairs.begin(), pairs.end());
}

namespace {

FrameData sort_keyed_rows(const FrameData& f, const std::vector<const Column*>& keyed, bool ascending) {
  const std::size_t n = std::size_t(f.nrows);
  std::vector<std::vector<std::uint64_t>> keys;
  keys.reserve(keyed.size());
  for (const Column* c : keyed) {
    keys.push_back(column_sort_keys(*c, n));
    if (!ascending) {
      // Inverted keys give the exact reverse of the ascending order, missing
      // values first; equal keys still keep their row order.
      auto& k = keys.back();
      par_rows(n, [&](std::size_t i) { k[i] = ~k[i]; });
    }
  }
  std::vector<std::uint64_t> perm(n);
  if (keys.size() == 1) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs(n);
    const auto& k = keys[0];
    par_rows(n, [&](std::size_t i) { pairs[i] = {k[i], i}; });
    sort_pairs_by_key(pairs);
    par_rows(n, [&](std::size_t i) { perm[i] = pairs[i].second; });
  } else {
    // Least significant key first, each pass a sort of (key, position)
    // pairs: equal keys keep the order the later keys gave them, so the
    // result is the lexicographic order, ties in row order. Comparing key
    // lists row by row instead read every key at random.
    par_rows(n, [&](std::size_t i) { perm[i] = i; });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs(n);
    std::vector<std::uint64_t> next(n);
    for (std::size_t j = keys.size(); j-- > 0;) {
      const auto& k = keys[j];
      par_rows(n, [&](std::size_t i) { pairs[i] = {k[perm[i]], i}; });
      sort_pairs_by_key(pairs);
      par_rows(n, [&](std::size_t i) { next[i] = perm[pairs[i].second]; });
      perm.swap(next);
    }
  }
  return take_rows(f, perm);
}

}  // namespace

FrameData sort_rows(const FrameData& f, const std::vector<std::string>& cols, bool ascending) {
  std::vector<const Column*> keyed;
  keyed.reserve(cols.size());
  for (const std::string& n : cols) keyed.push_back(&column_by_name(f, n));
  FrameData out;
  // Keys are looked up first, so a missing column fails before any work.
  par::execute(streaming_arena(std::size_t(f.nrows)), [&] {
    out = sort_keyed_rows(f, keyed, ascending);
  });
  return out;
}

}  // namespace korv::data
