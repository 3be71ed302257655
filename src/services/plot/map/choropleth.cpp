/*
 * Colours values on a ramp from blue through green to red, in two independent renderers.
 * build_choropleth reads chart JSON, finds the largest value, draws the planned countries over a
 * base map and finishes the page. choropleth_svg uses no map: it appends a grid of circles to the
 * caller's SVG text and takes its scale from the caller. Both divide a value by the scale and
 * clamp it before asking choropleth_ramp for the colour.
 */
#include "services/plot/map/choropleth.hpp"

#include <algorithm>
#include <cmath>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/map/map_page.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::map {
namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// NaN stays NaN (std::clamp would keep it too, but spell the intent out).
double clamp_t(double v) { return std::isnan(v) ? v : clamp01(v); }

std::int32_t channel(double term) {
  const double c = 255.0 * (std::isnan(term) ? term : clamp01(term));
  return text::to_px(c);
}

void append_rgb(std::string& out, Rgb c) {
  text::put_i(out, "rgb(", c.r);
  text::put_i(out, ",", c.g);
  text::put_i(out, ",", c.b);
  out += ')';
}

}  // namespace

// Three overlapping straight lines: t = 0 gives pure blue, 0.5 full green with half red, and 1
// pure red. At 0.25 blue and green both stand at half.
Rgb choropleth_ramp(double t) noexcept {
  return {channel(2 * t - 0.5), channel(1 - std::fabs(2 * t - 1)), channel(1 - 2 * t)};
}

void build_choropleth(std::string_view json, std::string& out) {
  MapInput in = read_map_input(json);
  if (in.n == 0) {
    finish_map_page(in, {}, out);
    return;
  }
  report_unmatched_labels("build_choropleth", in);
  const std::vector<MapMark> marks = plan_map_marks("build_choropleth", in);
  // Starting at 1 keeps the divisor positive and stops small data from being stretched: if the
  // largest value is 0.4, its country sits at t = 0.4, not at 1.
  double vmax = 1.0;
  for (const double v : in.values)
    if (is_present(v) && v > vmax) vmax = v;

  std::string svg;
  svg.reserve(map_svg_reserve(in.n));
  append_map_svg_open(svg, in.width, in.height, "#0f0f1e");
  append_base_layer(svg, in.width, in.height, " fill=\"#1a1a2e\" stroke=\"#2a2a4a\" stroke-width=\"0.3\"");
  std::string attrs;
  // A country without a value keeps the plain outline of the base layer.
  for (const MapMark& m : marks) {
    const std::size_t i = m.row;
    attrs.assign(" fill=\"");
    append_rgb(attrs, choropleth_ramp(clamp_t(in.values[i] / vmax)));
    attrs += "\" fill-opacity=\"0.85\" stroke=\"rgba(255,255,255,0.3)\" stroke-width=\"0.5\" data-idx=\"";
    text::append_uint(attrs, i);
    attrs += '"';
    append_country_paths(svg, *m.country, in.width, in.height, attrs);
  }
  svg += "</svg>";
  finish_map_page(in, svg, out);
}

void choropleth_svg(std::string& out, std::span<const double> values, std::span<const std::string>, std::int32_t,
                    std::int32_t width, std::int32_t height, double ceiling, bool) {
  if (values.empty()) return;
  const double m = std::isnan(ceiling) ? 1.0 : std::max(ceiling, 1.0);
  // Integer division puts the grid on whole pixels: a width of 810 gives columns of 40, so index
  // 19 is centred at x = 760.
  const std::int64_t cw = width / 20, ch = height / 10;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (is_missing(values[i])) continue;
    const double q = values[i] / m;
    // The radius starts at 4 and grows in step with the value: half the ceiling gives 8, the
    // ceiling itself 12.
    const std::int64_t r = std::isnan(q) ? 4 : static_cast<std::int64_t>(text::to_px(8 * q)) + 4;
    text::put_i(out, "<circle cx=\"", static_cast<std::int64_t>(i % 20) * cw);
    text::put_i(out, "\" cy=\"", static_cast<std::int64_t>(i / 20) * ch);
    text::put_i(out, "\" r=\"", r);
    out += "\" fill=\"";
    append_rgb(out, choropleth_ramp(clamp_t(q)));
    text::put_i(out, "\" fill-opacity=\"0.85\" stroke=\"white\" stroke-width=\"0.5\" class=\"interactive-point\" data-index=\"",
                static_cast<std::int64_t>(i));
    out += "\"/>";
  }
}

}  // namespace korv::plot::map

KORV_REGISTER_CALL(build_choropleth, ::korv::plot::map::build_choropleth)
