// 3D scatter and line charts: the payload's coordinates passed to the 3D page
// unchanged; the two differ only in the drawing mode.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/page_args.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

namespace stat3d {

// Filters all the lists in one pass with a shared index, so entry i of each result list belongs to
// the same point.
PresentPoints present_points(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                             std::span<const double> c, std::span<const double> s) {
  std::size_t n = std::min({x.size(), y.size(), z.size()});
  // An empty `s` means no sizes were given, so it must not pull n down to 0.
  if (!s.empty()) n = std::min(n, s.size());
  // Coverage is judged against n before points are dropped, because colours are matched by their
  // original position. With x = {1, missing, 3} and colours {7, 8, 9}, the result is x = {1, 3}
  // and c = {7, 9}; with only two colours, c stays empty.
  const bool coloured = c.size() >= n;
  PresentPoints p;
  p.x.reserve(n);
  p.y.reserve(n);
  p.z.reserve(n);
  if (coloured) p.c.reserve(n);
  if (!s.empty()) p.s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A point is dropped whole, which keeps the lists parallel. A missing colour is not tested
    // here and goes through with its point.
    if (is_missing(x[i]) || is_missing(y[i]) || is_missing(z[i]) || (!s.empty() && is_missing(s[i]))) continue;
    p.x.push_back(x[i]);
    p.y.push_back(y[i]);
    p.z.push_back(z[i]);
    if (coloured) p.c.push_back(c[i]);
    if (!s.empty()) p.s.push_back(s[i]);
  }
  return p;
}

void say_point_lists(std::string_view family, std::span<const double> x, std::span<const double> y,
                     std::span<const double> z, std::span<const double> c, std::span<const double> s,
                     std::string_view sizes_key) {
  say_first_drawn(family, {{"x", x.size()}, {"y", y.size()}, {"z", z.size()}, {sizes_key, sizes_key.empty() ? 0 : s.size()}},
                  "points");
  std::size_t n = std::min({x.size(), y.size(), z.size()});
  // Here the key decides whether sizes count, not the list: a named but empty sizes list makes n
  // 0, and the colour message is then skipped.
  if (!sizes_key.empty()) n = std::min(n, s.size());
  // Compares with the count before missing points are removed, the same test as in present_points,
  // so message and drawing agree. For 5 points, 3 colours are reported as left out, while 8
  // colours are reported as running 3 past the points.
  if (n && !c.empty() && c.size() != n)
    say_lengths_differ(family, {{"points", n}, {"color_values", c.size()}},
                       c.size() < n ? "the colour values cover too few points and are left out"
                                    : "the colour values past the points are left out");
}

}  // namespace stat3d

namespace {

// Shared by both charts; absent lists are read as empty ones, so a payload without x, y or z
// yields a page with no points.
void build_points3d(std::string_view json, std::string& out, html::Page3dMode mode) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  static const std::vector<double> none;
  static const std::vector<std::string> no_labels;
  html::Page3D pg;
  pg.mode = mode;
  pg.title = all.title;
  // A point with a missing coordinate is left out; the line joins its neighbours.
  stat3d::say_point_lists(mode == html::Page3dMode::line ? "line_3d" : "scatter_3d", all.data.x ? *all.data.x : none,
                          all.data.y ? *all.data.y : none, all.data.z ? *all.data.z : none,
                          o.color_values ? *o.color_values : none);
  // Takes the same four lists that were just reported on, with no sizes, so `s` stays empty.
  const stat3d::PresentPoints p = stat3d::present_points(all.data.x ? *all.data.x : none, all.data.y ? *all.data.y : none,
                                                         all.data.z ? *all.data.z : none,
                                                         o.color_values ? *o.color_values : none);
  pg.x = p.x;
  pg.y = p.y;
  pg.z = p.z;
  pg.color_values = p.c;
  pg.point_labels = o.color_labels ? *o.color_labels : no_labels;
  page_defaults_3d(pg, o);
  // The fallback word "studio" matches no row of the style table, so a payload without a scene
  // ends up with the key "default"; "fr_terrain" would give "terrain".
  pg.style = bar3d_style_of(o.scene ? std::string_view(*o.scene) : std::string_view("studio"));
  std::string page;
  // Reads the filled page description, so each field has to be set above this call.
  html::build_3d_page(page, pg);
  append_page(out, finish_page_basic(std::move(page), o));
}

}  // namespace

void build_scatter3d_chart(std::string_view json, std::string& out) {
  build_points3d(json, out, html::Page3dMode::scatter);
}
void build_line3d_chart(std::string_view json, std::string& out) { build_points3d(json, out, html::Page3dMode::line); }

}  // namespace korv::plot

// Both calls declare the leading cut as their thinning form.
KORV_REGISTER_CALL(build_scatter3d_chart, ::korv::plot::build_scatter3d_chart)
KORV_THINNING(build_scatter3d_chart, ::korv::kLeadingCut)
KORV_REGISTER_CALL(build_line3d_chart, ::korv::plot::build_line3d_chart)
KORV_THINNING(build_line3d_chart, ::korv::kLeadingCut)
