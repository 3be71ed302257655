#pragma once
// The data-parallel loops every kernel runs through. Every body is run here
// under a catch: the first failure stops the remaining chunks and is thrown
// again on the calling thread once the loop has returned, never through the
// pool's own frames.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>
#include <tbb/task.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "platform/sync/thread_start.hpp"

namespace korv::par {

// Bounds the pool, under an address-space limit, by the threads that fit
// in it, and starts them before the loop that asks for them (see
// pool_fit.cpp). Every loop below calls it; without a limit it costs two
// system calls. False when the limit leaves too little room for the pool's
// own records of the loop: the loop then runs on the calling thread.
bool fit_pool() noexcept;

// The threads a loop may run on now, the calling thread's included, as the
// last fit left them: an arena of its own asks no more.
std::size_t pool_concurrency() noexcept;

// The processor time the calling thread has used: what a loop costs,
// however loaded the machine is.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
  }
};

// Work that keeps the calling thread busy warrants pool threads, whatever
// memory it holds. A loop the pool gives no thread still runs on its tasks,
// timed from its start (the thread's outermost such loop): each body it
// runs asks on its way in whether the loop has taken kAloneSpan of the
// thread's time (grow_if_long), and the threads the pool is then given take
// part in what is left of it. Its time counts for the loops after it too
// (see fit_pool).
inline constexpr auto kAloneSpan = std::chrono::milliseconds(4);

class AloneScope {
 public:
  using Clock = ThreadClock;
  AloneScope() noexcept : outer_(since() == Clock::time_point{} && pool_concurrency() == 1) {
    if (outer_) since() = Clock::now();
  }
  ~AloneScope() {
    if (!outer_) return;
    if (since() != Clock::time_point{}) ran(Clock::now() - since());
    since() = Clock::time_point{};
  }
  AloneScope(const AloneScope&) = delete;
  AloneScope& operator=(const AloneScope&) = delete;

  // When the calling thread's loop with no pool thread began; none when it
  // runs none, or has asked for threads already.
  static Clock::time_point& since() noexcept {
    static thread_local Clock::time_point at{};
    return at;
  }

 private:
  static void ran(Clock::duration took) noexcept;
  const bool outer_;
};

// Gives the pool threads for the loop that has run `took` alone.
void grow_for(AloneScope::Clock::duration took) noexcept;

inline void grow_if_long() noexcept {
  const auto since = AloneScope::since();
  if (since == AloneScope::Clock::time_point{}) return;
  if (const auto took = AloneScope::Clock::now() - since; took >= kAloneSpan) grow_for(took);
}

// A pool worker's first task in an arena may be the pool's own split of a
// range, whose failure to allocate throws on the worker, and a throw needs
// the C++ runtime's thread-local block, which the C library makes on first
// use and, out of memory then, ends the process for. So a worker takes its
// thread-local blocks as it enters an arena the library runs loops in,
// before its first task there, and waits at the door while it cannot.
// Watches the calling thread's own arena from now on; false when that
// cannot be set up (no memory): its loops then run on the calling thread.
bool watch_own_arena() noexcept;

class EntryWatch;

// An arena of its own for work that keeps to fewer threads, watched as
// above from its first use.
class Arena {
 public:
  explicit Arena(int threads) : arena_(threads) {}
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // The arena, watched; null where its watch cannot be set up.
  tbb::task_arena* watched() noexcept;

 private:
  tbb::task_arena arena_;
  std::mutex mu_;
  std::atomic<EntryWatch*> watch_{nullptr};
};

// In a process forked off this one the pool's threads stayed behind, and its
// state may be caught half-way: once run_serially() was called, every loop
// below runs on the calling thread, cut as the pool would cut it.
void run_serially() noexcept;
bool serial_only() noexcept;

// Whether a loop goes to the pool: not in a forked process (above), not in
// an arena whose workers are not watched, and not where the pool has no
// room for it.
inline bool on_pool() noexcept { return !serial_only() && watch_own_arena() && fit_pool(); }

namespace detail {
// The chunks of range as a simple partitioner leaves them, in order.
template <class Range, class F>
void each_leaf(Range& r, const F& f) {
  if (r.is_divisible()) {
    Range right(r, tbb::split());
    each_leaf(r, f);
    each_leaf(right, f);
  } else {
    f(static_cast<const Range&>(r));
  }
}
// A reduction over those chunks, joined as the pool's deterministic one joins.
template <class Range, class T, class F, class J>
T reduce_leaves(Range& r, const T& identity, const F& f, const J& join) {
  if (!r.is_divisible()) return f(static_cast<const Range&>(r), identity);
  Range right(r, tbb::split());
  T left = reduce_leaves(r, identity, f, join);
  return join(left, reduce_leaves(right, identity, f, join));
}
}  // namespace detail

// A body needs this module's thread-local block and may throw, which needs
// the C++ runtime's: a worker takes both as it enters the arena (Arena,
// watch_own_arena), and every body checks it holds them (Failure::take_locals);
// a body on a thread that does not fails its loop for want of memory.

// Each loop runs in a task group of its own, not bound to the one of a loop
// it may run inside: when an outer loop's body fails, the pool cancels the
// outer group, and a bound inner loop would return with chunks left undone
// (and no failure of its own), its caller reading results never written.
// An isolated loop finishes, and its result goes with the outer failure.
struct OwnGroup {
  tbb::task_group_context context{tbb::task_group_context::isolated};
};

// The first failure of a parallel loop's bodies.
class Failure {
 public:
  bool failed() const noexcept { return failed_.load(std::memory_order_relaxed); }

  // First thing in a body: the thread's thread-local blocks (see above),
  // and threads for a loop that has run long alone (see AloneScope).
  static bool take_locals() noexcept {
    grow_if_long();
    return sync::take_thread_locals();
  }

  // Called from a catch block of a loop's body.
  void record() noexcept {
    keep();
    // Chunks not yet started are dropped by the pool. Inside a body the
    // pool knows the thread already: asking allocates nothing.
    if (auto* ctx = tbb::task::current_context()) ctx->cancel_group_execution();
  }
  // Called from a catch block outside any loop's body.
  void keep() noexcept {
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (!first_) first_ = std::current_exception();
    }
    failed_.store(true, std::memory_order_relaxed);
  }

  // Called from a body on a thread that could not take its thread-local
  // blocks: the loop fails for want of memory, nothing of it thrown here.
  void lack_room() noexcept {
    no_room_.store(true, std::memory_order_relaxed);
    failed_.store(true, std::memory_order_relaxed);
    if (auto* ctx = tbb::task::current_context()) ctx->cancel_group_execution();
  }

  // Runs f(args...) and records what it throws; false when it threw.
  template <class F, class... A>
  bool run(F& f, A&&... args) noexcept {
    if (!take_locals()) {
      lack_room();
      return false;
    }
    if (failed()) return false;
    try {
      f(std::forward<A>(args)...);
      return true;
    } catch (...) {
      record();
      return false;
    }
  }

  // On the calling thread, after the loop.
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
    if (no_room_.load(std::memory_order_relaxed)) throw std::bad_alloc();
  }

 private:
  std::atomic<bool> failed_{false};
  std::atomic<bool> no_room_{false};
  std::mutex mu_;
  std::exception_ptr first_;
};

// parallel_for(first, last, f): f(i) for every i in [first, last).
template <std::integral Index, class F>
void parallel_for(Index first, Index last, const F& f) {
  if (last <= first) return;
  if (!on_pool()) {
    for (Index i = first; i != last; ++i) f(i);
    return;
  }
  const AloneScope alone;
  Failure fail;
  OwnGroup group;
  tbb::parallel_for(
      tbb::blocked_range<Index>(first, last),
      [&](const tbb::blocked_range<Index>& r) {
        if (!fail.take_locals()) return fail.lack_room();
        if (fail.failed()) return;
        try {
          for (Index i = r.begin(); i != r.end(); ++i) f(i);
        } catch (...) {
          fail.record();
        }
      },
      group.context);
  fail.rethrow();
}

// parallel_for(range, f[, partitioner]): f(chunk) over the chunks of range.
template <class Range, class F, class... P>
  requires(!std::integral<Range>)
void parallel_for(const Range& range, const F& f, P&&... partitioner) {
  if (!on_pool()) {
    Range r(range);
    detail::each_leaf(r, f);
    return;
  }
  const AloneScope alone;
  Failure fail;
  OwnGroup group;
  tbb::parallel_for(
      range, [&](const Range& r) { fail.run(f, r); }, std::forward<P>(partitioner)..., group.context);
  fail.rethrow();
}

namespace detail {
template <class T>
concept Resettable = std::is_nothrow_default_constructible_v<T>;

// The body and join of a reduction under a catch. A failed chunk answers an
// empty value: the whole result is thrown away when the loop rethrows.
template <class Range, Resettable T, class F, class J>
struct GuardedReduce {
  const F& f;
  const J& join;
  Failure& fail;
  T body(const Range& r, const T& acc) const noexcept {
    if (!fail.take_locals()) {
      fail.lack_room();
      return T{};
    }
    if (fail.failed()) return T{};
    try {
      return f(r, acc);
    } catch (...) {
      fail.record();
      return T{};
    }
  }
  T merge(const T& a, const T& b) const noexcept {
    if (!fail.take_locals()) {
      fail.lack_room();
      return T{};
    }
    if (fail.failed()) return T{};
    try {
      return join(a, b);
    } catch (...) {
      fail.record();
      return T{};
    }
  }
};
}  // namespace detail

template <class Range, class T, class F, class J, class... P>
T parallel_reduce(const Range& range, const T& identity, const F& f, const J& join, P&&... partitioner) {
  if (!on_pool()) {
    Range r(range);
    return detail::reduce_leaves(r, identity, f, join);
  }
  const AloneScope alone;
  Failure fail;
  const detail::GuardedReduce<Range, T, F, J> g{f, join, fail};
  OwnGroup group;
  T out = tbb::parallel_reduce(
      range, identity, [&](const Range& r, const T& acc) { return g.body(r, acc); },
      [&](const T& a, const T& b) { return g.merge(a, b); }, std::forward<P>(partitioner)..., group.context);
  fail.rethrow();
  return out;
}

template <class Range, class T, class F, class J, class... P>
T parallel_deterministic_reduce(const Range& range, const T& identity, const F& f, const J& join,
                                P&&... partitioner) {
  if (!on_pool()) {
    Range r(range);
    return detail::reduce_leaves(r, identity, f, join);
  }
  const AloneScope alone;
  Failure fail;
  const detail::GuardedReduce<Range, T, F, J> g{f, join, fail};
  OwnGroup group;
  const auto body = [&](const Range& r, const T& acc) { return g.body(r, acc); };
  const auto merge = [&](const T& a, const T& b) { return g.merge(a, b); };
  T out;
  // The pool's own default named: its form without one calls the one with
  // one unqualified, and would find this function by the lambdas' namespace.
  if constexpr (sizeof...(P) == 0)
    out = tbb::parallel_deterministic_reduce(range, identity, body, merge, tbb::simple_partitioner(), group.context);
  else
    out = tbb::parallel_deterministic_reduce(range, identity, body, merge, std::forward<P>(partitioner)...,
                                             group.context);
  fail.rethrow();
  return out;
}

template <class... F>
void parallel_invoke(const F&... f) {
  if (!on_pool()) {
    (f(), ...);
    return;
  }
  const AloneScope alone;
  Failure fail;
  OwnGroup group;
  tbb::parallel_invoke([&] { fail.run(f); }..., group.context);
  fail.rethrow();
}

// Sorting moves plain values and compares them; nothing in it throws.
template <class It, class... C>
void parallel_sort(It first, It last, const C&... compare) {
  if (!on_pool()) {
    std::sort(first, last, compare...);
    return;
  }
  const AloneScope alone;
  // In a group of its own (see OwnGroup): a sort cut short would leave its
  // range out of order.
  OwnGroup group;
  tbb::task_group sorting(group.context);
  sorting.run_and_wait([&] { tbb::parallel_sort(first, last, compare...); });
}

// Runs f inside arena and throws its failure on the calling thread.
template <class F>
void execute(Arena& arena, const F& f) {
  tbb::task_arena* a = on_pool() ? arena.watched() : nullptr;
  if (!a) {
    f();
    return;
  }
  const AloneScope alone;
  Failure fail;
  a->execute([&]() noexcept {
    if (!fail.take_locals()) return fail.lack_room();
    try {
      f();
    } catch (...) {
      // Not cancelled: the arena's own context outlives this call.
      fail.keep();
    }
  });
  fail.rethrow();
}

}  // namespace korv::par
