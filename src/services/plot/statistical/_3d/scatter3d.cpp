// 3D scatter and line charts: the payload's coordinates passed to the 3D page
// unchanged; the two differ only in the drawing mode.
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/call_registry.hpp"
#include "services/plot/statistical/_3d/page_args.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

void build_points3d(std::string_view json, std::string& out, html::Page3dMode mode) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  static const std::vector<double> none;
  static const std::vector<std::string> no_labels;
  html::Page3D pg;
  pg.mode = mode;
  pg.title = all.title;
  pg.x = all.data.x ? *all.data.x : none;
  pg.y = all.data.y ? *all.data.y : none;
  pg.z = all.data.z ? *all.data.z : none;
  pg.color_values = o.color_values ? *o.color_values : none;
  pg.point_labels = o.color_labels ? *o.color_labels : no_labels;
  page_defaults_3d(pg, o);
  pg.style = bar3d_style_of(o.scene ? std::string_view(*o.scene) : std::string_view("studio"));
  std::string page;
  html::build_3d_page(page, pg);
  append_page(out, finish_page_basic(std::move(page), o));
}

}  // namespace

void build_scatter3d_chart(std::string_view json, std::string& out) {
  build_points3d(json, out, html::Page3dMode::scatter);
}
void build_line3d_chart(std::string_view json, std::string& out) { build_points3d(json, out, html::Page3dMode::line); }

}  // namespace korv::plot

KORV_REGISTER_CALL(build_scatter3d_chart, ::korv::plot::build_scatter3d_chart)
KORV_REGISTER_CALL(build_line3d_chart, ::korv::plot::build_line3d_chart)
