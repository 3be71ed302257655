#pragma once
// Pieces the three circle-pack renderers share.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot::circle_pack_detail {

// svg start tag without viewBox, then the zk-bg rectangle.
inline void write_bare_svg_open(std::string& out, std::int32_t w, std::int32_t h, bool role = true) {
  out.append("<svg xmlns=\"");
  out.append(SVG_NS);
  text::put_i(out, role ? "\" role=\"group\" width=\"" : "\" width=\"", w);
  text::put_i(out, "\" height=\"", h);
  out.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
}

// The bold title line at the top of the drawing; nothing for an empty title.
inline void write_title_text(std::string& out, std::string_view title, std::int32_t w) {
  if (title.empty()) return;
  text::put_f2(out, "<text x=\"", static_cast<double>(w) * 0.5);
  out.append(
      "\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"14\" font-weight=\"700\" "
      "fill=\"#1a202c\" class=\"zk-ttl\">");
  text::push_xml_escaped(out, title);
  out.append("</text>");
}

// A circle's card, written or not: its path ("Europe — France", a root
// alone) and its value, none where that is missing.
inline void append_pack_card(std::string& out, std::string_view parent, std::string_view label, double value) {
  append_card_label(out, parent, label);
  if (!is_present(value)) return;
  text::put_derived(out, " data-v=\"", value);
  out.push_back('"');
}

// Label text centred 4 px below the circle's centre, cut where it would
// pass the page `page_w` wide (whole in its title).
inline void write_label(std::string& out, double x, double y, std::string_view fill, std::string_view weight,
                        double font_size, std::string_view label, double page_w) {
  text::put_f2(out, "<text x=\"", x);
  text::put_f2(out, "\" y=\"", y + 4.0);
  out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" fill=\"");
  out.append(fill);
  if (!weight.empty()) {
    out.append("\" font-weight=\"");
    out.append(weight);
  }
  text::put_f2(out, "\" font-size=\"", font_size);
  out.append("\">");
  append_name_on_page(out, label, font_size, x, TickAnchor::middle, page_w, weight == "700");
  out.append("</text>");
}

// A focused leaf's name: a soft white where it reads on the leaf just
// written, else the ink rule's colour.
inline std::string_view leaf_ink(std::string_view out) noexcept { return soft_white_ink(seen_last_shape(out)); }

// Radius ordering largest first; NaN after every number so the order stays strict.
inline bool larger_first(double a, double b) noexcept {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

}  // namespace korv::plot::circle_pack_detail
