#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

#include <vector>

#include "platform/alloc/alloc.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/registry/call_registry.hpp"
#include "lent_room.hpp"


TEST(PageBuffer, TheFinishedPagesMemoryServesTheNextPage) {
  std::thread([] {
    std::string page = korv::alloc::take_page_buffer(1000);
    EXPECT_TRUE(page.empty());
    EXPECT_GE(page.capacity(), 1000u);
    page.assign(200000, 'x');
    const char* mem = page.data();
    korv::alloc::give_back_page_buffer(std::move(page));
    std::string next = korv::alloc::take_page_buffer(10);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(next.data(), mem);
    // A smaller buffer does not push out a larger one.
    korv::alloc::give_back_page_buffer(std::move(next));
    korv::alloc::give_back_page_buffer(std::string(100, 'y'));
    EXPECT_EQ(korv::alloc::take_page_buffer(0).data(), mem);
    // A buffer past the cap is let go, and a reserve past it is capped.
    std::string huge;
    huge.reserve(korv::alloc::kKeptPageBuffer + 1);
    korv::alloc::give_back_page_buffer(std::move(huge));
    EXPECT_LT(korv::alloc::take_page_buffer(0).capacity(), korv::alloc::kKeptPageBuffer);
    EXPECT_LE(korv::alloc::take_page_buffer(korv::alloc::kKeptPageBuffer * 4).capacity(), korv::alloc::kKeptPageBuffer + 64);
  }).join();
}

TEST(PageBuffer, ALargePageIsWrittenInLentRoomThatIsNeverFreedByTheAllocator) {
  std::thread([] {
    korv_test::TestLender lender;
    {
      const korv::alloc::LendingScope scope(lender.as_lender());
      // Small pages keep to the thread's own buffer.
      EXPECT_EQ(korv::alloc::take_page_buffer(1000).capacity() >= 1000u, true);
      EXPECT_EQ(lender.lent, 0);
      std::string page = korv::alloc::take_page_buffer(korv::alloc::kLentPage);
      ASSERT_EQ(lender.lent, 1);
      EXPECT_EQ(page.data(), lender.room.data());
      EXPECT_TRUE(page.empty());
      EXPECT_GE(page.capacity(), korv::alloc::kLentPage);
      EXPECT_TRUE(korv::alloc::on_loan(page.data()));
      page.assign(korv::alloc::kLentPage, 'p');
      // Lent room is not kept as the thread's buffer.
      const char* room = page.data();
      korv::alloc::give_back_page_buffer(std::move(page));
      EXPECT_EQ(page.data(), room);
      // Releasing the string hands the room back: the allocator must not free it.
      std::string().swap(page);
      EXPECT_FALSE(korv::alloc::on_loan(room));
      EXPECT_EQ(lender.room[korv::alloc::kLentPage - 1], 'p');
      // One loan per lender.
      std::string second = korv::alloc::take_page_buffer(korv::alloc::kLentPage);
      EXPECT_EQ(lender.lent, 1);
      EXPECT_NE(second.data(), lender.room.data());
    }
    // Without a lender a large page takes room of its own.
    std::string own = korv::alloc::take_page_buffer(korv::alloc::kLentPage);
    EXPECT_EQ(lender.lent, 1);
    EXPECT_FALSE(korv::alloc::on_loan(own.data()));
  }).join();
}

TEST(PageBuffer, AGrownPageMovesIntoLentRoomWithItsText) {
  std::thread([] {
    korv_test::TestLender lender;
    const korv::alloc::LendingScope scope(lender.as_lender());
    std::string page = "<head>";
    korv::alloc::reserve_page(page, 100);  // small: the string's own growth
    EXPECT_EQ(lender.lent, 0);
    korv::alloc::reserve_page(page, 3 * korv::alloc::kLentPage);
    ASSERT_EQ(lender.lent, 1);
    EXPECT_EQ(page, "<head>");
    EXPECT_EQ(page.data(), lender.room.data());
    // Outgrowing the room leaves it: the text moves on, the room goes back.
    page.append(3 * korv::alloc::kLentPage, 'c');
    EXPECT_NE(page.data(), lender.room.data());
    EXPECT_FALSE(korv::alloc::on_loan(lender.room.data()));
    EXPECT_EQ(page.substr(0, 7), "<head>c");
  }).join();
}

namespace {

// {"labels":["L0",..],"values":[..]} with n items, decreasing values, and
// the variant when one is named; `pad` bytes more in every label, and the
// options `extra` holds.
std::string labelled_values(std::size_t n, std::string_view variant = {}, std::size_t pad = 0,
                            std::string_view extra = {}) {
  std::string j = "{\"title\":\"t\",";
  if (!variant.empty()) j.append("\"variant\":\"").append(variant).append("\",");
  j.append(extra);
  j += "\"labels\":[";
  for (std::size_t i = 0; i < n; ++i) j += (i ? ",\"L" : "\"L") + std::to_string(i) + std::string(pad, 'x') + "\"";
  j += "],\"values\":[";
  for (std::size_t i = 0; i < n; ++i) j += (i ? "," : "") + std::to_string(n - i);
  return j + "]}";
}

}  // namespace

TEST(PageBuffer, LargeChartPagesAreWrittenInTheLentRoomAndNeverMoved) {
  // Pages that used to be drawn as an SVG and then copied into a page.
  // A pie holds as many slices as its rim has pixels, and a funnel as many
  // stages as its plot has rows: the pie's labels are long, the funnel tall
  // (14 px a stage, so that every stage keeps its texts).
  const struct {
    const char* call;
    std::size_t items;
    const char* variant;
    std::size_t pad = 0;
    const char* extra = "";
  } cases[] = {{"build_pie", 300, "", 40000},  {"build_funnel", 30000, "", 0, "\"height\":430000,"},
               {"build_waterfall", 45000, ""},    {"build_treemap", 60000, ""},
               {"build_lollipop_chart", 40000, "basic"}, {"build_lollipop_chart", 30000, "cleveland"},
               {"build_lollipop_chart", 40000, "circular"}, {"build_lollipop_chart", 40000, "trend"},
               {"build_bar", 50000, "circular"}, {"build_waterfall", 100000, "delta"},
               {"build_treemap", 100000, "nested"}, {"build_treemap", 60000, "mono"}};
  for (const auto& c : cases)
    korv_test::expect_drawn_in_lent_room(c.call, labelled_values(c.items, c.variant, c.pad, c.extra),
                                         std::string(c.call) + ' ' + c.variant);
}
