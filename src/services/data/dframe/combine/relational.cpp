#include "services/data/dframe/combine/relational.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/hash_slots.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// No match: a position past every column's end, which column_take reads as
// the kind's missing value.
constexpr std::uint64_t kNone = ~std::uint64_t(0);

bool keys_equal(const std::vector<const Column*>& a, std::size_t i, const std::vector<const Column*>& b,
                std::size_t j) noexcept {
  for (std::size_t k = 0; k < a.size(); ++k) {
    const Column& x = *a[k];
    const Column& y = *b[k];
    if (x.kind() != y.kind()) return false;
    switch (x.kind()) {
      case ColKind::Num: {
        const double u = x.num_at(i), v = y.num_at(j);
        if (std::memcmp(&u, &v, 8) != 0) return false;
        break;
      }
      case ColKind::Text:
        if (x.text_at(i) != y.text_at(j)) return false;
        break;
      case ColKind::Bool:
        if (x.bool_at(i) != y.bool_at(j)) return false;
        break;
    }
  }
  return true;
}

// Right rows by key hash. Rows sharing a hash are one run of `rows`, in row
// order; an open-addressing table over the hash's high bits finds the run.
// Built once, then probed from many threads without locks.
class JoinIndex {
 public:
  JoinIndex(const std::vector<const Column*>& keys, std::size_t n) : rows_(n) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> hr(n);
    par::parallel_for(std::size_t(0), n, [&](std::size_t j) { hr[j] = {mix(row_hash(keys, j)), j}; });
    // Pairs are distinct, so any sort gives (hash, row) order.
    par::parallel_sort(hr.begin(), hr.end());
    for (std::size_t j = 0; j < n; ++j) {
      rows_[j] = hr[j].second;
      if (j == 0 || hr[j].first != hr[j - 1].first) {
        hashes_.push_back(hr[j].first);
        starts_.push_back(j);
      }
    }
    starts_.push_back(n);
    slots_.reset(hashes_.size());
    for (std::size_t k = 0; k < hashes_.size(); ++k) slots_.place(hashes_[k], std::uint32_t(k));
  }

  // The right rows whose key hash is h's, as [first, last).
  std::pair<const std::uint64_t*, const std::uint64_t*> find(std::uint64_t h) const noexcept {
    h = mix(h);
    const std::int64_t k = slots_.entry(slots_.probe(h, [&](std::size_t e) { return hashes_[e] == h; }));
    if (k < 0) return {nullptr, nullptr};
    return {rows_.data() + starts_[std::size_t(k)], rows_.data() + starts_[std::size_t(k) + 1]};
  }

 private:
  // Whole floats leave the low bits of row_hash at zero; this spreads them.
  static std::uint64_t mix(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
  }

  std::vector<std::uint64_t> rows_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::size_t> starts_;
  HashSlots slots_;
};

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
  const JoinIndex index(rk, nr);
  const auto is_key = [&](const std::string& n) { return std::find(keys.begin(), keys.end(), n) != keys.end(); };
  std::vector<std::string> lnon, rnon;
  for (const std::string& n : l.names)
    if (!is_key(n)) lnon.push_back(n);
  for (const std::string& n : r.names)
    if (!is_key(n)) rnon.push_back(n);
  // Blocks of left rows are probed on the pool, each into its own pairs, then
  // joined in block order: left row order, and right row order within a row.
  constexpr std::size_t kProbeBlock = std::size_t(1) << 15;
  const std::size_t nb = (nl + kProbeBlock - 1) / kProbeBlock;
  std::vector<std::vector<std::uint64_t>> blp(nb), brp(nb);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    const std::size_t lo = b * kProbeBlock, hi = std::min(nl, lo + kProbeBlock);
    auto& bl = blp[b];
    auto& br = brp[b];
    bl.reserve(hi - lo);
    br.reserve(hi - lo);
    for (std::size_t i = lo; i < hi; ++i) {
      bool matched = false;
      const auto [first, last] = index.find(row_hash(lk, i));
      for (const std::uint64_t* j = first; j != last; ++j)
        if (keys_equal(lk, i, rk, std::size_t(*j))) {
          bl.push_back(i);
          br.push_back(*j);
          matched = true;
        }
      if (!matched && left) {
        bl.push_back(i);
        br.push_back(kNone);
      }
    }
  });
  std::vector<std::size_t> at(nb + 1, 0);
  for (std::size_t b = 0; b < nb; ++b) at[b + 1] = at[b] + blp[b].size();
  std::vector<std::uint64_t> lp(at[nb]), rp(at[nb]);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    std::copy(blp[b].begin(), blp[b].end(), lp.begin() + std::ptrdiff_t(at[b]));
    std::copy(brp[b].begin(), brp[b].end(), rp.begin() + std::ptrdiff_t(at[b]));
  });
  std::vector<std::string> names;
  std::vector<Column> cols;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    names.push_back(keys[k]);
    cols.push_back(column_take(*lk[k], lp));
  }
  for (const std::string& n : lnon) {
    names.push_back(n);
    cols.push_back(column_take(l.columns.at(n), lp));
  }
  for (const std::string& n : rnon) {
    const bool clash = std::find(lnon.begin(), lnon.end(), n) != lnon.end();
    names.push_back(clash ? "right_" + n : n);
    cols.push_back(column_take(r.columns.at(n), rp));
  }
  FrameData out;
  out.nrows = lp.size();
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
