#pragma once
// The library's allocator. mimalloc is opened privately (dlopen with
// RTLD_LOCAL) rather than linked: as a link dependency its exported
// operator new/delete would capture the process's shared libstdc++ (pulled
// in by TBB) and mix allocators with every other C++ extension loaded later.
#include <cstddef>
#include <new>

namespace korv::alloc {

// What the library's allocations throw when memory runs out; its text is
// what the failure lines that quote it say.
class OutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "memory ran out"; }
};

void* allocate(std::size_t n) noexcept;                     // nullptr on failure
void* allocate_aligned(std::size_t n, std::size_t align) noexcept;
void release(void* p) noexcept;
// release(p) for a block of n bytes asked for; blocks past the allocator's
// largest size class are kept briefly for the next request of their size.
void release_sized(void* p, std::size_t n) noexcept;
// Bytes of freed big blocks kept for reuse.
std::size_t kept_big_bytes() noexcept;
// Bytes the library's own blocks hold now, the ones of a few kilobytes and
// more: the memory of its work, none of its host's.
std::size_t held_bytes() noexcept;
// Hands back to the system the calling thread's pages of the allocator that
// hold nothing now: it keeps them for the thread, mapped, until the thread
// next allocates, and a pool thread may not for long. A no-op without
// mimalloc.
void hand_back_own_heap() noexcept;
// True when the allocations go through mimalloc.
bool using_mimalloc() noexcept;
// The calling thread allocates from libc from now on: mimalloc reserves a
// segment of 32 MiB for each thread that allocates and keeps freed segments
// mapped for reuse, which under an address-space limit holds what threads
// started for a burst of work took after they end. Blocks go back to the
// allocator that gave them, from any thread. False (nothing changes) where
// mimalloc is not in use.
bool use_libc_here() noexcept;
// Storage its owner lends for one buffer: the next allocation of exactly
// `bytes` on this thread is served from p (a string reserving the room of a
// page, say), and releasing that block hands it back to the owner instead of
// freeing it. False when no loan can be taken now (too many are out).
bool offer_next(void* p, std::size_t bytes) noexcept;
// Takes back an offer that no allocation has served.
void withdraw_offer() noexcept;
// Whether the block at p was served from a loan and is not released yet.
bool on_loan(const void* p) noexcept;
// Asks for huge pages under a large buffer before it is first written: on
// small pages the first touch of tens of megabytes costs more than the
// writing. Any allocator's memory; a no-op where the system has no such hint.
void advise_huge(const void* data, std::size_t bytes) noexcept;
// Maps the pages wholly inside [data, data + bytes) for writing now, without
// changing what they hold: a buffer first touched by one thread faults in a
// page at a time, while pieces of it mapped side by side do not wait on each
// other. A no-op where the system cannot do it.
void populate(void* data, std::size_t bytes) noexcept;
// populate() in pieces of a megabyte, side by side on the pool.
void populate_in_pieces(void* data, std::size_t bytes);

// A test switch: from now on, the n-th allocation of the library (any
// thread) fails as if memory ran out, and with `every` each one after it
// too; n == 0 disarms. Answers how many allocations were asked for since the
// switch was last set. A sweep runs a call once per allocation it makes,
// failing that one, and sees the process live and name what failed.
std::size_t fail_allocation(std::size_t n, bool every) noexcept;

// Address space the process may still map: its address-space limit less
// what it maps now, and its data limit less its data, whichever is lower;
// the largest size_t under neither limit.
std::size_t address_space_left() noexcept;
// True when the process runs under an address-space or data limit.
bool address_space_limited() noexcept;
// The lower of the two limits; the largest size_t under neither.
std::size_t address_space_limit() noexcept;
// Memory the process can still get: what the system has available (free,
// reclaimable cache and free swap), bounded by address_space_left().
std::size_t available_bytes() noexcept;
// Throws OutOfMemory when a lower bound of what a piece of work will hold
// is already past available_bytes(): the work fails up front instead of the
// kernel killing the process part-way through it. Small bounds cost nothing.
void require(std::size_t lower_bound_bytes);

}  // namespace korv::alloc
