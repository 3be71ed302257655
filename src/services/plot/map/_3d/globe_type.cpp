// The globe as a load-time 3D chart type of the "map" group (id 23).
#include <vector>

#include "services/plot/map/_3d/globe.hpp"
#include "services/plot/registry/chart_type_registry.hpp"

namespace korv::plot::map {
namespace {

class Adapter : public GlobePainter {
 public:
  explicit Adapter(ChartPainter* p) : p_(p) {}
  void closed_path(std::span<const ScreenPoint> points, std::uint32_t fill, float stroke_width,
                   std::uint32_t stroke) override {
    buf_.clear();
    for (const ScreenPoint& s : points) buf_.push_back({s.x, s.y});
    p_->closed_path(buf_, fill, stroke_width, stroke);
  }

 private:
  ChartPainter* p_;
  std::vector<PainterPoint> buf_;
};

void draw_globe_type(const Plot3DDrawContext& c) {
  if (!c.painter || !c.camera) return;
  GlobeFrame f;
  f.highlight = c.hovered;
  f.values = c.values;
  f.visible = c.visible;
  f.labels = c.labels;
  const plot::Camera3D& v = *c.camera;
  f.camera = map::Camera3D{{v.eye[0], v.eye[1], v.eye[2]}, {v.target[0], v.target[1], v.target[2]},
                           {v.up[0], v.up[1], v.up[2]}, v.fov_y, v.aspect, v.near, v.far};
  f.rect = {c.rect.min_x, c.rect.min_y, c.rect.max_x, c.rect.max_y};
  f.max_value = c.max_value;
  Adapter a(c.painter);
  draw_globe_3d(f, &a);
}

// The viewer places the globe's hover points itself (it needs the labels),
// so the registered positioner places nothing.
const Plot3DTypeRecord kGlobe{"map", "globe_3d", draw_globe_type, no_points, 23};
Plot3DTypeRegistrar kReg(kGlobe);

}  // namespace
}  // namespace korv::plot::map
