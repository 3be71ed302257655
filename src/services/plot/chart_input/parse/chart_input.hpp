#pragma once
// The chart input record of every chart builder and its reader.
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/plot/chart_input/parse/sanitize.hpp"

namespace korv::plot {

struct All {
  std::string title;
  ChartData data;
  ChartOptions options;
};

// One member of the payload object other than "title": the decoded key and
// its value. A reader that takes a pair marks it and moves the value out.
struct PendingPair {
  std::string key;
  json::Value value;
  bool taken = false;
};
using PendingPairs = std::vector<PendingPair>;

// Take the pairs whose keys are theirs, in list order; the first failure is
// thrown as json::Error without position.
ChartData read_chart_data(PendingPairs& pairs);
ChartOptions read_chart_options(PendingPairs& pairs);

// Never fails: on bad input one line goes to stderr and the all-absent All
// comes back.
All parse_chart_input(std::string_view payload);

}  // namespace korv::plot
