#pragma once
// The data record of a chart: 41 optional fields read under 44 keys
// (x, y and z each accept a second key). Declared once in chart_data_fields.inc.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

#define KORV_DATA_TYPE_TEXT_LIST std::optional<std::vector<std::string>>
#define KORV_DATA_TYPE_NUM_LIST std::optional<std::vector<double>>
#define KORV_DATA_TYPE_NUM_MATRIX std::optional<std::vector<std::vector<double>>>
#define KORV_DATA_TYPE_TEXT_MATRIX std::optional<std::vector<std::vector<std::string>>>
#define KORV_DATA_TYPE_INT_LIST std::optional<std::vector<std::int64_t>>
#define KORV_DATA_TYPE_NUMBER std::optional<double>

struct ChartData {
#define KORV_DATA(key, kind, alt) KORV_DATA_TYPE_##kind key;
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
};

enum class DataKind : std::uint8_t { TEXT_LIST, NUM_LIST, NUM_MATRIX, TEXT_MATRIX, INT_LIST, NUMBER };

inline constexpr std::size_t CHART_DATA_FIELD_COUNT = 0
#define KORV_DATA(key, kind, alt) +1
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
    ;
static_assert(CHART_DATA_FIELD_COUNT == 41);
inline constexpr std::uint8_t CHART_DATA_NONE = CHART_DATA_FIELD_COUNT;

// Own key of each field (the one error texts name).
inline constexpr std::array<std::string_view, CHART_DATA_FIELD_COUNT> CHART_DATA_KEYS = {
#define KORV_DATA(key, kind, alt) std::string_view(#key),
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
};

// Second key of a field, empty when it has none.
inline constexpr std::array<std::string_view, CHART_DATA_FIELD_COUNT> CHART_DATA_ALT_KEYS = {
#define KORV_DATA(key, kind, alt) std::string_view(#alt),
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
};

inline constexpr std::array<DataKind, CHART_DATA_FIELD_COUNT> CHART_DATA_KINDS = {
#define KORV_DATA(key, kind, alt) DataKind::kind,
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
};

// Field number 0..40 for one of the 44 keys, else 41.
std::uint8_t chart_data_field_id(std::string_view key) noexcept;

}  // namespace korv::plot
