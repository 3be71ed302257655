/*
 * Builds new lists from others, one element for each index, integer or value given, in the same
 * order.
 */
#include <algorithm>
#include "services/plot/statistical/common/collect.hpp"

#include <cmath>

namespace korv::plot {

std::vector<std::string> gather_labels(std::span<const std::size_t> indices, std::span<const std::string> source) {
  return gather<std::string>(indices, source);
}

std::vector<std::vector<double>> gather_value_vectors(std::span<const std::size_t> indices,
                                                      std::span<const std::vector<double>> source) {
  return gather<std::vector<double>>(indices, source);
}

std::vector<std::int32_t> collect_int_range(std::int32_t lo, std::int32_t hi, std::uint32_t step) {
  std::vector<std::int32_t> out;
  if (hi < lo) return out;
  // Reserve a sane estimate; a huge range grows as it is filled.
  const auto n = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 16)));
  // The counter has 64 bits, so a range that ends at the largest int32 still ends. The product is
  // taken unsigned, where wrapping is defined: 3 times a step of 4294967295 gives -3.
  for (std::int64_t k = lo; k <= hi; ++k)
    out.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * step));
  return out;
}

std::vector<json::Value> collect_json_numbers(std::vector<double> values) {
  std::vector<json::Value> out;
  out.reserve(values.size());
  for (double v : values) {
    // JSON has no NaN or infinity, and a null in their place keeps the later values at their
    // index.
    if (std::isfinite(v)) out.emplace_back(v);
    else out.emplace_back(nullptr);
  }
  return out;
}

std::vector<json::Value> collect_json_strings(std::vector<std::string> texts) {
  std::vector<json::Value> out;
  out.reserve(texts.size());
  for (std::string& t : texts) out.emplace_back(std::move(t));
  return out;
}

}  // namespace korv::plot
