#pragma once
// The globe as the native viewer's 3D chart type: every country of the world
// map on a sphere, coloured by the value of the element whose label names
// it, and the screen points the viewer hit-tests its elements by.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korv::plot::map {

using Vec3 = std::array<float, 3>;

struct Camera3D {
  Vec3 eye{0, 0, 2}, target{0, 0, 0}, up{0, 1, 0};
  float fov = 1.0f;  // vertical, radians
  float aspect = 1.0f, near = 0.1f, far = 100.0f;
};

struct ScreenRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

struct ScreenPoint {
  float x = 0, y = 0;
};

inline constexpr float GLOBE_RADIUS = 0.45f;

// Normalised screen point of a model-space point, or none when it leaves the view.
std::optional<ScreenPoint> project_point_3d(const Camera3D& cam, const Vec3& p);

// Model-space point of a latitude and longitude in degrees.
Vec3 globe_point(double lat_deg, double lon_deg);
// Geography (latitude, longitude in degrees) of a point in map units.
std::pair<double, double> map_units_to_geo(float u, float v);

struct GlobeDrawItem {
  std::vector<ScreenPoint> points;
  std::uint32_t fill = 0;  // RGBA bytes in memory order
  float stroke_width = 0;
  std::uint32_t stroke = 0;
  float depth = 0;  // mean model z of the polygon
  std::size_t country = 0;  // index into the world map
};

struct GlobeFrame {
  std::optional<std::uint64_t> highlight;
  std::span<const double> values;
  std::span<const std::uint64_t> visible;
  std::span<const std::string> labels;
  Camera3D camera;
  ScreenRect rect;
  double max_value = 1.0;
};

// The polygons to paint this frame, back to front.
std::vector<GlobeDrawItem> globe_draw_items(const GlobeFrame& frame);

class GlobePainter {
 public:
  virtual ~GlobePainter() = default;
  virtual void closed_path(std::span<const ScreenPoint> points, std::uint32_t fill, float stroke_width,
                           std::uint32_t stroke) = 0;
};

// Paints the items of globe_draw_items; nothing without a painter.
void draw_globe_3d(const GlobeFrame& frame, GlobePainter* painter);

// One screen point per visible element whose label names a country, at that
// country's label anchor on the sphere, when it projects into view.
std::vector<std::pair<ScreenPoint, std::uint64_t>> position_globe_points(
    std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
    std::span<const std::string> labels, const Camera3D& camera, const ScreenRect& rect);

}  // namespace korv::plot::map
