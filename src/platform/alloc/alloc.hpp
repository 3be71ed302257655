#pragma once
// C-style allocations of the library (buffers handed through the C interface).
#include <cstddef>
#include <mimalloc.h>

namespace korv::alloc {
inline void* allocate(std::size_t n) { return mi_malloc(n); }
inline void release(void* p) noexcept { mi_free(p); }
}  // namespace korv::alloc
