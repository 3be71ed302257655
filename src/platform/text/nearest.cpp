/*
 * Finds the closest candidate to a word by edit distance, within a small bound. Nearest fixes the
 * bound when built; offer then drops hopeless candidates by length before it pays for
 * edit_distance, and keeps a strictly better one. Only views are held, so the word and the kept
 * candidate must outlive their use.
 */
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
  // Three rows of the dynamic programme, turned round in place: two back
  // (for swaps), one back and this one.
  std::array<std::array<std::size_t, kMaxLen + 1>, 3> rows;
  std::size_t two = 0, one = 1, cur = 2;
  // The row for an empty prefix of a: reaching j bytes of b takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) rows[one][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::array<std::size_t, kMaxLen + 1>& r0 = rows[cur];
    const std::array<std::size_t, kMaxLen + 1>& r1 = rows[one];
    const std::array<std::size_t, kMaxLen + 1>& r2 = rows[two];
    r0[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1;
      std::size_t d = std::min({r1[j] + 1, r0[j - 1] + 1, r1[j - 1] + cost});
      // A swap builds on the row two back, filled once i > 1. For "teh" and "the", i = j = 3 gives
      // r2[1] + 1 = 1.
      if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1]))
        d = std::min(d, r2[j - 2] + 1);
      r0[j] = d;
    }
    const std::size_t done = two;
    two = one;
    one = cur;
    cur = done;
  }
  // After the turn, one is the last row filled, or the first row when a is empty.
  return rows[one][b.size()];
}

Nearest::Nearest(std::string_view word) noexcept
    : word_(word), best_distance_(kFar), bound_(word.size() <= 4 ? 1 : 2) {
  // A hint must keep something of the word.
  if (bound_ >= word.size()) bound_ = word.empty() ? 0 : word.size() - 1;
}

void Nearest::offer(std::string_view candidate) noexcept {
  if (candidate == word_ || candidate.empty()) return;
  // Each edit changes the length by one at most.
  const std::size_t gap = candidate.size() > word_.size() ? candidate.size() - word_.size() : word_.size() - candidate.size();
  if (gap > bound_ || gap >= best_distance_) return;
  const std::size_t d = edit_distance(word_, candidate);
  // This also drops kFar, the answer for words that are too long.
  if (d > bound_ || d >= best_distance_) return;
  best_ = candidate;
  best_distance_ = d;
}

}  // namespace korv::text
