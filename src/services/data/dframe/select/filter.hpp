#pragma once
// Row masks, row filters and missing values.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// One scalar cell argument: B, F or S, in this order.
using PyCell = std::variant<bool, double, std::string>;
std::string cell_value_text(const PyCell& v);

// Missing: NaN in Num, the empty text in Text, never in Bool.
bool is_missing(const Column& c, std::size_t row) noexcept;

FrameData isna_frame(const FrameData& f, bool negate);
std::vector<bool> isin_mask(const FrameData& f, std::string_view name, const std::vector<std::string>& values);
// Every later repetition of a key combination is marked; no keys means all
// columns in frame order.
std::vector<bool> duplicated_mask(const FrameData& f, const std::optional<std::vector<std::string>>& subset);
bool frames_equal(const FrameData& a, const FrameData& b);

enum class NumTest : std::uint8_t { Gt, Lt, Ge, Le, Between };
FrameData filter_rows_compare(const FrameData& f, std::string_view name, NumTest t, double a, double b = 0);
FrameData filter_rows_equal(const FrameData& f, std::string_view name, const PyCell& v);
FrameData filter_rows_in(const FrameData& f, std::string_view name, const std::vector<std::string>& values);
FrameData drop_missing_rows(const FrameData& f, const std::optional<std::vector<std::string>>& subset);
FrameData drop_duplicate_rows(const FrameData& f, const std::optional<std::vector<std::string>>& subset);
FrameData fill_missing(const FrameData& f, const PyCell& v);
FrameData fill_forward(const FrameData& f, std::string_view name, bool backward);

}  // namespace korv::data
