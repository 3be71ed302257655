// Label map: a point map coloured by cluster, with one bold label per named
// cluster beside its centre of mass.
#include <algorithm>
#include <limits>
#include <map>

#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;

void render_labelmap(std::string& out, const WordCloudSpec& spec) {
  const double W = spec.width, H = spec.height;
  PlotFrame page = open_wordcloud_page(spec, 8192);
  std::string& svg = page.out;
  write_svg_open(svg, spec.width, spec.height);
  write_wordcloud_title(svg, spec.width, spec.title);
  const std::size_t n = std::min(spec.points_x.size(), spec.points_y.size());
  if (n > 0) {
    const double T = spec.title.empty() ? 12.0 : 42.0;
    const double PW = W - 32.0, PH = H - T - 16.0;
    // A point missing a coordinate is not drawn and takes no part in the
    // ranges or the cluster centres.
    auto present = [&](std::size_t i) { return is_present(spec.points_x[i]) && is_present(spec.points_y[i]); };
    PresentRange xr, yr;
    for (std::size_t i = 0; i < n; ++i)
      if (present(i)) xr.add(spec.points_x[i]), yr.add(spec.points_y[i]);
    const double xmin = xr.lo, xmax = xr.hi, ymin = yr.lo, ymax = yr.hi;
    const double sx = std::max(xmax - xmin, 0.000001), sy = std::max(ymax - ymin, 0.000001);
    auto px = [&](double x) { return (x - xmin) / sx * PW + 16.0; };
    auto py = [&](double y) { return (1.0 - (y - ymin) / sy) * PH + T; };
    // A point past the end of the list, or with a negative cluster, is in
    // cluster 0; a point whose cluster is missing is in none: it takes no
    // cluster's colour and no part in any centre.
    auto cluster = [&](std::size_t i) -> std::int32_t {
      const std::int32_t c = i < spec.category_indices.size() ? spec.category_indices[i] : 0;
      return c == INDEX_MISSING ? -1 : std::max(c, 0);
    };
    std::int64_t kmax = 0;
    for (std::int32_t c : spec.category_indices) kmax = std::max<std::int64_t>(kmax, c);
    const std::int64_t K = kmax + 1;
    // Past the page's allowance a sample of the points is drawn, those at
    // each end of either axis kept; the ranges and centres are of them all.
    std::vector<std::size_t> sample;
    if (n > draw_allowance()) {
      sample = plan_sample(std::span<const double>(spec.points_x).first(n), std::max<std::size_t>(draw_allowance(), 4) - 2);
      std::size_t lo = n, hi = n;
      for (std::size_t i = 0; i < n; ++i) {
        if (!present(i)) continue;
        if (lo == n || spec.points_y[i] < spec.points_y[lo]) lo = i;
        if (hi == n || spec.points_y[i] > spec.points_y[hi]) hi = i;
      }
      for (const std::size_t e : {lo, hi})
        if (e < n) sample.insert(std::lower_bound(sample.begin(), sample.end(), e), e);
      sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    }
    std::size_t points = 0, sampled = 0;
    for (std::size_t i = 0; i < n; ++i) points += present(i);
    for (const std::size_t i : sample) sampled += present(i);
    note_thinned(sample.empty() ? points : sampled, points, "points", kSampleForm);
    svg.append("<g class=\"zk-points\" pointer-events=\"none\">");
    for (std::size_t j = 0, count = sample.empty() ? n : sample.size(); j < count; ++j) {
      const std::size_t i = sample.empty() ? j : sample[j];
      if (!present(i)) continue;
      put_f2(svg, "<circle cx=\"", px(spec.points_x[i]));
      put_f2(svg, "\" cy=\"", py(spec.points_y[i]));
      const std::int32_t c = cluster(i);
      text::put_hex(svg, "\" r=\"1.6\" fill=\"",
                    c >= 0 ? series_colour(spec.palette, static_cast<std::size_t>(c)) : kNoGroupColour);
      svg.append("\" fill-opacity=\"0.55\"/>");
    }
    svg.append("</g>");
    // Keyed by cluster number: a single huge index from the payload must not
    // ask for an array of that length. The map visits clusters in order.
    struct Acc {
      double sx = 0.0, sy = 0.0;
      std::uint64_t count = 0;
    };
    std::map<std::int32_t, Acc> acc;
    for (std::size_t i = 0; i < n; ++i) {
      if (!present(i) || cluster(i) < 0) continue;
      Acc& a = acc[cluster(i)];
      a.sx += spec.points_x[i];
      a.sy += spec.points_y[i];
      ++a.count;
    }
    svg.append("<g class=\"zk-labels\">");
    const double F = std::min(spec.max_font, std::max(spec.min_font, 11.0));
    const std::int64_t limit = std::min<std::int64_t>(K, static_cast<std::int64_t>(spec.cluster_labels.size()));
    // Past the page's allowance the clusters of most points are named, the
    // rest, each smaller, left out.
    std::vector<char> named;
    {
      std::vector<double> counts;
      for (const auto& [c, a] : acc) {
        if (c >= limit) break;
        counts.push_back(a.count == 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(a.count));
      }
      const std::size_t labelled = count_present(counts), keep = std::min(labelled, draw_allowance());
      note_thinned(keep, labelled, "clusters", kLargestForm);
      if (keep < labelled) {
        named.assign(counts.size(), 0);
        for (const std::size_t k : plan_largest(counts, keep)) named[k] = 1;
      }
    }
    LabelRoom room;
    std::size_t at = 0;
    for (const auto& [c, a] : acc) {
      if (c >= limit) break;
      const bool shown = named.empty() || named[at];
      ++at;
      if (a.count == 0 || !shown) continue;
      const double cx = px(a.sx / static_cast<double>(a.count)), cy = py(a.sy / static_cast<double>(a.count));
      const std::string& label = spec.cluster_labels[static_cast<std::size_t>(c)];
      const double bw = label.empty() ? 14.0 : 14.0 + (word_box_width(label, F) - 8.0);
      const double bx = (W - 4.0 < cx + 30.0 + bw) ? cx - 30.0 - bw : cx + 30.0;
      const double ly = std::min(H - 18.0, std::max(T + 8.0, cy - 6.0));
      const double x2 = cx < bx ? bx : bx + bw;
      // a label that would cross one written before it is left to an
      // unpainted mark at its cluster's centre, which names it on its card
      if (!room.take(bx, ly, bx + bw, ly + 14.0)) {
        put_f2(svg, "<circle cx=\"", cx);
        put_f2(svg, "\" cy=\"", cy);
        text::put_i(svg, "\" r=\"6\" fill=\"transparent\" data-idx=\"", static_cast<std::int64_t>(c));
        svg.append("\" data-lbl=\"");
        text::push_xml_escaped(svg, label);
        svg.append("\"/>");
        continue;
      }
      put_f2(svg, "<line x1=\"", cx);
      put_f2(svg, "\" y1=\"", cy);
      put_f2(svg, "\" x2=\"", x2);
      put_f2(svg, "\" y2=\"", ly + 7.0);
      svg.append("\" stroke=\"#475569\" stroke-width=\"0.6\" stroke-opacity=\"0.65\"/>");
      put_f2(svg, "<text x=\"", bx + bw / 2.0);
      put_f2(svg, "\" y=\"", ly + 11.0);
      put_f2(svg, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-weight=\"700\" font-size=\"", F);
      // the cluster's colour where it reads on the page, else that colour moved toward the ink rule's
      text::put_hex(svg, "\" fill=\"", hued_ink_on_page(series_colour(spec.palette, static_cast<std::size_t>(c))));
      svg.append("\">");
      text::push_xml_escaped(svg, label);
      svg.append("</text>");
    }
    svg.append("</g>");
  }
  svg.append("</svg>");
  out = close_wordcloud_page(std::move(page));
}

}  // namespace korv::plot
