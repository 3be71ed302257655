/*
 * Checks how chart options turn into hover slots, a colour palette and an orientation flag. The
 * hover tests go through slots_of, which puts JSON text into otherwise default options and runs
 * the parser on them. The palette depends on per-thread state, so its test runs in threads of its
 * own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"

using namespace korv::plot;

namespace {

std::vector<HoverSlot> slots_of(const char* hover_json) {
  ChartOptions o;
  o.hover_json = hover_json;
  return parse_hover_slots(o);
}

}  // namespace

TEST(HoverSlots, NothingFromUnusableText) {
  for (const char* t : {"[]", "{}", "", "not json", "[NaN]", "[1] x", "\"[]\""}) EXPECT_TRUE(slots_of(t).empty()) << t;
  EXPECT_TRUE(parse_hover_slots(ChartOptions{}).empty());
}

TEST(HoverSlots, OneSlotPerElement) {
  // A non-object element such as 5 still gives a slot, so slots keep the positions of their
  // elements. For a repeated key the last value wins, and a number in a text field such as image
  // leaves it unset.
  auto s = slots_of(R"([5, {}, {"title":"a"}, {"title":1,"title":"last","image":3,"video":"v.mp4","html":"<b>","x":1}])");
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].title, "");
  EXPECT_TRUE(s[0].kv.empty());
  EXPECT_FALSE(s[0].image);
  EXPECT_EQ(s[1].title, "");
  EXPECT_EQ(s[2].title, "a");
  EXPECT_EQ(s[3].title, "last");
  EXPECT_FALSE(s[3].image);
  EXPECT_EQ(s[3].video, "v.mp4");
  EXPECT_EQ(s[3].html, "<b>");

  s = slots_of(R"([{"image":""}])");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].image, "");
}

TEST(HoverSlots, KeyValueRows) {
  using KV = std::vector<std::pair<std::string, std::string>>;
  // Six entries give five rows: a missing second member becomes "", a third is ignored, and of
  // "x", [] and [1,2] one is dropped while two become blank pairs.
  auto s = slots_of(R"([{"kv":[["a","b"],["c"],"x",[],[1,2],["d","e","f"]]}, {"kv":{"a":"b"}}])");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kv, (KV{{"a", "b"}, {"c", ""}, {"", ""}, {"", ""}, {"d", "e"}}));
  EXPECT_TRUE(s[1].kv.empty());
}

TEST(Palette, OwnPaletteElseThreadPalette) {
  std::thread([] {
    ChartOptions o;
    EXPECT_TRUE(resolve_palette(o).empty());  // a new thread has none
    set_thread_palette({0x111111, 0x222222});
    EXPECT_EQ(resolve_palette(o), (std::vector<std::uint32_t>{0x111111, 0x222222}));
    // An empty palette counts as none, so the thread's colours still apply.
    o.palette = std::vector<std::uint32_t>{};
    EXPECT_EQ(resolve_palette(o), (std::vector<std::uint32_t>{0x111111, 0x222222}));
    o.palette = std::vector<std::uint32_t>{0xabcdef};
    EXPECT_EQ(resolve_palette(o), std::vector<std::uint32_t>{0xabcdef});
    std::thread([&o] {
      ChartOptions none;
      EXPECT_TRUE(resolve_palette(none).empty());  // other threads' palettes are not seen
    }).join();
  }).join();
}

TEST(Orientation, HorizontalWords) {
  struct Case {
    const char* text;
    bool want;
  };
  // Case is ignored but the whole text must match, so a space on either side gives false.
  const Case cases[] = {{"Horizontal", true}, {"HBAR", true}, {"h", true},     {"barh", true},
                        {"hBox", true},       {"horiz", true}, {"ROTATED", true}, {" h", false},
                        {"vertical", false},  {"horizontally", false}, {"", false}, {"h ", false}};
  for (const Case& c : cases) {
    ChartOptions o;
    o.orientation = c.text;
    EXPECT_EQ(o.is_horizontal(), c.want) << c.text;
  }
  EXPECT_FALSE(ChartOptions{}.is_horizontal());
}
