// The arrow dumbbell row: a dark connector with an arrowhead at the end.
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {

// Writes the arrowhead definition and the rows that use it. Each connector refers to the marker by
// the id zk-db-arr, so the definition must be on the same page and the two spellings must match,
// or the head is not drawn.
void write_arrow_defs(DumbbellFrame& f) {
  f.text.append(
      "<defs><marker id=\"zk-db-arr\" viewBox=\"0 0 10 10\" refX=\"8\" refY=\"5\" markerWidth=\"7\" "
      "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#475569\"/></marker></defs>");
}

void write_arrow_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p) {
  std::string& o = f.text;
  write_dumbbell_row_label(f, r.labels, p);
  dumbbell_marks::connector(o, p, "\" stroke=\"#475569\" stroke-width=\"2.2\" marker-end=\"url(#zk-db-arr)\"/>");
  // Half of the 2 wide stroke lies outside radius 5, so this ring reaches 6.
  if (p.has_start) {
    dumbbell_marks::plain_circle(o, p.xs, p.y, "\" r=\"5\" fill=\"#fff\" stroke=\"");
    text::append_hex_rgb(o, r.start_color);
    o.append("\" stroke-width=\"2\"/>");
  }
  dumbbell_marks::dots(f, c, r, p, 5, 6);
}

}  // namespace korv::plot
