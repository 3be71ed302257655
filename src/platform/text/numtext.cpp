#include "platform/text/numtext.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

// Shortest round-trip digits of a finite non-negative value:
// value = d[0].d[1..n) x 10^exp.
struct Digits {
  char d[24];
  int n = 0;
  int exp = 0;
};

Digits shortest_digits(double a) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  Digits g;
  const char* p = buf;
  g.d[g.n++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') g.d[g.n++] = *p++;
  }
  ++p;  // 'e'
  int exp = 0;
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, exp);
  g.exp = exp;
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

char* write_debug_float(char* p, double v, bool signed_exp) noexcept {
  if (std::isnan(v)) return write_lit(p, "NaN");
  if (std::isinf(v)) return v < 0 ? write_lit(p, "-inf") : write_lit(p, "inf");
  if (std::signbit(v)) *p++ = '-';
  // Shortest digits in the scientific form d[.ddd]e(+|-)XX, laid out here
  // without a second pass over a text.
  char buf[40];
  const char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific).ptr;
  char d[24];
  int n = 0;
  const char* q = buf;
  d[n++] = *q++;
  if (*q == '.')
    for (++q; *q != 'e'; ++q) d[n++] = *q;
  ++q;  // 'e'
  const bool neg = *q++ == '-';
  int e = 0;
  for (; q != end; ++q) e = e * 10 + (*q - '0');
  if (neg) e = -e;
  if (v == 0 || (e >= -5 && e <= 15)) {
    if (e >= n - 1) {
      std::memcpy(p, d, static_cast<std::size_t>(n));
      p += n;
      for (int i = e - n + 1; i > 0; --i) *p++ = '0';
      return write_lit(p, ".0");
    }
    if (e >= 0) {
      std::memcpy(p, d, static_cast<std::size_t>(e + 1));
      p += e + 1;
      *p++ = '.';
      std::memcpy(p, d + e + 1, static_cast<std::size_t>(n - e - 1));
      return p + (n - e - 1);
    }
    p = write_lit(p, "0.");
    for (int i = -e - 1; i > 0; --i) *p++ = '0';
    std::memcpy(p, d, static_cast<std::size_t>(n));
    return p + n;
  }
  *p++ = d[0];
  if (n > 1) {
    *p++ = '.';
    std::memcpy(p, d + 1, static_cast<std::size_t>(n - 1));
    p += n - 1;
  }
  *p++ = 'e';
  if (signed_exp && e >= 0) *p++ = '+';
  return write_int(p, e);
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

}  // namespace korv::text
