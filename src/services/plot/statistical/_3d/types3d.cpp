// The statistical chart kinds in the viewer's 3D type registry. The native
// viewer has no drawing of its own for them: the rows only make the names
// and ids known (group type lists, lookup by id).
#include "services/plot/registry/plot3d_record.hpp"

namespace korv::plot::stat3d {
namespace {

void draw_nothing(const Plot3DDrawContext&) {}

std::vector<std::pair<Point2f, std::uint64_t>> no_points(std::span<const double>, double,
                                                         std::span<const std::uint64_t>, const Camera3D&,
                                                         const Rect2f&) {
  return {};
}

#define KORV_STAT3D_TYPE(ID, NAME)                                                   \
  const Plot3DTypeRecord kType##ID{"statistical", NAME, &draw_nothing, &no_points, ID}; \
  Plot3DTypeRegistrar kTypeReg##ID(kType##ID);

KORV_STAT3D_TYPE(70, "radar_3d")
KORV_STAT3D_TYPE(71, "lollipop_3d")
KORV_STAT3D_TYPE(72, "kde_3d")
KORV_STAT3D_TYPE(73, "ridgeline_3d")
KORV_STAT3D_TYPE(74, "pie_3d")
KORV_STAT3D_TYPE(75, "violin_3d")
KORV_STAT3D_TYPE(76, "heatmap_3d")
KORV_STAT3D_TYPE(77, "candlestick_3d")
KORV_STAT3D_TYPE(78, "dumbbell_3d")
KORV_STAT3D_TYPE(79, "funnel_3d")
KORV_STAT3D_TYPE(80, "sunburst_3d")
KORV_STAT3D_TYPE(81, "stacked_bar_3d")
KORV_STAT3D_TYPE(82, "surface_3d")
KORV_STAT3D_TYPE(83, "wireframe_3d")
KORV_STAT3D_TYPE(84, "mesh_3d")
KORV_STAT3D_TYPE(85, "voxels")
KORV_STAT3D_TYPE(86, "cone")
KORV_STAT3D_TYPE(87, "streamtube")
KORV_STAT3D_TYPE(88, "isosurface")

#undef KORV_STAT3D_TYPE

}  // namespace
}  // namespace korv::plot::stat3d
