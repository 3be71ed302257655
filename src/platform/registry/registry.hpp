#pragma once
// Load-time registration lists: intrusive, append-only, last-in first-out.
// Static registrar objects push at load; readers walk only after load, so the
// head needs no lock, just release/acquire ordering for the push.
#include <atomic>
#include <cstddef>

namespace korv::reg {

template <class T>
struct Node {
  const T* value;
  Node* next = nullptr;
};

template <class T>
class List {
 public:
  constexpr List() = default;

  void push(Node<T>* n) noexcept {
    Node<T>* old = head_.load(std::memory_order_relaxed);
    do {
      n->next = old;
    } while (!head_.compare_exchange_weak(old, n, std::memory_order_release,
                                          std::memory_order_relaxed));
  }

  const Node<T>* head() const noexcept { return head_.load(std::memory_order_acquire); }

  template <class F>
  void for_each(F&& f) const {
    for (const Node<T>* n = head(); n; n = n->next) f(*n->value);
  }

  std::size_t size() const noexcept {
    std::size_t k = 0;
    for (const Node<T>* n = head(); n; n = n->next) ++k;
    return k;
  }

 private:
  std::atomic<Node<T>*> head_{nullptr};
};

// A static object of this type registers one record at load.
template <class T>
class Registrar {
 public:
  Registrar(List<T>& list, const T& value) noexcept : node_{&value, nullptr} { list.push(&node_); }
  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;

 private:
  Node<T> node_;
};

}  // namespace korv::reg
