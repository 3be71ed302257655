// Branch colours fading by ring, white keylines.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

namespace korv::plot {

void render_sunburst_basic(std::string& out, const SunburstSpec& spec) {
  sunburst::SegmentStyle st;
  st.tail = [](std::string& svg, std::uint32_t c, std::uint64_t d) {
    static constexpr const char* kOp[] = {"0.92", "0.76", "0.66", "0.56"};
    text::put_hex(svg, " fill=\"", c);
    svg.append("\" opacity=\"").append(kOp[d < 3 ? d : 3]).append("\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
  };
  st.light = [](std::uint64_t) { return true; };
  sunburst::draw_static_sunburst(out, spec, st);
}

}  // namespace korv::plot
