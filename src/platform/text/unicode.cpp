/*
 * Decodes, checks, measures, widens and case-maps UTF-8 text. Two decoders split the work: utf8_at
 * reports an ill-formed sequence as length 0, which measuring and fault finding need, while
 * next_code_point turns it into U+FFFD and moves on, which case mapping, stripping and counting
 * need. Widening does no checking, so measure_utf8 has to accept the text first, and its count
 * sizes the output. Case mapping and letter properties are binary searches over the included
 * tables.
 */
#include "platform/text/unicode.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korv::text {

namespace {

// One case mapping; n says how many entries of out are in use, since one code point may map to as
// many as three.
struct CaseRow {
  char32_t cp;
  std::uint8_t n;
  char32_t out[3];
};
// Both ends are inclusive, as in_ranges tests hi >= cp.
struct CpRange {
  char32_t lo, hi;
};

#include "platform/text/unicode_tables.inc"

template <std::size_t N>
const CaseRow* find_row(const CaseRow (&t)[N], char32_t cp) noexcept {
  // Needs the rows in ascending cp order. A null result tells the caller that the code point maps
  // to itself.
  const CaseRow* it = std::lower_bound(t, t + N, cp, [](const CaseRow& r, char32_t c) { return r.cp < c; });
  return it != t + N && it->cp == cp ? it : nullptr;
}

template <std::size_t N>
bool in_ranges(const CpRange (&t)[N], char32_t cp) noexcept {
  // Finds the first range starting past cp, so only the range before it can hold cp; this needs
  // sorted ranges that don't overlap. With 10-20 and 30-40, cp 25 lands on the second, and the
  // first ends at 20, so the answer is false.
  const CpRange* it = std::upper_bound(t, t + N, cp, [](char32_t c, const CpRange& r) { return c < r.lo; });
  return it != t && (it - 1)->hi >= cp;
}

// Length of the well-formed sequence at p (1 to 4) and its code point, or 0
// when it is ill-formed.
int utf8_at(const unsigned char* p, const unsigned char* end, char32_t& cp) noexcept {
  // Reads p[0] unconditionally, so p must be before end.
  const unsigned c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // The bound is tested before the byte is read, so a sequence cut off at the end counts as
  // ill-formed.
  auto cont = [&](std::ptrdiff_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
  // Lead bytes C0 and C1 are left out because they could only encode values below 0x80, which take
  // one byte.
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    cp = ((c & 0x1F) << 6) | (p[1] & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    // Rejects overlong forms (E0 80 80 decodes to 0) and surrogates. cp has been written even when
    // 0 is returned.
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    // F4 90 80 80 gives 0x110000, one past the last code point, and is refused here.
    return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// End of the ASCII run from p: a word at a time, then byte by byte.
const unsigned char* ascii_run_end(const unsigned char* p, const unsigned char* end) noexcept {
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // Keeps the top bit of each byte, so a non-zero word holds a non-ASCII byte. If the third byte
    // is the first such one, little-endian has 23 trailing zeros, and 23 >> 3 gives offset 2.
    w &= 0x8080808080808080ULL;
    if (w) {
      if constexpr (std::endian::native == std::endian::little)
        return p + (std::countr_zero(w) >> 3);
      else
        return p + (std::countl_zero(w) >> 3);
    }
    p += 8;
  }
  while (p != end && *p < 0x80) ++p;
  return p;
}

// While eight units of room are left, each word is stored whole and only
// its ASCII prefix is kept: no copy call and no byte loop per short run.
template <class Unit>
void widen(std::string_view s, Unit* out, std::size_t count) noexcept {
  // Requires well-formed text and count equal to its number of code points: a length of 0 from
  // utf8_at would leave p where it is.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  Unit* const last = out + count;
  while (p != end) {
    // Eight units are stored even when fewer are kept, so the output needs room for all eight;
    // nearer its end the loop goes one code point at a time.
    if (std::endian::native == std::endian::little && end - p >= 8 && last - out >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if constexpr (sizeof(Unit) == 1)
        std::memcpy(out, p, 8);
      else
        for (int i = 0; i < 8; ++i) out[i] = p[i];
      const std::uint64_t high = w & 0x8080808080808080ULL;
      // k is the length of the ASCII prefix. Units stored beyond it are overwritten by later
      // steps, and with k below 8 p now stands on a lead byte for the decode below.
      const unsigned k = high ? static_cast<unsigned>(std::countr_zero(high)) >> 3 : 8;
      out += k;
      p += k;
      if (k == 8) continue;
    } else if (*p < 0x80) {
      *out++ = *p++;
      continue;
    }
    char32_t cp = 0;
    p += utf8_at(p, end, cp);
    *out++ = static_cast<Unit>(cp);
  }
}

bool cased(char32_t cp) noexcept { return in_ranges(kCased, cp); }
bool ignorable(char32_t cp) noexcept { return in_ranges(kCaseIgnorable, cp); }

// Requires i > 0; moves i back to the start of the code point that ended there.
char32_t prev_code_point(std::string_view s, std::size_t& i) noexcept {
  // Step back over continuation bytes, at most three.
  std::size_t j = i - 1;
  for (int k = 0; k < 3 && j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80; ++k) --j;
  std::size_t at = j;
  const char32_t cp = next_code_point(s, at);
  // For "A" followed by a stray 80, the step back reaches "A", whose decode ends at 1 and not 2,
  // so only the stray byte is consumed.
  if (at != i) {  // not one well-formed sequence ending at i: take the last byte alone
    i -= 1;
    return 0xFFFD;
  }
  i = j;
  return cp;
}

// Final_Sigma: a cased letter before (ignorables skipped) and none after.
bool final_sigma(std::string_view s, std::size_t start, std::size_t end) noexcept {
  // start and end bound the sigma itself in the source text.
  bool before = false;
  for (std::size_t i = start; i > 0;) {
    const char32_t c = prev_code_point(s, i);
    // Tested before cased, so a code point in both tables is skipped rather than deciding the
    // answer.
    if (ignorable(c)) continue;
    before = cased(c);
    break;
  }
  if (!before) return false;
  for (std::size_t i = end; i < s.size();) {
    const char32_t c = next_code_point(s, i);
    if (ignorable(c)) continue;
    return !cased(c);
  }
  return true;
}

}  // namespace

// Requires i < s.size() and advances i by at least one byte, which is what ends the loops built on
// it.
char32_t next_code_point(std::string_view s, std::size_t& i) noexcept {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The second byte's range rules out overlongs, surrogates and values past
  // U+10FFFF, so an ill-formed sequence is replaced one maximal subpart at a
  // time (the Unicode recommendation: "E0 80 41" gives two U+FFFD and "A").
  std::size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else {
    ++i;
    return 0xFFFD;
  }
  // k counts the bytes accepted so far. E2 82 41 stops with k = 2, so the first two bytes become
  // one U+FFFD and 41 is read next as "A".
  std::size_t k = 1;
  if (i + 1 < s.size() && b(i + 1) >= lo && b(i + 1) <= hi) {
    cp = (cp << 6) | (b(i + 1) & 0x3F);
    for (k = 2; k < len && i + k < s.size() && (b(i + k) & 0xC0) == 0x80; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (k < len) {
    i += k;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

// Does not check cp for surrogates or values past U+10FFFF. U+20AC takes the three-byte branch and
// gives E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::string to_upper(std::string_view s) {
  std::string out;
  // Only a first estimate: mappings can lengthen the text, and a single bad byte becomes the three
  // bytes of U+FFFD.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : char(c));
      ++i;
      continue;
    }
    const char32_t cp = next_code_point(s, i);
    if (const CaseRow* r = find_row(kUpper, cp))
      for (int k = 0; k < r->n; ++k) append_utf8(out, r->out[k]);
    else append_utf8(out, cp);
  }
  return out;
}

std::string to_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : char(c));
      ++i;
      continue;
    }
    // next_code_point moves i, and final_sigma needs both ends of the sigma.
    const std::size_t at = i;
    const char32_t cp = next_code_point(s, i);
    // Capital sigma bypasses the table because its lower-case form depends on its neighbours:
    // U+03C2 at the end of a word, U+03C3 elsewhere.
    if (cp == 0x03A3) {
      append_utf8(out, final_sigma(s, at, i) ? 0x03C2 : 0x03C3);
      continue;
    }
    if (const CaseRow* r = find_row(kLower, cp))
      for (int k = 0; k < r->n; ++k) append_utf8(out, r->out[k]);
    else append_utf8(out, cp);
  }
  return out;
}

bool is_white_space(char32_t cp) noexcept {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Returns a view into s, so it lives no longer than the text behind it. Ill-formed bytes decode to
// U+FFFD, which is not white space, and so stop the stripping.
std::string_view strip_white_space(std::string_view s) noexcept {
  std::size_t lo = 0;
  while (lo < s.size()) {
    // Decoding moves a copy, so lo advances only once the code point proves to be white space.
    std::size_t j = lo;
    if (!is_white_space(next_code_point(s, j))) break;
    lo = j;
  }
  std::size_t hi = s.size();
  while (hi > lo) {
    std::size_t j = hi;
    if (!is_white_space(prev_code_point(s, j))) break;
    hi = j;
  }
  return s.substr(lo, hi - lo);
}

// Each ill-formed subpart counts as one, matching the U+FFFD that would replace it.
std::size_t count_code_points(std::string_view s) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) next_code_point(s, i);
  return n;
}

// Returns s.size() when k exceeds the number of code points.
std::size_t code_point_offset(std::string_view s, std::size_t k) noexcept {
  std::size_t i = 0;
  for (std::size_t c = 0; c < k && i < s.size(); ++c) next_code_point(s, i);
  return i;
}

// count and max are set only on success. ASCII does not raise max, so pure ASCII or empty text
// reports 0.
bool measure_utf8(std::string_view s, std::size_t& count, char32_t& max) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  std::size_t n = 0;
  char32_t top = 0;
  while (true) {
    const unsigned char* run = ascii_run_end(p, end);
    n += static_cast<std::size_t>(run - p);
    p = run;
    if (p == end) break;
    char32_t cp = 0;
    const int len = utf8_at(p, end, cp);
    if (len == 0) return false;
    p += len;
    ++n;
    top = std::max(top, cp);
  }
  count = n;
  max = top;
  return true;
}

std::optional<Utf8Fault> first_utf8_fault(std::string_view s) noexcept {
  const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = begin + s.size();
  const auto* p = begin;
  while (true) {
    p = ascii_run_end(p, end);
    if (p == end) return std::nullopt;
    char32_t cp = 0;
    const int len = utf8_at(p, end, cp);
    if (len == 0) {
      std::size_t i = static_cast<std::size_t>(p - begin);
      const std::size_t at = i;
      // The lenient decoder supplies the fault's length, so it equals the bytes one U+FFFD would
      // replace.
      next_code_point(s, i);
      return Utf8Fault{at, i - at};
    }
    p += len;
  }
}

// The unit must hold the max from measure_utf8, since the cast cuts higher bits: bytes suit a max
// up to 0xFF, 16-bit units one up to 0xFFFF.
void widen_utf8(std::string_view s, std::uint8_t* out, std::size_t count) noexcept { widen(s, out, count); }
void widen_utf8(std::string_view s, std::uint16_t* out, std::size_t count) noexcept { widen(s, out, count); }
void widen_utf8(std::string_view s, std::uint32_t* out, std::size_t count) noexcept { widen(s, out, count); }

// Only s is folded, so lower must already be lower case; bytes outside A-Z must match exactly.
bool ascii_iequals(std::string_view s, std::string_view lower) noexcept {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace korv::text
