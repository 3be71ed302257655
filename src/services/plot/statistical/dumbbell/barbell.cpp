// The barbell dumbbell row: a dark bar and two tall plates in place of dots.
#include <algorithm>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {
namespace {

// A plate's card names its row only where the row's name is thinned from
// the page: there the card is the one place that still shows it.
void plate(std::string& o, std::size_t i, int s, std::int32_t x, std::int32_t y, std::uint32_t colour,
           std::string_view unnamed) {
  o.append("<rect data-idx=\"");
  text::append_uint(o, 2 * static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(s));
  o.append(s == 0 ? "\" data-series=\"0\"" : "\" data-series=\"1\"");
  if (!unnamed.empty()) {
    o.append(" data-lbl=\"");
    text::push_xml_escaped(o, unnamed);
    o.push_back('"');
  }
  text::put_i(o, " x=\"", add32(x, -7));
  text::put_i(o, "\" y=\"", add32(y, -11));
  text::put_hex(o, "\" width=\"14\" height=\"22\" rx=\"2\" fill=\"", colour);
  o.append("\"/>");
}

}  // namespace

void write_barbell_row(DumbbellFrame& f, const DumbbellChart&, const DumbbellRows& r, const DumbbellRowPlace& p) {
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
  const std::string_view unnamed = p.named ? std::string_view() : std::string_view(r.labels[p.i]);
  if (p.has_start) plate(o, p.i, 0, p.xs, p.y, r.start_color, unnamed);
  if (p.has_end) plate(o, p.i, 1, p.xe, p.y, r.end_color, unnamed);
}

}  // namespace korv::plot
