#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// What a guarded body writes to stderr and leaves in the output.
struct Guarded {
  std::string err;
  std::string out;
};

template <class Body>
Guarded guarded(std::string_view what, std::string out, Body body) {
  testing::internal::CaptureStderr();
  run_chart_command(what, [&] { body(out); });
  return {testing::internal::GetCapturedStderr(), out};
}

TEST(ChartCommand, FailuresBecomeOneDiagnosticLineAndKeepTheOutput) {
  const Guarded reason = guarded("multi-line", "kept", [](std::string& o) {
    o.append("+part");
    throw std::runtime_error("no room");
  });
  EXPECT_EQ(reason.err, "korvanth: multi-line chart failed (no room)\n");
  EXPECT_EQ(reason.out, "kept+part");

  const Guarded bare = guarded("pie", "", [](std::string&) { throw 7; });
  EXPECT_EQ(bare.err, "korvanth: pie chart failed\n");
  EXPECT_EQ(bare.out, "");

  const Guarded fine = guarded("funnel", "", [](std::string& o) { append_page(o, "<page>"); });
  EXPECT_EQ(fine.err, "");
  EXPECT_EQ(fine.out, "<page>");
}

TEST(ChartCommand, PagesJoinWhatTheCallHolds) {
  std::string out;
  append_page(out, "one");
  append_page(out, "two");
  EXPECT_EQ(out, "onetwo");
}

TEST(ChartCommand, TakeMovesAListOutOrGivesNone) {
  std::optional<std::vector<int>> some = std::vector<int>{1, 2};
  std::optional<std::vector<int>> none;
  EXPECT_EQ(take(some), (std::vector<int>{1, 2}));
  EXPECT_TRUE(take(none).empty());
}

}  // namespace
}  // namespace korv::plot
