// Branch colours fading by ring, white keylines.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

namespace korv::plot {

void render_sunburst_basic(std::string& out, const SunburstSpec& spec) {
  sunburst::SegmentStyle st;
  st.tail = [](std::string& svg, std::uint32_t c, std::uint64_t d) {
    static constexpr char kOp[4][5] = {"0.92", "0.76", "0.66", "0.56"};
    // The pieces below go through a raw pointer into this room, so a longer tail needs the 96
    // raised with it.
    text::Room w(svg, 96);
    char* p = text::write_lit(w.p, " fill=\"");
    p = text::write_hex_rgb(p, c);
    p = text::write_lit(p, "\" opacity=\"");
    // Every d from 3 up shares the last opacity: d = 5 reads kOp[3], 0.56.
    p = text::write_lit(p, kOp[d < 3 ? d : 3]);
    w.p = text::write_lit(p, "\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
  };
  st.light = [](std::uint64_t) { return true; };
  sunburst::draw_static_sunburst(out, spec, st);
}

}  // namespace korv::plot
