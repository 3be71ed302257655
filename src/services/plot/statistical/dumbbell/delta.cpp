// The delta dumbbell row: a green or red band between the two dots.
#include <algorithm>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {

void write_delta_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p) {
  std::string& o = f.text;
  write_dumbbell_row_label(f, r.labels, p);
  const std::int32_t x_min = std::min(p.xs, p.xe);
  const std::int64_t w = static_cast<std::int64_t>(std::max(p.xs, p.xe)) - x_min;
  // The values decide the colour, not the pixels; a band needs both ends.
  const bool rises = r.end_values[p.i] >= r.start_values[p.i];
  if (p.whole()) {
    text::put_i(o, "<rect x=\"", x_min);
    text::put_i(o, "\" y=\"", add32(p.y, -4));
    text::put_i(o, "\" width=\"", w >= 2 ? w : 1);
    o.append(rises ? "\" height=\"8\" rx=\"4\" fill=\"#10b981\" fill-opacity=\"0.55\"/>"
                   : "\" height=\"8\" rx=\"4\" fill=\"#ef4444\" fill-opacity=\"0.55\"/>");
  }
  dumbbell_marks::dots(f, c, r, p, 6, 6);
}

}  // namespace korv::plot
