#include "services/data/dframe/combine/relational.hpp"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/errors.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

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

// Values at the given positions; kNone gives the kind's missing value.
Column gather_or_fill(const Column& c, const std::vector<std::uint64_t>& pos) {
  // Past the column's end reads as missing, which is also the fill value.
  return column_take(c, pos);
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
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> index;
  index.reserve(std::min<std::size_t>(nr, std::size_t(1) << 24));
  for (std::size_t j = 0; j < nr; ++j) index[row_hash(rk, j)].push_back(j);
  const auto is_key = [&](const std::string& n) { return std::find(keys.begin(), keys.end(), n) != keys.end(); };
  std::vector<std::string> lnon, rnon;
  for (const std::string& n : l.names)
    if (!is_key(n)) lnon.push_back(n);
  for (const std::string& n : r.names)
    if (!is_key(n)) rnon.push_back(n);
  std::vector<std::uint64_t> lp, rp;
  lp.reserve(nl);
  rp.reserve(nl);
  for (std::size_t i = 0; i < nl; ++i) {
    bool matched = false;
    auto it = index.find(row_hash(lk, i));
    if (it != index.end())
      for (const std::uint64_t j : it->second)
        if (keys_equal(lk, i, rk, j)) {
          lp.push_back(i);
          rp.push_back(j);
          matched = true;
        }
    if (!matched && left) {
      lp.push_back(i);
      rp.push_back(kNone);
    }
  }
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
    cols.push_back(gather_or_fill(r.columns.at(n), rp));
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
    cols.push_back(gather_or_fill(r.columns.at(nme), match));
  }
  FrameData out;
  out.nrows = l.nrows;
  store(out, std::move(names), std::move(cols));
  return out;
}

}  // namespace korv::data
