// Nested-circle layout of the hierarchy variants: roots around the middle,
// children on one ring inside their parent.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

// The square root makes a circle's area, not its radius, follow the value. NaN is caught first
// because std::max would pass it through; negatives count as 0.
double size_of(double v) noexcept { return std::isnan(v) ? 0.0 : std::sqrt(std::max(v, 0.0)); }

// Places the direct children of one node; returns nothing.
void place_children(std::vector<PackCircle>& c, std::span<const double> values, std::size_t node, double p) {
  const std::vector<std::size_t> kids = c[node].children;
  if (kids.empty()) return;
  const double px = c[node].x, py = c[node].y;
  const double d = std::max(c[node].r - 2.0 * p, 1.0);
  if (kids.size() == 1) {
    c[kids[0]].x = px;
    c[kids[0]].y = py;
    c[kids[0]].r = 0.88 * d;
    return;
  }
  const double k = static_cast<double>(kids.size());
  // The radius at which k equal circles on a ring touch their neighbours and the edge of d: six in
  // d = 90 give 90 / (2 + 1) = 30, with centres 60 out.
  const double g = d / std::max(1.0 / std::sin(std::numbers::pi / k) + 1.0, 2.0);
  double m = 0.0;
  for (const std::size_t q : kids) m = std::max(m, size_of(values[q]));
  m = size_measure(m);
  for (std::size_t j = 0; j < kids.size(); ++j) {
    const std::size_t q = kids[j];
    const double a = static_cast<double>(j) * (2.0 * std::numbers::pi) / k - std::numbers::pi / 2.0;
    // The size ratio is held to 0.42..1, so for g = 30 the radii stay between 11.34 and 27.
    const double r = std::max(std::min(1.0, std::max(0.42, size_of(values[q]) / m)) * g * 0.9, 2.0);
    // Each rim ends p short of d, so smaller circles have their centres farther out; one too large
    // for that sits at the parent's centre.
    const double dist = std::max(d - r - p, 0.0);
    c[q].x = dist * std::cos(a) + px;
    c[q].y = dist * std::sin(a) + py;
    c[q].r = r;
  }
}

}  // namespace

void place_pack_roots(std::vector<PackCircle>& c, std::span<const double> values, std::span<const std::size_t> roots,
                      std::int32_t width, std::int32_t height, double p) {
  const double r0 = std::max(static_cast<double>(std::min(width, height)) * 0.5 - 20.0, 30.0);
  const double cx = static_cast<double>(width) * 0.5, cy = static_cast<double>(height) * 0.5;
  const double k = static_cast<double>(roots.size());
  double m = 0.0;
  for (const std::size_t q : roots) m = std::max(m, size_of(values[q]));
  m = size_measure(m);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::size_t q = roots[i];
    const double a = static_cast<double>(i) * (2.0 * std::numbers::pi) / k - std::numbers::pi / 2.0;
    // On a 600 by 400 page r0 is 180: a lone root gets radius 165.6 at the centre, several get
    // between 33.66 and 61.2.
    double r = 0.92 * r0, d = 0.0;
    if (roots.size() >= 2) {
      r = std::min(1.0, std::max(0.55, size_of(values[q]) / m)) * (0.34 * r0);
      d = std::max(r0 - r - p, 0.0) * 0.82;
    }
    c[q].x = d * std::cos(a) + cx;
    c[q].y = d * std::sin(a) + cy;
    c[q].r = r;
  }
}

// Needs node's own circle placed already: each parent is laid out before its children are visited,
// because their rings read the centre and radius it gives them.
void pack_circle_children(std::vector<PackCircle>& c, std::span<const double> values, std::size_t node, double p) {
  // An explicit work list: a long chain of parents must not exhaust the call
  // stack, and the step bound ends the walk even if the child lists loop.
  std::vector<std::size_t> work{node};
  std::size_t steps = 0;
  while (!work.empty() && steps++ <= c.size()) {
    const std::size_t q = work.back();
    work.pop_back();
    place_children(c, values, q, p);
    const auto& kids = c[q].children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back(*it);
  }
}

}  // namespace korv::plot
