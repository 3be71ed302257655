/*
 * Turns date texts into seconds since 1970-01-01 and derives calendar fields, roundings and shifts
 * from such seconds. Two integer conversions carry the calendar work, one from a date to a day
 * number and one back, both counting in 400-year eras of years that start in March. The frame
 * functions read one column, compute every row independently in parallel and return a new frame,
 * leaving the input as it was. NaN stands for a missing instant and is passed through by each of
 * them.
 */
#include "services/data/dframe/transform/datetime.hpp"

#include <tbb/blocked_range.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/diag.hpp"
#include "platform/errors.hpp"
#include "platform/json/json.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/unicode.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Accepts digits with at most one leading '+', so "+07" reads as 7, while an empty text, a minus
// sign or a space fails. A value too large for T fails as well, through from_chars' error code.
template <class T>
bool read_unsigned(std::string_view s, T& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// C++ division truncates toward zero, which would put instants before 1970 in the wrong day. Here
// -1 / 86400 is 0 with a remainder of opposite sign to b, so 1 is taken off and the result is -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::uint32_t days_in_month(std::int64_t y, std::uint32_t m) {
  static const std::uint32_t d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m indexes the table unchecked, so callers must have made sure that it is 1 to 12.
  return m == 2 && leap(y) ? 29 : d[m - 1];
}

template <class F>
void par_each(std::size_t n, F&& f) {
  // Rows are handed out in ranges with a grain of 4096 and may run on several threads at once, so
  // f must write nothing but its own row's slot.
  par::parallel_for(tbb::blocked_range<std::size_t>(0, n, 4096), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
  });
}

}  // namespace

// Days from 1970-01-01, negative before it. Years start in March here, so the leap day comes last
// and month lengths follow one formula. For 1970-01-01, y is 1969, era 4, yoe 369, mp 10 and doy
// 306; doe is then 135080, and 584388 + 135080 - 719468 gives 0.
std::int64_t day_count_from_date(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  const std::int64_t y = month < 3 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - 400 * era;
  const std::int64_t mp = std::int64_t((month + 9) % 12);
  const std::int64_t doy = (153 * mp + 2) / 5 + std::int64_t(day) - 1;
  const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  return 146097 * era + doe - 719468;
}

namespace {

// The instant a text names; nullopt when it does not read (seconds written
// "nan" read, as a missing instant).
std::optional<double> read_date_time(std::string_view text) {
  const std::string_view s = text::strip_white_space(text);
  if (s.empty()) return std::nullopt;
  const std::size_t cut = s.find_first_of(" T");
  const std::string_view date = s.substr(0, cut);
  const bool has_time = cut != std::string_view::npos;
  // The first '-' ends the year, so a text that begins with a minus sign has an empty year and
  // does not read.
  const std::size_t d1 = date.find('-');
  if (d1 == std::string_view::npos) return std::nullopt;
  const std::size_t d2 = date.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  std::int64_t year;
  std::uint32_t month, day, hour = 0, minute = 0;
  if (!read_unsigned(date.substr(0, d1), year) || !read_unsigned(date.substr(d1 + 1, d2 - d1 - 1), month) ||
      !read_unsigned(date.substr(d2 + 1), day))
    return std::nullopt;
  // A date that no calendar holds (month 13, 30 February, day 0) is missing.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  double seconds = 0.0;
  if (has_time) {
    const std::string_view t = s.substr(cut + 1);
    const std::size_t c1 = t.find(':');
    // The hour is required once a separator is present, while minutes and seconds may be left out:
    // "2024-03-10T12" reads as noon, but "2024-03-10 12:" fails on its empty minute.
    if (!read_unsigned(t.substr(0, c1), hour)) return std::nullopt;
    if (c1 != std::string_view::npos) {
      const std::size_t c2 = t.find(':', c1 + 1);
      if (!read_unsigned(t.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1), minute))
        return std::nullopt;
      if (c2 != std::string_view::npos) {
        const auto v = parse_number(t.substr(c2 + 1));
        if (!v) return std::nullopt;
        seconds = *v;
      }
    }
  }
  // Day and time arithmetic in checked 64-bit integers: past their reach the
  // instant is missing, not a wrapped one (the day count itself overflows
  // far beyond the last year a second count reaches).
  if (year > 292277026596) return std::nullopt;
  const std::int64_t D = day_count_from_date(year, month, day);
  std::int64_t whole;
  if (__builtin_mul_overflow(D, std::int64_t(86400), &whole) ||
      __builtin_add_overflow(whole, std::int64_t(hour) * 3600 + std::int64_t(minute) * 60, &whole))
    return std::nullopt;
  // Seconds are added last, as a double, so that fractions survive. "2024-03-10 12:30:15" is day
  // 19792, so whole is 1710028800 + 45000 and the result is 1710073815.
  return double(whole) + seconds;
}

}  // namespace

double parse_date_time_text(std::string_view text) { return read_date_time(text).value_or(kNaN); }

DateTimeFields date_time_fields(double x) {
  const double fl = std::floor(x);
  std::int64_t s;
  // Converting a double outside the 64-bit range to an integer is undefined behaviour, so the
  // value is clamped first. The negated comparison also catches NaN, which ends up at the maximum;
  // callers that want NaN kept must test for it beforehand.
  if (!(fl < 9223372036854775807.0)) s = std::numeric_limits<std::int64_t>::max();
  else if (!(fl >= -9223372036854775808.0)) s = std::numeric_limits<std::int64_t>::min();
  else s = std::int64_t(fl);
  // Flooring keeps the time of day counted forward from midnight: for x = -1, days is -1 and sod
  // is 86399, which is 23:59:59 on 1969-12-31.
  const std::int64_t days = floor_div(s, 86400);
  const std::int64_t sod = s - 86400 * days;
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - 146097 * era;
  // The inverse of day_count_from_date. The divisions take out the leap days passed so far, so
  // that 365 divides evenly into years. Day 0 has doe 135080, which gives yoe 369, doy 306 and mp
  // 10, hence 1 January; the year is raised by one because January and February belong to the
  // March year before.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  DateTimeFields f{};
  f.day = std::uint32_t(doy - (153 * mp + 2) / 5 + 1);
  f.month = std::uint32_t(mp < 10 ? mp + 3 : mp - 9);
  f.year = yoe + 400 * era + (f.month <= 2 ? 1 : 0);
  f.hour = std::uint32_t(sod / 3600);
  f.minute = std::uint32_t((sod % 3600) / 60);
  f.second = std::uint32_t(sod % 60);
  // Day 0 was a Thursday, which is 3 when Monday is 0. The second modulo lifts negative
  // remainders: day -4 gives -1, then 6, a Sunday.
  f.weekday = std::uint32_t(((days + 3) % 7 + 7) % 7);
  f.day_of_year = std::uint32_t(day_count_from_date(f.year, f.month, f.day) - day_count_from_date(f.year, 1, 1) + 1);
  return f;
}

FrameData frame_to_datetime(const FrameData& f, std::string_view col) {
  const ColumnTexts t = column_texts(column_by_name(f, col));
  std::vector<double> v(t.size());
  // Texts that say something but no date are told, once: a column of
  // another date form would otherwise turn to NaN without a word. Empty
  // texts are missing values, not failures.
  std::vector<std::uint8_t> unread(t.size(), 0);
  // The flags are bytes and not vector<bool>, whose packed bits would make neighbouring rows race
  // on one word.
  par_each(t.size(), [&](std::size_t i) {
    const std::optional<double> x = read_date_time(t.at(i));
    v[i] = x.value_or(kNaN);
    unread[i] = !x && !text::strip_white_space(t.at(i)).empty();
  });
  std::size_t count = 0, first = 0;
  // Walks backward so that first ends on the lowest unread row while count takes them all.
  for (std::size_t i = unread.size(); i-- > 0;)
    if (unread[i]) ++count, first = i;
  if (count)
    diag::write_line("korvanth: to_datetime: " + std::to_string(count) + " of " + std::to_string(t.size()) +
                     " texts in column " + json::quoted_excerpt(col, '\'') + " did not read as a date and are NaN; the first is " +
                     json::quoted_excerpt(t.at(first)) + " in row " + std::to_string(first) +
                     " (dates are read as year-month-day, such as 2024-03-10 or 2024-03-10 12:30:15)\n");
  // The parsed column takes the place of the text one under the same name, in a copy, so the list
  // of names needs no change.
  FrameData out = f;
  out.columns.insert_or_assign(std::string(col), Column::num(std::move(v)));
  return out;
}

FrameData frame_dt_field(const FrameData& f, std::string_view col, DtField field) {
  // Indexed by the enum's value, so the order must match DtField.
  static const char* kSuffix[] = {"year", "month", "day", "hour", "minute", "second", "weekday", "dayofyear", "quarter"};
  const std::vector<double> x = column_as_f64(column_by_name(f, col));
  std::vector<double> v(x.size());
  par_each(x.size(), [&](std::size_t i) {
    // This has to come before date_time_fields, which would turn NaN into the fields of the latest
    // instant it can hold.
    if (std::isnan(x[i])) {
      v[i] = kNaN;
      return;
    }
    const DateTimeFields d = date_time_fields(x[i]);
    switch (field) {
      case DtField::year: v[i] = double(d.year); break;
      case DtField::month: v[i] = d.month; break;
      case DtField::day: v[i] = d.day; break;
      case DtField::hour: v[i] = d.hour; break;
      case DtField::minute: v[i] = d.minute; break;
      case DtField::second: v[i] = d.second; break;
      case DtField::weekday: v[i] = d.weekday; break;
      case DtField::dayofyear: v[i] = d.day_of_year; break;
      // Integer division groups the months by three: March gives 2 / 3 + 1 = 1 and April gives 3 /
      // 3 + 1 = 2.
      case DtField::quarter: v[i] = (d.month - 1) / 3 + 1; break;
    }
  });
  return with_suffixed_column(f, col, kSuffix[int(field)], Column::num(std::move(v)));
}

// Names are matched exactly, case included, and "m" means minute.
double time_unit_seconds(std::string_view u) {
  if (u == "s" || u == "second") return 1;
  if (u == "m" || u == "min" || u == "minute") return 60;
  if (u == "h" || u == "hour") return 3600;
  if (u == "d" || u == "day") return 86400;
  throw ValueError("unsupported unit '" + std::string(u) + "', expected second/minute/hour/day");
}

FrameData frame_dt_round(const FrameData& f, std::string_view col, std::string_view unit, DtRound mode) {
  static const char* kPrefix[] = {"floor_", "ceil_", "round_"};
  // Looked up before the column is read, so an unknown unit throws before any row work.
  const double u = time_unit_seconds(unit);
  const std::vector<double> x = column_as_f64(column_by_name(f, col));
  std::vector<double> v(x.size());
  par_each(x.size(), [&](std::size_t i) {
    const double q = x[i] / u;
    // Works on whole units counted from the epoch. With minutes, 90 is 1.5 units: floor gives 60,
    // ceil 120 and round 120. std::round takes halves away from zero, so -90 rounds to -120, while
    // ceil gives -60.
    const double r = mode == DtRound::floor ? std::floor(q) : mode == DtRound::ceil ? std::ceil(q) : std::round(q);
    v[i] = std::isnan(x[i]) ? kNaN : r * u;
  });
  return with_suffixed_column(f, col, std::string(kPrefix[int(mode)]) + std::string(unit), Column::num(std::move(v)));
}

FrameData frame_dt_add_seconds(const FrameData& f, std::string_view col, double seconds) {
  const std::vector<double> x = column_as_f64(column_by_name(f, col));
  std::vector<double> v(x.size());
  // The offset may be negative or fractional, and it is not part of the new column's name.
  par_each(x.size(), [&](std::size_t i) { v[i] = std::isnan(x[i]) ? kNaN : x[i] + seconds; });
  return with_suffixed_column(f, col, "shifted", Column::num(std::move(v)));
}

}  // namespace korv::data
