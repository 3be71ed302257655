#pragma once
// Diagnostics: one whole line to stderr, never interleaved with another
// writer's line.
#include <string>
#include <string_view>

namespace korv::diag {

// Writes text (which should end with a line feed) in one piece.
void write_line(std::string_view text) noexcept;

// A line that may come many times a second while a condition lasts (memory
// running short, say): each distinct line is written the first time, then
// at most once each kNowAndThenSeconds, telling how many times it came
// meanwhile (kUnsaidSince). Allocates nothing.
inline constexpr long kNowAndThenSeconds = 5;
// What such a line adds, with its count (a printf format of one unsigned long).
inline constexpr const char kUnsaidSince[] = " (%lu more times since it was last said)";
void write_line_now_and_then(std::string_view text) noexcept;
// Whether the line named by `key` is due to be said now (as above), and
// how many times it came unsaid since it last was. For a line written in
// several pieces.
bool now_and_then(std::string_view key, unsigned long& unsaid) noexcept;

// How many lines this thread has written so far: a caller compares two
// readings to learn whether the work between them said anything.
unsigned long lines_written() noexcept;

// Keeps this thread's lines from stderr while it lives and writes them when
// it ends, unless dropped: a call that is drawn again from less says only
// what its last draw said. Holds nest.
class Hold {
 public:
  Hold() noexcept;
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  // Forgets the lines held so far.
  void drop() noexcept { held_.clear(); }

 private:
  friend void write_line(std::string_view text) noexcept;
  Hold* saved_;
  std::string held_;
};

}  // namespace korv::diag
