#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/alloc/alloc.hpp"
#include "platform/alloc/shortage.hpp"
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

// Under a call door a shortage is noted for the door to raise, not said on
// a line of its own; other failures, and shortages outside any door, are.
TEST(ChartCommand, AShortageUnderADoorIsNotedForItNotSaid) {
  const auto out_of_memory = [](std::string& o) {
    o.append("part");
    throw alloc::OutOfMemory();
  };
  {
    const alloc::ShortageScope door;
    const Guarded g = guarded("scatter", "", out_of_memory);
    EXPECT_EQ(g.err, "");
    ASSERT_TRUE(door.ran_out());
    EXPECT_EQ(door.message("scatter"), "korvanth: scatter chart failed (memory ran out)");
    // a second failure of the same call does not replace the first
    guarded("inner", "", out_of_memory);
    EXPECT_EQ(door.message("scatter"), "korvanth: scatter chart failed (memory ran out)");
    {
      // a door inside the call keeps the outer one's note
      const alloc::ShortageScope inner;
      EXPECT_FALSE(inner.ran_out());
      EXPECT_TRUE(alloc::shortage_noted());
    }
    EXPECT_TRUE(alloc::shortage_noted());
  }
  EXPECT_FALSE(alloc::shortage_noted());
  {
    const alloc::ShortageScope door;
    const Guarded other = guarded("pie", "", [](std::string&) { throw std::runtime_error("no room"); });
    EXPECT_EQ(other.err, "korvanth: pie chart failed (no room)\n");
    EXPECT_FALSE(door.ran_out());
    // a size past any allocation is a shortage too; a door's own name
    // stands where the note names none
    try {
      throw std::length_error("vector");
    } catch (...) {
      EXPECT_TRUE(alloc::handling_shortage());
      EXPECT_TRUE(alloc::note_shortage({}, "memory ran out while the input was read"));
    }
    EXPECT_EQ(door.message("bar"), "korvanth: bar failed (memory ran out while the input was read)");
  }
  EXPECT_FALSE(alloc::handling_shortage());
  const Guarded outside = guarded("scatter", "", out_of_memory);
  EXPECT_EQ(outside.err, "korvanth: scatter chart failed (memory ran out)\n");
}

// The message is written into fixed room: an empty piece (no bytes at all,
// a null data()) copies nothing, and a long one is cut to its share.
TEST(ChartCommand, AShortageMessageTakesEmptyAndLongPieces) {
  const std::string subject(300, 's'), reason(500, 'r');
  const struct {
    std::string_view subject, reason;
    std::string want;
  } rows[] = {
      {{}, {}, "korvanth:  failed ()"},
      {{}, "memory ran out", "korvanth:  failed (memory ran out)"},
      {"scatter chart", {}, "korvanth: scatter chart failed ()"},
      {subject, reason, "korvanth: " + std::string(128, 's') + " failed (" + std::string(192, 'r') + ")"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(alloc::shortage_message(row.subject, row.reason), row.want)
        << row.subject.size() << " " << row.reason.size();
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
