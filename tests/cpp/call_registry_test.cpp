/*
 * Checks how a call name is resolved to its canonical name and how the registered calls are
 * listed. Resolution looks in a fixed alias table, then in aliases added at run time, and returns
 * an unknown name unchanged. The run-time aliases are shared state, so the tests that resolve
 * names reset them first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/registry/alias_registry.hpp"
#include "services/registry/call_registry.hpp"

TEST(CallDispatch, StaticAliasesResolveFirstRowAndKeepCase) {
  struct Case { const char* name; const char* resolved; };
  const Case cases[] = {
      {"bar", "build_bar"},           {"bar_chart", "build_bar"},  {"line_chart", "build_line"},
      {"build_bar", "build_bar"},     {"Bar", "Bar"},              {"plan", "scale_plan"},
      {"", ""},                       {"DBSCAN", "build_dbscan_chart"}, {"wordcloud", "build_wordcloud"},
      {"accessible_palette", "accessible_palette"}, {"zzz", "zzz"}, {"AAA", "AAA"},
  };
  korv::alias_reset();
  for (const Case& c : cases) EXPECT_EQ(korv::resolve_call_name(c.name), c.resolved) << c.name;
}

TEST(CallDispatch, UserAliasesComeAfterTheStaticTable) {
  korv::alias_reset();
  // The target comes first and the alias second. "bar" is already in the fixed table, so this
  // entry never takes effect.
  korv::alias_add("build_line", "bar");
  korv::alias_add("build_bar", "build_pie");
  EXPECT_EQ(korv::resolve_call_name("bar"), "build_bar");
  EXPECT_EQ(korv::resolve_call_name("build_pie"), "build_bar");
  // Leaves no added alias behind for tests that run later in the same process.
  korv::alias_reset();
}

TEST(CallDispatch, ListingKeepsTheFixedOrderOfRegisteredRows) {
  auto names = korv::list_calls();
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  auto order = korv::call_order();
  EXPECT_EQ(order.size(), 128u);
  std::size_t pos = 0;
  // Walks both lists once. pos only moves forward, so a name that comes too early in the listing
  // runs it off the end. It stays on a match, so a repeat would pass here; the set comparison
  // above catches that.
  for (std::string_view n : names) {
    while (pos < order.size() && order[pos] != n) ++pos;
    ASSERT_LT(pos, order.size()) << n << " is out of order or not in the table";
  }
  std::size_t rows = 0;
  korv::call_registry.for_each([&](const korv::CallEntry& e) {
    ++rows;
    EXPECT_NE(std::find(order.begin(), order.end(), e.name), order.end()) << e.name;
  });
  EXPECT_EQ(rows, names.size());
}
