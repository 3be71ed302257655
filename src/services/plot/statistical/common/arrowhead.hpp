#pragma once
// Arrowheads of directed edges: a narrow filled triangle at the tip.
#include <string>
#include <string_view>

namespace korv::plot {

// angle: direction of travel at the tip in radians (0 along +x, pi/2 down);
// size: distance from the tip to each back corner.
void write_arrowhead(std::string& out, double tip_x, double tip_y, double angle, double size,
                     std::string_view colour);

}  // namespace korv::plot
