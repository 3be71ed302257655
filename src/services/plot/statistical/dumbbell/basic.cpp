// The basic dumbbell row: grey round-capped connector and two dots.
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"

namespace korv::plot {

void write_basic_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p) {
  write_dumbbell_row_label(f, r.labels, p);
  dumbbell_marks::connector(f.text, p, f.look->basic_connector);
  dumbbell_marks::dots(f, c, r, p, 6, 6);
}

}  // namespace korv::plot
