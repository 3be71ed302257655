#include "services/data/dframe/select/sort.hpp"

#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korv::data {

namespace {

constexpr std::uint64_t kMissing = ~std::uint64_t(0);

template <class F>
void par_rows(std::size_t n, F&& f) {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 2048), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
  });
}

}  // namespace

std::uint64_t f64_sort_key(double x) noexcept {
  if (std::isnan(x)) return kMissing;
  std::uint64_t b;
  std::memcpy(&b, &x, 8);
  // Below kMissing for every number, +inf included.
  return (b >> 63) ? ~b : (b | 0x8000000000000000ULL);
}

std::vector<std::uint64_t> column_sort_keys(const Column& c, std::size_t nrows) {
  std::vector<std::uint64_t> keys(nrows);
  switch (c.kind()) {
    case ColKind::Num: par_rows(nrows, [&](std::size_t i) { keys[i] = f64_sort_key(c.num_at(i)); }); break;
    case ColKind::Bool: par_rows(nrows, [&](std::size_t i) { keys[i] = c.bool_at(i) ? 1 : 0; }); break;
    case ColKind::Text: {
      std::vector<std::string_view> distinct(nrows);
      for (std::size_t i = 0; i < nrows; ++i) distinct[i] = c.text_at(i);
      tbb::parallel_sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      // The rank is found by binary search over the sorted distinct texts.
      par_rows(nrows, [&](std::size_t i) {
        keys[i] = std::uint64_t(std::lower_bound(distinct.begin(), distinct.end(), c.text_at(i)) - distinct.begin());
      });
      break;
    }
  }
  return keys;
}

void sort_pairs_by_key(std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs) {
  tbb::parallel_sort(pairs.begin(), pairs.end());
}

FrameData sort_rows(const FrameData& f, const std::vector<std::string>& cols, bool ascending) {
  std::vector<const Column*> keyed;
  keyed.reserve(cols.size());
  for (const std::string& n : cols) keyed.push_back(&column_by_name(f, n));
  const std::size_t n = std::size_t(f.nrows);
  std::vector<std::vector<std::uint64_t>> keys;
  keys.reserve(keyed.size());
  for (const Column* c : keyed) {
    keys.push_back(column_sort_keys(*c, n));
    if (!ascending) {
      // Reverse the order of present values; missing numbers stay last.
      const bool num = c->kind() == ColKind::Num;
      auto& k = keys.back();
      par_rows(n, [&](std::size_t i) {
        if (!(num && k[i] == kMissing)) k[i] = (kMissing - 1) - k[i];
      });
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
    for (std::size_t i = 0; i < n; ++i) perm[i] = i;
    tbb::parallel_sort(perm.begin(), perm.end(), [&](std::uint64_t a, std::uint64_t b) {
      for (const auto& k : keys)
        if (k[a] != k[b]) return k[a] < k[b];
      return a < b;
    });
  }
  return take_rows(f, perm);
}

}  // namespace korv::data
