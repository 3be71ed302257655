#include "services/plot/statistical/common/linkage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

namespace {

// The distances with every coordinate taken in units of 2^unit; whether
// all came out finite.
bool distances_in(std::vector<double>& d, std::span<const std::vector<double>> rows, std::size_t n, int unit) {
  bool unknown = false, finite = true;
  double widest = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const auto& a = rows[i];
      const auto& b = rows[j];
      const std::size_t m = std::min(a.size(), b.size());
      double s = 0.0;
      std::size_t both = 0;
      for (std::size_t c = 0; c < m; ++c) {
        if (is_missing(a[c]) || is_missing(b[c])) continue;
        const double g = std::ldexp(a[c], -unit) - std::ldexp(b[c], -unit);
        s += g * g;
        ++both;
      }
      // Coordinates missing in either row are left out and the sum scaled up
      // to the full count, so gaps do not pull rows together.
      if (both < m && both > 0) s = s * static_cast<double>(m) / static_cast<double>(both);
      double dist = std::sqrt(s);
      if (both == 0 && m > 0) {
        dist = std::numeric_limits<double>::quiet_NaN();
        unknown = true;
      } else {
        widest = std::max(widest, dist);
        finite = finite && std::isfinite(dist);
      }
      d[i * n + j] = d[j * n + i] = dist;
    }
  // Rows with no coordinate in common join last.
  if (unknown)
    for (double& v : d)
      if (std::isnan(v)) v = widest;
  return finite;
}

}  // namespace

std::vector<double> row_distances(std::span<const std::vector<double>> rows, std::size_t n) {
  n = std::min(n, rows.size());
  std::vector<double> d(n * n, 0.0);
  if (distances_in(d, rows, n, 0)) return d;
  // Rows near +-1e308 apart pass the largest double: every distance is
  // taken in one unit of a power of two that holds them.
  double top = 0.0;
  std::size_t m = 1;
  for (std::size_t i = 0; i < n; ++i) {
    m = std::max(m, rows[i].size());
    for (double v : rows[i])
      if (is_present(v)) top = std::max(top, std::fabs(v));
  }
  distances_in(d, rows, n, std::ilogb(top) + 2 + std::ilogb(static_cast<double>(m)));
  return d;
}

std::vector<LinkageMerge> average_linkage_exhaustive(std::span<const double> d, std::size_t n) {
  std::vector<LinkageMerge> merges;
  if (n < 2 || d.size() < n * n) return merges;
  std::vector<std::vector<std::size_t>> members(n);
  for (std::size_t i = 0; i < n; ++i) members[i] = {i};
  std::vector<std::size_t> active(n);
  for (std::size_t i = 0; i < n; ++i) active[i] = i;
  merges.reserve(n - 1);
  while (active.size() > 1) {
    std::size_t ba = 0, bb = 1;
    double best = std::numeric_limits<double>::infinity();
    bool have = false;
    for (std::size_t a = 0; a < active.size(); ++a)
      for (std::size_t b = a + 1; b < active.size(); ++b) {
        const auto& ma = members[active[a]];
        const auto& mb = members[active[b]];
        double s = 0.0;
        for (std::size_t p : ma)
          for (std::size_t q : mb) s += d[p * n + q];
        const double link = s / (static_cast<double>(ma.size()) * static_cast<double>(mb.size()));
        if (!have || link < best) {
          best = link;
          ba = a;
          bb = b;
          have = true;
        }
      }
    const std::size_t id = members.size();
    std::vector<std::size_t> joined = members[active[ba]];
    joined.insert(joined.end(), members[active[bb]].begin(), members[active[bb]].end());
    members.push_back(std::move(joined));
    merges.push_back({active[ba], active[bb], best});
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(bb));
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(ba));
    active.push_back(id);
  }
  return merges;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

// Per pair of active clusters: the sum of its distances, formed by adding the
// sums of the clusters it was merged from, and what is known of its terms.
enum : std::uint8_t {
  HAS_NAN = 1,     // the linkage is not a number
  HAS_INF = 2,     // the linkage is infinite
  INTEGRAL = 4,    // whole terms, sum at most 2^53: every order of adding is exact
};

struct Bounds {
  double lo, hi;
  bool exact;
};

class Linkage {
 public:
  Linkage(std::span<const double> d, std::size_t n)
      : d_(d), n_(n), sum_(n * n), flags_(n * n), id_(n), size_(n, 1), head_(n), tail_(n),
        next_(n, kNone), lo_(n, kInf), hi_(n, kInf), arg_lo_(n, kNone), arg_hi_(n, kNone), stale_(n, 0) {
    for (std::size_t i = 0; i < n; ++i) {
      id_[i] = head_[i] = tail_[i] = i;
      order_.push_back(i);
    }
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        const double v = d[i * n + j];
        sum_[i * n + j] = sum_[j * n + i] = v;
        flags_[i * n + j] = flags_[j * n + i] =
            std::isnan(v) ? HAS_NAN : std::isinf(v) ? HAS_INF : (v == std::floor(v) && v <= kExactLimit) ? INTEGRAL : 0;
      }
    for (std::size_t i = 0; i < n; ++i) refresh_row(i);
  }

  std::vector<LinkageMerge> run() {
    std::vector<LinkageMerge> merges;
    merges.reserve(n_ - 1);
    while (order_.size() > 1) {
      std::size_t a = order_[0], b = order_[1];
      double height = 0.0;
      if (flags_[a * n_ + b] & HAS_NAN) {
        height = summed(a, b);  // the first pair's linkage is never beaten
      } else if (!choose(a, b, height)) {
        a = order_[0];
        b = order_[1];
        height = summed(a, b);  // nothing finite: the first pair, infinite
      }
      merges.push_back({id_[a], id_[b], height});
      merge(a, b, n_ + merges.size() - 1);
    }
    return merges;
  }

 private:
  // What the exhaustive scan would compute for the pair lies within these.
  Bounds bounds(std::size_t x, std::size_t y) const noexcept {
    const std::size_t t = x * n_ + y;
    const std::uint8_t f = flags_[t];
    if (f & (HAS_NAN | HAS_INF)) return {kInf, kInf, false};
    const double m = static_cast<double>(size_[x]) * static_cast<double>(size_[y]);
    const double v = sum_[t] / m;
    if ((f & INTEGRAL) || m == 1.0) return {v, v, true};
    // Both sums are of m terms of one sign, so each is within (m-1) units of
    // rounding of the true sum; four times that covers both and the division.
    const double eps = 4.0 * (m + 2.0) * 0x1p-53;
    return {v * (1.0 - eps), v * (1.0 + eps), false};
  }

  // The linkage exactly as the exhaustive scan adds it; x has the smaller id.
  double summed(std::size_t x, std::size_t y) {
    const std::uint64_t key = (std::uint64_t(id_[x]) << 32) ^ std::uint64_t(id_[y]);
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    double s = 0.0;
    std::size_t p = head_[x];
    for (std::size_t i = 0; i < size_[x]; ++i, p = next_[p]) {
      const double* row = d_.data() + p * n_;
      std::size_t q = head_[y];
      for (std::size_t k = 0; k < size_[y]; ++k, q = next_[q]) s += row[q];
    }
    const double link = s / (static_cast<double>(size_[x]) * static_cast<double>(size_[y]));
    cache_.emplace(key, link);
    return link;
  }

  void refresh_row(std::size_t x) {
    stale_[x] = 0;
    lo_[x] = hi_[x] = kInf;
    arg_lo_[x] = arg_hi_[x] = kNone;
    for (const std::size_t y : order_) {
      if (y == x) continue;
      const Bounds b = bounds(x, y);
      // Ties go to the later cluster: rows then rarely point at the next
      // pair to merge, which would make them all be refreshed.
      if (b.lo <= lo_[x] && b.lo < kInf) lo_[x] = b.lo, arg_lo_[x] = y;
      if (b.hi <= hi_[x] && b.hi < kInf) hi_[x] = b.hi, arg_hi_[x] = y;
    }
  }

  // The smallest finite linkage, first pair on a tie; false when none is finite.
  bool choose(std::size_t& a, std::size_t& b, double& height) {
    double top = kInf;
    for (const std::size_t x : order_) top = std::min(top, hi_[x]);
    if (top == kInf) return false;
    const std::size_t k_end = order_.size();
    suffix_.assign(k_end + 1, kInf);
    for (std::size_t k = k_end; k-- > 0;) suffix_[k] = std::min(suffix_[k + 1], lo_[order_[k]]);
    bool have = false;
    double best = kInf;
    for (std::size_t k = 0; k < k_end; ++k) {
      // No later pair can beat or, being later, tie the best.
      if (have && best <= suffix_[k]) break;
      const std::size_t x = order_[k];
      if (lo_[x] > top || (have && !(lo_[x] < best))) continue;
      if (stale_[x]) {
        // Its bounds may name a pair merged away since: make them exact
        // before its pairs are summed.
        refresh_row(x);
        top = std::min(top, hi_[x]);
        if (lo_[x] > top || (have && !(lo_[x] < best))) continue;
      }
      for (std::size_t kk = k + 1; kk < k_end; ++kk) {
        const std::size_t y = order_[kk];
        const Bounds bd = bounds(x, y);
        if (bd.lo > top || (have && !(bd.lo < best))) continue;
        const double link = bd.exact ? bd.lo : summed(x, y);
        if (!have || link < best) {
          best = link;
          a = x;
          b = y;
          have = true;
        }
      }
    }
    height = best;
    return have;
  }

  // Cluster c (slot a) from a and b, a of the smaller id.
  void merge(std::size_t a, std::size_t b, std::size_t c) {
    for (const std::size_t y : order_) {
      if (y == a || y == b) continue;
      const std::size_t ta = a * n_ + y, tb = b * n_ + y;
      const double s = sum_[ta] + sum_[tb];
      const std::uint8_t fa = flags_[ta], fb = flags_[tb];
      std::uint8_t f = (fa | fb) & (HAS_NAN | HAS_INF);
      if ((fa & fb & INTEGRAL) && s <= kExactLimit) f |= INTEGRAL;
      sum_[ta] = sum_[y * n_ + a] = s;
      flags_[ta] = flags_[y * n_ + a] = f;
    }
    next_[tail_[a]] = head_[b];
    tail_[a] = tail_[b];
    size_[a] += size_[b];
    id_[a] = c;
    // The new id is the largest: it goes to the end of the id order.
    order_.erase(std::find(order_.begin(), order_.end(), b));
    order_.erase(std::find(order_.begin(), order_.end(), a));
    order_.push_back(a);
    refresh_row(a);
    // A row whose nearest pair was merged away keeps its lower bound (every
    // pair it still has lies above it) and takes the new pair's upper bound;
    // it is made exact only when it comes near the best (choose). Rescanning
    // every such row at once made the whole run cubic.
    for (const std::size_t y : order_) {
      if (y == a) continue;
      const Bounds bd = bounds(y, a);
      const bool lo_gone = arg_lo_[y] == a || arg_lo_[y] == b;
      const bool hi_gone = arg_hi_[y] == a || arg_hi_[y] == b;
      if (hi_gone && !(bd.hi < kInf)) {
        refresh_row(y);  // no finite pair is known for the row any more
        continue;
      }
      if (bd.lo <= lo_[y] && bd.lo < kInf) {
        lo_[y] = bd.lo, arg_lo_[y] = a;
      } else if (lo_gone) {
        arg_lo_[y] = kNone;
        stale_[y] = 1;
      }
      if (hi_gone || bd.hi <= hi_[y]) {
        if (hi_gone && bd.hi > hi_[y]) stale_[y] = 1;
        hi_[y] = bd.hi, arg_hi_[y] = a;
      }
    }
  }

  std::span<const double> d_;
  std::size_t n_;
  // Both halves of the square, so that a row is read front to back.
  std::vector<double> sum_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::size_t> id_, size_, head_, tail_, next_;
  std::vector<double> lo_, hi_;
  std::vector<std::size_t> arg_lo_, arg_hi_;
  std::vector<std::uint8_t> stale_;  // bounds loose since a merge, see merge()
  std::vector<std::size_t> order_;  // active slots by cluster id
  std::vector<double> suffix_;
  std::unordered_map<std::uint64_t, double> cache_;  // summed linkages by cluster ids
};

}  // namespace

std::vector<LinkageMerge> average_linkage(std::span<const double> d, std::size_t n) {
  if (n < 2 || d.size() < n * n) return {};
  return Linkage(d, n).run();
}

}  // namespace korv::plot
