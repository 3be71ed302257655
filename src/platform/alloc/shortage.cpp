/*
 * Records a memory shortage in a per-thread note of fixed arrays and later words it as one line.
 * The outermost ShortageScope opens the note, note_shortage fills it while it is open, and the
 * scope then reads it through ran_out() and message() before its destructor closes it. Everything
 * reaches the note through one thread-local pointer, which ShortageApart redirects to its own note
 * while it lives.
 */
#include "platform/alloc/shortage.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace korv::alloc {
namespace {

using detail::kMessage;
using detail::kReason;
using detail::kSubject;
using Note = detail::ShortageNote;

// The note of the thread's door: its own, or a ShortageApart's.
thread_local Note t_base;
thread_local Note* t_at = &t_base;
Note& note() noexcept { return *t_at; }

// Needs at <= cap, or the unsigned cap - at would wrap; the returned offset keeps to that, so
// calls can be chained.
std::size_t put(char* to, std::size_t at, std::size_t cap, std::string_view s) noexcept {
  const std::size_t n = std::min(s.size(), cap - at);
  // An empty piece may have no bytes at all (a null data()), which memcpy
  // may not be given even for none.
  if (n) std::memcpy(to + at, s.data(), n);
  return at + n;
}

// The longest text is 128 + 192 + 20 fixed characters = 340, under kMessage's 352, so the closing
// parenthesis always fits. The view points into the current note and lasts until the next compose
// on it.
std::string_view compose(std::string_view subject, std::string_view reason) noexcept {
  char* m = note().message;
  std::size_t at = put(m, 0, kMessage, "korvanth: ");
  at = put(m, at, kMessage, subject.substr(0, kSubject));
  at = put(m, at, kMessage, " failed (");
  at = put(m, at, kMessage, reason.substr(0, kReason));
  at = put(m, at, kMessage, ")");
  return {m, at};
}

}  // namespace

bool handling_shortage() noexcept {
  const std::exception_ptr e = std::current_exception();
  if (!e) return false;
  // Rethrowing lets the catch clauses match derived types too, such as OutOfMemory.
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (...) {
  }
  return false;
}

bool note_shortage(std::string_view subject, const char* reason) noexcept {
  Note& n = note();
  if (!n.open) return false;
  if (!n.ran_out) {
    n.ran_out = true;
    n.subject_len = put(n.subject, 0, kSubject, subject);
    n.reason_len = put(n.reason, 0, kReason, reason ? std::string_view(reason) : std::string_view("memory ran out"));
  }
  // Also true for a later note whose words were dropped, since the first already speaks for the
  // call.
  return true;
}

bool shortage_noted() noexcept { return note().open && note().ran_out; }

ShortageScope::ShortageScope() noexcept {
  // An inner scope leaves owned_ false, so its destructor does not close the outer one's note.
  if (note().open) return;
  note().open = owned_ = true;
  note().ran_out = false;
}

ShortageScope::~ShortageScope() {
  if (owned_) note().open = note().ran_out = false;
}

bool ShortageScope::ran_out() const noexcept { return owned_ && note().ran_out; }

std::string_view ShortageScope::message(std::string_view call) const noexcept {
  const std::string_view subject(note().subject, note().subject_len);
  return compose(subject.empty() ? call : subject, std::string_view(note().reason, note().reason_len));
}

ShortageApart::ShortageApart() noexcept : outer_(t_at) { t_at = &own_; }

ShortageApart::~ShortageApart() { t_at = outer_; }

std::string_view shortage_message(std::string_view subject, std::string_view reason) noexcept {
  return compose(subject, reason);
}

}  // namespace korv::alloc
