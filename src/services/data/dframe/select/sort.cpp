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

namespace {

// Each row's rank among the column's distinct texts in byte order, and the
// number of ranks. Each row's code comes from the parallel distinct-text
// kernel; only the distinct texts are sorted, and a code maps to its text's
// rank. Sorting every row's text was most of a text sort's time.
std::vector<std::uint32_t> text_ranks(const Column& c, std::size_t nrows, std::uint32_t& ranks) {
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
  ranks = order.empty() ? 0 : r + 1;
  std::vector<std::uint32_t> ids = std::move(codes.ids);
  const std::size_t have = ids.size();
  ids.resize(nrows);
  par_rows(nrows, [&](std::size_t i) { ids[i] = rank[i < have ? ids[i] : past_end]; });
  return ids;
}

}  // namespace

std::vector<std::uint64_t> column_sort_keys(const Column& c, std::size_t nrows) {
  std::vector<std::uint64_t> keys(nrows);
  switch (c.kind()) {
    case ColKind::Num: par_rows(nrows, [&](std::size_t i) { keys[i] = f64_sort_key(c.num_at(i)); }); break;
    case ColKind::Bool: par_rows(nrows, [&](std::size_t i) { keys[i] = c.bool_at(i) ? 1 : 0; }); break;
    case ColKind::Text: {
      std::uint32_t ranks = 0;
      const std::vector<std::uint32_t> r = text_ranks(c, nrows, ranks);
      par_rows(nrows, [&](std::size_t i) { keys[i] = r[i]; });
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
  // (an empty text may have no bytes at all: memcpy is not given its null)
  if (!s.empty()) std::memcpy(b, s.data(), std::min<std::size_t>(8, s.size()));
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

using Pair = std::pair<std::uint64_t, std::uint64_t>;

// Positions [b, e) of the sorted pairs.
struct Span {
  std::size_t b, e;
};

// One key column of a multi-key sort, each row's key read on demand:
// numbers and flags from the column, texts from their ranks. A descending
// sort inverts every key: the exact reverse of the ascending key order.
class RowKey {
 public:
  RowKey(const Column& c, std::size_t n, bool ascending) : c_(c), flip_(ascending ? 0 : ~std::uint64_t(0)) {
    if (c.kind() == ColKind::Text) rank_ = text_ranks(c, n, ranks_);
  }
  std::uint64_t operator()(std::size_t i) const noexcept {
    switch (c_.kind()) {
      case ColKind::Num: return f64_sort_key(c_.num_at(i)) ^ flip_;
      case ColKind::Bool: return (c_.bool_at(i) ? 1 : 0) ^ flip_;
      case ColKind::Text: return std::uint64_t(rank_[i]) ^ flip_;
    }
    return 0;
  }
  // Keys below `ranks()` after turning, one per distinct value: a counting
  // sort can place them.
  bool dense() const noexcept { return c_.kind() != ColKind::Num; }
  std::uint32_t ranks() const noexcept { return c_.kind() == ColKind::Bool ? 2 : ranks_; }
  std::uint32_t dense_key(std::size_t i) const noexcept {
    const std::uint32_t r = c_.kind() == ColKind::Bool ? (c_.bool_at(i) ? 1 : 0) : rank_[i];
    return flip_ ? ranks() - 1 - r : r;
  }

 private:
  const Column& c_;
  std::uint64_t flip_;
  std::vector<std::uint32_t> rank_;
  std::uint32_t ranks_ = 0;
};

constexpr std::size_t kSpanBlock = std::size_t(1) << 16;

// The runs of two or more equal keys inside each span, in position order.
// Long spans are cut into blocks; a run belongs to the block it starts in.
std::vector<Span> equal_runs(const std::vector<Pair>& pairs, const std::vector<Span>& within) {
  struct Piece {
    std::size_t lo, hi, stop, first;  // block [lo, hi) of the span [first, stop)
  };
  std::vector<Piece> pieces;
  std::vector<std::size_t> task_start{0};
  std::size_t load = 0;
  for (const Span& s : within)
    for (std::size_t lo = s.b; lo < s.e; lo += kSpanBlock) {
      pieces.push_back({lo, std::min(s.e, lo + kSpanBlock), s.e, s.b});
      load += pieces.back().hi - lo;
      if (load >= kSpanBlock) {
        task_start.push_back(pieces.size());
        load = 0;
      }
    }
  if (task_start.back() != pieces.size()) task_start.push_back(pieces.size());
  std::vector<std::vector<Span>> found(task_start.size() - 1);
  par::parallel_for(std::size_t(0), found.size(), [&](std::size_t t) {
    for (std::size_t k = task_start[t]; k < task_start[t + 1]; ++k) {
      const Piece& p = pieces[k];
      std::size_t s = p.lo;
      while (s > p.first && s < p.hi && pairs[s - 1].first == pairs[s].first) ++s;
      while (s < p.hi) {
        std::size_t e = s + 1;
        while (e < p.stop && pairs[e].first == pairs[s].first) ++e;
        if (e - s > 1) found[t].push_back({s, e});
        s = e;
      }
    }
  });
  std::vector<Span> runs;
  for (const auto& v : found) runs.insert(runs.end(), v.begin(), v.end());
  return runs;
}

// A run's pairs by key, keeping their order among equal keys: a radix
// sort over the key bytes that differ within the run, through `spare`.
// Sorting the pairs by comparison mispredicted most of its branches.
void radix_sort_run(Pair* a, std::size_t len, std::vector<Pair>& spare) {
  if (len < 64) {
    std::stable_sort(a, a + len, [](const Pair& p, const Pair& q) { return p.first < q.first; });
    return;
  }
  std::uint32_t count[8][256] = {};
  for (std::size_t i = 0; i < len; ++i) {
    const std::uint64_t k = a[i].first;
    for (int d = 0; d < 8; ++d) ++count[d][(k >> (8 * d)) & 0xFF];
  }
  if (spare.size() < len) spare.resize(len);
  Pair* from = a;
  Pair* to = spare.data();
  for (int d = 0; d < 8; ++d) {
    std::uint32_t* c = count[d];
    // A byte every key shares orders nothing.
    if (c[(a[0].first >> (8 * d)) & 0xFF] == len) continue;
    std::uint32_t at = 0;
    for (int v = 0; v < 256; ++v) {
      const std::uint32_t m = c[v];
      c[v] = at;
      at += m;
    }
    for (std::size_t i = 0; i < len; ++i) to[c[(from[i].first >> (8 * d)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::copy(from, from + len, a);
}

// Each run's pairs by key, ties by row (the pairs of a run come in row
// order). Runs are sorted side by side; one too long for that is sorted on
// the whole pool by itself.
void sort_runs(std::vector<Pair>& pairs, const std::vector<Span>& runs) {
  constexpr std::size_t kLong = std::size_t(1) << 17;
  std::vector<std::size_t> small;
  small.reserve(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Span s = runs[r];
    if (s.e - s.b > kLong)
      par::parallel_sort(pairs.begin() + std::ptrdiff_t(s.b), pairs.begin() + std::ptrdiff_t(s.e));
    else
      small.push_back(r);
  }
  par::parallel_for(tbb::blocked_range<std::size_t>(0, small.size(), 1), [&](const tbb::blocked_range<std::size_t>& rr) {
    std::vector<Pair> spare;
    for (std::size_t k = rr.begin(); k < rr.end(); ++k) {
      const Span s = runs[small[k]];
      radix_sort_run(pairs.data() + s.b, s.e - s.b, spare);
    }
  });
}

// Stable counting sort of the rows by the first key's dense ranks, each row
// entering with its second key: (second key, row) pairs grouped by first
// key, rows in order within a group. Fills `runs` with the groups of two or
// more rows.
std::vector<Pair> count_by_first(const RowKey& first, const RowKey& second, std::size_t n, std::vector<Span>& runs) {
  const std::size_t d = first.ranks();
  // Blocks of rows counted side by side, their counts held to n / 2.
  const std::size_t nb = std::clamp<std::size_t>(std::min(n / kSpanBlock, n / (2 * std::max<std::size_t>(d, 1))), 1, 64);
  const std::size_t len = (n + nb - 1) / nb;
  std::vector<std::uint64_t> at(nb * d, 0);  // block b's rows of rank r: count, then place
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    std::uint64_t* h = at.data() + b * d;
    for (std::size_t i = b * len, e = std::min(n, i + len); i < e; ++i) ++h[first.dense_key(i)];
  });
  std::vector<std::uint64_t> bucket(d + 1, 0);
  for (std::size_t r = 0; r < d; ++r) {
    std::uint64_t p = bucket[r];
    for (std::size_t b = 0; b < nb; ++b) {
      const std::uint64_t c = at[b * d + r];
      at[b * d + r] = p;
      p += c;
    }
    bucket[r + 1] = p;
  }
  std::vector<Pair> pairs(n);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    std::uint64_t* place = at.data() + b * d;
    for (std::size_t i = b * len, e = std::min(n, i + len); i < e; ++i) pairs[place[first.dense_key(i)]++] = {second(i), i};
  });
  runs.clear();
  for (std::size_t r = 0; r < d; ++r)
    if (bucket[r + 1] - bucket[r] > 1) runs.push_back({bucket[r], bucket[r + 1]});
  return pairs;
}

// Lexicographic order over two or more key columns, ties by row. The first
// key orders all rows (a counting sort when it has few distinct values);
// each later key then orders only the runs the keys before it left equal.
std::vector<std::uint64_t> multi_key_order(const std::vector<const Column*>& keyed, std::size_t n, bool ascending) {
  std::vector<RowKey> keys;
  keys.reserve(keyed.size());
  for (const Column* c : keyed) keys.emplace_back(*c, n, ascending);
  std::vector<Pair> pairs;
  std::vector<Span> runs;
  std::size_t next = 1;  // the key the runs are ordered by next
  if (keys[0].dense() && std::size_t(keys[0].ranks()) * 16 <= n) {
    pairs = count_by_first(keys[0], keys[1], n, runs);
  } else {
    pairs.resize(n);
    par_rows(n, [&](std::size_t i) { pairs[i] = {keys[0](i), i}; });
    sort_pairs_by_key(pairs);
    runs = equal_runs(pairs, {Span{0, n}});
    next = 0;
  }
  for (std::size_t j = next == 0 ? 1 : next; j < keys.size() && !runs.empty(); ++j) {
    if (!(j == 1 && next == 1)) {
      // The pairs of the runs take this key in place of the last one.
      const RowKey& k = keys[j];
      par::parallel_for(tbb::blocked_range<std::size_t>(0, runs.size(), 1), [&](const tbb::blocked_range<std::size_t>& rr) {
        for (std::size_t r = rr.begin(); r < rr.end(); ++r)
          for (std::size_t p = runs[r].b; p < runs[r].e; ++p) pairs[p].first = k(pairs[p].second);
      });
    }
    sort_runs(pairs, runs);
    if (j + 1 < keys.size()) runs = equal_runs(pairs, runs);
  }
  std::vector<std::uint64_t> perm(n);
  par_rows(n, [&](std::size_t i) { perm[i] = pairs[i].second; });
  return perm;
}

FrameData sort_keyed_rows(const FrameData& f, const std::vector<const Column*>& keyed, bool ascending) {
  const std::size_t n = std::size_t(f.nrows);
  if (keyed.size() == 1 && keyed[0]->kind() == ColKind::Text) return take_rows(f, text_order(*keyed[0], n, ascending));
  if (keyed.size() >= 2) return take_rows(f, multi_key_order(keyed, n, ascending));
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
    // No key column: every row ties, and ties keep row order.
    perm.resize(n);
    par_rows(n, [&](std::size_t i) { perm[i] = i; });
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
