#include "platform/text/nearest.hpp"

#include <algorithm>
#include <array>

namespace korv::text {
namespace {
constexpr std::size_t kMaxLen = 64;
constexpr std::size_t kFar = static_cast<std::size_t>(-1);
char fold(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) noexcept {
  if (a.size() > kMaxLen || b.size() > kMaxLen) return kFar;
  // Three rows of the dynamic programme: two back (for swaps), one back, this.
  std::array<std::size_t, kMaxLen + 1> r2{}, r1{}, r0{};
  for (std::size_t j = 0; j <= b.size(); ++j) r1[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    r0[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1;
      std::size_t d = std::min({r1[j] + 1, r0[j - 1] + 1, r1[j - 1] + cost});
      if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1])) d = std::min(d, r2[j - 2] + 1);
      r0[j] = d;
    }
    r2 = r1;
    r1 = r0;
  }
  return r1[b.size()];
}

Nearest::Nearest(std::string_view word) noexcept
    : word_(word), best_distance_(kFar), bound_(word.size() <= 4 ? 1 : 2) {
  // A hint must keep something of the word.
  if (bound_ >= word.size()) bound_ = word.empty() ? 0 : word.size() - 1;
}

void Nearest::offer(std::string_view candidate) noexcept {
  if (candidate == word_ || candidate.empty()) return;
  const std::size_t d = edit_distance(word_, candidate);
  if (d > bound_ || d >= best_distance_) return;
  best_ = candidate;
  best_distance_ = d;
}

}  // namespace korv::text
