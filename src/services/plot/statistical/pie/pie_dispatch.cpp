// The pie family's variant dispatcher: picks the renderer, then wraps the SVG
// in a chart page with the hover data.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"

namespace korv::plot {

namespace {

constexpr double kPi = 3.141592653589793;

// 1234 -> "1.2K", 2500000 -> "2.5M", 950 -> "950", 42.25 -> "42.2"; from a
// trillion on, where "B" would read as many digits as the total, the shared
// compact label ("1.50T", "1.00e300").
std::string compact_total(double t) {
  const double a = std::fabs(t);
  if (a >= 1e12) {
    std::string out;
    text::append_compact_label(out, t);
    return out;
  }
  if (a >= 1e9) return text::fixed(t / 1e9, 1) + "B";
  if (a >= 1e6) return text::fixed(t / 1e6, 1) + "M";
  if (a >= 1e3) return text::fixed(t / 1e3, 1) + "K";
  if (a >= 100.0) return text::fixed(t, 0);
  // One decimal would read a total below 0.5 as another number ("0.0" of
  // 0.00012): the shared compact label keeps its own digits.
  if (a < 0.5 && a > 0.0) {
    std::string out;
    text::append_compact_label(out, t);
    return out;
  }
  return text::fixed(t, 1);
}

void render_nested(std::string& out, const PieRenderSpec& spec) {
  if (spec.values.empty() && spec.secondary_values.empty()) {
    render_pie_basic(out, spec);
    return;
  }
  const std::int32_t W = std::max(spec.width, 420), H = std::max(spec.height, 320);
  out.reserve(out.size() + 2048);
  write_svg_open(out, W, H);
  write_chart_title(out, W, spec.title);
  const double top = spec.title.empty() ? 0.0 : 30.0;
  const double rho = spec.inner_ratio > 0.0 ? spec.inner_ratio : 0.55;
  if (!spec.values.empty()) {
    SectorSpec s;
    s.top = top;
    s.width = static_cast<double>(W);
    s.height = static_cast<double>(H) - top;
    s.inner_ratio = rho;
    s.side_legend = 1;
    draw_pie_sectors(out, spec, spec.labels, spec.values, {}, s);
  }
  if (!spec.secondary_values.empty()) {
    SectorSpec s;
    s.center_text = spec.center_text;
    s.center_subtext = spec.center_subtext;
    s.top = top;
    s.width = 0.62 * static_cast<double>(W);
    s.height = static_cast<double>(H) - top;
    s.inner_ratio = 0.4;
    s.radius_scale = rho;
    s.color_offset = spec.values.size();
    s.pattern_id_offset = spec.values.size();
    // past the outer ring's slots and its merged slice's
    s.index_offset = std::max(spec.values.size(), spec.hover.size()) + 1;
    const std::span<const std::string> labels =
        spec.secondary_labels.empty() ? std::span<const std::string>(spec.labels) : spec.secondary_labels;
    draw_pie_sectors(out, spec, labels, spec.secondary_values, {}, s);
  } else if (!spec.center_text.empty()) {
    const double h = static_cast<double>(H) - top;
    text::put_i(out, "<text class=\"zk-val\" x=\"", text::to_px(0.31 * static_cast<double>(W)));
    text::put_i(out, "\" y=\"", text::to_px(top + 0.52 * h));
    out.append("\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"-apple-system,Arial,sans-serif\" "
               "font-weight=\"800\" font-size=\"22\" fill=\"");
    out.append(ink_on_page("#f1f5f9")).append("\">");
    text::push_xml_escaped(out, spec.center_text);
    out.append("</text>");
  }
  out.append("</svg>");
}

// Does this variant draw its items in sort order?
bool sorts_items(const PieRenderSpec& spec) {
  switch (spec.variant) {
    case PIE_NESTED: return false;
    case PIE_SUBPLOTS:
    case PIE_PROPORTIONAL: return spec.series.empty();
    default: return true;
  }
}

// The page's hover data. A sort moves the marks, so the slots move with them;
// an item without a slot ahead of a slotted one gets the rows the page
// script would have built from its mark.
std::string pie_hover_json(const PieRenderSpec& spec) {
  if (spec.hover.empty() || !sorts_items(spec)) return html::hover_data_json(spec.hover);
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  const std::vector<std::size_t> order = sort_order(n, spec.values, spec.labels, spec.sort_order);
  double total = 0.0, positive = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_slice(spec.values[i])) continue;
    total += spec.values[i];
    if (spec.values[i] > 0.0) positive += spec.values[i];
  }
  const auto fill = [&](std::size_t k) {
    const std::size_t i = order[k];
    HoverSlot s;
    s.title = spec.labels[i];
    if (!is_slice(spec.values[i])) return s;  // no mark, no numbers
    s.kv.emplace_back("Valeur", text::value_text(spec.values[i]));
    if (spec.variant == PIE_WAFFLE) {
      s.kv.emplace_back("pct", text::two_decimals(spec.values[i] / positive * 100.0) + "%");
    } else if (spec.variant != PIE_NIGHTINGALE) {
      s.kv.emplace_back("Part", text::two_decimals(spec.values[i] / total * 100.0) + "%");
    }
    return s;
  };
  return html::hover_data_json(hover_in_order(spec.hover, order, fill));
}

}  // namespace

std::string render_pie_variant(const PieRenderSpec& spec) {
  // The page is written around the SVG in one buffer: head first, the marks,
  // then the tail, so that the SVG is never copied into a page.
  const std::string hover = pie_hover_json(spec);
  const std::uint64_t id = next_chart_id();
  // Room for the marks too, above what the renderers ask for: their
  // estimates leave out the tail, which would then move the whole page. Room
  // never written costs no memory.
  constexpr std::size_t kPerSlice = 1024;
  std::size_t slices = spec.values.size();
  for (const auto& pie : spec.series) slices += pie.size();  // the pies of a grid
  // A slice writes its label whole, beside its cut forms.
  std::size_t label_bytes = 0;
  for (const auto& l : spec.labels) label_bytes = sat_add(label_bytes, l.size());
  std::string svg = alloc::take_page_buffer(sat_add(html::page_frame_size(spec.title) + html::page_tail_size(hover.size()) +
                                                        kPerSlice * slices + 4096,
                                                    label_bytes));
  html::write_chart_page_open(svg, spec.title, id);
  html::take_planned_background(svg, svg.size());
  SinglePie pie = basic_single_pie(spec);
  std::string kpi_text;
  switch (spec.variant) {
    case PIE_DONUT:
      if (pie.inner_ratio <= 0.0) pie.inner_ratio = 0.55;
      render_single_pie(svg, spec, pie);
      break;
    case PIE_EXPLODED:
      pie.auto_pull = true;
      render_single_pie(svg, spec, pie);
      break;
    case PIE_SUBPLOTS:
      render_pie_grid(svg, spec);
      break;
    case PIE_PROPORTIONAL:
      render_pie_grid(svg, spec, true);
      break;
    case PIE_SEMI:
      pie.start_angle = kPi;
      pie.sweep = kPi;
      if (pie.inner_ratio <= 0.0) pie.inner_ratio = 0.45;
      render_single_pie(svg, spec, pie);
      break;
    case PIE_KPI: {
      if (pie.inner_ratio <= 0.0) pie.inner_ratio = 0.62;
      if (spec.center_text.empty()) {
        const double total = present_sum(spec.values);
        if (std::isfinite(total)) {
          kpi_text = compact_total(total);
        } else {
          // A total past the largest double, written from its sum in units
          // of a power of two.
          const ScaledSum big = scaled_sum(spec.values, [](double v) { return std::isfinite(v); });
          kpi_text.clear();
          append_scaled_number(kpi_text, big.sum, big.unit, 3);
        }
        pie.center_text = kpi_text;
      }
      if (spec.center_subtext.empty()) pie.center_subtext = "TOTAL";
      render_single_pie(svg, spec, pie);
      break;
    }
    case PIE_NESTED:
      render_nested(svg, spec);
      break;
    case PIE_PATTERN:
      if (pie.pattern.empty()) pie.pattern = "stripes";
      render_single_pie(svg, spec, pie);
      break;
    case PIE_NIGHTINGALE:
      render_pie_nightingale(svg, spec);
      break;
    case PIE_WAFFLE:
      render_pie_waffle(svg, spec);
      break;
    default:
      render_pie_basic(svg, spec);
      break;
  }
  report_merged_slices(spec);
  html::write_page_tail(svg, id, hover);
  return svg;
}

}  // namespace korv::plot
