#include "platform/sync/thread_start.hpp"

#include <limits.h>
#include <link.h>
#include <pthread.h>

#include <cstdlib>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/alloc/alloc.hpp"

namespace korv::sync {
namespace {

// Besides its stack a thread takes the C library's records of it, this
// module's thread-local block (some tens of kilobytes) and the first block
// of whatever it allocates before its work can fail on its own terms.
constexpr std::size_t kThreadRoom = std::size_t(2) << 20;

constexpr const char* kKindNames[kThreadKinds] = {"purge", "callback", "timer", "pool watcher",
                                                  "sockets", "image export", "cluster", "pool"};

struct Hold {
  std::atomic<std::size_t> kind{kThreadKinds};  // none
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<std::size_t> held[kThreadKinds] = {};
  std::atomic<std::size_t> let_go[kThreadKinds] = {};
};
Hold g_hold;

// What the thread-local blocks of every loaded object take, at most: the
// C library makes those not in its static area on a thread's first touch.
std::size_t thread_locals_bytes() noexcept {
  static const std::size_t bytes = [] {
    std::size_t sum = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
          for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_TLS)
              *static_cast<std::size_t*>(out) += info->dlpi_phdr[i].p_memsz + info->dlpi_phdr[i].p_align;
          return 0;
        },
        &sum);
    return sum;
  }();
  return bytes;
}

// Set on a thread once it holds its blocks: kept in the thread's own record,
// which asking reads without touching them.
// Without a key of its own (none left), one no thread has: every call asks.
const pthread_key_t g_holds = [] {
  pthread_key_t key{};
  return ::pthread_key_create(&key, nullptr) == 0 ? key : pthread_key_t(PTHREAD_KEYS_MAX);
}();
char g_yes;

}  // namespace

bool take_thread_locals() noexcept {
  if (::pthread_getspecific(g_holds)) return true;
  // Held while the blocks are made, so they come from what is left beside
  // it: had it been handed back first, the C library could have returned
  // that space to the system.
  void* room = std::malloc(thread_locals_bytes() + 4096);
  if (!room) return false;
  own_thread_locals();
  (void)std::uncaught_exceptions();  // the C++ runtime's block
  std::free(room);
  (void)::pthread_setspecific(g_holds, &g_yes);
  return true;
}

const char* thread_kind_name(ThreadKind kind) noexcept { return kKindNames[std::size_t(kind)]; }

void hold_new_threads(std::size_t kind) noexcept {
  {
    std::lock_guard<std::mutex> lock(g_hold.mu);
    g_hold.kind.store(kind);
  }
  g_hold.cv.notify_all();
}

std::size_t threads_held(ThreadKind kind) noexcept { return g_hold.held[std::size_t(kind)].load(); }
std::size_t threads_let_go(ThreadKind kind) noexcept { return g_hold.let_go[std::size_t(kind)].load(); }

void held_at_entry(ThreadKind kind, const std::atomic<bool>* gone) noexcept {
  const std::size_t k = std::size_t(kind);
  if (g_hold.kind.load(std::memory_order_acquire) != k) return;
  std::unique_lock<std::mutex> lock(g_hold.mu);
  ++g_hold.held[k];
  g_hold.cv.wait(lock, [k, gone] { return g_hold.kind.load() != k || (gone && gone->load()); });
  --g_hold.held[k];
  ++g_hold.let_go[k];
}

void wake_held() noexcept {
  { std::lock_guard<std::mutex> lock(g_hold.mu); }
  g_hold.cv.notify_all();
}

std::size_t default_thread_stack() noexcept {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (::pthread_getattr_default_np(&attr) == 0) {
    ::pthread_attr_getstacksize(&attr, &size);
    ::pthread_attr_destroy(&attr);
  }
  return size ? size : std::size_t(8) << 20;
}

bool room_for_thread(std::size_t stack) noexcept {
  if (!alloc::address_space_limited()) return true;
  return alloc::address_space_left() >= (stack ? stack : default_thread_stack()) + kThreadRoom;
}

void StartSignal::ready() noexcept {
  own_thread_locals();
  (void)std::uncaught_exceptions();  // the C++ runtime's block
  let_go();
}

void StartSignal::let_go() noexcept {
  std::lock_guard<std::mutex> lock(mu_);
  ready_ = true;
  cv_.notify_one();  // under the lock: the starter may drop the signal once it is let go
}

void StartSignal::refuse() noexcept {
  std::lock_guard<std::mutex> lock(mu_);
  refused_ = true;
  ready_ = true;
  cv_.notify_one();
}

bool StartSignal::wait() noexcept {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return ready_; });
  return !refused_;
}

std::thread start_thread(ThreadKind kind, std::function<void()> f) {
  if (!room_for_thread())
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "no room for a thread");
  StartSignal started;
  std::thread t([&started, kind, f = std::move(f)] {
    if (!take_thread_locals()) return started.refuse();
    started.ready();
    held_at_entry(kind);
    f();
  });
  if (!started.wait()) {
    t.join();
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "no room for a thread's locals");
  }
  return t;
}

}  // namespace korv::sync
