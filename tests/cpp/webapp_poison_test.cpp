// A state lock left poisoned by a fault: App methods skip with their line on
// every call and change nothing; the server's holders warn once per process.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "webapp/state_gate.hpp"

using namespace korv;

TEST(WebappPoisonedLock, MethodsSkipWithTheirLineOnEveryCall) {
  sync::PoisonMutex<int> state(0);
  webapp::with_state(state, "button", [](int& v) { ++v; });
  try {
    webapp::with_state(state, "chart", [](int& v) {
      ++v;
      throw std::runtime_error("fault while holding the state lock");
    });
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(state.is_poisoned());
  for (const char* m : {"page", "button", "push", "button"}) {
    testing::internal::CaptureStderr();
    webapp::with_state(state, m, [](int& v) { v = 100; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("korvanth webapp: App.") + m + " skipped, state lock poisoned\n");
  }
  EXPECT_EQ(*state.lock_ignoring_poison(), 2);
}

TEST(WebappPoisonedLock, ServerHoldersShareOneWarning) {
  testing::internal::CaptureStderr();
  for (const char* op : {"page_html", "on_event", "tick_timer", "open_session"}) webapp::warn_poisoned_once(op);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvanth: webapp AppState mutex poisoned in page_html -- page renders and event callbacks will "
            "silently stop updating from here on; this warning prints once\n");
}
