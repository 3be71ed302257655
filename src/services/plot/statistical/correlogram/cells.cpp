// One correlogram cell in each of its marks, and the correlogram colours.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/correlogram/correlogram_record.hpp"

namespace korv::plot {

using text::put_f2;

namespace {

std::uint32_t chan(double v) noexcept {
  if (!(v > 0)) return 0;
  return v >= 255 ? 255u : static_cast<std::uint32_t>(v);
}

void put_colour_idx_tail(std::string& o, double r, std::string_view between, std::size_t index,
                         std::string_view card) {
  text::put_hex(o, "\" fill=\"", correlogram_color(r));
  o.append(between).append("\" data-idx=\"");
  text::append_int(o, static_cast<std::int32_t>(static_cast<std::uint32_t>(index)));
  o.push_back('"');
  o.append(card);
  o.append("/>");
}

}  // namespace

std::uint32_t correlogram_color(double r) noexcept {
  const double c = std::isnan(r) ? r : std::clamp(r, -1.0, 1.0);
  if (c >= 0) {
    const std::uint32_t R = chan(255 * c);
    const std::uint32_t G = chan(0.35 * R);
    return (R << 16) | (G << 8) | G;
  }
  const std::uint32_t m = chan(-255 * c);
  return (chan(0.35 * m) << 16) | (chan(0.55 * m) << 8) | m;
}

namespace {

// The size the value text of r is shown at in a cell of `size`: 0 where it
// is wider than its cell even at the least size (drawn, it would run over
// its neighbours and the row names).
double value_text_size(double size, double r) {
  if (!(std::isfinite(r) && std::fabs(r) < 1e15)) return kValueShownPx;
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2).ptr;
  return value_text_px(std::string_view(buf, static_cast<std::size_t>(end - buf)), size);
}

void put_value_text(std::string& o, double x, double y, double px, double r) {
  put_f2(o, "<text class=\"zk-val\" x=\"", x);
  put_f2(o, "\" y=\"", y + 4);
  o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
  append_value_font(o, px);
  o.append(" fill=\"#1e293b\">");
  // (two decimals while they hold the value; a cell of 1e308 would write 312 digits)
  if (std::isfinite(r) && std::fabs(r) >= 1e15) text::append_label(o, r);
  else text::append_fixed(o, r, 2);
  o.append("</text>");
}

}  // namespace

bool write_correlogram_value_text(std::string& o, double x, double y, double size, double r) {
  const double px = value_text_size(size, r);
  if (px == 0.0) return false;
  put_value_text(o, x, y, px, r);
  return true;
}

void write_correlogram_cell(std::string& o, std::string_view method, std::size_t index, double r, double cx,
                            double cy, double size, bool show_values, ValueTextCount& texts, std::string_view card) {
  auto value_text = [&] {
    ++texts.asked;
    if (write_correlogram_value_text(o, cx, cy, size, r)) ++texts.shown;
  };
  if (method == "number") {
    // A number too wide for its cell even at the least size: the cell is
    // painted in its value's colour, as the colour cells are, and the number
    // stays on its card, so a grid of many variables still shows every value.
    ++texts.asked;
    const double px = value_text_size(size, r);
    if (px == 0.0) {
      ++texts.painted;
      put_f2(o, "<rect x=\"", cx - 0.5 * size);
      put_f2(o, "\" y=\"", cy - 0.5 * size);
      put_f2(o, "\" width=\"", size);
      put_f2(o, "\" height=\"", size);
      put_colour_idx_tail(o, r, "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.5", index, card);
      return;
    }
    if (!card.empty()) {
      put_f2(o, "<rect x=\"", cx - 0.5 * size);
      put_f2(o, "\" y=\"", cy - 0.5 * size);
      put_f2(o, "\" width=\"", size);
      put_f2(o, "\" height=\"", size);
      o.append("\" fill=\"transparent\" data-idx=\"");
      text::append_int(o, static_cast<std::int32_t>(static_cast<std::uint32_t>(index)));
      o.push_back('"');
      o.append(card);
      o.append("/>");
    }
    put_value_text(o, cx, cy, px, r);
    ++texts.shown;
    return;
  }
  if (method == "pie") {
    const double a = std::isnan(r) ? r : std::min(1.0, std::fabs(r));
    const double R = 0.42 * size;
    if (a >= 0.999) {
      put_f2(o, "<circle cx=\"", cx);
      put_f2(o, "\" cy=\"", cy);
      put_f2(o, "\" r=\"", R);
      put_colour_idx_tail(o, r, "\" fill-opacity=\"0.85", index, card);
    } else {
      put_f2(o, "<circle cx=\"", cx);
      put_f2(o, "\" cy=\"", cy);
      put_f2(o, "\" r=\"", R);
      o.append("\" fill=\"none\" stroke=\"#cbd5e1\" stroke-width=\"1\"/><path data-idx=\"");
      text::append_int(o, static_cast<std::int32_t>(static_cast<std::uint32_t>(index)));
      o.push_back('"');
      o.append(card);
      const double th = 2 * std::numbers::pi * a - std::numbers::pi / 2;
      put_f2(o, " d=\"M", cx);
      put_f2(o, ",", cy);
      put_f2(o, " L", cx);
      put_f2(o, ",", cy - R);
      put_f2(o, " A", R);
      put_f2(o, ",", R);
      o.append(a > 0.5 ? " 0 1,1 " : " 0 0,1 ");
      text::append_two_decimals(o, cx + R * std::cos(th));
      put_f2(o, ",", cy + R * std::sin(th));
      text::put_hex(o, " Z\" fill=\"", correlogram_color(r));
      o.append("\" fill-opacity=\"0.85\"/>");
    }
  } else if (method == "square" || method == "color") {
    const double w = 0.94 * size, h = 0.5 * w;
    put_f2(o, "<rect x=\"", cx - h);
    put_f2(o, "\" y=\"", cy - h);
    put_f2(o, "\" width=\"", w);
    put_f2(o, "\" height=\"", w);
    put_colour_idx_tail(o, r, "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.5", index, card);
  } else if (method == "ellipse") {
    const double rx = 0.44 * size;
    double ry = (1 - 0.82 * std::fabs(r)) * rx;
    if (!(ry >= 0.05 * size)) ry = 0.05 * size;
    put_f2(o, "<ellipse cx=\"", cx);
    put_f2(o, "\" cy=\"", cy);
    put_f2(o, "\" rx=\"", rx);
    put_f2(o, "\" ry=\"", ry);
    o.append(r >= 0 ? "\" transform=\"rotate(-45.00 " : "\" transform=\"rotate(45.00 ");
    text::append_two_decimals(o, cx);
    put_f2(o, " ", cy);
    o.append(")");
    put_colour_idx_tail(o, r, "\" fill-opacity=\"0.85\" stroke=\"#1e293b\" stroke-width=\"0.5", index, card);
  } else {
    // a value past 1 (named on stderr) fills its cell, as 1 does, and no more
    double rad = std::min(1.0, std::fabs(r)) * size * 0.46;
    if (!(rad >= 1.5)) rad = 1.5;
    put_f2(o, "<circle cx=\"", cx);
    put_f2(o, "\" cy=\"", cy);
    put_f2(o, "\" r=\"", rad);
    put_colour_idx_tail(o, r, "\" fill-opacity=\"0.80", index, card);
  }
  if (show_values) value_text();
}

}  // namespace korv::plot
