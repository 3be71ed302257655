/*
 * Builds the HTML globe page from chart JSON and writes the country outlines that go with it.
 * build_globe3d_chart cuts the three number arrays to their shortest length, fills a globe-mode
 * Page3D with the complete points and passes the page through the common finishing step.
 * append_globe_map_script supplies the outlines as a script variable, which travels as the page's
 * extra script. Without points the page text stays empty, yet the finishing step still runs.
 */
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/map/_3d/globe_html.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot::map {
namespace {

std::size_t thinning_step(std::size_t c) {
  if (c < 31) return 1;
  if (c <= 80) return 2;
  if (c <= 200) return 3;
  return 5;
}

// Nearest integer, halves away from zero, saturating into 32 bits.
std::int32_t unit10k(float v) { return text::to_px(std::round(static_cast<double>(v))); }

}  // namespace

void append_globe_map_script(std::string& out, std::span<const CountryShape> countries) {
  out += "var MAP=[";
  // The flag spans the rings of all countries and is cleared only after a ring has passed the size
  // test, so a skipped ring leaves no stray comma.
  bool first = true;
  for (const CountryShape& c : countries) {
    for (const Polygon& p : normalise_country_polygons(c.polygons)) {
      const std::size_t n = p.size();
      if (n < 3) continue;
      if (!first) out += ',';
      first = false;
      out += '[';
      const std::size_t step = thinning_step(n);
      bool lead = true;
      for (std::size_t i = 0; i < n; ++i) {
        // The last point is kept whatever the step, so a thinned ring still ends where its outline
        // does. With 90 points the step is 3: indices 0 to 87 give 30 points and index 89 makes
        // 31.
        if (i % step != 0 && i != n - 1) continue;
        if (!lead) out += ',';
        lead = false;
        text::append_int(out, unit10k(p[i].x * 10000.0f));
        out += ',';
        text::append_int(out, unit10k(p[i].y * 10000.0f));
      }
      out += ']';
    }
  }
  out += "];\n";
}

void build_globe3d_chart(std::string_view json, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& opt = all.options;
  static const std::vector<double> none;
  const std::vector<double>& lats = all.data.lats ? *all.data.lats : none;
  const std::vector<double>& lons = all.data.lons ? *all.data.lons : none;
  const std::vector<double>& values = all.data.values ? *all.data.values : none;
  const std::size_t n = std::min({lats.size(), lons.size(), values.size()});
  say_first_drawn("globe", {{"lats", lats.size()}, {"lons", lons.size()}, {"values", values.size()}}, "points");

  std::vector<std::string> labels;
  if (opt.point_labels && !opt.point_labels->empty()) {
    labels = *opt.point_labels;
  } else {
    labels.reserve(n);
    for (std::size_t i = 0; i < n; ++i) labels.push_back("Point " + std::to_string(i + 1));
  }
  // The colour number is the row index. If the middle one of three rows is dropped below, the
  // points left carry 0 and 2 and still find the first and third label.
  std::vector<double> colours(n);
  for (std::size_t i = 0; i < n; ++i) colours[i] = static_cast<double>(i);

  // background takes precedence over bg_color even when it is empty; the page then gets no
  // background override at all.
  std::optional<std::string_view> bg;
  if (opt.background) bg = *opt.background;
  else if (opt.bg_color) bg = *opt.bg_color;
  if (bg && bg->empty()) bg.reset();

  std::string page;
  if (n > 0) {
    std::string map_js;
    map_js.reserve(120000);
    append_globe_map_script(map_js, WORLD_MAP());
    html::Page3D pg;
    pg.mode = html::Page3dMode::globe;
    pg.title = all.title;
    // A point with a missing latitude, longitude or value is left out; the
    // colour numbers keep the labels paired with the points drawn.
    const stat3d::PresentPoints kept = stat3d::present_points(std::span(lons).first(n), std::span(lats).first(n),
                                                              std::span(values).first(n), colours);
    pg.x = kept.x;
    pg.y = kept.y;
    pg.z = kept.z;
    pg.x_label = "Longitude";
    pg.y_label = "Latitude";
    pg.z_label = "Value";
    pg.color_values = kept.c;
    pg.point_labels = labels;
    pg.width = opt.width.value_or(800);
    pg.height = opt.height.value_or(600);
    pg.background = bg;
    pg.style = bar3d_style_of(opt.scene.value_or("studio"));
    pg.extra_script = map_js;
    html::build_3d_page(page, pg);
  }
  std::string done = finish_page_basic(std::move(page), opt);
  // Text the caller already has in out is kept and the page goes after it; the move saves a copy
  // when there is none.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

}  // namespace korv::plot::map

KORV_REGISTER_CALL(build_globe3d_chart, ::korv::plot::map::build_globe3d_chart)
KORV_THINNING(build_globe3d_chart, ::korv::kLeadingCut)
