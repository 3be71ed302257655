#pragma once
// Threads that run a server's Python work (event callbacks, timer ticks) off
// the thread that reads and writes sockets. Work comes in queues: a queue
// runs its jobs one at a time in the order they came, so a session's events
// keep their order, while different queues run side by side.
//
// A thread is started whenever a job waits and no thread is free, up to the
// pool's size; jobs past that wait, each queue in the order it became ready.
// The last `kept` free threads take only queues whose last job was quick:
// a hint, not a promise (a callback cannot be stopped once it runs). A job
// of such a queue that runs long gives up its place: a thread is started in
// its stead (up to four times the pool's size), so that quick queues which
// all turn slow at once cannot take every thread from the ones that stay
// quick, while the other queues still share only the threads not kept. A
// stop waits a short while for the running jobs and leaves the ones that do
// not return behind on their own threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korv::webapp {

class CallbackPool {
 public:
  class Queue {
    friend class CallbackPool;
    std::deque<std::function<void()>> jobs;
    bool scheduled = false;  // in the ready list or running
    bool quick = false;      // its last job returned soon enough for the kept threads
  };

  // Threads are started as work needs them, up to `threads`, the last `kept`
  // of them for quick queues; each calls `start` first.
  CallbackPool(std::size_t threads, std::size_t kept, std::function<void()> start);
  ~CallbackPool() { stop(std::chrono::steady_clock::now()); }
  CallbackPool(const CallbackPool&) = delete;
  CallbackPool& operator=(const CallbackPool&) = delete;

  // A queue presumed quick takes the kept threads from its first job on.
  std::shared_ptr<Queue> queue(bool presumed_quick = false) {
    auto q = std::make_shared<Queue>();
    q->quick = presumed_quick;
    return q;
  }
  // What a job throws fails that job alone, with one line. Ignored once the
  // pool has closed.
  void submit(const std::shared_ptr<Queue>& q, std::function<void()> job);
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
    std::thread thread;
    bool running = false;
    Share share = Share::slow;
    std::chrono::steady_clock::time_point began{};
    std::string name;
  };
  struct Core {
    std::size_t max_threads;
    std::size_t kept;
    std::function<void()> start;
    std::mutex mu;
    std::condition_variable cv;       // work, or the stop
    std::condition_variable settled;  // a job returned
    std::condition_variable watch;    // a quick queue's job began, or work came
    std::deque<std::shared_ptr<Queue>> ready;
    std::list<Worker> workers;
    std::thread watcher;  // marks the quick queues' jobs that run long
    std::size_t idle = 0;
    std::size_t running = 0;
    std::size_t fresh = 0;    // running jobs in Share::fresh
    std::size_t overran = 0;  // running jobs in Share::overran
    std::size_t slow = 0;     // running jobs in Share::slow or Share::overran
    bool closed = false;
    bool stopped = false;  // waited for once; later stops return at once
    bool start_failed = false;  // said once
    bool watching = false;      // the watcher was started
  };
  static void work(std::shared_ptr<Core> core, Worker* self);
  static void watch(std::shared_ptr<Core> core);
  // The first ready queue this thread may take, or ready.end().
  static std::deque<std::shared_ptr<Queue>>::iterator pick(Core& c);
  // Threads the pool may have now: its size, plus one for each job that gave
  // up its place, within four times its size.
  static std::size_t thread_limit(const Core& c);
  // Starts a thread when a job waits, none is free and the limit allows;
  // the caller holds the lock.
  static void grow(const std::shared_ptr<Core>& core);

  std::shared_ptr<Core> core_;
};

}  // namespace korv::webapp
