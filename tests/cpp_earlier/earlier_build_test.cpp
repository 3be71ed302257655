// What the earlier build's file says of itself where Python cannot look: its
// API reference tree, and the C interface on poisoned locks (same results as
// the current build, no warning lines). Linked with the earlier edition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "korvanth/korvanth.h"
#include "services/docs/api_reference.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "services/registry/build_facts.hpp"
#include "viewer/chart/ui_state.hpp"

namespace {

template <class T>
void poison(korv::sync::PoisonMutex<T>& m) {
  try {
    auto g = m.lock_ignoring_poison();
    throw std::runtime_error("fault under the lock");
  } catch (const std::runtime_error&) {
  }
}

#define IN_CHILD(body, stderr_pattern)                    \
  EXPECT_EXIT(                                            \
      {                                                   \
        body;                                             \
        std::exit(::testing::Test::HasFailure() ? 1 : 0); \
      },                                                  \
      ::testing::ExitedWithCode(0), stderr_pattern)

}  // namespace

TEST(EarlierBuild, IsTheEarlierBuild) {
  EXPECT_EQ(korv::build::this_build(), korv::build::Build::earlier);
  EXPECT_EQ(korv::build::version(), "2.7.25");
}

TEST(EarlierBuild, ApiReferenceTreeCarriesItsVersion) {
  const auto tree = korv::docs::build_api_reference();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->name, "Korvanth");
  EXPECT_EQ(tree->version, "2.7.25");
  EXPECT_EQ(tree->modules.size(), 5u);
}

TEST(EarlierBuild, PoisonedChartTypeRegistryFailsWithoutAWord) {
  IN_CHILD(
      {
        auto& r = korv::plot::chart_registries();
        korv::plot::init_group_loaders(r);
        korv::plot::load_group(r, "default");
        poison(r.chart_types);
        EXPECT_FALSE(korv_register_chart_type(5, "mine", 1));
        EXPECT_FALSE(korv_register_chart_type(6, "again", 1));
        EXPECT_FALSE(korv_get_chart_type(2));
        EXPECT_EQ(korv_list_chart_types(), 0u);
      },
      "^$");
}

TEST(EarlierBuild, PoisonedUiStateGivesInitialValuesWithoutAWord) {
  IN_CHILD(
      {
        korv_set_current_chart_kind(7);
        poison(korv::viewer::viewer_ui_state());
        EXPECT_EQ(korv_get_current_chart_kind(), 1);
        korv_set_current_chart_kind(9);
        EXPECT_EQ(korv_get_current_chart_kind(), 1);
        korv_set_chart_sort(1);
        EXPECT_EQ(korv_get_chart_sort(), 1u);
      },
      "^$");
}
