#pragma once
// The common first steps of the fitted operations: matrices (training rows
// there must be), then targets or labels, each checked against the training
// rows; on a mismatch the error reply is written and false returned.
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "services/ml/requests/helpers.hpp"

namespace korv::ml {

inline bool rows_fit(const MlInput& in, std::string& out) {
  if (in.error.empty()) return true;
  put_error(out, in.error);
  return false;
}

inline bool targets_fit(const MlInput& in, const Targets& y, std::string& out) {
  const std::string e = count_mismatch(y.key, y.values.size(), in.n_train);
  if (e.empty()) return true;
  put_error(out, e);
  return false;
}

// Labels must match the rows (there are training rows, so at least one
// class).
inline bool labels_fit(const MlInput& in, const ClassLabels& y, std::string& out) {
  const std::string e = count_mismatch(y.key, y.values.size(), in.n_train);
  if (e.empty()) return true;
  put_error(out, e);
  return false;
}

// A fit whose weights are not all finite numbers (steps that overshot until
// they overflowed, a penalty weight that leaves nothing to fit, data near
// the largest double) answers an error saying what to change, not its
// weights: written null they would read as a model. False when the error is
// written.
inline bool weights_finite(std::span<const double> coef, double intercept, std::string_view advice,
                           std::string& out) {
  bool finite = std::isfinite(intercept);
  for (const double w : coef) finite = finite && std::isfinite(w);
  if (finite) return true;
  std::string e = "the fit diverged (its weights are not finite numbers): ";
  e += advice;
  put_error(out, e);
  return false;
}
// The same for the scores of a model search (a fold's R² of data that
// overflowed): an error, never a null score to rank.
inline bool scores_finite(std::span<const double> scores, std::string& out) {
  for (const double v : scores)
    if (!std::isfinite(v)) {
      put_error(out, "a fold's score is not a finite number: the data overflowed its sums; scale the data");
      return false;
    }
  return true;
}

inline void put_predictions(std::string& out, std::span<const std::int32_t> p) {
  out += "{\"predictions\":";
  put_int_array(out, p);
  out += '}';
}
inline void put_predictions(std::string& out, std::span<const double> p) {
  out += "{\"predictions\":";
  put_f64_array(out, p);
  out += '}';
}

}  // namespace korv::ml
