/*
 * Writes diagnostic lines to stderr, holds them back per thread, and thins out lines that recur.
 * write_line counts the line, then gives it to the thread's innermost Hold or, without one, to
 * write_out. Recurring lines first pass now_and_then, whose table is shared by all threads under
 * one mutex.
 */
#include "platform/diag.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace korv::diag {
namespace {

thread_local unsigned long t_lines = 0;
thread_local Hold* t_hold = nullptr;

void write_out(std::string_view text) noexcept {
  ::flockfile(stderr);
  // Text already buffered by stdio must go out first, as write() bypasses that buffer.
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

// The lines said now and then, by the digest of their text; a line past
// the table's room shares its last place.
struct Recurring {
  std::uint64_t key = 0;
  std::chrono::steady_clock::time_point said{};
  unsigned long unsaid = 0;
};
constexpr std::size_t kRecurring = 64;
std::mutex g_recurring_mu;
std::array<Recurring, kRecurring> g_recurring;

std::uint64_t digest(std::string_view s) noexcept {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  // Never 0, because a key of 0 marks a free place in the table.
  return h | 1;
}

}  // namespace

bool now_and_then(std::string_view key, unsigned long& unsaid) noexcept {
  const std::uint64_t k = digest(key);
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lk(g_recurring_mu);
  Recurring* r = &g_recurring.back();
  for (Recurring& e : g_recurring)
    if (e.key == k || e.key == 0) {
      r = &e;
      break;
    }
  if (r->key == k && now - r->said < std::chrono::seconds(kNowAndThenSeconds)) {
    ++r->unsaid;
    return false;
  }
  // A line said at 0 s and repeated at 1 s and 2 s is due again at 6 s with unsaid 2. A key that
  // takes over the last place starts from 0, not from the displaced line's count.
  unsaid = r->key == k ? r->unsaid : 0;
  *r = Recurring{k, now, 0};
  return true;
}

void write_line_now_and_then(std::string_view text) noexcept {
  unsigned long unsaid = 0;
  if (!now_and_then(text, unsaid)) return;
  if (!unsaid) return write_line(text);
  char line[1200];
  // The cut leaves room for the count; the line feed comes off so the count stays on the same
  // line.
  std::string_view body = text.substr(0, std::min<std::size_t>(text.size(), 1100));
  if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  int n = std::snprintf(line, sizeof line - 1, "%.*s", int(body.size()), body.data());
  if (n < 0) return;
  n += std::snprintf(line + n, sizeof line - 1 - std::size_t(n), kUnsaidSince, unsaid);
  std::size_t len = std::min<std::size_t>(std::size_t(n), sizeof line - 2);
  line[len++] = '\n';
  write_line(std::string_view(line, len));
}

unsigned long lines_written() noexcept { return t_lines; }

Hold::Hold() noexcept : saved_(t_hold) { t_hold = this; }

Hold::~Hold() {
  // Holds must end in reverse order on the thread that made them. An outer hold receives the
  // lines, so it can still drop them.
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
  // Counted even if a hold later drops the line.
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
