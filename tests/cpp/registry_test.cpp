#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/registry/registry.hpp"
#include "platform/sync/sync.hpp"

namespace {
struct Rec { const char* name; };
korv::reg::List<Rec> g_list;
const Rec r1{"first"}, r2{"second"};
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
    auto g = m.lock();
    **g = 3;
    throw std::runtime_error("x");
  } catch (const std::exception&) {}
  EXPECT_TRUE(m.is_poisoned());
  EXPECT_FALSE(m.lock().has_value());
  EXPECT_EQ(*m.lock_ignoring_poison(), 3);
}

TEST(OnceCell, BuildsOnce) {
  korv::sync::OnceCell<std::string> c;
  int calls = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.get_or_init([&] { ++calls; return std::string("v"); }), "v");
  EXPECT_EQ(calls, 1);
}
