#pragma once
// Diagnostics: one whole line to stderr, never interleaved with another
// writer's line.
#include <string_view>

namespace korv::diag {

// Writes text (which should end with a line feed) in one piece.
void write_line(std::string_view text) noexcept;

// How many lines this thread has written so far: a caller compares two
// readings to learn whether the work between them said anything.
unsigned long lines_written() noexcept;

}  // namespace korv::diag
