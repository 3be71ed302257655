// Segments pulled in on every side so the background shows between them.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

namespace korv::plot {

void render_sunburst_gapped(std::string& out, const SunburstSpec& spec) {
  sunburst::SegmentStyle st;
  st.min_span = 0.045;
  st.gapped = true;
  st.tail = [](std::string& svg, std::uint32_t c, std::uint64_t d) {
    static constexpr const char* kOp[] = {"0.95", "0.82", "0.72", "0.62"};
    text::put_hex(svg, " fill=\"", c);
    svg.append("\" opacity=\"").append(kOp[d < 3 ? d : 3]).append("\"/>");
  };
  st.light = [](std::uint64_t) { return true; };
  sunburst::draw_static_sunburst(out, spec, st);
}

}  // namespace korv::plot
