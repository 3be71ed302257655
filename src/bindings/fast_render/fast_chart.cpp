#include "bindings/fast_render/fast_chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "bindings/utils/c_frame.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/default/chart_types.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::capi {

namespace {

// The size of a grid's ends below which its ticks keep their fixed digits.
constexpr double kFixedTop = 1e15;

const std::array<std::string, 10>& fast_chart_palette() {
  static const std::array<std::string, 10> p = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
  return p;
}

// The value axis of the grid: the finite values only (an infinite one would
// make every tick past the first "inf" and flatten the rest), from 0 to the
// largest value for data that stay at or above 0, so that data below 1 fill
// the plot as larger data do; data below 0 get 0 on one of the six ticks
// and go down from it. Data among the subnormal numbers, whose steps are no
// doubles of their own, take the axis in units of a power of two, as
// AxisMap does.
plot::SignedScale grid_scale(std::span<const double> values) {
  const plot::PresentRange r = plot::present_range(values);
  return plot::signed_scale_in_units(r, plot::fitted_top(r.empty() ? 0.0 : r.hi));
}

// Grids the one-decimal and crossing forms cannot tell apart (a top below
// 1, or steps among the subnormal numbers) take the shared tick texts, and
// so do grids that reach 1e15, whose fixed ticks would carry digits that are
// not the values' own (310 of them near 1e308), and whose ends may pass the
// largest double.
std::optional<plot::AxisTickTexts> shared_ticks(const plot::SignedScale& s, std::int32_t x) {
  const bool far = std::max(std::fabs(std::ldexp(s.lo, s.unit)), std::fabs(std::ldexp(s.hi, s.unit))) >= kFixedTop;
  if (s.unit >= 0 && !far && (s.crosses_zero() || s.hi >= 1.0)) return std::nullopt;
  const std::vector<double> xs(static_cast<std::size_t>(s.steps) + 1, static_cast<double>(x));
  return plot::scale_tick_texts(s, xs, plot::TickAnchor::end, plot::TickForm::y_rule);
}

// Tick k of the grid. Data at or above 0 keep their one-decimal ticks; a
// grid through 0 is cut at steps of no round size, so its ticks carry the
// digits that keep each within a hundredth of a step of its value (the
// fine form below a step of 1e-4, whose zeros would fill the margin).
void write_tick(std::string& out, const plot::SignedScale& s, int k) {
  if (!s.crosses_zero()) {
    text::append_fixed(out, (s.hi / 5.0) * k, 1);
    return;
  }
  const double v = std::ldexp(s.tick(k), s.unit);
  const double step = std::ldexp(s.step, s.unit);
  if (step < 1e-4) {
    plot::append_fine_tick(out, v, step);
    return;
  }
  const int digits = std::clamp(2 - static_cast<int>(std::floor(std::log10(step))), 1, 17);
  text::append_fixed(out, std::fabs(v) < step * 1e-9 ? 0.0 : v, static_cast<unsigned>(digits));
}

// The page's size and margin: the line (kind 0) on a narrower page.
struct FastFrame {
  std::int32_t width, height, margin;
};
FastFrame fast_frame(std::int32_t kind) {
  const bool wide = kind != 0;
  return {wide ? 1600 : 1000, wide ? 900 : 800, wide ? 80 : 300};
}

// The kind's mark writer: none for a kind without marks of its own (a
// frame with no data would pass for a chart). Kinds are the one-byte type
// keys; a larger number is no key, not the key of its low byte.
plot::SvgRenderer fast_chart_renderer(std::int32_t kind) {
  if (kind < 0 || kind > 0xff) return nullptr;
  const plot::SvgRenderer r = plot::get_svg_renderer(static_cast<std::uint8_t>(kind));
  return r == plot::draw_nothing_svg ? nullptr : r;
}

// One label per mark along the category axis, every k-th where they would
// overlap. Bars stand in the middle of n slots; the point renderers spread
// their marks over n - 1 steps.
void write_labels(std::string& out, std::span<const std::string> labels, bool slots, std::int32_t m,
                  std::int32_t pw, std::int32_t ph) {
  const std::size_t n = labels.size();
  if (n == 0) return;
  const double slot = pw / static_cast<double>(slots ? n : std::max<std::size_t>(n - 1, 1));
  const double first = slots ? 0.5 : 0.0;
  double room = 12.0;
  for (const std::string& l : labels) room = std::max(room, plot::label_text_width(l, 11.0) + 4.0);
  const std::size_t step = plot::label_step(slot, room);
  for (std::size_t i = 0; i < n; i += step) {
    if (labels[i].empty()) continue;
    out += "<text x=\"";
    text::append_int(out, static_cast<std::int64_t>(m) + text::to_px((static_cast<double>(i) + first) * slot));
    out += "\" y=\"";
    text::append_int(out, static_cast<std::int64_t>(m) + ph + 18);
    out += "\" class=\"label cat\" text-anchor=\"middle\">";
    text::push_html_quoted(out, labels[i]);
    out += "</text>";
  }
}

}  // namespace

std::optional<std::string> build_fast_chart(std::int32_t kind, std::string_view title,
                                            std::span<const std::string> labels, std::span<const double> values) {
  const plot::SvgRenderer r = fast_chart_renderer(kind);
  if (!r) return std::nullopt;
  const auto [W, H, m] = fast_frame(kind);
  const std::int32_t pw = std::max(W - 2 * m, 1), ph = std::max(H - 2 * m, 1);
  const plot::SignedScale scale = grid_scale(values);
  const std::optional<plot::AxisTickTexts> ticks = shared_ticks(scale, m - 10);

  std::string out;
  out.reserve(65536);
  auto num = [&](std::int64_t v) { text::append_int(out, v); };
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  num(W);
  out += "\" height=\"";
  num(H);
  out += "\" viewBox=\"0 0 ";
  num(W);
  out.push_back(' ');
  num(H);
  out +=
      "\" style=\"background:white\"><defs><style>text{font-family:Arial,sans-serif;font-size:12px}.title{font-size:"
      "18px;font-weight:bold}.label{font-size:11px;fill:#666}.axis{stroke:#333;stroke-width:1.5}.grid{stroke:"
      "#e0e0e0;stroke-width:0.5}</style></defs><text x=\"";
  num(W / 2);
  out += "\" y=\"30\" class=\"title\" text-anchor=\"middle\">";
  text::push_html_quoted(out, title);
  out += "</text>";
  for (int i = 0; i <= 5; ++i) {
    const std::int32_t d = text::to_px((static_cast<double>(i) / -5.0 + 1.0) * static_cast<double>(ph));
    const std::int64_t y = static_cast<std::int64_t>(m) + d;
    out += "<line x1=\"";
    num(m - 5);
    out += "\" y1=\"";
    num(y);
    out += "\" x2=\"";
    num(static_cast<std::int64_t>(m) + pw);
    out += "\" y2=\"";
    num(y);
    out += "\" class=\"grid\"/><text x=\"";
    num(m - 10);
    out += "\" y=\"";
    num(y + 4);
    out += "\" class=\"label\" text-anchor=\"end\">";
    if (ticks) ticks->append(out, static_cast<std::size_t>(i));
    else write_tick(out, scale, i);
    out += "</text>";
  }
  out += "<line x1=\"";
  num(m);
  out += "\" y1=\"";
  num(m);
  out += "\" x2=\"";
  num(m);
  out += "\" y2=\"";
  num(m + ph);
  out += "\" class=\"axis\"/><line x1=\"";
  num(m);
  out += "\" y1=\"";
  num(m + ph);
  out += "\" x2=\"";
  num(m + pw);
  out += "\" y2=\"";
  num(m + ph);
  out += "\" class=\"axis\"/>";
  // Every kind draws its values upward, along the grid's value axis.
  r(out, values, fast_chart_palette(), m, pw, ph, scale, true);
  write_labels(out, labels, r == plot::bar_type_svg, m, pw, ph);
  out += "</svg>";
  return out;
}

namespace {

// A thinned chart's marks numbered by their places in the whole request,
// where the renderer numbered them as drawn.
void renumber_marks(std::string& svg, std::span<const std::size_t> kept) {
  constexpr std::string_view key = "data-index=\"";
  std::string out;
  out.reserve(svg.size() + kept.size() * 4);
  std::size_t at = 0;
  for (std::size_t hit = svg.find(key); hit != std::string::npos; hit = svg.find(key, at)) {
    std::size_t end = hit + key.size(), j = 0;
    while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') j = j * 10 + std::size_t(svg[end++] - '0');
    out.append(svg, at, hit + key.size() - at);
    text::append_int(out, static_cast<std::int64_t>(j < kept.size() ? kept[j] : j));
    at = end;
  }
  out.append(svg, at, std::string::npos);
  svg = std::move(out);
}

// A kind's marks along its category axis: its pixels and what they are.
std::optional<plot::AxisItems> fast_chart_axis(std::int32_t kind) {
  const plot::SvgRenderer r = fast_chart_renderer(kind);
  if (!r) return std::nullopt;
  const FastFrame f = fast_frame(kind);
  return plot::AxisItems{double(std::max(f.width - 2 * f.margin, 1)), r == plot::bar_type_svg ? "bars" : "points"};
}

}  // namespace

}  // namespace korv::capi

KORV_EXPORT char* korv_create_fast_chart(int32_t kind, const char* title, const char* const* labels,
                                         const double* values, uint32_t count) {
  if (!title || !labels || !values) return nullptr;
  return korv::capi::guarded([&] {
    const std::vector<double> copy(values, values + count);
    const std::vector<std::string> texts = korv::capi::c_texts(labels, count);
    const std::string name = korv::capi::c_text(title);
    std::optional<std::string> svg;
    std::string page;
    auto draw = [&](std::span<const std::string> l, std::span<const double> v, std::span<const std::size_t> kept,
                    std::string& out) {
      svg = korv::capi::build_fast_chart(kind, name, l, v);
      if (svg && !kept.empty()) korv::capi::renumber_marks(*svg, kept);
      out = svg ? std::move(*svg) : std::string();
    };
    // past the budget each pixel column's ends and extremes are drawn, so
    // the grid is the whole's
    korv::plot::draw_items_page_held("korv_create_fast_chart", texts, copy, page, draw,
                                     korv::capi::fast_chart_axis(kind));
    return svg ? korv::capi::new_c_string(page) : nullptr;
  });
}
