#pragma once
// Process-wide synchronisation helpers: a mutex that remembers when a holder
// unwound with an exception, and a build-once cell.
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>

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
// without locking.
template <class T>
class OnceCell {
 public:
  constexpr OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  ~OnceCell() {
    if (ready_.load(std::memory_order_acquire)) ptr()->~T();
  }

  template <class F>
  const T& get_or_init(F&& build) {
    if (!ready_.load(std::memory_order_acquire)) {
      std::call_once(flag_, [&] {
        new (storage_) T(build());
        ready_.store(true, std::memory_order_release);
      });
    }
    return *ptr();
  }
  const T* get() const noexcept { return ready_.load(std::memory_order_acquire) ? ptr() : nullptr; }

 private:
  T* ptr() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* ptr() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }
  std::once_flag flag_;
  std::atomic<bool> ready_{false};
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace korv::sync
