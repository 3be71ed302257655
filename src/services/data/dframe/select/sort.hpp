#pragma once
// Row sorting over order-preserving 64-bit keys.
#include <string>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// Order-preserving key of a float. Every NaN, whatever its sign bit, maps to
// the largest key, so missing values sort after +inf.
std::uint64_t f64_sort_key(double x) noexcept;
// One key per value; texts by their rank among the column's distinct texts.
std::vector<std::uint64_t> column_sort_keys(const Column& c, std::size_t nrows);
// Ascending by key, ties by row: a total order, so the result is stable.
void sort_pairs_by_key(std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs);
// Missing values (NaN) last in either direction; equal keys keep row order.
FrameData sort_rows(const FrameData& f, const std::vector<std::string>& cols, bool ascending);

}  // namespace korv::data
