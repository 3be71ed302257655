#pragma once
// One named list of labelled numbers, and its descriptive statistics.
#include <cstdint>
#include <string>
#include <vector>

namespace korv::data {

struct DataPoint {
  std::string label;
  double value;
};

struct Dataset {
  std::string name;
  std::vector<DataPoint> points;
};

struct DatasetStats {
  double min = 0, max = 0, mean = 0, std_dev = 0, sum = 0;
  std::uint64_t count = 0;
};

Dataset dataset_from_list(const std::vector<double>& values, const std::vector<std::string>* labels);
// Consecutive runs of ceil(len / n) points, named chunk_<i>; none for n = 0.
std::vector<Dataset> dataset_chunks(const Dataset& d, std::uint64_t n);
DatasetStats dataset_stats(const Dataset& d);
// "DatasetStats(min=..., max=..., mean=..., std_dev=..., count=...)".
std::string dataset_stats_text(const DatasetStats& s);

}  // namespace korv::data
