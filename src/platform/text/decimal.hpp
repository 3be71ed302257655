#pragma once
// Decimal text to double without a library call for the common forms: the
// digits are gathered once and, when they fit 64 bits, scaled by one product
// or one exact operation; every other form goes to the library's converter.
// Each result is the correctly rounded double, as the library gives it.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korv::text {

// The number whose 8 decimal digits are the bytes of x (values 0..9), the
// first byte the most significant.
[[gnu::always_inline]] inline std::uint64_t digit_bytes_value(std::uint64_t x) noexcept {
  x = x * 10 + (x >> 8);
  return (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

// The run of leading ASCII digits in the 8 bytes at p (k of them, 0..8) and
// their value. Carries and borrows only run upwards, from the first
// non-digit on, so the bytes before it are read exactly.
inline int leading_digits(const char* p, std::uint64_t& v) noexcept {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  const std::uint64_t d =
      ((x & 0xF0F0F0F0F0F0F0F0ull) | (((x + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ^
      0x3333333333333333ull;
  const std::uint64_t nonzero = (((d & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | d) & 0x8080808080808080ull;
  const int k = nonzero == 0 ? 8 : __builtin_ctzll(nonzero) >> 3;
  if (k == 0) {
    v = 0;
    return 0;
  }
  x -= 0x3030303030303030ull;
  x <<= 8 * (8 - k);  // the digits move up; zero digits lead
  v = digit_bytes_value(x);
  return k;
}

// 10^0 .. 10^19, every power of ten below 2^64.
constexpr std::uint64_t kPow10U[] = {1ull,
                                     10ull,
                                     100ull,
                                     1000ull,
                                     10000ull,
                                     100000ull,
                                     1000000ull,
                                     10000000ull,
                                     100000000ull,
                                     1000000000ull,
                                     10000000000ull,
                                     100000000000ull,
                                     1000000000000ull,
                                     10000000000000ull,
                                     100000000000000ull,
                                     1000000000000000ull,
                                     10000000000000000ull,
                                     100000000000000000ull,
                                     1000000000000000000ull,
                                     10000000000000000000ull};

// The value of 8 ASCII digits at p, the first the most significant.
[[gnu::always_inline]] inline std::uint64_t eight_digits(const char* p) noexcept {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  x -= 0x3030303030303030ull;
  return digit_bytes_value(x);
}

// The value of the k (0..7) digits that start at p when p + 8 <= limit, else
// of the k that end at p + k (then p + k - 8 must be readable). The digits
// are moved to the top with zeros leading, so k = 0 gives 0 with no branch.
[[gnu::always_inline]] inline std::uint64_t few_digits(const char* p, int k, const char* limit) noexcept {
  std::uint64_t x;
  if (limit - p >= 8) {
    std::memcpy(&x, p, 8);
    // Borrows run upwards, from the bytes past the digits, which go.
    x = ((x - 0x3030303030303030ull) << (56 - 8 * k)) << 8;
  } else {
    std::memcpy(&x, p + k - 8, 8);
    const std::uint64_t keep = (~std::uint64_t{0} << (56 - 8 * k)) << 8;
    x = (x & keep) - (0x3030303030303030ull & keep);
  }
  return digit_bytes_value(x);
}

#if defined(__SSE2__)
// The value of the 16 ASCII digits at p, the bytes before p + from (0..16)
// taken as zeros: two digits, then four, then eight to a lane.
[[gnu::always_inline]] inline std::uint64_t sixteen_digits(const char* p, int from) noexcept {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i at = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i keep = _mm_cmpgt_epi8(at, _mm_set1_epi8(static_cast<char>(from - 1)));
  const __m128i d = _mm_and_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), keep);
  const __m128i two = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
                                    _mm_srli_epi16(d, 8));
  const __m128i four = _mm_madd_epi16(two, _mm_set1_epi32((1 << 16) | 100));
  const __m128i eight = _mm_madd_epi16(_mm_packs_epi32(four, four), _mm_set1_epi32((1 << 16) | 10000));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eight));
  return (both & 0xFFFFFFFFu) * 100000000 + (both >> 32);
}
#endif

// A run of digits [. digits] read by whole 16-byte compares.
struct DigitScan {
  std::uint64_t m;   // every digit, as one whole number (exact)
  int int_digits;    // before the point, at least 1
  int frac_digits;   // after it
  bool point;
  const char* end;   // after the last digit read
};

// Digits [. digits] at p, when at least 16 bytes remain, there are 1..15
// digits before the point and at most 19 after leading zeros: all fit m
// exactly. False leaves the text to a reader that takes every form.
[[gnu::always_inline]] inline bool scan_digits(const char* p, const char* end, DigitScan& r) noexcept {
#if defined(__SSE2__)
  const std::ptrdiff_t avail = end - p;
  if (avail < 16) return false;
  // One bit a byte over [p, p + 32), digits set; bytes from end on are clear.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(128 - '0'));
  const __m128i below = _mm_set1_epi8(static_cast<char>(-118));
  auto digit_bits = [&](const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, shift), below))));
  };
  std::uint64_t bits = digit_bits(p);
  const int n1 = __builtin_ctzll(~bits);
  if (n1 == 0 || n1 == 16) return false;  // 16 digits may go on
  std::uint64_t iv;
  if (n1 == 1) {
    iv = static_cast<std::uint64_t>(*p - '0');
  } else if (n1 < 8) {
    iv = few_digits(p, n1, end);
  } else {
    iv = eight_digits(p);
    if (n1 > 8) iv = iv * kPow10U[n1 - 8] + few_digits(p + 8, n1 - 8, end);
  }
  r.int_digits = n1;
  r.point = p[n1] == '.';
  if (!r.point) {
    r.m = iv;
    r.frac_digits = 0;
    r.end = p + n1;
    return true;
  }
  // The bytes after the first 16 matter only after a point.
  int window;
  if (avail >= 32) {
    bits |= digit_bits(p + 16) << 16;
    window = 32;
  } else {
    // The last 16 bytes, which overlap the first 16.
    bits |= digit_bits(end - 16) << (avail - 16);
    window = static_cast<int>(avail);
  }
  const char* const f = p + n1 + 1;
  const int n2 = __builtin_ctzll(~(bits >> (n1 + 1)));
  const int stop = n1 + 1 + n2;
  if (stop >= window && window == 32 && avail > 32) return false;  // the run may go on
  if (n2 > 19 || (iv != 0 && n1 + n2 > 19)) return false;
  std::uint64_t fv;
  if (stop >= 16) {
    // The last 16 bytes of the number hold the last 16 digits, or every
    // digit after the point; up to 3 more come before them.
    const int last = n2 < 16 ? n2 : 16;
    fv = sixteen_digits(p + stop - 16, 16 - last) + few_digits(f, n2 - last, end) * kPow10U[16];
  } else {
    fv = n2 >= 8 ? eight_digits(f) : 0;
    const int rest = n2 & 7;
    fv = fv * kPow10U[rest] + few_digits(f + (n2 & 8), rest, end);
  }
  r.m = iv * kPow10U[n2] + fv;
  r.frac_digits = n2;
  r.end = f + n2;
  return true;
#else
  (void)p, (void)end, (void)r;
  return false;
#endif
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimals by one 64x128-bit product (the Eisel-Lemire method) for exponents
// -27..27, where that product always decides the rounding: no division.
// The table holds the 128 leading bits of 5^q, top bit set: exact for q >= 0,
// and floor + 1 of 2^b / 5^-q for q < 0.
struct Pow5 {
  std::uint64_t hi, lo;
};
constexpr int kPow5Min = -27, kPow5Max = 27;

constexpr Pow5 pow5_bits(int q) {
  using u128 = unsigned __int128;
  std::uint64_t p = 1;
  for (int i = 0; i < (q < 0 ? -q : q); ++i) p *= 5;
  if (q >= 0) {
    int lz = 0;
    while (!((p << lz) >> 63)) ++lz;
    return {p << lz, 0};
  }
  int z = 0;  // 2^(z-1) < p < 2^z
  while ((std::uint64_t{1} << z) < p) ++z;
  // floor(2^(z + 127) / p) by long division over the bits of 2^(z + 127).
  u128 quot = 0;
  std::uint64_t rem = 0;
  for (int bit = z + 127; bit >= 0; --bit) {
    rem = (rem << 1) | (bit == z + 127 ? 1u : 0u);
    quot <<= 1;
    if (rem >= p) {
      rem -= p;
      quot |= 1;
    }
  }
  quot += 1;
  return {static_cast<std::uint64_t>(quot >> 64), static_cast<std::uint64_t>(quot)};
}

struct Pow5Table {
  Pow5 t[kPow5Max - kPow5Min + 1];
  constexpr Pow5Table() : t() {
    for (int q = kPow5Min; q <= kPow5Max; ++q) t[q - kPow5Min] = pow5_bits(q);
  }
};
constexpr Pow5Table kPow5;

// w * 10^q correctly rounded to a double, for w != 0 and q in -27..27;
// false where the result would not be a normal double.
inline bool decimal_by_product(std::uint64_t w, int q, double& out) noexcept {
  using u128 = unsigned __int128;
  const Pow5& t = kPow5.t[q - kPow5Min];
  const int lz = __builtin_clzll(w);
  w <<= lz;
  const u128 first = static_cast<u128>(w) * t.hi;
  std::uint64_t hi = static_cast<std::uint64_t>(first >> 64), lo = static_cast<std::uint64_t>(first);
  constexpr std::uint64_t kMask = ~std::uint64_t{0} >> 55;  // 52 + 3 bits decide
  if ((hi & kMask) == kMask) {
    const std::uint64_t second = static_cast<std::uint64_t>((static_cast<u128>(w) * t.lo) >> 64);
    lo += second;
    if (second > lo) ++hi;
  }
  const int upper = static_cast<int>(hi >> 63);
  const int shift = upper + 64 - 52 - 3;
  std::uint64_t mant = hi >> shift;
  int power2 = (((152170 + 65536) * q) >> 16) + 63 + upper - lz + 1023;
  if (power2 <= 0) return false;
  // Exactly halfway between two doubles (only possible for small q): even.
  if (lo <= 1 && q >= -4 && q <= 23 && (mant & 3) == 1 && (mant << shift) == hi) mant &= ~std::uint64_t{1};
  mant += mant & 1;
  mant >>= 1;
  if (mant >= (std::uint64_t{2} << 52)) {
    mant = std::uint64_t{1} << 52;
    ++power2;
  }
  mant &= ~(std::uint64_t{1} << 52);
  if (power2 >= 0x7FF) return false;
  const std::uint64_t bits = mant | (static_cast<std::uint64_t>(power2) << 52);
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

// w * 10^q for an exact w below 2^64: the product, else one exact operation
// when w and 10^|q| are exact doubles; false when neither applies.
[[gnu::always_inline]] inline bool decimal_fast(std::uint64_t w, int q, double& out) noexcept {
  if (w == 0) {
    out = 0.0;
    return true;
  }
  if (q >= kPow5Min && q <= kPow5Max && decimal_by_product(w, q, out)) return true;
  if (q >= -22 && q <= 22 && w <= (std::uint64_t{1} << 53)) {
    const double d = static_cast<double>(w);
    out = q >= 0 ? d * kPow10[q] : d / kPow10[-q];
    return true;
  }
  return false;
}

// [sign] digits of an exponent at p (after its mark) into e, held below
// 100000 (far past any double's range); nullptr when no digit comes.
inline const char* read_exponent(const char* p, const char* end, int& e) noexcept {
  bool neg = false;
  if (p != end && (*p == '+' || *p == '-')) neg = *p++ == '-';
  if (p == end || *p < '0' || *p > '9') return nullptr;
  int v = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p)
    if (v < 100000) v = v * 10 + (*p - '0');
  e = neg ? -v : v;
  return p;
}

// read_decimal for every form, digit by digit where they do not fit a scan.
[[gnu::noinline]] inline const char* read_decimal_any(const char* p, const char* end, double& out) noexcept {
  // Far past any double's range, and far from overflowing an int.
  constexpr int kScaleCap = 1 << 20;
  const char* const start = p;
  std::uint64_t m = 0;
  int sig = 0;      // digits gathered into m, leading zeros left out
  int scale = 0;    // power of ten m is to be scaled by
  std::size_t digits = 0;  // mantissa digits seen
  bool exact = true;
  std::uint64_t eight;
  while (p != end && *p == '0') ++p, ++digits;
  while (end - p >= 8) {
    const int k = leading_digits(p, eight);
    if (sig + k > 19) break;
    m = m * kPow10U[k] + eight;
    sig += k;
    digits += k;
    p += k;
    if (k < 8) break;
  }
  for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (sig < 19) {
      m = m * 10 + std::uint64_t(*p - '0');
      ++sig;
    } else {
      exact = false;
      if (scale < kScaleCap) ++scale;
    }
  }
  if (p != end && *p == '.') {
    ++p;
    if (m == 0)
      for (; p != end && *p == '0'; ++p) {
        if (scale > -kScaleCap) --scale;
        ++digits;
      }
    while (end - p >= 8 && sig < 19) {
      const int k = leading_digits(p, eight);
      if (sig + k > 19 || k == 0) break;
      m = m * kPow10U[k] + eight;
      sig += k;
      digits += k;
      scale -= k;
      p += k;
      if (k < 8) break;
    }
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) {
      if (sig < 19) {
        // Zeros before the first significant digit only move the scale.
        if (m != 0 || *p != '0') {
          m = m * 10 + std::uint64_t(*p - '0');
          ++sig;
        }
        --scale;
      } else {
        exact = false;
      }
    }
  }
  if (digits == 0) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    int e;
    p = read_exponent(p + 1, end, e);
    if (!p) return nullptr;
    scale += e;
  }
  if (exact && decimal_fast(m, scale, out)) return p;
  const auto r = std::from_chars(start, p, out);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow to infinity, underflow to zero, as strtod rounds.
    const std::string tmp(start, p);
    out = std::strtod(tmp.c_str(), nullptr);
  } else if (r.ec != std::errc() || r.ptr != p) {
    return nullptr;
  }
  return p;
}

// Reads digits [. digits] [(e|E) [sign] digits] from p, at least one digit
// before the exponent, and stores its value in out (overflow gives infinity,
// underflow zero). Returns the end of what it read, or nullptr when the text
// at p does not start that way or an exponent mark has no digits. No sign is
// read: the caller takes it.
[[gnu::always_inline]] inline const char* read_decimal(const char* p, const char* end, double& out) noexcept {
  DigitScan r;
  if (scan_digits(p, end, r)) {
    const char* q = r.end;
    int scale = -r.frac_digits;
    if (q != end && (*q == 'e' || *q == 'E')) {
      int e;
      q = read_exponent(q + 1, end, e);
      if (!q) return nullptr;
      scale += e;
    }
    if (decimal_fast(r.m, scale, out)) return q;
  }
  return read_decimal_any(p, end, out);
}

}  // namespace korv::text
