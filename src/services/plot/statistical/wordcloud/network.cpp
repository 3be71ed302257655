// Network layout: words as nodes on a golden-angle arrangement, sized by
// frequency, joined by the curved edges the payload names.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;

void render_network(std::string& out, const WordCloudSpec& spec) {
  const auto pw = prepare_words(spec);
  if (!pw) return;
  const std::size_t N = pw->words.size();
  PlotFrame page = open_wordcloud_page(spec, 4096 + 480 * std::min<std::size_t>(N, std::size_t{1} << 20), &*pw);
  std::string& svg = page.out;
  write_svg_open(svg, spec.width, spec.height);
  write_wordcloud_title(svg, spec.width, spec.title);
  const double W = spec.width, A = spec.height - pw->top;
  const double cx = W / 2.0, cy = pw->top + A / 2.0, R = 0.4 * std::min(A, W);
  double M = 0.0;
  for (double f : pw->frequencies)
    if (!std::isnan(f)) M = std::max(M, f);
  // places are shares of the largest frequency in any unit
  M = size_measure(M);
  std::vector<double> xs(N), ys(N);
  for (std::size_t i = 0; i < N; ++i) {
    const double a = static_cast<double>(i) * 2.399963229728653;
    const double r = (1.0 - pw->frequencies[i] / M) * (0.95 * R) + 0.12 * R;
    xs[i] = cx + r * std::cos(a);
    ys[i] = cy + r * std::sin(a);
  }
  // A node is its circle and its name above it: each node, largest first,
  // moves from its golden-angle place to the nearest one where neither
  // overlaps a node before it.
  // Where some find none, all the nodes are tried smaller; a node without
  // room even then is left out, with its edges.
  const double lam_hi = 0.6 * spec.max_font;
  std::vector<double> rhos(N), lams(N);
  std::vector<char> shown(N, 1);
  {
    std::vector<double> bx(N), by(N), lift(N);
    auto boxes = [&](double scale, std::vector<double>& ws, std::vector<double>& hs) {
      ws.resize(N);
      hs.resize(N);
      for (std::size_t i = 0; i < N; ++i) {
        const double f = pw->frequencies[i];
        // (the share first: 14 times a frequency near the largest double overflows)
        rhos[i] = scale * std::min(22.0, std::max(3.0, 14.0 * (f / M) + 4.0));
        // min over max: defined also when the bounds cross (the upper one wins).
        lams[i] = scale * std::min(lam_hi, std::max(spec.min_font, 0.55 * pw->sizes[i]));
        const double top = ys[i] - rhos[i] - 3.0 - 0.95 * lams[i] - 1.0, bottom = ys[i] + rhos[i] + 1.0;
        ws[i] = std::max(word_text_width(pw->words[i], lams[i]) + 4.0, 2.0 * rhos[i] + 2.0);
        hs[i] = bottom - top;
        lift[i] = (top + bottom) / 2.0 - ys[i];
        bx[i] = xs[i];
        by[i] = ys[i] + lift[i];
      }
    };
    // the wanted centres are the full-size boxes' (a smaller box lifts less)
    std::vector<double> w1, h1;
    boxes(1.0, w1, h1);
    const std::vector<double> wx = bx, wy = by;
    const NearArea area{2.0, pw->top, W - 2.0, spec.height - 2.0, 2.0, pw->top, W - 2.0, spec.height - 2.0};
    const NearFit fit = place_near_shrinking(
        [&](double scale, std::vector<double>& ws, std::vector<double>& hs) {
          boxes(scale, ws, hs);
        },
        wx, wy, area);
    for (std::size_t i = 0; i < N; ++i) {
      xs[i] = fit.boxes[i].x + fit.boxes[i].w / 2.0;
      ys[i] = fit.boxes[i].y + fit.boxes[i].h / 2.0 - lift[i];
      shown[i] = fit.boxes[i].found;
    }
    say_small_marks("wordcloud", fit.lost, N, "words", "found no room and are left out");
  }
  svg.append("<g class=\"zk-edges\" pointer-events=\"none\">");
  const std::size_t E = std::min(spec.edges_i.size(), spec.edges_j.size());
  std::vector<std::size_t> links;
  for (std::size_t k = 0; k < E; ++k) {
    const std::int64_t a = spec.edges_i[k], b = spec.edges_j[k];
    if (a < 0 || b < 0 || a >= static_cast<std::int64_t>(N) || b >= static_cast<std::int64_t>(N)) continue;
    if (!shown[static_cast<std::size_t>(a)] || !shown[static_cast<std::size_t>(b)]) continue;
    // A weight list that ends early leaves the remaining edges at weight 1;
    // an edge whose weight is missing is not drawn.
    if (k < spec.edges_w.size() && is_missing(spec.edges_w[k])) continue;
    links.push_back(k);
  }
  for (const std::size_t k : heaviest_links(std::move(links), spec.edges_w)) {
    const std::size_t ua = static_cast<std::size_t>(spec.edges_i[k]), ub = static_cast<std::size_t>(spec.edges_j[k]);
    const double w = k < spec.edges_w.size() ? spec.edges_w[k] : 1.0;
    const double sw = std::max(0.4, 0.9 * std::sqrt(std::fabs(w)) + 0.3);
    const double qx = (xs[ua] + xs[ub]) / 2.0 + 0.12 * (ys[ub] - ys[ua]);
    const double qy = (ys[ua] + ys[ub]) / 2.0 - 0.12 * (xs[ub] - xs[ua]);
    put_f2(svg, "<path d=\"M", xs[ua]);
    put_f2(svg, ",", ys[ua]);
    put_f2(svg, " Q", qx);
    put_f2(svg, ",", qy);
    put_f2(svg, " ", xs[ub]);
    put_f2(svg, ",", ys[ub]);
    text::put_hex(svg, "\" stroke=\"", series_colour(spec.palette, ua));
    svg.append("\" stroke-opacity=\"0.30\" stroke-width=\"");
    if (sw > 3.0) svg.append("3.00");
    else text::append_two_decimals(svg, sw);
    svg.append("\" fill=\"none\"/>");
  }
  svg.append("</g><g class=\"zk-nodes\">");
  for (std::size_t i = 0; i < N; ++i) {
    if (!shown[i]) continue;
    const double f = pw->frequencies[i];
    const double rho = rhos[i], lam = lams[i];
    const double pct = pw->total > 0.0 ? f / pw->total * 100.0 : 0.0;
    text::put_i(svg, "<g data-idx=\"", static_cast<std::int64_t>(i));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, pw->words[i]);
    put_v(svg, "\" data-v=\"", f);
    put_f2(svg, "\" data-kv-Pct=\"", pct);
    put_f2(svg, "%\" style=\"cursor:pointer\"><circle cx=\"", xs[i]);
    put_f2(svg, "\" cy=\"", ys[i]);
    put_f2(svg, "\" r=\"", rho);
    text::put_hex(svg, "\" fill=\"", series_colour(spec.palette, pw->order[i]));
    put_f2(svg, "\" fill-opacity=\"0.85\" stroke=\"#0f172a\" stroke-opacity=\"0.25\" stroke-width=\"0.8\"/><text x=\"",
           xs[i]);
    put_f2(svg, "\" y=\"", ys[i] - rho - 3.0);
    put_f2(svg, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-weight=\"700\" font-size=\"",
           lam);
    svg.append("\" fill=\"#0f172a\">");
    text::push_xml_escaped(svg, pw->words[i]);
    svg.append("</text></g>");
  }
  svg.append("</g></svg>");
  out = close_wordcloud_page(std::move(page));
}

}  // namespace korv::plot
