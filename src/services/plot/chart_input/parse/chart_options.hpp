#pragma once
// The chart options record: 221 optional presentation settings, declared once
// in chart_options_fields.inc. Every field is absent unless the payload gives
// it; the record holds no defaults, each reader supplies its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/plot/chart_input/annotate/annotation.hpp"

namespace korv::plot {

// Value kinds of the option fields. The first twelve are the general kinds;
// the last five have readers of their own.
enum class OptionKind : std::uint8_t {
  I32,
  U32,
  U64,
  U8,
  F64,
  BOOL,
  TEXT,
  F64_LIST,
  TEXT_LIST,
  I32_LIST,
  U32_LIST,
  U64_LIST,
  IMAGES,        // list of optional texts
  DESCRIPTIONS,  // groups of entries of texts
  ANNOTATIONS,   // list of Annotation
  FILL_OPACITY,  // any JSON value, converted to i32
  PRIORITY,      // any JSON value, converted to a u64 list
};

// Stored type per kind.
#define KORV_OPTION_TYPE_I32 std::optional<std::int32_t>
#define KORV_OPTION_TYPE_U32 std::optional<std::uint32_t>
#define KORV_OPTION_TYPE_U64 std::optional<std::uint64_t>
#define KORV_OPTION_TYPE_U8 std::optional<std::uint8_t>
#define KORV_OPTION_TYPE_F64 std::optional<double>
#define KORV_OPTION_TYPE_BOOL std::optional<bool>
#define KORV_OPTION_TYPE_TEXT std::optional<std::string>
#define KORV_OPTION_TYPE_F64_LIST std::optional<std::vector<double>>
#define KORV_OPTION_TYPE_TEXT_LIST std::optional<std::vector<std::string>>
#define KORV_OPTION_TYPE_I32_LIST std::optional<std::vector<std::int32_t>>
#define KORV_OPTION_TYPE_U32_LIST std::optional<std::vector<std::uint32_t>>
#define KORV_OPTION_TYPE_U64_LIST std::optional<std::vector<std::uint64_t>>
#define KORV_OPTION_TYPE_IMAGES std::optional<std::vector<std::optional<std::string>>>
#define KORV_OPTION_TYPE_DESCRIPTIONS std::optional<std::vector<std::vector<std::vector<std::string>>>>
#define KORV_OPTION_TYPE_ANNOTATIONS std::optional<std::vector<Annotation>>
#define KORV_OPTION_TYPE_FILL_OPACITY std::optional<std::int32_t>
#define KORV_OPTION_TYPE_PRIORITY std::optional<std::vector<std::uint64_t>>

struct ChartOptions {
#define KORV_OPTION(key, kind) KORV_OPTION_TYPE_##kind key;
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION

  // Number options the payload wrote as NaN or Infinity, which read as 0:
  // the option's id and the word's value, so that a line can name it.
  std::vector<std::pair<std::uint8_t, double>> number_words;

  // A width or height given as no size (0 or less), which the reader raised
  // to the least page (page_size.hpp).
  std::optional<std::int32_t> unsized_width, unsized_height;

  // True when `orientation` names a horizontal chart ("h", "hbar", ...).
  bool is_horizontal() const;
};

// Field ids, in declaration order.
enum class ChartOptionId : std::uint8_t {
#define KORV_OPTION(key, kind) key,
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION
};

inline constexpr std::size_t CHART_OPTION_COUNT = 0
#define KORV_OPTION(key, kind) +1
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION
    ;
static_assert(CHART_OPTION_COUNT == 221);

// The option as the payload wrote it: the word's value where it was one of
// the number words, else `read`, the value the chart took.
inline double as_written(const ChartOptions& o, ChartOptionId id, double read) noexcept {
  for (const auto& [at, v] : o.number_words)
    if (at == static_cast<std::uint8_t>(id)) return v;
  return read;
}

// "Not an option" field number.
inline constexpr std::uint8_t CHART_OPTION_NONE = CHART_OPTION_COUNT;
// A palette entry given as null or a non-finite word: that series' default
// colour (no colour the reader takes is this large and meant: colours are 24-bit).
inline constexpr std::uint32_t PALETTE_MISSING = 0xFFFFFFFFu;
// An entry of a per-item index list (edge ends, categories) given as null or
// a non-finite word: no item. Negative like every index that names none, and
// apart from a negative index the payload gives.
inline constexpr std::int32_t INDEX_MISSING = std::numeric_limits<std::int32_t>::min();

inline constexpr std::array<std::string_view, CHART_OPTION_COUNT> CHART_OPTION_KEYS = {
#define KORV_OPTION(key, kind) std::string_view(#key),
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION
};

inline constexpr std::array<OptionKind, CHART_OPTION_COUNT> CHART_OPTION_KINDS = {
#define KORV_OPTION(key, kind) OptionKind::kind,
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION
};

// Position of the key in CHART_OPTION_KEYS, else CHART_OPTION_NONE (221).
std::uint8_t chart_option_field_id(std::string_view key) noexcept;
std::uint8_t chart_option_field_id(std::span<const std::uint8_t> key) noexcept;
// Number form: n itself when below 221, else 221.
std::uint8_t chart_option_field_id(std::uint64_t n) noexcept;

}  // namespace korv::plot
