#pragma once
// Threads that run a server's Python work (event callbacks, timer ticks) off
// the thread that reads and writes sockets. Work comes in queues: a queue
// runs its jobs one at a time in the order they came, so a session's events
// keep their order, while different queues run side by side.
//
// Threads are started whenever jobs wait and no thread is free, up to the
// pool's size; jobs past that wait, each queue in the order it became ready.
// The last `kept` free threads take only queues whose last job was quick
// (a new queue may be presumed so): a hint, not a promise (a callback cannot
// be stopped once it runs). A job of such a queue that runs long gives up
// its place: it holds no thread of the pool's size, and a thread is started
// in its stead (up to four times the pool's size, and never past the
// ceiling the address space allows), so that quick queues which all turn
// slow at once take no thread from the others. A thread is started only
// while the pool's `may_start` says there is room for it and for the work
// it would run. A job that no pool thread can run (none runs, and none may
// start) goes to the spare runner, a thread that exists already, and the
// jobs of its queue after it follow it there until it is done, so a queue
// keeps its order; without a spare runner, or when it cannot take the job,
// the job is dropped, so its owner learns of it from the job's destruction.
// A job whose work ran out of memory beside others may ask to be run again
// (`RunAgainAlone`): it stays at the front of its queue, which goes back
// among the ready ones in a place of its own, asking no memory: a job that
// ran short is never dropped for want of room to queue it again. A job of a
// queue that fitted, one of whose last few jobs was quick, ran short at a
// peak of the others and needs little: it runs again once a job has
// returned since, or the running work holds little. The other jobs that ran
// short run again one at a time, in the order they ran short, each once the
// running work holds little (only quick jobs in their first moments).
// Queues whose last job did not run short (light) keep starting beside the
// waiting and running re-runs, so sessions whose callbacks fit keep their
// answers coming; the queues that ran short wait for the re-runs. A re-run
// that has waited `kRerunWait` for its turn stops all new starts until it
// has begun. A job that runs short again asks once more and then runs with
// no other job beside it: none starts until the running ones are done, and
// the free threads end but one, so that it has all the memory there is;
// short even then, it may not ask again (its owner says the shortage).
// Queues known quick hold little (the last job of their first job's kind,
// the same callback in any session say, returned within its first moments
// and fitted; else, for a kind not seen, their own last job did): they may
// run beside a job run alone, and take a free thread before one that became
// ready after them. Every other free thread takes a quick queue (known, or
// presumed: new, with a job of a kind not seen) before the others waiting,
// and past a re-run's wait quick queues still start, so a quick session is
// answered within moments however many others run short.
// A thread that has found no work for `kIdleEnd` ends (but the last), so
// that the stacks and allocator segments a burst took go back to the system.
// A stop waits a short while for the running jobs and leaves the ones that
// do not return behind on their own threads.
#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/thread_start.hpp"

namespace korv::webapp {

// A thread whose stack is `stack` bytes (0: the system's default size), for
// threads that only wait or move bytes: a default stack takes 8 MB of the
// address space, which a process under a limit may not have to spare. It
// is started only where its stack and its records fit (platform/sync/
// thread_start.hpp), and the constructor returns once the thread holds its
// thread-local blocks. A pool thread's body takes them itself, as its work
// starts (StartSignal::ready): a touch before that cost each pool thread an
// arena of the C library's (64 MB) where the user chose their count, and
// under a limit the callbacks found no room. Ends the process when destroyed
// still joinable, as std::thread does.
class SizedThread {
 public:
  SizedThread() = default;
  // Throws std::system_error when the thread cannot start, or would not fit
  // what an address-space limit leaves.
  SizedThread(sync::ThreadKind kind, std::size_t stack, std::function<void()> body);
  // A thread on a stack of its own mapping, unmapped when it is joined: the
  // C library keeps the stacks of ended threads it mapped itself (some tens
  // of megabytes) for threads to come, which under an address-space limit
  // is room a callback may need. A detached one leaves its stack mapped.
  // The body calls ready() on the signal it is given before anything else
  // that may wait: its starter waits until then.
  static SizedThread with_own_stack(sync::ThreadKind kind, std::size_t stack,
                                    std::function<void(sync::StartSignal&)> body);
  // On a stack the C library maps, the body letting its starter go on as
  // above (ready(), or let_go()).
  static SizedThread with_ready_in_body(sync::ThreadKind kind, std::size_t stack,
                                        std::function<void(sync::StartSignal&)> body);
  SizedThread(SizedThread&& o) noexcept
      : id_(o.id_), joinable_(o.joinable_), stack_(o.stack_), mapped_(o.mapped_) {
    o.joinable_ = false;
    o.stack_ = nullptr;
  }
  SizedThread& operator=(SizedThread&& o) noexcept;
  ~SizedThread();
  bool joinable() const { return joinable_; }
  void join();
  void detach();

 private:
  void start(sync::ThreadKind kind, std::size_t stack, std::function<void(sync::StartSignal&)> body, bool own);
  pthread_t id_{};
  bool joinable_ = false;
  void* stack_ = nullptr;  // the mapping of an own stack, guard page included
  std::size_t mapped_ = 0;
};

using sync::default_thread_stack;

// A small block held for a thread's life, so that the allocator's segment
// of the thread, reserved by its first allocation, stays reserved: once all
// its blocks were freed it would go back to the system, and the next
// allocation would reserve one anew, which under an address-space limit may
// no longer fit, failing everything that thread does.
class SegmentHold {
 public:
  SegmentHold() noexcept : p_(::operator new(64, std::nothrow)) {}
  ~SegmentHold() { ::operator delete(p_); }
  SegmentHold(const SegmentHold&) = delete;
  SegmentHold& operator=(const SegmentHold&) = delete;

 private:
  void* p_;
};

// Runs a job on a thread that exists already, in the order given; false
// when it cannot take the job (the job is then destroyed unrun).
// Runs a job on a thread that exists already, in the order given; false
// when it cannot take the job (the job is then destroyed unrun).
using PoolSpare = std::function<bool(std::function<void()>&&)>;

// What a thread of the pool needs of its host before it runs a job (the
// interpreter's state for it, say), made before the thread starts, so that
// a thread the host has no room for is not started: its jobs wait for a
// thread that runs, or go to the spare runner.
class PoolHost {
 public:
  virtual ~PoolHost() = default;
  // On the starting thread; throws (std::bad_alloc, ...) when it cannot be had.
  virtual void* make() = 0;
  // The first and the last thing on the thread it was made for.
  virtual void enter(void* made) noexcept = 0;
  virtual void leave(void* made) noexcept = 0;
  // For a thread that did not start.
  virtual void discard(void* made) noexcept = 0;
};

struct PoolOptions {
  // Whether the address space left holds one more thread and its work;
  // none: always.
  std::function<bool()> may_start;
  PoolSpare spare;
  PoolHost* host = nullptr;  // outlives the pool
  sync::ThreadKind kind = sync::ThreadKind::callback;  // what its threads are started as
};

class CallbackPool {
 public:
  class Queue {
    friend class CallbackPool;
    // Its jobs and their kinds; the first stays here while it runs, and
    // while it waits to run again.
    struct Job {
      std::function<void()> run;
      std::uint64_t kind = 0;
    };
    std::deque<Job> jobs;
    // The queue's own place in the pool's ready list, made with the queue:
    // while the queue is not ready, this holds it (empty); scheduling moves
    // it into the ready list, which asks no memory.
    std::list<std::shared_ptr<Queue>> home;
    std::chrono::steady_clock::time_point ready_at{};  // when it last became ready
    bool scheduled = false;  // in the ready list or running
    bool quick = false;      // its last job returned soon enough for the kept threads
    std::atomic<std::size_t> lent{0};  // its jobs with the spare runner, not yet done
    int again = 0;           // its first job runs again: the how-manieth time (1 or 2)
    bool light_rerun = false;  // that re-run needs little: it does not wait its turn
    bool heavy = false;      // a job of it ran short, and it waits for the re-runs (see light)
    std::uint8_t recent_quick = 0;  // of its last jobs that returned, one bit each: quick (newest lowest)
    bool fitted_quick = false;  // its last job returned quick, in its first run
    bool ran = false;           // a job of it has returned
    std::chrono::steady_clock::time_point short_at{};  // when its first job ran short
    std::size_t returned_at = 0;  // the pool's count of returned jobs with its own, from its run's start
  };

  // Thrown by a job on a pool thread (see may_run_again_alone) to be run
  // again when the memory others hold is back.
  struct RunAgainAlone {};
  // Whether the job running on the calling thread may throw RunAgainAlone:
  // on a pool thread, other than for its run with no other job beside it.
  static bool may_run_again_alone() noexcept;
  // How long a thread waits for work before it ends.
  static constexpr std::chrono::milliseconds kIdleEnd{1500};
  // How long a re-run whose turn has come lets new work start before it has begun.
  static constexpr std::chrono::milliseconds kRerunWait{1000};

  using Spare = PoolSpare;
  using Host = PoolHost;
  using Options = PoolOptions;

  // Threads are started as work needs them, up to `threads`, the last `kept`
  // of them for quick queues, never more than `ceiling` in all; each calls
  // `start` first, before it allocates.
  CallbackPool(std::size_t threads, std::size_t kept, std::function<void()> start,
               std::size_t ceiling = std::size_t(-1), Options options = {});
  ~CallbackPool() { stop(std::chrono::steady_clock::now()); }
  CallbackPool(const CallbackPool&) = delete;
  CallbackPool& operator=(const CallbackPool&) = delete;

  // A queue presumed quick takes the kept threads from its first job on.
  // Throws std::bad_alloc when there is no memory for it.
  std::shared_ptr<Queue> queue(bool presumed_quick = false) {
    auto q = std::make_shared<Queue>();
    q->home.emplace_back();
    q->quick = presumed_quick;
    return q;
  }
  // What a job throws fails that job alone, with one line. Ignored once the
  // pool has closed (the job is destroyed unrun). `kind` names what the job
  // runs (jobs of one kind tend to take alike; 0: nothing known of it).
  void submit(const std::shared_ptr<Queue>& q, std::function<void()> job, std::uint64_t kind = 0);
  // Takes no more work and drops the jobs not yet begun.
  void close();
  // Closes, then waits until `deadline` for the running jobs. Those still
  // running are left behind: their names are returned, their threads end
  // when they return.
  std::vector<std::string> stop(std::chrono::steady_clock::time_point deadline);
  // Names the job running on the calling pool thread (for a stop that leaves
  // it behind); does nothing on other threads.
  static void name_running(std::string what);
  // Writes the line for the exception being handled, which failed one job;
  // allocates nothing, since memory may be what ran out.
  static void said_failed() noexcept;

 private:
  // What a running job counts as: a quick queue's within its first moments,
  // one that ran past them (its place given up), or another queue's.
  enum class Share { fresh, overran, slow };
  struct Worker {
    SizedThread thread;
    bool running = false;
    Share share = Share::slow;
    bool known_quick = false;  // its job's queue was known quick as it began (see quickness)
    std::uint64_t kind = 0;    // its job's kind
    std::chrono::steady_clock::time_point began{};
    std::size_t returned_before = 0;  // the pool's count of returned jobs as its job began
    std::string name;
  };
  // What the pool last saw of the jobs of one kind (direct-mapped by kind:
  // two kinds on one place share it).
  struct KindNote {
    std::uint64_t kind = 0;
    bool quick = false;  // its last job returned within its first moments, in its first run
    std::chrono::steady_clock::time_point short_at{};  // when a job of it last ran short
  };
  // A kind a job of which ran short this lately is known quick no more,
  // however soon its jobs return: soon is not small (a job that fits may
  // ask much memory at once).
  static constexpr std::chrono::seconds kShortMemory{5};
  static constexpr std::size_t kKinds = 64;
  struct Core {
    std::size_t max_threads;
    std::size_t kept;
    std::size_t ceiling;
    std::function<void()> start;
    std::function<bool()> may_start;
    Spare spare;
    Host* host = nullptr;
    sync::ThreadKind kind = sync::ThreadKind::callback;
    std::mutex mu;
    std::condition_variable cv;       // work, or the stop
    std::condition_variable settled;  // a job returned
    std::condition_variable watch;    // a quick queue's job began, or work came
    std::list<std::shared_ptr<Queue>> ready;
    std::list<Worker> workers;
    std::vector<SizedThread> ended;  // threads that ended idle, joined by the next that takes a job
    SizedThread watcher;  // marks the quick queues' jobs that run long
    std::size_t idle = 0;
    std::size_t running = 0;
    std::size_t fresh = 0;    // running jobs in Share::fresh
    std::size_t overran = 0;  // running jobs in Share::overran
    // Ready queues whose first job runs again, at the front of ready: those
    // of light queues first, then the others, each in the order they ran short.
    std::size_t again = 0;
    std::size_t light_again = 0;
    int rerunning = 0;          // the re-run taking its turn now: its `again`, or 0
    std::size_t returned = 0;   // jobs returned so far
    std::chrono::steady_clock::time_point turn{};  // when the last re-run that took its turn ended
    bool quick_turn = false;  // the next free thread takes a queue known quick first
    std::array<KindNote, kKinds> kinds{};
    bool closed = false;
    bool stopped = false;  // waited for once; later stops return at once
    bool start_failed = false;  // said once
    bool watching = false;      // the watcher was started
  };
  static void work(std::shared_ptr<Core> core, Worker* self, void* made, sync::StartSignal& started);
  static void watch(std::shared_ptr<Core> core, sync::StartSignal& started);
  // What a pool thread does first: `start`, then it lets its starter go on.
  static void begin(Core& c, sync::ThreadKind kind, sync::StartSignal& started);
  using Ready = std::list<std::shared_ptr<Queue>>;
  // The ready list's k-th place.
  static Ready::iterator nth(Core& c, std::size_t k) noexcept { return std::next(c.ready.begin(), std::ptrdiff_t(k)); }
  // Puts q into the ready list before `at`, moving its own place there;
  // the caller holds the lock. Asks no memory.
  static void schedule(Core& c, const std::shared_ptr<Queue>& q, Ready::iterator at) noexcept;
  // Takes the queue at `at` out of the ready list, its place going home.
  static std::shared_ptr<Queue> unschedule(Core& c, Ready::iterator at) noexcept;
  // The first ready queue this thread may take, or ready.end().
  static Ready::iterator pick(Core& c, std::chrono::steady_clock::time_point now);
  // How quick a queue's first job is known to be (see quickness).
  enum class Quick { no, presumed, known };
  // The first ready queue at least `least` quick, past the re-runs;
  // ready.end() when none, or when it became ready after `before`.
  static Ready::iterator first_quick(Core& c, Quick least, std::chrono::steady_clock::time_point now,
                                     std::chrono::steady_clock::time_point before =
                                         std::chrono::steady_clock::time_point::max()) noexcept;
  // Whether a job to run with none beside it waits or runs: the pool then
  // starts nothing else, and its free threads end but one.
  static bool clearing(const Core& c) noexcept {
    return c.rerunning == 2 || (c.again > c.light_again && c.ready.size() > c.light_again &&
                                (*std::next(c.ready.begin(), std::ptrdiff_t(c.light_again)))->again == 2);
  }
  // A queue whose jobs are presumed to fit beside the re-runs: none ran
  // short lately. (How long a job ran says little here: a burst slows every
  // job down.)
  static bool light(const Queue& q) noexcept { return !q.heavy; }
  // Known quick, a queue holds little: none of its jobs ran short lately,
  // and the last job of its first job's kind (else, for a kind not seen, its
  // own last job) returned within its first moments, in its first run (a
  // re-run that returns soon may have given up short), none of that kind
  // having run short lately. A queue presumed quick that has run nothing,
  // with a job of a kind not seen, is presumed so.
  static Quick quickness(const Core& c, const Queue& q, std::chrono::steady_clock::time_point now) noexcept;
  static KindNote* note_of(Core& c, std::uint64_t kind) noexcept {
    return kind ? &c.kinds[kind % kKinds] : nullptr;
  }
  // Whether the running work holds little: only quick jobs in their first
  // moments; with `known`, only those of queues known quick as they began,
  // whose kind has not run short since.
  static bool small_work(const Core& c, std::chrono::steady_clock::time_point now, bool known = false) noexcept;
  // Ready queues a thread could take now (pick's answer for each free thread).
  static std::size_t wanted(const Core& c);
  // Threads the pool may have now: its size, plus one for each job that gave
  // up its place, within four times its size and the ceiling.
  static std::size_t thread_limit(const Core& c);
  // Starts a thread for each job waiting past the free ones, as the limit
  // allows; the caller holds the lock. When none can start and none runs,
  // the waiting jobs go to the spare runner, or are dropped.
  static void grow(const std::shared_ptr<Core>& core);
  // Hands q's next job to the spare runner; false when it took none. The
  // caller holds the lock.
  static bool lend(const std::shared_ptr<Core>& core, const std::shared_ptr<Queue>& q);

  std::shared_ptr<Core> core_;
};

}  // namespace korv::webapp
