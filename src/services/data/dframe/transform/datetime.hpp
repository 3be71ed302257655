#pragma once
// Date-time texts to epoch seconds, and calendar fields and roundings of
// epoch-second columns (proleptic Gregorian, UTC).
#include <cstdint>
#include <string_view>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

std::int64_t day_count_from_date(std::int64_t year, std::uint32_t month, std::uint32_t day);
// NaN for a text that does not read, a date that does not exist, or an
// instant past the reach of a 64-bit second count.
double parse_date_time_text(std::string_view s);

struct DateTimeFields {
  std::int64_t year;
  std::uint32_t month, day, hour, minute, second, weekday, day_of_year;
};
DateTimeFields date_time_fields(double x);

FrameData frame_to_datetime(const FrameData& f, std::string_view col);
enum class DtField : std::uint8_t { year, month, day, hour, minute, second, weekday, dayofyear, quarter };
FrameData frame_dt_field(const FrameData& f, std::string_view col, DtField field);
enum class DtRound : std::uint8_t { floor, ceil, round };
// ValueError "unsupported unit '<unit>', expected second/minute/hour/day".
double time_unit_seconds(std::string_view unit);
FrameData frame_dt_round(const FrameData& f, std::string_view col, std::string_view unit, DtRound mode);
FrameData frame_dt_add_seconds(const FrameData& f, std::string_view col, double seconds);

}  // namespace korv::data
