#pragma once
// Cell-wise rewrites of columns and derived columns: abs, round, replace,
// mapping, masks, running and lagged values, ranks, bins and scaling.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/data/dframe/mod.hpp"
#include "services/data/dframe/select/filter.hpp"

namespace korv::data {

FrameData frame_abs(const FrameData& f);
// Large decimals keep the values; large negative ones give signed zeros.
FrameData frame_round(const FrameData& f, std::int32_t decimals);
FrameData replace_column_value(const FrameData& f, std::string_view col, const PyCell& old_value, const PyCell& new_value);
FrameData map_column_values(const FrameData& f, std::string_view col,
                            const std::unordered_map<std::string, std::string>& mapping);
// Rows past the shorter of the two columns keep their values.
FrameData where_mask_column(const FrameData& f, std::string_view col, std::string_view cond_col, const PyCell& other,
                            bool keep_when);

enum class Running : std::uint8_t { cumsum, cumprod, cummax, cummin, diff, pct_change };
FrameData frame_running(const FrameData& f, std::string_view col, Running r);
FrameData frame_shift(const FrameData& f, std::string_view col, std::int64_t periods);
FrameData frame_rank(const FrameData& f, std::string_view col);
FrameData frame_bin(const FrameData& f, std::string_view col, std::uint64_t n_bins);
FrameData frame_normalize(const FrameData& f, std::string_view col);
// The column converted to the kind a dtype word names, in its own place;
// ValueError "unsupported dtype '<w>', expected float/str/bool" otherwise.
FrameData frame_astype(const FrameData& f, std::string_view col, std::string_view dtype);

double cell_as_number(const PyCell& v);
bool cell_as_bool(const PyCell& v);

}  // namespace korv::data
