#include "platform/diag.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace korv::diag {
namespace {

thread_local unsigned long t_lines = 0;
thread_local Hold* t_hold = nullptr;

void write_out(std::string_view text) noexcept {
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

}  // namespace

unsigned long lines_written() noexcept { return t_lines; }

Hold::Hold() noexcept : saved_(t_hold) { t_hold = this; }

Hold::~Hold() {
  t_hold = saved_;
  if (held_.empty()) return;
  if (saved_) {
    try {
      saved_->held_ += held_;
      return;
    } catch (...) {
    }
  }
  write_out(held_);
}

// One write under stdio's lock on stderr, after flushing what stdio holds;
// a held line waits in its hold (written at once when there is no room).
void write_line(std::string_view text) noexcept {
  ++t_lines;
  if (t_hold) {
    try {
      t_hold->held_.append(text);
      return;
    } catch (...) {
    }
  }
  write_out(text);
}

}  // namespace korv::diag
