#include "services/data/dframe/combine/relational.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "platform/alloc/alloc.hpp"
#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// No match: a position past every column's end, which column_take reads as
// the kind's missing value.
constexpr std::uint64_t kNone = ~std::uint64_t(0);

bool keys_equal(const std::vector<const Column*>& a, std::size_t i, const std::vector<const Column*>& b,
                std::size_t j) noexcept {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!key_cells_equal(*a[k], i, *b[k], j)) return false;
  return true;
}

// Whole floats leave the low bits of row_hash at zero; this spreads them. It
// is a bijection, as row_hash is over one number or flag column: there equal
// hashes mean equal keys.
std::uint64_t mix(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

struct Entry {
  std::uint64_t h, row;
};

struct Pair {
  std::uint64_t l, r;
};

// Rows of a frame cut into partitions by the top bits of their key hashes,
// each partition's rows of a block of rows in ascending order: a
// partition's hash table then stays in cache while it is built and probed.
// The right side lies partition by partition, each partition's rows in one
// run, for its table; the left side block by block, so that cutting a block
// and reading it back in row order stay within the block's own memory.
class Partitioned {
 public:
  static constexpr std::size_t kBlock = std::size_t(1) << 16;

  Partitioned(const std::vector<const Column*>& keys, std::size_t n, unsigned bits, bool by_block)
      : keys_(keys), one_num_(keys.size() == 1 && keys[0]->kind() == ColKind::Num ? &keys[0]->nums() : nullptr),
        bits_(bits), parts_(std::size_t(1) << bits),
        nb_(std::max<std::size_t>(1, (n + kBlock - 1) / kBlock)), at_(nb_ * parts_), count_(nb_ * parts_, 0) {
    // Left unwritten until the cut writes every entry, on the pool: filling
    // them first would fault the pages in on one thread.
    entries_.reset(new Entry[n]);
    alloc::advise_huge(entries_.get(), n * sizeof(Entry));
    if (by_block) {
      part_of_.reset(new std::uint16_t[n]);
      // A block's rows fill the block's own places: each block is counted
      // and cut in one go, its hashes kept between the two.
      par::parallel_for(std::size_t(0), nb_, [&](std::size_t b) {
        const std::size_t lo = b * kBlock, hi = std::min(n, lo + kBlock);
        std::vector<std::uint64_t> hs(hi - lo);
        std::size_t* c = count_.data() + b * parts_;
        for (std::size_t i = lo; i < hi; ++i) ++c[part(hs[i - lo] = hash(i))];
        std::vector<std::size_t> pos(parts_);
        std::size_t run = lo;
        for (std::size_t p = 0; p < parts_; ++p) {
          at_[b * parts_ + p] = pos[p] = run;
          run += c[p];
        }
        for (std::size_t i = lo; i < hi; ++i) {
          const std::uint64_t h = hs[i - lo];
          const std::size_t p = part(h);
          entries_[pos[p]++] = {h, i};
          part_of_[i] = std::uint16_t(p);
        }
      });
      return;
    }
    // The hashes are computed again where they are needed rather than kept:
    // that costs less than writing and reading them back.
    par::parallel_for(std::size_t(0), nb_, [&](std::size_t b) {
      std::size_t* c = count_.data() + b * parts_;
      for (std::size_t i = b * kBlock, e = std::min(n, i + kBlock); i < e; ++i) ++c[part(hash(i))];
    });
    // Partition-major offsets: each partition's rows in one run, block by block.
    std::size_t run = 0;
    for (std::size_t p = 0; p < parts_; ++p)
      for (std::size_t b = 0; b < nb_; ++b) {
        at_[b * parts_ + p] = run;
        run += count_[b * parts_ + p];
      }
    par::parallel_for(std::size_t(0), nb_, [&](std::size_t b) {
      std::vector<std::size_t> pos(at_.begin() + std::ptrdiff_t(b * parts_),
                                   at_.begin() + std::ptrdiff_t((b + 1) * parts_));
      for (std::size_t i = b * kBlock, e = std::min(n, i + kBlock); i < e; ++i) {
        const std::uint64_t h = hash(i);
        entries_[pos[part(h)]++] = {h, i};
      }
    });
  }

  std::size_t parts() const noexcept { return parts_; }
  std::size_t blocks() const noexcept { return nb_; }
  std::size_t part(std::uint64_t h) const noexcept { return bits_ ? std::size_t(h >> (64 - bits_)) : 0; }
  std::uint64_t hash(std::size_t row) const noexcept {
    if (one_num_) {
      // row_hash of one number column, inline: the key's bits times its constant.
      const double d = row < one_num_->size() ? (*one_num_)[row] : __builtin_nan("");
      return mix(num_key_bits(d) * 0x517cc1b727220a95ULL);
    }
    return mix(row_hash(keys_, row));
  }
  // Block b's rows of partition p, as [at, block_end).
  std::size_t at(std::size_t b, std::size_t p) const noexcept { return at_[b * parts_ + p]; }
  std::size_t block_end(std::size_t b, std::size_t p) const noexcept {
    return at_[b * parts_ + p] + count_[b * parts_ + p];
  }
  // Partition p's rows as one run, on the side cut partition by partition.
  std::size_t part_begin(std::size_t p) const noexcept { return at(0, p); }
  std::size_t part_end(std::size_t p) const noexcept { return block_end(nb_ - 1, p); }
  // The partition of a row, on the side cut block by block.
  std::size_t part_of(std::size_t row) const noexcept { return part_of_[row]; }
  const Entry* entries() const noexcept { return entries_.get(); }

 private:
  const std::vector<const Column*>& keys_;
  const std::vector<double>* one_num_;
  unsigned bits_;
  std::size_t parts_, nb_;
  std::unique_ptr<Entry[]> entries_;
  std::unique_ptr<std::uint16_t[]> part_of_;  // below 1 << 16: at most 10 bits are cut
  std::vector<std::size_t> at_, count_;
};

// body(p, matches) for every partition p, side by side, where
// matches(left entry, f) calls f(right row) for the right rows of
// partition p whose key equals the left row's, in ascending order, until f
// returns false.
template <class Body>
void probe_partitions(const Partitioned& R, const std::vector<const Column*>& lk,
                      const std::vector<const Column*>& rk, const Body& body) {
  // One key column of numbers or flags on both sides: the hash decides.
  const bool by_hash = lk.size() == 1 && lk[0]->kind() == rk[0]->kind() && lk[0]->kind() != ColKind::Text;
  par::parallel_for(std::size_t(0), R.parts(), [&](std::size_t p) {
    const Entry* re = R.entries() + R.part_begin(p);
    const std::size_t m = R.part_end(p) - R.part_begin(p);
    std::size_t cap = 1;
    while (cap < m) cap *= 2;
    const std::uint64_t mask = cap - 1;
    // Chains through head/next, each in ascending right row order; entry
    // numbers + 1 in 32 bits unless the partition is too large for them.
    const auto run = [&](auto width) {
      using Ix = decltype(width);
      std::vector<Ix> head(cap, 0), next(m);
      for (std::size_t e = m; e-- > 0;) {
        Ix& hd = head[re[e].h & mask];
        next[e] = hd;
        hd = Ix(e + 1);
      }
      body(p, [&](const Entry& le, auto&& f) {
        for (Ix e = head[le.h & mask]; e; e = next[e - 1]) {
          const Entry& r = re[e - 1];
          if (r.h == le.h && (by_hash || keys_equal(lk, std::size_t(le.row), rk, std::size_t(r.row))) && !f(r.row))
            return;
        }
      });
    };
    if (m < 0xFFFFFFFFu) run(std::uint32_t{});
    else run(std::uint64_t{});
  });
}

// The pairs when a left row may meet several right rows: each partition's
// pairs in a list of its own, then put back in left row order.
void several_pairs(const Partitioned& R, const Partitioned& L, const std::vector<const Column*>& lk,
                   std::size_t nl, const std::vector<const Column*>& rk, bool left, std::vector<std::uint64_t>& lp,
                   std::vector<std::uint64_t>& rp) {
  const std::size_t P = R.parts(), LB = L.blocks();
  // Each partition's pairs, and how many it had when each left block began.
  std::vector<std::vector<Pair>> out(P);
  std::vector<std::size_t> out_at(LB * P);
  probe_partitions(R, lk, rk, [&](std::size_t p, const auto& matches) {
    auto& o = out[p];
    std::size_t rows = 0;
    for (std::size_t b = 0; b < LB; ++b) rows += L.block_end(b, p) - L.at(b, p);
    o.reserve(rows);
    for (std::size_t b = 0; b < LB; ++b) {
      out_at[b * P + p] = o.size();
      for (std::size_t k = L.at(b, p), ke = L.block_end(b, p); k < ke; ++k) {
        const Entry le = L.entries()[k];
        const std::size_t before = o.size();
        matches(le, [&](std::uint64_t r) {
          o.push_back({le.row, r});
          return true;
        });
        if (left && o.size() == before) o.push_back({le.row, kNone});
      }
    }
  });
  // Back to left row order: block by block, each row takes its pairs from
  // the front of its partition's list.
  std::vector<std::size_t> start(LB + 1, 0);
  for (std::size_t b = 0; b < LB; ++b) {
    std::size_t s = 0;
    for (std::size_t p = 0; p < P; ++p) s += out_at[b * P + p];
    start[b] = s;
  }
  std::size_t total = 0;
  for (const auto& o : out) total += o.size();
  start[LB] = total;
  lp.resize(total);
  rp.resize(total);
  par::parallel_for(std::size_t(0), LB, [&](std::size_t b) {
    std::vector<std::size_t> cur(out_at.begin() + std::ptrdiff_t(b * P), out_at.begin() + std::ptrdiff_t((b + 1) * P));
    std::size_t w = start[b];
    for (std::size_t i = b * Partitioned::kBlock, e = std::min(nl, i + Partitioned::kBlock); i < e; ++i) {
      const std::size_t p = L.part_of(i);
      const auto& o = out[p];
      for (std::size_t& c = cur[p]; c < o.size() && o[c].l == i; ++c, ++w) {
        lp[w] = o[c].l;
        rp[w] = o[c].r;
      }
    }
  });
}

// The pairs of an equality join in left row order, right rows ascending
// within a left row; (l, kNone) for a left row without partner when `left`.
// When every left row has exactly one pair, lp would be 0..nl-1: it is left
// empty and the answer is true.
bool join_pairs(const std::vector<const Column*>& lk, std::size_t nl, const std::vector<const Column*>& rk,
                std::size_t nr, bool left, std::vector<std::uint64_t>& lp, std::vector<std::uint64_t>& rp) {
  // About 8192 right rows a partition; at most 1024 partitions, so the cut
  // writes to few enough places at once.
  unsigned bits = 0;
  while (bits < 10 && (nr >> bits) > 8192) ++bits;
  const Partitioned R(rk, nr, bits, false);
  const Partitioned L(lk, nl, bits, true);
  const std::size_t LB = L.blocks();
  // Most joins meet one right row a left row at most (a key table): then
  // each left entry's partner is written beside it, and a pass in row order
  // reads them back, with no lists of pairs. The first left row that meets
  // two turns the join to the lists.
  std::unique_ptr<std::uint64_t[]> got(new std::uint64_t[nl]);
  std::atomic<bool> several{false};
  std::atomic<std::size_t> unmatched{0};
  probe_partitions(R, lk, rk, [&](std::size_t p, const auto& matches) {
    std::size_t none = 0;
    for (std::size_t b = 0; b < LB; ++b) {
      if (several.load(std::memory_order_relaxed)) return;
      for (std::size_t k = L.at(b, p), ke = L.block_end(b, p); k < ke; ++k) {
        std::uint64_t partner = kNone;
        bool twice = false;
        matches(L.entries()[k], [&](std::uint64_t r) {
          twice = partner != kNone;
          partner = r;
          return !twice;
        });
        if (twice) {
          several.store(true, std::memory_order_relaxed);
          return;
        }
        got[k] = partner;
        none += partner == kNone;
      }
    }
    unmatched.fetch_add(none, std::memory_order_relaxed);
  });
  if (several.load()) {
    several_pairs(R, L, lk, nl, rk, left, lp, rp);
    return false;
  }
  // Back in row order, block by block; an inner join drops the rows
  // without partner (a left join keeps them as (row, kNone): one pair each).
  const bool drop = !left && unmatched.load() != 0;
  std::vector<std::size_t> kept(LB + 1, 0);
  rp.resize(nl);
  par::parallel_for(std::size_t(0), LB, [&](std::size_t b) {
    std::vector<std::size_t> cur(L.parts());
    for (std::size_t p = 0; p < cur.size(); ++p) cur[p] = L.at(b, p);
    std::size_t c = 0;
    for (std::size_t i = b * Partitioned::kBlock, ie = std::min(nl, i + Partitioned::kBlock); i < ie; ++i) {
      const std::uint64_t r = got[cur[L.part_of(i)]++];
      rp[i] = r;
      c += r != kNone;
    }
    kept[b + 1] = c;
  });
  if (!drop) {
    lp.clear();
    return true;
  }
  for (std::size_t b = 0; b < LB; ++b) kept[b + 1] += kept[b];
  std::vector<std::uint64_t> partners(kept[LB]);
  lp.resize(kept[LB]);
  par::parallel_for(std::size_t(0), LB, [&](std::size_t b) {
    std::size_t w = kept[b];
    for (std::size_t i = b * Partitioned::kBlock, ie = std::min(nl, i + Partitioned::kBlock); i < ie; ++i)
      if (rp[i] != kNone) {
        lp[w] = i;
        partners[w++] = rp[i];
      }
  });
  rp = std::move(partners);
  return false;
}

// Output names made unique so that a prefixed right column never hides a
// left one of the same name.
void store(FrameData& out, std::vector<std::string> names, std::vector<Column> cols) {
  names = unique_names(std::move(names));
  for (std::size_t j = 0; j < names.size(); ++j) out.columns.insert_or_assign(names[j], std::move(cols[j]));
  out.names = std::move(names);
}

}  // namespace

FrameData join_frames(const FrameData& l, const FrameData& r, const std::vector<std::string>& keys, std::string_view how) {
  if (how != "inner" && how != "left")
    throw ValueError("merge: unknown how '" + std::string(how) + "'; expected 'inner' or 'left'");
  const bool left = how == "left";
  std::vector<const Column*> lk, rk;
  for (const std::string& k : keys) lk.push_back(&column_by_name(l, k));
  for (const std::string& k : keys) rk.push_back(&column_by_name(r, k));
  const std::size_t nl = std::size_t(l.nrows), nr = std::size_t(r.nrows);
  const auto is_key = [&](const std::string& n) { return std::find(keys.begin(), keys.end(), n) != keys.end(); };
  std::vector<std::string> lnon, rnon;
  for (const std::string& n : l.names)
    if (!is_key(n)) lnon.push_back(n);
  for (const std::string& n : r.names)
    if (!is_key(n)) rnon.push_back(n);
  std::vector<std::uint64_t> lp, rp;
  const bool every_left_once = join_pairs(lk, nl, rk, nr, left, lp, rp);
  // Every left row once, in order: a left column of the frame's length is
  // the output column as it is, shared; another is gathered row by row.
  const auto left_column = [&](const Column& c) {
    if (!every_left_once) return column_take(c, lp);
    if (c.size() == nl) return c;
    if (lp.size() != nl) {
      lp.resize(nl);
      for (std::size_t i = 0; i < nl; ++i) lp[i] = i;
    }
    return column_take(c, lp);
  };
  std::vector<std::string> names;
  std::vector<Column> cols;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    names.push_back(keys[k]);
    cols.push_back(left_column(*lk[k]));
  }
  for (const std::string& n : lnon) {
    names.push_back(n);
    cols.push_back(left_column(l.columns.at(n)));
  }
  for (const std::string& n : rnon) {
    const bool clash = std::find(lnon.begin(), lnon.end(), n) != lnon.end();
    names.push_back(clash ? "right_" + n : n);
    cols.push_back(column_take(r.columns.at(n), rp));
  }
  FrameData out;
  out.nrows = rp.size();
  store(out, std::move(names), std::move(cols));
  return out;
}

FrameData asof_join_frames(const FrameData& l, const FrameData& r, const std::string& left_on,
                           const std::optional<std::string>& right_on, std::string_view direction) {
  enum { Backward, Forward, Nearest } dir;
  if (direction == "backward") dir = Backward;
  else if (direction == "forward") dir = Forward;
  else if (direction == "nearest") dir = Nearest;
  else
    throw ValueError("join_asof: unknown direction '" + std::string(direction) +
                     "'; expected 'backward', 'forward' or 'nearest'");
  const std::string rkey = right_on ? *right_on : left_on;
  const std::vector<double> L = column_as_f64(column_by_name(l, left_on));
  const std::vector<double> R = column_as_f64(column_by_name(r, rkey));
  const std::size_t n = std::min<std::size_t>(R.size(), std::size_t(r.nrows));
  for (std::size_t i = 1; i < n; ++i)
    if (R[i - 1] > R[i]) throw ValueError("join_asof: other's '" + rkey + "' column must be sorted ascending");
  const std::size_t nl = std::size_t(l.nrows);
  std::vector<std::uint64_t> match(nl, kNone);
  for (std::size_t i = 0; i < nl; ++i) {
    const double x = i < L.size() ? L[i] : std::nan("");
    std::size_t m = 0;
    if (n) {
      std::size_t base = 0, size = n;
      while (size > 1) {
        const std::size_t half = size / 2;
        if (x >= R[base + half]) base += half;
        size -= half;
      }
      m = x >= R[base] ? base + 1 : base;
    }
    switch (dir) {
      case Forward:
        if (m > 0 && R[m - 1] == x) match[i] = m - 1;
        else if (m < n) match[i] = m;
        break;
      case Nearest:
        if (m == 0) {
          if (n > 0) match[i] = 0;
        } else if (m == n) {
          match[i] = n - 1;
        } else {
          const double up = std::fabs(R[m] - x), down = std::fabs(R[m - 1] - x);
          match[i] = (up < down || std::isnan(up) || std::isnan(down)) ? m : m - 1;
        }
        break;
      case Backward:
        if (m > 0) match[i] = m - 1;
        break;
    }
  }
  std::vector<std::string> names = l.names;
  std::vector<Column> cols;
  for (const std::string& nme : l.names) cols.push_back(l.columns.at(nme));
  for (const std::string& nme : r.names) {
    if (nme == rkey) continue;
    const bool clash = l.columns.count(nme) != 0;
    names.push_back(clash ? "right_" + nme : nme);
    cols.push_back(column_take(r.columns.at(nme), match));
  }
  FrameData out;
  out.nrows = l.nrows;
  store(out, std::move(names), std::move(cols));
  return out;
}

}  // namespace korv::data
