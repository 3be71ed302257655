// The pre-pass works on bytes: every word, quote and backslash it looks for is
// ASCII, and a UTF-8 lead or continuation byte is never a word character, so
// byte boundaries give the same answer as code-point boundaries.
#include "services/plot/chart_input/parse/sanitize.hpp"

#include <cstring>

namespace korv::plot {
namespace {

inline bool is_word(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Rows tried in this order; every replacement is "0".
constexpr std::string_view NON_FINITE_WORDS[] = {"NaN", "Infinity", "-Infinity"};

// Length of the word matching at i, or 0.
inline std::size_t match_at(std::string_view s, std::size_t i) noexcept {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c != 'N' && c != 'I' && c != '-') return 0;
  if (i > 0 && is_word(static_cast<unsigned char>(s[i - 1]))) return 0;
  for (std::string_view w : NON_FINITE_WORDS) {
    if (s.size() - i < w.size() || std::memcmp(s.data() + i, w.data(), w.size()) != 0) continue;
    std::size_t end = i + w.size();
    if (end < s.size() && is_word(static_cast<unsigned char>(s[end]))) continue;
    return w.size();
  }
  return 0;
}

// Calls emit(pos, len) for every replaced word, in order.
template <class Emit>
void scan(std::string_view s, Emit&& emit) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '"') {
      // Skip the string: a backslash takes the next byte literally.
      ++i;
      while (i < n) {
        const char d = s[i];
        if (d == '"') {
          ++i;
          break;
        }
        i += (d == '\\') ? 2 : 1;
      }
      continue;
    }
    if (std::size_t len = match_at(s, i)) {
      emit(i, len);
      i += len;
      continue;
    }
    ++i;
  }
}

}  // namespace

bool sanitize_json_numbers_if_needed(std::string_view text, std::string& out) {
  bool any = false;
  std::size_t copied = 0;
  scan(text, [&](std::size_t pos, std::size_t len) {
    if (!any) {
      any = true;
      out.clear();
      out.reserve(text.size());
    }
    out.append(text.data() + copied, pos - copied);
    out.push_back('0');
    copied = pos + len;
  });
  if (any) out.append(text.data() + copied, text.size() - copied);
  return any;
}

std::string sanitize_json_numbers(std::string_view text) {
  std::string out;
  if (!sanitize_json_numbers_if_needed(text, out)) out.assign(text);
  return out;
}

}  // namespace korv::plot
