#pragma once
// The 37 named metrics of the metric score operation, looked up by exact
// name in a table built once. Every metric reads the request's arguments
// and answers one number; degenerate input gives the fixed value of its
// rule, never an error.
#include <cstdint>
#include <string_view>
#include <vector>

namespace korv::ml {

enum class AverageMode : std::uint8_t { Binary = 0, Macro = 1, Weighted = 2 };

struct MetricArgs {
  std::vector<std::int32_t> y_true_class, y_pred_class;
  std::vector<double> y_true, y_pred, y_score;
  std::vector<double> x;
  std::uint64_t n_rows = 0, n_cols = 0;
  std::vector<std::int32_t> labels, labels_true, labels_pred;
  AverageMode average = AverageMode::Binary;
  std::int32_t pos_label = 1;
  double beta = 1.0, alpha = 0.5, eps = 1e-15;
};

using MetricFn = double (*)(const MetricArgs&);

// The request lists a metric reads: the class forms of y_true and y_pred,
// their real forms, y_score, x and the three label lists.
enum MetricInput : std::uint16_t {
  kTrueClasses = 1,
  kPredClasses = 2,
  kTrueValues = 4,
  kPredValues = 8,
  kScores = 16,
  kMatrix = 32,
  kLabels = 64,
  kLabelsTrue = 128,
  kLabelsPred = 256,
};

// The function of that name, or nullptr.
MetricFn find_metric(std::string_view name);
// The lists the metric of that name reads (0 for an unknown name).
std::uint16_t metric_inputs(std::string_view name);
// Names in table order.
std::vector<std::string_view> metric_names();

// Truncation toward zero, saturated to the 32-bit range; NaN gives 0.
std::int32_t metric_class(double v) noexcept;

}  // namespace korv::ml
