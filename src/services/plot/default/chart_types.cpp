/*
 * Draws bar and line charts through the painter of a ChartDrawContext, and writes the bar chart's
 * SVG rects as text. Both native functions take the frame size and the value divisor from
 * geometry(), then walk the visible list: the position in that list sets the place along the
 * category axis, while the element index found there sets value, colour and hover. Native bars get
 * their rectangle from bar_rect; the SVG writer computes its own in whole pixels from a
 * SignedScale, so its bars can also extend below 0.
 */
#include "services/plot/default/chart_types.hpp"

#include <cmath>
#include <algorithm>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {
namespace {

struct Geometry {
  std::size_t n = 0;
  float W = 0, H = 0, m = 1;
  double maxv = 1.0;
};

Geometry geometry(const ChartDrawContext& c) {
  Geometry g;
  g.n = c.visible.size();
  g.W = c.max_x - c.min_x;
  g.H = c.max_y - c.min_y;
  // The divisor is never below 1, also for a NaN ceiling: with a ceiling of 0.5, a value of 0.5
  // fills half the frame, not all of it.
  g.maxv = c.ceiling > 1.0 ? c.ceiling : 1.0;
  // n points leave n - 1 gaps, so 5 points give 4; the floor of 1 keeps this a usable divisor for
  // n of 0 or 1.
  g.m = std::max(static_cast<float>(g.n) - 1.0f, 1.0f);
  return g;
}

bool drawable(const ChartDrawContext& c) { return c.painter != nullptr && !c.palette.empty(); }

}  // namespace

Rect2f bar_rect(std::size_t k, std::size_t n, double fraction, const Rect2f& frame, bool vertical) {
  const double f = std::clamp(fraction, 0.0, 1.0);  // NaN stays NaN: no rectangle holds it
  const float along = vertical ? frame.width() : frame.height();
  const float slot = along / static_cast<float>(std::max<std::size_t>(n, 1));
  const float start = vertical ? frame.min_x : frame.min_y, fk = static_cast<float>(k);
  // With 4 bars in a frame 400 wide starting at 0, the slot is 100 and bar 1 runs from 120 to 180.
  const float a = start + (fk + 0.2f) * slot, b = start + (fk + 0.8f) * slot;
  if (vertical) return {a, frame.max_y - static_cast<float>(f * frame.height()), b, frame.max_y};
  return {frame.min_x, a, frame.min_x + static_cast<float>(f * frame.width()), b};
}

void draw_bar_type(const ChartDrawContext& c) {
  if (!drawable(c) || c.visible.empty()) return;
  const Geometry g = geometry(c);
  const Rect2f frame{c.min_x, c.min_y, c.max_x, c.max_y};
  for (std::size_t k = 0; k < g.n; ++k) {
    const std::uint64_t idx = c.visible[k];
    // The slot of a skipped index stays empty, because k still advances and n counts it.
    if (idx >= c.values.size()) continue;
    const bool hot = c.hovered && *c.hovered == idx;
    const std::uint32_t colour = hot ? kHighlight : c.palette[idx % c.palette.size()];
    const std::string_view label = idx < c.labels.size() ? std::string_view(c.labels[idx]) : std::string_view("");
    const Rect2f r = bar_rect(k, g.n, c.values[idx] / g.maxv, frame, c.vertical);
    c.painter->fill_rect(r.min_x, r.min_y, r.max_x, r.max_y, colour);
    if (c.vertical) c.painter->text((r.min_x + r.max_x) / 2, c.max_y + 8, TextAnchor::TopCentre, 10, kLabelColour, label);
    else c.painter->text(c.min_x - 8, (r.min_y + r.max_y) / 2, TextAnchor::RightCentre, 10, kLabelColour, label);
  }
}

void draw_line_type(const ChartDrawContext& c) {
  if (!drawable(c) || c.visible.size() < 2) return;
  const Geometry g = geometry(c);
  struct Pt {
    float x, y;
    std::uint64_t idx;
  };
  std::vector<Pt> pts;
  pts.reserve(capped_reserve(0, 1, g.n));
  for (std::size_t k = 0; k < g.n; ++k) {
    const std::uint64_t idx = c.visible[k];
    // A skipped index adds no point but keeps its step, so the line runs straight across the gap
    // between its neighbours.
    if (idx >= c.values.size()) continue;
    // There is no clamp here as there is for bars: a value above the divisor is drawn outside the
    // frame.
    const float v = static_cast<float>(c.values[idx] / g.maxv);
    const float step = static_cast<float>(k);
    if (c.vertical) pts.push_back({c.min_x + step * g.W / g.m, c.max_y - v * g.H, idx});
    else pts.push_back({c.min_x + v * g.W, c.min_y + step * g.H / g.m, idx});
  }
  auto colour_of = [&](std::uint64_t idx) { return c.palette[idx % c.palette.size()]; };
  auto dot = [&](const Pt& p) {
    const bool hot = c.hovered && *c.hovered == p.idx;
    c.painter->fill_circle(p.x, p.y, hot ? 6.0f : 4.0f, hot ? kHighlight : colour_of(p.idx));
  };
  if (pts.empty()) return;
  dot(pts[0]);
  for (std::size_t k = 1; k < pts.size(); ++k) {
    // A segment has the colour of the point it ends at, and is painted before that point's dot,
    // which covers its end.
    c.painter->line(pts[k - 1].x, pts[k - 1].y, pts[k].x, pts[k].y, 2.0f, colour_of(pts[k].idx));
    dot(pts[k]);
  }
}

void bar_type_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                  std::int32_t margin, std::int32_t width, std::int32_t height, const SignedScale& scale,
                  bool vertical) {
  if (values.empty() || colours.empty()) return;
  const double n = static_cast<double>(values.size());
  // 0 on the value axis: its start, or a tick inside it for values below 0.
  const std::int64_t zero = scale.zero_offset(vertical ? height : width);
  out.reserve(out.size() + capped_reserve(0, 150, values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) continue;
    std::int64_t X, Y, W, H;
    if (vertical) {
      const double step = width / n;
      X = text::to_px(static_cast<double>(i) * step + margin + 0.2 * step);
      W = text::to_px(0.6 * step);
      H = scale.length(v, height);
      // SVG y grows downward, so a positive bar starts H above the zero line and a negative one
      // starts on it. With margin 20, height 300, zero 100 and H 50, Y is 170 for a positive value
      // and 220 for a negative one.
      Y = static_cast<std::int64_t>(margin) + height - zero - (v < 0.0 ? 0 : H);
    } else {
      const double step = height / n;
      Y = text::to_px(static_cast<double>(i) * step + margin + 0.2 * step);
      H = text::to_px(0.6 * step);
      W = scale.length(v, width);
      X = static_cast<std::int64_t>(margin) + zero - (v < 0.0 ? W : 0);
    }
    text::put_i(out, "<rect x=\"", X);
    text::put_i(out, "\" y=\"", Y);
    text::put_i(out, "\" width=\"", W);
    text::put_i(out, "\" height=\"", H);
    out.append("\" fill=\"");
    out.append(colours[i % colours.size()]);
    text::put_i(out, "\" stroke=\"#ccc\" stroke-width=\"0.5\" class=\"interactive-bar\" data-index=\"",
                static_cast<std::int64_t>(i));
    out.append("\"/>");
  }
}

}  // namespace korv::plot
