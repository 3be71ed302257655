#pragma once
// What a thread the library starts needs is had when it starts, or it is not
// started: its stack is mapped by the system as it is made, and this
// module's thread-local block is taken first thing on it. The C library
// makes that block on the thread's first touch of it and, with no memory
// left then, ends the process ("cannot allocate memory for thread-local
// data"): a thread started while there was room, which first touches it
// once memory has run short, would end the process there. Under an
// address-space limit a thread is started only while its stack and that
// block fit what is left; a caller that cannot start one does its work on
// its own thread.
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

namespace korv::sync {

// Takes this module's thread-local block for the calling thread, if it has
// none yet; the first thing each thread of ours does.
inline void own_thread_locals() noexcept {
  static thread_local volatile char touched = 0;
  if (!touched) touched = 1;
}

// The stack size threads get when none is asked (the system default).
std::size_t default_thread_stack() noexcept;

// Whether a thread on a stack of `stack` bytes (0: the system's default
// size) fits what the address space has left; always where there is no limit.
bool room_for_thread(std::size_t stack = 0) noexcept;

// A std::thread running f with its thread-local block taken first. Throws
// std::system_error, as std::thread does, when the thread cannot start or
// (under a limit) would not fit.
template <class F>
std::thread start_thread(F&& f) {
  if (!room_for_thread()) throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "no room for a thread");
  return std::thread([f = std::forward<F>(f)]() mutable {
    own_thread_locals();
    f();
  });
}

}  // namespace korv::sync
