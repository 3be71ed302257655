// The glow dumbbell row: thin connector and translucent halos under the dots.
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {
namespace {

void halo(std::string& o, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  dumbbell_marks::plain_circle(o, x, y, "\" r=\"12\" fill=\"");
  text::append_hex_rgb(o, colour);
  o.append("\" fill-opacity=\"0.18\"/>");
}

}  // namespace

void write_glow_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p) {
  std::string& o = f.text;
  write_dumbbell_row_label(f, r.labels, p);
  dumbbell_marks::connector(o, p, f.look->glow_connector);
  if (p.has_start) halo(o, p.xs, p.y, r.start_color);
  if (p.has_end) halo(o, p.xe, p.y, r.end_color);
  dumbbell_marks::dots(f, c, r, p, 5, 5);
}

}  // namespace korv::plot
