/*
 * Appends one SVG polygon to the string: the tip first, then two back corners found by reversing
 * the travel angle and swinging half a radian to each side.
 */
#include "services/plot/statistical/common/arrowhead.hpp"

#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"

namespace korv::plot {
namespace {

void point(std::string& out, double x, double y) {
  text::append_two_decimals(out, x);
  out.push_back(',');
  text::append_two_decimals(out, y);
}

}  // namespace

void write_arrowhead(std::string& out, double tip_x, double tip_y, double angle, double size,
                     std::string_view colour) {
  const double back = angle + 3.141592653589793;
  out.append("<polygon points=\"");
  point(out, tip_x, tip_y);
  out.push_back(' ');
  // With angle 0 and size 10 the corners lie about 8.78 behind the tip and 4.79 to either side.
  point(out, tip_x + size * std::cos(back - 0.5), tip_y + size * std::sin(back - 0.5));
  out.push_back(' ');
  point(out, tip_x + size * std::cos(back + 0.5), tip_y + size * std::sin(back + 0.5));
  out.append("\" fill=\"");
  text::push_xml_escaped(out, colour);
  out.append("\"/>");
}

}  // namespace korv::plot
