#pragma once
// A running sum that carries the rounding error of each addition beside it
// (Neumaier's form of Kahan summation), so a sum a chart writes to fifteen
// digits holds the data's digits: a hundred thousand 0.1 give 10000, where
// plain addition drifts to 10000.0000000188.
#include <cmath>

namespace korv {

class CompensatedSum {
 public:
  CompensatedSum() = default;
  explicit CompensatedSum(double start) noexcept : sum_(start) {}

  void add(double v) noexcept {
    const double t = sum_ + v;
    // The part of the smaller term that the addition lost; an infinite or
    // NaN sum has no error to carry.
    if (std::isfinite(t)) c_ += std::fabs(sum_) >= std::fabs(v) ? (sum_ - t) + v : (v - t) + sum_;
    sum_ = t;
  }
  CompensatedSum& operator+=(double v) noexcept {
    add(v);
    return *this;
  }
  // The sum with its correction (a sum of -0.0 stays -0.0); past the double
  // range the plain sum.
  double value() const noexcept { return std::isfinite(sum_) && c_ != 0.0 ? sum_ + c_ : sum_; }

 private:
  double sum_ = 0.0;
  double c_ = 0.0;
};

}  // namespace korv
