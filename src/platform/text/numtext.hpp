#pragma once
// Number texts shared by every writer of markup, scripts and messages.
// The append forms write straight onto the end of the caller's buffer through
// a small stack buffer; they never build temporary strings.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace korv::text {

// Saturating float to pixel: truncation toward zero, NaN as 0, out-of-range
// values clamp to the signed 32-bit limits.
// The hot appenders are inline: page writers call them for every attribute.
// They append by length; two char pointers would pick the iterator-pair
// overload of append, which goes through replace.
inline std::int32_t to_px(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
// Same rule into 64 bits, for sizes and counts derived from input.
inline std::int64_t to_i64_sat(double v) noexcept {
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; everything at or above it saturates.
  if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Raw forms for hot loops: each writes at p and returns the end of what it
// wrote; the caller has made the room (see Room). Widths at most: an integer
// 20 bytes, two decimals 24, a colour 7.
namespace detail {
// The two lower-case hex digits of every byte.
struct HexPairs {
  char text[512];
};
inline constexpr HexPairs kHexPairs = [] {
  HexPairs t{};
  constexpr char kHex[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    t.text[2 * b] = kHex[b >> 4];
    t.text[2 * b + 1] = kHex[b & 0xF];
  }
  return t;
}();
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// Decimal digits of q < 10^8: the count first, then two digits a step from
// the end.
inline char* write_small_uint(char* p, std::uint32_t q) noexcept {
  const unsigned n = 1u + (q >= 10) + (q >= 100) + (q >= 1000) + (q >= 10000) + (q >= 100000) +
                     (q >= 1000000) + (q >= 10000000);
  char* w = p + n;
  while (q >= 100) {
    const std::uint32_t r = q % 100;
    q /= 100;
    w -= 2;
    std::memcpy(w, kDigitPairs + 2 * r, 2);
  }
  if (q >= 10) std::memcpy(w - 2, kDigitPairs + 2 * q, 2);
  else w[-1] = static_cast<char>('0' + q);
  return p + n;
}
}  // namespace detail

namespace detail {
// Negative and long integers, out of line so that the common path inlines.
char* write_int_wide(char* p, std::int64_t v) noexcept;
char* write_uint_wide(char* p, std::uint64_t v) noexcept;
}  // namespace detail

inline char* write_int(char* p, std::int64_t v) noexcept {
  if (v >= 0 && v < 100000000) [[likely]] return detail::write_small_uint(p, static_cast<std::uint32_t>(v));
  return detail::write_int_wide(p, v);
}
inline char* write_uint(char* p, std::uint64_t v) noexcept {
  if (v < 100000000) [[likely]] return detail::write_small_uint(p, static_cast<std::uint32_t>(v));
  return detail::write_uint_wide(p, v);
}
inline char* write_hex_rgb(char* p, std::uint32_t rgb) noexcept {
  p[0] = '#';
  std::memcpy(p + 1, detail::kHexPairs.text + 2 * ((rgb >> 16) & 0xFF), 2);
  std::memcpy(p + 3, detail::kHexPairs.text + 2 * ((rgb >> 8) & 0xFF), 2);
  std::memcpy(p + 5, detail::kHexPairs.text + 2 * (rgb & 0xFF), 2);
  return p + 7;
}

namespace detail {
// The scaled value at or past 2^32, or NaN: written out of line so that the
// common path stays small enough to inline.
char* write_two_decimals_wide(char* p, double s) noexcept;
}  // namespace detail

inline char* write_two_decimals(char* p, double v) noexcept {
  const double s = std::fabs(v) * 100.0 + 0.5;
  if (v < 0) *p++ = '-';
  if (s < 4294967296.0) [[likely]] {  // false for NaN; markup coordinates land here
    const auto m32 = static_cast<std::uint32_t>(static_cast<std::int64_t>(s));
    const std::uint32_t q = m32 / 100;
    p = detail::write_small_uint(p, q);
    p[0] = '.';
    std::memcpy(p + 1, detail::kDigitPairs + 2 * (m32 - q * 100), 2);
    return p + 3;
  }
  return detail::write_two_decimals_wide(p, s);
}
// A data value written for a reader or a script (data attributes, tooltip
// rows, messages): the two-decimal text where it is the value's own digits
// ("1.50", "30.00", "-2.00"), else the shortest text that reads back as the
// same double, plain for decimal exponents -5..15 and with an exponent past
// them ("-2.966", "0.0049", "1e-7", "1.85e17"). Zero, -0.0 included, is
// "0.00"; a value that is not finite has no digits and writes "0.00" as the
// two-decimal form does for NaN (callers leave missing values out). Writes
// within kValueMax bytes of p, bytes past the returned end as scratch.
inline constexpr std::size_t kValueMax = 32;
namespace detail {
// Values of 2^45 and more, not finite, or not held by two decimals.
char* write_value_wide(char* p, double v) noexcept;
// Below 2^45 a hundredth is wider than the spacing of doubles, so the
// two-decimal text of a = |v| reads back as a exactly when m / 100 rounds
// to it, and then it is the value's shortest digits (false for NaN).
inline bool two_decimals_hold(double a) noexcept {
  if (!(a < 35184372088832.0)) return false;
  const auto m = static_cast<std::uint64_t>(a * 100.0 + 0.5);
  return static_cast<double>(m) / 100.0 == a;
}
}  // namespace detail
inline char* write_value(char* p, double v) noexcept {
  if (detail::two_decimals_hold(std::fabs(v))) [[likely]] return write_two_decimals(p, v);
  return detail::write_value_wide(p, v);
}

// A value the chart derived from data values by arithmetic (a parent's sum,
// a running total, a duration, a midpoint), written for a reader or a
// script: its fifteen significant digits, which hold all the data gave it
// and none of the arithmetic's noise, in write_value's layout:
// 57.900000000000006 -> "57.90", 1.1999999999999997 -> "1.20",
// 0.0123456789012345678 -> "0.0123456789012346". Within kValueMax bytes.
namespace detail {
char* write_derived_wide(char* p, double v) noexcept;
char* write_label_wide(char* p, double v) noexcept;
}  // namespace detail
inline char* write_derived(char* p, double v) noexcept {
  if (detail::two_decimals_hold(std::fabs(v))) [[likely]] return write_two_decimals(p, v);
  return detail::write_derived_wide(p, v);
}

// A number shown as a label (a value label, a legend end, a statistic in a
// tooltip row: a mean, a quartile, a bin edge): two decimals as ever where
// they show two significant digits or more, 0.1 <= |v| < 2^45; a smaller
// value keeps two significant digits where two decimals would show one or
// none ("0.0049", "0.017", "1.2e-7", "0.00030" for 0.000296; a value of two
// decimals reads as ever),
// a larger one its own text as write_value writes it ("1.85e17"), where two
// decimals would carry digits the value does not have or saturate. Zero is
// "0.00". Within kValueMax bytes of p.
inline char* write_label(char* p, double v) noexcept {
  const double a = std::fabs(v);
  if ((a >= 0.1 && a < 35184372088832.0) || a == 0) [[likely]] return write_two_decimals(p, v);  // false for NaN
  return detail::write_label_wide(p, v);
}

// A value label in the compact form of the value-labelled families
// (waterfall steps, bullets, funnel stages, the donut's total): two decimals
// of the value in the largest unit it reaches, "k" from a thousand, "M" from
// a million, "B" from a billion, "T" from a trillion, else two decimals
// ("2.50M", "-1.20k", "20.71T", "0.50"); below 0.1, where two decimals
// would show one leading digit or none, its two leading digits ("0.036",
// "0.0049", "1e-300"). From a thousand T on, where the
// quotient would be as long as the value, its three leading digits with the
// exponent ("6.02e23", "1.79e308": the largest doubles' digits are cut, not
// rounded past them). Within kValueMax bytes of p.
char* write_compact_label(char* p, double v) noexcept;

template <std::size_t N>
inline char* write_lit(char* p, const char (&lit)[N]) noexcept {
  std::memcpy(p, lit, N - 1);
  return p + (N - 1);
}
inline char* write_text(char* p, std::string_view s) noexcept {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Room for raw writes at the end of out, at most `most` bytes: out is cut
// back to what was written (up to p) when the room goes.
class Room {
 public:
  Room(std::string& out, std::size_t most) : p(grow(out, most)), out_(out) {}
  ~Room() { out_.resize(static_cast<std::size_t>(p - out_.data())); }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  char* p;

 private:
  // Out of line: inlined with a constant `most`, the zero fill of the room
  // becomes a string instruction that is slow to start for a few hundred
  // bytes, where the library's fill is not.
  static char* grow(std::string& out, std::size_t most);

  std::string& out_;
};

// Decimal integers: base 10, "-" for negatives, no grouping.
inline void append_int(std::string& out, std::int64_t v) {
  char buf[24];
  out.append(buf, static_cast<std::size_t>(write_int(buf, v) - buf));
}
inline void append_uint(std::string& out, std::uint64_t v) {
  char buf[24];
  out.append(buf, static_cast<std::size_t>(write_uint(buf, v) - buf));
}
std::string int_text(std::int64_t v);

// The pixel conversion written as a decimal integer.
inline void append_px(std::string& out, double v) { append_int(out, to_px(v)); }

// "#" and six lower-case hex digits of the low 24 bits of 0xRRGGBB.
inline void append_hex_rgb(std::string& out, std::uint32_t rgb) {
  char buf[7];
  write_hex_rgb(buf, rgb);
  out.append(buf, 7);
}
std::string hex_rgb(std::uint32_t rgb);

// Shortest round-trip decimal in plain positional notation, never an exponent:
// 0.1 -> "0.1", 3.0 -> "3", 1e21 -> "1000000000000000000000", -0.0 -> "-0",
// NaN -> "NaN", infinities "inf" / "-inf".
void append_shortest(std::string& out, double v);
std::string shortest(double v);

// Debug float form: shortest round trip, whole values keep ".0"; plain while
// the decimal exponent of the first significant digit lies in -5..15, else
// mantissa "e" exponent ("1e16", "1.5e-7", "1e100"). -0.0 -> "-0.0".
void append_debug_float(std::string& out, double v);
std::string debug_float(double v);
// The raw form (see Room): writes within kDebugFloatMax bytes of p, bytes
// past the returned end as scratch; `signed_exp` writes a "+" before a
// non-negative exponent ("1e+16"), as the JSON writer does.
inline constexpr std::size_t kDebugFloatMax = 32;
char* write_debug_float(char* p, double v, bool signed_exp = false) noexcept;

// Two decimals of generated markup: m = trunc(|v|*100 + 0.5) as u64 (0 for
// NaN, saturating at the u64 maximum), "-" only when v < 0, then m/100 "." and
// the two digits of m%100. -0.001 -> "-0.00", NaN -> "0.00".
inline void append_two_decimals(std::string& out, double v) {
  char buf[32];
  out.append(buf, static_cast<std::size_t>(write_two_decimals(buf, v) - buf));
}
std::string two_decimals(double v);

// The append and text forms of write_value, write_derived, write_label and
// write_compact_label.
namespace detail {
template <char* (*Write)(char*, double) noexcept>
inline void append_form(std::string& out, double v) {
  char buf[kValueMax];
  out.append(buf, static_cast<std::size_t>(Write(buf, v) - buf));
}
}  // namespace detail
inline void append_value(std::string& out, double v) { detail::append_form<write_value>(out, v); }
inline void append_derived(std::string& out, double v) { detail::append_form<write_derived>(out, v); }
inline void append_label(std::string& out, double v) { detail::append_form<write_label>(out, v); }
inline void append_compact_label(std::string& out, double v) { detail::append_form<write_compact_label>(out, v); }
std::string value_text(double v);
std::string derived_text(double v);
std::string label_text(double v);

// Exact fixed notation with `decimals` digits after the point, rounded from the
// exact binary value, halfway cases to the even digit: 0.125 at 2 -> "0.12".
// NaN -> "NaN", infinities "inf" / "-inf".
void append_fixed(std::string& out, double v, unsigned decimals);
std::string fixed(double v, unsigned decimals);

// A number of generated markup or style (a coordinate, a size, a scale) with
// `decimals` digits after the point where those are its own, below 1e15;
// from there the value's shortest digits with an exponent ("1e308", as
// write_value writes them) rather than hundreds of digits. A number that is
// not finite is never written: an infinity stands as the largest double of
// its sign, NaN as 0.
inline constexpr double kFixedMarkupTop = 1e15;
void append_markup_number(std::string& out, double v, unsigned decimals);


// Markup pieces: a literal, then a number in one of the forms above.
inline void put_i(std::string& o, std::string_view lit, std::int64_t v) {
  o.append(lit);
  append_int(o, v);
}
inline void put_f2(std::string& o, std::string_view lit, double v) {
  o.append(lit);
  append_two_decimals(o, v);
}
inline void put_v(std::string& o, std::string_view lit, double v) {
  o.append(lit);
  append_value(o, v);
}
inline void put_derived(std::string& o, std::string_view lit, double v) {
  o.append(lit);
  append_derived(o, v);
}
inline void put_lbl(std::string& o, std::string_view lit, double v) {
  o.append(lit);
  append_label(o, v);
}
inline void put_hex(std::string& o, std::string_view lit, std::uint32_t rgb) {
  o.append(lit);
  append_hex_rgb(o, rgb);
}

}  // namespace korv::text
