// Times the clustering cores on points read from a file, for the comparison
// script bench_cluster.py. Usage:
//   bench_cluster_core dbscan <points.f64> <labels.i32 out> <eps> <min_samples> <reps>
//   bench_cluster_core kmeans <points.f64> <labels.i32 out> <k> <n_init> <reps>
// Points are n rows of two little-endian doubles. Prints "seconds <best>"
// and, for k-means, "inertia <value>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/ml/cluster/dbscan.hpp"
#include "services/ml/cluster/kmeans.hpp"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: bench_cluster_core dbscan|kmeans points labels a b reps\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[2], "rb");
  if (!f) return 1;
  std::vector<double> pts;
  double buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, sizeof(double), 4096, f)) > 0) pts.insert(pts.end(), buf, buf + got);
  std::fclose(f);
  const std::size_t n = pts.size() / 2;
  const int reps = std::atoi(argv[6]);
  double best = 1e300;
  std::vector<std::int32_t> labels;
  double inertia = 0;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::strcmp(argv[1], "dbscan") == 0) {
      std::vector<double> x(n), y(n);
      for (std::size_t i = 0; i < n; ++i) {
        x[i] = pts[2 * i];
        y[i] = pts[2 * i + 1];
      }
      labels = korv::ml::dbscan_grid_2d(x, y, std::atof(argv[4]), std::strtoull(argv[5], nullptr, 10)).labels;
    } else {
      const auto res = korv::ml::kmeans_fit(pts.data(), n, 2, std::strtoull(argv[4], nullptr, 10), 300, 1e-4,
                                            std::strtoull(argv[5], nullptr, 10));
      labels.assign(res.labels.begin(), res.labels.end());
      inertia = res.inertia;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
  }
  std::FILE* o = std::fopen(argv[3], "wb");
  if (!o) return 1;
  std::fwrite(labels.data(), sizeof(std::int32_t), labels.size(), o);
  std::fclose(o);
  std::printf("seconds %.6f\n", best);
  if (std::strcmp(argv[1], "kmeans") == 0) std::printf("inertia %.17g\n", inertia);
  return 0;
}
