// The server's guards: which Host names name the loopback, how long failed
// logins make an address wait, and how the update channel lets messages go
// and tells of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/net/broadcast.hpp"
#include "webapp/guard.hpp"

using namespace korv::webapp;

TEST(WebappGuard, LoopbackHostNames) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"localhost", true},       {"LOCALHOST", true},        {"localhost:8787", true},  {"127.0.0.1", true},
      {"127.255.0.9:1", true},   {"[::1]", true},            {"[::1]:80", true},        {"[0:0:0:0:0:0:0:1]", true},
      {"", false},               {"localhost:", false},      {"localhost:x", false},    {"localhost:123456", false},
      {"localhost.", false},     {"a.localhost", false},     {"127.0.0.1.nip.io", false}, {"127.1", false},
      {"128.0.0.1", false},      {"10.0.0.1", false},        {"[::2]", false},          {"[::1", false},
      {"[::1]x", false},         {"::1", false},             {"evil.example:8787", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_loopback(c.host), c.loopback) << c.host;
}

TEST(WebappGuard, FailedLoginsWaitLongerEachTime) {
  using namespace std::chrono;
  LoginThrottle t;
  const auto t0 = LoginThrottle::Clock::time_point{} + hours(1);
  for (unsigned i = 1; i < LoginThrottle::kFree; ++i) {
    t.failed("a", t0);
    EXPECT_EQ(t.wait_seconds("a", t0), 0u) << i;
  }
  // from the fifth failure on: 5, 10, 20, 40, then a minute
  const std::uint64_t waits[] = {5, 10, 20, 40, 60, 60};
  auto now = t0;
  for (std::uint64_t w : waits) {
    t.failed("a", now);
    EXPECT_EQ(t.wait_seconds("a", now), w);
    EXPECT_EQ(t.wait_seconds("a", now + seconds(w) - milliseconds(1)), 1u);
    EXPECT_EQ(t.wait_seconds("a", now + seconds(w)), 0u);
    now += seconds(w);
  }
  EXPECT_EQ(t.wait_seconds("b", now - seconds(60)), 0u);  // other addresses are not held
  t.succeeded("a");
  t.failed("a", now);
  EXPECT_EQ(t.wait_seconds("a", now), 0u);
  // a quiet address starts over
  for (unsigned i = 1; i < LoginThrottle::kFree; ++i) t.failed("c", now);
  t.failed("c", now + LoginThrottle::kForget + seconds(1));
  EXPECT_EQ(t.wait_seconds("c", now + LoginThrottle::kForget + seconds(1)), 0u);
}

TEST(WebappGuard, ChannelReleasesAMessageOnceEveryReceiverHasItOrLeft) {
  korv::net::Broadcast<std::shared_ptr<int>, 4> ch;
  auto a = ch.subscribe();
  auto b = ch.subscribe();
  auto m = std::make_shared<int>(7);
  ch.send(m);
  EXPECT_EQ(m.use_count(), 2);
  ASSERT_TRUE(a.try_recv());
  EXPECT_EQ(m.use_count(), 2);  // b has still to take it
  {
    auto got = b.try_recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(**got, 7);
  }
  EXPECT_EQ(m.use_count(), 1);
  auto n = std::make_shared<int>(8);
  ch.send(n);
  ASSERT_TRUE(a.try_recv());
  EXPECT_EQ(n.use_count(), 2);
  { auto gone = std::move(b); }  // leaves without taking it
  EXPECT_EQ(n.use_count(), 1);
  // a receiver more than the capacity behind skips to the oldest kept
  for (int i = 0; i < 6; ++i) ch.send(std::make_shared<int>(100 + i));
  auto first = a.try_recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(**first, 102);
}

TEST(WebappGuard, ChannelListenersHearEverySendWhileTheyLive) {
  korv::net::Broadcast<int, 4> ch;
  int heard = 0;
  {
    auto l = ch.listen([&] { ++heard; });
    ch.send(1);  // nobody subscribed: dropped, and nobody is told
    auto r = ch.subscribe();
    ch.send(2);
    ch.send(3);
    EXPECT_EQ(heard, 2);
  }
  auto r = ch.subscribe();
  ch.send(4);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(r.try_recv(), 4);
}
