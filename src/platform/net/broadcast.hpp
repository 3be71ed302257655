#pragma once
// A broadcast channel of fixed capacity: every receiver sees each message sent
// after it subscribed; one that falls more than the capacity behind loses the
// oldest. A message is released once every receiver that existed when it was
// sent has taken it (or left). Senders may be on any thread. Listeners are
// told of every send, under the channel lock, and must only schedule work:
// one listener can stand for many receivers served by the same loop.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace korv::net {

template <class T, std::size_t Cap = 64>
class Broadcast {
  struct Core {
    std::mutex mu;
    std::array<T, Cap> ring{};
    std::array<std::size_t, Cap> pending{};  // receivers yet to take each held message
    std::uint64_t next = 0;
    std::size_t receivers = 0;
    std::list<std::function<void()>> listeners;
  };

 public:
  class Receiver {
   public:
    Receiver() = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& o) noexcept { *this = std::move(o); }
    Receiver& operator=(Receiver&& o) noexcept {
      if (this != &o) {
        drop();
        core_ = std::move(o.core_);
        cursor_ = o.cursor_;
      }
      return *this;
    }
    ~Receiver() { drop(); }

    // A closed receiver never yields a message.
    bool closed() const noexcept { return !core_; }

    // The next message, or none when it has seen everything sent so far.
    std::optional<T> try_recv() {
      if (!core_) return std::nullopt;
      std::lock_guard<std::mutex> lk(core_->mu);
      if (core_->next - cursor_ > Cap) cursor_ = core_->next - Cap;  // lagged: skip to the oldest kept
      if (cursor_ == core_->next) return std::nullopt;
      const std::size_t slot = cursor_++ % Cap;
      if (--core_->pending[slot] == 0) return std::optional<T>(std::exchange(core_->ring[slot], T{}));
      return core_->ring[slot];
    }

   private:
    friend class Broadcast;
    void drop() noexcept {
      if (!core_) return;
      std::lock_guard<std::mutex> lk(core_->mu);
      --core_->receivers;
      const std::uint64_t from = core_->next - cursor_ > Cap ? core_->next - Cap : cursor_;
      for (std::uint64_t c = from; c < core_->next; ++c)
        if (--core_->pending[c % Cap] == 0) core_->ring[c % Cap] = T{};
      core_.reset();
    }
    std::shared_ptr<Core> core_;
    std::uint64_t cursor_ = 0;
  };

  // Told of every send for as long as it lives.
  class Listener {
   public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Listener(Listener&& o) noexcept : core_(std::move(o.core_)), it_(o.it_) {}
    Listener& operator=(Listener&& o) noexcept {
      if (this != &o) {
        drop();
        core_ = std::move(o.core_);
        it_ = o.it_;
      }
      return *this;
    }
    ~Listener() { drop(); }

   private:
    friend class Broadcast;
    void drop() noexcept {
      if (!core_) return;
      std::lock_guard<std::mutex> lk(core_->mu);
      core_->listeners.erase(it_);
      core_.reset();
    }
    std::shared_ptr<Core> core_;
    typename std::list<std::function<void()>>::iterator it_{};
  };

  Broadcast() : core_(std::make_shared<Core>()) {}

  Receiver subscribe() {
    Receiver r;
    std::lock_guard<std::mutex> lk(core_->mu);
    ++core_->receivers;
    r.cursor_ = core_->next;
    r.core_ = core_;
    return r;
  }

  Listener listen(std::function<void()> on_send) {
    Listener l;
    std::lock_guard<std::mutex> lk(core_->mu);
    l.it_ = core_->listeners.insert(core_->listeners.end(), std::move(on_send));
    l.core_ = core_;
    return l;
  }

  // Dropped at once when no receiver is subscribed.
  void send(T msg) {
    std::lock_guard<std::mutex> lk(core_->mu);
    if (core_->receivers == 0) return;
    core_->ring[core_->next % Cap] = std::move(msg);
    core_->pending[core_->next % Cap] = core_->receivers;
    ++core_->next;
    for (auto& l : core_->listeners) l();
  }

  std::size_t receivers() const {
    std::lock_guard<std::mutex> lk(core_->mu);
    return core_->receivers;
  }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace korv::net
