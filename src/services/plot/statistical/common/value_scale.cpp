/*
 * Writes value axes and the colour bar, and maps values to colours. The tick writers go over their
 * steps twice: first to collect the values and positions from which AxisTickTexts settles the
 * labels, then to draw. colour_scale_over takes the range from the values present, at() blends
 * between the two end colours, and write_colour_bar shows the same two colours as a gradient, with
 * the range's ends written by ColourBarTexts.
 */
#include "services/plot/statistical/common/value_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

namespace {
// lo + e (hi - lo), through halves where hi - lo passes the largest double;
// in units of 2^unit for an axis among the subnormal numbers.
double tick_at(double lo, double hi, double e, int unit) noexcept {
  // The result stays in units of 2^unit and is not scaled back. The callers therefore scale the
  // step they give AxisTickTexts by -unit as well, and pass the unit along.
  if (unit != 0) return std::ldexp(lo, -unit) + e * (std::ldexp(hi, -unit) - std::ldexp(lo, -unit));
  return std::isfinite(hi - lo) ? lo + e * (hi - lo) : span_point(lo, hi, e);
}
}  // namespace

void write_x_value_ticks(PlotFrame& f, int n, double lo, double hi, bool grid) {
  const std::int32_t bottom = add32(f.top, f.plot_height);
  // At least 1, since n divides below.
  n = std::clamp(n, 1, 64);
  std::vector<double> values, xs;
  const int unit = axis_unit(lo, hi);
  for (int g = 0; g <= n; ++g) {
    // Both ends are included, so n steps make n + 1 ticks: 0 to 10 in 4 steps gives 0, 2.5, 5,
    // 7.5, 10. The positions collected here must match those of the drawing loop.
    values.push_back(tick_at(lo, hi, double(g) / n, unit));
    xs.push_back(add32(f.left, to_px(double(f.plot_width) * g / n)));
  }
  // the labels of one axis take one form
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::x_rule,
                            std::ldexp(saturated_span(lo, hi), -unit) / n, 9.0, unit);
  for (int g = 0; g <= n; ++g) {
    const std::int32_t x = add32(f.left, to_px(double(f.plot_width) * g / n));
    // g = 0 falls on the plot's left edge, so it gets a label but no grid line.
    if (grid && g > 0) write_v_grid_line(f.out, x, f.top, bottom, true);
    write_x_tick_label(f.out, x, add32(bottom, 14), ticks, static_cast<std::size_t>(g));
  }
}

void write_y_value_ticks(PlotFrame& f, int n, double lo, double hi, bool grid) {
  const std::int32_t right = add32(f.left, f.plot_width);
  n = std::clamp(n, 1, 64);
  std::vector<double> values, xs;
  const int unit = axis_unit(lo, hi);
  for (int j = 0; j <= n; ++j) {
    values.push_back(tick_at(lo, hi, double(j) / n, unit));
    xs.push_back(add32(f.left, -4));
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::y_rule,
                            std::ldexp(saturated_span(lo, hi), -unit) / n, 9.0, unit);
  for (int j = 0; j <= n; ++j) {
    const double e = double(j) / n;
    // SVG's y grows downwards, hence 1 - e: lo sits at the bottom and hi at the top. With a plot
    // height of 200, e = 0.25 lies 150 px below the top.
    const std::int32_t y = add32(f.top, to_px(f.plot_height * (1.0 - e)));
    if (grid && j > 0) write_h_grid_line(f.out, f.left, right, y, true);
    write_y_tick_label(f.out, add32(f.left, -4), add32(y, 4), ticks, static_cast<std::size_t>(j));
  }
}

namespace {

// Blends one 8-bit channel and rounds it: from 0x00 to 0xff at t = 0.5 gives 127.5, so 128. It
// relies on at() keeping t in [0, 1]; a result above 255 would spill into the neighbouring
// channel.
std::uint32_t channel(std::uint32_t low, std::uint32_t high, int shift, double t) noexcept {
  const double a = double((low >> shift) & 0xff), b = double((high >> shift) & 0xff);
  const double v = std::round(a + t * (b - a));
  return v > 0.0 ? static_cast<std::uint32_t>(v) : 0u;
}

}  // namespace

std::uint32_t ColourScale::at(double c) const noexcept {
  // (values past the largest double apart take their part through halves)
  double t = axis_part(c, lo, hi, range);
  if (!(t > 0.0)) t = 0.0;  // NaN too
  if (t > 1.0) t = 1.0;
  return (channel(low, high, 16, t) << 16) | (channel(low, high, 8, t) << 8) | channel(low, high, 0, t);
}

ColourScale colour_scale_over(std::span<const double> values, std::uint32_t low, std::uint32_t high) noexcept {
  double mn = std::numeric_limits<double>::infinity(), mx = -mn;
  for (double v : values) {
    if (is_missing(v)) continue;
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
  ColourScale s;
  // With no value present mn is still +infinity and mx -infinity, so the test fails and the scale
  // keeps its initial lo and hi.
  if (mn <= mx) {
    s.lo = mn;
    s.hi = mx;
  }
  // The floor keeps the range above zero when all values are equal.
  s.range = std::max(s.hi - s.lo, 1e-9);
  s.low = low;
  s.high = high;
  return s;
}

// Tries the usual form for all texts; if a single one is too wide or claims too many digits, all
// are written again compactly, so the two forms never mix. The result of the second pass is not
// looked at, as there is no further form to fall back on.
ColourBarTexts::ColourBarTexts(std::span<const double> values, std::span<const double> rooms, double font_px,
                               BarTextForm usual) {
  const auto write_all = [&](bool compact) {
    texts_.clear();
    ends_.clear();
    bool fit = true;
    for (std::size_t k = 0; k < values.size(); ++k) {
      // The texts lie end to end in one string, with ends_[k] the offset just past text k: "1.50"
      // and "20.00" are stored as "1.5020.00" with ends 4 and 9.
      const std::size_t at = texts_.size();
      const double v = values[k];
      if (compact) text::append_compact_label(texts_, v);
      else if (usual != BarTextForm::two_decimals) text::append_label(texts_, v);
      else text::append_two_decimals(texts_, v);
      ends_.push_back(texts_.size());
      // Two decimals past 2^53 / 100 carry digits the value does not have.
      const bool holds = usual != BarTextForm::two_decimals || !(std::fabs(v) >= 0x1p53 / 100);
      // A value without a room of its own gets 0, which no text fits, so it forces the compact
      // form.
      const double room = k < rooms.size() ? rooms[k] : 0.0;
      fit = fit && holds && number_text_width(std::string_view(texts_).substr(at), font_px) + 1.0 <= room;
    }
    return fit;
  };
  if (write_all(false)) {
    if (usual == BarTextForm::label_one_form) one_run_of_decimals(values);
    return;
  }
  compact_ = true;
  write_all(true);
}

// Gives all texts as many decimals as the longest run among them: "0.5" beside "0.125" becomes
// "0.500".
void ColourBarTexts::one_run_of_decimals(std::span<const double> values) {
  // Plain labels only ("0.005", "-0.01"); one with an exponent keeps them all.
  unsigned most = 0, least = 99;
  for (std::size_t k = 0; k < ends_.size(); ++k) {
    const std::size_t from = k == 0 ? 0 : ends_[k - 1];
    const std::string_view t = std::string_view(texts_).substr(from, ends_[k] - from);
    if (t.find_first_not_of("-0123456789.") != std::string_view::npos) return;
    const std::size_t point = t.find('.');
    const unsigned d = point == std::string_view::npos ? 0u : static_cast<unsigned>(t.size() - point - 1);
    most = std::max(most, d);
    least = std::min(least, d);
  }
  // Equal runs already line up, so the texts stay as they were written.
  if (most == least) return;
  texts_.clear();
  ends_.clear();
  for (double v : values) {
    text::append_fixed(texts_, v, most);
    ends_.push_back(texts_.size());
  }
}

void ColourBarTexts::append(std::string& out, std::size_t k) const {
  // An index past the last text adds nothing.
  if (k >= ends_.size()) return;
  const std::size_t from = k == 0 ? 0 : ends_[k - 1];
  out.append(texts_, from, ends_[k] - from);
}

void write_colour_bar(PlotFrame& f, const ColourScale& s, std::string_view id) {
  std::string& o = f.out;
  // The bar starts 6 px below the plot's top and, unless the minimum of 40 applies, ends 6 px
  // above its bottom: a plot height of 300 gives 288.
  const std::int32_t h = std::max(sub32(f.plot_height, 12), 40);
  // The gradient runs from y = 1 up to y = 0, so offset 0, the low colour, is at the bottom. The
  // rect finds it by id, so two bars on one page need different ids.
  o.append("<defs><linearGradient id=\"").append(id).append("\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">");
  put_hex(o, "<stop offset=\"0\" stop-color=\"", s.low);
  put_hex(o, "\"/><stop offset=\"1\" stop-color=\"", s.high);
  o.append("\"/></linearGradient></defs>");
  put_i(o, "<rect x=\"", sub32(f.width, 64));
  put_i(o, "\" y=\"", add32(f.top, 6));
  put_i(o, "\" width=\"14\" height=\"", h);
  o.append("\" fill=\"url(#").append(id).append(")\" stroke=\"#475569\" stroke-width=\"0.5\"/>");
  // Both labels start 46 units from the svg's right edge.
  const double ends[2] = {s.hi, s.lo}, rooms[2] = {46.0, 46.0};
  const ColourBarTexts texts(ends, rooms, 10.0, BarTextForm::label);
  const std::string_view ink = ink_on_page("#94a3b8");
  const auto label = [&](std::int32_t y, std::size_t k) {
    put_i(o, "<text x=\"", sub32(f.width, 46));
    put_i(o, "\" y=\"", y);
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"").append(ink).append("\">");
    texts.append(o, k);
    o.append("</text>");
  };
  // Index 0 is s.hi beside the top of the bar and index 1 is s.lo at its foot, following the order
  // of ends.
  label(add32(f.top, 14), 0);
  label(add32(add32(f.top, 6), h), 1);
}

}  // namespace korv::plot
