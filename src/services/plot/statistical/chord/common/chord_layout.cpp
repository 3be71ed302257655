#include "services/plot/statistical/chord/common/chord_layout.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"

namespace korv::plot {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kGapShare = 0.25;  // of the ring, at most, between groups

void pt(std::string& out, double x, double y) {
  text::append_two_decimals(out, x);
  out.push_back(',');
  text::append_two_decimals(out, y);
}

}  // namespace

std::optional<ChordLayout> layout_chord(std::size_t label_count, std::span<const std::vector<double>> matrix,
                                        double gap_deg) {
  const std::size_t n = std::min(label_count, matrix.size());
  if (n == 0) return std::nullopt;
  ChordLayout L;
  L.n = n;
  // Flows whose sums pass the largest double (values near 1e308) are taken
  // in units of a power of two that holds them: the layout needs only shares.
  int unit = 0;
  const auto cell = [&](std::size_t i, std::size_t j) { return std::ldexp(chord_cell(matrix, i, j), -unit); };
  double T = 0.0;
  const auto add_up = [&] {
    L.totals.assign(n, 0.0);
    T = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double t = 0.0;
      for (std::size_t j = 0; j < n; ++j) t += cell(i, j);
      L.totals[i] = t;
      T += t;
    }
  };
  add_up();
  if (!std::isfinite(T)) {
    double top = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if (std::isfinite(chord_cell(matrix, i, j))) top = std::max(top, std::fabs(chord_cell(matrix, i, j)));
    unit = std::ilogb(top) + 1 + std::ilogb(static_cast<double>(n) * static_cast<double>(n)) + 1;
    add_up();
  }
  if (0 >= T) return std::nullopt;
  // The gaps take at most a quarter of the ring: past 45 groups of 2 degrees
  // they shrink to share that quarter, so the groups always keep three
  // quarters (fixed gaps ate the whole ring at 180 groups and drew later
  // arcs backwards). Up to there the gap is gap_deg exactly.
  const double fit = double(n) * gap_deg <= kGapShare * 360 ? gap_deg : kGapShare * 360 / double(n);
  const double gap = fit * kPi / 180;
  const double avail = 6.283185307179586 - double(n) * gap;
  L.groups.resize(n);
  L.sub.resize(n * n);
  double theta = -1.5707963267948966;
  for (std::size_t i = 0; i < n; ++i) {
    const double span = L.totals[i] * avail / T;
    L.groups[i] = {theta, theta + span};
    double phi = theta;
    const double floor = std::max(L.totals[i], 1e-12);
    for (std::size_t j = 0; j < n; ++j) {
      const double w = cell(i, j) * span / floor;
      L.sub[i * n + j] = {phi, w + phi};
      phi = w + phi;
    }
    theta = (theta + span) + gap;
  }
  // A pair's ribbon carries its flows both ways: one that runs only from j
  // to i draws it as well as one from i to j.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j) {
      if (!(chord_cell(matrix, i, j) > 0) && !(j != i && chord_cell(matrix, j, i) > 0)) continue;
      L.ribbons.emplace_back(i, j);
    }
  return L;
}

void write_ribbon_path(std::string& out, double cx, double cy, double r, double s0, double s1, double t0,
                       double t1) {
  const char* l1 = (s1 - s0 > kPi) ? "1" : "0";
  const char* l2 = (t1 - t0 > kPi) ? "1" : "0";
  const double xs0 = std::cos(s0) * r + cx, ys0 = std::sin(s0) * r + cy;
  out.push_back('M');
  pt(out, xs0, ys0);
  out.push_back('A');
  pt(out, r, r);
  out.append(" 0 ").append(l1).append(" 1 ");
  pt(out, std::cos(s1) * r + cx, std::sin(s1) * r + cy);
  out.push_back('Q');
  pt(out, cx, cy);
  out.push_back(' ');
  pt(out, std::cos(t1) * r + cx, std::sin(t1) * r + cy);
  out.push_back('A');
  pt(out, r, r);
  out.append(" 0 ").append(l2).append(" 0 ");
  pt(out, std::cos(t0) * r + cx, std::sin(t0) * r + cy);
  out.push_back('Q');
  pt(out, cx, cy);
  out.push_back(' ');
  pt(out, xs0, ys0);
  out.push_back('Z');
}

}  // namespace korv::plot
