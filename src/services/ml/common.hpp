#pragma once
// Shared types of the machine-learning cores: the flat row-major matrix, its
// read-only view, and the two seeded generators.
#include <cstdint>
#include <span>
#include <vector>

namespace korv::ml {

// Read-only view of a row-major matrix: entry (r, c) at data[r * cols + c].
struct MatrixView {
  const double* data = nullptr;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  const double* row(std::uint64_t r) const noexcept { return data + r * cols; }
  double at(std::uint64_t r, std::uint64_t c) const noexcept { return data[r * cols + c]; }
  std::span<const double> row_span(std::uint64_t r) const noexcept { return {data + r * cols, cols}; }
};

struct Matrix {
  std::vector<double> data;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  Matrix() = default;
  Matrix(std::uint64_t r, std::uint64_t c) : data(r * c, 0.0), rows(r), cols(c) {}
  Matrix(std::vector<double> d, std::uint64_t r, std::uint64_t c) : data(std::move(d)), rows(r), cols(c) {}
  double& at(std::uint64_t r, std::uint64_t c) noexcept { return data[r * cols + c]; }
  double at(std::uint64_t r, std::uint64_t c) const noexcept { return data[r * cols + c]; }
  MatrixView view() const noexcept { return {data.data(), rows, cols}; }
  operator MatrixView() const noexcept { return view(); }
};

// x ^= x << 13; x ^= x >> 7; x ^= x << 17; the new state is the draw.
struct Xorshift64 {
  std::uint64_t state;
  explicit constexpr Xorshift64(std::uint64_t seed) noexcept : state(seed) {}
  constexpr std::uint64_t next() noexcept {
    std::uint64_t x = state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    state = x;
    return x;
  }
  constexpr std::uint64_t below(std::uint64_t m) noexcept { return next() % m; }
  // Uniform in [-0.5, 0.5]: the draw rounded to f64, times 2^-64, minus 0.5.
  double centred() noexcept { return static_cast<double>(next()) * 0x1p-64 - 0.5; }
};

// Adds the golden gamma, then the splitmix64 finaliser; output and new state.
struct SplitMix64 {
  std::uint64_t state;
  explicit constexpr SplitMix64(std::uint64_t seed) noexcept : state(seed) {}
  constexpr std::uint64_t next() noexcept {
    std::uint64_t z = state + 0x9E3779B97F4A7C15ULL;
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ULL;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBULL;
    z ^= z >> 31;
    state = z;
    return z;
  }
  constexpr std::uint64_t below(std::uint64_t m) noexcept { return next() % m; }
};

// What a core answers when its inputs cannot be fitted.
enum class FitStatus : std::uint8_t {
  ok,
  too_few_targets,  // fewer targets or labels than rows
  no_classes,       // no labels at all
  no_rows,
  bad_count,        // a requested count of zero
};

}  // namespace korv::ml
