#pragma once
// Threads that run a server's Python work (event callbacks, timer ticks) off
// the thread that reads and writes sockets. Work comes in queues: a queue
// runs its jobs one at a time in the order they came, so a session's events
// keep their order, while different queues run side by side.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korv::webapp {

class CallbackPool {
 public:
  class Queue {
    friend class CallbackPool;
    std::deque<std::function<void()>> jobs;
    bool scheduled = false;  // in the ready list or running
  };

  // Threads are started as work needs them, up to `threads`; each calls
  // `start` first.
  CallbackPool(std::size_t threads, std::function<void()> start);
  ~CallbackPool() { stop(); }
  CallbackPool(const CallbackPool&) = delete;
  CallbackPool& operator=(const CallbackPool&) = delete;

  std::shared_ptr<Queue> queue() { return std::make_shared<Queue>(); }
  // Jobs must not throw. Ignored once the pool has stopped.
  void submit(const std::shared_ptr<Queue>& q, std::function<void()> job);
  // Drops the jobs not yet begun and waits for the running ones.
  void stop();

 private:
  void work();

  const std::size_t max_threads_;
  std::function<void()> start_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Queue>> ready_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace korv::webapp
