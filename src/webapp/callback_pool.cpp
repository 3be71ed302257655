#include "webapp/callback_pool.hpp"

#include <utility>


namespace korv::webapp {

CallbackPool::CallbackPool(std::size_t threads, std::function<void()> start)
    : max_threads_(threads ? threads : 1), start_(std::move(start)) {}

void CallbackPool::submit(const std::shared_ptr<Queue>& q, std::function<void()> job) {
  std::lock_guard<std::mutex> lk(mu_);
  if (stopping_) return;
  q->jobs.push_back(std::move(job));
  if (q->scheduled) return;
  q->scheduled = true;
  ready_.push_back(q);
  if (idle_ == 0 && threads_.size() < max_threads_) {
    ++idle_;  // counted idle until it first looks for work
    threads_.emplace_back([this] { work(); });
  } else {
    cv_.notify_one();
  }
}

void CallbackPool::work() {
  if (start_) start_();
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    cv_.wait(lk, [&] { return stopping_ || !ready_.empty(); });
    if (stopping_) break;
    std::shared_ptr<Queue> q = std::move(ready_.front());
    ready_.pop_front();
    std::function<void()> job = std::move(q->jobs.front());
    q->jobs.pop_front();
    --idle_;
    lk.unlock();
    job();
    job = nullptr;
    lk.lock();
    ++idle_;
    // Behind the other queues waiting, so one busy session does not keep a
    // thread to itself.
    if (!q->jobs.empty() && !stopping_) ready_.push_back(std::move(q));
    else q->scheduled = false;
  }
  --idle_;
}

void CallbackPool::stop() {
  std::vector<std::thread> threads;
  std::deque<std::shared_ptr<Queue>> dropped;
  {
    std::lock_guard<std::mutex> lk(mu_);
    stopping_ = true;
    threads.swap(threads_);
    dropped.swap(ready_);
  }
  cv_.notify_all();
  for (auto& t : threads) t.join();
  // The jobs never begun go here, on the thread that stops the pool.
  for (auto& q : dropped) q->jobs.clear();
}

}  // namespace korv::webapp
