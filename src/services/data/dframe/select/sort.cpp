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
      TextCodes codes = encode_texts(held, true);
      std::vector<std::string_view> distinct = std::move(codes.distinct);
      std::vector<std::uint64_t>().swap(codes.counts);
      const std::uint32_t past_end = std::uint32_t(distinct.size());
      if (c.size() < nrows) distinct.emplace_back();  // rows past a short column read as ""
      std::vector<std::uint32_t> order(distinct.size());
      for (std::uint32_t d = 0; d < order.size(); ++d) order[d] = d;
      std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
      std::vector<std::uint32_t> rank(distinct.size());
      std::uint32_t r = 0;
      for (std::size_t j = 0; j < order.size(); ++j) {
        if (j > 0 && distinct[order[j]] != distinct[order[j - 1]]) ++r;
        rank[order[j]] = r;
      }
      std::vector<std::string_view>().swap(distinct);
      std::vector<std::uint32_t>().swap(order);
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

// The first eight bytes of s, zero padded, as a big-endian word: words
// order as those bytes do.
std::uint64_t text_prefix(std::string_view s) noexcept {
  unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(b, s.data(), std::min<std::size_t>(8, s.size()));
  std::uint64_t w;
  std::memcpy(&w, b, 8);
  return __builtin_bswap64(w);
}

// The order of one text column: (first bytes, row) pairs sorted, then each
// run of one prefix by its whole texts, ties by row. The same order as the
// texts' ranks give, without a table of the distinct texts, whose size grows
// with them and passed the sorted frame's when most texts differ.
std::vector<std::uint64_t> text_order(const Column& c, std::size_t n, bool ascending) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs(n);
  par_rows(n, [&](std::size_t i) {
    const std::uint64_t p = text_prefix(c.text_at(i));
    pairs[i] = {ascending ? p : ~p, i};
  });
  sort_pairs_by_key(pairs);
  const auto by_text = [&](const std::pair<std::uint64_t, std::uint64_t>& a,
                           const std::pair<std::uint64_t, std::uint64_t>& b) {
    const std::string_view ta = c.text_at(a.second), tb = c.text_at(b.second);
    if (ta != tb) return ascending ? ta < tb : tb < ta;
    return a.second < b.second;
  };
  // Each run is ordered by the block its first pair lies in.
  constexpr std::size_t kRunBlock = 1 << 16;
  const std::size_t nb = (n + kRunBlock - 1) / kRunBlock;
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    std::size_t s = b * kRunBlock;
    const std::size_t stop = std::min(n, s + kRunBlock);
    while (s > 0 && s < stop && pairs[s - 1].first == pairs[s].first) ++s;
    while (s < stop) {
      std::size_t e = s + 1;
      while (e < n && pairs[e].first == pairs[s].first) ++e;
      if (e - s > 1) {
        // A run of one text (the usual run) is in row order already.
        const std::string_view first = c.text_at(pairs[s].second);
        bool one = true;
        for (std::size_t k = s + 1; k < e && one; ++k) one = c.text_at(pairs[k].second) == first;
        if (!one) std::sort(pairs.begin() + std::ptrdiff_t(s), pairs.begin() + std::ptrdiff_t(e), by_text);
      }
      s = e;
    }
  });
  std::vector<std::uint64_t> perm(n);
  par_rows(n, [&](std::size_t i) { perm[i] = pairs[i].second; });
  return perm;
}

FrameData sort_keyed_rows(const FrameData& f, const std::vector<const Column*>& keyed, bool ascending) {
  const std::size_t n = std::size_t(f.nrows);
  if (keyed.size() == 1 && keyed[0]->kind() == ColKind::Text) return take_rows(f, text_order(*keyed[0], n, ascending));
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
  std::vector<std::uint64_t> perm;
  // Keys of texts and flags are ranks below 2^32 (inverted within 32 bits
  // for a descending sort, the same order as the full inversion).
  const bool narrow = keyed.size() == 1 && keyed[0]->kind() != ColKind::Num && n <= (std::size_t(1) << 32);
  if (narrow) {
    // Key and row in one word: sorting the words orders by key, ties by row,
    // at half the memory of pairs; the sorted words become the order in place.
    std::vector<std::uint64_t> words = std::move(keys[0]);
    keys.clear();
    par_rows(n, [&](std::size_t i) { words[i] = ((words[i] & 0xFFFFFFFFULL) << 32) | i; });
    par::parallel_sort(words.begin(), words.end());
    par_rows(n, [&](std::size_t i) { words[i] &= 0xFFFFFFFFULL; });
    perm = std::move(words);
  } else if (keys.size() == 1) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs(n);
    {
      const std::vector<std::uint64_t> k = std::move(keys[0]);
      keys.clear();
      par_rows(n, [&](std::size_t i) { pairs[i] = {k[i], i}; });
    }
    sort_pairs_by_key(pairs);
    perm.resize(n);
    par_rows(n, [&](std::size_t i) { perm[i] = pairs[i].second; });
  } else {
    perm.resize(n);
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
