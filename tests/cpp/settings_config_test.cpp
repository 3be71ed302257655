// What theme(), config() and the resets write into the calling thread's chart
// defaults and the process-wide configuration.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/plot/settings/global_config.hpp"
#include "platform/errors.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace st = korv::settings;
namespace pl = korv::plot;

namespace {

// Both resets are needed: reset_config leaves the thread's background, palette and gridlines
// alone, and reset_theme clears those. Without this, values from an earlier test on the same
// thread would show up in the next one.
void fresh() {
  st::reset_config();
  st::reset_theme();
}

}  // namespace

TEST(ThemeSettings, PresetReachesThreadAndGlobal) {
  fresh();
  st::apply_theme("scientific");
  EXPECT_EQ(pl::thread_background(), std::optional<std::string>("#fafafa"));
  EXPECT_EQ(st::global_config().background.get(), std::optional<std::string>("#fafafa"));
  ASSERT_EQ(pl::thread_palette().size(), 10u);
  EXPECT_EQ(pl::thread_palette()[0], 0x1f77b4u);
  EXPECT_TRUE(pl::thread_gridlines());

  // A preset without a background must erase the previous one, in the thread and globally. Keeping
  // #fafafa from the preset before would be wrong.
  st::apply_theme("minimal");  // no background, no gridlines
  EXPECT_FALSE(pl::thread_background());
  EXPECT_FALSE(st::global_config().background.get());
  EXPECT_FALSE(pl::thread_gridlines());
  EXPECT_EQ(pl::thread_palette()[9], 0x6b7280u);

  // Preset names are case-sensitive. The refusal must come before anything is written, which is
  // why the first colour of minimal is still there afterwards.
  EXPECT_THROW(st::apply_theme("Dark"), korv::ValueError);
  EXPECT_EQ(pl::thread_palette()[0], 0x374151u);  // unchanged by the refusal

  // Another thread keeps its own defaults; the global background is shared.
  st::apply_theme("dark");
  // Both start with values the checks below would reject, so the test passes only if the other
  // thread really overwrote them. The join makes those writes visible before they are read.
  std::optional<std::string> other_bg = std::string("unset?");
  std::size_t other_palette = 99;
  std::thread([&] {
    other_bg = pl::thread_background();
    other_palette = pl::thread_palette().size();
  }).join();
  EXPECT_FALSE(other_bg);
  EXPECT_EQ(other_palette, 0u);
  EXPECT_EQ(st::global_config().background.get(), std::optional<std::string>("#0f172a"));

  st::reset_theme();
  EXPECT_FALSE(pl::thread_background());
  EXPECT_TRUE(pl::thread_palette().empty());
  EXPECT_FALSE(pl::thread_gridlines());
}

TEST(ConfigSettings, ShadowAndWatermarkRules) {
  fresh();
  // An opacity alone creates no watermark, since there is no text to show.
  st::ConfigUpdate only_opacity;
  only_opacity.watermark_opacity = 0.5;
  st::apply_config(only_opacity);
  EXPECT_FALSE(pl::thread_watermark());

  // The 0.5 from the earlier update is not remembered: a text without an opacity gets 0.08.
  st::ConfigUpdate mark;
  mark.watermark_text = "draft";
  st::apply_config(mark);
  ASSERT_TRUE(pl::thread_watermark());
  EXPECT_EQ(pl::thread_watermark()->text, "draft");
  EXPECT_EQ(pl::thread_watermark()->opacity, 0.08);

  // One shadow field is enough to create a shadow; the blur not given here becomes 24.
  st::ConfigUpdate colour;
  colour.shadow_color = "#000";
  st::apply_config(colour);
  ASSERT_TRUE(pl::thread_shadow());
  EXPECT_EQ(pl::thread_shadow()->blur, 24);
  EXPECT_EQ(pl::thread_shadow()->color, std::optional<std::string>("#000"));

  st::ConfigUpdate blur;  // the whole shadow is replaced: the colour goes
  blur.shadow_blur = 5;
  st::apply_config(blur);
  EXPECT_EQ(pl::thread_shadow()->blur, 5);
  EXPECT_FALSE(pl::thread_shadow()->color);
}

TEST(ConfigSettings, ResetConfigKeepsThemeDefaults) {
  fresh();
  st::ConfigUpdate u;
  u.background = "#1a1a2e";
  u.palette = std::vector<std::uint32_t>{1, 2};
  u.gridlines = true;
  u.despine = true;
  u.shadow_blur = 3;
  u.watermark_text = "w";
  u.animation_duration = 10;
  // Zero is a real angle, so unset needs a marker of its own. A reader that took 0 for unset would
  // lose this setting.
  u.text_angle = 0;
  u.opacity = 0.5;
  st::apply_config(u);
  EXPECT_TRUE(pl::thread_despine());
  EXPECT_EQ(st::global_config().text_angle.load(), 0);

  st::reset_config();
  // The reset splits the background: the global copy goes here, while the thread's copy is still
  // expected below.
  EXPECT_FALSE(st::global_config().background.get());
  EXPECT_FALSE(st::global_config().opacity.get());
  // The duration has no unset state in this check; it returns to 300.
  EXPECT_EQ(st::global_config().animation_duration.load(), 300);
  EXPECT_EQ(st::global_config().text_angle.load(), st::TEXT_ANGLE_UNSET);
  EXPECT_FALSE(pl::thread_despine());
  EXPECT_FALSE(pl::thread_shadow());
  EXPECT_FALSE(pl::thread_watermark());
  // The thread's background, palette and gridlines stay for later charts.
  EXPECT_EQ(pl::thread_background(), std::optional<std::string>("#1a1a2e"));
  EXPECT_EQ(pl::thread_palette(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(pl::thread_gridlines());

  // An empty palette differs from an absent one: absent leaves the thread's palette as it is,
  // empty replaces it with no colours. The {1, 2} that survived the reset is therefore cleared.
  st::ConfigUpdate empty_palette;
  empty_palette.palette = std::vector<std::uint32_t>{};
  st::apply_config(empty_palette);
  EXPECT_TRUE(pl::thread_palette().empty());
  fresh();
}

// Every preset as theme() leaves it on the calling thread and in the global
// background, colour by colour.
TEST(ThemeSettings, EveryPresetExactly) {
  // The expected state after one preset. An empty background means that the preset clears the
  // background, not that the check is skipped.
  struct Row {
    const char* name;
    std::vector<std::uint32_t> palette;
    std::optional<std::string> background;
    bool gridlines;
  };
  const std::vector<Row> rows = {
      {"dark",
       {0x818cf8, 0xfb7185, 0x34d399, 0xfbbf24, 0xa78bfa, 0x22d3ee, 0xf472b6, 0xa3e635, 0xf87171, 0x2dd4bf},
       "#0f172a", true},
      {"light",
       {0x636efa, 0xef553b, 0x00cc96, 0xab63fa, 0xffa15a, 0x19d3f3, 0xff6692, 0xb6e880, 0xff97ff, 0xfecb52},
       std::nullopt, false},
      {"scientific",
       {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf},
       "#fafafa", true},
      {"apple",
       {0x0a84ff, 0x30d158, 0xff453a, 0xffd60a, 0xbf5af2, 0x64d2ff, 0xff9f0a, 0xff375f, 0xac8e68, 0x63e6e2},
       "#000000", false},
      {"notion",
       {0x529cca, 0xd08b65, 0x6c9b7d, 0xcb7c7a, 0x9a6dd7, 0x868686, 0xccaa55, 0x75b5aa, 0xd477a8, 0x507aa6},
       "#191919", false},
      {"minimal",
       {0x374151, 0x6b7280, 0x9ca3af, 0xd1d5db, 0x111827, 0x4b5563, 0x1f2937, 0xe5e7eb, 0x030712, 0x6b7280},
       std::nullopt, false},
      {"neon",
       {0x00ff87, 0xff006e, 0x00b4d8, 0xffbe0b, 0xe500a4, 0x8338ec, 0x3a86ff, 0xfb5607, 0xff006e, 0x06d6a0},
       "#0a0a0a", false},
  };
  // This has to stop the test, because the loop indexes both tables with the same i and would run
  // past the end of a shorter preset table.
  ASSERT_EQ(st::THEME_PRESETS.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // Puts the preset's name into each failure message from this round, since the checks below are
    // the same for every row.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(st::THEME_PRESETS[i].name, r.name);  // table order is the _themes() order
    fresh();
    // Only the global background is seeded. For light and minimal the expected value is empty, so
    // this colour would be left over if apply_theme merely skipped a missing background.
    st::set_global_background("#123456");  // a preset without background clears it
    st::apply_theme(r.name);
    EXPECT_EQ(pl::thread_palette(), r.palette);
    EXPECT_EQ(pl::thread_background(), r.background);
    EXPECT_EQ(st::global_config().background.get(), r.background);
    EXPECT_EQ(pl::thread_gridlines(), r.gridlines);
  }
  // Leaves no preset behind for tests that run later on this thread.
  fresh();
}
