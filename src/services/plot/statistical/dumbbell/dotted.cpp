// The dotted dumbbell row: dashed grey connector and white rings under the dots.
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {
namespace {

// Draws a row as label, dashed connector, white rings and then dots, in that order because later
// SVG shapes paint over earlier ones.
void ring(std::string& o, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  dumbbell_marks::plain_circle(o, x, y, "\" r=\"5\" fill=\"#fff\" stroke=\"");
  text::append_hex_rgb(o, colour);
  // Half of the 2.2 stroke falls outside radius 5, so the ring reaches 6.1.
  o.append("\" stroke-width=\"2.2\"/>");
}

}  // namespace

void write_dotted_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r,
                      const DumbbellRowPlace& p) {
  std::string& o = f.text;
  write_dumbbell_row_label(f, r.labels, p);
  dumbbell_marks::connector(o, p, "\" stroke=\"#94a3b8\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>");
  // Each end is tested alone, so a row with one end still gets its ring.
  if (p.has_start) ring(o, p.xs, p.y, r.start_color);
  if (p.has_end) ring(o, p.xe, p.y, r.end_color);
  dumbbell_marks::dots(f, c, r, p, 5, 5);
}

}  // namespace korv::plot
