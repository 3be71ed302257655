#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "services/plot/html/page_buffer.hpp"

namespace h = korv::plot::html;

TEST(PageBuffer, TheFinishedPagesMemoryServesTheNextPage) {
  std::thread([] {
    std::string page = h::take_page_buffer(1000);
    EXPECT_TRUE(page.empty());
    EXPECT_GE(page.capacity(), 1000u);
    page.assign(200000, 'x');
    const char* mem = page.data();
    h::give_back_page_buffer(std::move(page));
    std::string next = h::take_page_buffer(10);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(next.data(), mem);
    // A smaller buffer does not push out a larger one.
    h::give_back_page_buffer(std::move(next));
    h::give_back_page_buffer(std::string(100, 'y'));
    EXPECT_EQ(h::take_page_buffer(0).data(), mem);
    // A buffer past the cap is let go, and a reserve past it is capped.
    std::string huge;
    huge.reserve(h::kKeptPageBuffer + 1);
    h::give_back_page_buffer(std::move(huge));
    EXPECT_LT(h::take_page_buffer(0).capacity(), h::kKeptPageBuffer);
    EXPECT_LE(h::take_page_buffer(h::kKeptPageBuffer * 4).capacity(), h::kKeptPageBuffer + 64);
  }).join();
}
