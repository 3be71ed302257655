/*
 * Chooses which items of a chart are drawn when there are more than an allowance, and writes what
 * was left out into the finished page. A DrawAllowance in scope is reached through a thread-local
 * pointer; the note functions record counts and whole-data statistics in it and do nothing without
 * one. The plan functions touch no shared state: they take lists and a limit and return indices in
 * ascending order, or folds. WholeMemo keeps the sorted values and statistics by content, so that
 * a repeated draw reuses them. thinned_note words the records, and write_page_note puts the note
 * and the statistics into the page.
 */
#include "services/plot/statistical/common/draw_allowance.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>

#include "platform/sync/parallel.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

namespace {

// The innermost allowance of this thread, null outside one. Another thread sees its own null
// pointer, so notes have to be made on the thread that opened the allowance.
thread_local DrawAllowance* t_allowance = nullptr;

}  // namespace

std::size_t draw_allowance() noexcept { return t_allowance ? t_allowance->keep() : kNoAllowance; }

// An allowance of 0 counts as 1. The pointer found here is put back by the destructor, so
// allowances nest as long as they end in the reverse order, on the thread that made them.
DrawAllowance::DrawAllowance(std::size_t keep) noexcept : keep_(std::max<std::size_t>(keep, 1)), saved_(t_allowance) {
  t_allowance = this;
}

DrawAllowance::~DrawAllowance() { t_allowance = saved_; }

void note_thinned(std::size_t drawn, std::size_t total, std::string_view items, ThinForm form) {
  if (!t_allowance) return;
  // The longest list is recorded even where all of it was drawn; only a list that lost items gets
  // a Thinned record.
  t_allowance->longest_ = std::max(t_allowance->longest_, total);
  if (drawn < total) t_allowance->thinned_.push_back({drawn, total, std::string(items), form});
}

// What is remembered of one list. The hash and the length are its key; the other members are
// filled when first asked for, and `sorted` serves both statistics.
struct WholeMemo::Entry {
  std::uint64_t hash = 0;
  std::size_t n = 0;
  bool sorted_ready = false;
  std::vector<double> sorted;  // the present values, ascending
  std::optional<WholeValues> whole;
  std::optional<WholeMarks> marks;
};

namespace {

// The memo of this thread in scope, null outside one; memo_entry then falls back to its caller's
// local entry.
thread_local WholeMemo* t_memo = nullptr;

// The values' contents in 64 bits: the door's turns parse the same request
// again, so the same list is the same bits at another address.
std::uint64_t values_hash(std::span<const double> values) noexcept {
  // (four lanes: one chain of multiplies over 10^6 values took 2 ms)
  std::uint64_t h[4] = {0x9e3779b97f4a7c15ull ^ values.size(), 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                        0x27d4eb2f165667c5ull};
  // The value's bits are mixed, not the number, so NaN hashes like any other value.
  const auto mix = [](std::uint64_t& x, double v) {
    x ^= std::bit_cast<std::uint64_t>(v);
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 29;
  };
  std::size_t i = 0;
  for (; i + 4 <= values.size(); i += 4)
    for (int l = 0; l < 4; ++l) mix(h[l], values[i + l]);
  // The last one to three values go into the first lane.
  for (; i < values.size(); ++i) mix(h[0], values[i]);
  // Each of the other lanes has its own odd factor, so lanes that end in equal states do not
  // cancel each other in the xor.
  return h[0] ^ (h[1] * 0x9e3779b97f4a7c15ull) ^ (h[2] * 0xc2b2ae3d27d4eb4full) ^ (h[3] * 0x165667b19e3779f9ull);
}

// Drops the missing values and sorts the rest once per entry. The reference points into the entry,
// so it holds only as long as the entry does.
const std::vector<double>& sorted_present(WholeMemo::Entry& e, std::span<const double> values) {
  if (!e.sorted_ready) {
    e.sorted.clear();
    e.sorted.reserve(values.size());
    for (double v : values)
      if (is_present(v)) e.sorted.push_back(v);
    par::parallel_sort(e.sorted.begin(), e.sorted.end());
    e.sorted_ready = true;
  }
  return e.sorted;
}

// `present` must be the present items of `values` in ascending order: the median, the ends and the
// quantiles are read from it by place, while the line is fitted on `values`, where the indices
// still stand.
std::optional<WholeValues> whole_values_of(std::span<const double> values, const std::vector<double>& present) {
  if (present.empty()) return std::nullopt;
  // The index sums take only present items but use their place in the whole list, so a gap does
  // not shift the items after it.
  CompensatedSum sum, sum_i, sum_ii, sum_iv;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (const double v = values[i]; is_present(v)) {
      sum += v;
      const double x = double(i);
      sum_i += x;
      sum_ii += x * x;
      sum_iv += x * v;
    }
  WholeValues w;
  w.n = present.size();
  const double n = double(w.n);
  // the mean through the sum where it is finite, else through halves
  const double s = sum.value();
  w.sum = s;
  w.mean = std::isfinite(s) ? s / n : 0.0;
  // Two values of 1.5e308 sum past the largest double. Dividing each by n first adds 0.75e308
  // twice and gives the mean 1.5e308.
  if (!std::isfinite(s)) {
    CompensatedSum half;
    for (double v : present) half += v / n;
    w.mean = half.value();
  }
  CompensatedSum sq;
  for (double v : present) sq += (v - w.mean) * (v - w.mean);
  // Divided by n, not n - 1: the spread of these values themselves, not an estimate from a sample.
  w.sd = std::sqrt(sq.value() / n);
  // the least-squares line over the indices, about their means
  const double mi = sum_i.value() / n, sxx = sum_ii.value() - n * mi * mi, sxy = sum_iv.value() - n * mi * w.mean;
  // A single present item has no spread of indices, so sxx is 0 and the line is flat. For 2, 4, 6
  // at 0, 1, 2, sxx is 2 and sxy is 4, so the slope is 2.
  w.slope = sxx > 0 && std::isfinite(sxy) ? sxy / sxx : 0.0;
  // At least one value is present by the test at the top, so both searches stop inside the list.
  std::size_t first = 0, last = values.size() - 1;
  while (!is_present(values[first])) ++first;
  while (!is_present(values[last])) --last;
  // The line's height at the first and last present items, not at the ends of the list. In the
  // example of 2, 4, 6 these are 4 + 2 * (0 - 1) = 2 and 6.
  w.first = w.mean + w.slope * (double(first) - mi);
  w.last = w.mean + w.slope * (double(last) - mi);
  const std::size_t h = present.size() / 2;
  // The middle two are halved before they are added, so that two large values do not overflow.
  w.median = present.size() % 2 ? present[h] : present[h - 1] / 2 + present[h] / 2;
  w.min = present.front();
  w.max = present.back();
  w.quantiles.reserve(kWholeQuantiles);
  for (std::size_t k = 0; k < kWholeQuantiles; ++k) {
    // The quantiles are evenly spaced from the least value to the greatest, both included. A place
    // between two items is interpolated: 2.25 gives item 2 plus a quarter of the step to item 3.
    const double r = double(k) * double(present.size() - 1) / double(kWholeQuantiles - 1);
    const std::size_t lo = std::size_t(std::floor(r)), hi = std::size_t(std::ceil(r));
    w.quantiles.push_back(lo == hi ? present[lo] : present[lo] + (present[hi] - present[lo]) * (r - double(lo)));
  }
  return w;
}

// At each whole percent p, the place among `sorted` (np ascending values)
// taken greatest first where their running share reaches p: false where
// their total is not above 0. Summed one by one in that order, as the page
// script sums the drawn bars (its locals kept out of the caller: there its
// sums went through memory at each item).
bool share_places(const double* sorted, std::size_t np, std::size_t* at) noexcept {
  double total = 0.0;
  for (std::size_t k = np; k-- > 0;) total += sorted[k];
  // Written as a negation so that a NaN total is turned away too.
  if (!(total > 0)) return false;
  // `run` and `k` carry over from one percent to the next, as the shares only rise: the whole
  // search is one pass over the items.
  double run = 0.0;
  std::size_t k = 0;
  for (std::size_t p = 0; p < kWholeQuantiles; ++p) {
    // (the share itself is read only near p: a division an item was most
    // of the search)
    const double near = double(p) * total / 100 * (1 - 1e-9);
    while (k < np && run < near) run += sorted[np - 1 - k++];
    while (k < np && !(run / total * 100 >= double(p))) run += sorted[np - 1 - k++];
    // `k` counts the items taken, so the one that reached the share is k - 1; percent 0 takes none
    // and names the greatest. For 1, 1, 2 the running shares are 50, 75 and 100, so percents up to
    // 50 get place 0, up to 75 place 1, and the rest place 2.
    at[p] = k == 0 ? 0 : k - 1;
  }
  return true;
}

// Read off the sorted present values, then found by one pass in index
// order: the k-th of equal values, greatest first, is the k-th in the list.
WholeMarks whole_marks_of(std::span<const double> values, const std::vector<double>& sorted) {
  WholeMarks m;
  const std::size_t np = sorted.size();
  if (np == 0) return m;
  // How many items are strictly above `v`. Taken from a place counted greatest first, it leaves
  // the place among the items equal to `v`.
  const auto greater_count = [&](double v) {
    return std::size_t(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), v));
  };
  const std::size_t ranks = std::min(np, kWholeRanks);
  const double least_ranked = sorted[np - ranks];
  // How many items equal to the least ranked value still belong to the ranks. For 5, 3, 3, 3 with
  // two ranks, one item is above 3, so one of the 3s is taken, the first in the list.
  std::size_t ties_ranked = ranks - greater_count(least_ranked);
  // The share cuts as (value, place among its equals, percent). Summed
  // greatest first, as the page script sums the drawn bars; a missing item
  // counts 0, and no share is reached at an item not above 0 (but the first).
  struct Target {
    double v;
    std::size_t rank, p;
  };
  std::vector<Target> targets;
  std::array<std::size_t, kWholeQuantiles> at{};
  if (share_places(sorted.data(), np, at.data())) {
    targets.reserve(kWholeQuantiles);
    for (std::size_t p = 0; p < kWholeQuantiles; ++p) {
      // `at` counts from the greatest and `sorted` runs from the least, hence the turn of the
      // index.
      const double v = sorted[np - 1 - at[p]];
      targets.push_back({v, at[p] - greater_count(v), p});
    }
    // Targets of one value come to stand together, by their place among equals, which lets the
    // pass over the items walk them with one cursor per value.
    std::sort(targets.begin(), targets.end(),
              [](const Target& a, const Target& b) { return a.v < b.v || (a.v == b.v && a.rank < b.rank); });
    // Sized only where the total is above 0. Otherwise the list stays empty, and
    // note_whole_running tells the two cases apart by its length.
    m.share_cuts.assign(kWholeQuantiles, 0);
  }
  // each distinct target value, its targets' range, and its equals seen
  std::vector<double> dv;
  // For distinct value j, targets next[j] up to but not including end[j] are still open, and
  // seen[j] counts its equals passed so far.
  std::vector<std::size_t> next, end, seen;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    if (dv.empty() || targets[t].v != dv.back()) {
      dv.push_back(targets[t].v);
      next.push_back(t);
      end.push_back(t);
    }
    ++end.back();
  }
  seen.assign(dv.size(), 0);
  // Each target value's place in a small open table: most items are none
  // of them or a few values many times over, and a search of the sorted
  // values for each of 10^6 took a quarter of the call.
  constexpr std::size_t kSlots = 512;  // past four times kWholeQuantiles
  std::array<std::uint64_t, kSlots> key{};
  std::array<std::int32_t, kSlots> slot;
  slot.fill(-1);
  // The shift by 55 leaves 9 bits, the places 0 to 511. It belongs to kSlots: another size needs
  // another shift, and has to stay a power of two for the mask in the probing.
  const auto home = [](std::uint64_t b) { return std::size_t((b * 0x9e3779b97f4a7c15ull) >> 55); };
  // A taken slot passes the value on to the next one. There are more slots than targets, so an
  // empty slot remains and each probe ends.
  for (std::size_t j = 0; j < dv.size(); ++j) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(dv[j]);
    std::size_t h = home(b);
    while (slot[h] >= 0) h = (h + 1) & (kSlots - 1);
    key[h] = b;
    slot[h] = std::int32_t(j);
  }
  m.greatest.reserve(ranks);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double x = values[i];
    if (!is_present(x)) continue;
    // The count of ties goes down only when a tie is taken, as the tests before it stop the
    // expression. The indices come out in list order, not by size.
    if (x > least_ranked || (x == least_ranked && ties_ranked > 0 && ties_ranked--)) m.greatest.push_back(i);
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    std::size_t h = home(b);
    while (slot[h] >= 0 && key[h] != b) h = (h + 1) & (kSlots - 1);
    // An empty slot means that no target has this value.
    if (slot[h] < 0) continue;
    // (a value's targets by place: the next one waits for its equal)
    const std::size_t j = std::size_t(slot[h]), c = seen[j]++;
    // Several percents can be reached at one item, so all targets with this place are set. With
    // the values 1, 2, 1, percents up to 50 get index 1, up to 75 index 0, and the rest index 2.
    for (std::size_t& t = next[j]; t < end[j] && targets[t].rank == c; ++t) m.share_cuts[targets[t].p] = i;
  }
  return m;
}

}  // namespace

// Nests as DrawAllowance does: the earlier memo is put back when this one ends.
WholeMemo::WholeMemo() noexcept : saved_(t_memo) { t_memo = this; }
WholeMemo::~WholeMemo() { t_memo = saved_; }

// Finds the list by its hash and length, or adds an empty entry. Entries are held by pointer, so a
// reference returned here stays good when entries_ grows.
WholeMemo::Entry& WholeMemo::entry(std::span<const double> values) {
  const std::uint64_t h = values_hash(values);
  for (const std::unique_ptr<Entry>& e : entries_)
    if (e->hash == h && e->n == values.size()) return *e;
  entries_.push_back(std::make_unique<Entry>());
  entries_.back()->hash = h;
  entries_.back()->n = values.size();
  return *entries_.back();
}

namespace {

// The door's entry for these values, else `local` (a draw outside its turns).
WholeMemo::Entry& memo_entry(std::span<const double> values, WholeMemo::Entry& local) {
  // The result may be `local` itself, so the caller's entry has to outlive every use of it.
  return t_memo ? t_memo->entry(values) : local;
}

}  // namespace

// Records the statistics of the list given last. A list without present values leaves the earlier
// record as it was.
void note_whole_values(std::span<const double> values) {
  if (!t_allowance) return;
  WholeMemo::Entry local;
  WholeMemo::Entry& e = memo_entry(values, local);
  if (!e.whole) e.whole = whole_values_of(values, sorted_present(e, values));
  // The allowance gets a copy. note_whole_running fills its lists in that copy, which depends on
  // what was drawn, and the memo's entry stays free of them.
  if (e.whole) t_allowance->whole_ = e.whole;
}

// Pairs up to the shorter list's length are counted and none is tested, so both values of each
// must be present. The means come first and the products are of distances from them, which keeps
// digits when the values are large and close together.
void note_whole_pairs(std::span<const double> xs, std::span<const double> ys) {
  if (!t_allowance) return;
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return;
  CompensatedSum sx, sy;
  for (std::size_t i = 0; i < n; ++i) {
    sx += xs[i];
    sy += ys[i];
  }
  WholePairs w;
  w.n = n;
  w.mean_x = sx.value() / double(n);
  w.mean_y = sy.value() / double(n);
  // For x 1, 2, 3 and y 2, 4, 6 the means are 2 and 4, and the sums are sxx 2, syy 8 and sxy 4.
  CompensatedSum xx, yy, xy;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = xs[i] - w.mean_x, dy = ys[i] - w.mean_y;
    xx += dx * dx;
    yy += dy * dy;
    xy += dx * dy;
  }
  w.sxx = xx.value();
  w.syy = yy.value();
  w.sxy = xy.value();
  t_allowance->pairs_ = w;
}

// Works without an allowance too. It returns a copy because the entry may be the local one.
WholeMarks whole_marks(std::span<const double> values) {
  WholeMemo::Entry local;
  WholeMemo::Entry& e = memo_entry(values, local);
  if (!e.marks) e.marks = whole_marks_of(values, sorted_present(e, values));
  return *e.marks;
}

// Has to follow note_whole_values, whose record it extends; without that record it does nothing.
// `kept` must ascend, as the running sum only moves forward.
void note_whole_running(std::span<const double> values, std::span<const std::size_t> kept,
                        std::span<const std::size_t> cuts) {
  if (!t_allowance || !t_allowance->whole_) return;
  std::vector<double>& out = t_allowance->whole_->running;
  std::vector<double>& prior = t_allowance->whole_->prior;
  out.clear();
  out.reserve(kept.size());
  prior.clear();
  prior.reserve(kept.size());
  CompensatedSum run;
  std::size_t at = 0;
  for (std::size_t k : kept) {
    // Items left out still count in the total. For 3, 1, 4, 2 with items 0 and 2 kept, the totals
    // are 3 and 8.
    for (; at <= k && at < values.size(); ++at)
      if (is_present(values[at])) run += values[at];
    // a missing item draws no mark
    if (k < values.size() && is_present(values[k])) {
      out.push_back(run.value());
      // The item just before in the whole list, drawn or not; 0 where there is none or it is
      // missing. In the same example these are 0 and 1.
      prior.push_back(k > 0 && is_present(values[k - 1]) ? values[k - 1] : 0.0);
    }
  }
  std::vector<double>& cut = t_allowance->whole_->share_cut;
  // The length matters as much as the values: write_page_note writes the three lists only when
  // this one has kWholeQuantiles entries, or none beside an empty `running`.
  cut.assign(out.empty() ? 0 : kWholeQuantiles, 0.0);  // none reached: the total is not above 0
  if (cuts.size() != kWholeQuantiles) return;
  cut.clear();
  std::vector<std::size_t> drawn;  // the items of a mark, as `out` runs
  drawn.reserve(out.size());
  for (std::size_t k : kept)
    if (k < values.size() && is_present(values[k])) drawn.push_back(k);
  if (drawn.empty()) return;
  cut.reserve(kWholeQuantiles);
  for (std::size_t c : cuts) {
    std::size_t d = std::size_t(std::lower_bound(drawn.begin(), drawn.end(), c) - drawn.begin());
    // Takes the nearest drawn mark, the later one when both are equally far. With marks at 0, 10
    // and 20, a cut at 4 goes to mark 0, one at 5 to mark 1, and one at 25 to the last.
    if (d == drawn.size() || (d > 0 && c - drawn[d - 1] < drawn[d] - c)) --d;
    cut.push_back(double(d));
  }
}

// Splits the items into those drawn and those merged into one mark. Missing, zero and negative
// weights are not ranked: they join the merged ones as soon as anything is merged.
FoldPlan plan_fold(std::span<const double> weights, std::size_t keep) {
  FoldPlan p;
  std::vector<std::size_t> parts, none;
  parts.reserve(weights.size());
  for (std::size_t i = 0; i < weights.size(); ++i)
    (is_present(weights[i]) && weights[i] > 0 ? parts : none).push_back(i);
  keep = std::max<std::size_t>(keep, 1);
  // Everything fits, so nothing is merged and items without a weight are kept too.
  if (parts.size() + none.size() <= keep) {
    p.kept.resize(weights.size());
    std::iota(p.kept.begin(), p.kept.end(), std::size_t{0});
    return p;
  }
  // the greatest keep - 1 first, an earlier one before a later of the same weight
  const auto greater = [&](std::size_t a, std::size_t b) {
    return weights[a] > weights[b] || (weights[a] == weights[b] && a < b);
  };
  // One place is left for the merged mark. Weights 5, 0, 3, 1 with a limit of 2 keep item 0 and
  // merge items 1, 2 and 3, with the sum 4.
  const std::size_t k = std::min(keep - 1, parts.size());
  std::nth_element(parts.begin(), parts.begin() + std::ptrdiff_t(k), parts.end(), greater);
  p.kept.assign(parts.begin(), parts.begin() + std::ptrdiff_t(k));
  p.folded.assign(parts.begin() + std::ptrdiff_t(k), parts.end());
  CompensatedSum sum;
  for (std::size_t i : p.folded) sum += weights[i];
  p.sum = sum.value();
  // Added after the sum is taken, so that a missing weight cannot spoil it.
  p.folded.insert(p.folded.end(), none.begin(), none.end());
  // nth_element only parts the greater from the smaller; sorting brings back the input order.
  std::sort(p.kept.begin(), p.kept.end());
  std::sort(p.folded.begin(), p.folded.end());
  return p;
}

// Keeps the greatest nodes of a tree whose parents are kept as well, and gathers the rest of each
// sibling group into one Group. A placed node's parent is an index below n or kRootGroup; nodes
// not placed form a group of their own.
TreeFold plan_tree_fold(std::span<const std::size_t> parent, std::span<const char> placed,
                        std::span<const double> values, std::size_t keep) {
  const std::size_t n = parent.size();
  TreeFold f;
  f.kept.assign(n, 1);
  f.drawn = n;
  // When all nodes fit, all are kept and `groups` stays empty.
  if (n <= keep) return f;
  std::fill(f.kept.begin(), f.kept.end(), 0);
  // each placed node's children, in input order
  std::vector<std::size_t> first(n + 1, 0), kids;
  // Counts children one slot ahead, so that the running sum turns the counts into starts: the
  // children of p are kids[first[p]] up to kids[first[p + 1]]. Node 0 with children 1 and 2 gives
  // first = 0, 2, 2, 2.
  for (std::size_t i = 0; i < n; ++i)
    if (placed[i] && parent[i] < n) ++first[parent[i] + 1];
  for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
  kids.resize(first[n]);
  {
    std::vector<std::size_t> at(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      if (placed[i] && parent[i] < n) kids[at[parent[i]]++] = i;
  }
  const auto group_of = [&](std::size_t i) { return !placed[i] ? kUnplacedGroup : parent[i]; };
  // The greatest first, a child only once its parent is kept; each group
  // with members left takes a node more.
  std::vector<std::size_t> left(n, 0);
  std::size_t roots_left = 0, unplaced_left = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (group_of(i) == kRootGroup) ++roots_left;
    else if (group_of(i) == kUnplacedGroup) ++unplaced_left;
  }
  // The queue's top is the greatest value, and of equal values the earlier node.
  const auto smaller = [&](std::size_t a, std::size_t b) {
    return values[a] < values[b] || (values[a] == values[b] && a > b);
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(smaller)> next(smaller);
  for (std::size_t i = 0; i < n; ++i)
    if (group_of(i) == kRootGroup || group_of(i) == kUnplacedGroup) next.push(i);
  // Starts with one merged node for the roots and one for the unplaced nodes, where there are any,
  // as if nothing was kept yet.
  std::size_t drawn = (roots_left > 0) + (unplaced_left > 0);
  while (!next.empty()) {
    const std::size_t x = next.top();
    const std::size_t g = group_of(x);
    std::size_t& group_left = g == kRootGroup ? roots_left : g == kUnplacedGroup ? unplaced_left : left[g];
    const bool has_kids = placed[x] && first[x + 1] > first[x];
    // A kept node costs itself, one more for the merged node its children start with, and one less
    // when it is the last of its group, whose merged node then falls away. The last leaf of a
    // group thus costs nothing.
    const std::size_t more = 1 + (has_kids ? 1 : 0) - (group_left == 1 ? 1 : 0);
    // Stops at the first node that does not fit instead of trying smaller ones, so no node is
    // drawn while a greater one that was open to choice is left out.
    if (drawn + more > keep) break;
    next.pop();
    f.kept[x] = 1;
    drawn += more;
    --group_left;
    if (has_kids) {
      // Children enter the queue only here, after their parent was kept, so no kept node hangs
      // from one that is left out.
      left[x] = first[x + 1] - first[x];
      for (std::size_t k = first[x]; k < first[x + 1]; ++k) next.push(kids[k]);
    }
  }
  // Each placed node's subtree size, children before their parents.
  std::vector<std::size_t> order, size(n, 1);
  // Parents are listed before their children from the roots down; read backwards, each subtree is
  // complete before it is added to its parent.
  for (std::size_t i = 0; i < n; ++i)
    if (group_of(i) == kRootGroup) order.push_back(i);
  for (std::size_t k = 0; k < order.size(); ++k)
    for (std::size_t c = first[order[k]]; c < first[order[k] + 1]; ++c) order.push_back(kids[c]);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (parent[*it] < n) size[parent[*it]] += size[*it];
  // The groups with members left out: the roots', each kept placed node's
  // children's, the unplaced nodes'.
  const auto fold = [&](std::size_t g, auto&& members) {
    TreeFold::Group out;
    out.parent = g;
    for (const std::size_t m : members)
      if (!f.kept[m]) out.members.push_back(m);
    if (out.members.empty()) return;
    // A merged node for one leaf, or for one unplaced node, would take the same room as the item
    // itself, so the item is drawn and the allowance is still met.
    if (out.members.size() == 1 && (g == kUnplacedGroup || size[out.members[0]] == 1)) {
      f.kept[out.members[0]] = 1;
      return;
    }
    CompensatedSum sum;
    for (const std::size_t m : out.members) {
      // The count takes in whole subtrees, but the sum adds only the members' own values, not
      // those of the nodes below them.
      out.count += g == kUnplacedGroup ? 1 : size[m];
      sum += values[m];
    }
    out.sum = sum.value();
    f.groups.push_back(std::move(out));
  };
  std::vector<std::size_t> roots, unplaced;
  for (std::size_t i = 0; i < n; ++i) {
    if (group_of(i) == kRootGroup) roots.push_back(i);
    else if (group_of(i) == kUnplacedGroup) unplaced.push_back(i);
  }
  fold(kRootGroup, roots);
  // Only kept nodes are visited: what lies under a node left out is already counted in that node's
  // group.
  for (std::size_t i = 0; i < n; ++i)
    if (f.kept[i] && placed[i] && first[i + 1] > first[i])
      fold(i, std::span<const std::size_t>(kids).subspan(first[i], first[i + 1] - first[i]));
  fold(kUnplacedGroup, unplaced);
  // Counts the kept nodes alone; the merged ones are in `groups`.
  f.drawn = static_cast<std::size_t>(std::count(f.kept.begin(), f.kept.end(), char{1}));
  return f;
}

// Unlike plan_fold, this drops the rest without a merged mark, so the whole limit goes to items.
// Weights 4, missing, 9, 4 with a limit of 2 keep items 0 and 2.
std::vector<std::size_t> plan_largest(std::span<const double> weights, std::size_t keep) {
  std::vector<std::size_t> all(weights.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  if (all.size() <= keep) return all;
  const auto before = [&](std::size_t a, std::size_t b) {
    const bool pa = is_present(weights[a]), pb = is_present(weights[b]);
    // Missing weights come after all present ones. Deciding that first keeps NaN out of the
    // comparisons below, where it would break the order nth_element needs.
    if (pa != pb) return pa;
    if (pa && weights[a] != weights[b]) return weights[a] > weights[b];
    return a < b;
  };
  std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(keep), all.end(), before);
  all.resize(keep);
  std::sort(all.begin(), all.end());
  return all;
}

std::string other_label(std::size_t count, std::string_view items) {
  std::string s = "Other (";
  s.append(std::to_string(count)).append(" ").append(items).append(")");
  return s;
}

std::string merged_label(std::string_view first, std::string_view last) {
  std::string s(first);
  s.append(" to ").append(last);
  return s;
}

namespace {

// One pass of the pixel-column plan over `cols` columns.
std::vector<std::size_t> column_pass(std::size_t n, std::size_t cols, std::span<const std::span<const double>> keys) {
  // The most a column can keep: its first and last item, and the least and greatest of each key.
  const std::size_t per = 2 + 2 * keys.size();
  std::vector<std::size_t> out, picks(per);
  out.reserve(std::min(n, cols * per));
  std::size_t from = 0;
  for (std::size_t c = 0; c < cols && from < n; ++c) {
    // the items whose place falls in column c
    std::size_t to = std::size_t((long double)(c + 1) * (long double)n / (long double)cols);
    // Each column gets at least one item and the last one runs to the end, so none is skipped. Ten
    // items over 4 columns are split before items 2, 5 and 7.
    to = std::clamp(to, from + 1, n);
    if (c + 1 == cols) to = n;
    std::size_t k = 0;
    picks[k++] = from;
    picks[k++] = to - 1;
    for (std::span<const double> key : keys) {
      // `n` stands for no item yet. Strict comparisons keep the earliest of equal values.
      std::size_t lo = n, hi = n;
      for (std::size_t i = from; i < to && i < key.size(); ++i) {
        if (!is_present(key[i])) continue;
        if (lo == n || key[i] < key[lo]) lo = i;
        if (hi == n || key[i] > key[hi]) hi = i;
      }
      if (lo != n) picks[k++] = lo;
      if (hi != n) picks[k++] = hi;
    }
    // One item can be picked several times, for instance as both the first and the least. Sorting
    // puts the repeats side by side, and the loop takes each once, in input order.
    std::sort(picks.begin(), picks.begin() + std::ptrdiff_t(k));
    for (std::size_t j = 0; j < k; ++j)
      if (j == 0 || picks[j] != picks[j - 1]) out.push_back(picks[j]);
    from = to;
  }
  return out;
}

}  // namespace

// Thins n items to the ends and extremes of each pixel column, so the drawn outline keeps its
// peaks. `keep` is raised to one column's most, so a very small limit can be passed.
std::vector<std::size_t> plan_pixel_columns(std::size_t n, double columns, std::size_t keep,
                                            std::span<const std::span<const double>> keys) {
  const std::size_t per = 2 + 2 * keys.size();
  // whole pixels, at least one
  const std::size_t px = std::isfinite(columns) && columns >= 1 ? std::size_t(std::min(columns, 1e9)) : 1;
  keep = std::max(keep, per);
  if (n <= std::min(keep, px * per) || n <= per) {
    std::vector<std::size_t> all(n);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
  }
  // as many columns as the allowance holds at their most items each; where
  // they keep fewer (an item the first of one key and the greatest of
  // another), more columns, up to the pixels, while it still holds them
  // them, up to the share of it the page door reads as held by it (so a
  // draw that could hold more is given more)
  std::size_t cols = std::max<std::size_t>(1, std::min(px, keep / per));
  std::vector<std::size_t> out = column_pass(n, cols, keys);
  std::size_t over = 0;  // the fewest columns found past the allowance
  // Stops once eight ninths of the limit are used, after six tries, or at one column a pixel.
  for (int turn = 0; turn < 6 && cols < px && out.size() * 9 < keep * 8; ++turn) {
    const double fill = double(out.size()) / double(cols);
    // Aims at 95 percent of the limit, judged by the items a column kept so far. With a limit of
    // 900 and 450 items from 225 columns, the next try has 427 columns, pixels allowing.
    std::size_t more = std::min(px, std::max(cols + 1, std::size_t(0.95 * double(keep) / std::max(fill, 1.0))));
    // Once a try went past the limit, the next ones halve the distance between the columns that
    // fit and those that did not.
    if (over != 0 && more >= over) more = cols + (over - cols) / 2;
    if (more <= cols) break;
    std::vector<std::size_t> next = column_pass(n, more, keys);
    if (next.size() > keep) {
      // The plan that is too long is dropped, and the last one that fitted stays in `out`.
      over = more;
      continue;
    }
    out = std::move(next);
    cols = more;
  }
  return out;
}

std::vector<std::size_t> plan_pixel_columns(std::size_t n, double columns, std::size_t keep,
                                            std::span<const double> key) {
  const std::span<const double> keys[] = {key};
  return plan_pixel_columns(n, columns, keep, keys);
}

namespace {

// A key that the column plan skips, since it reads as missing.
constexpr double kNoKey = std::numeric_limits<double>::quiet_NaN();

bool missing_at(std::span<const double> line, std::size_t i) noexcept {
  return i >= line.size() || !is_present(line[i]);
}

// Where a line breaks: at its missing items, and after a present item whose
// next one is missing or a step past `step` away (a gapped line's break).
struct Breaks {
  std::span<const double> line;
  std::size_t n;
  double step;
  bool after(std::size_t i) const noexcept {
    // The last item has nothing after it, and a missing one is a gap itself, so neither has a
    // break after it.
    if (i + 1 >= n || missing_at(line, i)) return false;
    return missing_at(line, i + 1) || std::fabs(line[i + 1] - line[i]) > step;
  }
  bool any() const noexcept {
    for (std::size_t i = 0; i < n; ++i)
      if (missing_at(line, i) || after(i)) return true;
    return false;
  }
  // its three keys: the missing items, the present ones a break follows,
  // and those that follow one; each item its own index, else no key
  void mark(double* gap, double* left, double* right) const noexcept {
    // Because a key is the item's own index, the least and greatest key in a column are its first
    // and last such items. Both edges of a run of gaps are kept that way.
    for (std::size_t i = 0; i < n; ++i) {
      if (missing_at(line, i)) {
        gap[i] = double(i);
        continue;
      }
      if (after(i)) left[i] = double(i);
      if (i > 0 && after(i - 1)) right[i] = double(i);
    }
  }
};

}  // namespace

// Turns values and breaks into keys for plan_pixel_columns, so that a thinned line still breaks
// where the whole one does. Without a step limit only missing items break a line.
std::vector<std::size_t> plan_line_columns(std::size_t n, double columns, std::size_t keep, const LineKeys& keys) {
  // only the lines that break somewhere take keys for it
  const double step = std::isnan(keys.step) ? std::numeric_limits<double>::infinity() : keys.step;
  std::vector<Breaks> breaking;
  for (std::span<const double> b : keys.breaks)
    if (Breaks br{b, n, step}; br.any()) breaking.push_back(br);
  const std::size_t px = std::isfinite(columns) && columns >= 1 ? std::size_t(std::min(columns, 1e9)) : 1;
  const std::size_t own_keys = keys.values.size() + 3 * breaking.size();
  // With many lines, keys for each would leave few columns, so the lines then share a set: two for
  // the highest and lowest value, three for the breaks. Three lines of which one breaks need 6
  // keys of their own against 5 shared.
  const std::size_t envelope_keys = (keys.values.empty() ? 0 : 2) + (breaking.empty() ? 0 : 3);
  // Own keys are also used when the limit holds them at every pixel: 6 keys take up to 14 items a
  // column, so 500 pixels need a limit of 7000.
  const bool own = own_keys <= envelope_keys || sat_mul(2 + 2 * own_keys, px) <= keep;
  std::vector<std::vector<double>> made;
  std::vector<std::span<const double>> spans;
  if (own) {
    spans.assign(keys.values.begin(), keys.values.end());
    for (const Breaks& b : breaking) {
      std::vector<double> gap(n, kNoKey), left(n, kNoKey), right(n, kNoKey);
      b.mark(gap.data(), left.data(), right.data());
      made.push_back(std::move(gap));
      made.push_back(std::move(left));
      made.push_back(std::move(right));
    }
  } else {
    if (!keys.values.empty()) {
      std::vector<double> high(n, kNoKey), low(n, kNoKey);
      for (std::span<const double> v : keys.values)
        for (std::size_t i = 0; i < n && i < v.size(); ++i) {
          if (!is_present(v[i])) continue;
          // The negated test is also true while `high` still holds NaN, so the first present value
          // gets in.
          if (!(v[i] <= high[i])) high[i] = v[i];
          if (!(v[i] >= low[i])) low[i] = v[i];
        }
      made.push_back(std::move(high));
      made.push_back(std::move(low));
    }
    if (!breaking.empty()) {
      std::vector<double> gap(n, kNoKey), left(n, kNoKey), right(n, kNoKey);
      // All breaking lines mark the same three lists, so a break in one of them is enough to mark
      // an item.
      for (const Breaks& b : breaking) b.mark(gap.data(), left.data(), right.data());
      made.push_back(std::move(gap));
      made.push_back(std::move(left));
      made.push_back(std::move(right));
    }
  }
  // The views are taken after the last push into `made`, which has to live until the plan below is
  // done.
  for (const std::vector<double>& m : made) spans.emplace_back(m);
  std::vector<std::size_t> kept = plan_pixel_columns(n, columns, keep, spans);
  if (kept.size() >= n || keys.marked.empty()) return kept;
  std::vector<std::size_t> out;
  out.reserve(kept.size() + keys.marked.size());
  // `marked` must ascend, as set_union needs both lists sorted. Marked items come on top of the
  // limit, and those past the end are dropped after.
  std::set_union(kept.begin(), kept.end(), keys.marked.begin(), keys.marked.end(), std::back_inserter(out));
  while (!out.empty() && out.back() >= n) out.pop_back();
  return out;
}

// Each `per` lines in a row belong to one series, and the indices returned are of series, not of
// lines. The series with the least and the greatest value are among them, so the value range stays
// that of the whole.
std::vector<std::size_t> plan_line_sample(std::span<const std::span<const double>> lines, std::size_t keep,
                                          std::size_t per) {
  per = std::max<std::size_t>(per, 1);
  // Lines left over after the last full set are not looked at.
  const std::size_t m = lines.size() / per;
  keep = std::max<std::size_t>(keep, 2);
  std::vector<std::size_t> out;
  if (m <= keep) {
    out.resize(m);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
  }
  std::size_t lo = m, hi = m;
  double lo_v = 0, hi_v = 0;
  for (std::size_t s = 0; s < m * per; ++s)
    for (double v : lines[s]) {
      if (!is_present(v)) continue;
      if (lo == m || v < lo_v) lo = s / per, lo_v = v;
      if (hi == m || v > hi_v) hi = s / per, hi_v = v;
    }
  out.reserve(keep);
  if (lo != m) out.push_back(lo);
  if (hi != m && hi != lo) out.push_back(hi);
  // The places not taken by the two extremes are spread evenly. Ten series with a limit of 4 and
  // extremes 2 and 7 add 0 and 5; where the stride lands on an extreme, fewer than the limit come
  // out.
  const std::size_t rest = keep - out.size();
  for (std::size_t j = 0; j < rest; ++j) {
    const auto s = std::size_t((long double)j * (long double)m / (long double)rest);
    if (s != lo && s != hi) out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<double> folded_sums(std::span<const std::span<const double>> lines, std::span<const std::size_t> folded,
                                std::size_t n) {
  // Starts as missing, so a place where no folded line has a value stays a gap instead of a sum of
  // 0.
  std::vector<double> out(n, kNoKey);
  for (std::size_t i = 0; i < n; ++i) {
    CompensatedSum sum;
    bool any = false;
    for (std::size_t s : folded)
      if (s < lines.size() && i < lines[s].size() && is_present(lines[s][i])) {
        sum += lines[s][i];
        any = true;
      }
    if (any) out[i] = sum.value();
  }
  return out;
}

std::vector<std::string> texts_at(std::span<const std::size_t> kept, std::span<const std::string> texts) {
  std::vector<std::string> out;
  out.reserve(kept.size());
  // An index past the end gives an empty text, so the result keeps one entry for each kept item.
  for (std::size_t i : kept) out.push_back(i < texts.size() ? texts[i] : std::string());
  return out;
}

std::vector<double> values_at(std::span<const std::size_t> kept, std::span<const double> values) {
  std::vector<double> out;
  out.reserve(kept.size());
  for (std::size_t i : kept) out.push_back(i < values.size() ? values[i] : kNoKey);
  return out;
}

// An even stride that includes the first and the last item: ten items with a limit of 4 give 0, 3,
// 6 and 9. Marked items may come in any order and are added past the limit.
std::vector<std::size_t> plan_stride(std::size_t n, std::size_t keep, std::span<const std::size_t> marked) {
  std::vector<std::size_t> out;
  if (n <= std::max<std::size_t>(keep, 2)) {
    out.resize(n);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
  }
  // At least 2, as the stride divides by keep - 1.
  keep = std::max<std::size_t>(keep, 2);
  out.reserve(keep + marked.size());
  for (std::size_t j = 0; j < keep; ++j)
    out.push_back(std::size_t((long double)j * (long double)(n - 1) / (long double)(keep - 1)));
  for (std::size_t i : marked)
    if (i < n) out.push_back(i);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Samples the present items only, with the least and the greatest always among them, so the drawn
// range is that of all values.
std::vector<std::size_t> plan_sample(std::span<const double> values, std::size_t keep) {
  const std::size_t n = values.size();
  std::vector<std::size_t> present;
  present.reserve(n);
  std::size_t lo = n, hi = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_present(values[i])) continue;
    present.push_back(i);
    if (lo == n || values[i] < values[lo]) lo = i;
    if (hi == n || values[i] > values[hi]) hi = i;
  }
  keep = std::max<std::size_t>(keep, 2);
  // Past this test there are more than two present items, so `lo` and `hi` are real indices.
  if (present.size() <= keep) return present;
  std::vector<std::size_t> out;
  out.reserve(keep);
  out.push_back(lo);
  if (hi != lo) out.push_back(hi);
  // an even stride over the present ones for the rest
  const std::size_t rest = keep - out.size();
  for (std::size_t j = 0; j < rest; ++j) {
    // The stride runs over the present items, not over the list, so gaps use up none of the limit.
    const std::size_t i = present[std::size_t((long double)j * (long double)present.size() / (long double)rest)];
    if (i != lo && i != hi) out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The first `place` keys say where a point stands, and a point that lacks one of them is not
// sampled. The later keys and the groups only add points that have to be kept.
std::vector<std::size_t> plan_point_sample(std::size_t n, std::span<const std::span<const double>> keys,
                                           std::size_t place, std::span<const std::span<const std::string>> groups,
                                           std::size_t keep) {
  place = std::min(place, keys.size());
  auto present = [&](std::size_t i) {
    for (std::size_t k = 0; k < place; ++k)
      if (i >= keys[k].size() || !is_present(keys[k][i])) return false;
    return true;
  };
  std::vector<std::size_t> at;
  at.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (present(i)) at.push_back(i);
  std::vector<std::size_t> must;
  // Adds the least and greatest item of a key among the items that `each` walks through, so the
  // same search serves both the placed points and the whole list.
  auto ends = [&](std::span<const double> key, auto&& each) {
    std::size_t lo = n, hi = n;
    each([&](std::size_t i) {
      if (i >= key.size() || !is_present(key[i])) return;
      if (lo == n || key[i] < key[lo]) lo = i;
      if (hi == n || key[i] > key[hi]) hi = i;
    });
    for (std::size_t e : {lo, hi})
      if (e < n) must.push_back(e);
  };
  for (std::size_t k = 0; k < keys.size(); ++k) {
    ends(keys[k], [&](auto&& f) {
      for (std::size_t i : at) f(i);
    });
    // A key that gives no place also has its extremes taken over all items, as the greatest may
    // belong to a point that cannot be placed.
    if (k >= place)
      ends(keys[k], [&](auto&& f) {
        for (std::size_t i = 0; i < n; ++i) f(i);
      });
  }
  for (const std::span<const std::string> list : groups) {
    FirstSeen seen;
    const std::size_t m = std::min(n, list.size());
    // Keeps the first item of each group, up to a quarter of the limit for each list, so that many
    // groups do not crowd out the even sample.
    for (std::size_t i = 0, firsts = 0; i < m && firsts < keep / 4; ++i)
      if (seen.add(list[i]).second) {
        must.push_back(i);
        ++firsts;
      }
  }
  std::sort(must.begin(), must.end());
  must.erase(std::unique(must.begin(), must.end()), must.end());
  if (at.size() <= keep) {
    // every present point, and the groups' firsts among those not drawn
    std::vector<std::size_t> out;
    out.reserve(at.size() + must.size());
    std::set_union(at.begin(), at.end(), must.begin(), must.end(), std::back_inserter(out));
    return out;
  }
  std::vector<std::size_t> out = std::move(must);
  // The items that must be kept can exceed the limit by themselves; the sample then adds nothing.
  const std::size_t rest = keep > out.size() ? keep - out.size() : 0;
  out.reserve(out.size() + rest);
  for (std::size_t j = 0; j < rest; ++j)
    out.push_back(at[std::size_t((long double)j * (long double)at.size() / (long double)rest)]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Shares the limit in proportion to the sizes, but gives each list at least 2, or all it has.
// Sizes 990 and 10 with a limit of 100 get 99 and 2, so the sum can pass the limit a little.
std::vector<std::size_t> split_allowance(std::span<const std::size_t> sizes, std::size_t keep) {
  std::size_t total = 0;
  for (std::size_t s : sizes) total += s;
  std::vector<std::size_t> out(sizes.begin(), sizes.end());
  if (total <= keep) return out;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto share = std::size_t((long double)sizes[i] * (long double)keep / (long double)total);
    out[i] = std::min(sizes[i], std::max<std::size_t>(share, 2));
  }
  return out;
}

namespace {

// One pass of the graph fold: the nodes of each group under its share of
// `keep`, and the links merged between the nodes drawn.
void fold_graph_nodes(GraphFold& f, std::span<const double> node_weights, std::span<const std::size_t> groups,
                      std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                      std::span<const double> weights, std::size_t keep) {
  const std::size_t n = node_weights.size();
  // Nodes without a group number fall into group 0.
  const auto group_of = [&](std::size_t i) { return i < groups.size() ? groups[i] : 0; };
  std::size_t group_count = 0;
  for (std::size_t i = 0; i < n; ++i) group_count = std::max(group_count, group_of(i) + 1);
  // each group's nodes, in input order, one list beside its starts
  std::vector<std::size_t> sizes(group_count, 0), start(group_count + 1, 0), members(n);
  for (std::size_t i = 0; i < n; ++i) ++sizes[group_of(i)];
  for (std::size_t g = 0; g < group_count; ++g) start[g + 1] = start[g] + sizes[g];
  {
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) members[at[group_of(i)]++] = i;
  }
  // a group that fits its even share is kept whole, and the rest share
  // what it leaves (a column of 7 continents beside 10^5 countries keeps
  // its 7); none below the 2 that hold a node and its fold
  std::vector<std::size_t> quota(sizes), by_size(group_count);
  std::iota(by_size.begin(), by_size.end(), std::size_t{0});
  std::stable_sort(by_size.begin(), by_size.end(), [&](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
  std::size_t left = keep;
  for (std::size_t r = 0; r < group_count; ++r) {
    const std::size_t g = by_size[r];
    // Smallest group first, so what it does not use goes to the larger ones. Groups of 7 and
    // 100000 with a limit of 100 get 7, as 100 / 2 is enough, and then 93.
    quota[g] = std::min(sizes[g], std::max<std::size_t>(left / (group_count - r), 2));
    // The floor of 2 can hand out more than is left; the min keeps the count from wrapping.
    left -= std::min(left, quota[g]);
  }
  f.kept.clear();
  f.others.clear();
  f.node_of.assign(n, 0);
  std::vector<char> kept(n, 0);
  std::vector<std::size_t> folded_into(n, 0);
  std::vector<double> w;
  for (std::size_t g = 0; g < group_count; ++g) {
    const std::span<const std::size_t> m(members.data() + start[g], sizes[g]);
    if (m.size() <= quota[g]) {
      for (std::size_t i : m) kept[i] = 1;
      continue;
    }
    w.clear();
    for (std::size_t i : m) w.push_back(node_weights[i]);
    // plan_fold sees only this group's weights, so its indices are places in `m` and are turned
    // back into node numbers below.
    const FoldPlan plan = plan_fold(w, quota[g]);
    for (std::size_t k : plan.kept) kept[m[k]] = 1;
    for (std::size_t k : plan.folded) folded_into[m[k]] = f.others.size();
    f.others.push_back({g, plan.folded.size()});
  }
  // Kept nodes take the first numbers in input order and the merged ones follow. With nodes 0 and
  // 2 of four kept and one merged node, node_of is 0, 2, 1, 2.
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i]) {
      f.node_of[i] = f.kept.size();
      f.kept.push_back(i);
    }
  // A second loop, because the merged nodes' numbers start at the final count of kept ones.
  for (std::size_t i = 0; i < n; ++i)
    if (!kept[i]) f.node_of[i] = f.kept.size() + folded_into[i];
  // each pair of drawn ends one link, in the order its first link comes
  f.sources.clear();
  f.targets.clear();
  f.weights.clear();
  std::vector<CompensatedSum> sums;
  std::unordered_map<std::uint64_t, std::size_t> pair;
  const std::size_t m = std::min({sources.size(), targets.size(), weights.size()});
  for (std::size_t k = 0; k < m; ++k) {
    const std::int32_t s = sources[k], t = targets[k];
    if (s < 0 || t < 0 || std::size_t(s) >= n || std::size_t(t) >= n || !is_present(weights[k])) continue;
    const std::size_t a = f.node_of[std::size_t(s)], b = f.node_of[std::size_t(t)];
    // The pair packs both ends into 64 bits, source high, so a link and its reverse stay apart.
    // Links inside one merged node become a link from that node to itself.
    const auto [it, fresh] = pair.try_emplace((std::uint64_t(a) << 32) | std::uint64_t(b), sums.size());
    if (fresh) {
      f.sources.push_back(std::int32_t(a));
      f.targets.push_back(std::int32_t(b));
      sums.emplace_back();
    }
    sums[it->second] += weights[k];
  }
  f.weights.reserve(sums.size());
  for (const CompensatedSum& s : sums) f.weights.push_back(s.value());
}

}  // namespace

GraphFold plan_graph_fold(std::span<const double> node_weights, std::span<const std::size_t> groups,
                          std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                          std::span<const double> weights, std::size_t keep) {
  return plan_graph_fold(node_weights, groups, sources, targets, weights, keep, keep);
}

GraphFold plan_graph_fold(std::span<const double> node_weights, std::span<const std::size_t> groups,
                          std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                          std::span<const double> weights, std::size_t keep, std::size_t link_keep) {
  GraphFold f;
  const std::size_t n = node_weights.size();
  const std::size_t m = std::min({sources.size(), targets.size(), weights.size()});
  std::size_t links = 0;
  // Counts the links that fold_graph_nodes would use; the two tests have to stay alike.
  for (std::size_t k = 0; k < m; ++k)
    links += sources[k] >= 0 && targets[k] >= 0 && std::size_t(sources[k]) < n && std::size_t(targets[k]) < n &&
             is_present(weights[k]);
  f.links = links;
  keep = std::max<std::size_t>(keep, 2);
  link_keep = std::max<std::size_t>(link_keep, 2);
  // Returned without a fold, each node keeps its own number and the link lists stay empty: the
  // caller's links hold as they are. The bound on n keeps drawn node numbers within int32.
  if ((n <= keep && links <= link_keep) || n >= (std::size_t(1) << 31)) {
    f.kept.resize(n);
    std::iota(f.kept.begin(), f.kept.end(), std::size_t{0});
    f.node_of = f.kept;
    return f;
  }
  f.thinned = true;
  // links merged past the allowance are a pair of nodes each: fewer nodes
  // hold fewer of them
  std::size_t nodes = std::min(n, keep), over = 0;
  for (int turn = 0; turn < 8; ++turn) {
    fold_graph_nodes(f, node_weights, groups, sources, targets, weights, nodes);
    if (f.weights.size() <= link_keep || nodes <= 2) break;
    over = nodes;
    // In a dense graph links grow with the square of the nodes, hence the root. With 1000 nodes,
    // 40000 links and room for 10000, the next try takes about 475.
    const double fewer = double(nodes) * std::sqrt(double(link_keep) / double(f.weights.size())) * 0.95;
    // At most one node fewer than before, so each turn makes progress.
    nodes = std::clamp(std::size_t(fewer), std::size_t(2), nodes - 1);
  }
  // the links of fewer nodes can fall far short (the heaviest nodes need
  // not link to each other): halfway back toward the fewest past it, while
  // the links fit
  for (int turn = 0; turn < 6 && over > nodes + 1 && f.weights.size() <= link_keep / 2; ++turn) {
    GraphFold more;
    more.thinned = true;
    const std::size_t mid = nodes + (over - nodes) / 2;
    fold_graph_nodes(more, node_weights, groups, sources, targets, weights, mid);
    if (more.weights.size() <= link_keep) {
      f = std::move(more);
      nodes = mid;
    } else {
      over = mid;
    }
  }
  return f;
}

void note_folded_links(const GraphFold& f) {
  note_thinned(f.thinned ? f.weights.size() : f.links, f.links, "links", kFoldForm);
}

std::vector<std::string> drawn_names(const GraphFold& f, std::span<const std::string> names) {
  std::vector<std::string> out = drawn_items(f, names, std::string());
  // The merged nodes' names follow those of the kept ones, in the numbering that node_of uses.
  for (std::size_t j = 0; j < f.others.size(); ++j) out[f.kept.size() + j] = other_label(f.others[j].count);
  return out;
}

std::vector<std::uint32_t> drawn_colours(const GraphFold& f, std::span<const std::uint32_t> palette) {
  std::vector<std::uint32_t> out;
  out.reserve(f.drawn_nodes());
  // The colour goes by the node's index in the input, so a node keeps its colour when others are
  // folded.
  for (std::size_t i : f.kept) out.push_back(series_colour(palette, i));
  out.resize(f.drawn_nodes(), kMergedMarkColour);
  return out;
}

namespace {

// 54541 as "54,541"
std::string counted(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when a multiple of three digits is left: in 54541 that is at the
    // third digit, with three to go.
    if (i && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string_view rest_of(ThinForm form) noexcept {
  switch (form) {
    case kFoldForm: return "; the rest folded into 'Other'";
    case kDecimateForm: return ": each pixel column's first, last, least and greatest";
    case kSampleForm: return ", a sample; every statistic is of all of them";
    case kBlockForm: return "; the rest drawn in blocks";
    case kStepForm: return "; the rest merged into steps that keep the running total";
    case kLargestForm: return "; the rest, each smaller, left out";
    default: return "";
  }
}

// The root svg's start tag and the place of its closing tag.
struct RootSvg {
  // `open` stays npos unless both tags were found, and is what callers test.
  std::size_t open = std::string::npos, open_end = 0, close = 0;
};

RootSvg root_svg(std::string_view page) noexcept {
  RootSvg r;
  std::size_t at = page.find("<svg");
  // Only a blank or a closing bracket after the name makes it an svg tag; other names that begin
  // alike are passed over.
  while (at != std::string_view::npos && at + 4 < page.size() && page[at + 4] != ' ' && page[at + 4] != '>')
    at = page.find("<svg", at + 4);
  if (at == std::string_view::npos) return r;
  const std::size_t end = page.find('>', at);
  if (end == std::string_view::npos) return r;
  // Counts nested svgs, so that the closing tag found is the root's and not that of one inside it.
  int depth = 1;
  std::size_t i = end + 1;
  while (depth > 0) {
    const std::size_t o = page.find("<svg", i), c = page.find("</svg>", i);
    if (c == std::string_view::npos) return r;
    if (o != std::string_view::npos && o < c) {
      ++depth;
      i = o + 4;
    } else {
      --depth;
      i = c + 6;
      if (depth == 0) r.close = c;
    }
  }
  r.open = at;
  r.open_end = end;
  return r;
}

// Where an attribute's value lies in a start tag.
struct Attr {
  std::size_t from = 0, to = 0;
  bool found = false;
};

Attr attr_of(std::string_view tag, std::string_view name) noexcept {
  Attr a;
  // The leading blank keeps `width` from matching inside `stroke-width`.
  std::string key(" ");
  key.append(name).append("=\"");
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return a;
  a.from = at + key.size();
  a.to = tag.find('"', a.from);
  a.found = a.to != std::string_view::npos;
  return a;
}

// The number a whole attribute value is (0 where it is none: "100%").
double number_in(std::string_view s) noexcept {
  std::string t(s);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The number has to use up the whole text, so a value with a unit or a percent sign gives 0,
  // which callers read as no size.
  return end != t.c_str() && *end == '\0' && std::isfinite(v) ? v : 0.0;
}

// The note's lines: a sentence each, at a size that keeps it inside `width`.
struct NoteLine {
  std::string_view text;
  double px;
};

std::vector<NoteLine> note_lines(std::string_view note, double width) {
  std::vector<NoteLine> out;
  std::size_t from = 0;
  while (from < note.size()) {
    std::size_t end = note.find(". ", from);
    // The full stop stays with its line. thinned_note joins its records with the same two
    // characters, so each record gets a line of its own.
    end = end == std::string_view::npos ? note.size() : end + 1;
    const std::string_view line = note.substr(from, end - from);
    double px = 10.0;
    const double w = name_text_width(line, px);
    if (w > width && w > 0) px = std::max(4.0, std::floor(px * width / w * 10) / 10);
    out.push_back({line, px});
    from = end;
    while (from < note.size() && note[from] == ' ') ++from;
  }
  return out;
}

// A 3D scene's page holds its marks on a canvas and no svg: the note is
// the scene's own (NOTE, which it shows under the plot), the door's first.
bool write_scene_note(std::string& page, std::string_view note) {
  const std::size_t canvas = page.find("<canvas");
  if (canvas == std::string::npos) return false;
  std::string text;
  html::js_escape(text, note);
  constexpr std::string_view kNote = "var NOTE='", kScript = "<script>(function(){";
  // The scene already has a note, so the new text goes in front of it, with a dot between them.
  // Otherwise the variable is added at the start of the script.
  if (const std::size_t at = page.find(kNote, canvas); at != std::string::npos) {
    text.append(" \u00b7 ");
    page.insert(at + kNote.size(), text);
    return true;
  }
  const std::size_t open = page.find(kScript, canvas);
  if (open == std::string::npos) return false;
  page.insert(open + kScript.size(), std::string(kNote).append(text).append("';"));
  return true;
}

}  // namespace

std::string thinned_note(std::span<const Thinned> thinned) {
  std::string s;
  for (const Thinned& t : thinned) {
    if (!s.empty()) s.append(". ");
    s.append(counted(t.drawn)).append(" of ").append(counted(t.total)).append(" ").append(t.items).append(" drawn");
    s.append(rest_of(t.form));
  }
  return s;
}

std::string cut_note(std::size_t drawn, std::size_t total, bool newest) {
  std::string s(newest ? "The last " : "The first ");
  s.append(counted(drawn)).append(" of ").append(counted(total)).append(" items drawn; ");
  s.append(newest ? "the older left out" : "the rest left out");
  return s;
}

// Adds the note below the chart and the whole-data statistics to the root svg's start tag. Pages
// of frames or with a canvas get the note alone. False means that the page was left unchanged.
bool write_page_note(std::string& page, std::string_view note, const std::optional<WholeValues>& whole,
                     const std::optional<WholePairs>& pairs) {
  const RootSvg r = root_svg(page);
  if (r.open == std::string::npos && page.find("<svg") == std::string::npos && page.find("<iframe") == std::string::npos)
    return write_scene_note(page, note);
  if (r.open == std::string::npos) {
    // a page of framed pages (a joint view) holds its note in a line under them
    const std::size_t end = page.rfind("</body>");
    if (end == std::string::npos || page.find("<iframe") == std::string::npos) return false;
    std::string line = "<p class=\"zk-note\" style=\"margin:6px 0 0;font:10px Arial,sans-serif;color:#6b7280\">";
    text::push_xml_escaped(line, note);
    line.append("</p>");
    page.insert(end, line);
    return true;
  }
  // (a copy: the page grows under it)
  const std::string tag_text = page.substr(r.open, r.open_end - r.open);
  const std::string_view tag = tag_text;
  const Attr width = attr_of(tag, "width"), height = attr_of(tag, "height"), box = attr_of(tag, "viewBox");
  double w = width.found ? number_in(tag.substr(width.from, width.to - width.from)) : 0.0;
  double h = height.found ? number_in(tag.substr(height.from, height.to - height.from)) : 0.0;
  double view[4] = {0, 0, w, h};
  if (box.found) {
    std::string_view v = tag.substr(box.from, box.to - box.from);
    for (double& x : view) {
      const std::size_t at = v.find_first_not_of(" ,");
      // Fewer than four numbers is no usable view box.
      if (at == std::string_view::npos) return false;
      v.remove_prefix(at);
      // The last number has no separator after it; the min turns npos into the end of the text.
      const std::size_t stop = std::min(v.find_first_of(" ,"), v.size());
      x = number_in(v.substr(0, stop));
      v.remove_prefix(stop);
    }
    if (!(view[2] > 0) || !(view[3] > 0)) return false;
  }
  // an svg sized by its view box alone (the fast export's) is as large as it
  if (!width.found && !height.found && box.found) w = view[2], h = view[3];
  // Also stops at sizes such as 100%, which number_in reads as 0: without pixels the strip cannot
  // be sized.
  if (!(w > 0) || !(h > 0)) return false;
  // the view box's bottom and its units a pixel, where it has one
  double bottom = h, unit = 1.0, box_w = w;
  if (box.found) {
    bottom = view[1] + view[3];
    // How many view box units make a pixel. A box 800 high shown at 400 gives 2, so a 10 pixel
    // font is written as 20.
    unit = view[3] / h;
    box_w = view[2];
  }
  const std::vector<NoteLine> lines = note_lines(note, w - 16.0);
  double strip = 6.0;
  // Each line takes 1.4 times its size, rounded up: two lines of 10 make a strip of 6 + 14 + 14 =
  // 34 pixels. The loop below steps by the same amount.
  for (const NoteLine& l : lines) strip += std::ceil(l.px * 1.4);
  // the note's lines, in the strip under the chart
  std::string text;
  double y = 0.0;
  for (const NoteLine& l : lines) {
    y += std::ceil(l.px * 1.4);
    text::put_f2(text, "<text class=\"zk-note\" x=\"", view[0] + 8.0 * unit);
    text::put_f2(text, "\" y=\"", bottom + (y - 0.3 * l.px) * unit);
    text::put_f2(text, "\" font-family=\"Arial,sans-serif\" font-size=\"", l.px * unit);
    text.append("\" fill=\"#6b7280\" pointer-events=\"none\">");
    text::push_xml_escaped(text, l.text);
    text.append("</text>");
  }
  // The end is edited before the start tag, so that `open` and `open_end` still point to the right
  // places.
  page.insert(r.close, text);
  // the start tag grows by the strip: its height, its view box's height
  // (the later attribute first, so the earlier keeps its place)
  std::string head(tag), nv, grown;
  text::append_shortest(grown, h + strip);
  if (box.found)
    for (int i = 0; i < 4; ++i) {
      if (i) nv.push_back(' ');
      // The box grows by the same strip in its own units, so the chart keeps its scale: 400 pixels
      // over 800 units become 434 over 868.
      text::append_shortest(nv, i == 3 ? view[3] + strip * unit : i == 2 ? box_w : view[i]);
    }
  const bool box_last = box.found && (!height.found || box.from > height.from);
  if (box_last) head.replace(box.from, box.to - box.from, nv);
  if (height.found) head.replace(height.from, height.to - height.from, grown);
  if (box.found && !box_last) head.replace(box.from, box.to - box.from, nv);
  if (whole) {
    // The numbers carry no names, so their order is the format: count, mean and median first, then
    // the longer parts where they are complete.
    head.append(" data-zk-whole=\"");
    head.append(std::to_string(whole->n)).push_back(',');
    text::append_shortest(head, whole->mean);
    head.push_back(',');
    text::append_shortest(head, whole->median);
    if (whole->quantiles.size() == kWholeQuantiles) {
      for (double v : {whole->sum, whole->sd, whole->min, whole->max, whole->slope, whole->first, whole->last}) {
        head.push_back(',');
        // A number that is not finite is written as 0, since leaving it out would shift those
        // after it.
        text::append_shortest(head, std::isfinite(v) ? v : 0.0);
      }
      for (double v : whole->quantiles) {
        head.push_back(',');
        text::append_shortest(head, v);
      }
      // two lists beside the drawn items, one length each, then the cuts
      if (whole->prior.size() == whole->running.size() &&
          whole->share_cut.size() == (whole->running.empty() ? 0 : kWholeQuantiles))
        for (const std::vector<double>* list : {&whole->running, &whole->prior, &whole->share_cut})
          for (double v : *list) {
            head.push_back(',');
            text::append_shortest(head, std::isfinite(v) ? v : 0.0);
          }
    }
    head.push_back('"');
  }
  // The pairs' sums follow the same rule: a fixed order, with 0 for what is not finite.
  if (pairs && pairs->n > 0) {
    head.append(" data-zk-pairs=\"");
    head.append(std::to_string(pairs->n));
    for (double v : {pairs->mean_x, pairs->mean_y, pairs->sxx, pairs->syy, pairs->sxy}) {
      head.push_back(',');
      text::append_shortest(head, std::isfinite(v) ? v : 0.0);
    }
    head.push_back('"');
  }
  // The tag was copied without its closing bracket, which stays in the page after the replaced
  // part.
  page.replace(r.open, r.open_end - r.open, head);
  return true;
}

}  // namespace korv::plot
