/*
 * Writes the SVG root first and then the title, placed at half the width; an empty title leaves
 * the root alone.
 */
#include "services/plot/statistical/common/titled_frame.hpp"

#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

void write_svg_open_titled(std::string& svg, std::string_view title, std::int32_t width, std::int32_t height,
                           std::int32_t baseline) {
  write_svg_open(svg, width, height);
  if (title.empty()) return;
  write_title_text(svg, title, width / 2, baseline);
}

}  // namespace korv::plot
