// The pool's size. Each pool thread maps about kThreadBytes the work never
// touches, so the pool starts threads in proportion to the work: one per
// kWorkPerThread of memory the library's own blocks hold (never the host's
// data beside it), or per kAloneSpan of processor time its loops took with
// none (see AloneScope), up to the whole pool. A 1,000-row file gets none,
// its loops running on the calling thread; a frame of millions of rows, or
// a k-means of many restarts, all of them.
//
// Under an address-space limit the pool is also given only the threads that
// fit. A pool thread that the system cannot start fails inside the pool's
// own threads, where nothing of the caller can catch it, and ends the
// process; so the threads a loop is allowed are started at once, before the
// work that asked for them takes its own memory, each taking this module's
// thread-local block then. A limit may also fall while the pool starts
// them: the stacks and heaps they start on are made beforehand, and kept
// by the C library for them (prepare_threads), so that starting them maps
// nothing new; each takes its thread-local blocks at the door of the arena
// it enters, before its first task there (EntryWatch), and waits at the
// door while it cannot.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>

#include "platform/alloc/alloc.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/sync/sync.hpp"

namespace korv::par {

// Watches an arena's door (see watch_own_arena in parallel.hpp): a worker
// of the pool library entering it takes its thread-local blocks before its
// first task, and waits there while the C library has no memory for them.
// A worker that waits holds no task; the others do the work. Once closed,
// the watch lets a waiting worker go on into the arena, which then has no
// work left for it, and it waits again at the next watched door.
class EntryWatch final : public tbb::task_scheduler_observer {
 public:
  EntryWatch() = default;  // the calling thread's own arena
  explicit EntryWatch(tbb::task_arena& a) : tbb::task_scheduler_observer(a) {}

  void on_scheduler_entry(bool worker) override {
    if (!worker || closing_.load(std::memory_order_relaxed)) return;
    sync::held_at_entry(sync::ThreadKind::pool, &closing_);
    for (auto wait = std::chrono::milliseconds(1); !sync::take_thread_locals();
         wait = std::min(wait * 2, std::chrono::milliseconds(50))) {
      if (closing_.load()) return;
      std::this_thread::sleep_for(wait);
    }
  }

  // A worker leaving the arena hands back the pages its work left empty,
  // under an address-space limit, where they would keep out what its
  // caller maps next (a whole pool kept 300-400 MB mapped after a
  // frame's work).
  void on_scheduler_exit(bool worker) override {
    if (worker && alloc::address_space_limited()) alloc::hand_back_own_heap();
  }

  // Before the watch goes: no worker waits at its door after this returns.
  void close() noexcept {
    closing_.store(true);
    sync::wake_held();
    observe(false);
  }

 private:
  std::atomic<bool> closing_{false};
};

namespace {

// The watch of each thread's own arena, closed as the thread ends (by a
// key of its own: a destructor of a thread-local would be registered with
// memory the C library cannot refuse to give without ending the process).
thread_local EntryWatch* t_own_watch = nullptr;
void close_own_watch(void* w) noexcept {
  static_cast<EntryWatch*>(w)->close();
  delete static_cast<EntryWatch*>(w);
}
const pthread_key_t g_own_watch = [] {
  pthread_key_t key{};
  return ::pthread_key_create(&key, close_own_watch) == 0 ? key : pthread_key_t(PTHREAD_KEYS_MAX);
}();

// A watch of the calling thread's own arena (none given) or of `arena`,
// watching; null when there is no memory for it. What the pool library
// makes for the thread or the arena is made first: a watch it fails to set
// up part-way through is left as it is, since it cannot be taken down.
EntryWatch* new_watch(tbb::task_arena* arena = nullptr) noexcept {
  EntryWatch* w = nullptr;
  try {
    if (arena) {
      arena->initialize();
      w = new EntryWatch(*arena);
    } else {
      (void)tbb::task::current_context();  // the thread's own records and arena
      w = new EntryWatch();
    }
    w->observe(true);
    return w;
  } catch (...) {
    if (w && !w->is_observing()) delete w;
    return nullptr;
  }
}

// What one pool thread maps as it starts (measured): its stack (4 MiB), the
// C library's heap for the thread (64 MiB, reserved at its first malloc) and
// the allocator's first segment for it (32 MiB). Mostly never touched, but
// counted against the limit all the same.
constexpr std::size_t kThreadBytes = std::size_t(100) << 20;

// Memory of the work's own for each pool thread: a thread maps about twelve
// times that, mostly never touched.
constexpr std::size_t kWorkPerThread = std::size_t(8) << 20;

// A thread of the pool for each kAloneSpan of processor time the loops run
// with none take within one burst of work (no more than kBurstGap between
// them): a k-means of 40,000 points over ten restarts holds a megabyte and
// ran four times as long on its calling thread alone.
constexpr auto kBurstGap = std::chrono::seconds(1);
std::atomic<std::int64_t> g_alone_ns{0};    // in loops run alone in this burst
std::atomic<std::int64_t> g_alone_last{0};  // the end of the last one, steady clock ns

std::size_t threads_for(std::int64_t alone_ns) noexcept {
  return std::size_t(std::max<std::int64_t>(alone_ns, 0) / std::chrono::nanoseconds(kAloneSpan).count());
}

// Pool threads the work warrants, at most `most`.
std::size_t work_threads(std::size_t most) noexcept {
  return std::min(most, std::max(alloc::held_bytes() / kWorkPerThread,
                                 threads_for(g_alone_ns.load(std::memory_order_relaxed))));
}

// What is left to the work alone, whatever the pool could use.
constexpr std::size_t kWorkFirst = std::size_t(512) << 20;

// What a loop leaves the pool for its own records: a thread the pool has
// not seen gets its slot, arena and task room on its first loop, tasks are
// allocated as the range splits. Below it the loop runs on the calling
// thread, since the pool's failure to allocate cannot be caught here.
constexpr std::size_t kPoolRoom = std::size_t(32) << 20;

// The most threads one grow prepares (see prepare_threads).
constexpr std::size_t kMostPrepared = 64;

// How long a start waits for the threads it asked for.
constexpr auto kStartWait = std::chrono::milliseconds(500);

// Starts tried without a limit that fell short: threads busy in another
// loop may not come in time, and a later loop tries again; past these the
// pool starts the threads it is allowed as its loops ask.
constexpr int kWholeTries = 3;

struct PoolFit {
  std::mutex mu;
  tbb::global_control* cap = nullptr;  // none: the pool's own size
  // Room for the cap and the one replacing it: the pool grows in the middle
  // of calls, where a failed allocation of ours would be the call's own.
  alignas(tbb::global_control) unsigned char cap_room[2][sizeof(tbb::global_control)];
  int cap_slot = 0;                    // of cap in cap_room
  std::size_t start_round = 0;         // starts made, for start_threads
  std::size_t cap_threads = 0;         // pool threads the cap allows
  std::size_t started = 0;             // of those, started by start_threads
  std::size_t limit = 0;               // the limit they were fitted to
  bool fell_short = false;             // a start got fewer threads than it asked for
  int whole_tries = 0;                 // starts without a limit that fell short
  std::size_t asked = 0;               // the most threads a start without a limit asked for
  // cap_threads while capped without a limit; -1 otherwise
  std::atomic<std::ptrdiff_t> allowed{-1};
  std::size_t most = 0;                // the whole pool's threads, once allowed was set
  std::atomic<std::size_t> workers{0}; // the pool threads a loop may have now
  std::atomic<bool> whole{false};      // the pool is uncapped and its threads started
};

PoolFit& fit() noexcept {
  // Never destroyed: the pool may still run while statics go. In static
  // room: fit_pool() must not throw.
  static sync::Forever<PoolFit> f;
  return *f;
}

void drop_cap(PoolFit& f) noexcept {
  if (f.cap) f.cap->~global_control();
  f.cap = nullptr;
  f.cap_threads = 0;
}

void set_cap(PoolFit& f, std::size_t threads) {
  if (f.cap && f.cap_threads == threads) return;
  const int slot = f.cap ? 1 - f.cap_slot : f.cap_slot;
  auto* next = new (f.cap_room[slot]) tbb::global_control(tbb::global_control::max_allowed_parallelism, threads + 1);
  drop_cap(f);
  f.cap = next;
  f.cap_slot = slot;
  f.cap_threads = threads;
  f.workers.store(threads, std::memory_order_relaxed);
}

void uncap(PoolFit& f) noexcept {
  drop_cap(f);
  f.workers.store(f.most, std::memory_order_relaxed);
}

// The last start this thread took part in.
thread_local std::size_t t_start_round = 0;

// Set while this thread fits the pool: the loops of its own start must not
// fit it again.
thread_local bool t_fitting = false;

// The pool library ends the process when the system refuses it a thread
// (it throws from its own threads), and the threads a loop was allowed start
// one from another, while a limit may fall at any time. So before the pool
// may grow, as many plain threads as it may grow by are started side by
// side on the pool's stack size, each making its heap, and joined: the C
// library keeps the stacks of joined threads (up to kStackCache) and the
// heaps of ended ones for the next threads, which then start and allocate
// without mapping anything new.
constexpr std::size_t kStackCache = std::size_t(40) << 20;  // the C library's own bound

struct Prepared {
  std::atomic<std::size_t> ready{0};
  std::atomic<bool> go{false};
};

void* prepared_thread(void* arg) {
  auto* p = static_cast<Prepared*>(arg);
  // Its heap is made on its first allocation; it must outlive the others'
  // start, or they would take it over instead of making their own.
  if (void* block = std::malloc(1)) std::free(block);
  p->ready.fetch_add(1);
  while (!p->go.load()) std::this_thread::yield();
  return nullptr;
}

// Prepares up to `more` pool threads as above; answers how many.
std::size_t prepare_threads(std::size_t more) noexcept {
  const std::size_t stack = tbb::global_control::active_value(tbb::global_control::thread_stack_size);
  const std::size_t block = stack + std::size_t(::sysconf(_SC_PAGESIZE));
  more = std::min({more, kStackCache / block, kMostPrepared});
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return 0;
  if (stack) (void)::pthread_attr_setstacksize(&attr, stack);
  Prepared p;
  pthread_t threads[kMostPrepared];
  std::size_t made = 0;
  while (made < more && ::pthread_create(&threads[made], &attr, prepared_thread, &p) == 0) ++made;
  ::pthread_attr_destroy(&attr);
  while (p.ready.load() < made) std::this_thread::yield();
  p.go.store(true);
  for (std::size_t i = 0; i < made; ++i) ::pthread_join(threads[i], nullptr);
  return made;
}

// Starts up to `threads` pool threads now and answers how many took part:
// every task waits for the others, so no thread takes two of them.
std::size_t start_threads(PoolFit& f, std::size_t threads) {
  Arena arena(static_cast<int>(threads + 1));
  const std::size_t round = ++f.start_round;
  std::atomic<std::size_t> arrived{0};
  const auto until = std::chrono::steady_clock::now() + kStartWait;
  try {
    execute(arena, [&] {
      parallel_for(
          tbb::blocked_range<std::size_t>(0, threads + 1, 1),
          [&](const tbb::blocked_range<std::size_t>&) {
            if (t_start_round != round) {
              t_start_round = round;
              arrived.fetch_add(1);
            }
            while (arrived.load() < threads + 1 && std::chrono::steady_clock::now() < until)
              std::this_thread::yield();
          },
          tbb::simple_partitioner());
    });
  } catch (...) {
    // A thread that came without the memory for its blocks: the start
    // counts those that arrived, and the cap keeps the rest from coming.
  }
  const std::size_t n = arrived.load();
  return n > 0 ? n - 1 : 0;  // the calling thread is not a pool thread
}

std::atomic<bool> g_serial{false};
std::atomic<bool> g_pool_asked{false};

// A process forked off one whose pool had run holds the pool's state as its
// threads left it, and none of the threads: a loop there waits for good on
// a worker caught mid-task. Its loops run on the calling thread instead.
const int g_forked_runs_serially = ::pthread_atfork(nullptr, nullptr, [] {
  if (g_pool_asked.load(std::memory_order_relaxed)) g_serial.store(true, std::memory_order_relaxed);
});

}  // namespace

bool watch_own_arena() noexcept {
  if (t_own_watch) return true;
  // A loop inside a loop's body runs in an arena watched already. (Asked on
  // a thread the pool has not seen, the first question allocates nothing,
  // and the second is not asked.)
  if (tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized &&
      tbb::task::current_context() != nullptr)
    return true;
  if (g_own_watch == pthread_key_t(PTHREAD_KEYS_MAX)) return false;
  EntryWatch* w = new_watch();
  if (!w) return false;
  if (::pthread_setspecific(g_own_watch, w) != 0) {
    close_own_watch(w);
    return false;
  }
  t_own_watch = w;
  return true;
}

Arena::~Arena() {
  if (EntryWatch* w = watch_.load()) {
    w->close();
    delete w;
  }
}

tbb::task_arena* Arena::watched() noexcept {
  if (watch_.load(std::memory_order_acquire)) return &arena_;
  std::lock_guard<std::mutex> lock(mu_);
  if (watch_.load(std::memory_order_relaxed)) return &arena_;
  EntryWatch* w = new_watch(&arena_);
  if (!w) return nullptr;
  watch_.store(w, std::memory_order_release);
  return &arena_;
}

void run_serially() noexcept { g_serial.store(true); }
bool serial_only() noexcept { return g_serial.load(std::memory_order_relaxed); }

bool fit_pool() noexcept {
  g_pool_asked.store(true, std::memory_order_relaxed);
  PoolFit& f = fit();
  if (t_fitting) return true;
  const bool limited = alloc::address_space_limited();
  // Checked before the pool is asked anything: on a thread it has not seen,
  // even the question below allocates.
  if (limited && alloc::address_space_left() < kPoolRoom) return false;
  if (!limited && f.whole.load(std::memory_order_relaxed)) return true;
  if (!limited) {
    // Without a limit the pool grows only: a loop the threads allowed
    // already serve asks nothing more. (The pool's size is asked below,
    // where a failure to allocate for the question is caught.)
    const std::ptrdiff_t allowed = f.allowed.load(std::memory_order_acquire);
    if (allowed >= 0 && work_threads(f.most) <= std::size_t(allowed)) return true;
  }
  // Loops inside a loop's body run on threads the outer loop fitted. Only a
  // thread the pool knows can be in a body: asked on one it has not seen,
  // the question allocates, where a failure cannot be caught.
  if (tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized &&
      tbb::task::current_context() != nullptr)
    return true;
  try {
    std::lock_guard<std::mutex> lock(f.mu);
    t_fitting = true;
    struct Done {
      ~Done() { t_fitting = false; }
    } done;
    const std::size_t most = std::size_t(std::max(1, tbb::info::default_concurrency())) - 1;
    f.most = most;
    if (!limited) {
      // No limit, or it was lifted: the pool is as big as its work, and the
      // threads already started stay.
      f.limit = 0;
      f.fell_short = false;
      std::size_t want = std::max({f.started, f.workers.load(std::memory_order_relaxed), work_threads(most)});
      if (want > f.asked && f.whole_tries < kWholeTries)
        want = std::max(f.started, f.asked) + prepare_threads(want - std::max(f.started, f.asked));
      if (want >= most) {
        uncap(f);
        f.allowed.store(-1);
      } else {
        set_cap(f, want);
        f.allowed.store(std::ptrdiff_t(want), std::memory_order_release);
      }
      if (want > f.asked && f.whole_tries < kWholeTries) {
        f.asked = want;
        const std::size_t got = start_threads(f, want);
        f.started = std::max(f.started, got);
        if (got < want) ++f.whole_tries;
      }
      if (!f.cap && (f.started >= most || f.whole_tries >= kWholeTries)) f.whole.store(true);
      return true;
    }
    // Capped now by the limit: the fast path above must not pass it.
    f.whole.store(false);
    f.allowed.store(-1);
    f.asked = 0;
    if (const std::size_t limit = alloc::address_space_limit(); limit != f.limit) {
      f.limit = limit;
      f.fell_short = false;
    }
    // Threads already started are mapped already. New ones may take half of
    // what is left past the first kWorkFirst: under a tight limit the work
    // needs the room more than it needs the threads.
    const std::size_t left = alloc::address_space_left();
    const std::size_t more = left > kWorkFirst ? (left - kWorkFirst) / 2 / kThreadBytes : 0;
    // After a start that fell short (its threads busy elsewhere, say) the
    // pool keeps what it has rather than wait again on every call.
    std::size_t want =
        f.fell_short ? f.started : std::max(f.started, std::min({most, f.started + more, work_threads(most)}));
    if (want > f.started) want = f.started + prepare_threads(want - f.started);
    set_cap(f, want);
    if (want > f.started) {
      const std::size_t got = start_threads(f, want);
      f.fell_short = got < want;
      f.started = std::max(f.started, got);
      // Threads that did not start in time must not start later, when the
      // room they were counted in may be gone.
      set_cap(f, f.started);
    }
  } catch (...) {
    // No room to note a cap: the pool goes on as it is.
  }
  return true;
}

void AloneScope::ran(Clock::duration took) noexcept {
  const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
  if (now - g_alone_last.exchange(now, std::memory_order_relaxed) > kBurstGap / std::chrono::nanoseconds(1))
    g_alone_ns.store(0, std::memory_order_relaxed);
  g_alone_ns.fetch_add(took / std::chrono::nanoseconds(1), std::memory_order_relaxed);
}

void grow_for(AloneScope::Clock::duration took) noexcept {
  AloneScope::since() = {};  // asked once a loop
  // Under a limit threads start only as loops begin, in the room they fit.
  if (alloc::address_space_limited()) return;
  PoolFit& f = fit();
  std::unique_lock<std::mutex> lock(f.mu, std::try_to_lock);
  if (!lock || !f.most) return;  // another thread fits the pool now, or none has yet
  const std::size_t want = std::min(f.most, std::max(work_threads(f.most), threads_for(took.count())));
  if (want <= f.workers.load(std::memory_order_relaxed)) return;
  try {
    if (want >= f.most) {
      uncap(f);
      f.allowed.store(-1);
    } else {
      set_cap(f, want);
      f.allowed.store(std::ptrdiff_t(want), std::memory_order_release);
    }
  } catch (...) {
    // No room to note the cap: the loop goes on alone.
  }
}

std::size_t pool_concurrency() noexcept { return fit().workers.load(std::memory_order_relaxed) + 1; }

}  // namespace korv::par
