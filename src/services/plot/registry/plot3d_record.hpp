#pragma once
// The native 3D chart types: the orbit camera every draw function and
// positioner receives, the per-paint draw context, and the load-time records
// a subsystem pushes so that its group loader can register the type.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry/registry.hpp"
#include "services/plot/default/chart_types.hpp"

namespace korv::plot {

using Vec3f = std::array<float, 3>;

// The first seven fields are the projection camera; the rest is the orbit
// state the view turns into eye and target.
struct Camera3D {
  Vec3f eye{0.5003981f, 0.4999998f, 0.7068252f};
  Vec3f target{0, 0, 0};
  Vec3f up{0, 0, 1};
  float fov_y = 0.7853982f;
  float aspect = 1.0f;
  float near = 0.001f, far = 1000.0f;
  Vec3f orbit_target{0, 0, 0};
  float distance = 1.0f;
  float yaw = 0.785f;
  float pitch = 0.785f;
  float zoom = 1.0f;
  std::array<float, 2> pan{0, 0};
};

inline constexpr float kPitchLimit = 1.4707963f;

struct Plot3DDrawContext {
  std::optional<std::uint64_t> hovered;
  ChartPainter* painter = nullptr;
  std::span<const std::uint32_t> palette;
  std::span<const double> values;
  std::span<const std::uint64_t> visible;
  const Camera3D* camera = nullptr;
  std::span<const std::string> labels;
  Rect2f rect;
  double max_value = 1.0;
};

using Plot3DDraw = void (*)(const Plot3DDrawContext&);
using Plot3DPositioner = std::vector<std::pair<Point2f, std::uint64_t>> (*)(
    std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
    const Camera3D& camera, const Rect2f& rect);

struct Plot3DTypeRecord {
  std::string_view group;
  std::string_view name;
  Plot3DDraw draw = nullptr;
  Plot3DPositioner positioner = nullptr;
  std::uint8_t id = 0;
};

// Every record pushed at load; walked only after load.
reg::List<Plot3DTypeRecord>& plot3d_type_records();

// One static object per record:
//   static const korv::plot::Plot3DTypeRecord kRow{"default", "line_3d", draw, pos, 3};
//   static korv::plot::Plot3DTypeRegistrar kReg(kRow);
class Plot3DTypeRegistrar {
 public:
  explicit Plot3DTypeRegistrar(const Plot3DTypeRecord& r) noexcept : reg_(plot3d_type_records(), r) {}

 private:
  reg::Registrar<Plot3DTypeRecord> reg_;
};

}  // namespace korv::plot
