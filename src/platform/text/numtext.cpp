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

void append_debug_float(std::string& out, double v) {
  if (append_nonfinite(out, v)) return;
  if (std::signbit(v)) out.push_back('-');
  const Digits g = shortest_digits(std::fabs(v));
  if (v == 0 || (g.exp >= -5 && g.exp <= 15)) {
    append_positional(out, g, true);
    return;
  }
  out.push_back(g.d[0]);
  if (g.n > 1) {
    out.push_back('.');
    out.append(g.d + 1, g.n - 1);
  }
  out.push_back('e');
  append_int(out, g.exp);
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
