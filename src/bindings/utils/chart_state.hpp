#pragma once
// The chart state record C callers hand over as JSON (export handles, state
// stores): read strictly, every field required, and summarised as JSON.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korv::capi {

using HoverMap = std::unordered_map<std::string, std::string>;

struct ChartState {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::string title;
  std::vector<HoverMap> hover_data;
  std::array<std::uint8_t, 4> tooltip_bg_color{};
  std::array<std::uint8_t, 4> tooltip_text_color{};
  bool orientation = false;
  std::int32_t sort_mode = 0;
  std::uint8_t current_chart_kind = 0;
  bool is_3d_mode = false;
  float zoom = 0;
  double filter_threshold = 0;
  std::vector<bool> visible_elements;
  std::uint64_t limit_value = 0;
  std::vector<std::string> images_base64;
};

// Object form (keys in any order, unknown keys skipped, no repeats, all 15
// present) or the array of the 15 values; only whitespace after it.
// Absent on any failure; nothing partial.
std::optional<ChartState> parse_chart_state(std::string_view json);

// {"labels":[...],"values":[...]} plus "hover_data" keyed by position when
// there is at least one map.
std::string write_chart_state_summary(const ChartState& s);

}  // namespace korv::capi
