#pragma once
// Threads that run a server's Python work (event callbacks, timer ticks) off
// the thread that reads and writes sockets. Work comes in queues: a queue
// runs its jobs one at a time in the order they came, so a session's events
// keep their order, while different queues run side by side.
//
// A thread is started whenever a job waits and no thread is free, up to the
// pool's size; jobs past that wait, each queue in the order it became ready.
// The last `kept` free threads take only queues whose last job was quick:
// a hint, not a promise (a callback cannot be stopped once it runs), so it
// only decides who goes first once the other threads are all taken. A stop
// waits a short while for the running jobs and leaves the ones that do not
// return behind on their own threads.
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

  std::shared_ptr<Queue> queue() { return std::make_shared<Queue>(); }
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
  struct Worker {
    std::thread thread;
    bool running = false;
    std::string name;
  };
  struct Core {
    std::size_t max_threads;
    std::size_t kept;
    std::function<void()> start;
    std::mutex mu;
    std::condition_variable cv;       // work, or the stop
    std::condition_variable settled;  // a job returned
    std::deque<std::shared_ptr<Queue>> ready;
    std::list<Worker> workers;
    std::size_t idle = 0;
    std::size_t running = 0;
    bool closed = false;
    bool stopped = false;  // waited for once; later stops return at once
    bool start_failed = false;  // said once
  };
  static void work(std::shared_ptr<Core> core, Worker* self);
  // The first ready queue this thread may take, or ready.end().
  static std::deque<std::shared_ptr<Queue>>::iterator pick(Core& c);

  std::shared_ptr<Core> core_;
};

}  // namespace korv::webapp
