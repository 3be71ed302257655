// Pale fills; the branch colour moves to a stroke that thins by ring.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

namespace korv::plot {

void render_sunburst_outlined(std::string& out, const SunburstSpec& spec) {
  sunburst::SegmentStyle st;
  st.tail = [](std::string& svg, std::uint32_t c, std::uint64_t d) {
    static constexpr const char* kW[] = {"3", "2.4", "1.8", "1.4"};
    text::put_hex(svg, " fill=\"#ffffff\" fill-opacity=\"0.6\" stroke=\"", c);
    svg.append("\" stroke-width=\"").append(kW[d < 3 ? d : 3]).append("\" stroke-linejoin=\"round\"/>");
  };
  st.light = [](std::uint64_t) { return false; };
  sunburst::draw_static_sunburst(out, spec, st);
}

}  // namespace korv::plot
