/*
 * Turns a scale name and a fraction into one packed colour. sample_colormap lowers the name's
 * case, clamps the fraction, looks up the stops and blends the two nearest. All tables are
 * compile-time constants, so nothing is initialised at run time and the spans handed out stay
 * valid for the whole program.
 */
#include "services/plot/statistical/heatmap/colour_scales.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace korv::plot {
namespace {

constexpr std::array<std::uint32_t, 5> kViridis{0x440154, 0x3b528b, 0x21908c, 0x5dc863, 0xfde725};
constexpr std::array<std::uint32_t, 6> kPlasma{0x0d0887, 0x6a00a8, 0xb12a90, 0xe16462, 0xfca636, 0xf0f921};
constexpr std::array<std::uint32_t, 6> kInferno{0x000004, 0x420a68, 0x932667, 0xdd513a, 0xfca50a, 0xfcffa4};
constexpr std::array<std::uint32_t, 6> kMagma{0x000004, 0x3b0f70, 0x8c2981, 0xde4968, 0xfe9f6d, 0xfcfdbf};
constexpr std::array<std::uint32_t, 6> kCividis{0x00224e, 0x35446b, 0x666970, 0x958f78, 0xcab969, 0xfee838};
constexpr std::array<std::uint32_t, 14> kTurbo{0x30123b, 0x4145ab, 0x4675ed, 0x39a2fc, 0x1bcfd4, 0x24ec9f, 0x61fc6c,
                                               0xa4fc3d, 0xd1e834, 0xf3c63a, 0xfe9b2d, 0xf36315, 0xc92903, 0x7a0403};
// With 11 stops the sixth, 0xf7f7f7, falls exactly at t = 0.5.
constexpr std::array<std::uint32_t, 11> kRdBu{0x053061, 0x2166ac, 0x4393c3, 0x92c5de, 0xd1e5f0, 0xf7f7f7,
                                              0xfddbc7, 0xf4a582, 0xd6604d, 0xb2182b, 0x67001f};
constexpr std::array<std::uint32_t, 9> kBlues{0xf7fbff, 0xdeebf7, 0xc6dbef, 0x9ecae1, 0x6baed6,
                                              0x4292c6, 0x2171b5, 0x08519c, 0x08306b};
constexpr std::array<std::uint32_t, 9> kReds{0xfff5f0, 0xfee0d2, 0xfcbba1, 0xfc9272, 0xfb6a4a,
                                             0xef3b2c, 0xcb181d, 0xa50f15, 0x67000d};
constexpr std::array<std::uint32_t, 9> kGreens{0xf7fcf5, 0xe5f5e0, 0xc7e9c0, 0xa1d99b, 0x74c476,
                                               0x41ab5d, 0x238b45, 0x006d2c, 0x00441b};

struct ColorScale {
  std::string_view name;
  std::span<const std::uint32_t> stops;
};

// "rdbu_r" holds the same stops as "rdbu": the reversal happens in sample_colormap, so a caller of
// colour_scale_stops gets them unreversed.
constexpr std::array<ColorScale, 11> kScales{{
    {"viridis", kViridis}, {"plasma", kPlasma}, {"inferno", kInferno}, {"magma", kMagma},
    {"cividis", kCividis}, {"turbo", kTurbo},   {"rdbu", kRdBu},       {"rdbu_r", kRdBu},
    {"blues", kBlues},     {"reds", kReds},     {"greens", kGreens},
}};

// Clamping keeps a channel within its 8 bits, so it cannot spill into its neighbour when shifted;
// the negated test also sends NaN to 0.
std::uint32_t channel(double v) noexcept {
  if (!(v > 0)) return 0;
  const double r = std::round(v);
  return r > 255 ? 255u : static_cast<std::uint32_t>(r);
}

}  // namespace

std::uint32_t interpolate_color_stops(std::span<const std::uint32_t> stops, double t) noexcept {
  if (stops.empty() || std::isnan(t)) return 0;
  const std::size_t n = stops.size();
  // Stops are evenly spaced, n - 1 intervals apart. For viridis at t = 0.3, s is 1.2, so i = 1, j
  // = 2 and f = 0.2; red goes from 59 towards 33 and gives 53.8, rounded to 54.
  const double s = static_cast<double>(n - 1) * t;
  const double fl = std::floor(s);
  std::size_t k = 0;
  // Converting a double beyond the range of size_t is undefined, so huge values are capped before
  // the cast.
  if (fl > 0) k = fl >= 1.8e19 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(fl);
  const std::size_t i = k < n - 1 ? k : n - 1;
  // At t = 1 both indices are the last stop, which keeps the read inside the table.
  const std::size_t j = i + 1 < n ? i + 1 : n - 1;
  const double f = s - static_cast<double>(i);
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = (stops[i] >> shift) & 0xff, b = (stops[j] >> shift) & 0xff;
    out |= channel((b - a) * f + a) << shift;
  }
  return out;
}

std::span<const std::uint32_t> colour_scale_stops(std::string_view lower_name) noexcept {
  for (const ColorScale& s : kScales)
    if (s.name == lower_name) return s.stops;
  return kViridis;
}

std::uint32_t sample_colormap(std::string_view name, double t) noexcept {
  // Scale names are short; a fixed buffer avoids the copy's allocation, and a
  // longer name matches nothing.
  char buf[16];
  std::string_view lower;
  // A name over 16 characters leaves lower empty, and the lookup then falls back to viridis.
  if (name.size() <= sizeof buf) {
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      buf[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lower = std::string_view(buf, name.size());
  }
  // NaN passes through unclamped so that interpolate_color_stops can return black for it.
  if (!std::isnan(t)) t = t < 0 ? 0 : (t > 1 ? 1 : t);
  if (lower == "rdbu_r") t = 1 - t;
  return interpolate_color_stops(colour_scale_stops(lower), t);
}

}  // namespace korv::plot
