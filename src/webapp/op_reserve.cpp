#include "webapp/op_reserve.hpp"

#include <sys/mman.h>

namespace korv::webapp {

OpReserve& OpReserve::get() noexcept {
  // Made by the first server, while there is room, in room of its own;
  // never destroyed, since an operation may be given back as the process ends.
  alignas(OpReserve) static unsigned char room[sizeof(OpReserve)];
  static OpReserve* r = new (room) OpReserve;
  return *r;
}

OpReserve::OpReserve() noexcept { make(); }

void OpReserve::make() noexcept {
  if (base_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lk(mu_);
  if (base_.load(std::memory_order_relaxed)) return;
  void* p = ::mmap(nullptr, kSlot * kSlots, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  // Touched now: a page first touched when memory has run out could not be had.
  auto* b = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < kSlot * kSlots; i += 4096) b[i] = 0;
  for (std::size_t i = 0; i < kSlots; ++i) free_[i] = kSlots - 1 - i;
  nfree_ = kSlots;
  base_.store(b, std::memory_order_release);
}

void* OpReserve::take(std::size_t n) {
  if (void* p = ::operator new(n, std::nothrow)) return p;
  if (n <= kSlot) {
    std::lock_guard<std::mutex> lk(mu_);
    if (nfree_) return base_.load(std::memory_order_relaxed) + free_[--nfree_] * kSlot;
  }
  throw std::bad_alloc();
}

void OpReserve::give(void* p) noexcept {
  if (!p) return;
  if (!owns(p)) {
    ::operator delete(p);
    return;
  }
  std::lock_guard<std::mutex> lk(mu_);
  free_[nfree_++] = std::size_t(static_cast<unsigned char*>(p) - base_.load(std::memory_order_relaxed)) / kSlot;
}

}  // namespace korv::webapp
