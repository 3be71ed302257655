// The pre-pass works on bytes: every word, quote and backslash it looks for is
// ASCII, and a UTF-8 lead or continuation byte is never a word character, so
// byte boundaries give the same answer as code-point boundaries.
#include "platform/json/number_words.hpp"

#include <cstring>
#include <limits>
#include <utility>


#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korv::json {
namespace {

inline bool is_word(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Rows tried in this order; every replacement is "0".
constexpr std::string_view NON_FINITE_WORDS[] = {"NaN", "Infinity", "-Infinity"};

// Length of the word matching at i, or 0. At an 'I' preceded by '-', the
// row "-Infinity" is tried from the minus first, as a left-to-right scan
// would have met it there; `at` is set to where the match starts.
inline std::size_t match_at(std::string_view s, std::size_t i, std::size_t& at) noexcept {
  auto fits = [&](std::size_t from, std::string_view w) {
    if (s.size() - from < w.size() || std::memcmp(s.data() + from, w.data(), w.size()) != 0) return false;
    if (from > 0 && is_word(static_cast<unsigned char>(s[from - 1]))) return false;
    const std::size_t end = from + w.size();
    return end == s.size() || !is_word(static_cast<unsigned char>(s[end]));
  };
  if (s[i] == 'N') {
    at = i;
    return fits(i, NON_FINITE_WORDS[0]) ? NON_FINITE_WORDS[0].size() : 0;
  }
  // s[i] == 'I'
  if (i > 0 && s[i - 1] == '-' && fits(i - 1, NON_FINITE_WORDS[2])) {
    at = i - 1;
    return NON_FINITE_WORDS[2].size();
  }
  at = i;
  return fits(i, NON_FINITE_WORDS[1]) ? NON_FINITE_WORDS[1].size() : 0;
}

// Index of the first byte at or after i that is a or b or c, else n.
inline std::size_t find3(const char* p, std::size_t i, std::size_t n, char a, char b, char c) noexcept {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
    const int mask = _mm_movemask_epi8(hit);
    if (mask) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
}

// Calls emit(pos, len) for every replaced word, in order. Only '"', 'N' and
// 'I' can start something outside a string; '-' matters only before 'I'.
template <class Emit>
void scan(std::string_view s, Emit&& emit) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while ((i = find3(p, i, n, '"', 'N', 'I')) < n) {
    if (p[i] == '"') {
      // Skip the string: a backslash takes the next byte literally.
      ++i;
      while ((i = find3(p, i, n, '"', '\\', '"')) < n) {
        if (p[i] == '"') break;
        i += 2;
      }
      ++i;
      continue;
    }
    std::size_t at;
    if (std::size_t len = match_at(s, i, at)) {
      emit(at, len);
      i = at + len;
      continue;
    }
    ++i;
  }
}

// Copies text into out with every word written by write(out, word); false,
// out untouched, when there is none.
template <class Write>
bool rewrite_words(std::string_view text, std::string& out, std::size_t extra, Write&& write) {
  bool any = false;
  std::size_t copied = 0;
  scan(text, [&](std::size_t pos, std::size_t len) {
    if (!any) {
      any = true;
      out.clear();
      out.reserve(text.size() + extra);
    }
    out.append(text.data() + copied, pos - copied);
    write(out, text.substr(pos, len));
    copied = pos + len;
  });
  if (any) out.append(text.data() + copied, text.size() - copied);
  return any;
}

template <class OnWord>
bool sanitize_into(std::string_view text, std::string& out, OnWord&& on_word) {
  return rewrite_words(text, out, 0, [&](std::string& o, std::string_view word) {
    on_word(o.size(), word[0], word.size());
    o.push_back('0');
  });
}

}  // namespace

bool sanitize_json_numbers_if_needed(std::string_view text, std::string& out) {
  return sanitize_into(text, out, [](std::size_t, char, std::size_t) {});
}

bool sanitize_json_numbers_if_needed(std::string_view text, std::string& out, std::vector<NonFiniteWord>& words) {
  words.clear();
  return sanitize_into(text, out, [&](std::size_t at, char first, std::size_t) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double v = first == 'N' ? std::numeric_limits<double>::quiet_NaN() : first == '-' ? -inf : inf;
    words.push_back({at, v});
  });
}

bool quote_non_finite_words_if_needed(std::string_view text, std::string& out) {
  return rewrite_words(text, out, 16, [](std::string& o, std::string_view word) {
    o.push_back('"');
    o.append(word);
    o.push_back('"');
  });
}

std::string sanitize_json_numbers(std::string_view text) {
  std::string out;
  if (!sanitize_json_numbers_if_needed(text, out)) out.assign(text);
  return out;
}

}  // namespace korv::json
