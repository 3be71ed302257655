#pragma once
// Small markup pieces the variant row writers share.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"

namespace korv::plot::dumbbell_marks {

// "<line x1=xs y1=y x2=xe y2=y" + rest: the connector always runs start to end,
// and only when the row has both.
inline void connector(std::string& o, const DumbbellRowPlace& p, std::string_view rest) {
  if (!p.whole()) return;
  text::put_i(o, "<line x1=\"", p.xs);
  text::put_i(o, "\" y1=\"", p.y);
  text::put_i(o, "\" x2=\"", p.xe);
  text::put_i(o, "\" y2=\"", p.y);
  o.append(rest);
}

// A circle without data attributes: centre, radius literal, then the rest.
inline void plain_circle(std::string& o, std::int32_t cx, std::int32_t cy, std::string_view r_and_fill) {
  text::put_i(o, "<circle cx=\"", cx);
  text::put_i(o, "\" cy=\"", cy);
  o.append(r_and_fill);
}

// The data dots of a row that are present, start then end, so the end dot lies on top.
inline void dots(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p,
                 int start_radius, int end_radius) {
  if (p.has_start) write_dumbbell_dot(f, r, p.i, 0, c.series_name_start, p.xs, p.y, start_radius, r.start_color);
  if (p.has_end) write_dumbbell_dot(f, r, p.i, 1, c.series_name_end, p.xe, p.y, end_radius, r.end_color);
}

}  // namespace korv::plot::dumbbell_marks
