// The ink of texts drawn in their series' colour: kept where it reads at 3:1,
// else moved toward dark or white by the least step that reads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "services/plot/html/hover/css_value.hpp"

namespace h = korv::plot::html;

namespace {

constexpr std::uint32_t kDark = 0x1a202c, kWhite = 0xffffff;

// The point k/255 of the way from `a` to `b`, each channel rounded.
std::uint32_t along(std::uint32_t a, std::uint32_t b, int k) {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int x = static_cast<int>(a >> shift & 0xff), y = static_cast<int>(b >> shift & 0xff);
    out = out << 8 | static_cast<std::uint32_t>((x * (255 - k) + y * k + 127) / 255);
  }
  return out;
}

double seen_contrast(std::uint32_t behind, std::uint32_t ink, double opacity) {
  return h::contrast_ratio(behind, h::seen_through(ink, opacity, behind));
}

}  // namespace

TEST(HuedInk, KeepsAColourThatReads) {
  struct Case {
    std::uint32_t behind, colour;
    double opacity;
  };
  const Case cases[] = {
      {kWhite, 0xef4444, 1.0},  // a fall's red on white, 3.76:1
      {kWhite, 0x636efa, 1.0},  // the first palette colour, opaque
      {0x111827, 0xfecb52, 1.0},  // a light yellow on a dark page
      {0x111827, 0x00cc96, 0.8},  // a green orbit name at 0.8 on a dark page
  };
  for (const Case& c : cases) {
    EXPECT_GE(seen_contrast(c.behind, c.colour, c.opacity), 3.0);
    EXPECT_EQ(h::hued_ink(c.behind, c.colour, c.opacity), c.colour) << std::hex << c.colour;
  }
}

// A colour that does not read moves along the line toward the fallback of
// text_ink (dark on light grounds, white on dark ones) to its first point
// that reads, drawn at the text's own opacity: the hue stays its series'.
TEST(HuedInk, MovesTheLeastStepTowardDarkOrWhite) {
  struct Case {
    const char* what;
    std::uint32_t behind, colour;
    double opacity;
    std::uint32_t toward;
  };
  const Case cases[] = {
      {"a rise's green on white", kWhite, 0x10b981, 1.0, kDark},
      {"the first palette colour at 0.8 on white", kWhite, 0x636efa, 0.8, kDark},
      {"a yellow word on white", kWhite, 0xfecb52, 1.0, kDark},
      {"a wine zone caption on a dark page", 0x111827, 0x561a32, 1.0, kWhite},
      {"near white on a gold bubble: darker than the gold, past the dip", 0xd3ab4a, 0xfcf8f1, 1.0, kDark},
      {"a green on a blue-grey card", 0x94a3b8, 0x00cc96, 1.0, kDark},
  };
  for (const Case& c : cases) {
    ASSERT_LT(seen_contrast(c.behind, c.colour, c.opacity), 3.0) << c.what;
    const std::uint32_t got = h::hued_ink(c.behind, c.colour, c.opacity);
    EXPECT_GE(seen_contrast(c.behind, got, c.opacity), 3.0) << c.what;
    int k = 1;
    while (k < 255 && along(c.colour, c.toward, k) != got) ++k;
    ASSERT_LT(k, 255) << c.what << ": not on the way to " << std::hex << c.toward;
    for (int j = 0; j < k; ++j) EXPECT_LT(seen_contrast(c.behind, along(c.colour, c.toward, j), c.opacity), 3.0) << c.what << " at " << j;
  }
}

TEST(HuedInk, ATextTooFaintToReadTakesTheFallback) {
  // white or the dark title at a tenth of their strength read on nothing
  EXPECT_EQ(h::hued_ink(kWhite, 0x636efa, 0.1), kDark);
  EXPECT_EQ(h::hued_ink(0x111827, 0x561a32, 0.1), kWhite);
}
