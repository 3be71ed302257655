#include "services/plot/statistical/venn/exclusive_regions.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/venn/venn_record.hpp"

namespace korv::plot::venn {
namespace {

constexpr double kPi = 3.141592653589793;
// Stretches and arcs narrower than this (radians) draw nothing.
constexpr double kNoAngle = 1e-9;

struct Centre {
  double x, y;
};

// How far from O a ray at angle t runs inside circle c.
double reach(const VennCircle& c, Centre o, double t) {
  const double dx = c.x - o.x, dy = c.y - o.y;
  const double b = dx * std::cos(t) + dy * std::sin(t);
  return b + std::sqrt(std::max(c.r * c.r - (dx * dx + dy * dy) + b * b, 0.0));
}

// The angles from O of the points where two circles' outlines cross (none,
// or two).
int crossings(const VennCircle& a, const VennCircle& b, Centre o, double* out) {
  const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
  if (!(d > 0) || !(d < a.r + b.r) || !(d > std::fabs(a.r - b.r))) return 0;
  const double along = (a.r * a.r - b.r * b.r + d * d) / (2 * d);
  const double h = std::sqrt(std::max(a.r * a.r - along * along, 0.0));
  const double mx = a.x + along * dx / d, my = a.y + along * dy / d;
  out[0] = std::atan2(my + h * dx / d - o.y, mx - h * dy / d - o.x);
  out[1] = std::atan2(my - h * dx / d - o.y, mx + h * dy / d - o.x);
  return 2;
}

struct Envelope {
  const std::vector<VennCircle>& circles;
  Centre o;

  void push(std::vector<Stretch>& out, double from, double to, std::int64_t top, std::int64_t second) const {
    if (!out.empty() && out.back().top == top && out.back().second == second && out.back().to == from) {
      out.back().to = to;
      return;
    }
    out.push_back({from, to, top, second});
  }

  // The two highest of up to four circles over [from, to), split where any
  // two of them cross.
  void split(std::vector<Stretch>& out, double from, double to, const std::array<std::int64_t, 4>& in) const {
    std::array<std::int64_t, 4> c{};
    std::size_t n = 0;
    for (const std::int64_t k : in)
      if (k >= 0 && std::find(c.begin(), c.begin() + n, k) == c.begin() + n) c[n++] = k;
    std::array<double, 14> cuts{};
    std::size_t m = 0;
    cuts[m++] = from;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b) {
        double at[2];
        const int k = crossings(circles[c[a]], circles[c[b]], o, at);
        for (int j = 0; j < k; ++j)
          if (at[j] > from && at[j] < to) cuts[m++] = at[j];
      }
    cuts[m++] = to;
    std::sort(cuts.begin(), cuts.begin() + m);
    for (std::size_t s = 0; s + 1 < m; ++s) {
      const double u = cuts[s], v = cuts[s + 1];
      if (!(v > u)) continue;
      const double mid = 0.5 * (u + v);
      std::int64_t top = -1, second = -1;
      double rt = -1, rs = -1;
      for (std::size_t a = 0; a < n; ++a) {
        const double r = reach(circles[c[a]], o, mid);
        if (r > rt) {
          second = top, rs = rt;
          top = c[a], rt = r;
        } else if (r > rs) {
          second = c[a], rs = r;
        }
      }
      push(out, u, v, top, second);
    }
  }

  std::vector<Stretch> merge(const std::vector<Stretch>& a, const std::vector<Stretch>& b) const {
    std::vector<Stretch> out;
    out.reserve(a.size() + b.size() + 4);
    std::size_t i = 0, j = 0;
    double t = -kPi;
    while (i < a.size() && j < b.size()) {
      const double end = std::min(a[i].to, b[j].to);
      if (end > t) split(out, t, end, {a[i].top, a[i].second, b[j].top, b[j].second});
      t = std::max(t, end);
      if (a[i].to <= t) ++i;
      if (j < b.size() && b[j].to <= t) ++j;
    }
    return out;
  }

  std::vector<Stretch> over(std::size_t lo, std::size_t hi) const {
    if (hi - lo == 1) return {{-kPi, kPi, static_cast<std::int64_t>(lo), -1}};
    const std::size_t mid = lo + (hi - lo) / 2;
    return merge(over(lo, mid), over(mid, hi));
  }
};

// The point of circle c's outline at angle t from O.
Centre rim(const VennCircle& c, Centre o, double t) {
  const double r = reach(c, o, t);
  return {o.x + r * std::cos(t), o.y + r * std::sin(t)};
}

void point(std::string& out, Centre p) {
  text::append_two_decimals(out, p.x);
  out.push_back(' ');
  text::append_two_decimals(out, p.y);
}

// An arc of circle c from where the path stands (its point at angle `from`)
// to its point at angle `to`, along increasing angles when `forward`.
void arc(std::string& out, const VennCircle& c, Centre o, double from, double to, bool forward) {
  if (!(std::fabs(to - from) > kNoAngle)) return;
  const Centre p = rim(c, o, from), q = rim(c, o, to);
  double turn = forward ? std::atan2(q.y - c.y, q.x - c.x) - std::atan2(p.y - c.y, p.x - c.x)
                        : std::atan2(p.y - c.y, p.x - c.x) - std::atan2(q.y - c.y, q.x - c.x);
  while (turn < 0) turn += 2 * kPi;
  out.append(" A ");
  text::append_two_decimals(out, c.r);
  out.push_back(' ');
  text::append_two_decimals(out, c.r);
  out.append(turn > kPi ? " 0 1 " : " 0 0 ").push_back(forward ? '1' : '0');
  out.push_back(' ');
  point(out, q);
}

// The widest the region between circle `top` and circle `second` gets over
// [from, to]: the best of a few rays, then narrowed in on around it.
double widest(const VennCircle& top, const VennCircle& second, Centre o, double from, double to) {
  const auto gap = [&](double t) { return reach(top, o, t) - reach(second, o, t); };
  constexpr int kRays = 16;
  int best = 0;
  double w = gap(from);
  for (int k = 1; k <= kRays; ++k) {
    const double g = gap(from + (to - from) * k / kRays);
    if (g > w) w = g, best = k;
  }
  double lo = from + (to - from) * std::max(best - 1, 0) / kRays, hi = from + (to - from) * std::min(best + 1, kRays) / kRays;
  for (int k = 0; k < 40; ++k) {
    const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (gap(a) < gap(b)) lo = a;
    else hi = b;
  }
  return std::max(w, gap(0.5 * (lo + hi)));
}

}  // namespace

std::vector<Stretch> top_two(const std::vector<VennCircle>& circles, double ox, double oy) {
  if (circles.empty()) return {};
  for (const VennCircle& c : circles)
    if (!(std::hypot(c.x - ox, c.y - oy) < c.r)) return {};
  return Envelope{circles, {ox, oy}}.over(0, circles.size());
}

std::vector<Region> exclusive_regions(const std::vector<VennCircle>& circles, double ox, double oy) {
  std::vector<Region> out(circles.size());
  const std::vector<Stretch> s = top_two(circles, ox, oy);
  if (s.empty()) return out;
  const Centre o{ox, oy};
  const std::size_t m = s.size();
  // A run of stretches with one top is one outline; the first run starts
  // where the top changes, so that a run across -pi stays whole.
  std::size_t start = 0;
  while (start < m && s[start].top == s[(start + m - 1) % m].top) ++start;
  if (start == m) {
    // one circle on top all round: the whole circle, less the others' outline inside it
    const VennCircle& c = circles[s[0].top];
    Region& r = out[s[0].top];
    r.path.append("M ");
    point(r.path, rim(c, o, -kPi));
    arc(r.path, c, o, -kPi, 0, true);
    arc(r.path, c, o, 0, kPi, true);
    r.path.append(" Z");
    if (s[0].second < 0) {
      r.thickness = c.r;
      return out;
    }
    r.path.append(" M ");
    point(r.path, rim(circles[s[m - 1].second], o, kPi));
    for (std::size_t k = m; k-- > 0;) {
      arc(r.path, circles[s[k].second], o, s[k].to, s[k].from, false);
      r.thickness = std::max(r.thickness, widest(c, circles[s[k].second], o, s[k].from, s[k].to));
    }
    r.path.append(" Z");
    return out;
  }
  for (std::size_t done = 0; done < m;) {
    const std::size_t first = (start + done) % m;
    const std::int64_t top = s[first].top;
    std::size_t len = 1;
    while (done + len < m && s[(first + len) % m].top == top) ++len;
    done += len;
    // angles made to rise across the run, past pi where it wraps
    const auto from_of = [&](std::size_t k) { return s[(first + k) % m].from + ((first + k) % m < first ? 2 * kPi : 0); };
    const auto to_of = [&](std::size_t k) { return s[(first + k) % m].to + ((first + k) % m < first ? 2 * kPi : 0); };
    const VennCircle& c = circles[top];
    Region& r = out[top];
    std::string& p = r.path;
    if (!p.empty()) p.push_back(' ');
    p.append("M ");
    point(p, rim(c, o, from_of(0)));
    arc(p, c, o, from_of(0), to_of(len - 1), true);
    // back along the circles under it, one arc for stretches under one circle
    for (std::size_t k = len; k-- > 0;) {
      const std::int64_t second = s[(first + k) % m].second;
      const double to = to_of(k);
      r.thickness = std::max(r.thickness, widest(c, circles[second], o, from_of(k), to));
      while (k > 0 && s[(first + k - 1) % m].second == second) {
        --k;
        r.thickness = std::max(r.thickness, widest(c, circles[second], o, from_of(k), to_of(k)));
      }
      arc(p, circles[second], o, to, from_of(k), false);
    }
    p.append(" Z");
  }
  return out;
}

}  // namespace korv::plot::venn
