// The C interface with poisoned locks and with a fault inside an export.
// Each case runs in a child process of its own, the program started afresh:
// poisoning is for the life of the process, and a warning prints once in it.
// The earlier build's test program runs these too: the same results, and no
// warning lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "korvanth/korvanth.h"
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

#define IN_CHILD(body, stderr_pattern)                \
  GTEST_FLAG_SET(death_test_style, "threadsafe");     \
  EXPECT_EXIT(                                        \
      {                                               \
        body;                                         \
        std::exit(::testing::Test::HasFailure() ? 1 : 0); \
      },                                              \
      ::testing::ExitedWithCode(0), stderr_pattern)

// The warning a build prints, as the whole of standard error.
std::string warned(const char* line) { return korv::build::prints_lock_warnings() ? line : "^$"; }

}  // namespace

TEST(CInterfacePoison, ChartTypeRegistryReportsNoSuccess) {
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
        const char* labels[] = {"a"};
        const double values[] = {1};
        // No mark writer can be had: no chart, rather than an empty frame.
        EXPECT_EQ(korv_create_fast_chart(2, "t", labels, values, 1), nullptr);
      },
      warned("^korvanth: chart registry lock poisoned in ChartTypeBuilder::build -- chart type lookups/registration "
             "will silently fail from here on; this warning prints once\n$"));
}

TEST(CInterfacePoison, GroupRegistriesFailSilently) {
  IN_CHILD(
      {
        auto& r = korv::plot::chart_registries();
        poison(r.chart_groups);
        poison(r.plot3d_groups);
        const std::uint8_t keys[] = {1};
        EXPECT_FALSE(korv_register_chart_group("g", keys, 1));
        EXPECT_FALSE(korv_register_plot_3d_group("g", keys, 1));
        std::int32_t n = 5;
        EXPECT_EQ(korv_list_chart_groups(&n), nullptr);
        EXPECT_EQ(n, 0);
        n = 5;
        EXPECT_EQ(korv_get_plot_3d_group_types("g", &n), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(korv_get_current_chart_group(), nullptr);
        EXPECT_EQ(korv_get_current_plot_3d_group(), nullptr);
        EXPECT_FALSE(korv_set_current_chart_group("default"));
      },
      "^$");
}

TEST(CInterfacePoison, UiStateGivesInitialValuesAndWarnsOnce) {
  IN_CHILD(
      {
        korv_set_current_chart_kind(7);
        poison(korv::viewer::viewer_ui_state());
        EXPECT_EQ(korv_get_current_chart_kind(), 1);
        korv_set_current_chart_kind(9);
        EXPECT_EQ(korv_get_current_chart_kind(), 1);
        // The other values keep working.
        korv_set_chart_sort(1);
        EXPECT_EQ(korv_get_chart_sort(), 1u);
      },
      warned("^korvanth viewer: a UI-state mutex is poisoned -- some chart toggles will silently stop "
             "updating/return defaults from here on; this warning prints once\n$"));
}

TEST(CInterfacePoison, FaultInsideAnExportGivesTheFailureValue) {
  void* h = korv_fast_export_create(1, 1, "t");
  const char* labels[] = {"a"};
  const double values[] = {1};
  // A count no vector can hold: the copy throws inside the export, which
  // says so once and answers NULL; the handle still builds.
  testing::internal::CaptureStderr();
  EXPECT_EQ(korv_fast_build_html(h, labels, values, SIZE_MAX / 2), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("korvanth: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  char* page = korv_fast_build_html(h, labels, values, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(std::string(page).find("<rect x=\"0\""), std::string::npos);
  korv_free_html(page);
  korv_fast_export_destroy(h);
}
