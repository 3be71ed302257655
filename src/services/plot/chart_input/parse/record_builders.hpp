#pragma once
// Field-by-field builders of the data and options records. Both readers of
// the chart input drive them: read_chart_data / read_chart_options over the
// pending pairs, and parse_chart_input straight from the cursor, which hands
// long arrays over without building a tree for them.
//
// take_* check the duplicate rule, store the value and throw json::Error
// (without position) on a data failure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/plot/chart_input/parse/sanitize.hpp"

namespace korv::plot::detail {

// Number lists and matrix rows read null elements, and the words the
// pre-pass replaced (`words`, offsets into the text the cursor reads), as the
// non-finite values that mark a missing number.
class DataBuilder {
 public:
  DataBuilder() = default;
  explicit DataBuilder(std::span<const NonFiniteWord> words) noexcept : words_(words) {}
  void take_value(std::uint8_t id, json::Value& v);
  // The cursor stands on the value; arrays of list fields are read in place.
  void take_from_cursor(std::uint8_t id, json::Cursor& c);
  bool seen(std::uint8_t id) const noexcept { return seen_[id]; }
  ChartData& record() noexcept { return out_; }

 private:
  void mark(std::uint8_t id);
  ChartData out_;
  std::array<bool, CHART_DATA_FIELD_COUNT> seen_{};
  std::span<const NonFiniteWord> words_;
  std::size_t next_word_ = 0;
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
