#pragma once
// Process-wide synchronisation helpers: a mutex that remembers when a holder
// unwound with an exception, a build-once cell and a never-destroyed object.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace korv::sync {

template <class T>
class PoisonMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonMutex& m) : m_(&m), lk_(m.mu_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&&) noexcept = default;
    ~Guard() {
      // Unwinding through the guard leaves the value possibly half-changed.
      if (m_ && std::uncaught_exceptions() > exceptions_) m_->poisoned_.store(true, std::memory_order_relaxed);
    }
    T& operator*() const { return m_->value_; }
    T* operator->() const { return &m_->value_; }

   private:
    PoisonMutex* m_;
    std::unique_lock<std::mutex> lk_;
    int exceptions_;
  };

  constexpr PoisonMutex() = default;
  explicit PoisonMutex(T v) : value_(std::move(v)) {}

  // Empty when the lock is poisoned.
  std::optional<Guard> lock() {
    Guard g(*this);
    if (poisoned_.load(std::memory_order_relaxed)) return std::nullopt;
    return std::optional<Guard>(std::move(g));
  }
  // Takes the lock whatever its state; for callers that recover.
  Guard lock_ignoring_poison() { return Guard(*this); }

  // Runs f(value) under the lock: what f answers, or nullopt when the lock
  // is poisoned (true and nullopt for an f that answers nothing). For work
  // that changes nothing when memory runs out (one insert or assignment into
  // a standard container): its shortage goes out past the lock without
  // poisoning it, so that one failed call leaves the value usable; any other
  // exception poisons it as the guard does.
  template <class F>
  auto apply(F&& f) {
    using R = decltype(f(value_));
    using Answer = std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>;
    std::exception_ptr shortage;
    {
      Guard g(*this);
      if (poisoned_.load(std::memory_order_relaxed)) return Answer();
      try {
        if constexpr (std::is_void_v<R>) {
          f(value_);
          return Answer(true);
        } else {
          return Answer(f(value_));
        }
      } catch (const std::bad_alloc&) {
        shortage = std::current_exception();
      } catch (const std::length_error&) {
        shortage = std::current_exception();
      }
    }
    std::rethrow_exception(shortage);
  }
  bool is_poisoned() const noexcept { return poisoned_.load(std::memory_order_relaxed); }
  void clear_poison() noexcept { poisoned_.store(false, std::memory_order_relaxed); }

 private:
  std::mutex mu_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

// A value built by the first reader; later readers wait for it, then read it
// without locking. A build that throws leaves the cell empty for the next
// reader. The build runs in this module's own frames: an exception thrown
// through the C library's once-call (std::call_once) cannot be unwound by
// the module's own runtime, and ends the process. A process forked while
// another thread built the value builds its own, as a once-call would.
template <class T>
class OnceCell {
 public:
  constexpr OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  ~OnceCell() {
    if (state_.load(std::memory_order_acquire) == kReady) ptr()->~T();
  }

  template <class F>
  const T& get_or_init(F&& build) {
    for (;;) {
      std::int64_t s = state_.load(std::memory_order_acquire);
      if (s == kReady) return *ptr();
      const std::int64_t mine = building_by(::getpid());
      if (s == kEmpty) {
        if (!state_.compare_exchange_strong(s, mine, std::memory_order_acquire)) continue;
        try {
          new (storage_) T(build());
        } catch (...) {
          state_.store(kEmpty, std::memory_order_release);
          state_.notify_all();
          throw;
        }
        state_.store(kReady, std::memory_order_release);
        state_.notify_all();
        return *ptr();
      }
      if (s != mine) {
        // Built by a thread of the process this one was forked from: that
        // thread is not here to finish it.
        state_.compare_exchange_strong(s, kEmpty, std::memory_order_relaxed);
        continue;
      }
      state_.wait(s, std::memory_order_acquire);
    }
  }
  const T* get() const noexcept { return state_.load(std::memory_order_acquire) == kReady ? ptr() : nullptr; }

 private:
  static constexpr std::int64_t kEmpty = 0, kReady = 1;
  // Being built by a thread of process `pid`.
  static constexpr std::int64_t building_by(std::int64_t pid) noexcept { return 2 + pid; }
  T* ptr() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* ptr() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }
  std::atomic<std::int64_t> state_{kEmpty};
  alignas(T) unsigned char storage_[sizeof(T)];
};

// A process-wide object that is never destroyed (frees, pool threads and
// exit handlers may reach it after static destructors ran), held in static
// room rather than on the heap: getting it the first time allocates nothing,
// so functions that must not throw may.
template <class T>
class Forever {
 public:
  template <class... A>
  explicit Forever(A&&... a) {
    new (room_) T(std::forward<A>(a)...);
  }
  Forever(const Forever&) = delete;
  Forever& operator=(const Forever&) = delete;
  T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(room_)); }
  T* operator->() noexcept { return &**this; }

 private:
  alignas(T) unsigned char room_[sizeof(T)];
};

}  // namespace korv::sync
