#pragma once
// Label union and the ROC and precision-recall curves. The curves sweep the
// pairs that exist in both lists, and count positives over those same pairs.
#include <cstdint>
#include <span>
#include <vector>

namespace korv::ml {

struct Curve {
  std::vector<double> a, b, thresholds;  // (fpr, tpr) or (precision, recall)
};

std::vector<std::int32_t> union_class_labels(std::span<const std::int32_t> a, std::span<const std::int32_t> b);
Curve compute_roc_curve(std::span<const std::int32_t> y_true, std::span<const double> y_score, std::int32_t pos_label);
Curve compute_precision_recall_curve(std::span<const std::int32_t> y_true, std::span<const double> y_score,
                                     std::int32_t pos_label);

}  // namespace korv::ml
