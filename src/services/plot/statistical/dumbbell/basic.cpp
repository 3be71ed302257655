// The basic dumbbell row: grey round-capped connector and two dots.
#include "services/plot/statistical/dumbbell/dumbbell_marks.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

const DumbbellLook& dumbbell_look() noexcept {
  static constexpr DumbbellLook kCurrent{"\" stroke=\"#6b7280\" stroke-width=\"2\" stroke-linecap=\"round\"/>",
                                         "\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>", "<text class=\"zk-val\" x=\""};
  static constexpr DumbbellLook kEarlier{"\" stroke=\"#9ca3af\" stroke-width=\"2\" stroke-linecap=\"round\"/>",
                                         "\" stroke=\"#cbd5e1\" stroke-width=\"1.4\"/>", "<text x=\""};
  return build::is_earlier() ? kEarlier : kCurrent;
}

void write_basic_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p) {
  write_dumbbell_row_label(f, r.labels, p.i, p.y);
  dumbbell_marks::connector(f.text, p, f.look->basic_connector);
  dumbbell_marks::dots(f, c, r, p, 6, 6);
}

}  // namespace korv::plot
