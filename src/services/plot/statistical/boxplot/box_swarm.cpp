// The swarm body: points packed side by side so that no two overlap.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/boxplot/box_bodies.hpp"

namespace korv::plot {

namespace {

constexpr double kDiameter = 6.4, kStep = 3.36;

// The k-th place a point tries: 0, +1, -1, +2, -2, ... steps from the centre.
double candidate(std::uint64_t k) {
  return (k % 2 == 1 ? static_cast<double>((k + 1) / 2) : -static_cast<double>(k / 2)) * kStep;
}
std::int64_t candidate_step(std::uint64_t k) {
  return k % 2 == 1 ? static_cast<std::int64_t>((k + 1) / 2) : -static_cast<std::int64_t>(k / 2);
}

// The points placed on one pixel row: most sit on a candidate step, the rest
// were pushed to the edge of the body.
class RowMarks {
 public:
  std::int64_t row = 0;
  bool used = false, at_hi = false, at_lo = false;

  void reset(std::int64_t r) {
    for (std::int64_t j : touched_) at_[static_cast<std::size_t>(j + half_)] = 0;
    touched_.clear();
    row = r;
    used = true;
    at_hi = at_lo = false;
  }
  bool has(std::int64_t j) const {
    const std::int64_t i = j + half_;
    return i >= 0 && i < static_cast<std::int64_t>(at_.size()) && at_[static_cast<std::size_t>(i)];
  }
  void put(std::int64_t j) {
    if (has(j)) return;
    if (j + half_ < 0 || j + half_ >= static_cast<std::int64_t>(at_.size())) grow(j);
    at_[static_cast<std::size_t>(j + half_)] = 1;
    touched_.push_back(j);
  }

 private:
  void grow(std::int64_t j) {
    const std::int64_t half = std::max<std::int64_t>(std::max<std::int64_t>(j, -j) + 1, 2 * half_ + 16);
    at_.assign(static_cast<std::size_t>(2 * half + 1), 0);
    half_ = half;
    for (std::int64_t t : touched_) at_[static_cast<std::size_t>(t + half_)] = 1;
  }
  std::vector<std::uint8_t> at_;  // at_[j + half_]: a point sits at step j
  std::int64_t half_ = 0;
  std::vector<std::int64_t> touched_;
};

}  // namespace

std::vector<double> swarm_offsets(std::span<const std::int32_t> rows, double b) {
  const std::size_t m = rows.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t c) { return rows[a] < rows[c]; });
  // A narrow plot makes b negative; the offsets then stay within |b|.
  const double bound = std::fabs(b);
  std::vector<double> offsets(m, 0.0);
  // Rows are whole pixels taken in ascending order, so the points that can
  // touch one on row p lie on rows p - 6 .. p: one slot per row, by row mod 7.
  constexpr std::int64_t kReach = 7;
  std::array<RowMarks, kReach> window;
  const auto slot_of = [&](std::int64_t r) -> RowMarks& {
    return window[static_cast<std::size_t>(((r % kReach) + kReach) % kReach)];
  };
  const auto conflict = [&](std::int64_t p, std::int64_t j, double c) {
    const auto touches = [&](double dp, double o) {
      const double dc = c - o;
      return std::sqrt(dp * dp + dc * dc) < kDiameter;
    };
    for (std::int64_t dr = 0; dr < kReach; ++dr) {
      const RowMarks& s = slot_of(p - dr);
      if (!s.used || s.row != p - dr) continue;
      const double dp = static_cast<double>(dr);
      // Steps two apart are 6.72 px apart already: only the neighbours count.
      for (std::int64_t t = j - 2; t <= j + 2; ++t)
        if (s.has(t) && touches(dp, static_cast<double>(t) * kStep)) return true;
      if (s.at_hi && touches(dp, bound)) return true;
      if (s.at_lo && touches(dp, -bound)) return true;
    }
    return false;
  };
  // Points of one row only ever add marks, so the places the last point of
  // that row found taken are still taken: its search resumes there.
  std::int64_t last_row = 0;
  std::uint64_t resume = 0;
  bool first = true;
  for (std::size_t idx : order) {
    const std::int64_t p = rows[idx];
    std::uint64_t k = (!first && p == last_row) ? resume : 0;
    double c = 0.0;
    for (;; ++k) {
      c = candidate(k);
      if (!conflict(p, candidate_step(k), c) || !(std::fabs(c) < b)) break;
    }
    const double off = std::clamp(c, -bound, bound);
    offsets[idx] = off;
    RowMarks& s = slot_of(p);
    if (!s.used || s.row != p) s.reset(p);
    if (off == c) s.put(candidate_step(k));
    else if (off > 0) s.at_hi = true;
    else s.at_lo = true;
    first = false;
    last_row = p;
    resume = k;
  }
  return offsets;
}

void write_swarm_body(PlotFrame& f, const BoxCategory& c, const SkeletonGeometry& g) {
  const double b = 0.42 * g.slot;
  const std::int32_t w = text::to_px(b);
  write_median_line(f, c.cx, w, g.axis.y(c.stats.median), c.colour);
  std::vector<std::int32_t> rows;
  rows.reserve(c.values.size());
  for (double v : c.values) rows.push_back(g.axis.y(v));
  const std::vector<double> offsets = swarm_offsets(rows, b);
  std::string& o = f.out;
  for (std::size_t k = 0; k < c.values.size(); ++k) {
    const double v = c.values[k];
    if (!std::isfinite(v)) continue;
    text::put_i(o, "<circle data-idx=\"", c.index);
    o.append("\" data-lbl=\"");
    text::push_xml_escaped(o, c.name);
    text::put_v(o, "\" data-y=\"", v);
    text::put_i(o, "\" cx=\"", add32(c.cx, text::to_px(offsets[k])));
    text::put_i(o, "\" cy=\"", rows[k]);
    text::put_hex(o, "\" r=\"3.20\" fill=\"", c.colour);
    o.append("\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.6\"/>");
  }
}

}  // namespace korv::plot
