// The 3D chart types of the "seaborn" group: the same native drawing and
// point placement as the "default" group's line, scatter and bar types.
#include "services/plot/registry/plot3d_record.hpp"
#include "viewer/chart/types3d.hpp"

namespace korv::plot {
namespace {

const Plot3DTypeRecord kSeabornScatter{"seaborn", "seaborn_scatter_3d", viewer::draw_scatter_3d,
                                       viewer::position_scatter_3d, 0x2C};
const Plot3DTypeRecord kSeabornLine{"seaborn", "seaborn_line_3d", viewer::draw_line_3d, viewer::position_line_3d, 0x2B};
const Plot3DTypeRecord kSeabornBar{"seaborn", "seaborn_bar_3d", viewer::draw_bar_3d, viewer::position_bar_3d, 0x2D};
Plot3DTypeRegistrar r_scatter(kSeabornScatter);
Plot3DTypeRegistrar r_line(kSeabornLine);
Plot3DTypeRegistrar r_bar(kSeabornBar);

}  // namespace
}  // namespace korv::plot
