#pragma once
// The opening of a static chart's SVG: root, background and, when there is
// one, the centred title on the family's baseline. The root stays open.
#include <cstdint>
#include <string>
#include <string_view>

namespace korv::plot {

void write_svg_open_titled(std::string& svg, std::string_view title, std::int32_t width, std::int32_t height,
                           std::int32_t baseline);

// Generic over any render record that carries title, width and height.
template <class Record>
void write_svg_open_titled(std::string& svg, const Record& record, std::int32_t baseline) {
  write_svg_open_titled(svg, record.title, record.width, record.height, baseline);
}

}  // namespace korv::plot
