#pragma once
// Bucket aggregation of chart-data export: long columns reduced to at most a
// given number of points.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korv {

enum class BucketAgg : std::uint8_t { Mean, Sum, Min, Max, First, Last, Median };

// ValueError naming the accepted words for any other word.
BucketAgg bucket_agg_from_word(std::string_view word);
// One value of a non-empty bucket. Min and max skip NaN, and a bucket with no
// number in it gives NaN; the median sorts NaN last.
double bucket_aggregate(const double* v, std::size_t len, BucketAgg agg);
// Bucket size for n values and a point cap: ceil(n / max_points); 0 when no
// reduction applies (n = 0, max_points = 0 or n <= max_points).
std::uint64_t bucket_size(std::uint64_t n, std::uint64_t max_points);
// The middle row of each bucket of size b over n rows (of an even bucket the
// later of its two middle rows).
std::vector<std::size_t> bucket_middle_rows(std::size_t n, std::uint64_t b);
// x at the middle row of each bucket of size b.
std::vector<double> bucket_middles(const std::vector<double>& x, std::uint64_t b);
// agg of each bucket of size b, buckets computed on the pool.
std::vector<double> bucket_values(const std::vector<double>& y, std::uint64_t b, BucketAgg agg);

}  // namespace korv
