/*
 * Builds a named list of labelled numbers, cuts it into runs and sums it up as statistics and
 * their text form. The functions keep no state and leave their input unchanged; chunks hold copies
 * of the points.
 */
#include "services/data/generic/dataset.hpp"

#include "platform/text/numtext.hpp"
#include "services/common/moments.hpp"
#include "services/data/dframe/aggregate/stats.hpp"

namespace korv::data {

// A null labels, or a list shorter than values, leaves the remaining labels empty; surplus labels
// are ignored.
Dataset dataset_from_list(const std::vector<double>& values, const std::vector<std::string>* labels) {
  Dataset d;
  d.name = "dataset";
  d.points.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    d.points.push_back({labels && i < labels->size() ? (*labels)[i] : std::string(), values[i]});
  return d;
}

std::vector<Dataset> dataset_chunks(const Dataset& d, std::uint64_t n) {
  std::vector<Dataset> out;
  const std::uint64_t len = d.points.size();
  if (len == 0 || n == 0) return out;
  // Rounds up: 10 points in 4 chunks give size 3 and runs of 3, 3, 3, 1. There can be fewer than n
  // chunks: 5 points with n = 4 give size 2 and runs of 2, 2, 1.
  const std::uint64_t size = len / n + (len % n != 0);  // no overflow for any n
  for (std::uint64_t i = 0, at = 0; at < len; ++i, at += size) {
    Dataset c;
    c.name = "chunk_" + std::to_string(i);
    // Cuts the last run short at the end of the points.
    const std::uint64_t end = std::min(len, at + size);
    c.points.assign(d.points.begin() + std::ptrdiff_t(at), d.points.begin() + std::ptrdiff_t(end));
    out.push_back(std::move(c));
  }
  return out;
}

DatasetStats dataset_stats(const Dataset& d) {
  std::vector<double> v;
  v.reserve(d.points.size());
  for (const DataPoint& p : d.points) v.push_back(p.value);
  const MinMaxSum m = column_min_max_sum(v);
  DatasetStats s;
  // No value has no extreme and no mean; its sum and count are 0.
  s.min = m.count ? m.min : korv::kNoStatistic;
  s.max = m.count ? m.max : korv::kNoStatistic;
  s.sum = m.sum;
  s.count = m.count;
  s.mean = korv::mean_of_sum(m.sum, m.count);
  // Uses the mean as an input, so it must come after s.mean is set.
  s.std_dev = sample_std_dev(v, s.mean);
  return s;
}

std::string dataset_stats_text(const DatasetStats& s) {
  return "DatasetStats(min=" + text::fixed(s.min, 4) + ", max=" + text::fixed(s.max, 4) +
         ", mean=" + text::fixed(s.mean, 4) + ", std_dev=" + text::fixed(s.std_dev, 4) +
         ", count=" + std::to_string(s.count) + ")";
}

}  // namespace korv::data
