#pragma once
// What every export of the flat C interface shares: texts read as lossy
// UTF-8, result strings from the library's allocator, and the guard that
// keeps C++ exceptions from unwinding into a C caller or ending its process.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <source_location>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "korvanth/korvanth.h"

#define KORV_EXPORT extern "C" __attribute__((visibility("default")))

namespace korv::capi {

// The bytes up to the first NUL as UTF-8, one U+FFFD per maximal ill-formed
// subpart. The caller has tested s for NULL.
std::string c_text(const char* s);
// count texts; a NULL element is the empty text.
std::vector<std::string> c_texts(const char* const* texts, std::size_t count);

// A new NUL-terminated copy for the caller, released by korv_free_html; a
// text holding a NUL byte comes back as the empty string.
char* new_c_string(std::string_view s);
// A new array of count elements of the library's allocator (never released
// by the interface); non-NULL even when count is 0. Throws std::bad_alloc
// when the allocator has no such block.
void* new_c_array(std::size_t bytes);

// A JSON string of the interface's outputs: quote, backslash, \t \n \r
// escaped; other C0 controls and U+007F..U+009F as \u00xx; with
// script_safe also "<" as \u003c, so the text cannot end a script element.
void append_c_json_string(std::string& out, std::string_view s, bool script_safe = false);

// One stderr line for a call that failed inside: the export it was (the
// korv_ name of the function `where` lies in), what ran out or broke, and
// that the call answered its failure value. Writes without allocating.
void say_failed(const std::exception* e, const std::source_location& where) noexcept;

// The handles the interface made and has not freed, each with its kind, so
// that a call given a freed handle (or one of another kind) answers as for
// NULL instead of reading freed memory. Every handle-taking call looks its
// handle up here.
enum class HandleKind : std::uint8_t { html_export, fast_export, state_storage };
// Records a new handle; throws std::bad_alloc when the table cannot grow.
void handle_made(const void* handle, HandleKind kind);
// Whether handle is live and of that kind; when not, one stderr line names
// the call, which then gives its failure value.
bool handle_live(const void* handle, HandleKind kind, const char* call) noexcept;
// Takes a live handle of that kind out of the table: true when it was there
// (the caller then deletes it), else false with the line above.
bool handle_freed(const void* handle, HandleKind kind, const char* call) noexcept;

// A new T recorded as a live handle of kind; nothing is left when either step
// fails.
template <class T>
T* made_handle(T* fresh, HandleKind kind) {
  try {
    handle_made(fresh, kind);
  } catch (...) {
    delete fresh;
    throw;
  }
  return fresh;
}

// Runs f; an exception that escapes it (memory running out, or any other
// fault) writes one line to stderr naming the export it is called from and
// gives the export's failure value: NULL, false, 0, or no effect. A C
// caller's process goes on.
template <class F>
auto guarded(F&& f, const std::source_location where = std::source_location::current()) noexcept -> decltype(f()) {
  using R = decltype(f());
  try {
    return f();
  } catch (const std::exception& e) {
    say_failed(&e, where);
  } catch (...) {
    say_failed(nullptr, where);
  }
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace korv::capi
