// Dashed line: every series as one dashed polyline, the dash arrays taken in
// turn from a fixed table unless one pattern is given for all.
#include <array>
#include <charconv>
#include <cmath>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/line/line_frame.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {
constexpr std::array<std::string_view, 5> AUTO_DASH_PATTERNS{"8,4", "2,3", "10,3,2,3", "6,2", "1,3"};

// Series far denser than their dashes (a point a unit across, rising and
// falling) would hold millions of dashes, none of which can be told apart,
// that a browser strokes for tens of seconds: past this many dashes a page,
// every dash grows along its line (the line's pathLength) so that the page
// holds this many.
constexpr double kDashMost = 20000;

// The length of one turn of a dash array: the sum of its numbers; 0 where a
// number does not read or is not above 0.
double dash_period(std::string_view pattern) noexcept {
  double sum = 0;
  const char* p = pattern.data();
  const char* end = p + pattern.size();
  while (p < end) {
    while (p < end && (*p == ',' || *p == ' ')) ++p;
    if (p == end) break;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !(v > 0) || !std::isfinite(v)) return 0;
    sum += v;
    p = r.ptr;
  }
  return std::isfinite(sum) ? sum : 0;
}

// The length in units of the series' run of points start..end.
double run_length(const LineFrame& fr, const LineFrameSeries& s, std::size_t start, std::size_t end) noexcept {
  double n = 0;
  for (std::size_t j = start + 1; j < end; ++j)
    n += std::hypot(double(fr.x(j)) - fr.x(j - 1), double(fr.y(s.at(j))) - fr.y(s.at(j - 1)));
  return n;
}

}  // namespace

std::string render_dashed_line(const LineRenderSpec& spec) {
  LineFrame fr;
  if (!open_line_frame(fr, spec, {.per_point = 100})) return {};
  const bool given = !spec.dash_pattern.empty() && spec.dash_pattern != "auto";
  std::string& o = fr.f.out;
  auto pattern = [&](std::size_t i) {
    return given ? std::string_view(spec.dash_pattern) : AUTO_DASH_PATTERNS[i % AUTO_DASH_PATTERNS.size()];
  };
  // The dashes the page would hold, and how much longer each must be.
  double dashes = 0;
  for (std::size_t i = 0; i < fr.series.size(); ++i) {
    const double period = dash_period(pattern(i));
    if (period <= 0) continue;
    fr.series[i].runs(fr.K, [&](std::size_t start, std::size_t end) {
      if (end - start >= 2) dashes += run_length(fr, fr.series[i], start, end) / period;
    });
  }
  const double shrink = dashes > kDashMost ? kDashMost / dashes : 1.0;
  std::string head;
  for (std::size_t i = 0; i < fr.series.size(); ++i) {
    const LineFrameSeries& s = fr.series[i];
    head.clear();
    put_hex(head, "\" fill=\"none\" stroke=\"", s.colour);
    put_f2(head, "\" stroke-width=\"", spec.stroke_width);
    head.append("\" stroke-dasharray=\"");
    if (given)
      text::push_xml_escaped(head, spec.dash_pattern);
    else
      head.append(pattern(i));
    if (shrink < 1.0 && dash_period(pattern(i)) > 0) {
      // each run's own length, told shorter: its dashes grow by as much
      s.runs(fr.K, [&](std::size_t start, std::size_t end) {
        if (end - start < 2) return;
        open_card_line(o, fr, i, start, end);
        o.append(head);
        put_f2(o, "\" pathLength=\"", std::max(run_length(fr, s, start, end) * shrink, 0.01));
        o.append("\" stroke-linecap=\"round\" points=\"");
        append_line_points(o, fr, s, start, end);
        o.append("\"/>");
      });
      continue;
    }
    head.append("\" stroke-linecap=\"round\" points=\"");
    write_line_runs(o, fr, i, head);
  }
  return close_line_frame(std::move(fr), spec);
}

}  // namespace korv::plot
