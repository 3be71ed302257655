/*
 * Measures how far two labelings explain each other. One pass counts each label and each
 * co-occurring pair, and the mutual information of those counts is divided by the entropy of
 * either side.
 */
#include "services/ml/metrics/clustering.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {

std::pair<double, double> homogeneity_completeness(std::span<const std::int32_t> labels_true,
                                                   std::span<const std::int32_t> labels_pred) {
  const std::uint64_t n = std::min(labels_true.size(), labels_pred.size());
  if (n == 0) return {0.0, 0.0};
  const auto classes = unique_class_labels(labels_true);
  const auto clusters = unique_class_labels(labels_pred);
  const std::size_t nc = classes.size(), nk = clusters.size();
  // Sparse cells: (class, cluster) codes sorted and run-length counted, so the
  // table never spans classes x clusters.
  std::vector<std::uint64_t> cells(n);
  std::vector<std::uint64_t> a(nc, 0), b(nk, 0);
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto c = std::uint64_t(class_index(classes, labels_true[i]));
    const auto k = std::uint64_t(class_index(clusters, labels_pred[i]));
    ++a[c];
    ++b[k];
    // With nk = 3, class 2 and cluster 1 give code 7, which 7 / 3 and 7 % 3 take apart again.
    cells[i] = c * nk + k;
  }
  std::sort(cells.begin(), cells.end());
  const double dn = double(n);
  auto entropy = [&](const std::vector<std::uint64_t>& counts) {
    double h = 0;
    for (std::uint64_t v : counts)
      if (v) h -= (double(v) / dn) * std::log(double(v) / dn);
    return h;
  };
  const double hc = entropy(a), hk = entropy(b);
  double mi = 0;
  for (std::uint64_t i = 0; i < n;) {
    std::uint64_t j = i;
    while (j < n && cells[j] == cells[i]) ++j;
    const double nck = double(j - i);
    const std::uint64_t c = cells[i] / nk, k = cells[i] % nk;
    mi += (nck / dn) * std::log(dn * nck / (double(a[c]) * double(b[k])));
    i = j;
  }
  // A side with a single label has zero entropy and scores 1. Truth {0,0,1,1} against one cluster
  // gives homogeneity 0 and completeness 1.
  return {hc < 1e-15 ? 1.0 : mi / hc, hk < 1e-15 ? 1.0 : mi / hk};
}

}  // namespace korv::ml
