#pragma once
// Memory for the runtime's operations in flight. A task that starts a wait
// (a read, a write, a timer, a turn) takes memory for it, and the coroutine
// machinery starts it where nothing may throw: an operation that finds no
// memory as it starts would end the process. Each such operation is given
// its memory by the allocator and, when that has none, by a reserve kept for
// it, so that a shortage fails the step of work that ran short and never the
// server. `reserved()` and `reserved(ec)` are use_awaitable (and
// redirect_error(use_awaitable, ec)) with that memory.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_allocator.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace korv::webapp {

// Blocks of up to kSlot bytes, kSlots of them, for the whole process.
class OpReserve {
 public:
  static constexpr std::size_t kSlot = 512;
  static constexpr std::size_t kSlots = 1024;

  static OpReserve& get() noexcept;
  // Maps the reserve where it is not yet (a server that started short of
  // memory left it unmapped: the next one tries again).
  void make() noexcept;

  // n bytes from the allocator, else from the reserve; throws
  // std::bad_alloc when neither has them.
  void* take(std::size_t n);
  void give(void* p) noexcept;

 private:
  OpReserve() noexcept;
  bool owns(const void* p) const noexcept {
    const unsigned char* b = base_.load(std::memory_order_acquire);
    return b && p >= static_cast<const void*>(b) && p < static_cast<const void*>(b + kSlot * kSlots);
  }
  std::mutex mu_;
  std::atomic<unsigned char*> base_{nullptr};  // set once, by make()
  std::size_t free_[kSlots];
  std::size_t nfree_ = 0;
};

template <class T>
struct ReserveAllocator {
  using value_type = T;
  ReserveAllocator() noexcept = default;
  template <class U>
  ReserveAllocator(const ReserveAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(OpReserve::get().take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { OpReserve::get().give(p); }
  template <class U>
  bool operator==(const ReserveAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const ReserveAllocator<U>&) const noexcept {
    return false;
  }
};

// A completion token whose handlers take their memory as above.
template <class Token>
struct reserve_t {
  Token token;
};

template <class Handler>
struct ReserveHandler {
  Handler handler;
  template <class... Args>
  void operator()(Args&&... args) {
    std::move(handler)(std::forward<Args>(args)...);
  }
};

template <class Executor>
inline reserve_t<boost::asio::use_awaitable_t<Executor>> reserved_awaitable() {
  return {boost::asio::use_awaitable_t<Executor>()};
}
template <class Executor>
inline reserve_t<boost::asio::redirect_error_t<boost::asio::use_awaitable_t<Executor>>> reserved_awaitable(
    boost::system::error_code& ec) {
  return {boost::asio::redirect_error(boost::asio::use_awaitable_t<Executor>(), ec)};
}

}  // namespace korv::webapp

namespace boost::asio {

template <class Handler, class Allocator>
struct associated_allocator<korv::webapp::ReserveHandler<Handler>, Allocator> {
  using type = korv::webapp::ReserveAllocator<void>;
  static type get(const korv::webapp::ReserveHandler<Handler>&, const Allocator& = Allocator()) noexcept {
    return type();
  }
};

template <class Handler, class Executor>
struct associated_executor<korv::webapp::ReserveHandler<Handler>, Executor> {
  using type = typename associated_executor<Handler, Executor>::type;
  static type get(const korv::webapp::ReserveHandler<Handler>& h, const Executor& ex = Executor()) noexcept {
    return associated_executor<Handler, Executor>::get(h.handler, ex);
  }
};

template <class Token, class Signature>
struct async_result<korv::webapp::reserve_t<Token>, Signature> {
  using return_type = typename async_result<Token, Signature>::return_type;

  template <class Initiation>
  struct wrapped {
    Initiation initiation;
    template <class Handler, class... Args>
    void operator()(Handler&& handler, Args&&... args) {
      std::move(initiation)(korv::webapp::ReserveHandler<std::decay_t<Handler>>{std::forward<Handler>(handler)},
                            std::forward<Args>(args)...);
    }
  };

  template <class Initiation, class RawToken, class... Args>
  static return_type initiate(Initiation&& initiation, RawToken&& token, Args&&... args) {
    return async_initiate<Token, Signature>(wrapped<std::decay_t<Initiation>>{std::forward<Initiation>(initiation)},
                                            token.token, std::forward<Args>(args)...);
  }
};

}  // namespace boost::asio
