// The dark look of the parallel family, used for the dark theme words
// whatever the variant.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {
namespace {

constexpr std::uint32_t kPanel = 0x080d1a;  // the opaque panel every mark and text is drawn on

void filter_id(std::string& svg, std::uint64_t chart) {
  svg.append("dlxpf");
  text::append_uint(svg, chart);
}

}  // namespace

std::string render_parallel_deluxe(const ParallelInput& in) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  const ParallelLayout& L = *layout;
  const std::size_t A = L.axis_count, n = L.series_count;
  // The panel is opaque: the title goes after it, or the panel hides it.
  PlotFrame f = begin_parallel_svg(in, A, n, 400, false);
  std::string& svg = f.out;
  svg.append("<defs><filter id=\"");
  filter_id(svg, f.chart_id);
  svg.append("\" x=\"-40%\" y=\"-40%\" width=\"280%\" height=\"280%\"><feGaussianBlur stdDeviation=\"3\" "
             "result=\"bk\"/><feMerge><feMergeNode in=\"bk\"/><feMergeNode in=\"SourceGraphic\"/></feMerge>"
             "</filter></defs>");
  text::put_i(svg, "<rect x=\"0\" y=\"0\" width=\"", in.width);
  text::put_i(svg, "\" height=\"", in.height);
  text::put_hex(svg, "\" fill=\"", kPanel);
  svg.append("\" rx=\"4\"/>");
  // The shared title is dark ink; on the dark panel it takes the light one.
  const std::size_t title_at = svg.size();
  write_svg_title(svg, in.title, in.width / 2, 26);
  const std::size_t ink = svg.find("fill=\"#1a202c\"", title_at);
  if (ink != std::string::npos) svg.replace(ink, std::string_view("fill=\"#1a202c\"").size(), "fill=\"#e2e8f0\"");
  write_bare_parallel_axes(svg, in.axis_names, L, "#334155\" stroke-width=\"1\"", "#94a3b8",
                           ink_on_mark(kPanel, 1.0, "#94a3b8"));
  for (std::size_t s = 0; s < n; ++s) {
    const auto& r = in.series[s];
    const std::uint32_t c = parallel_colour(in, s);
    const auto si = static_cast<std::int32_t>(std::min<std::size_t>(s, INT32_MAX));
    std::string head;
    for (int pass = 0; pass < 2; ++pass) {
      head.clear();
      text::put_i(head, "\" data-series=\"", si);
      head.append("\" data-lbl=\"");
      text::push_xml_escaped(head, in.series_names[s]);
      text::put_hex(head, "\" fill=\"none\" stroke=\"", c);
      head.append(pass == 0 ? "\" stroke-width=\"5\" stroke-opacity=\"0.08\"" : "\" stroke-width=\"1.6\" stroke-opacity=\"0.9\"");
      head.append(" stroke-linejoin=\"round\" filter=\"url(#");
      filter_id(head, f.chart_id);
      head.append(")\" points=\"");
      write_card_series_runs(svg, L, r, s, head, "\"/>");
    }
    write_series_markers(svg, L, r, c, 3.5, 1.0, si);
  }
  write_parallel_cards(svg, in, L, false);
  write_parallel_swatch_legend(svg, in, L, "width=\"12\" height=\"3\" rx=\"1\"", " fill-opacity=\"0.9\"", 9,
                               "#94a3b8");
  return close_parallel_page(std::move(f));
}

}  // namespace korv::plot
