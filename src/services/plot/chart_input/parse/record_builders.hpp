#pragma once
// Field-by-field builders of the data and options records. Both readers of
// the chart input drive them: read_chart_data / read_chart_options over the
// pending pairs, and parse_chart_input straight from the cursor, which hands
// long arrays over without building a tree for them.
//
// take_* check the duplicate rule, store the value and throw json::Error
// (without position) on a data failure.
#include <array>
#include <cstdint>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"

namespace korv::plot::detail {

class DataBuilder {
 public:
  void take_value(std::uint8_t id, json::Value& v);
  // The cursor stands on the value; arrays of list fields are read in place.
  void take_from_cursor(std::uint8_t id, json::Cursor& c);
  bool seen(std::uint8_t id) const noexcept { return seen_[id]; }
  ChartData& record() noexcept { return out_; }

 private:
  void mark(std::uint8_t id);
  ChartData out_;
  std::array<bool, CHART_DATA_FIELD_COUNT> seen_{};
};

class OptionsBuilder {
 public:
  void take_value(std::uint8_t id, json::Value& v);
  void take_from_cursor(std::uint8_t id, json::Cursor& c);
  bool seen(std::uint8_t id) const noexcept { return seen_[id]; }
  ChartOptions& record() noexcept { return out_; }

 private:
  void mark(std::uint8_t id);
  ChartOptions out_;
  std::array<bool, CHART_OPTION_COUNT> seen_{};
};

}  // namespace korv::plot::detail
