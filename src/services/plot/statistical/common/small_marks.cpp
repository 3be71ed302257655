/*
 * Words the notice about marks under a pixel and works out how many names an axis or ring has room
 * for. The ring step is the axis step applied to the arc between neighbouring names, so both rest
 * on label_step. marked_name_width measures a name as it stands after cutting, so that a step
 * taken from it fits the text shown.
 */
#include "services/plot/statistical/common/small_marks.hpp"

#include <cmath>
#include <string>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

void say_small_marks(std::string_view family, std::size_t count, std::size_t total, std::string_view items,
                     std::string_view what) {
  if (count == 0) return;
  std::string line = "korvanth: ";
  line.append(family).append(": ").append(std::to_string(count)).append(" of ").append(std::to_string(total));
  line.append(" ").append(items).append(" ").append(what).append("\n");
  diag::write_line(line);
}

std::string drawn_as_one(std::string_view item, std::string_view label, double share_percent,
                         std::string_view whole) {
  std::string what = "are narrower than a pixel and are drawn as one ";
  what.append(item).append(", '").append(label).append("' (");
  text::append_two_decimals(what, share_percent);
  what.append("% of ").append(whole).append(")");
  return what;
}

std::size_t label_step(double slot, double room) noexcept {
  // The negated tests also catch NaN in either argument. Otherwise the ratio is rounded up: slots
  // of 10 px with 34 px needed give 3.4, so every 4th item is labelled.
  if (!(slot < room) || !(slot > 0.0)) return 1;
  return to_count_sat(std::ceil(room / slot));  // (a slot near 0 saturates)
}

RingLabels ring_label_step(std::size_t count, double radius, double room) noexcept {
  RingLabels r{count, 1};
  // Each name gets an equal arc. Twelve names at radius 100 have about 52.4 px each, so a room of
  // 60 labels every 2nd.
  if (count > 1) r.every = label_step(6.283185307179586 * radius / static_cast<double>(count), room);
  return r;
}

double marked_name_width(std::string_view name, double font_px, std::size_t limit, bool bold) noexcept {
  if (name.size() <= limit) return name_text_width(name, font_px, bold);
  // Without the test a limit of 0 would wrap to the largest std::size_t instead of leaving no room
  // before the ellipsis.
  return name_text_width(cut_name(name, limit > 0 ? limit - 1 : 0), font_px, bold) +
         name_text_width(kEllipsis, font_px, bold);
}

}  // namespace korv::plot
