#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"

namespace korv::plot::sunburst {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kFullTurn = 6.283185307179586 - 1e-9;
constexpr std::int32_t kTitleBaseline = 22;

void put_point(std::string& svg, double x, double y) {
  text::append_two_decimals(svg, x);
  svg.push_back(' ');
  text::append_two_decimals(svg, y);
}

// Byte length of the first `chars` UTF-8 characters of s.
std::size_t utf8_prefix(std::string_view s, std::uint64_t chars) {
  std::size_t i = 0;
  std::uint64_t seen = 0;
  while (i < s.size()) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == chars) return i;
      ++seen;
    }
    ++i;
  }
  return i;
}

}  // namespace

void write_segment_data_attrs(std::string& svg, const SunburstLayout& L, std::size_t i) {
  text::put_i(svg, " data-idx=\"", static_cast<std::int64_t>(i));
  text::put_f2(svg, "\" data-y=\"", L.values[i]);
  text::put_f2(svg, "\" data-kv-pct=\"", L.values[i] / L.total * 100.0);
  svg.append("%\" data-lbl=\"");
  text::push_xml_escaped(svg, L.labels[i]);
  svg.push_back('"');
}

void write_sector_path(std::string& svg, std::int32_t cx, std::int32_t cy, std::int32_t inner, std::int32_t outer,
                       double start, double end) {
  const double x = cx, y = cy, ri = inner, ro = outer;
  const char* large = (end - start > kPi) ? "1" : "0";
  if (end - start >= kFullTurn) {
    // An arc whose ends coincide draws nothing; a whole ring goes round in
    // two halves, the hole the other way so the fill leaves it empty.
    const double mid = start + kPi;
    const double cm = std::cos(mid), sm = std::sin(mid), c0 = std::cos(start), s0 = std::sin(start);
    svg.append("M ");
    put_point(svg, ro * c0 + x, ro * s0 + y);
    for (int half = 0; half < 2; ++half) {
      text::put_i(svg, " A ", outer);
      text::put_i(svg, " ", outer);
      svg.append(" 0 0 1 ");
      put_point(svg, (half ? c0 : cm) * ro + x, (half ? s0 : sm) * ro + y);
    }
    svg.append(" L ");
    put_point(svg, ri * c0 + x, ri * s0 + y);
    for (int half = 0; half < 2; ++half) {
      text::put_i(svg, " A ", inner);
      text::put_i(svg, " ", inner);
      svg.append(" 0 0 0 ");
      put_point(svg, (half ? c0 : cm) * ri + x, (half ? s0 : sm) * ri + y);
    }
    svg.append(" Z");
    return;
  }
  const double c0 = std::cos(start), s0 = std::sin(start), c1 = std::cos(end), s1 = std::sin(end);
  svg.append("M ");
  put_point(svg, ro * c0 + x, ro * s0 + y);
  text::put_i(svg, " A ", outer);
  text::put_i(svg, " ", outer);
  svg.append(" 0 ").append(large).append(" 1 ");
  put_point(svg, ro * c1 + x, ro * s1 + y);
  svg.append(" L ");
  put_point(svg, ri * c1 + x, ri * s1 + y);
  text::put_i(svg, " A ", inner);
  text::put_i(svg, " ", inner);
  svg.append(" 0 ").append(large).append(" 0 ");
  put_point(svg, ri * c0 + x, ri * s0 + y);
  svg.append(" Z");
}

void write_segment_label(std::string& svg, const SunburstLayout& L, std::size_t i, bool light) {
  const double span = L.angles[i].end - L.angles[i].start;
  const std::int64_t mi = std::int64_t(L.ring) * std::int64_t(std::min<std::uint64_t>(L.depth[i], INT32_MAX)) +
                          L.hole + L.ring / 2;
  const double m = static_cast<double>(static_cast<std::int32_t>(
      std::clamp<std::int64_t>(mi, INT32_MIN, INT32_MAX)));
  const double arc = span * m;
  if (!(arc >= 24)) return;
  const double mid = L.angles[i].start + span * 0.5;
  const double x = std::cos(mid) * m + L.cx;
  const double y = std::sin(mid) * m + L.cy + 4;
  const double b = arc / 6.5;
  std::uint64_t budget = b >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(b);
  budget = std::clamp<std::uint64_t>(budget, 0, 16);
  if (budget < 3) budget = 2;
  const std::string_view label = L.labels[i];
  text::put_f2(svg, "<text x=\"", x);
  text::put_f2(svg, "\" y=\"", y);
  svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"");
  svg.append(L.ring >= 29 ? "10" : "8");
  svg.append("\" fill=\"").append(light ? "#fff" : "#1f2937").append("\" pointer-events=\"none\">");
  text::push_xml_escaped(svg, label.substr(0, utf8_prefix(label, budget)));
  svg.append("</text>");
}

void draw_static_sunburst(std::string& out, const SunburstSpec& spec, const SegmentStyle& style) {
  out.clear();
  const auto layout = sunburst_partition(spec, style.hole_fraction);
  if (!layout) return;
  const SunburstLayout& L = *layout;
  const std::string hover = html::hover_data_json(spec.hover);
  // Capped: the node count comes from the payload and the buffer grows anyway.
  PlotFrame page = open_svg_page(
      spec.title, static_cast<std::size_t>(std::min<std::uint64_t>(L.node_count, 1u << 20) * 320 + style.reserve_extra),
      hover.size());
  std::string& svg = page.out;
  write_svg_open_titled(svg, spec, kTitleBaseline);
  for (const std::size_t i : L.order) {
    const double start = L.angles[i].start, end = L.angles[i].end;
    if (!(end - start >= style.min_span)) continue;
    const std::int32_t d = static_cast<std::int32_t>(std::min<std::uint64_t>(L.depth[i], INT32_MAX));
    const std::int32_t base = add32(L.hole, static_cast<std::int32_t>(std::uint32_t(L.ring) * std::uint32_t(d)));
    std::int32_t inner = base;
    std::int32_t outer = std::min(L.outer, add32(add32(base, L.ring), -1));
    double a0 = start, a1 = end;
    if (style.gapped) {
      a0 = start + 0.018;
      a1 = end - 0.018;
      inner = add32(base, 1);
      outer = std::max(add32(outer, -1), add32(base, 2));
    }
    const std::uint32_t colour = style.mono ? L.palette[0] : L.palette[L.colour_group[i] % L.palette.size()];
    svg.append("<path");
    write_segment_data_attrs(svg, L, i);
    svg.append(" d=\"");
    write_sector_path(svg, L.cx, L.cy, inner, outer, a0, a1);
    svg.push_back('"');
    style.tail(svg, colour, L.depth[i]);
    write_segment_label(svg, L, i, style.light(L.depth[i]));
  }
  if (style.centre) {
    style.centre(svg, L);
  } else {
    text::put_i(svg, "<circle cx=\"", L.cx);
    text::put_i(svg, "\" cy=\"", L.cy);
    text::put_i(svg, "\" r=\"", add32(L.hole, -1));
    svg.append("\" fill=\"none\"/>");
  }
  out = close_svg_with_tail(std::move(page), hover);
}

}  // namespace korv::plot::sunburst
