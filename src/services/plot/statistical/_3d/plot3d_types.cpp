#include "services/plot/statistical/_3d/plot3d_types.hpp"

namespace korv::plot {
namespace {

// The seaborn 3D types draw exactly like their "default" counterparts.
const Plot3DTypeRecord kSeabornScatter{"seaborn", "seaborn_scatter_3d", 4, 0x2C};
const Plot3DTypeRecord kSeabornLine{"seaborn", "seaborn_line_3d", 3, 0x2B};
const Plot3DTypeRecord kSeabornBar{"seaborn", "seaborn_bar_3d", 5, 0x2D};
reg::Registrar<Plot3DTypeRecord> r_scatter(plot3d_type_records, kSeabornScatter);
reg::Registrar<Plot3DTypeRecord> r_line(plot3d_type_records, kSeabornLine);
reg::Registrar<Plot3DTypeRecord> r_bar(plot3d_type_records, kSeabornBar);

}  // namespace
}  // namespace korv::plot
