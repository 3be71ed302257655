#pragma once
// K-means: greedy k-means++ seeding, Lloyd iterations with distance bounds
// (or dense dot products for very many clusters), restarts and a sampled
// path for large inputs. Deterministic: the same arguments give the same
// clustering. Shared by the cluster charts and the machine-learning calls.
#include <cstdint>
#include <vector>

namespace korv::ml {

struct KMeansResult {
  std::vector<std::uint32_t> labels;  // one per row
  std::vector<double> centroids;      // k' rows of d values
  double inertia = 0;
  std::uint64_t n_iter = 0;           // Lloyd passes of the run kept
};

// The arithmetic steps (multiply-adds) a fit's arguments ask for, an upper
// bound in the fit's own paths, saturating: the seeding and first assignment
// of every restart, which no tolerance cuts short, and each Lloyd pass.
struct KMeansWork {
  std::uint64_t seeding = 0;
  std::uint64_t per_restart = 0;
  std::uint64_t per_pass = 0;
};
KMeansWork kmeans_work(std::uint64_t n, std::uint64_t d, std::uint64_t k, std::uint64_t n_init) noexcept;

// Iteration limit applied to every run whatever the caller asks.
inline constexpr std::uint64_t KMEANS_MAX_ITER_CAP = 10000;

// SplitMix64 output function.
constexpr std::uint64_t kmeans_mix(std::uint64_t z) noexcept {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ULL;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return z;
}

std::vector<double> kmeans_plus_plus_init(const double* data, std::uint64_t rows, std::uint64_t d, std::uint64_t k,
                                          std::uint64_t seed, bool parallel = false);
KMeansResult kmeans_lloyd(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                          std::vector<double> centroids, std::uint64_t max_iter, double tol, bool parallel);
KMeansResult kmeans_run(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                        std::uint64_t max_iter, std::uint64_t seed, bool single_threaded, double tol);
KMeansResult kmeans_fit(const double* data, std::uint64_t n, std::uint64_t d, std::uint64_t k,
                        std::uint64_t max_iter, double tol, std::uint64_t n_init);

}  // namespace korv::ml
