#pragma once
// The viewBox of a root that writes its own size. Pages stretch every svg to
// the window's width; without a viewBox the drawing is cut instead of scaled.
// A size of 0 or less has no valid viewBox and gets none.
#include <cstdint>
#include <string>

#include "platform/text/numtext.hpp"

namespace korv::plot {

inline void append_view_box(std::string& out, std::int64_t w, std::int64_t h) {
  if (w <= 0 || h <= 0) return;
  out.append(" viewBox=\"0 0 ");
  text::append_int(out, w);
  out.push_back(' ');
  text::append_int(out, h);
  out.push_back('"');
}

}  // namespace korv::plot
