// The platform layers with each of their allocations failed in turn (the
// test switch of platform/alloc): the work throws OutOfMemory or finishes
// as it would have, and never ends the process, which a destructor or a
// noexcept function that allocates would. Each runs in a process of its own
// (a death test re-running this binary), so that what it first touches is
// untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/alloc/alloc.hpp"
#include "platform/json/json.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/sync/sync.hpp"

namespace {

using korv::alloc::fail_allocation;

class AllocFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// How many allocations f makes.
template <class F>
std::size_t allocations_of(F&& f) {
  fail_allocation(std::size_t(1) << 62, false);
  f();
  return fail_allocation(0, false);
}

// Runs f with allocation `at` failing (and each after it, with `every`):
// true when it finished, false when it threw OutOfMemory.
template <class F>
bool finishes_failing(std::size_t at, bool every, F&& f) {
  fail_allocation(at, every);
  bool done = false;
  try {
    f();
    done = true;
  } catch (const std::bad_alloc&) {
  }
  fail_allocation(0, false);
  return done;
}

// Exits 0 when every failure of f's allocations, one at a time and from
// each on, throws or lets it finish with `check` true; 1 when a finished
// one is wrong. An abort on the way is the fault the test is for.
template <class F, class Check>
[[noreturn]] void fail_each_allocation(F&& f, Check&& check) {
  const std::size_t n = allocations_of(f);
  if (n == 0) std::_Exit(2);
  for (const bool every : {false, true})
    for (std::size_t at = 1; at <= n; ++at)
      if (finishes_failing(at, every, f) && !check()) std::_Exit(1);
  std::_Exit(0);
}

// A text with quotes, backslashes and control bytes, long enough for the
// writer to hand its gathered pieces over many times.
std::string escaped_text() {
  std::string s;
  for (int i = 0; i < 3000; ++i) s += "say \"hi\"\\\n\t\x01 ";
  return s;
}

}  // namespace

// The writer of a quoted text gathered its pieces on the stack and handed
// the last of them over in a destructor: when that append ran out of memory
// the process ended (a destructor cannot throw).
TEST_F(AllocFaults, QuotedTextWriterThrowsOrWritesTheWholeText) {
  const std::string text = escaped_text();
  std::string want;
  korv::json::write_string(want, text);
  ASSERT_GT(want.size(), text.size());
  std::string out;
  EXPECT_EXIT(fail_each_allocation([&] { out.clear(); out.shrink_to_fit(); korv::json::write_string(out, text); },
                                   [&] { return out == want; }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(AllocFaults, ListOfQuotedTextsThrowsOrWritesTheWholeList) {
  const std::string text = escaped_text();
  // (a view of the text itself: a substr() copy would be gone by the call)
  const std::vector<std::string_view> items = {text, "plain", std::string_view(text).substr(0, 700), "a\"b"};
  std::string want;
  korv::json::Writer(want).strings(items);
  std::string out;
  EXPECT_EXIT(fail_each_allocation(
                  [&] {
                    out.clear();
                    out.shrink_to_fit();
                    korv::json::Writer(out).strings(items);
                  },
                  [&] { return out == want; }),
              ::testing::ExitedWithCode(0), "");
}

// The first release of a block that may be one of the allocator's own big
// blocks (one aligned to a huge page) made the big blocks' table on the
// heap, inside operator delete: out of memory, the process ended.
TEST_F(AllocFaults, FirstReleaseOfAHugePageAlignedBlockAllocatesNothing) {
  if (!korv::alloc::using_mimalloc()) GTEST_SKIP() << "libc allocator";
  EXPECT_EXIT(
      {
        void* p = korv::alloc::allocate_aligned(std::size_t(1) << 20, std::size_t(2) << 20);
        if (!p) std::_Exit(2);
        fail_allocation(1, true);
        korv::alloc::release(p);
        std::_Exit(fail_allocation(0, false) == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Every parallel loop first asks whether the pool fits the process's limit;
// the first question made its record on the heap, in a noexcept function,
// and asked the pool on a thread it had not seen, which allocates there too.
// With no limit the first question starts the whole pool: short of memory,
// it answers, and the loop goes on.
TEST_F(AllocFaults, FirstPoolQuestionLivesThroughAShortage) {
  EXPECT_EXIT(
      {
        fail_allocation(1, true);
        const bool on_pool = korv::par::fit_pool();
        fail_allocation(0, false);
        std::_Exit(on_pool ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A cell whose build ran out of memory stays empty and the next reader
// builds it: the failure reaches the reader that asked (through the C
// library's once-call it could not, in the module: the process ended).
TEST_F(AllocFaults, OnceCellBuildThatThrowsLeavesItForTheNextReader) {
  korv::sync::OnceCell<std::string> cell;
  int builds = 0;
  EXPECT_THROW(cell.get_or_init([&]() -> std::string {
    ++builds;
    throw korv::alloc::OutOfMemory();
  }),
               std::bad_alloc);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(cell.get_or_init([&] {
    ++builds;
    return std::string(40, 'x');
  }),
            std::string(40, 'x'));
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(cell.get_or_init([&] { return std::string("other"); }), std::string(40, 'x'));
}

// A process forked while another thread builds the value builds its own
// rather than wait for a thread it does not have; its parent's builder
// finishes for the parent.
TEST_F(AllocFaults, OnceCellBuiltAgainInAProcessForkedMidBuild) {
  static korv::sync::OnceCell<int> cell;
  std::atomic<bool> inside{false}, go{false};
  std::thread builder([&] {
    cell.get_or_init([&] {
      inside = true;
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 1;
    });
  });
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t pid = ::fork();
  if (pid == 0) {
    alarm(20);  // waiting on the parent's builder would never end
    std::_Exit(cell.get_or_init([] { return 2; }) == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  go = true;
  builder.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(cell.get_or_init([] { return 3; }), 1);
}
