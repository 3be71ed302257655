// The barbell dumbbell row: a dark bar and two tall plates in place of dots.
#include <algorithm>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {
namespace {

// Every plate's card names its row and its end and shows its value, as a
// dot's does, the row's name written or not.
void plate(std::string& o, const DumbbellRows& r, std::size_t i, int s, std::string_view end, std::int32_t x,
           std::int32_t y, std::uint32_t colour) {
  o.append("<rect");
  append_dumbbell_card(o, r, i, s, end);
  text::put_i(o, "\" x=\"", add32(x, -7));
  text::put_i(o, "\" y=\"", add32(y, -11));
  text::put_hex(o, "\" width=\"14\" height=\"22\" rx=\"2\" fill=\"", colour);
  o.append("\"/>");
}

}  // namespace

void write_barbell_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p) {
  std::string& o = f.text;
  write_dumbbell_row_label(f, r.labels, p);
  const std::int32_t x_min = std::min(p.xs, p.xe);
  const std::int64_t w = static_cast<std::int64_t>(std::max(p.xs, p.xe)) - x_min;
  if (p.whole()) {
    text::put_i(o, "<rect x=\"", x_min);
    text::put_i(o, "\" y=\"", add32(p.y, -5));
    text::put_i(o, "\" width=\"", w >= 2 ? w : 1);
    o.append("\" height=\"10\" rx=\"2\" fill=\"#475569\"/>");
  }
  if (p.has_start) plate(o, r, p.i, 0, c.series_name_start, p.xs, p.y, r.start_color);
  if (p.has_end) plate(o, r, p.i, 1, c.series_name_end, p.xe, p.y, r.end_color);
}

}  // namespace korv::plot
