// What theme(), config() and the resets write into the calling thread's chart
// defaults and the process-wide configuration.
#include <gtest/gtest.h>

#include <thread>

#include "bindings/settings/global_config.hpp"
#include "platform/errors.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace st = korv::settings;
namespace pl = korv::plot;

namespace {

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

  st::apply_theme("minimal");  // no background, no gridlines
  EXPECT_FALSE(pl::thread_background());
  EXPECT_FALSE(st::global_config().background.get());
  EXPECT_FALSE(pl::thread_gridlines());
  EXPECT_EQ(pl::thread_palette()[9], 0x6b7280u);

  EXPECT_THROW(st::apply_theme("Dark"), korv::ValueError);
  EXPECT_EQ(pl::thread_palette()[0], 0x374151u);  // unchanged by the refusal

  // Another thread keeps its own defaults; the global background is shared.
  st::apply_theme("dark");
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
  st::ConfigUpdate only_opacity;
  only_opacity.watermark_opacity = 0.5;
  st::apply_config(only_opacity);
  EXPECT_FALSE(pl::thread_watermark());

  st::ConfigUpdate mark;
  mark.watermark_text = "draft";
  st::apply_config(mark);
  ASSERT_TRUE(pl::thread_watermark());
  EXPECT_EQ(pl::thread_watermark()->text, "draft");
  EXPECT_EQ(pl::thread_watermark()->opacity, 0.08);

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
  u.text_angle = 0;
  u.opacity = 0.5;
  st::apply_config(u);
  EXPECT_TRUE(pl::thread_despine());
  EXPECT_EQ(st::global_config().text_angle.load(), 0);

  st::reset_config();
  EXPECT_FALSE(st::global_config().background.get());
  EXPECT_FALSE(st::global_config().opacity.get());
  EXPECT_EQ(st::global_config().animation_duration.load(), 300);
  EXPECT_EQ(st::global_config().text_angle.load(), st::TEXT_ANGLE_UNSET);
  EXPECT_FALSE(pl::thread_despine());
  EXPECT_FALSE(pl::thread_shadow());
  EXPECT_FALSE(pl::thread_watermark());
  // The thread's background, palette and gridlines stay for later charts.
  EXPECT_EQ(pl::thread_background(), std::optional<std::string>("#1a1a2e"));
  EXPECT_EQ(pl::thread_palette(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(pl::thread_gridlines());

  st::ConfigUpdate empty_palette;
  empty_palette.palette = std::vector<std::uint32_t>{};
  st::apply_config(empty_palette);
  EXPECT_TRUE(pl::thread_palette().empty());
  fresh();
}
