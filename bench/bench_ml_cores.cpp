// Times one machine-learning core on data written by bench/bench_ml_cores.py.
//   bench_ml_cores <core> <x.bin> <rows> <cols> <y.bin> <q.bin> <qrows> <reps>
// x, q: row-major f64; y: f64 targets or labels. Prints the best time in seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "services/ml/linear/logistic.hpp"
#include "services/ml/linear/ridge.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"
#include "services/ml/neighbors/neighbors.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/preprocessing/scalers.hpp"
#include "services/ml/tree/decision_tree.hpp"
#include "services/ml/tree/adaboost.hpp"
#include "services/ml/tree/random_forest.hpp"

#include <cmath>

#include <tbb/parallel_for.h>

using namespace korv::ml;

// Reads the matrices and targets once, then for each repetition runs the branch named on the
// command line and keeps the shortest time. Most branches fit a new model on x and predict q; the
// scaler transforms x itself. Loading stays outside the clock, while building and destroying the
// model fall inside it. One output number per repetition goes into a sum printed beside the time,
// which keeps the work from being optimised away.
static std::vector<double> load(const char* path, std::size_t n) {
  std::vector<double> v(n);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(double)));
  return v;
}

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: bench_ml_cores core x rows cols y q qrows reps\n");
    return 2;
  }
  const std::string core = argv[1];
  const std::uint64_t rows = std::strtoull(argv[3], nullptr, 10), cols = std::strtoull(argv[4], nullptr, 10);
  const std::uint64_t qrows = std::strtoull(argv[7], nullptr, 10);
  const int reps = std::atoi(argv[8]);
  const auto x = load(argv[2], rows * cols);
  const auto y = load(argv[5], rows);
  const auto q = load(argv[6], qrows * cols);
  // Labels come from the same doubles as the regression targets, cut toward zero: 2.0 becomes 2.
  // The classifiers take these, the regressors take y.
  std::vector<std::int32_t> labels(y.begin(), y.end());
  // The views are built on the vectors' own storage, so x and q must stay alive and unresized
  // through the loop.
  const MatrixView xv{x.data(), rows, cols}, qv{q.data(), qrows, cols};
  double best = 1e300, sink = 0;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (core == "ridge") {
      Ridge m;
      m.fit(xv, y);
      sink += m.predict(qv)[0];
    } else if (core == "ols") {
      LinearRegression m;
      m.fit(xv, y);
      sink += m.predict(qv)[0];
    } else if (core == "ridge_classifier") {
      RidgeClassifier m;
      m.fit(xv, labels);
      sink += m.predict(qv)[0];
    } else if (core == "logistic") {
      LogisticRegression m;
      m.fit(xv, labels);
      // Predicts row 0 alone, so this figure is nearly all fitting, unlike the branches that
      // predict the whole of q.
      sink += m.predict_row(q, cols, 0);
    } else if (core == "gaussian_nb") {
      GaussianNB m;
      m.fit(xv, labels);
      sink += m.predict(qv, qrows)[0];
    } else if (core == "standard_scaler") {
      StandardScaler m;
      m.fit(x, rows, cols);
      // new double[] leaves the array unset; a vector would first write rows * cols zeros inside
      // the timed span.
      const std::unique_ptr<double[]> out(new double[rows * cols]);
      m.transform_to(x, rows, cols, out.get());
      sink += out[0];
    } else if (core == "knn") {
      KNeighborsClassifier m;
      m.fit(xv, labels);
      sink += m.predict(qv)[0];
    } else if (core == "tree") {
      DecisionTreeClassifier m;
      // Binning the features is part of the timed fit.
      m.fit(labels, bin_features(xv));
      sink += m.predict(q, qrows, cols)[0];
    } else if (core == "forest") {
      // 100 trees on sqrt(features) candidates, as the peer's defaults.
      const BinnedFeatures b = bin_features(xv);
      ForestTreeSettings st;
      // The cast cuts the root down: 20 columns give 4 candidates.
      st.max_features = std::uint64_t(std::sqrt(double(cols)));
      const auto classes = unique_class_labels(labels);
      // Sized before the loop so that each task writes only its own slot and needs no lock.
      std::vector<std::vector<std::int32_t>> votes(100);
      tbb::parallel_for(0, 100, [&](int i) {
        votes[i] = build_forest_class_tree(std::uint64_t(i), labels, b, st).predict(q, qrows, cols);
      });
      std::vector<std::int32_t> pred(qrows);
      // Starts after the first parallel_for has returned, when every tree's predictions are in
      // place. Each row's vote reads across the trees and writes one element of pred.
      tbb::parallel_for(std::uint64_t(0), qrows, [&](std::uint64_t r) { pred[r] = forest_class_vote(votes, classes, r); });
      sink += pred[0];
    } else if (core == "adaboost") {
      // 50 stumps, as the peer's defaults.
      AdaBoostClassifier m;
      m.fit(xv, labels);
      sink += m.predict(qv)[0];
    } else if (core == "adaboost_regressor") {
      AdaBoostRegressor m;
      m.fit(xv, y);
      sink += m.predict(qv)[0];
    } else {
      std::fprintf(stderr, "unknown core %s\n", core.c_str());
      return 2;
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("%.6f %g\n", best, sink);
  return 0;
}
