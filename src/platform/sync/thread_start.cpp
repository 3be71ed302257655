#include "platform/sync/thread_start.hpp"

#include <pthread.h>

#include "platform/alloc/alloc.hpp"

namespace korv::sync {
namespace {

// Besides its stack a thread takes the C library's records of it, this
// module's thread-local block (some tens of kilobytes) and the first block
// of whatever it allocates before its work can fail on its own terms.
constexpr std::size_t kThreadRoom = std::size_t(2) << 20;

}  // namespace

std::size_t default_thread_stack() noexcept {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (::pthread_getattr_default_np(&attr) == 0) {
    ::pthread_attr_getstacksize(&attr, &size);
    ::pthread_attr_destroy(&attr);
  }
  return size ? size : std::size_t(8) << 20;
}

bool room_for_thread(std::size_t stack) noexcept {
  if (!alloc::address_space_limited()) return true;
  return alloc::address_space_left() >= (stack ? stack : default_thread_stack()) + kThreadRoom;
}

}  // namespace korv::sync
