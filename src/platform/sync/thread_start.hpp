#pragma once
// What a thread the library starts needs is had before its starter goes on,
// or it is not started: its stack is mapped by the system as it is made,
// and its thread-local blocks (this module's, the C++ runtime's) are taken
// first thing on it while the starter waits. The C library makes such a
// block on the thread's first touch of it and, with no memory left then,
// ends the process ("cannot allocate memory for thread-local data"): a
// starter that went on at once could lower the limit, or use up the memory,
// before the new thread had run at all. Under an address-space limit a
// thread is started only while its stack and those blocks fit what is left;
// a caller that cannot start one does its work on its own thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace korv::sync {

// The threads the library starts, each named by the place that starts it.
enum class ThreadKind : unsigned char {
  purge,          // hands kept big blocks back to the system
  callback,       // the App's event callbacks
  timer,          // the App's timer ticks
  pool_watcher,   // marks a callback or timer pool's jobs that run long
  sockets,        // a main-thread server's sockets
  image_export,   // the viewer's image writers
  cluster,        // a clustering pass's workers
  pool,           // the pool library's workers, which it starts on its own
};
inline constexpr std::size_t kThreadKinds = 8;

// Its name, as the test switches list it.
const char* thread_kind_name(ThreadKind kind) noexcept;

// Touches this module's thread-local block, which the C library makes for
// the calling thread if it has none yet (see take_thread_locals).
inline void own_thread_locals() noexcept {
  static thread_local volatile char touched = 0;
  if (!touched) touched = 1;
}

// Takes the calling thread's thread-local blocks (this module's, the C++
// runtime's) only while the C library has the memory they are made from:
// false, with none of them touched, where it has not. A thread may have
// been started under a limit lowered after its starter found room (a stack
// reused from the C library's cache maps nothing new): it must learn that
// before its first touch, which would end the process. Once they are held,
// it asks nothing of them: a thread records that outside them.
bool take_thread_locals() noexcept;

// Where a starter waits for the thread it started.
class StartSignal {
 public:
  // On the new thread: takes its thread-local blocks, then lets the starter
  // go on. The signal is the starter's: gone once this returns.
  void ready() noexcept;
  // The same, taking none of them: for a thread that has not the room to
  // spare for them at its start.
  void let_go() noexcept;
  // On a new thread that found no memory for its blocks: it ends at once,
  // and its starter learns it did not start.
  void refuse() noexcept;
  // On the starter: whether the thread started (false: it refused and ends).
  bool wait() noexcept;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  bool refused_ = false;
};

// A test switch: each thread of `kind` the library starts waits at its entry,
// once it holds its thread-local blocks (a pool worker: as it enters an
// arena, before it takes them), until the switch is turned to another kind
// or to none (kThreadKinds).
void hold_new_threads(std::size_t kind) noexcept;
// Threads of `kind` waiting at their entry now, and those that went on.
std::size_t threads_held(ThreadKind kind) noexcept;
std::size_t threads_let_go(ThreadKind kind) noexcept;
// Where a new thread waits while the switch is on; with `gone`, only until
// *gone is set, once wake_held() has been called after setting it (the
// door it waits at is closing).
void held_at_entry(ThreadKind kind, const std::atomic<bool>* gone = nullptr) noexcept;
// Has every held thread look again at what it waits for.
void wake_held() noexcept;

// The stack size threads get when none is asked (the system default).
std::size_t default_thread_stack() noexcept;

// Whether a thread on a stack of `stack` bytes (0: the system's default
// size) fits what the address space has left; always where there is no limit.
bool room_for_thread(std::size_t stack = 0) noexcept;

// A std::thread running f, returned once the thread holds its thread-local
// blocks. Throws std::system_error, as std::thread does, when the thread
// cannot start or (under a limit) would not fit.
std::thread start_thread(ThreadKind kind, std::function<void()> f);

}  // namespace korv::sync
