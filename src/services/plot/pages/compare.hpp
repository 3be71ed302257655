#pragma once
// The comparison page: charts ranked by one number read from their data
// marks, each shown as a card with a rank badge above its notebook frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::pages {

// The sum ("sum" and any unknown word), average ("avg", "mean"), maximum,
// minimum or count of the numbers in the data-v="..." and then data-y="..."
// attributes of the page; 0 when there is none.
double data_metric(std::string_view page, std::string_view metric);

// The word written on the cards for a metric text: sum, avg, max, min or n.
std::string_view metric_label(std::string_view metric);

// The trimmed text after the first "zk-ttl" (between the next ">" and the
// following "<"), as it stands in the page; "Chart" when there is none.
std::string_view compare_label(std::string_view page);

// Entry positions in rank order: largest value first, equal values in input
// order, NaN after every number.
std::vector<std::size_t> rank_order(const std::vector<double>& values);

struct CompareOptions {
  std::optional<std::string_view> metric;  // absent: "sum"
  bool arrows = false;
  bool scale = false;
  std::optional<std::uint64_t> scale_to;  // position in `pages`
};

// `pages` holds the chart's own page first; it must not be empty.
std::string compare_page(const std::vector<std::string_view>& pages, const CompareOptions& opt);

}  // namespace korv::pages
