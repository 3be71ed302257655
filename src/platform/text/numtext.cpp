#include "platform/text/numtext.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "platform/text/decimal.hpp"

namespace korv::text {

std::string int_text(std::int64_t v) {
  std::string s;
  append_int(s, v);
  return s;
}

std::string hex_rgb(std::uint32_t rgb) {
  std::string s;
  append_hex_rgb(s, rgb);
  return s;
}

namespace {

// Decimal digits of v >= 1.
inline int digit_count(std::uint64_t v) noexcept {
  const int t = ((64 - __builtin_clzll(v)) * 1233) >> 12;
  return t + 1 - (v < kPow10U[t]);
}

// The eight decimal digits of v < 10^8, leading zeros kept, as the bytes of
// a word in writing order: four-digit halves, then pairs, then digits, all
// lanes at once by multiply and shift.
inline std::uint64_t eight_digit_bytes(std::uint32_t v) noexcept {
  const std::uint64_t merged = std::uint64_t(v / 10000) | (std::uint64_t(v % 10000) << 32);
  const std::uint64_t hundreds_hi = ((merged * 10486) >> 20) & ((std::uint64_t{0x7F} << 32) | 0x7F);
  const std::uint64_t hundreds = ((merged - 100 * hundreds_hi) << 16) + hundreds_hi;
  std::uint64_t tens = ((hundreds * 103) >> 10) & ((std::uint64_t{0xF} << 48) | (std::uint64_t{0xF} << 32) |
                                                   (std::uint64_t{0xF} << 16) | 0xF);
  tens += (hundreds - 10 * tens) << 8;
  return tens + 0x3030303030303030ull;
}

// The n (1..20) decimal digits of v at d, the last at d + n. Words are
// stored whole: up to 8 bytes past d + n may be written over as scratch
// when n < 8, none past it otherwise.
inline void write_digits(char* d, std::uint64_t v, int n) noexcept {
  if (n <= 8) {
    const std::uint64_t w = eight_digit_bytes(static_cast<std::uint32_t>(v)) >> (8 * (8 - n));
    std::memcpy(d, &w, 8);
    return;
  }
  if (n > 16) {
    const std::uint64_t top = v / 10000000000000000ull;
    v -= top * 10000000000000000ull;
    const std::uint64_t hi = eight_digit_bytes(static_cast<std::uint32_t>(v / 100000000));
    const std::uint64_t lo = eight_digit_bytes(static_cast<std::uint32_t>(v % 100000000));
    const int k = n - 16;  // 1..4 digits before the last sixteen
    const std::uint64_t t = eight_digit_bytes(static_cast<std::uint32_t>(top)) >> (8 * (8 - k));
    std::memcpy(d, &t, 8);
    std::memcpy(d + k, &hi, 8);
    std::memcpy(d + k + 8, &lo, 8);
    return;
  }
  const std::uint64_t hi = eight_digit_bytes(static_cast<std::uint32_t>(v / 100000000)) >> (8 * (16 - n));
  const std::uint64_t lo = eight_digit_bytes(static_cast<std::uint32_t>(v % 100000000));
  std::memcpy(d, &hi, 8);
  std::memcpy(d + n - 8, &lo, 8);
}

// Shortest round-trip digits of a finite non-negative value:
// value = d[0].d[1..n) x 10^exp. The shortest digits closest to the value,
// ties to even: the digits the standard library's shortest form gives, at
// less than half its cost.
struct Digits {
  char d[24];
  int n = 0;
  int exp = 0;
};

inline void shortest_digits(double a, Digits& g) noexcept {
  if (a == 0) {
    g.d[0] = '0';
    g.n = 1;
    g.exp = 0;
    return;
  }
  const auto dec = fmt::detail::dragonbox::to_decimal(a);
  g.n = digit_count(dec.significand);
  write_digits(g.d, dec.significand, g.n);
  g.exp = dec.exponent + g.n - 1;
}

Digits shortest_digits(double a) {
  Digits g;
  shortest_digits(a, g);
  return g;
}

// Appends NaN / infinities; returns false for a finite value.
bool append_nonfinite(std::string& out, double v) {
  if (std::isnan(v)) {
    out.append("NaN", 3);
    return true;
  }
  if (std::isinf(v)) {
    if (v < 0) out.append("-inf", 4);
    else out.append("inf", 3);
    return true;
  }
  return false;
}

// Positional layout of the digits; `point_zero` adds ".0" to whole values.
void append_positional(std::string& out, const Digits& g, bool point_zero) {
  const int n = g.n, e = g.exp;
  if (e >= n - 1) {
    out.append(g.d, n);
    out.append(static_cast<std::size_t>(e - n + 1), '0');
    if (point_zero) out.append(".0", 2);
  } else if (e >= 0) {
    out.append(g.d, e + 1);
    out.push_back('.');
    out.append(g.d + e + 1, n - e - 1);
  } else {
    out.append("0.", 2);
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(g.d, n);
  }
}

// Digits written at p, the first of decimal exponent e >= 0 and f (at most
// 16) after the point: the f digits move up by one, a word at a time, to
// let the point in. The end of the number.
char* let_in_point(char* p, int e, int f) noexcept {
  char* const q = p + e + 1;
  std::uint64_t w0, w1;
  std::memcpy(&w0, q, 8);
  if (f > 8) {
    std::memcpy(&w1, q + 8, 8);
    std::memcpy(q + 9, &w1, 8);
  }
  std::memcpy(q + 1, &w0, 8);
  *q = '.';
  return q + 1 + f;
}

// d[.ddd]e[sign]exponent of the n digits sig, the first of exponent e:
// the digits from p + 1, the first moved down; `signed_exp` writes a "+"
// before a non-negative exponent.
char* write_exponent_form(char* p, std::uint64_t sig, int n, int e, bool signed_exp) noexcept {
  write_digits(p + 1, sig, n);
  p[0] = p[1];
  if (n > 1) {
    p[1] = '.';
    p += n + 1;
  } else {
    p += 1;
  }
  *p++ = 'e';
  if (signed_exp && e >= 0) *p++ = '+';
  return write_int(p, e);
}

}  // namespace

void append_shortest(std::string& out, double v) {
  if (append_nonfinite(out, v)) return;
  if (std::signbit(v)) out.push_back('-');
  append_positional(out, shortest_digits(std::fabs(v)), false);
}

std::string shortest(double v) {
  std::string s;
  append_shortest(s, v);
  return s;
}

// The digits go straight to their places: no text of the digits is laid
// out a second time, and every move is a whole word. Each write stays
// within kDebugFloatMax bytes of the start (the widest, a sign, 17 digits
// and the point, or a word of scratch past a shorter form, ends by 26).
char* write_debug_float(char* p, double v, bool signed_exp) noexcept {
  if (std::isnan(v)) return write_lit(p, "NaN");
  if (std::isinf(v)) return v < 0 ? write_lit(p, "-inf") : write_lit(p, "inf");
  if (std::signbit(v)) *p++ = '-';
  const double a = std::fabs(v);
  // Whole values below 2^53 are their own shortest digits.
  if (a < 9007199254740992.0 && a == static_cast<double>(static_cast<std::uint64_t>(a))) {
    const auto w = static_cast<std::uint64_t>(a);
    const int n = w ? digit_count(w) : 1;
    write_digits(p, w, n);
    p += n;
    return write_lit(p, ".0");
  }
  const auto dec = fmt::detail::dragonbox::to_decimal(a);
  const int n = digit_count(dec.significand);
  const int e = dec.exponent + n - 1;
  if (e >= -5 && e <= 15) {
    if (e >= n - 1) {
      // Whole, with e - n + 1 zeros after the digits (at most 15).
      write_digits(p, dec.significand, n);
      for (int k = 0; k < e - n + 1; k += 8) std::memcpy(p + n + k, "00000000", 8);
      p += e + 1;
      return write_lit(p, ".0");
    }
    if (e >= 0) {
      write_digits(p, dec.significand, n);
      return let_in_point(p, e, n - e - 1);
    }
    // "0.", -e - 1 zeros (at most 4), the digits.
    std::memcpy(p, "0.000000", 8);
    p += 1 - e;
    write_digits(p, dec.significand, n);
    return p + n;
  }
  return write_exponent_form(p, dec.significand, n, e, signed_exp);
}

void append_debug_float(std::string& out, double v) {
  char buf[kDebugFloatMax];
  out.append(buf, static_cast<std::size_t>(write_debug_float(buf, v) - buf));
}

std::string debug_float(double v) {
  std::string s;
  append_debug_float(s, v);
  return s;
}

char* detail::write_two_decimals_wide(char* p, double s) noexcept {
  std::uint64_t m;
  if (std::isnan(s)) m = 0;
  else if (s >= 18446744073709551616.0) m = std::numeric_limits<std::uint64_t>::max();
  else m = static_cast<std::uint64_t>(s);
  p = std::to_chars(p, p + 20, m / 100).ptr;
  p[0] = '.';
  std::memcpy(p + 1, kDigitPairs + 2 * (m % 100), 2);
  return p + 3;
}

namespace {

// Digits sig (n of them, no trailing zeros; the first of decimal exponent e)
// laid out for a reader: whole values and values with one or two decimals
// below 10^16 keep two decimals, the rest the plain or exponent form of
// write_debug_float without its ".0".
char* write_reader_digits(char* p, std::uint64_t sig, int n, int e) noexcept {
  const int after = n - 1 - e;  // digits after the point
  if (e >= -5 && e <= 15) {
    if (after <= 0) {
      // Whole: the digits, -after zeros (at most 15), ".00".
      write_digits(p, sig, n);
      for (int k = 0; k < -after; k += 8) std::memcpy(p + n + k, "00000000", 8);
      p += e + 1;
      return write_lit(p, ".00");
    }
    if (e >= 0) {
      write_digits(p, sig, n);
      p = let_in_point(p, e, after);
      if (after == 1) *p++ = '0';
      return p;
    }
    // "0.", -e - 1 zeros (at most 4), the digits; a tenth or a hundredth
    // keeps two decimals.
    std::memcpy(p, "0.000000", 8);
    p += 1 - e;
    write_digits(p, sig, n);
    p += n;
    if (after == 1) *p++ = '0';
    return p;
  }
  return write_exponent_form(p, sig, n, e, false);
}

}  // namespace

char* detail::write_value_wide(char* p, double v) noexcept {
  if (!std::isfinite(v) || v == 0) return write_lit(p, "0.00");
  if (v < 0) *p++ = '-';
  const auto dec = fmt::detail::dragonbox::to_decimal(std::fabs(v));
  const int n = digit_count(dec.significand);
  return write_reader_digits(p, dec.significand, n, dec.exponent + n - 1);
}

namespace {

// The value to `digits` significant digits, correctly rounded, without
// trailing zeros, laid out by write_reader_digits. A finite value other
// than 0; `exponent` writes it in the exponent form whatever its size.
// `shown`: a label's rounding keeps the zero of a second digit where one
// digit would be coarser than a tenth of v (0.000296 reads "0.00030", not
// "0.0003"), unless v is that one digit but for the last bits of its double
// (0.03, 40 x 1e-6) or it is 5 or more.
char* write_rounded(char* p, double v, int digits, bool exponent = false, bool shown = false) noexcept {
  if (v < 0) *p++ = '-';
  char sci[32];  // "d.ddddddddddddddde-308"
  const char* end = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, digits - 1).ptr;
  const char* ep = static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(end - sci)));
  int e = 0;
  std::from_chars(ep + 1 + (ep[1] == '+'), end, e);
  std::uint64_t sig = static_cast<std::uint64_t>(sci[0] - '0');
  int n = 1;
  for (const char* d = sci + 2; d < ep; ++d, ++n) sig = sig * 10 + static_cast<std::uint64_t>(*d - '0');
  while (n > 1 && sig % 10 == 0) {
    if (shown && n == 2 && sig < 50) {
      char one[16];
      const char* end1 = write_exponent_form(one, sig / 10, 1, e, false);
      double back = 0;
      std::from_chars(one, end1, back);
      if (std::fabs(back - std::fabs(v)) > std::fabs(v) * 1e-12) break;
    }
    sig /= 10;
    --n;
  }
  if (exponent) return write_exponent_form(p, sig, n, e, false);
  return write_reader_digits(p, sig, n, e);
}

}  // namespace

// A subnormal holds fewer than fifteen digits: its shortest ones are all it has.
char* detail::write_derived_wide(char* p, double v) noexcept {
  if (!std::isfinite(v) || v == 0) return write_lit(p, "0.00");
  if (std::fabs(v) < std::numeric_limits<double>::min()) return write_value_wide(p, v);
  return write_rounded(p, v, 15);
}

char* detail::write_label_wide(char* p, double v) noexcept {
  if (!std::isfinite(v)) return write_lit(p, "0.00");
  if (std::fabs(v) >= 35184372088832.0) return write_value_wide(p, v);
  return write_rounded(p, v, 2, false, true);
}

char* write_compact_label(char* p, double v) noexcept {
  const double a = std::fabs(v);
  if (a >= 1000.0) {
    if (!std::isfinite(a)) return write_lit(p, "0.00");
    // Past a thousand T a unit would give a quotient as long as the value:
    // its leading digits with the exponent are shorter.
    if (a >= 1e15) {
      // Three digits of the largest doubles round up past them ("1.8e308"
      // reads as infinity): theirs are cut instead.
      if (a >= 1.795e308) return v < 0 ? write_lit(p, "-1.79e308") : write_lit(p, "1.79e308");
      return write_rounded(p, v, 3, true, true);
    }
    static constexpr double kUnit[] = {1e3, 1e6, 1e9, 1e12};
    static constexpr char kName[] = {'k', 'M', 'B', 'T'};
    int u = 3;
    while (u > 0 && a < kUnit[u]) --u;
    p = write_two_decimals(p, v / kUnit[u]);
    *p++ = kName[u];
    return p;
  }
  // Below 0.1 two decimals would show one leading digit or none (0.0355 as
  // "0.04"): its two leading digits instead ("0.036", "0.0049", "1e-300"),
  // which write a value of two decimals as ever.
  if (a < 0.1 && a > 0) return write_rounded(p, v, 2, false, true);
  return write_two_decimals(p, v);
}

char* detail::write_int_wide(char* p, std::int64_t v) noexcept { return std::to_chars(p, p + 20, v).ptr; }
char* detail::write_uint_wide(char* p, std::uint64_t v) noexcept { return std::to_chars(p, p + 20, v).ptr; }

char* Room::grow(std::string& out, std::size_t most) {
  const std::size_t at = out.size();
  out.resize(at + most);
  return out.data() + at;
}

namespace {
template <void (*Append)(std::string&, double)>
std::string text_of(double v) {
  std::string s;
  Append(s, v);
  return s;
}
}  // namespace

std::string value_text(double v) { return text_of<append_value>(v); }
std::string derived_text(double v) { return text_of<append_derived>(v); }
std::string label_text(double v) { return text_of<append_label>(v); }

std::string two_decimals(double v) {
  std::string s;
  append_two_decimals(s, v);
  return s;
}

void append_fixed(std::string& out, double v, unsigned decimals) {
  if (append_nonfinite(out, v)) return;
  // Sign, 309 integer digits of the largest double, the point, the decimals.
  constexpr unsigned kStack = 64;
  if (decimals <= kStack) {
    char buf[320 + kStack];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                           static_cast<int>(decimals));
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
    return;
  }
  // Past 1100 decimals every further digit of a double is zero.
  const unsigned prec = decimals < 1100 ? decimals : 1100;
  const std::size_t old = out.size();
  out.resize(old + 320 + prec);
  auto r = std::to_chars(out.data() + old, out.data() + out.size(), v,
                         std::chars_format::fixed, static_cast<int>(prec));
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  out.append(decimals - prec, '0');
}

std::string fixed(double v, unsigned decimals) {
  std::string s;
  append_fixed(s, v, decimals);
  return s;
}

void append_markup_number(std::string& out, double v, unsigned decimals) {
  if (std::fabs(v) < kFixedMarkupTop) [[likely]] return append_fixed(out, v, decimals);
  if (std::isnan(v)) return append_fixed(out, 0.0, decimals);
  if (std::isinf(v)) v = std::copysign(std::numeric_limits<double>::max(), v);
  char buf[kValueMax];
  out.append(buf, static_cast<std::size_t>(detail::write_value_wide(buf, v) - buf));
}

}  // namespace korv::text
