/*
 * Builds the text of the two SVG filters a theme effect puts on data marks, and works out from
 * such text what drawing them costs. append_theme_filters opens a filter with its region, lets one
 * recipe function append the primitives and closes it, first for shapes and then for bars.
 * Primitives pass pixels on by result name ('c0', 'col', 'gn', 'lit'), so a step must come after
 * the ones whose names it reads. filter_cost runs the same builder for each effect and measures
 * the output with read_filter_cost, so the costs follow a changed recipe without a table to keep
 * in step.
 */
#include "services/plot/statistical/theme/theme_filters.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace korv::plot::theme {
namespace {

// Filter regions: the share of a mark's box they hold past each side, shape
// filter then bar filter. The lit and glass filters work in sRGB so that
// their colour matrices act on the colours as written.
struct Region {
  double shape, bar;
  bool srgb;
};
// Glow and Neon hold the widest shares because their blurred copies are meant to show outside the
// mark. They also leave the filter in SVG's default linearRGB, where the same blur gives other
// mid-tones than in sRGB.
Region region_of(ThemeEffect effect) noexcept {
  switch (effect) {
    case ThemeEffect::Glow:
    case ThemeEffect::Neon: return {0.6, 0.4, false};
    case ThemeEffect::Cosmic: return {0.35, 0.25, true};
    default: return {0.3, 0.2, true};
  }
}

// The least share a fitted region holds past a group's box.
constexpr double kLeastFit = 0.01;

// A share as a whole percentage, rounded up.
void percent(std::string& out, double share) {
  // 24 characters hold any long long with its sign, so to_chars cannot run out of room and its
  // error code is not checked.
  char buf[24];
  // The small subtraction keeps floating-point noise from adding a whole percent: 0.07 * 100 comes
  // out just above 7 and would round up to 8. A real fraction still rounds up, so 0.123 gives 13%.
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::ceil(share * 100 - 1e-9)));
  out.append(buf, r.ptr).push_back('%');
}

// Colour steps; each ends in result 'c0'.
constexpr std::string_view kColourDeluxe =
    "<feColorMatrix in='SourceGraphic' type='matrix' values='0.3 0.1 1.2 0 0  0.05 0.5 1.0 0 0  1.0 0.2 0.5 0 0  0 0 0 1 0' result='c0'/>";
// Saturation above 1 pushes the channels away from the mark's own grey, so hues stay apart and
// greys stay grey, unlike the matrices that remap every colour to one palette.
constexpr std::string_view kColourPrism = "<feColorMatrix in='SourceGraphic' type='saturate' values='3.5' result='c0'/>";
constexpr std::string_view kColourAurora =
    "<feColorMatrix in='SourceGraphic' type='matrix' values='0.08 0.05 0.85 0 0.03  0.03 0.38 0.55 0 0.05  0.0 0.08 1.4 0 0.1  0 0 0 1 0' result='c0'/>";
// Saturate 0 first makes the three channels equal, so the matrix needs only its first column and
// its offsets. A grey of 0.5 becomes 0.1 * 0.5 + 0.03 = 0.08 red, 0.285 green and 0.77 blue: bars
// keep their differences in lightness but lose their hues.
constexpr std::string_view kColourAuroraBar =
    "<feColorMatrix in='SourceGraphic' type='saturate' values='0' result='g0'/>"
    "<feColorMatrix in='g0' type='matrix' values='0.1 0 0 0 0.03  0.45 0 0 0 0.06  1.3 0 0 0 0.12  0 0 0 1 0' result='c0'/>";
constexpr std::string_view kColourFrost =
    "<feColorMatrix in='SourceGraphic' type='saturate' values='0' result='g0'/>"
    "<feColorMatrix in='g0' type='matrix' values='0.12 0 0 0 0.03  0.42 0 0 0 0.07  1.6 0 0 0 0.18  0 0 0 1 0' result='c0'/>";
// Read by the bar filter only. inferno_shape spells out the same matrix with the warped mark 'wm'
// as its input, so a change of the lava colours has to be made in both places.
constexpr std::string_view kColourLava =
    "<feColorMatrix in='SourceGraphic' type='matrix' values='1.0 0.3 0 0 0.04  0.0 0.5 0 0 0  0.0 0 0.3 0 0  0 0 0 1 0' result='c0'/>";

// Numbers are kept as text because they are copied straight into attributes. The tables below fill
// these structs by position, so reordering fields would silently swap values of the same type.
struct Light {
  std::string_view surface, constant, exponent, colour, azimuth, elevation;
};
struct Noise {
  std::string_view frequency, octaves, seed;
};
struct Flood {
  std::string_view colour, opacity;
};

// Deluxe, prism, aurora, frost: coloured mark, a blurred dome lit from above
// and from the side, a grain texture, and a drop shadow.
struct LitShape {
  // Must be a step that ends in 'c0', which both lit recipes read next.
  std::string_view colour_step;
  std::string_view dome_blur;
  bool displace_dome;  // frost: the top light reads a dome warped by the grain
  Light top, second;
  Noise grain;
  Flood shadow;
};

// The bar recipe: coloured bar, a lit strip along its top edge, a coarse
// texture and a drop shadow.
struct LitBar {
  std::string_view colour_step;
  std::string_view edge_shift, edge_blur;
  Flood edge;
  Noise texture;
  std::string_view texture_mode;
  Flood shadow;
};

// SVG's y axis points down, so an azimuth of 310 (cosine 0.64, sine -0.77) puts the top light at
// the upper right and 130 puts the second at the lower left. The exponent sets how tight the
// highlight is: 60 gives a small bright spot, 10 a broad sheen.
constexpr LitShape kShapeDeluxe{kColourDeluxe, "7", false,
                                {"7", "2.0", "60", "#b0f0ff", "310", "58"},
                                {"2", "1.0", "10", "#0044cc", "130", "10"},
                                {"0.65 0.8", "4", "5"},
                                {"#000510", "0.88"}};
constexpr LitShape kShapePrism{kColourPrism, "7", false,
                               {"10", "2.5", "80", "#ffffff", "305", "52"},
                               {"3", "1.2", "14", "#cc44ff", "130", "12"},
                               {"0.55 0.7", "4", "11"},
                               {"#0a001a", "0.88"}};
constexpr LitShape kShapeAurora{kColourAurora, "8", false,
                                {"6", "2.8", "100", "#cce8ff", "315", "60"},
                                {"2", "1.0", "14", "#7744cc", "145", "10"},
                                {"0.55 0.7", "5", "17"},
                                {"#000408", "0.9"}};
// The one table with displace_dome set, so its grain has two uses: it roughens the surface the top
// light falls on, and it textures the colour.
constexpr LitShape kShapeFrost{kColourFrost, "8", true,
                               {"9", "3.0", "120", "#eef8ff", "315", "68"},
                               {"3", "1.2", "20", "#5599dd", "210", "35"},
                               {"0.38 0.55", "5", "23"},
                               {"#000510", "0.9"}};

constexpr LitBar kBarDeluxe{kColourDeluxe, "3", "1.5", {"#88eeff", "0.9"}, {"0.05 0.025", "2", "5"}, "soft-light", {"#000510", "0.9"}};
constexpr LitBar kBarPrism{kColourPrism, "3", "1.5", {"#ffffff", "0.9"}, {"0.05 0.025", "2", "11"}, "soft-light", {"#0a001a", "0.9"}};
constexpr LitBar kBarAurora{kColourAuroraBar, "3", "1.5", {"#aaddff", "0.85"}, {"0.05 0.025", "2", "17"}, "soft-light", {"#000408", "0.92"}};
constexpr LitBar kBarInferno{kColourLava, "4", "2", {"#ffcc44", "0.85"}, {"0.05 0.025", "3", "3"}, "multiply", {"#060000", "0.92"}};
constexpr LitBar kBarFrost{kColourFrost, "3", "1.5", {"#f0f8ff", "0.9"}, {"0.05 0.025", "2", "23"}, "soft-light", {"#000510", "0.92"}};

struct Out {
  std::string& s;
  Out& operator<<(std::string_view t) {
    s.append(t);
    return *this;
  }
};

// Keeps `in` only where `mask` has alpha. Lighting, turbulence and flood fill the whole filter
// region, so without this step a rectangle would show around the mark.
void clip(Out& o, std::string_view in, std::string_view mask, std::string_view result) {
  o << "<feComposite in='" << in << "' in2='" << mask << "' operator='in' result='" << result << "'/>";
}

void light(Out& o, std::string_view in, const Light& l, std::string_view result) {
  o << "<feSpecularLighting in='" << in << "' surfaceScale='" << l.surface << "' specularConstant='" << l.constant
    << "' specularExponent='" << l.exponent << "' lighting-color='" << l.colour << "' result='" << result
    << "'><feDistantLight azimuth='" << l.azimuth << "' elevation='" << l.elevation << "'/></feSpecularLighting>";
}

// Leaves two results: 'nz', the coloured noise whose channels differ, and 'gn', its grey copy for
// blending.
void grain(Out& o, const Noise& n) {
  o << "<feTurbulence type='fractalNoise' baseFrequency='" << n.frequency << "' numOctaves='" << n.octaves
    << "' seed='" << n.seed << "' result='nz'/><feColorMatrix in='nz' type='saturate' values='0' result='gn'/>";
}

// Shadow of 'lit' offset by (dx, dy), then the merge that ends the filter.
void shadow_merge(Out& o, std::string_view dx, std::string_view dy, const Flood& f) {
  // The caller must have produced 'lit', the finished mark. Blurring its offset copy gives only a
  // soft alpha; the flood then supplies the shadow's colour through that alpha.
  o << "<feOffset in='lit' dx='" << dx << "' dy='" << dy << "' result='o1'/>"
    << "<feGaussianBlur in='o1' stdDeviation='4' result='o2'/>"
    << "<feFlood flood-color='" << f.colour << "' flood-opacity='" << f.opacity << "' result='fl'/>";
  clip(o, "fl", "o2", "shd");
  // The last primitive is the filter's output, so nothing may be appended after this. Merge nodes
  // paint in order, which puts the shadow under the mark.
  o << "<feMerge><feMergeNode in='shd'/><feMergeNode in='lit'/></feMerge>";
}

// A strip along the top edge of the mask: its alpha minus its copy moved down.
void top_edge(Out& o, std::string_view shift, std::string_view blur, const Flood& f) {
  // With a shift of 3, the copy moved down leaves the top 3 units of the bar uncovered, and 'out'
  // keeps just those.
  o << "<feOffset in='SourceAlpha' dy='" << shift << "' result='sh0'/>"
    << "<feComposite in='SourceAlpha' in2='sh0' operator='out' result='e0'/>"
    << "<feGaussianBlur in='e0' stdDeviation='" << blur << "' result='e1'/>"
    << "<feFlood flood-color='" << f.colour << "' flood-opacity='" << f.opacity << "' result='ef'/>";
  clip(o, "ef", "e1", "e2");
  // The blur also spreads the strip above the bar, so it is cut back to the bar here. The result
  // name 'edge' is what lit_bar and glass_bar blend.
  clip(o, "e2", "SourceGraphic", "edge");
}

void lit_shape(Out& o, const LitShape& t) {
  o << t.colour_step;
  clip(o, "c0", "SourceGraphic", "col");
  // The displacement map below reads 'nz', so frost needs its noise before the dome is warped; the
  // other effects need it only for the blend. It takes 'nz' and not 'gn' because equal channels
  // would move each pixel by the same amount across and down.
  if (t.displace_dome) grain(o, t.grain);
  o << "<feGaussianBlur in='SourceAlpha' stdDeviation='" << t.dome_blur << "' result='dome'/>";
  if (t.displace_dome)
    o << "<feDisplacementMap in='dome' in2='nz' scale='10' xChannelSelector='R' yChannelSelector='G' result='dd'/>";
  light(o, t.displace_dome ? "dd" : "dome", t.top, "s1");
  clip(o, "s1", "SourceGraphic", "top");
  // The second light reads the smooth dome even for frost, so only the top highlight is broken up
  // by the grain.
  light(o, "dome", t.second, "s2");
  clip(o, "s2", "SourceGraphic", "low");
  if (!t.displace_dome) grain(o, t.grain);
  o << "<feBlend in='gn' in2='col' mode='soft-light' result='t0'/>";
  clip(o, "t0", "SourceGraphic", "tex");
  // Screen can only lighten, so both highlights add to the textured colour and leave it unchanged
  // where no light falls.
  o << "<feBlend in='top' in2='tex' mode='screen' result='l1'/><feBlend in='low' in2='l1' mode='screen' result='lit'/>";
  shadow_merge(o, "2", "4", t.shadow);
}

void lit_bar(Out& o, const LitBar& t) {
  o << t.colour_step;
  clip(o, "c0", "SourceGraphic", "col");
  top_edge(o, t.edge_shift, t.edge_blur, t.edge);
  grain(o, t.texture);
  o << "<feBlend in='gn' in2='col' mode='" << t.texture_mode << "' result='t0'/>";
  clip(o, "t0", "SourceGraphic", "tex");
  o << "<feBlend in='edge' in2='tex' mode='screen' result='lit'/>";
  shadow_merge(o, "1", "4", t.shadow);
}

// Inferno: the mark warped by a slow noise, lava colours, a warped dome lit
// warm from above and red from below, a multiplied grain, a dark shadow.
void inferno_shape(Out& o) {
  o << "<feTurbulence type='fractalNoise' baseFrequency='0.028 0.055' numOctaves='5' seed='3' result='nz'/>"
       "<feColorMatrix in='nz' type='saturate' values='0' result='gn'/>"
       "<feDisplacementMap in='SourceGraphic' in2='gn' scale='9' xChannelSelector='R' yChannelSelector='G' result='wm'/>"
       "<feColorMatrix in='wm' type='matrix' values='1.0 0.3 0 0 0.04  0.0 0.5 0 0 0  0.0 0 0.3 0 0  0 0 0 1 0' result='c0'/>";
  // Every clip here uses the warped mark 'wm' as its mask. Displacement with scale 9 moves pixels
  // by 9 * (channel - 0.5), up to 4.5 units each way, so clipping to SourceGraphic would cut off
  // the parts pushed past the old outline.
  clip(o, "c0", "wm", "col");
  o << "<feGaussianBlur in='wm' stdDeviation='6' result='d0'/>"
       "<feDisplacementMap in='d0' in2='gn' scale='6' xChannelSelector='G' yChannelSelector='R' result='dome'/>";
  light(o, "dome", {"6", "1.8", "40", "#ffe0a0", "300", "55"}, "s1");
  clip(o, "s1", "wm", "top");
  light(o, "dome", {"2", "1.1", "12", "#cc2200", "120", "12"}, "s2");
  clip(o, "s2", "wm", "low");
  o << "<feBlend in='gn' in2='col' mode='multiply' result='t0'/>";
  clip(o, "t0", "wm", "tex");
  o << "<feBlend in='top' in2='tex' mode='screen' result='l1'/><feBlend in='low' in2='l1' mode='screen' result='lit'/>";
  shadow_merge(o, "2", "4", {"#060000", "0.9"});
}

void glow(Out& o, std::string_view blur) {
  o << "<feGaussianBlur in='SourceGraphic' stdDeviation='" << blur << "' result='b'/>"
    << "<feMerge><feMergeNode in='b'/><feMergeNode in='SourceGraphic'/></feMerge>";
}

void glass_body(Out& o, std::string_view alpha) {
  // Only the alpha row differs from the identity matrix: 0.88 turns an opaque mark into one that
  // lets 12% of what lies behind it through, and a mark already at half alpha goes to 0.44.
  o << "<feColorMatrix in='SourceGraphic' type='matrix' values='1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 " << alpha
    << " 0' result='body'/>";
}

void glass_shape(Out& o) {
  o << "<feGaussianBlur in='SourceAlpha' stdDeviation='5' result='dome'/>";
  light(o, "dome", {"6", "1.6", "70", "#ffffff", "300", "55"}, "s1");
  clip(o, "s1", "SourceGraphic", "top");
  glass_body(o, "0.88");
  o << "<feBlend in='top' in2='body' mode='screen' result='lit'/><feMerge><feMergeNode in='lit'/></feMerge>";
}

void glass_bar(Out& o) {
  top_edge(o, "2", "1", {"#ffffff", "0.8"});
  glass_body(o, "0.9");
  o << "<feBlend in='edge' in2='body' mode='screen' result='lit'/><feMerge><feMergeNode in='lit'/></feMerge>";
}

void neon(Out& o, std::string_view inner, std::string_view outer) {
  o << "<feColorMatrix in='SourceGraphic' type='saturate' values='2.8' result='c0'/>";
  clip(o, "c0", "SourceGraphic", "col");
  // Both halos blur the saturated colour, not the original, and are merged widest first so that
  // the narrow one and then the sharp mark lie on top.
  o << "<feGaussianBlur in='col' stdDeviation='" << inner << "' result='b1'/>"
    << "<feGaussianBlur in='col' stdDeviation='" << outer << "' result='b2'/>"
    << "<feMerge><feMergeNode in='b2'/><feMergeNode in='b1'/><feMergeNode in='col'/></feMerge>";
}

// Cosmic: a violet nebula and a star field inside the mark, a violet halo
// around it and a pale rim along its edge.
void cosmic(Out& o, bool bar) {
  o << "<feTurbulence type='fractalNoise' baseFrequency='0.012 0.02' numOctaves='3' seed='42' result='n1'/>"
       "<feTurbulence type='fractalNoise' baseFrequency='0.045 0.06' numOctaves='2' seed='11' result='n2'/>"
       "<feBlend in='n1' in2='n2' mode='screen' result='n3'/>"
       "<feColorMatrix in='n3' type='matrix' values='0.55 0 0 0 0.12  0.2 0 0 0 0.02  0.9 0 0 0 0.25  0 0 0 0.7 0' result='nb0'/>";
  clip(o, "nb0", "SourceGraphic", "neb");
  o << "<feBlend in='neb' in2='SourceGraphic' mode='screen' result='b0'/>"
    << "<feTurbulence type='fractalNoise' baseFrequency='" << (bar ? "1.3" : "1.1")
    << "' numOctaves='1' seed='7' result='st0'/>"
       "<feColorMatrix in='st0' type='matrix' values='0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  0 0 0 24 -20' result='st1'/>";
  // The matrix before this makes every pixel white with alpha 24 * a - 20. Noise alpha below about
  // 0.83 gives nothing and 0.875 or more gives full white, so only the peaks of the fine noise
  // remain as stars.
  clip(o, "st1", "SourceGraphic", "stars");
  o << "<feBlend in='stars' in2='b0' mode='screen' result='body'/>"
    << "<feGaussianBlur in='SourceAlpha' stdDeviation='" << (bar ? "5" : "9") << "' result='hb'/>"
    << "<feFlood flood-color='#a06eff' flood-opacity='0.6' result='hf'/>";
  clip(o, "hf", "hb", "halo");
  // Eroding the alpha and taking it out of the original leaves a ring as wide as the radius,
  // inside the mark's outline.
  o << "<feMorphology in='SourceAlpha' operator='erode' radius='" << (bar ? "1" : "1.4") << "' result='er'/>"
    << "<feComposite in='SourceAlpha' in2='er' operator='out' result='r0'/>"
    << "<feFlood flood-color='#f4ecff' flood-opacity='0.95' result='rf'/>";
  clip(o, "rf", "r0", bar ? "rim" : "r1");
  // Both branches must end in a result called 'rim', which the merge reads. Shapes get a fainter
  // one: 0.95 * 0.6 = 0.57 opacity against 0.95 for bars.
  if (!bar)
    o << "<feColorMatrix in='r1' type='matrix' values='1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 0.6 0' result='rim'/>";
  o << "<feMerge><feMergeNode in='halo'/><feMergeNode in='body'/><feMergeNode in='rim'/></feMerge>";
}

void open_filter(Out& o, std::string_view id, double share, RegionMargin least, bool srgb) {
  // Unfitted, the default margin of zeros leaves the effect's own share, and `least` can only
  // widen it. Fitted, `least` replaces the share, even with a smaller one. std::clamp needs
  // kLeastFit to be no greater than kMostMargin.
  const auto margin = [&](double want) {
    if (least.fit) return want < 0 ? share : std::clamp(want, kLeastFit, kMostMargin);
    return std::min(std::max(share, want), kMostMargin);
  };
  const double x = margin(least.x), y = margin(least.y);
  // Percentages are of the mark's own box. A margin of 0.3 writes x='-30%' and width='160%', the
  // box plus 30% on both sides. The id is written unescaped, so it must hold no single quote.
  o << "<filter id='" << id << "' x='-";
  percent(o.s, x);
  o << "' y='-";
  percent(o.s, y);
  o << "' width='";
  percent(o.s, 1 + 2 * x);
  o << "' height='";
  percent(o.s, 1 + 2 * y);
  o << (srgb ? "' color-interpolation-filters='sRGB'>" : "'>");
}

}  // namespace

void append_theme_filters(std::string& out, ThemeEffect effect, std::string_view shape_id, std::string_view bar_id,
                          RegionMargin least) {
  Out o{out};
  if (effect == ThemeEffect::None) return;
  const Region region = region_of(effect);

  open_filter(o, shape_id, region.shape, least, region.srgb);
  // Neither switch has a default, so a compiler can warn when a new effect lacks a case. Without
  // one the filter would be empty, and SVG draws nothing for an element with an empty filter.
  switch (effect) {
    case ThemeEffect::Deluxe: lit_shape(o, kShapeDeluxe); break;
    case ThemeEffect::Prism: lit_shape(o, kShapePrism); break;
    case ThemeEffect::Aurora: lit_shape(o, kShapeAurora); break;
    case ThemeEffect::Frost: lit_shape(o, kShapeFrost); break;
    case ThemeEffect::Inferno: inferno_shape(o); break;
    case ThemeEffect::Glow: glow(o, "5"); break;
    case ThemeEffect::Glass: glass_shape(o); break;
    case ThemeEffect::Neon: neon(o, "3", "9"); break;
    case ThemeEffect::Cosmic: cosmic(o, false); break;
    case ThemeEffect::None: break;
  }
  o << "</filter>";

  open_filter(o, bar_id, region.bar, least, region.srgb);
  switch (effect) {
    case ThemeEffect::Deluxe: lit_bar(o, kBarDeluxe); break;
    case ThemeEffect::Prism: lit_bar(o, kBarPrism); break;
    case ThemeEffect::Aurora: lit_bar(o, kBarAurora); break;
    case ThemeEffect::Frost: lit_bar(o, kBarFrost); break;
    case ThemeEffect::Inferno: lit_bar(o, kBarInferno); break;
    case ThemeEffect::Glow: glow(o, "4"); break;
    case ThemeEffect::Glass: glass_bar(o); break;
    case ThemeEffect::Neon: neon(o, "2.5", "7"); break;
    case ThemeEffect::Cosmic: cosmic(o, true); break;
    case ThemeEffect::None: break;
  }
  o << "</filter>";
}

namespace {

// The largest number after each `key` (with either quote) in the text, and
// how many keys.
std::pair<double, std::size_t> largest_after(std::string_view text, std::string_view key) {
  // Starts at 0, so a missing key or one with no number after it gives 0, though such a key still
  // counts.
  double most = 0;
  std::size_t n = 0;
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size())) {
    ++n;
    double v = 0;
    const char* b = text.data() + at + key.size();
    const char* e = text.data() + text.size();
    if (b < e && (*b == '\'' || *b == '"')) ++b;
    // Skipping the minus makes this the largest magnitude, so an offset of -4 reaches as far as
    // one of 4. Parsing stops at the first character that is not part of the number, so only the
    // first of a pair such as '0.65 0.8' is read.
    if (b < e && *b == '-') ++b;
    if (std::from_chars(b, e, v).ec == std::errc()) most = std::max(most, v);
  }
  return {most, n};
}

FilterCost cost_of(ThemeEffect effect) {
  std::string text;
  text.reserve(8192);
  // The ids are arbitrary; they only have to avoid the keys that are searched for.
  append_theme_filters(text, effect, "s", "b");
  // what a mark's filter is drawn through after it: the tail's drop shadows
  FilterCost c = read_filter_cost(text, std::min(region_of(effect).shape, region_of(effect).bar));
  // The key matches shadows with no offset, written "0 0 " and then the blur, so the number found
  // is the largest such blur. It is added to the spread because the tail acts on what the effect's
  // filter has already painted.
  c.reach = c.spread + largest_after(theme_mark_tail(effect), "0 0 ").first;
  return c;
}

}  // namespace

FilterCost read_filter_cost(std::string_view filters, double share) {
  FilterCost c;
  // primitives: every fe element but the nodes and lights inside them, of
  // the heaviest filter
  for (std::size_t from = 0; from < filters.size();) {
    std::size_t cut = filters.find("</filter>", from);
    if (cut == std::string_view::npos) cut = filters.size();
    const std::string_view f = filters.substr(from, cut - from);
    // For glow, four elements start with "<fe" and two of them are merge nodes, which leaves a
    // weight of 2. Closing tags begin with "</" and are not counted.
    c.weight = std::max(c.weight, static_cast<double>(largest_after(f, "<fe").second - largest_after(f, "<feMergeNode").second -
                                                      largest_after(f, "<feDistantLight").second));
    // Steps over the 9 characters of "</filter>". Where no closing tag was found this goes past
    // the end, which ends the loop.
    from = cut + 9;
  }
  const double blur = largest_after(filters, "stdDeviation=").first;
  const double shift = std::max(largest_after(filters, "dx=").first, largest_after(filters, "dy=").first);
  // A Gaussian blur has all but faded out at three deviations. Deluxe has 7 as its largest blur
  // and 4 as its largest offset, so 3 * 7 + 4 = 25. The maxima are taken over the whole text, so
  // they may come from different primitives or filters.
  c.spread = 3 * blur + shift;
  c.share = share;
  c.reach = c.spread;
  return c;
}

FilterCost filter_cost(ThemeEffect effect) {
  // Computed on the first call and kept; initialisation of a function's static runs once even if
  // threads arrive together. The size has to stay one more than the last ThemeEffect value, or a
  // new effect would get the empty cost below.
  static const std::array<FilterCost, 10> costs = [] {
    std::array<FilterCost, 10> out{};
    // Starts at 1 so that None keeps a default FilterCost.
    for (std::size_t i = 1; i < out.size(); ++i) out[i] = cost_of(static_cast<ThemeEffect>(i));
    return out;
  }();
  const auto i = static_cast<std::size_t>(effect);
  return i < costs.size() ? costs[i] : FilterCost{};
}

}  // namespace korv::plot::theme
