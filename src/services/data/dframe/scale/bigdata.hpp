#pragma once
// Helpers for frames too large to sort or copy casually.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// min(k, n) distinct positions below n, ascending (reservoir sampling over
// SplitMix64; the clock seeds it when no seed is given).
std::vector<std::uint64_t> sample_row_indices(std::uint64_t n, std::uint64_t k, std::optional<std::uint64_t> seed);
FrameData histogram_frame(const FrameData& f, std::string_view col, std::uint64_t bins);
FrameData sample_frac_frame(const FrameData& f, double frac, std::optional<std::uint64_t> seed);
// NaN when the column holds no number, or when max_samples is 0.
double approx_quantile(const FrameData& f, std::string_view col, double q, std::uint64_t max_samples,
                       std::optional<std::uint64_t> seed);
std::vector<FrameData> chunk_frames(const FrameData& f, std::uint64_t size);
std::vector<std::pair<std::string, std::uint64_t>> distinct_counts(const FrameData& f);
// ValueError naming both bounds when lo <= hi does not hold.
FrameData clip_frame(const FrameData& f, std::string_view col, double lo, double hi);
// The excess kurtosis of the column's numbers (NaN dropped); 0 below 4 values.
double column_kurtosis(const FrameData& f, std::string_view col);
// The k-th smallest value (NaN after every number); v is reordered.
double select_nth_f64(std::vector<double>& v, std::size_t k);

}  // namespace korv::data
