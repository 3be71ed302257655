// A wide hole holding the compact total.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {
void render_sunburst_donut(std::string& out, const SunburstSpec& spec) {
  sunburst::SegmentStyle st;
  st.hole_fraction = 0.2;
  st.reserve_extra = 2048;
  st.tail = [](std::string& svg, std::uint32_t c, std::uint64_t d) {
    static constexpr const char* kOp[] = {"0.92", "0.78", "0.68", "0.58"};
    text::put_hex(svg, " fill=\"", c);
    svg.append("\" opacity=\"").append(kOp[d < 3 ? d : 3]).append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
  };
  st.light = [](std::uint64_t) { return true; };
  st.centre = [](std::string& svg, const SunburstLayout& L) {
    text::put_i(svg, "<circle cx=\"", L.cx);
    text::put_i(svg, "\" cy=\"", L.cy);
    text::put_i(svg, "\" r=\"", add32(L.hole, -1));
    svg.append("\" fill=\"none\" stroke=\"rgba(255,255,255,0.18)\" stroke-width=\"1\"/>");
    text::put_i(svg, "<text x=\"", L.cx);
    text::put_i(svg, "\" y=\"", add32(L.cy, -4));
    // The hole shows the page.
    svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
               "fill=\"");
    svg.append(ink_on_page("#94a3b8")).append("\">TOTAL</text>");
    text::put_i(svg, "<text x=\"", L.cx);
    text::put_i(svg, "\" y=\"", add32(L.cy, 12));
    svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
               "font-weight=\"700\" fill=\"#1e293b\">");
    // The hole is see-through: the total takes dark ink to show on the page.
    // A total past the largest double is written from its units ("3.4e308"),
    // as the pie's total is, never saturated.
    if (std::isfinite(std::ldexp(L.total, L.unit))) text::append_compact_label(svg, L.value_of(L.total));
    else append_scaled_number(svg, L.total, L.unit, 3);
    svg.append("</text>");
  };
  sunburst::draw_static_sunburst(out, spec, st);
}

}  // namespace korv::plot
