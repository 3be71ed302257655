#include "services/plot/statistical/sunburst/common/sunburst_segments.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/point_texts.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot::sunburst {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kFullTurn = 6.283185307179586 - 1e-9;
constexpr std::int32_t kTitleBaseline = 22;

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

namespace {

// Most bytes of the data attributes besides the escaped label, and of a
// sector path (the whole ring, in four arcs).
constexpr std::size_t kDataAttrsMost = 120;
constexpr std::size_t kSectorPathMost = 480;  // 433 written, and the slack of the point copies
constexpr std::size_t kLabelMost = 200;  // a label's text besides its escaped name

char* raw_segment_data_attrs(char* p, const SunburstLayout& L, std::size_t i) noexcept {
  p = text::write_lit(p, " data-idx=\"");
  p = text::write_int(p, static_cast<std::int64_t>(i));
  p = text::write_lit(p, "\" data-y=\"");
  p = text::write_derived(p, L.value_of(L.values[i]));
  p = text::write_lit(p, "\" data-kv-pct=\"");
  p = text::write_two_decimals(p, L.values[i] / L.total * 100.0);
  p = text::write_lit(p, "%\" data-lbl=\"");
  p = text::write_xml_escaped(p, L.labels[i]);
  *p++ = '"';
  return p;
}

char* raw_point(char* p, double x, double y) noexcept {
  p = text::write_two_decimals(p, x);
  *p++ = ' ';
  return text::write_two_decimals(p, y);
}

// " A r r 0 " or " A r r 0 0 " and the flags: the arc command up to its end point.
// The flags are seven bytes: a copy of a known size inlines.
char* raw_arc_head(char* p, std::int32_t r, const char* flags) noexcept {
  p = text::write_lit(p, " A ");
  p = text::write_int(p, r);
  *p++ = ' ';
  p = text::write_int(p, r);
  std::memcpy(p, flags, 7);
  return p + 7;
}

// The cosine and sine of the angle turned last: a segment often starts
// where the one before it ended, and the same double gives the same pair.
struct LastTurn {
  double angle = std::numeric_limits<double>::quiet_NaN();
  double c = 0, s = 0;
  void at(double a, double& ca, double& sa) noexcept {
    if (!(a == angle)) {
      angle = a;
      c = std::cos(a);
      s = std::sin(a);
    }
    ca = c;
    sa = s;
  }
};

// What a segment shares with the one drawn before it: the angle turned last
// and the texts of the ring corners written last.
struct Shared {
  LastTurn turn;
  PointTexts<' '> outer, inner;
};

char* raw_sector_path(char* p, std::int32_t cx, std::int32_t cy, std::int32_t inner, std::int32_t outer, double start,
                      double end, Shared* shared) noexcept {
  const double x = cx, y = cy, ri = inner, ro = outer;
  const bool large = end - start > kPi;
  if (end - start >= kFullTurn) {
    // An arc whose ends coincide draws nothing; a whole ring goes round in
    // two halves, the hole the other way so the fill leaves it empty.
    const double mid = start + kPi;
    const double cm = std::cos(mid), sm = std::sin(mid), c0 = std::cos(start), s0 = std::sin(start);
    p = text::write_lit(p, "M ");
    p = raw_point(p, ro * c0 + x, ro * s0 + y);
    for (int half = 0; half < 2; ++half) {
      p = raw_arc_head(p, outer, " 0 0 1 ");
      p = raw_point(p, (half ? c0 : cm) * ro + x, (half ? s0 : sm) * ro + y);
    }
    p = text::write_lit(p, " L ");
    p = raw_point(p, ri * c0 + x, ri * s0 + y);
    for (int half = 0; half < 2; ++half) {
      p = raw_arc_head(p, inner, " 0 0 0 ");
      p = raw_point(p, (half ? c0 : cm) * ri + x, (half ? s0 : sm) * ri + y);
    }
    return text::write_lit(p, " Z");
  }
  double c0, s0, c1, s1;
  if (shared) {
    shared->turn.at(start, c0, s0);
    shared->turn.at(end, c1, s1);
    p = text::write_lit(p, "M ");
    p = shared->outer.put(p, ro * c0 + x, ro * s0 + y);
    p = raw_arc_head(p, outer, large ? " 0 1 1 " : " 0 0 1 ");
    p = shared->outer.put(p, ro * c1 + x, ro * s1 + y);
    p = text::write_lit(p, " L ");
    p = shared->inner.put(p, ri * c1 + x, ri * s1 + y);
    p = raw_arc_head(p, inner, large ? " 0 1 0 " : " 0 0 0 ");
    p = shared->inner.put(p, ri * c0 + x, ri * s0 + y);
    return text::write_lit(p, " Z");
  }
  c0 = std::cos(start);
  s0 = std::sin(start);
  c1 = std::cos(end);
  s1 = std::sin(end);
  p = text::write_lit(p, "M ");
  p = raw_point(p, ro * c0 + x, ro * s0 + y);
  p = raw_arc_head(p, outer, large ? " 0 1 1 " : " 0 0 1 ");
  p = raw_point(p, ro * c1 + x, ro * s1 + y);
  p = text::write_lit(p, " L ");
  p = raw_point(p, ri * c1 + x, ri * s1 + y);
  p = raw_arc_head(p, inner, large ? " 0 1 0 " : " 0 0 0 ");
  p = raw_point(p, ri * c0 + x, ri * s0 + y);
  return text::write_lit(p, " Z");
}

}  // namespace

void write_segment_data_attrs(std::string& svg, const SunburstLayout& L, std::size_t i) {
  text::Room w(svg, kDataAttrsMost + 6 * L.labels[i].size());
  w.p = raw_segment_data_attrs(w.p, L, i);
}

void write_sector_path(std::string& svg, std::int32_t cx, std::int32_t cy, std::int32_t inner, std::int32_t outer,
                       double start, double end) {
  text::Room w(svg, kSectorPathMost);
  w.p = raw_sector_path(w.p, cx, cy, inner, outer, start, end, nullptr);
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
  // A name of more characters than the arc holds is cut with an ellipsis to
  // the arc's length, at most the 16 characters' room a name may take (the
  // segment's card holds it whole).
  const double font_px = L.ring >= 29 ? 10.0 : 8.0;
  const NameFit fit = utf8_prefix(label, budget) == label.size() ? NameFit{label, true}
                                                                   : fit_name(label, font_px, std::min(arc, 16 * 6.5));
  if (fit.start.empty()) return;
  const std::string_view shown = fit.start;
  // written just after its segment: the ink is taken on it
  const std::string_view ink = ink_on_last_shape(svg, light ? "#fff" : "#1f2937");
  text::Room w(svg, kLabelMost + 6 * shown.size());
  char* p = text::write_lit(w.p, "<text x=\"");
  p = text::write_two_decimals(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_two_decimals(p, y);
  p = text::write_lit(p, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"");
  p = L.ring >= 29 ? text::write_lit(p, "10") : text::write_lit(p, "8");
  p = text::write_lit(p, "\" fill=\"");
  p = text::write_text(p, ink);
  p = text::write_lit(p, "\" pointer-events=\"none\">");
  p = text::write_xml_escaped(p, shown);
  if (!fit.whole) p = text::write_text(p, kEllipsis);
  w.p = text::write_lit(p, "</text>");
}

void draw_static_sunburst(std::string& out, const SunburstSpec& spec, const SegmentStyle& style) {
  out.clear();
  const auto layout = sunburst_partition(spec, style.hole_fraction);
  if (!layout) return;
  const SunburstLayout& L = *layout;
  const std::string hover = html::hover_data_json(L.slots(spec));
  // Capped: the node count comes from the payload and the buffer grows anyway.
  PlotFrame page = open_svg_page(
      spec.title, static_cast<std::size_t>(std::min<std::uint64_t>(L.node_count, 1u << 20) * 320 + style.reserve_extra),
      hover.size());
  std::string& svg = page.out;
  write_svg_open_titled(svg, spec, kTitleBaseline);
  Shared shared;
  std::size_t small = 0;
  for (const std::size_t i : L.order) {
    const double start = L.angles[i].start, end = L.angles[i].end;
    const std::int32_t d = static_cast<std::int32_t>(std::min<std::uint64_t>(L.depth[i], INT32_MAX));
    const std::int32_t base = add32(L.hole, static_cast<std::int32_t>(std::uint32_t(L.ring) * std::uint32_t(d)));
    std::int32_t inner = base;
    std::int32_t outer = std::min(L.outer, add32(add32(base, L.ring), -1));
    // Nor does a segment narrower than a pixel at its rim show anything.
    if (!(end - start >= style.min_span) || (end - start) * static_cast<double>(outer) < 1.0) {
      small += end > start;
      continue;
    }
    double a0 = start, a1 = end;
    if (style.gapped) {
      a0 = start + 0.018;
      a1 = end - 0.018;
      inner = add32(base, 1);
      outer = std::max(add32(outer, -1), add32(base, 2));
    }
    const std::uint32_t colour = style.mono && !L.folded(i) ? L.palette[0] : L.colour(i);
    {
      text::Room w(svg, 5 + kDataAttrsMost + 6 * L.labels[i].size() + 4 + kSectorPathMost + 1);
      char* p = text::write_lit(w.p, "<path");
      p = raw_segment_data_attrs(p, L, i);
      p = text::write_lit(p, " d=\"");
      p = raw_sector_path(p, L.cx, L.cy, inner, outer, a0, a1, &shared);
      *p++ = '"';
      w.p = p;
    }
    style.tail(svg, colour, L.depth[i]);
    write_segment_label(svg, L, i, style.light(L.depth[i]));
  }
  say_small_marks("sunburst", small, L.order.size(), "segments",
                  style.gapped ? "are narrower than their gaps or than a pixel and are left out"
                               : "are narrower than a pixel and are left out");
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
