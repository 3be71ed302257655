#pragma once
// The library's allocator. mimalloc is opened privately (dlopen with
// RTLD_LOCAL) rather than linked: as a link dependency its exported
// operator new/delete would capture the process's shared libstdc++ (pulled
// in by TBB) and mix allocators with every other C++ extension loaded later.
#include <cstddef>

namespace korv::alloc {

void* allocate(std::size_t n) noexcept;                     // nullptr on failure
void* allocate_aligned(std::size_t n, std::size_t align) noexcept;
void release(void* p) noexcept;
// True when the allocations go through mimalloc.
bool using_mimalloc() noexcept;

}  // namespace korv::alloc
