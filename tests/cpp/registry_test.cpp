/*
 * Checks self-registration into a list, a mutex that becomes poisoned when work under it fails,
 * and a cell that builds its value once. The list is filled by static objects before the tests
 * run, while the other tests create their own state.
 */
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/registry/registry.hpp"
#include "platform/sync/sync.hpp"

namespace {
struct Rec { const char* name; };
korv::reg::List<Rec> g_list;
const Rec r1{"first"}, r2{"second"};
// Statics in one file are constructed in declaration order, so g_list must come before its
// registrars, and "second" is registered last.
korv::reg::Registrar<Rec> reg1(g_list, r1);
korv::reg::Registrar<Rec> reg2(g_list, r2);
}  // namespace

TEST(Registry, LastRegisteredComesFirst) {
  std::vector<std::string> seen;
  g_list.for_each([&](const Rec& r) { seen.push_back(r.name); });
  ASSERT_EQ(seen, (std::vector<std::string>{"second", "first"}));
}

TEST(PoisonMutex, UnwindingMarksPoisoned) {
  korv::sync::PoisonMutex<int> m(1);
  { auto g = m.lock(); ASSERT_TRUE(g); **g = 2; }
  EXPECT_FALSE(m.is_poisoned());
  try {
    // Unwinding destroys this guard during the throw, which sets the poison mark. The 3 already
    // written is not rolled back.
    auto g = m.lock();
    **g = 3;
    throw std::runtime_error("x");
  } catch (const std::exception&) {}
  EXPECT_TRUE(m.is_poisoned());
  EXPECT_FALSE(m.lock().has_value());
  EXPECT_EQ(*m.lock_ignoring_poison(), 3);
}

// Work under apply that runs out of memory leaves the lock usable; any
// other failure poisons it as the guard does.
TEST(PoisonMutex, ApplyLetsAShortageOutWithoutPoisoning) {
  korv::sync::PoisonMutex<std::vector<int>> m;
  // A callable returning nothing yields true, so an empty optional can only mean that the lock was
  // poisoned.
  EXPECT_EQ(m.apply([](std::vector<int>& v) { v.push_back(1); }), std::optional<bool>(true));
  EXPECT_THROW(m.apply([](std::vector<int>&) -> int { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_THROW(m.apply([](std::vector<int>&) { throw std::length_error("too long"); }), std::length_error);
  EXPECT_FALSE(m.is_poisoned());
  // The element pushed earlier has survived both shortages.
  EXPECT_EQ(m.apply([](std::vector<int>& v) { return v.size(); }), std::optional<std::size_t>(1));
  EXPECT_THROW(m.apply([](std::vector<int>&) { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_TRUE(m.is_poisoned());
  EXPECT_EQ(m.apply([](std::vector<int>& v) { return v.size(); }), std::nullopt);
}

TEST(OnceCell, BuildsOnce) {
  korv::sync::OnceCell<std::string> c;
  int calls = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.get_or_init([&] { ++calls; return std::string("v"); }), "v");
  EXPECT_EQ(calls, 1);
}
