#pragma once
// Small list builders shared by the renderers: gathers by an index list, an
// integer range of multiples, and lists turned into JSON values.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/json/json.hpp"

namespace korv::plot {

// Element k of the result is a copy of source[indices[k]]; every index must
// be below source.size().
template <class T>
std::vector<T> gather(std::span<const std::size_t> indices, std::span<const T> source) {
  std::vector<T> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) out.push_back(source[i]);
  return out;
}

std::vector<std::string> gather_labels(std::span<const std::size_t> indices, std::span<const std::string> source);
std::vector<std::vector<double>> gather_value_vectors(std::span<const std::size_t> indices,
                                                      std::span<const std::vector<double>> source);
// Any series record (name and values), copied whole.
template <class Series>
std::vector<Series> gather_series(std::span<const std::size_t> indices, const std::vector<Series>& source) {
  return gather<Series>(indices, std::span<const Series>(source));
}

// k * step for k = lo..hi, the product wrapping in 32 bits; empty when hi < lo.
std::vector<std::int32_t> collect_int_range(std::int32_t lo, std::int32_t hi, std::uint32_t step);

// Finite values become numbers, NaN and the infinities null.
std::vector<json::Value> collect_json_numbers(std::vector<double> values);
// Texts move into string values; escaping is the JSON writer's.
std::vector<json::Value> collect_json_strings(std::vector<std::string> texts);

}  // namespace korv::plot
