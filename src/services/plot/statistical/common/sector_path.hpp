#pragma once
// Path data of ring pieces for polar hierarchy charts: an annular sector (or a
// wedge from the centre) and a whole ring (or disc). Only the value of a `d`
// attribute is written; values are used as given, never clamped.
#include <string>

namespace korv::plot {

// Span [start, end] in fractions of a turn, 0 at the top, clockwise on screen.
// An inner radius below 0.5 draws a wedge from the centre.
void write_sector_path(std::string& out, double cx, double cy, double inner_radius, double outer_radius,
                       double start, double end);

// Two half-circle arcs per circle; the hole runs the other way round so the
// default fill rule leaves it empty. An inner radius below 0.5 draws a disc.
void write_ring_path(std::string& out, double cx, double cy, double inner_radius, double outer_radius);

}  // namespace korv::plot
