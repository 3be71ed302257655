// Several histograms over one set of bins, translucent and outlined.
#include <algorithm>
#include <span>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"

namespace korv::plot {

using text::put_hex;
using text::put_i;

namespace {

// Counts are made per series when needed, so many groups never hold a
// table of groups x bins at once.
struct OverlaySeries {
  std::string name;
  // Borrowed from the render record or from a group's vector in `members`, so both must outlive
  // the series list.
  std::span<const double> values;
  std::uint32_t colour = 0;
};

}  // namespace

// Counts every series against the same bin edges and scales every bar by one largest count, so
// heights compare across series. Counting runs twice per series, once to find that maximum and
// once to draw, and only one series' counts are held at a time.
std::string render_histogram_overlay(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const bool grouped = !r.color_groups.empty();
  // Colour groups take precedence: when both are given, overlay_values is not drawn.
  const bool paired = !grouped && !r.overlay_values.empty();
  // A second list is binned over both ranges: its values outside the main
  // range would otherwise sit in the end bins under the main bins' ranges.
  const HistogramBins hb = paired ? compute_histogram_bins_over(r.values, r.overlay_values, r.bins)
                                  : compute_histogram_bins(r.values, r.bins);
  // Must precede the subtraction below, which would wrap around if there were no edges.
  if (hb.counts.empty()) return {};
  const std::size_t b = hb.edges.size() - 1;

  std::vector<OverlaySeries> series;
  // Declared outside the branch because the series' spans point into these vectors until the last
  // bar is written.
  std::vector<std::vector<double>> members;
  // each group drawn keeps its colour and card numbers, past the page's
  // allowance the groups of fewest values folded into one
  std::vector<std::size_t> whole_of;
  if (grouped) {
    CategoryCodes codes = encode_categories(r.color_groups, r.values.size());
    whole_of = fold_color_groups(codes, r.values);
    members.resize(codes.categories.size());
    // All values are in place before the first span is taken; a later push_back could reallocate a
    // group and leave its span dangling.
    for (std::size_t i = 0; i < r.values.size(); ++i) members[codes.codes[i]].push_back(r.values[i]);
    for (std::size_t k = 0; k < codes.categories.size(); ++k)
      series.push_back({codes.categories[k], members[k], series_colour(r.palette, whole_of.empty() ? k : whole_of[k])});
  } else if (paired) {
    series.push_back({r.series_names ? r.series_names->first : "A", r.values, r.color});
    series.push_back({r.series_names ? r.series_names->second : "B", r.overlay_values, r.overlay_color});
  } else {
    series.push_back({r.series_names ? r.series_names->first : "", r.values, r.color});
  }
  // Starts at 1 so the division by maxc stays defined even if every count is zero.
  std::uint64_t largest = 1;
  for (const auto& s : series)
    for (std::uint64_t c : count_into_edges(s.values, hb.edges).counts) largest = std::max(largest, c);
  const double maxc = static_cast<double>(largest);
  // A lone series gets a key only if series_names is set. With a key the plot gives up 120 more
  // pixels of width: at width 860, pw is 664 instead of 784.
  const bool legend = series.size() >= 2 || r.series_names.has_value();

  const std::int32_t left = 56, top = 40;
  const std::int32_t pw = add32(r.width, legend ? -196 : -76), ph = add32(r.height, -90);
  std::size_t svg = hist_reserve(16048, 360 * series.size(), b);
  for (const auto& s : series) svg = sat_add(svg, 400 + 6 * s.name.size());
  PlotFrame f = open_hist_page(r, left, top, pw, ph, svg);
  std::string& o = f.out;
  write_count_y_axis(f, maxc, r.gridlines);
  write_hist_axes(o, r, left, top, pw, ph);

  const double slot = static_cast<double>(pw) / static_cast<double>(b);
  const std::int32_t bw = hist_bar_width(slot, r.gap, 1, 1);
  const std::string_view opacity = series.size() <= 2 ? "0.55" : "0.45";
  const std::int32_t bottom = add32(top, ph);
  for (std::size_t si = 0; si < series.size(); ++si) {
    const OverlaySeries& s = series[si];
    const std::vector<std::uint64_t> counts = count_into_edges(s.values, hb.edges).counts;
    for (std::size_t i = 0; i < b; ++i) {
      const std::uint64_t c = counts[i];
      if (c == 0) continue;
      const std::int32_t bh = text::to_px(static_cast<double>(ph) * (static_cast<double>(c) / maxc));
      // The card index counts by the group's place before folding, so it does not shift when
      // groups are folded: with 8 bins, place 3 and bin 2 give 26. Empty bins are skipped but
      // still use up their number. data-series is the place among the series drawn.
      put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>((whole_of.empty() ? si : whole_of[si]) * b + i));
      put_i(o, "\" data-series=\"", static_cast<std::int64_t>(si));
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, s.name);
      o.append("\" data-kv-Range=\"");
      append_range(o, hb.edges[i], hb.edges[i + 1]);
      o.append("\" data-kv-Count=\"");
      text::append_uint(o, c);
      put_i(o, "\" x=\"", add32(left, text::to_px(static_cast<double>(i) * slot)));
      put_i(o, "\" y=\"", sub32(bottom, bh));
      put_i(o, "\" width=\"", bw);
      put_i(o, "\" height=\"", bh);
      put_hex(o, "\" fill=\"", s.colour);
      o.append("\" fill-opacity=\"");
      o.append(opacity);
      put_hex(o, "\" stroke=\"", s.colour);
      o.append("\" stroke-opacity=\"0.9\" stroke-width=\"1\"/>");
    }
  }
  write_edge_labels(o, hb.edges, left, slot, add32(bottom, 14), "#6b7280");
  if (legend)
    write_key_column(o, KeyColumn{add32(r.width, -130), top + 6.0, 22.0, static_cast<double>(f.height), 18},
                     series.size(), [&](std::size_t si) -> std::string_view { return series[si].name; },
                     [&](std::size_t si) { return series[si].colour; });
  // `o` refers into f, so nothing may be written through it after this move.
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
