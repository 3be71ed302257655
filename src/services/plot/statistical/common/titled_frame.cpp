#include "services/plot/statistical/common/titled_frame.hpp"

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

void write_svg_open_titled(std::string& svg, std::string_view title, std::int32_t width, std::int32_t height,
                           std::int32_t baseline) {
  write_svg_open(svg, width, height);
  if (title.empty()) return;
  text::put_i(svg, "<text x=\"", width / 2);
  text::put_i(svg, "\" y=\"", baseline);
  svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
             "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
  text::push_xml_escaped(svg, title);
  svg.append("</text>");
}

}  // namespace korv::plot
