#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mimalloc.h>

#include <cstdlib>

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
  if (!std::getenv("MIMALLOC_DECOMMIT_DELAY")) EXPECT_EQ(get(mi_option_decommit_delay), 1000);
  if (!std::getenv("MIMALLOC_SEGMENT_DECOMMIT_DELAY")) EXPECT_EQ(get(mi_option_segment_decommit_delay), 2000);
  ::dlclose(h);
}
