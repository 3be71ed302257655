#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mimalloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>
#include <cstdint>
#include <iterator>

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

// A thread that allocates from libc (the web app's callback threads under an
// address-space limit) takes no segment of mimalloc's; blocks go back to the
// allocator that gave them, whichever thread releases them.
TEST(Alloc, AThreadOnLibcAndItsBlocksReleasedFromAnyThread) {
  korv::alloc::release(korv::alloc::allocate(64));
  if (!korv::alloc::using_mimalloc()) GTEST_SKIP() << "libc allocator";
  void* h = ::dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  auto owns = reinterpret_cast<bool (*)(const void*)>(::dlsym(h, "mi_is_in_heap_region"));
  ASSERT_NE(owns, nullptr);
  constexpr std::size_t kSizes[] = {1, 64, 4096, std::size_t(1) << 20, std::size_t(8) << 20, std::size_t(40) << 20};
  std::vector<void*> libc_blocks, mi_blocks;
  for (std::size_t n : kSizes) mi_blocks.push_back(korv::alloc::allocate(n));
  bool switched = false;
  std::thread t([&] {
    switched = korv::alloc::use_libc_here();
    for (std::size_t n : kSizes) libc_blocks.push_back(korv::alloc::allocate(n));
    libc_blocks.push_back(korv::alloc::allocate_aligned(100, 64));
    // mimalloc's blocks, released here
    for (void* p : mi_blocks) korv::alloc::release(p);
  });
  t.join();
  ASSERT_TRUE(switched);
  for (void* p : libc_blocks) {
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(owns(p));
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(libc_blocks.back()) % 64, 0u);
  // libc's blocks, released on a thread still on mimalloc
  for (void* p : libc_blocks) korv::alloc::release(p);
  for (std::size_t i = 0; i < std::size(kSizes); ++i) korv::alloc::release_sized(korv::alloc::allocate(kSizes[i]), kSizes[i]);
  void* mine = korv::alloc::allocate(128);
  EXPECT_TRUE(owns(mine));  // this thread still on mimalloc
  korv::alloc::release(mine);
  ::dlclose(h);
}

namespace {
std::size_t mapped_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "re");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return std::size_t(pages) * std::size_t(::sysconf(_SC_PAGESIZE));
}
}  // namespace

// Under an address-space limit a freed big block kept for reuse must not
// cost a larger request its room: it is given back first, and the request
// (allocated, aligned or announced) is granted.
TEST(Alloc, KeptBigBlocksGiveWayUnderALimit) {
  korv::alloc::release(korv::alloc::allocate(64));
  if (!korv::alloc::using_mimalloc()) GTEST_SKIP() << "libc allocator";
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  if (korv::alloc::available_bytes() < 2048 * kMiB) GTEST_SKIP() << "too little memory free";
  struct Case {
    const char* name;
    bool (*ask)(std::size_t);
  };
  const Case cases[] = {
      {"allocate", [](std::size_t n) {
         void* p = korv::alloc::allocate(n);
         korv::alloc::release_sized(p, n);
         return p != nullptr;
       }},
      {"allocate_aligned", [](std::size_t n) {
         void* p = korv::alloc::allocate_aligned(n, 64);
         korv::alloc::release(p);
         return p != nullptr;
       }},
      {"require", [](std::size_t n) {
         try {
           korv::alloc::require(n);
           return true;
         } catch (const std::bad_alloc&) {
           return false;
         }
       }},
  };
  for (const Case& c : cases) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      alarm(60);
      const std::size_t limit = mapped_bytes() + 700 * kMiB;
      rlimit lim{limit, limit};
      if (::setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(2);
      void* kept = korv::alloc::allocate(400 * kMiB);
      if (!kept) std::_Exit(3);
      static_cast<char*>(kept)[0] = 1;
      korv::alloc::release_sized(kept, 400 * kMiB);
      if (korv::alloc::kept_big_bytes() < 400 * kMiB) std::_Exit(4);
      // Too big to reuse the kept block, and together they pass the limit.
      std::_Exit(c.ask(500 * kMiB) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": status " << status;
  }
}
