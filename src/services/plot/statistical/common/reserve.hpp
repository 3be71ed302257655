#pragma once
// Up-front buffer sizes from input counts: base + per * count, saturating and
// capped, so that a huge input reserves a sane amount and the buffer grows.
#include <cstddef>
#include <span>
#include <string>

namespace korv::plot {

inline constexpr std::size_t kReserveCap = std::size_t(256) << 20;

constexpr std::size_t capped_reserve(std::size_t base, std::size_t per, std::size_t count) noexcept {
  if (base >= kReserveCap) return kReserveCap;
  if (count != 0 && per > (kReserveCap - base) / count) return kReserveCap;
  return base + per * count;
}

// count_a * count_b with the same saturation, for grids of series x points.
constexpr std::size_t sat_mul(std::size_t a, std::size_t b) noexcept {
  if (a != 0 && b > static_cast<std::size_t>(-1) / a) return static_cast<std::size_t>(-1);
  return a * b;
}

constexpr std::size_t sat_add(std::size_t a, std::size_t b) noexcept {
  return b > static_cast<std::size_t>(-1) - a ? static_cast<std::size_t>(-1) : a + b;
}

// Bytes of the first n texts, for sizing a page before it is written.
inline std::size_t text_bytes(std::span<const std::string> texts, std::size_t n = static_cast<std::size_t>(-1)) {
  std::size_t sum = 0;
  for (std::size_t i = 0; i < n && i < texts.size(); ++i) sum += texts[i].size();
  return sum;
}

}  // namespace korv::plot
