#include "services/plot/statistical/common/signed_scale.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"

namespace korv::plot {

SignedScale signed_scale(double lo, double hi, double top, int steps) noexcept {
  SignedScale s;
  s.steps = std::max(steps, 1);
  if (!(lo < 0.0)) {
    s.hi = top;
    s.step = top / s.steps;
    return s;
  }
  const double up = std::max(hi, 0.0), down = -lo;
  // The zero tick that gives the smallest step still covering both ends.
  int best_k = s.steps;
  double best = down / s.steps;
  if (up > 0.0) {
    best = std::numeric_limits<double>::infinity();
    for (int k = 1; k < s.steps; ++k) {
      const double st = std::max(down / k, up / (s.steps - k));
      if (st < best) {
        best = st;
        best_k = k;
      }
    }
  }
  s.zero_tick = best_k;
  s.step = best;
  s.lo = -best_k * best;
  s.hi = (s.steps - best_k) * best;
  return s;
}

void write_zero_line_h(std::string& out, std::int32_t x1, std::int32_t x2, std::int32_t y) {
  text::put_i(out, "<line class=\"zk-zero\" x1=\"", x1);
  text::put_i(out, "\" y1=\"", y);
  text::put_i(out, "\" x2=\"", x2);
  text::put_i(out, "\" y2=\"", y);
  out.append("\" stroke=\"#6b7280\" stroke-width=\"1\"/>");
}

void write_zero_line_v(std::string& out, std::int32_t x, std::int32_t y1, std::int32_t y2) {
  text::put_i(out, "<line class=\"zk-zero\" x1=\"", x);
  text::put_i(out, "\" y1=\"", y1);
  text::put_i(out, "\" x2=\"", x);
  text::put_i(out, "\" y2=\"", y2);
  out.append("\" stroke=\"#6b7280\" stroke-width=\"1\"/>");
}

}  // namespace korv::plot
