#include <gtest/gtest.h>

#include <cmath>

#include "services/plot/statistical/theme/theme_colour.hpp"

namespace kp = korv::plot;
namespace kt = korv::plot::theme;
using kp::ThemeEffect;

namespace {

double luminance(std::uint32_t c) {
  const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin((c >> 16 & 0xff) / 255.0) + 0.7152 * lin((c >> 8 & 0xff) / 255.0) + 0.0722 * lin((c & 0xff) / 255.0);
}

}  // namespace

// The palette's first blue as each theme draws it inside a flat mark.
TEST(SeenThroughTheme, EachEffectsColourStep) {
  constexpr std::uint32_t blue = 0x636efa;
  const struct {
    ThemeEffect effect;
    kt::MarkKind kind;
    double lum_low, lum_high;  // the luminance the drawn colour lies in
    double alpha_low;
  } cases[] = {
      // the dark theme's matrix turns the blue near white: white counts vanish
      {ThemeEffect::Deluxe, kt::MarkKind::Shape, 0.9, 1.0, 0.99},
      {ThemeEffect::Deluxe, kt::MarkKind::Bar, 0.9, 1.0, 0.99},
      // aurora's bars go grey then blue, its shapes toward pale violet
      {ThemeEffect::Aurora, kt::MarkKind::Bar, 0.0, 0.15, 0.99},
      {ThemeEffect::Aurora, kt::MarkKind::Shape, 0.6, 1.0, 0.99},
      // inferno's lava colours and multiplied grain darken
      {ThemeEffect::Inferno, kt::MarkKind::Bar, 0.0, 0.1, 0.99},
      // glass keeps the colour and lets some page through
      {ThemeEffect::Glass, kt::MarkKind::Bar, 0.15, 0.3, 0.85},
      {ThemeEffect::Glow, kt::MarkKind::Shape, 0.15, 0.3, 0.99},
  };
  for (const auto& c : cases) {
    const kt::SeenColour s = kt::seen_through_theme(c.effect, c.kind, blue);
    const double l = luminance(s.rgb);
    EXPECT_GE(l, c.lum_low) << static_cast<int>(c.effect) << " " << std::hex << s.rgb;
    EXPECT_LE(l, c.lum_high) << static_cast<int>(c.effect) << " " << std::hex << s.rgb;
    EXPECT_GE(s.alpha, c.alpha_low) << static_cast<int>(c.effect);
    EXPECT_LE(s.alpha, 1.0);
  }
  const kt::SeenColour none = kt::seen_through_theme(ThemeEffect::None, kt::MarkKind::Bar, blue);
  EXPECT_EQ(none.rgb, blue);
  EXPECT_EQ(none.alpha, 1.0);
}

// A mark the theme's rules do not select (a track, a bulb, a masked overlay)
// keeps its colour and opacity under every effect; a data mark's fill opacity
// goes into the filter with its colour, so an untouched mark keeps it too.
TEST(SeenThroughTheme, PlainMarksAndOpacityPassAsDrawn) {
  constexpr std::uint32_t blue = 0x636efa;
  for (int e = 0; e <= 9; ++e) {
    const auto effect = static_cast<ThemeEffect>(e);
    for (const double alpha : {1.0, 0.55, 0.14}) {
      const kt::SeenColour plain = kt::seen_through_theme(effect, kt::MarkKind::Plain, blue, alpha);
      EXPECT_EQ(plain.rgb, blue) << e << " " << alpha;
      EXPECT_EQ(plain.alpha, alpha) << e << " " << alpha;
    }
  }
  const kt::SeenColour none = kt::seen_through_theme(ThemeEffect::None, kt::MarkKind::Shape, blue, 0.75);
  EXPECT_EQ(none.rgb, blue);
  EXPECT_EQ(none.alpha, 0.75);
  // through a filter, a translucent mark stays translucent
  for (int e = 1; e <= 9; ++e)
    for (const kt::MarkKind kind : {kt::MarkKind::Shape, kt::MarkKind::Bar}) {
      const kt::SeenColour s = kt::seen_through_theme(static_cast<ThemeEffect>(e), kind, blue, 0.4);
      EXPECT_LT(s.alpha, 0.99) << e;
      EXPECT_GT(s.alpha, 0.0) << e;
    }
}
