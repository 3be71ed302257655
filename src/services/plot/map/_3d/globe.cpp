/*
 * Turns the world map into filled polygons on a sphere and finds the screen points of labelled
 * countries. Outline points pass through one chain: map units to latitude and longitude, then a
 * point on the sphere, then the camera's normalised view, then the target rectangle.
 * globe_draw_items matches labels to countries, colours and sorts the polygons, and draw_globe_3d
 * hands them to a painter. position_globe_points sends a country's label anchor down the same
 * chain, so both agree when given the same camera and rectangle.
 */
#include "services/plot/map/_3d/globe.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "services/plot/default/chart_types.hpp"  // rgba
#include "services/plot/map/svg_parser.hpp"

namespace korv::plot::map {
namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float len(const Vec3& a) { return std::sqrt(dot(a, a)); }

// Maps normalised -1..1 coordinates into the rectangle and flips y, which points up in the view
// but down on screen. In a rectangle from (0, 0) to (800, 600) the point (0.5, 0.5) lands at (600,
// 150).
ScreenPoint to_rect(const ScreenRect& r, ScreenPoint p) {
  const float cx = (r.min_x + r.max_x) / 2, cy = (r.min_y + r.max_y) / 2;
  const float hw = (r.max_x - r.min_x) / 2, hh = (r.max_y - r.min_y) / 2;
  return {cx + p.x * hw, cy - p.y * hh};
}

// NaN has to be caught before the cast, since converting it to an integer is undefined. The
// fraction is cut, not rounded: 0.5 becomes 127.
std::uint8_t channel(double term) {
  const double c = 255.0 * (std::isnan(term) ? term : std::clamp(term, 0.0, 1.0));
  if (std::isnan(c)) return 0;
  return static_cast<std::uint8_t>(c);
}

// Upper-cased names of the world map, built once beside it.
const std::vector<std::string>& upper_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    v.reserve(WORLD_MAP().size());
    for (const CountryShape& c : WORLD_MAP()) v.push_back(unicode_upper(c.name));
    return v;
  }();
  return names;
}

}  // namespace

std::optional<ScreenPoint> project_point_3d(const Camera3D& cam, const Vec3& p) {
  const Vec3 fwd0 = sub(cam.target, cam.eye);
  const float fl = len(fwd0);
  if (fl < 1e-4f) return std::nullopt;
  const Vec3 f = {fwd0[0] / fl, fwd0[1] / fl, fwd0[2] / fl};
  // Up cross forward puts +x on the left for the default camera at z = 2. That suits globe_point:
  // from there longitude 0 lies left, 90 in the centre and 180 right, so east runs rightwards.
  Vec3 r = cross(cam.up, f);
  const float rl = std::max(len(r), 1e-4f);
  r = {r[0] / rl, r[1] / rl, r[2] / rl};
  const Vec3 u = cross(f, r);
  const Vec3 d = sub(p, cam.eye);
  const float depth = dot(d, f);
  if (depth < cam.near || depth > cam.far) return std::nullopt;
  const float t = std::tan(cam.fov / 2);
  const float x = dot(d, r) / depth / (cam.aspect * t);
  const float y = dot(d, u) / depth / t;
  // The bound is 2 although the visible range ends at 1, so shapes that overlap the rectangle's
  // edge keep their outside vertices.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2 || std::fabs(y) > 2) return std::nullopt;
  return ScreenPoint{x, y};
}

Vec3 globe_point(double lat_deg, double lon_deg) {
  const double phi = lat_deg * M_PI / 180.0, lam = lon_deg * M_PI / 180.0;
  return {static_cast<float>(std::cos(phi) * std::cos(lam)) * GLOBE_RADIUS,
          static_cast<float>(std::sin(phi)) * GLOBE_RADIUS,
          static_cast<float>(std::cos(phi) * std::sin(lam)) * GLOBE_RADIUS};
}

// A linear rescale. v runs down the map: 0 is latitude 83.6 and 665.96 about -58.5. Longitude runs
// from -169.1 to about 190.5; the sine and cosine in globe_point wrap what exceeds 180.
std::pair<double, double> map_units_to_geo(float u, float v) {
  const double lon = u / 1009.6727294921875 * 359.596545 - 169.110266;
  const double lat = v / (-665.9630126953125) * 142.109315 + 83.600842;
  return {lat, lon};
}

std::vector<GlobeDrawItem> globe_draw_items(const GlobeFrame& fr) {
  // std::max would return a NaN given as its first argument, hence the separate test. The floor of
  // 1 keeps the divisor positive.
  const double c = std::isnan(fr.max_value) ? 1.0 : std::max(fr.max_value, 1.0);
  struct Hit {
    std::uint64_t index;
    double value;
  };
  std::unordered_map<std::string, Hit> keys;
  for (const std::uint64_t i : fr.visible) {
    if (i >= fr.labels.size()) continue;
    // Of two visible elements with the same label the later replaces the earlier. An element
    // without a value gets NaN, which channel turns into black.
    keys[unicode_upper(fr.labels[i])] = Hit{i, i < fr.values.size() ? fr.values[i] : std::nan("")};
  }
  const std::vector<CountryShape>& map = WORLD_MAP();
  const std::vector<std::string>& names = upper_names();
  std::vector<GlobeDrawItem> items;
  items.reserve(1600);
  for (std::size_t k = 0; k < map.size(); ++k) {
    const CountryShape& country = map[k];
    const Hit* hit = nullptr;
    if (!keys.empty()) {
      auto it = keys.find(country.code);
      if (it == keys.end()) it = keys.find(names[k]);
      if (it != keys.end()) hit = &it->second;
    }
    std::uint32_t fill, stroke;
    float width;
    if (hit && fr.highlight && *fr.highlight == hit->index) {
      fill = rgba(255, 220, 50, 255);
      width = 1.5f;
      stroke = rgba(255, 255, 255, 255);
    } else if (hit) {
      // t runs 0..2 so that blue falls, green peaks at 1 and red rises. Value 50 of maximum 100
      // gives t = 1 and the colour (127, 255, 0).
      const double t = 2 * (std::isnan(hit->value) ? hit->value : std::clamp(hit->value / c, 0.0, 1.0));
      fill = rgba(channel(t - 0.5), channel(1 - std::fabs(t - 1)), channel(1 - t), 255);
      width = 0.5f;
      stroke = rgba(255, 255, 255, 60);
    } else {
      fill = rgba(26, 26, 46, 200);
      width = 0.3f;
      stroke = rgba(60, 60, 100, 120);
    }
    for (const Polygon& poly : country.polygons) {
      if (poly.size() < 3) continue;
      GlobeDrawItem item;
      item.points.reserve(poly.size());
      float zsum = 0;
      bool ok = true;
      // One vertex out of view drops the whole polygon, as the remaining points would close into a
      // different shape.
      for (const MapPoint& m : poly) {
        const auto [lat, lon] = map_units_to_geo(m.x, m.y);
        const Vec3 p = globe_point(lat, lon);
        const std::optional<ScreenPoint> s = project_point_3d(fr.camera, p);
        if (!s) {
          ok = false;
          break;
        }
        item.points.push_back(to_rect(fr.rect, *s));
        zsum += p[2];
      }
      if (!ok || item.points.size() < 3) continue;
      item.fill = fill;
      item.stroke = stroke;
      item.stroke_width = width;
      item.depth = zsum / static_cast<float>(item.points.size());
      item.country = k;
      items.push_back(std::move(item));
    }
  }
  // Smaller mean z paints first; the stable sort keeps map order between equal depths.
  std::stable_sort(items.begin(), items.end(),
                   [](const GlobeDrawItem& a, const GlobeDrawItem& b) { return a.depth < b.depth; });
  return items;
}

void draw_globe_3d(const GlobeFrame& frame, GlobePainter* painter) {
  if (!painter) return;
  for (const GlobeDrawItem& it : globe_draw_items(frame))
    painter->closed_path(it.points, it.fill, it.stroke_width, it.stroke);
}

// The values and the maximum are not read. Unlike in the drawing, elements that share a label each
// get their own point, paired with the element's index.
std::vector<std::pair<ScreenPoint, std::uint64_t>> position_globe_points(
    std::span<const double>, double, std::span<const std::uint64_t> visible, std::span<const std::string> labels,
    const Camera3D& camera, const ScreenRect& rect) {
  std::vector<std::pair<ScreenPoint, std::uint64_t>> out;
  out.reserve(std::min<std::size_t>(visible.size(), 4096));
  const std::vector<CountryShape>& map = WORLD_MAP();
  const std::vector<std::string>& names = upper_names();
  for (const std::uint64_t i : visible) {
    if (i >= labels.size()) continue;
    // The same match as the drawing: code first, then the English name.
    const std::string key = unicode_upper(labels[i]);
    const CountryShape* found = nullptr;
    // Codes are searched through the whole map before names, so a code match wins over a name
    // match on an earlier country.
    for (std::size_t k = 0; k < map.size() && !found; ++k)
      if (map[k].code == key) found = &map[k];
    for (std::size_t k = 0; k < map.size() && !found; ++k)
      if (names[k] == key) found = &map[k];
    if (!found) continue;
    const MapPoint a = country_label_anchor(*found);
    const auto [lat, lon] = map_units_to_geo(a.x, a.y);
    if (const std::optional<ScreenPoint> s = project_point_3d(camera, globe_point(lat, lon)))
      out.emplace_back(to_rect(rect, *s), i);
  }
  return out;
}

}  // namespace korv::plot::map
