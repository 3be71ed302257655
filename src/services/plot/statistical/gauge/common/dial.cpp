/*
 * Turns a gauge spec into dial geometry and writes the SVG pieces that the dial drawers combine.
 * The geometry comes first: it reduces the value to a clamped fraction of the scale, which the
 * drawers turn into angles for the arc and needle writers. Readouts take the unclamped value
 * instead, so a value past the scale is still printed as given. Their text passes through three
 * stages: the decimals the dial's span asks for, the decimals the number itself needs, then a
 * check against the room in pixels.
 */
#include "services/plot/statistical/gauge/common/dial.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/html/hover/page.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

GaugeGeometry gauge_geometry(const GaugeSpec& spec, double a, double b) {
  GaugeGeometry g;
  // The dial's range however small, and through halves past the largest
  // double; an empty or reversed one keeps the least span.
  const double range = spec.max_val - spec.min_val;
  // The floor keeps the division below off zero. With both ends at 5, a value of 6 gives a huge
  // quotient that clamps to 1, and a value of 5 gives 0.
  g.span = range > 0.0 ? range : 1e-9;
  const auto part = [&](double v) {
    return range > 0.0 ? axis_part(v, spec.min_val, spec.max_val, g.span) : (v - spec.min_val) / g.span;
  };
  // Starts must ascend from 0: the colour lookup keeps the last match, and the drawers end each
  // band at the next one's start.
  g.bands = {{0.0, 0x10B981}, {0.6, 0xF59E0B}, {0.8, 0xEF4444}};
  g.has_value = is_present(spec.value);
  // Clamped so that arcs and needle stay on the dial: 150 on a 0-100 scale gives 1. A missing
  // value also gives 0, so has_value is what tells it from a value at the scale's start.
  g.fraction = g.has_value ? std::min(1.0, std::max(0.0, part(spec.value))) : 0.0;
  g.comparison_fraction = std::min(1.0, std::max(0.0, part(spec.comparison)));
  g.cx = 0.5 * static_cast<double>(spec.width);
  g.cy = a * static_cast<double>(spec.height);
  // Taken from the shorter side so the dial scales with the page: 400 by 300 with a factor of 0.38
  // gives a radius of 114 and a thickness of 20.52.
  g.radius = b * static_cast<double>(std::min(spec.width, spec.height));
  g.thickness = 0.18 * g.radius;
  return g;
}

std::uint32_t gauge_band_colour(const std::vector<GaugeBand>& bands, double f) noexcept {
  if (bands.empty()) return 0;
  std::uint32_t c = bands.front().colour;
  // Runs to the end without stopping early, so a later band overrides an earlier one: 0.59 stays
  // in the first band, while exactly 0.6 takes the second.
  for (const GaugeBand& b : bands)
    if (f >= b.start) c = b.colour;
  return c;
}

void write_gauge_svg_root(std::string& svg, const GaugeSpec& spec) {
  // (dial labels at the page's sides fit against its edges)
  note_svg_width(static_cast<double>(spec.width));
  svg.append("<svg xmlns=\"");
  svg.append(SVG_NS);
  put_i(svg, spec.earlier_form ? "\" width=\"" : "\" role=\"group\" width=\"", spec.width);
  put_i(svg, "\" height=\"", spec.height);
  put_i(svg, "\" viewBox=\"0 0 ", spec.width);
  put_i(svg, " ", spec.height);
  svg.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!spec.title.empty()) {
    put_i(svg, "<text x=\"", spec.width / 2);
    svg.append(
        "\" y=\"28\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-weight=\"700\" font-size=\"15\" "
        "fill=\"#1e293b\" class=\"zk-ttl\">");
    text::push_xml_escaped(svg, spec.title);
    svg.append("</text>");
  }
}

// Writes one SVG elliptical arc command with equal radii. SVG leaves out an arc whose two end
// points coincide, so a single call cannot draw a closed circle.
void write_gauge_arc(std::string& svg, double cx, double cy, double r, double a0, double a1, std::uint32_t colour,
                     double width, double opacity) {
  put_f2(svg, "<path d=\"M ", gauge_px(cx, r, a0));
  put_f2(svg, " ", gauge_py(cy, r, a0));
  put_f2(svg, " A ", r);
  put_f2(svg, " ", r);
  // The large-arc flag picks the longer way round, which a 270 degree arc needs. An exact half
  // turn is not above π and gets 0, where the sweep flag alone settles the side.
  svg.append(std::abs(a0 - a1) > GAUGE_PI ? " 0 1 " : " 0 0 ");
  // Falling angles are clockwise on screen, which is sweep flag 1, so the order of a0 and a1 sets
  // the direction.
  svg.append(a0 > a1 ? "1" : "0");
  put_f2(svg, " ", gauge_px(cx, r, a1));
  put_f2(svg, " ", gauge_py(cy, r, a1));
  put_hex(svg, "\" fill=\"none\" stroke=\"", colour);
  put_f2(svg, "\" stroke-width=\"", width);
  put_f2(svg, "\" stroke-linecap=\"round\" opacity=\"", opacity);
  svg.append("\"/>");
}

void write_gauge_value(std::string& svg, const GaugeSpec& spec, double x, double y, unsigned font_size) {
  if (is_missing(spec.value)) return;
  put_f2(svg, gauge_value_text_open(spec), x);
  put_f2(svg, "\" y=\"", y);
  // The size is reduced modulo 100 here and again for the width check below, so the fit is judged
  // at the size drawn. Callers should keep to 1-99.
  put_i(svg,
        "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-weight=\"800\" font-size=\"",
        static_cast<std::int64_t>(font_size % 100));
  svg.append("\" fill=\"#1e293b\">");
  append_gauge_readout(svg, spec, spec.value, 1, static_cast<double>(font_size % 100), true,
                       gauge_centred_room(x, static_cast<double>(spec.width)));
  svg.append("</text>");
}

void write_gauge_needle(std::string& svg, const GaugeGeometry& g, double theta, double length, std::string_view tail) {
  if (!g.has_value) return;
  put_f2(svg, "<line x1=\"", g.cx);
  put_f2(svg, "\" y1=\"", g.cy);
  put_f2(svg, "\" x2=\"", gauge_px(g.cx, length, theta));
  put_f2(svg, "\" y2=\"", gauge_py(g.cy, length, theta));
  svg.append(tail);
}

void write_gauge_caption(std::string& svg, std::string_view text, double x, double y) {
  if (text.empty()) return;
  put_f2(svg, "<text x=\"", x);
  put_f2(svg, "\" y=\"", y);
  svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" fill=\"#64748b\">");
  text::push_xml_escaped(svg, text);
  svg.append("</text>");
}

AxisTickTexts gauge_label_texts(std::span<const double> values, std::span<const double> xs, double font_px) {
  double lo = 0.0, hi = 0.0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    lo = k == 0 ? values[k] : std::min(lo, values[k]);
    hi = k == 0 ? values[k] : std::max(hi, values[k]);
  }
  // The even gap between labels, which gives 100 for the two ends of a 0-100 dial. A lone label
  // has no gap and gets 0, which also avoids dividing by zero.
  const double step = values.size() > 1 ? saturated_span(lo, hi) / static_cast<double>(values.size() - 1) : 0.0;
  return AxisTickTexts(values, xs, TickAnchor::middle, TickForm::whole_digits, step, font_px);
}

void write_gauge_label(std::string& svg, double x, double y, std::string_view fill, const AxisTickTexts& texts,
                       std::size_t k) {
  put_f2(svg, "<text x=\"", x);
  put_f2(svg, "\" y=\"", y);
  svg.append("\" text-anchor=\"").append(texts.anchor(k));
  svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"");
  const double px = texts.font_px();
  if (px == std::floor(px)) text::append_int(svg, static_cast<std::int64_t>(px));
  else text::append_fixed(svg, px, 1);
  svg.append("\" fill=\"").append(fill).append("\">");
  texts.append(svg, k);
  svg.append("</text>");
}

void write_gauge_scale_labels(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo) {
  // The labels are centred 10 px beyond the outer ends of the half circle's centre line.
  const double xs[2] = {geo.cx - geo.radius - 10, geo.cx + geo.radius + 10};
  const double values[2] = {spec.min_val, spec.max_val};
  const AxisTickTexts texts = gauge_label_texts(values, xs, 10.0);
  for (std::size_t k = 0; k < 2; ++k) write_gauge_label(svg, xs[k], geo.cy + 16, "#64748b", texts, k);
}

void append_one_decimal(std::string& out, double v) { text::append_fixed(out, v, 1); }
void append_no_decimal(std::string& out, double v) { text::append_fixed(out, v, 0); }

int own_decimals(double v, int decimals) {
  const double a = std::fabs(v);
  // The negated test catches NaN as well as zero. None of these has a leading digit to look for,
  // so the caller's decimals stand.
  if (!(a > 0.0) || !std::isfinite(a)) return decimals;
  std::string t;
  // More decimals while the text is not v and its last digit's half unit
  // passes a tenth of v (0.8 as "1", 0.725% as "1%").
  while (decimals < 17 && 0.5 * std::pow(10.0, -decimals) > a / 10.0) {
    t.clear();
    text::append_fixed(t, v, static_cast<unsigned>(decimals));
    if (std::strtod(t.c_str(), nullptr) == v) break;
    ++decimals;
  }
  return decimals;
}

void append_own_decimals(std::string& out, double v, int least) {
  text::append_fixed(out, v, static_cast<unsigned>(own_decimals(v, least)));
}

void append_gauge_readout(std::string& out, const GaugeSpec& spec, double v, int least, double font_px, bool bold,
                          double room) {
  // The decimals a dial reads to: those of its usual form on a span above
  // 10; on one of 10 or less, a tenth of a unit and one more decimal for
  // each power of ten the span lies below 100 (a 0-1 dial reads 0.001).
  const double span = spec.max_val - spec.min_val;
  // Stays equal to `least` on a wide span or for a value that is not finite, which skips the
  // trimming below.
  int most = least;
  if (span > 0.0 && span <= 10.0 && std::isfinite(v))
    most = std::max(least, 1) + std::min(static_cast<int>(std::floor(std::log10(100.0 / span) + 1e-9)), 15);
  int decimals = least;
  if (most > least) {
    // v's own digits, rounded to `most` and without trailing zeros.
    std::string own;
    text::append_fixed(own, v, static_cast<unsigned>(most));
    const std::size_t point = own.find('.');
    std::size_t end = own.size();
    while (end > point + 1 + static_cast<std::size_t>(least) && own[end - 1] == '0') --end;
    decimals = static_cast<int>(end - point - 1);
  }
  append_gauge_number(out, v, own_decimals(v, decimals), font_px, bold, room);
}

void append_gauge_number(std::string& out, double v, int decimals, double font_px, bool bold, double room) {
  const std::size_t at = out.size();
  text::append_fixed(out, v, decimals);
  // The number is written in place and measured from `at`, so markup already in the buffer does
  // not count. If it is too wide, only this text is cut off before the compact label replaces it.
  if (number_text_width(std::string_view(out).substr(at), font_px, bold) <= room) return;
  out.resize(at);
  text::append_compact_label(out, v);
}

}  // namespace korv::plot
