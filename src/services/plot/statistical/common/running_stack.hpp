#pragma once
// A stack's segments placed by its running sums. Each edge is the pixel of
// the sum reached there, mapped once (and rounded once, where the page
// writes whole pixels), and the next segment starts at that very pixel:
// the stack is as tall as its total within a pixel however many segments it
// holds. A segment rounded on its own and stacked on the rounded one drifts
// up to a pixel a segment: a bar of many small ones is drawn short, or none.
// Values below 0 stack down from the base and the others up, or (`Sides::one`)
// every value moves one sum, up or down; the sums are compensated.
#include "services/common/compensated_sum.hpp"

namespace korv::plot {

class RunningStack {
 public:
  // A segment's edges in pixels: `from` on the base's side.
  struct Span {
    double from;
    double to;
    double top() const noexcept { return from < to ? from : to; }
    double extent() const noexcept { return from < to ? to - from : from - to; }
  };

  enum class Sides { two, one };

  explicit RunningStack(double base_px, Sides sides = Sides::two) noexcept
      : up_px_(base_px), down_px_(base_px), one_(sides == Sides::one) {}

  // The segment of v, where `px` maps a running sum (of either sign) to its
  // pixel.
  template <class Px>
  Span add(double v, Px&& px) {
    const bool down = v < 0.0 && !one_;
    CompensatedSum& sum = down ? down_ : up_;
    double& edge = down ? down_px_ : up_px_;
    sum += v;
    const Span s{edge, px(sum.value())};
    edge = s.to;
    return s;
  }

 private:
  CompensatedSum up_, down_;
  double up_px_, down_px_;
  bool one_;
};

}  // namespace korv::plot
