// The threads that run callbacks: which queue a free thread may take, and
// what becomes of the jobs past the threads.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <atomic>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/alloc/alloc.hpp"
#include "webapp/callback_pool.hpp"

using namespace korv::webapp;

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// What the jobs did, and a gate that holds the blocking ones.
struct Board {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> began;
  bool open = false;

  void mark(const std::string& what) {
    std::lock_guard<std::mutex> lk(mu);
    began.push_back(what);
    cv.notify_all();
  }
  void hold(const std::string& what) {
    std::unique_lock<std::mutex> lk(mu);
    began.push_back(what);
    cv.notify_all();
    cv.wait_for(lk, kLimit, [&] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> lk(mu);
    open = true;
    cv.notify_all();
  }
  bool wait_for(std::size_t n, std::chrono::seconds limit = kLimit) {
    std::unique_lock<std::mutex> lk(mu);
    return cv.wait_for(lk, limit, [&] { return began.size() >= n; });
  }
  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> lk(mu);
    return began;
  }
};

// Runs jobs of `kind` on q until one is seen to return soon, so that the
// pool knows q (and the kind) as quick: a loaded machine may take a few
// tries. The marks they leave are cleared.
void make_known_quick(CallbackPool& pool, const std::shared_ptr<CallbackPool::Queue>& q, Board& b,
                      std::uint64_t kind = 0) {
  for (int tries = 0; tries < 100; ++tries) {
    const std::size_t n = b.seen().size();
    const auto t0 = std::chrono::steady_clock::now();
    pool.submit(q, [&b] { b.mark("warm"); }, kind);
    ASSERT_TRUE(b.wait_for(n + 1));
    // and the pool has counted it returned
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(60)) break;
  }
  std::lock_guard<std::mutex> lk(b.mu);
  b.began.clear();
}

}  // namespace

TEST(WebappPool, KeptThreadsTakeOnlyQueuesWhoseLastJobWasQuick) {
  Board b;
  CallbackPool pool(3, 1, nullptr);
  auto known = pool.queue();
  pool.submit(known, [&] { b.mark("known"); });
  ASSERT_TRUE(b.wait_for(1));
  auto a = pool.queue(), c = pool.queue(), fresh = pool.queue();
  pool.submit(a, [&] { b.hold("a"); });
  pool.submit(c, [&] { b.hold("c"); });
  ASSERT_TRUE(b.wait_for(3));
  // Two threads are held; the third is kept: a new queue waits, a known
  // quick one runs, whichever came first.
  pool.submit(fresh, [&] { b.mark("fresh"); });
  pool.submit(known, [&] { b.mark("known again"); });
  ASSERT_TRUE(b.wait_for(4));
  EXPECT_EQ(b.seen().back(), "known again");
  b.release();
  ASSERT_TRUE(b.wait_for(5));
  EXPECT_EQ(b.seen().back(), "fresh");
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

TEST(WebappPool, JobsPastTheThreadsRunLaterInTheOrderTheyCame) {
  Board b;
  CallbackPool pool(1, 0, nullptr);
  auto held = pool.queue();
  pool.submit(held, [&] { b.hold("held"); });
  ASSERT_TRUE(b.wait_for(1));
  const std::vector<std::string> names = {"d", "e", "f", "g"};
  for (const auto& n : names) pool.submit(pool.queue(), [&b, n] { b.mark(n); });
  pool.submit(held, [&] { b.mark("held again"); });  // behind the others: it has had its turn
  // held long enough to be no quick queue, which would take every other turn
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  b.release();
  ASSERT_TRUE(b.wait_for(6));
  EXPECT_EQ(b.seen(), (std::vector<std::string>{"held", "d", "e", "f", "g", "held again"}));
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// A thread that cannot start (no address space for its stack) ends nothing:
// with no thread running, the job is dropped unrun, which its owner learns
// from the job's destruction (a session is told so); the next job that
// finds a thread runs.
TEST(WebappPool, AJobThatNoThreadCanRunIsDroppedAndTheNextRuns) {
  // A fresh process: stacks of threads that ended before would be reused.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Board b;
        CallbackPool pool(2, 0, nullptr);
        struct Owner {
          Board* board = nullptr;
          bool ran = false;
          ~Owner() {
            if (!ran) board->mark("dropped");
          }
        };
        auto owner = std::make_shared<Owner>();
        owner->board = &b;
        rlimit saved{};
        getrlimit(RLIMIT_AS, &saved);
        // What is mapped now, plus less than one thread stack.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
          std::fclose(f);
        }
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
        setrlimit(RLIMIT_AS, &tight);
        auto q = pool.queue();
        pool.submit(q, [owner, &b] {
          owner->ran = true;
          b.mark("first");
        });
        owner.reset();
        setrlimit(RLIMIT_AS, &saved);
        auto q2 = pool.queue();
        pool.submit(q2, [&] { b.mark("second"); });
        const bool ok = b.wait_for(2) && b.seen() == (std::vector<std::string>{"dropped", "second"});
        std::exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "a callback thread could not start");
}

// The ceiling the address space sets holds: no thread past it, however
// many jobs run long.
TEST(WebappPool, NoThreadPastTheCeiling) {
  Board b;
  CallbackPool pool(4, 1, nullptr, 2);
  for (int i = 0; i < 6; ++i) pool.submit(pool.queue(true), [&b] { b.hold("slow"); });
  EXPECT_TRUE(b.wait_for(2));
  EXPECT_FALSE(b.wait_for(3, std::chrono::seconds(1)));
  b.release();
  EXPECT_TRUE(b.wait_for(6));
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// Queues whose last jobs were quick may all turn slow at once: the one that
// stays quick still finds a thread while they run.
TEST(WebappPool, QuickQueuesTurnedSlowLeaveAThreadForTheOneStillQuick) {
  Board b;
  CallbackPool pool(3, 1, nullptr);
  std::vector<std::shared_ptr<CallbackPool::Queue>> qs;
  for (int i = 0; i < 4; ++i) {
    qs.push_back(pool.queue());
    pool.submit(qs.back(), [&b] { b.mark("warm"); });
  }
  ASSERT_TRUE(b.wait_for(4));
  for (int i = 0; i < 3; ++i) pool.submit(qs[i], [&b] { b.hold("slow"); });
  ASSERT_TRUE(b.wait_for(7));
  pool.submit(qs[3], [&b] { b.mark("quick"); });
  const bool answered = b.wait_for(8, std::chrono::seconds(10));
  b.release();
  EXPECT_TRUE(answered);
  ASSERT_TRUE(b.wait_for(8));
  EXPECT_EQ(b.seen()[7], "quick");
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// What a job throws fails that job with one line; its queue goes on.
TEST(WebappPool, AJobThatThrowsFailsAloneWithOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    void (*raise)();
    const char* line;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "korvanth webapp: memory ran out in a callback or a timer tick; it was dropped"},
      {[] { throw std::runtime_error("x"); }, "korvanth webapp: a callback or a timer tick failed with an error"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(
        {
          Board b;
          CallbackPool pool(1, 0, nullptr);
          auto q = pool.queue();
          pool.submit(q, c.raise);
          pool.submit(q, [&b] { b.mark("after"); });
          std::exit(b.wait_for(1) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), c.line);
}

namespace {

// A thread of the test's own that runs what a pool lends it, in order.
struct SpareThread {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  bool done = false;
  bool refuse = false;
  std::thread::id id;
  std::thread thread{[this] {
    std::unique_lock<std::mutex> lk(mu);
    id = std::this_thread::get_id();
    for (;;) {
      cv.wait(lk, [&] { return done || !jobs.empty(); });
      if (jobs.empty()) return;
      auto job = std::move(jobs.front());
      jobs.pop_front();
      lk.unlock();
      job();
      job = nullptr;
      lk.lock();
    }
  }};
  CallbackPool::Spare spare() {
    return [this](std::function<void()>&& job) {
      std::lock_guard<std::mutex> lk(mu);
      if (refuse) return false;
      jobs.push_back(std::move(job));
      cv.notify_all();
      return true;
    };
  }
  ~SpareThread() {
    {
      std::lock_guard<std::mutex> lk(mu);
      done = true;
      cv.notify_all();
    }
    thread.join();
  }
};

}  // namespace

// With no room for a thread, every job runs on the thread that exists, each
// queue in its order, and a thread is started once there is room again; a
// queue's jobs stay with the spare thread until those there are done, so
// none overtakes another.
TEST(WebappPool, WithNoRoomForAThreadJobsRunOnTheSpareThreadInOrder) {
  Board b;
  SpareThread spare;
  std::atomic<bool> room{false};
  CallbackPool::Options options;
  options.may_start = [&room] { return room.load(); };
  options.spare = spare.spare();
  CallbackPool pool(2, 0, nullptr, std::size_t(-1), options);
  auto q = pool.queue(), other = pool.queue();
  std::mutex ran_mu;
  std::map<std::string, std::thread::id> ran_on;
  auto job = [&](std::string name, bool hold) {
    return [&, name, hold] {
      {
        std::lock_guard<std::mutex> lk(ran_mu);
        ran_on[name] = std::this_thread::get_id();
      }
      if (hold) b.hold(name);
      else b.mark(name);
    };
  };
  pool.submit(q, job("q1", true));
  ASSERT_TRUE(b.wait_for(1));
  room = true;  // a thread may start now, but q's next job must wait for q1
  pool.submit(q, job("q2", false));
  pool.submit(other, job("other", false));
  ASSERT_TRUE(b.wait_for(2));
  EXPECT_EQ(b.seen(), (std::vector<std::string>{"q1", "other"}));
  b.release();
  ASSERT_TRUE(b.wait_for(3));
  EXPECT_EQ(b.seen(), (std::vector<std::string>{"q1", "other", "q2"}));
  std::lock_guard<std::mutex> lk(ran_mu);
  EXPECT_EQ(ran_on["q1"], spare.id);
  EXPECT_EQ(ran_on["q2"], spare.id);
  EXPECT_NE(ran_on["other"], spare.id);
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// A spare runner that cannot take a job leaves it dropped, which its owner
// learns from its destruction.
TEST(WebappPool, AJobTheSpareRunnerRefusesIsDropped) {
  Board b;
  SpareThread spare;
  spare.refuse = true;
  CallbackPool::Options options;
  options.may_start = [] { return false; };
  options.spare = spare.spare();
  CallbackPool pool(2, 0, nullptr, std::size_t(-1), options);
  struct Owner {
    Board* board = nullptr;
    bool ran = false;
    ~Owner() { board->mark(ran ? "ran" : "dropped"); }
  };
  auto owner = std::make_shared<Owner>();
  owner->board = &b;
  pool.submit(pool.queue(), [owner] { owner->ran = true; });
  owner.reset();
  ASSERT_TRUE(b.wait_for(1));
  EXPECT_EQ(b.seen(), std::vector<std::string>{"dropped"});
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

namespace {

int threads_now() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int n = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "Threads: %d", &n) == 1) break;
  std::fclose(f);
  return n;
}

}  // namespace

// A job that ran short beside others runs again once they are done; short
// again, it runs once more with no other job beside it, and may not ask a
// third time; its queue's next job waits behind it.
TEST(WebappPool, AJobAskingToRunAgainAloneRunsWhenNoOtherDoes) {
  Board b;
  std::atomic<int> active{0};
  std::atomic<int> beside_last{-1};
  std::atomic<int> runs{0};
  CallbackPool pool(4, 0, nullptr);
  auto a = pool.queue(), c = pool.queue(), d = pool.queue();
  pool.submit(c, [&] { ++active; b.hold("c"); --active; });
  pool.submit(d, [&] { ++active; b.hold("d"); --active; });
  ASSERT_TRUE(b.wait_for(2));
  pool.submit(a, [&] {
    const int run = runs++;
    if (run < 2) {
      EXPECT_TRUE(CallbackPool::may_run_again_alone());
      b.mark(run == 0 ? "a short" : "a short again");
      throw CallbackPool::RunAgainAlone{};
    }
    EXPECT_FALSE(CallbackPool::may_run_again_alone());
    beside_last = active.load();
    b.mark("a alone");
  });
  pool.submit(a, [&] { b.mark("a next"); });
  ASSERT_TRUE(b.wait_for(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(b.seen().size(), 3u);  // a waits for c and d
  b.release();
  ASSERT_TRUE(b.wait_for(6));
  const auto seen = b.seen();
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 3, seen.end()),
            (std::vector<std::string>{"a short again", "a alone", "a next"}));
  EXPECT_EQ(beside_last.load(), 0);
  EXPECT_FALSE(CallbackPool::may_run_again_alone());  // not a pool thread
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// While a re-run waits for the work that may hold memory, queues that did
// not run short start beside it; past its wait, nothing new starts before it
// but a queue known quick.
TEST(WebappPool, QueuesThatFitRunBesideAWaitingReRunUntilItsWaitIsOver) {
  Board b;
  std::atomic<int> runs{0};
  CallbackPool pool(4, 0, nullptr);
  auto slow = pool.queue(), a = pool.queue(), fits = pool.queue(), fresh = pool.queue();
  make_known_quick(pool, fits, b);
  pool.submit(slow, [&] { b.hold("slow"); });
  ASSERT_TRUE(b.wait_for(1));
  pool.submit(a, [&] {
    if (runs++ == 0) {
      b.mark("a short");
      throw CallbackPool::RunAgainAlone{};
    }
    b.mark("a again");
  });
  ASSERT_TRUE(b.wait_for(2));
  pool.submit(fits, [&] { b.mark("fits"); });
  ASSERT_TRUE(b.wait_for(3, std::chrono::seconds(5)));
  EXPECT_EQ(b.seen()[2], "fits");
  std::this_thread::sleep_for(CallbackPool::kRerunWait + std::chrono::milliseconds(200));
  pool.submit(fresh, [&] { b.mark("fresh late"); });
  pool.submit(fits, [&] { b.mark("fits late"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(b.seen(), (std::vector<std::string>{"slow", "a short", "fits", "fits late"}));
  b.release();
  ASSERT_TRUE(b.wait_for(6));
  EXPECT_EQ(runs.load(), 2);
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// A job of a queue whose jobs were quick and fitted ran short at a peak of
// the others: it runs again once a job has returned since, without waiting
// for the slow work still running.
TEST(WebappPool, AQuickQueueThatRanShortRunsAgainOnceAJobHasReturned) {
  Board b;
  std::atomic<int> runs{0};
  CallbackPool pool(4, 0, nullptr);
  auto slow = pool.queue(), q = pool.queue(), other = pool.queue();
  // Its last job quick: one seen to return soon (a loaded machine may
  // take a few tries).
  std::size_t n = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const auto t0 = std::chrono::steady_clock::now();
    pool.submit(q, [&] { b.mark("q first"); });
    ASSERT_TRUE(b.wait_for(++n));
    if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(40)) break;
  }
  {
    std::lock_guard<std::mutex> lk(b.mu);
    b.began.clear();
  }
  pool.submit(slow, [&] { b.hold("slow"); });
  ASSERT_TRUE(b.wait_for(1));
  pool.submit(q, [&] {
    if (runs++ == 0) {
      b.mark("q short");
      throw CallbackPool::RunAgainAlone{};
    }
    b.mark("q again");
  });
  ASSERT_TRUE(b.wait_for(2));
  pool.submit(other, [&] { b.mark("other"); });
  ASSERT_TRUE(b.wait_for(4, std::chrono::seconds(10)));
  const auto seen = b.seen();
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 2, seen.end()), (std::vector<std::string>{"other", "q again"}));
  b.release();
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// The threads a burst started end once idle, but one.
TEST(WebappPool, ThreadsThatFindNoWorkEnd) {
  Board b;
  CallbackPool pool(8, 0, nullptr);
  const int before = threads_now();
  for (int i = 0; i < 8; ++i) pool.submit(pool.queue(), [&b, i] { b.hold("job " + std::to_string(i)); });
  ASSERT_TRUE(b.wait_for(8));
  EXPECT_GE(threads_now(), before + 8);
  b.release();
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (threads_now() > before + 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // one worker and the watcher
  EXPECT_LE(threads_now(), before + 2);
  // and the pool still runs work
  pool.submit(pool.queue(), [&] { b.mark("after"); });
  ASSERT_TRUE(b.wait_for(9));
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}

// A queue known quick holds little: a job waiting to run alone, or running
// alone, does not hold it back, while a queue not known waits for the job
// run alone to end. Known by its own last job, or by its job's kind, quick
// in another queue; a kind a job of which ran short since is known no more.
TEST(WebappPool, AQueueKnownQuickRunsBesideAJobRunAlone) {
  constexpr std::uint64_t kKind = 7;
  enum class Known { by_last_job, by_kind, by_kind_that_ran_short };
  for (const Known known : {Known::by_last_job, Known::by_kind, Known::by_kind_that_ran_short}) {
    SCOPED_TRACE(int(known));
    const bool by_kind = known != Known::by_last_job;
    Board b;
    std::atomic<int> runs{0};
    CallbackPool pool(4, 0, nullptr);
    auto quick = pool.queue(), a = pool.queue(), fresh = pool.queue(), other = pool.queue();
    make_known_quick(pool, by_kind ? other : quick, b, by_kind ? kKind : 0);
    if (known == Known::by_kind_that_ran_short) {
      std::atomic<int> tries{0};
      pool.submit(other, [&] {
        if (tries++ == 0) throw CallbackPool::RunAgainAlone{};
        b.mark("short kind again");
      }, kKind);
      ASSERT_TRUE(b.wait_for(1));
      // and one of it returning soon since, in its first run
      pool.submit(pool.queue(), [&] { b.mark("kind quick again"); }, kKind);
      ASSERT_TRUE(b.wait_for(2));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lk(b.mu);
      b.began.clear();
    }
    pool.submit(a, [&] {
      if (runs++ < 2) throw CallbackPool::RunAgainAlone{};
      b.hold("a alone");
    });
    ASSERT_TRUE(b.wait_for(1));
    pool.submit(fresh, [&] { b.mark("fresh"); });
    pool.submit(quick, [&] { b.mark("quick"); }, by_kind ? kKind : 0);
    if (known != Known::by_kind_that_ran_short) ASSERT_TRUE(b.wait_for(2, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (known == Known::by_kind_that_ran_short) {
      EXPECT_EQ(b.seen(), std::vector<std::string>{"a alone"});
    } else {
      EXPECT_EQ(b.seen(), (std::vector<std::string>{"a alone", "quick"}));
    }
    b.release();
    ASSERT_TRUE(b.wait_for(3));
    const auto seen = b.seen();
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "fresh") != seen.end());
    pool.stop(std::chrono::steady_clock::now() + kLimit);
  }
}

// With every thread busy, a quick queue takes every other free thread ahead
// of those waiting longer: a crowd of slow queues holds it back by a job at
// most. Quick as known by its last job, or presumed: a new queue whose job
// is of a kind not seen, where the crowd's kind is known slow.
TEST(WebappPool, AQuickQueueTakesEveryOtherFreeThread) {
  constexpr std::uint64_t kSlow = 11, kNew = 12;
  for (const bool presumed : {false, true}) {
    SCOPED_TRACE(presumed ? "presumed quick" : "known quick");
    Board b;
    CallbackPool pool(1, 0, nullptr);
    auto quick = pool.queue(presumed), held = pool.queue();
    if (presumed) {
      pool.submit(pool.queue(true), [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        b.mark("slow kind");
      }, kSlow);
      ASSERT_TRUE(b.wait_for(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lk(b.mu);
      b.began.clear();
    } else {
      make_known_quick(pool, quick, b);
    }
    pool.submit(held, [&] { b.hold("held"); });
    ASSERT_TRUE(b.wait_for(1));
    for (const char* n : {"d", "e", "f"}) pool.submit(pool.queue(presumed), [&b, n] { b.mark(n); }, presumed ? kSlow : 0);
    pool.submit(quick, [&] { b.mark("quick"); }, presumed ? kNew : 0);
    b.release();
    ASSERT_TRUE(b.wait_for(5));
    EXPECT_EQ(b.seen(), (std::vector<std::string>{"held", "quick", "d", "e", "f"}));
    pool.stop(std::chrono::steady_clock::now() + kLimit);
  }
}

// A job that runs again after a shortage, and the next job of its queue,
// are queued again with no memory asked: with every allocation failing
// from the job's first run on, neither is dropped.
TEST(WebappPool, AReRunAndTheJobsBehindItNeedNoMemoryToBeQueued) {
  Board b;
  std::atomic<int> runs{0};
  CallbackPool pool(2, 0, nullptr);
  auto q = pool.queue();
  struct Owner {
    Board* board;
    const char* name;
    bool ran = false;
    ~Owner() {
      if (!ran) board->mark(std::string(name) + " dropped");
    }
  };
  auto first = std::make_shared<Owner>(&b, "first");
  auto second = std::make_shared<Owner>(&b, "second");
  std::atomic<bool> both{false};
  pool.submit(q, [&, first] {
    if (runs++ == 0) {
      while (!both.load()) std::this_thread::yield();
      korv::alloc::fail_allocation(1, true);
      throw CallbackPool::RunAgainAlone{};
    }
    korv::alloc::fail_allocation(0, false);
    first->ran = true;
    b.mark("first again");
  });
  pool.submit(q, [&, second] {
    second->ran = true;
    b.mark("second");
  });
  first.reset();
  second.reset();
  both = true;
  ASSERT_TRUE(b.wait_for(2));
  korv::alloc::fail_allocation(0, false);
  EXPECT_EQ(b.seen(), (std::vector<std::string>{"first again", "second"}));
  pool.stop(std::chrono::steady_clock::now() + kLimit);
}
