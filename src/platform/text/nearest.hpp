#pragma once
// The nearest of a set of words to a mistyped one, for "did you mean" hints.
#include <cstddef>
#include <string_view>

namespace korv::text {

// Optimal string alignment distance on bytes, ASCII letter case ignored:
// insertions, deletions, substitutions and swaps of two neighbours cost 1
// each. Words longer than 64 bytes are never near anything: they give a
// distance past any bound.
std::size_t edit_distance(std::string_view a, std::string_view b) noexcept;

// Offered candidates, the nearest kept (the first one offered on a tie). A
// candidate counts only within one edit of a word of up to four bytes, two
// of a longer one, and fewer edits than the word has bytes, so that an
// unrelated word gets no hint; one that differs only in letter case is the
// nearest of all.
class Nearest {
 public:
  explicit Nearest(std::string_view word) noexcept;
  void offer(std::string_view candidate) noexcept;
  // The nearest candidate, or empty when none was near enough.
  std::string_view best() const noexcept { return best_; }

 private:
  std::string_view word_;
  std::string_view best_;
  std::size_t best_distance_;
  std::size_t bound_;
};

}  // namespace korv::text
