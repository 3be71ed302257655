#pragma once
// Row sorting over order-preserving 64-bit keys.
#include <string>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// Order-preserving key of a float: a NaN with its sign bit set first, then
// -inf .. -0.0, 0.0 .. +inf, and the usual NaN (a missing value) last.
std::uint64_t f64_sort_key(double x) noexcept;
// One key per value; texts by their rank among the column's distinct texts.
std::vector<std::uint64_t> column_sort_keys(const Column& c, std::size_t nrows);
// Ascending by key, ties by row: a total order, so the result is stable.
void sort_pairs_by_key(std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs);
// Missing values (NaN) last ascending and first descending: descending is
// the exact reverse of ascending. Equal keys keep row order either way.
FrameData sort_rows(const FrameData& f, const std::vector<std::string>& cols, bool ascending);

}  // namespace korv::data
