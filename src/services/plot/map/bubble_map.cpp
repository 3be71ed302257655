/*
 * Draws bubble maps in two independent ways. build_bubble_map reads chart JSON, plans which rows
 * mark which countries, and lays coloured country shapes and their codes over a base map before
 * the page is finished. bubble_map_svg uses no geography: it appends circles on a grid, sized by
 * value, to the caller's SVG text. Both write the data index into an attribute, which ties a shape
 * back to its row.
 */
#include "services/plot/map/bubble_map.hpp"

#include <algorithm>
#include <cmath>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/map/map_page.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::map {

void build_bubble_map(std::string_view json, std::string& out) {
  MapInput in = read_map_input(json);
  // Input without rows still yields a finished page, with an empty drawing.
  if (in.n == 0) {
    finish_map_page(in, {}, out);
    return;
  }
  report_unmatched_labels("build_bubble_map", in);
  const std::vector<MapMark> marks = plan_map_marks("build_bubble_map", in);
  std::string svg;
  svg.reserve(map_svg_reserve(in.n));
  append_map_svg_open(svg, in.width, in.height, "#0d1117");
  append_base_layer(svg, in.width, in.height, " fill=\"#151b23\" stroke=\"#2a2a4a\" stroke-width=\"0.3\"");
  constexpr std::uint32_t kMapLand = 0x151b23;  // the base layer's fill
  const float W = static_cast<float>(in.width), H = static_cast<float>(in.height);
  std::string attrs;
  for (const MapMark& m : marks) {
    const CountryShape* c = m.country;
    const std::size_t i = m.row;
    // The colour follows the row, not the order of drawing, so leaving out one country does not
    // recolour the others. Row 12 starts the twelve colours again.
    const std::uint32_t rgb = MAP_COUNTRY_COLORS[i % MAP_COUNTRY_COLORS.size()];
    std::string col = "rgb(";
    text::append_int(col, (rgb >> 16) & 0xFF);
    col += ',';
    text::append_int(col, (rgb >> 8) & 0xFF);
    col += ',';
    text::append_int(col, rgb & 0xFF);
    col += ')';
    attrs.assign(" fill=\"").append(col).append("\" fill-opacity=\"0.7\" stroke=\"").append(col);
    attrs += "\" stroke-width=\"0.8\" data-idx=\"";
    text::append_uint(attrs, i);
    attrs += '"';
    append_country_paths(svg, *c, in.width, in.height, attrs);
    const MapPoint a = country_label_anchor(*c);
    const float x = a.x / kMapWidth * W, y = a.y / kMapHeight * H;
    text::put_i(svg, "<text x=\"", text::to_px(std::round(x)));
    text::put_i(svg, "\" y=\"", text::to_px(std::round(y)));
    // the code lies on its country, drawn over the map's land as the theme shows it
    svg += "\" fill=\"";
    // The 0.7 repeats the fill-opacity written above; change both together, or the ink is picked
    // for a colour the reader does not see.
    svg += html::text_ink(seen_mark_over(rgb, 0.7, kMapLand), "white");
    svg += "\" font-size=\"8\" text-anchor=\"middle\" dominant-baseline=\"middle\">";
    text::push_xml_escaped(svg, c->code);
    svg += "</text>";
  }
  svg += "</svg>";
  finish_map_page(in, svg, out);
}

void bubble_map_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                    std::int32_t, std::int32_t width, std::int32_t height, double ceiling, bool) {
  // Without a colour there is nothing to fill with.
  if (values.empty() || colours.empty()) return;
  const double m = std::isnan(ceiling) ? 1.0 : std::max(ceiling, 1.0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (is_missing(values[i])) continue;
    // The cell comes from the index, twenty to a row, so a missing value leaves a gap. At 800 by
    // 600, index 45 is column 5 of row 2, centred at (200, 120).
    const double cx = static_cast<double>(i % 20) / 20.0 * width;
    const double cy = std::floor(static_cast<double>(i / 20)) / 10.0 * height;
    const double q = values[i] / m;
    // The square root makes the circle's area, before the added 3, grow with the value: a quarter
    // of the maximum gives 9 + 3 = 12 and the maximum 21. Zero and negative values get 3.
    const std::int64_t r = std::isnan(q) ? 3 : static_cast<std::int64_t>(text::to_px(18 * std::sqrt(std::clamp(q, 0.0, 1.0)))) + 3;
    const std::string& c = colours[i % colours.size()];
    text::put_i(out, "<circle cx=\"", text::to_px(cx));
    text::put_i(out, "\" cy=\"", text::to_px(cy));
    text::put_i(out, "\" r=\"", r);
    out += "\" fill=\"";
    text::push_xml_escaped(out, c);
    out += "\" fill-opacity=\"0.6\" stroke=\"";
    text::push_xml_escaped(out, c);
    text::put_i(out, "\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"", static_cast<std::int64_t>(i));
    out += "\"/>";
  }
}

}  // namespace korv::plot::map

KORV_REGISTER_CALL(build_bubble_map, ::korv::plot::map::build_bubble_map)
