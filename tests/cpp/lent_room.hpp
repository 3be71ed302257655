#pragma once
// The lender the Python hand-over stands for in the engine's tests, and the
// check that a large page is written in the room it lends.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/alloc/page_buffer.hpp"
#include "services/registry/call_registry.hpp"

namespace korv_test {

// Lends one block of its own, as the Python hand-over lends a str's room.
struct TestLender {
  std::vector<char> room;
  int lent = 0;
  static void* lend(void* self, std::size_t bytes) {
    auto* l = static_cast<TestLender*>(self);
    ++l->lent;
    l->room.assign(bytes, '\0');
    return l->room.data();
  }
  korv::alloc::PageLender as_lender() { return {&TestLender::lend, this}; }
};

// Draws the call on a thread of its own (whose page buffer is fresh) with a
// lender set: the page must be large enough to borrow, borrow once, never
// leave the lent room, and be whole; with a background, hold it.
inline void expect_drawn_in_lent_room(const char* call, const std::string& payload, const std::string& what,
                                      std::string_view background = {}) {
  std::thread([&] {
    const korv::CallEntry* e = korv::find_call(call);
    ASSERT_NE(e, nullptr) << what;
    TestLender lender;
    std::string out;
    {
      const korv::alloc::LendingScope scope(lender.as_lender());
      e->handler(payload, out);
    }
    ASSERT_GE(out.size(), korv::alloc::kLentPage) << what;
    EXPECT_EQ(lender.lent, 1) << what;
    EXPECT_EQ(out.data(), lender.room.data()) << what << ": the page left the lent room";
    EXPECT_NE(out.find("</html>"), std::string::npos) << what;
    if (!background.empty()) {
      EXPECT_NE(out.find(background), std::string::npos) << what;
    }
  }).join();
}

}  // namespace korv_test
