#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mimalloc.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/alloc/alloc.hpp"

// Freed result buffers must stay mapped long enough for the next call to
// take them back; the allocator's own 25 ms default returned them between
// calls.
TEST(Alloc, KeepsFreedPagesForTheNextCall) {
  korv::alloc::release(korv::alloc::allocate(64));
  if (!korv::alloc::using_mimalloc()) GTEST_SKIP() << "libc allocator";
  void* h = ::dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  auto get = reinterpret_cast<long (*)(mi_option_t)>(::dlsym(h, "mi_option_get"));
  ASSERT_NE(get, nullptr);
  if (!std::getenv("MIMALLOC_DECOMMIT_DELAY")) {
    EXPECT_EQ(get(mi_option_decommit_delay), 1000);
  }
  if (!std::getenv("MIMALLOC_SEGMENT_DECOMMIT_DELAY")) {
    EXPECT_EQ(get(mi_option_segment_decommit_delay), 2000);
  }
  ::dlclose(h);
}

// Blocks past mimalloc's largest size class are mapped afresh on every
// allocation; a freed one is kept briefly for the next request of about its
// size, then handed back.
TEST(Alloc, KeepsFreedBigBlocksBriefly) {
  korv::alloc::release(korv::alloc::allocate(64));
  if (!korv::alloc::using_mimalloc()) GTEST_SKIP() << "libc allocator";
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  const std::size_t before = korv::alloc::kept_big_bytes();
  void* a = korv::alloc::allocate(40 * kMiB);
  ASSERT_NE(a, nullptr);
  static_cast<char*>(a)[0] = 1;
  korv::alloc::release_sized(a, 40 * kMiB);
  EXPECT_GE(korv::alloc::kept_big_bytes(), before + 40 * kMiB);
  // Far smaller or larger requests do not take it.
  void* small = korv::alloc::allocate(20 * kMiB);
  void* large = korv::alloc::allocate(80 * kMiB);
  EXPECT_NE(small, a);
  EXPECT_NE(large, a);
  korv::alloc::release(small);
  korv::alloc::release(large);
  void* again = korv::alloc::allocate(38 * kMiB);
  EXPECT_EQ(again, a);
  korv::alloc::release_sized(again, 38 * kMiB);
  // Blocks up to 16 MiB are the allocator's own business.
  const std::size_t kept = korv::alloc::kept_big_bytes();
  korv::alloc::release_sized(korv::alloc::allocate(16 * kMiB), 16 * kMiB);
  EXPECT_EQ(korv::alloc::kept_big_bytes(), kept);
  // Handed back within a few seconds.
  for (int i = 0; i < 100 && korv::alloc::kept_big_bytes() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(korv::alloc::kept_big_bytes(), 0u);
}

// A block the system cannot give is refused up front: the kernel would map
// it and kill the process on its first touch. A block that fits is given.
TEST(Alloc, RefusesABlockPastWhatTheSystemHas) {
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  const std::size_t avail = korv::alloc::available_bytes();
  ASSERT_GT(avail, 512 * kMiB);
  EXPECT_EQ(korv::alloc::allocate(avail + 1024 * kMiB), nullptr);
  EXPECT_EQ(korv::alloc::allocate_aligned(avail + 1024 * kMiB, 64), nullptr);
  EXPECT_THROW(korv::alloc::require(avail + 1024 * kMiB), std::bad_alloc);
  EXPECT_NO_THROW(korv::alloc::require(256 * kMiB < avail ? 256 * kMiB : 0));
  void* fits = korv::alloc::allocate(300 * kMiB);
  ASSERT_NE(fits, nullptr);
  korv::alloc::release_sized(fits, 300 * kMiB);
}
