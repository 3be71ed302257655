// Dashed line: every series as one dashed polyline, the dash arrays taken in
// turn from a fixed table unless one pattern is given for all.
#include <array>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {
constexpr std::array<std::string_view, 5> AUTO_DASH_PATTERNS{"8,4", "2,3", "10,3,2,3", "6,2", "1,3"};
}

std::string render_dashed_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.per_point = 100})) return {};
  const bool given = !spec.dash_pattern.empty() && spec.dash_pattern != "auto";
  std::string& o = fr.f.out;
  std::string head;
  for (std::size_t i = 0; i < fr.series.size(); ++i) {
    const LineFrameSeries& s = fr.series[i];
    head.clear();
    put_hex(head, "\" fill=\"none\" stroke=\"", s.colour);
    put_f2(head, "\" stroke-width=\"", spec.stroke_width);
    head.append("\" stroke-dasharray=\"");
    if (given)
      text::push_xml_escaped(head, spec.dash_pattern);
    else
      head.append(AUTO_DASH_PATTERNS[i % AUTO_DASH_PATTERNS.size()]);
    head.append("\" stroke-linecap=\"round\" points=\"");
    write_line_runs(o, fr, i, head);
  }
  return close_line_frame(std::move(fr), spec);
}

}  // namespace korv::plot
