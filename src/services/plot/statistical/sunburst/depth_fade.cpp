// Opacity falls steadily with depth; labels go dark past the first ring.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

namespace korv::plot {

void render_sunburst_depth_fade(std::string& out, const SunburstSpec& spec) {
  sunburst::SegmentStyle st;
  st.tail = [](std::string& svg, std::uint32_t c, std::uint64_t d) {
    text::put_hex(svg, " fill=\"", c);
    text::put_f2(svg, "\" opacity=\"", std::max(-0.18 * double(d) + 1.0, 0.25));
    svg.append("\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
  };
  st.light = [](std::uint64_t d) { return d == 0; };
  sunburst::draw_static_sunburst(out, spec, st);
}

}  // namespace korv::plot
