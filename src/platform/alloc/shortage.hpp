#pragma once
// A call that cannot finish for want of memory fails as such, once, at the
// door it came in by (the Python entry raises MemoryError, a C export gives
// its failure value with its line), never as an empty or partial success.
// Work that catches a failure to say it on its own line notes a shortage
// here instead; the door opened around the call then raises it. Noting
// never allocates: what ran out is copied into fixed room, cut if long.
#include <cstddef>
#include <string_view>

namespace korv::alloc {

// In a catch block: whether the exception being handled is a failure to get
// memory (std::bad_alloc, or a size past what any allocation can hold).
// False outside a catch block.
bool handling_shortage() noexcept;

// Notes, for the door open on this thread, that memory ran out while
// `subject` was made ("scatter chart"; empty: the door names its call),
// with the words of `reason` ("memory ran out" when null). The first note
// of a call is the one said. True when a door is open, so that the caller
// writes no line of its own; false otherwise (the caller says it then).
bool note_shortage(std::string_view subject, const char* reason = nullptr) noexcept;

// Whether memory ran out in the call of the door open on this thread: the
// work left then stops at once.
bool shortage_noted() noexcept;


namespace detail {
inline constexpr std::size_t kSubject = 128, kReason = 192, kMessage = kSubject + kReason + 32;
// A thread's note of its door's shortage.
struct ShortageNote {
  bool open = false;
  bool ran_out = false;
  std::size_t subject_len = 0, reason_len = 0;
  char subject[kSubject];
  char reason[kReason];
  char message[kMessage];
};
}  // namespace detail

// Opened by a call door around one call; a door inside another keeps the
// outer one's note, so the call is said once, by the outermost door.
class ShortageScope {
 public:
  ShortageScope() noexcept;
  ~ShortageScope();
  ShortageScope(const ShortageScope&) = delete;
  ShortageScope& operator=(const ShortageScope&) = delete;

  // Whether memory ran out in this call (false for an inner scope).
  bool ran_out() const noexcept;
  // "korvanth: <subject> failed (<reason>)", with `call` for the subject
  // when the note named none: the text of the call's MemoryError.
  std::string_view message(std::string_view call) const noexcept;

 private:
  bool owned_ = false;
};

// Work of its own, run on a thread where a call's door is open while it
// lasts (a served App's callbacks and pages on the thread that called
// serve): while this lives, what runs out is never noted for that door,
// whose note is as it was once this ends. A door inside is outermost.
class ShortageApart {
 public:
  ShortageApart() noexcept;
  ~ShortageApart();
  ShortageApart(const ShortageApart&) = delete;
  ShortageApart& operator=(const ShortageApart&) = delete;

 private:
  detail::ShortageNote own_;
  detail::ShortageNote* outer_;
};

// The same text for a shortage no one noted (the door caught it itself),
// with the words of what was being done when it ran out, where the failure
// said them ("cannot read 'x.csv': memory ran out").
std::string_view shortage_message(std::string_view subject, std::string_view reason = "memory ran out") noexcept;

}  // namespace korv::alloc
