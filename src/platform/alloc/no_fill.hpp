#pragma once
// An allocator whose vectors grow without writing their new elements: a
// buffer that is filled right after it is sized (in parallel, say) would
// otherwise be zeroed first, on one thread, for nothing.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace korv::alloc {

template <class T>
struct NoFill : std::allocator<T> {
  static_assert(std::is_trivially_default_constructible_v<T>);
  template <class U>
  struct rebind {
    using other = NoFill<U>;
  };
  NoFill() noexcept = default;
  template <class U>
  NoFill(const NoFill<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;  // default-initialised: left unset
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

template <class T, class U>
bool operator==(const NoFill<T>&, const NoFill<U>&) noexcept {
  return true;
}

// Doubles sized before they are written.
using UnsetDoubles = std::vector<double, NoFill<double>>;

}  // namespace korv::alloc
