// Every C++ allocation of the library goes through mimalloc. libstdc++ is
// linked statically with its symbols hidden, so these operators bind locally.
#include "platform/alloc/alloc.hpp"

#include <dlfcn.h>
#include <mimalloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace korv::alloc {
namespace {

using MallocFn = void* (*)(std::size_t);
using AlignedFn = void* (*)(std::size_t, std::size_t);
using FreeFn = void (*)(void*);

struct Table {
  MallocFn malloc_fn;
  AlignedFn aligned_fn;
  FreeFn free_fn;
  bool mimalloc;
};

void* libc_aligned(std::size_t n, std::size_t align) {
  void* p = nullptr;
  if (align < sizeof(void*)) align = sizeof(void*);
  return ::posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}

Table open_table() {
#if defined(__SANITIZE_ADDRESS__)
  // Sanitizer builds keep libc's allocator, which the sanitizer watches.
  return {&std::malloc, &libc_aligned, &std::free, false};
#endif
  // dlopen itself allocates with libc malloc only.
  if (void* h = ::dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL)) {
    auto m = reinterpret_cast<MallocFn>(::dlsym(h, "mi_malloc"));
    auto a = reinterpret_cast<AlignedFn>(::dlsym(h, "mi_malloc_aligned"));
    auto f = reinterpret_cast<FreeFn>(::dlsym(h, "mi_free"));
    // Pages are built in buffers of many megabytes; 2 MiB OS pages (where the
    // kernel grants them) cut the page faults of each fresh buffer by 512x.
    // The environment (MIMALLOC_LARGE_OS_PAGES) still has the last word.
    using OptionFn = void (*)(mi_option_t, bool);
    if (auto opt = reinterpret_cast<OptionFn>(::dlsym(h, "mi_option_set_enabled_default")))
      opt(mi_option_large_os_pages, true);
    // Frame kernels free and take back tens of megabytes per call; with the
    // allocator's 25 ms default, freed pages went back to the OS between
    // calls and every new result faulted them in again. A second (two for
    // whole segments) keeps them for the next call. mimalloc reads its
    // options when it loads, so they are set outright, unless the
    // environment names them.
    using SetFn = void (*)(mi_option_t, long);
    if (auto set = reinterpret_cast<SetFn>(::dlsym(h, "mi_option_set"))) {
      if (!std::getenv("MIMALLOC_DECOMMIT_DELAY")) set(mi_option_decommit_delay, 1000);
      if (!std::getenv("MIMALLOC_SEGMENT_DECOMMIT_DELAY")) set(mi_option_segment_decommit_delay, 2000);
    }
    if (m && a && f) return {m, a, f, true};
  }
  // Without mimalloc the library still works, consistently on libc.
  return {&std::malloc, &libc_aligned, &std::free, false};
}

const Table& table() noexcept {
  // Built by the first allocation (possibly during static initialisation);
  // a function-local static is thread-safe and needs no ordering.
  static const Table t = open_table();
  return t;
}

}  // namespace

void* allocate(std::size_t n) noexcept { return table().malloc_fn(n ? n : 1); }
void* allocate_aligned(std::size_t n, std::size_t align) noexcept { return table().aligned_fn(n ? n : 1, align); }
void release(void* p) noexcept {
  if (p) table().free_fn(p);
}
bool using_mimalloc() noexcept { return table().mimalloc; }

}  // namespace korv::alloc

namespace {
void* new_or_throw(std::size_t n) {
  for (;;) {
    if (void* p = korv::alloc::allocate(n)) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw std::bad_alloc();
    h();
  }
}
void* new_aligned_or_throw(std::size_t n, std::align_val_t a) {
  for (;;) {
    if (void* p = korv::alloc::allocate_aligned(n, static_cast<std::size_t>(a))) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw std::bad_alloc();
    h();
  }
}
}  // namespace

void* operator new(std::size_t n) { return new_or_throw(n); }
void* operator new[](std::size_t n) { return new_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return korv::alloc::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return korv::alloc::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return new_aligned_or_throw(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return new_aligned_or_throw(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return korv::alloc::allocate_aligned(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return korv::alloc::allocate_aligned(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { korv::alloc::release(p); }
void operator delete[](void* p) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::size_t) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::size_t) noexcept { korv::alloc::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
