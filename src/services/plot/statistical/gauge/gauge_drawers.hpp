#pragma once
// The dial drawers: each appends its marks to an SVG text that already holds
// the root, from the render record and a geometry computed with its factors.
#include <string>

#include "services/plot/statistical/gauge/common/dial.hpp"

namespace korv::plot {

void draw_gauge_basic(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_radial(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_arc270(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_sleek(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_tick(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_segmented(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_glow(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);
void draw_gauge_concentric(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);

using GaugeDrawer = void (*)(std::string&, const GaugeSpec&, const GaugeGeometry&);
// Drawer of a dial variant; the sparkline index (and anything else) gives basic.
GaugeDrawer gauge_drawer(std::uint8_t variant) noexcept;

// The whole sparkline page (before the finisher) into `page`.
void build_gauge_sparkline(std::string& page, const GaugeSpec& spec);
// Past the page's budget (drawn under an allowance) a sparkline's history
// is decimated to the card's pixel columns, each one's first, last, least
// and greatest, with the change's ends and each gap's start kept.
void thin_gauge_history(GaugeSpec& spec);

// The page of any variant, before the finisher.
std::string render_gauge_page(const GaugeSpec& spec);

}  // namespace korv::plot
