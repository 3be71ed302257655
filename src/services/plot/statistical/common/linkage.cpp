#include "services/plot/statistical/common/linkage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "platform/sync/parallel.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

namespace {

// One pair's distance over the coordinates present in both; not a number
// when they have none in common.
double pair_distance(const std::vector<double>& a, const std::vector<double>& b) noexcept {
  const std::size_t m = std::min(a.size(), b.size());
  double s = 0.0;
  std::size_t both = 0;
  for (std::size_t c = 0; c < m; ++c) {
    if (is_missing(a[c]) || is_missing(b[c])) continue;
    const double g = a[c] - b[c];
    s += g * g;
    ++both;
  }
  // Coordinates missing in either row are left out and the sum scaled up
  // to the full count, so gaps do not pull rows together.
  if (both < m && both > 0) s = s * static_cast<double>(m) / static_cast<double>(both);
  if (both == 0 && m > 0) return std::numeric_limits<double>::quiet_NaN();
  return std::sqrt(s);
}

// Row a against four complete rows of its length at once: each pair's
// squares are added in coordinate order, as pair_distance adds them, the
// four sums side by side.
void four_distances(const double* a, const double* const b[4], std::size_t m, double* out) noexcept {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (std::size_t c = 0; c < m; ++c) {
    const double x = a[c];
    const double g0 = x - b[0][c], g1 = x - b[1][c], g2 = x - b[2][c], g3 = x - b[3][c];
    s0 += g0 * g0;
    s1 += g1 * g1;
    s2 += g2 * g2;
    s3 += g3 * g3;
  }
  out[0] = std::sqrt(s0);
  out[1] = std::sqrt(s1);
  out[2] = std::sqrt(s2);
  out[3] = std::sqrt(s3);
}

// The distances; whether all came out finite. Rows are taken on several
// threads, each writing its own pairs of the upper half; the lower half is
// mirrored after.
bool distances_in(std::vector<double>& d, std::span<const std::vector<double>> rows, std::size_t n) {
  std::vector<std::uint8_t> complete(n);
  for (std::size_t i = 0; i < n; ++i)
    complete[i] = std::all_of(rows[i].begin(), rows[i].end(), [](double v) { return is_present(v); });
  par::parallel_for(std::size_t(0), n, [&](std::size_t i) {
    const auto& a = rows[i];
    double* out = d.data() + i * n;
    const bool fast = complete[i];
    auto alike = [&](std::size_t k) { return complete[k] && rows[k].size() == a.size(); };
    for (std::size_t j = i + 1; j < n;) {
      if (fast && j + 4 <= n && alike(j) && alike(j + 1) && alike(j + 2) && alike(j + 3)) {
        const double* const b[4] = {rows[j].data(), rows[j + 1].data(), rows[j + 2].data(), rows[j + 3].data()};
        four_distances(a.data(), b, a.size(), out + j);
        j += 4;
      } else {
        out[j] = pair_distance(a, rows[j]);
        ++j;
      }
    }
  });
  bool unknown = false, finite = true;
  double widest = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dist = d[i * n + j];
      if (std::isnan(dist)) {
        unknown = true;
      } else {
        widest = std::max(widest, dist);
        finite = finite && std::isfinite(dist);
      }
      d[j * n + i] = dist;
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
  if (distances_in(d, rows, n)) return d;
  // Rows near +-1e308 apart pass the largest double: every distance is
  // taken in one unit of a power of two that holds them, the rows scaled
  // once, exactly, into it.
  double top = 0.0;
  std::size_t m = 1;
  for (std::size_t i = 0; i < n; ++i) {
    m = std::max(m, rows[i].size());
    for (double v : rows[i])
      if (is_present(v)) top = std::max(top, std::fabs(v));
  }
  const int unit = std::ilogb(top) + 2 + std::ilogb(static_cast<double>(m));
  std::vector<std::vector<double>> scaled(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::vector<double>& row : scaled)
    for (double& v : row) v = std::ldexp(v, -unit);
  distances_in(d, scaled, n);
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

// The exhaustive scan's merges from a matrix of pair sums updated per merge
// (each new pair sum is the sum of the two it replaces) and, per active
// cluster, its nearest later cluster in id order, the rows kept in a heap by
// a lower bound of that pair's linkage. A merge leaves every row's nearest
// cluster in place but those that pointed at the two merged: these keep a
// lower bound and are scanned again only when they reach the top. The scan
// compares linkages summed member by member; the pair sums differ from them
// by rounding only, within bounds: pairs whose bounds overlap are summed as
// the scan sums them, so that ties and near ties go as they go there.
class Linkage {
 public:
  Linkage(std::span<const double> d, std::size_t n)
      : d_(d), n_(n), sum_(n * n), flags_(n * n), id_(n), size_(n, 1), head_(n), tail_(n), next_(n, kNone),
        nn_(n, kNone), key_(n, kInf), hi_(n, kInf), stale_(n, 0), heap_at_(n, kNone) {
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
    for (std::size_t k = 0; k < n; ++k) scan_row(order_[k], k);
    heap_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      heap_at_[i] = heap_.size();
      heap_.push_back(i);
    }
    for (std::size_t k = heap_.size() / 2; k-- > 0;) sift_down(k);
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

  // The linkage exactly as the exhaustive scan adds it; x is the earlier.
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

  double value(std::size_t x, std::size_t y) {
    const Bounds b = bounds(x, y);
    return b.exact ? b.lo : summed(x, y);
  }

  // Whether pair (x, y) comes before pair (x, z) in the scan's choice: the
  // smaller linkage, the earlier on a tie (z is later than y when `later`).
  bool beats(std::size_t x, std::size_t y, std::size_t z, const Bounds& by, const Bounds& bz) {
    if (by.hi < bz.lo) return true;
    if (bz.hi < by.lo) return false;
    const double vy = value(x, y), vz = value(x, z);
    return vy < vz || (vy == vz && id_[y] < id_[z]);
  }

  // Row x's nearest cluster among those after it (place k in the id order):
  // the smallest linkage, the first on a tie.
  void scan_row(std::size_t x, std::size_t k) {
    stale_[x] = 0;
    nn_[x] = kNone;
    key_[x] = hi_[x] = kInf;
    double top = kInf;
    for (std::size_t kk = k + 1; kk < order_.size(); ++kk) top = std::min(top, bounds(x, order_[kk]).hi);
    if (top == kInf) return;
    Bounds best{kInf, kInf, false};
    for (std::size_t kk = k + 1; kk < order_.size(); ++kk) {
      const std::size_t y = order_[kk];
      const Bounds b = bounds(x, y);
      if (b.lo > top) continue;
      if (nn_[x] == kNone || beats(x, y, nn_[x], b, best)) {
        nn_[x] = y;
        best = b;
      }
    }
    key_[x] = best.lo;
    hi_[x] = best.hi;
  }

  std::size_t place(std::size_t x) const {
    return static_cast<std::size_t>(std::lower_bound(order_.begin(), order_.end(), x,
                                                     [&](std::size_t a, std::size_t b) { return id_[a] < id_[b]; }) -
                                    order_.begin());
  }

  // Heap of rows by (key, id).
  bool before(std::size_t a, std::size_t b) const noexcept {
    return key_[a] < key_[b] || (key_[a] == key_[b] && id_[a] < id_[b]);
  }
  void sift_up(std::size_t k) {
    const std::size_t x = heap_[k];
    while (k > 0) {
      const std::size_t up = (k - 1) / 2;
      if (!before(x, heap_[up])) break;
      heap_[k] = heap_[up];
      heap_at_[heap_[k]] = k;
      k = up;
    }
    heap_[k] = x;
    heap_at_[x] = k;
  }
  void sift_down(std::size_t k) {
    const std::size_t x = heap_[k], n = heap_.size();
    for (;;) {
      std::size_t c = 2 * k + 1;
      if (c >= n) break;
      if (c + 1 < n && before(heap_[c + 1], heap_[c])) ++c;
      if (!before(heap_[c], x)) break;
      heap_[k] = heap_[c];
      heap_at_[heap_[k]] = k;
      k = c;
    }
    heap_[k] = x;
    heap_at_[x] = k;
  }
  void rekeyed(std::size_t x) {
    const std::size_t k = heap_at_[x];
    sift_up(k);
    sift_down(heap_at_[x]);
  }
  void remove(std::size_t x) {
    const std::size_t k = heap_at_[x];
    heap_at_[x] = kNone;
    const std::size_t last = heap_.back();
    heap_.pop_back();
    if (last == x) return;
    heap_[k] = last;
    heap_at_[last] = k;
    rekeyed(last);
  }

  // The rows whose key is at most `limit`, from the heap's top down.
  void rows_up_to(double limit, std::vector<std::size_t>& out) const {
    out.clear();
    walk_.clear();
    if (!heap_.empty()) walk_.push_back(0);
    while (!walk_.empty()) {
      const std::size_t k = walk_.back();
      walk_.pop_back();
      if (key_[heap_[k]] > limit) continue;
      out.push_back(heap_[k]);
      if (2 * k + 1 < heap_.size()) walk_.push_back(2 * k + 1);
      if (2 * k + 2 < heap_.size()) walk_.push_back(2 * k + 2);
    }
  }

  // The pair the exhaustive scan merges next: the smallest finite linkage,
  // the first on a tie; false when none is finite.
  bool choose(std::size_t& a, std::size_t& b, double& height) {
    for (;;) {
      const std::size_t x = heap_[0];
      if (key_[x] == kInf) return false;
      if (stale_[x]) {
        scan_row(x, place(x));
        rekeyed(x);
        continue;
      }
      // Every pair that may come within rounding of the top one's.
      rows_up_to(hi_[x], near_);
      bool rescanned = false;
      for (const std::size_t y : near_)
        if (stale_[y]) {
          scan_row(y, place(y));
          rekeyed(y);
          rescanned = true;
        }
      if (rescanned) continue;
      std::size_t best = x;
      for (const std::size_t y : near_) {
        if (y == best) continue;
        const Bounds by{key_[y], hi_[y], false}, bb{key_[best], hi_[best], false};
        if (by.hi < bb.lo) {
          best = y;
          continue;
        }
        if (bb.hi < by.lo) continue;
        const double vy = value(y, nn_[y]), vb = value(best, nn_[best]);
        if (vy < vb || (vy == vb && id_[y] < id_[best])) best = y;
      }
      a = best;
      b = nn_[best];
      height = value(a, b);
      return true;
    }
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
    // The new id is the largest: it goes to the end of the id order, with
    // no cluster after it.
    order_.erase(std::find(order_.begin(), order_.end(), b));
    order_.erase(std::find(order_.begin(), order_.end(), a));
    order_.push_back(a);
    remove(b);
    nn_[a] = kNone;
    stale_[a] = 0;
    key_[a] = hi_[a] = kInf;
    rekeyed(a);
    for (const std::size_t y : order_) {
      if (y == a) continue;
      const Bounds bn = bounds(y, a);
      if (nn_[y] == a || nn_[y] == b) {
        // Every pair it has left lies at or above the one it lost, but for
        // rounding the new one: the lower of the two bounds the row.
        nn_[y] = kNone;
        stale_[y] = 1;
        if (bn.lo < key_[y]) {
          key_[y] = bn.lo;
          rekeyed(y);
        }
        continue;
      }
      if (stale_[y]) {
        if (bn.lo < key_[y]) {
          key_[y] = bn.lo;
          rekeyed(y);
        }
        continue;
      }
      if (!(bn.lo < kInf)) continue;
      // The new cluster is the last: on a tie the row keeps its own.
      if (nn_[y] == kNone || beats(y, a, nn_[y], bn, Bounds{key_[y], hi_[y], false})) {
        nn_[y] = a;
        key_[y] = bn.lo;
        hi_[y] = bn.hi;
        rekeyed(y);
      }
    }
  }

  std::span<const double> d_;
  std::size_t n_;
  // Both halves of the square, so that a row is read front to back.
  std::vector<double> sum_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::size_t> id_, size_, head_, tail_, next_;
  std::vector<std::size_t> nn_;  // nearest later cluster, kNone when none is finite
  std::vector<double> key_, hi_;  // bounds of that pair's linkage; key_ alone while stale
  std::vector<std::uint8_t> stale_;  // the nearest cluster was merged away
  std::vector<std::size_t> order_;  // active slots by cluster id
  std::vector<std::size_t> heap_, heap_at_;
  std::vector<std::size_t> near_;
  mutable std::vector<std::size_t> walk_;
  std::unordered_map<std::uint64_t, double> cache_;  // summed linkages by cluster ids
};

}  // namespace

std::vector<LinkageMerge> average_linkage(std::span<const double> d, std::size_t n) {
  if (n < 2 || d.size() < n * n) return {};
  return Linkage(d, n).run();
}

}  // namespace korv::plot
