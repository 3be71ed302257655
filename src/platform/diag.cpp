#include "platform/diag.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace korv::diag {
namespace {

thread_local unsigned long t_lines = 0;

}  // namespace

unsigned long lines_written() noexcept { return t_lines; }

// One write under stdio's lock on stderr, after flushing what stdio holds.
void write_line(std::string_view text) noexcept {
  ++t_lines;
  ::flockfile(stderr);
  std::fflush(stderr);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::funlockfile(stderr);
}

}  // namespace korv::diag
