#include "webapp/callback_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/diag.hpp"

namespace korv::webapp {

namespace {

using Clock = std::chrono::steady_clock;
// A job that returns within this keeps its queue welcome on the kept threads.
constexpr auto kQuick = std::chrono::milliseconds(100);

struct Current {
  std::mutex* mu = nullptr;
  std::string* name = nullptr;
};
thread_local Current t_current;

}  // namespace

CallbackPool::CallbackPool(std::size_t threads, std::size_t kept, std::function<void()> start)
    : core_(std::make_shared<Core>()) {
  core_->max_threads = threads ? threads : 1;
  core_->kept = std::min(kept, core_->max_threads - 1);
  core_->start = std::move(start);
}

void CallbackPool::name_running(std::string what) {
  if (!t_current.mu) return;
  std::lock_guard<std::mutex> lk(*t_current.mu);
  *t_current.name = std::move(what);
}

void CallbackPool::said_failed() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    diag::write_line("korvanth webapp: memory ran out in a callback or a timer tick; it was dropped\n");
  } catch (...) {
    diag::write_line("korvanth webapp: a callback or a timer tick failed with an error; it was dropped\n");
  }
}

std::deque<std::shared_ptr<CallbackPool::Queue>>::iterator CallbackPool::pick(Core& c) {
  // While the kept threads stay free after this one, anything may run here.
  if (c.running + c.kept < c.max_threads) return c.ready.begin();
  for (auto it = c.ready.begin(); it != c.ready.end(); ++it)
    if ((*it)->quick) return it;
  return c.ready.end();
}

void CallbackPool::submit(const std::shared_ptr<Queue>& q, std::function<void()> job) {
  Core& c = *core_;
  std::lock_guard<std::mutex> lk(c.mu);
  if (c.closed) return;
  q->jobs.push_back(std::move(job));
  if (q->scheduled) return;
  try {
    c.ready.push_back(q);
  } catch (...) {
    q->jobs.pop_back();  // not taken: the caller learns it from the exception
    throw;
  }
  q->scheduled = true;
  if (c.ready.size() > c.idle && c.workers.size() < c.max_threads) {
    bool listed = false;
    try {
      Worker& w = c.workers.emplace_back();
      listed = true;
      ++c.idle;  // counted idle until it first looks for work
      w.thread = std::thread(work, core_, &w);
      return;
    } catch (const std::exception& e) {
      // Out of threads or address space: the job waits for a thread that
      // runs already, or for the next one that can start.
      if (listed) {
        c.workers.pop_back();
        --c.idle;
      }
      if (!c.start_failed) {
        c.start_failed = true;
        char line[256];
        std::snprintf(line, sizeof line,
                      "korvanth webapp: a callback thread could not start (%s); events wait for a running thread\n",
                      e.what());
        diag::write_line(line);
      }
    }
    c.cv.notify_all();
  } else {
    // Only some threads may take some queues: let each look.
    c.cv.notify_all();
  }
}

void CallbackPool::work(std::shared_ptr<Core> core, Worker* self) {
  Core& c = *core;
  if (c.start) c.start();
  t_current = Current{&c.mu, &self->name};
  std::unique_lock<std::mutex> lk(c.mu);
  for (;;) {
    auto it = c.ready.end();
    c.cv.wait(lk, [&] { return c.closed || (it = pick(c)) != c.ready.end(); });
    if (c.closed) break;
    std::shared_ptr<Queue> q = std::move(*it);
    c.ready.erase(it);
    std::function<void()> job = std::move(q->jobs.front());
    q->jobs.pop_front();
    --c.idle;
    ++c.running;
    self->running = true;
    lk.unlock();
    const auto t0 = Clock::now();
    try {
      job();
    } catch (abi::__forced_unwind&) {
      throw;  // a thread ended by force unwinds to its end
    } catch (...) {
      said_failed();
    }
    job = nullptr;
    const bool quick = Clock::now() - t0 < kQuick;
    lk.lock();
    self->running = false;
    self->name.clear();
    --c.running;
    ++c.idle;
    q->quick = quick;
    c.settled.notify_all();
    // Behind the other queues waiting, so one busy session does not keep a
    // thread to itself.
    q->scheduled = false;
    if (!q->jobs.empty() && !c.closed) {
      try {
        c.ready.push_back(q);
        q->scheduled = true;
        c.cv.notify_all();
      } catch (const std::bad_alloc&) {
        // Its jobs wait for the queue's next submit, which schedules it again.
        diag::write_line("korvanth webapp: memory ran out while callbacks were queued; they wait for the next event\n");
      }
    }
    if (c.closed) break;
  }
  --c.idle;
  t_current = Current{};
}

void CallbackPool::close() {
  std::deque<std::shared_ptr<Queue>> dropped;
  {
    std::lock_guard<std::mutex> lk(core_->mu);
    core_->closed = true;
    dropped.swap(core_->ready);
  }
  core_->cv.notify_all();
  // The jobs never begun go here, outside the lock.
  for (auto& q : dropped) q->jobs.clear();
}

std::vector<std::string> CallbackPool::stop(Clock::time_point deadline) {
  close();
  Core& c = *core_;
  std::vector<std::string> left;
  std::list<Worker> workers;
  {
    std::unique_lock<std::mutex> lk(c.mu);
    if (c.stopped) return left;
    c.stopped = true;
    c.settled.wait_until(lk, deadline, [&] { return c.running == 0; });
    for (const Worker& w : c.workers)
      if (w.running) left.push_back(w.name.empty() ? std::string("a callback") : w.name);
    // A worker left behind keeps its own record: it is its thread's.
    for (auto it = c.workers.begin(); it != c.workers.end();) {
      auto next = std::next(it);
      if (!it->running) workers.splice(workers.end(), c.workers, it);
      it = next;
    }
    for (Worker& w : c.workers)
      if (w.thread.joinable()) w.thread.detach();
  }
  for (Worker& w : workers) w.thread.join();
  return left;
}

}  // namespace korv::webapp
