/*
 * Paints the world map through the context's painter in two styles, one coloured by label index
 * and one by value. Each draw function fills the rectangle, turns the visible labels into a lookup
 * table, then walks WORLD_MAP once; the label index that match returns for a country decides its
 * colour, hover state and text. Nothing is kept between calls, and map order is painting order.
 */
#include "services/plot/map/map_draw.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/map/bubble_map.hpp"
#include "services/plot/map/choropleth.hpp"
#include "services/plot/map/svg_parser.hpp"

namespace korv::plot::map {
namespace {

constexpr std::uint32_t kWhite = rgba(255, 255, 255, 255);
constexpr std::uint32_t kHot = rgba(255, 220, 50, 255);

// Upper-cased label -> label index over the visible indices; later wins.
std::unordered_map<std::string, std::uint64_t> label_keys(const ChartDrawContext& c) {
  std::unordered_map<std::string, std::uint64_t> keys;
  keys.reserve(c.visible.size());
  // An index past the end of the labels is passed over, so the indices stored here can be used on
  // c.labels without another check.
  for (const std::uint64_t u : c.visible)
    if (u < c.labels.size()) keys[unicode_upper(c.labels[u])] = u;
  return keys;
}

// Tries the two-letter code first and the name second. The code is already in capitals, so only
// the name needs upper-casing to compare with the keys.
std::optional<std::uint64_t> match(const std::unordered_map<std::string, std::uint64_t>& keys,
                                   const CountryShape& country) {
  // Without labels this spares upper-casing the name of every country on the map.
  if (keys.empty()) return std::nullopt;
  auto it = keys.find(country.code);
  if (it == keys.end()) it = keys.find(unicode_upper(country.name));
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

// The plot rectangle as origin and size. With x0 = 100 and w = 800, a normalised x of 0.5 lands at
// 500.
struct Screen {
  float x0, y0, w, h;
  PainterPoint at(float nx, float ny) const { return {nx * w + x0, ny * h + y0}; }
};

// buf is scratch space owned by the caller, so its memory is reused from one polygon and country
// to the next.
void paint_country(ChartPainter& p, const Screen& s, const CountryShape& country, std::uint32_t fill, float width,
                   std::uint32_t outline, std::vector<PainterPoint>& buf) {
  for (const Polygon& poly : country.polygons) {
    if (poly.size() <= 2) continue;
    buf.clear();
    // Each axis is scaled by its own extent, so the map stretches to fill the rectangle whatever
    // its proportions.
    for (const MapPoint& m : poly) buf.push_back(s.at(m.x / kMapWidth, m.y / kMapHeight));
    p.closed_path(buf, fill, width, outline);
  }
}

PainterPoint anchor_on_screen(const Screen& s, const CountryShape& country) {
  const MapPoint a = country_label_anchor(country);
  return s.at(a.x / kMapWidth, a.y / kMapHeight);
}

// Splits 0xRRGGBB by shifting, each cast keeping the low eight bits: 0x3366CC gives 51, 102, 204.
std::uint32_t rgb_of(std::uint32_t hex, std::uint8_t alpha) {
  return rgba(static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
              static_cast<std::uint8_t>(hex), alpha);
}

}  // namespace

void draw_bubble_map(const ChartDrawContext& c) {
  if (!c.painter) return;
  ChartPainter& p = *c.painter;
  const Screen s{c.min_x, c.min_y, c.max_x - c.min_x, c.max_y - c.min_y};
  p.fill_rect(c.min_x, c.min_y, c.max_x, c.max_y, rgba(13, 17, 23, 255));
  const auto keys = label_keys(c);
  std::vector<PainterPoint> buf;
  for (const CountryShape& country : WORLD_MAP()) {
    const std::optional<std::uint64_t> u = match(keys, country);
    const bool hot = u && c.hovered && *c.hovered == *u;
    if (hot) {
      paint_country(p, s, country, kHot, 1.5f, kWhite, buf);
    } else if (u) {
      // The colour follows the label's index, not its value or place among the visible ones, so
      // hiding other labels does not change it. The remainder wraps round when there are more
      // labels than colours.
      const std::uint32_t hex = MAP_COUNTRY_COLORS[*u % MAP_COUNTRY_COLORS.size()];
      paint_country(p, s, country, rgb_of(hex, 180), 0.8f, rgb_of(hex, 255), buf);
    } else {
      paint_country(p, s, country, rgba(21, 27, 35, 255), 0.3f, rgba(42, 42, 74, 100), buf);
    }
    if (!u) continue;
    const PainterPoint a = anchor_on_screen(s, country);
    p.text(a.x, a.y, TextAnchor::Centre, 9, kWhite, country.code);
    if (hot) p.text(a.x, a.y - 14, TextAnchor::BottomCentre, 12, kWhite, country.name + " (" + country.code + ")");
  }
}

void draw_choropleth(const ChartDrawContext& c) {
  if (!c.painter) return;
  ChartPainter& p = *c.painter;
  const Screen s{c.min_x, c.min_y, c.max_x - c.min_x, c.max_y - c.min_y};
  p.fill_rect(c.min_x, c.min_y, c.max_x, c.max_y, rgba(15, 15, 30, 255));
  // The divisor is kept at 1 or more, so the division below never meets zero. NaN is tested first
  // because std::max(NaN, 1.0) would return NaN.
  const double m = std::isnan(c.ceiling) ? 1.0 : std::max(c.ceiling, 1.0);
  const auto keys = label_keys(c);
  std::vector<PainterPoint> buf;
  for (const CountryShape& country : WORLD_MAP()) {
    const std::optional<std::uint64_t> u = match(keys, country);
    // A label without a value is drawn as a value that is not a number: black.
    const double v = u && *u < c.values.size() ? c.values[*u] : std::nan("");
    const bool hot = u && c.hovered && *c.hovered == *u;
    if (hot) {
      paint_country(p, s, country, kHot, 1.5f, kWhite, buf);
      const PainterPoint a = anchor_on_screen(s, country);
      std::string t = country.name + ": ";
      text::append_int(t, text::to_i64_sat(std::round(v)));
      p.text(a.x, a.y - 12, TextAnchor::BottomCentre, 11, kWhite, t);
    } else if (u) {
      const double q = v / m;
      // With m = 200 a value of 50 gives 0.25, while 300 gives 1.5 and is cut to 1. NaN goes round
      // the clamp and reaches the ramp as it is.
      const Rgb r = choropleth_ramp(std::isnan(q) ? q : std::clamp(q, 0.0, 1.0));
      paint_country(p, s, country,
                    rgba(static_cast<std::uint8_t>(r.r), static_cast<std::uint8_t>(r.g), static_cast<std::uint8_t>(r.b), 255),
                    0.6f, rgba(255, 255, 255, 60), buf);
    } else {
      paint_country(p, s, country, rgba(26, 26, 46, 255), 0.4f, rgba(50, 50, 80, 100), buf);
    }
  }
}

}  // namespace korv::plot::map
