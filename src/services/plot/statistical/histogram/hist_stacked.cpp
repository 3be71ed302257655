// One set of bins over all values, one stacked segment per group in each.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/running_stack.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

std::string render_histogram_stacked(const HistogramRender& r, bool glossy) {
  if (r.values.empty()) return {};
  CategoryCodes codes = encode_categories(r.color_groups, r.values.size());
  const std::vector<std::size_t> whole_of = fold_color_groups(codes, r.values);
  // a group drawn keeps the colour its place in the whole gives it
  const auto colour = [&](std::size_t group) {
    return series_colour(r.palette, whole_of.empty() ? group : whole_of[group]);
  };
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  if (hb.counts.empty()) return {};
  const std::size_t b = hb.counts.size();
  const std::size_t g = codes.categories.size();
  // Segments in drawing order (bin, then group). Dense counters while the
  // table is small; many groups are counted by sorting the (bin, group) keys
  // so that memory stays proportional to the values.
  struct Segment {
    std::size_t bin, group;
    std::uint64_t count;
  };
  std::vector<Segment> segments;
  const EqualBins scale = EqualBins::over(hb.edges.front(), hb.edges.back(), b);
  if (g <= (std::size_t{1} << 22) / b) {
    std::vector<std::uint64_t> counts(g * b, 0);
    for (std::size_t j = 0; j < r.values.size(); ++j) {
      const double v = r.values[j];
      if (std::isfinite(v)) ++counts[scale.bin(v, hb.edges) * g + codes.codes[j]];
    }
    for (std::size_t k = 0; k < b * g; ++k)
      if (counts[k] != 0) segments.push_back({k / g, k % g, counts[k]});
  } else {
    std::vector<std::uint64_t> keys;
    keys.reserve(r.values.size());
    for (std::size_t j = 0; j < r.values.size(); ++j) {
      const double v = r.values[j];
      if (std::isfinite(v)) keys.push_back(static_cast<std::uint64_t>(scale.bin(v, hb.edges)) * g + codes.codes[j]);
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size();) {
      std::size_t e = i;
      while (e < keys.size() && keys[e] == keys[i]) ++e;
      segments.push_back({static_cast<std::size_t>(keys[i] / g), static_cast<std::size_t>(keys[i] % g), e - i});
      i = e;
    }
  }
  std::vector<std::uint64_t> totals(b, 0);
  for (const Segment& sg : segments) totals[sg.bin] += sg.count;
  const double maxc = largest_count(totals);

  const std::int32_t left = 52, top = 36;
  const std::int32_t pw = add32(r.width, -182), ph = add32(r.height, -82);
  // Each segment and legend item carries its group's name, escaped.
  std::size_t svg = hist_reserve(16048, 320, b);
  for (const Segment& sg : segments) svg = sat_add(svg, 320 + 6 * codes.categories[sg.group].size());
  for (const std::string& c : codes.categories) svg = sat_add(svg, 400 + 6 * c.size());
  PlotFrame f = open_hist_page(r, left, top, pw, ph, svg);
  std::string& o = f.out;
  if (glossy) {
    o.append("<defs>");
    append_deluxe_halo(o);
    o.append("</defs>");
  }
  write_count_y_axis(f, maxc, r.gridlines);
  write_hist_axes(o, r, left, top, pw, ph);

  const double slot = static_cast<double>(pw) / static_cast<double>(b);
  const std::int32_t bw = hist_bar_width(slot, r.gap, 1, 1);
  const std::int32_t bottom = add32(top, ph);
  // A bin's segments stand on its running count, each edge its pixel row:
  // the bar is as tall as its total, where segments rounded one by one
  // drew a bin of many small groups short or not at all.
  const auto row = [&](double count) {
    return static_cast<double>(sub32(bottom, text::to_px(static_cast<double>(ph) * (count / maxc))));
  };
  std::size_t current = b;
  std::int32_t x = 0;
  RunningStack stack(bottom);
  for (const Segment& sg : segments) {
    if (sg.bin != current) {
      current = sg.bin;
      x = add32(left, text::to_px(static_cast<double>(sg.bin) * slot));
      stack = RunningStack(bottom);
    }
    const RunningStack::Span span = stack.add(static_cast<double>(sg.count), row);
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(sg.bin));
    put_i(o, "\" data-series=\"", static_cast<std::int64_t>(sg.group));
    o.append("\" data-lbl=\"");
    text::push_xml_escaped(o, codes.categories[sg.group]);
    o.append("\" data-kv-Range=\"");
    append_range(o, hb.edges[sg.bin], hb.edges[sg.bin + 1]);
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, sg.count);
    put_i(o, "\" x=\"", x);
    put_i(o, "\" y=\"", text::to_px(span.top()));
    put_i(o, "\" width=\"", bw);
    put_i(o, "\" height=\"", text::to_px(span.extent()));
    put_hex(o, "\" fill=\"", colour(sg.group));
    o.append(glossy ? "\" fill-opacity=\"0.85\" rx=\"3\" filter=\"url(#dlxhf)\"/>"
                    : "\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.4\"/>");
  }
  write_edge_labels(o, hb.edges, left, slot, add32(bottom, 14), "#6b7280");
  write_key_column(o, KeyColumn{add32(r.width, -120), top + 4.0, 20.0, static_cast<double>(f.height), 18}, g,
                   [&](std::size_t gi) -> std::string_view { return codes.categories[gi]; }, colour);
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
