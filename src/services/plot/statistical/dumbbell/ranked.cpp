// The ranked dumbbell row: optional rank number, shorter label, thick connector.
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {

void write_ranked_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r,
                      const DumbbellRowPlace& p) {
  std::string& o = f.text;
  if (p.named && c.show_text) {
    // Rank counted from the bottom row, whatever the values.
    text::put_i(o, f.look->rank_open, add32(f.left, -110));
    text::put_i(o, "\" y=\"", add32(p.y, 4));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"12\" font-weight=\"700\" fill=\"#6366F1\">#");
    const bool thinned = c.places.size() == p.n;
    text::append_uint(o, static_cast<std::uint64_t>(thinned ? c.whole_rows - c.places[p.i] : p.n - p.i));
    o.append("</text>");
  }
  write_dumbbell_row_label(f, r.labels, p, 16);
  dumbbell_marks::connector(o, p, "\" stroke=\"#475569\" stroke-width=\"3.2\" stroke-linecap=\"round\"/>");
  dumbbell_marks::dots(f, c, r, p, 6, 6);
}

}  // namespace korv::plot
