// Context layout: a force-directed text network. Words repel each other,
// the named pairs pull together like springs, a weak pull holds the centre;
// the result is scaled to fill the plot area.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;

namespace {

// Repulsion costs every pair of words in every step; past this many words
// the rest keep their start places and take no part in the forces, so one
// call stays within some 10^8 pair terms.
constexpr std::size_t kMaxSimulatedWords = 1000;
// The largest sum of link weights one word may pull with (0.07 each).
constexpr double kMaxPull = 20.0;

}  // namespace

void render_context(std::string& out, const WordCloudSpec& spec) {
  const auto pw = prepare_words(spec);
  if (!pw) return;
  const std::size_t N = pw->words.size();
  const double W = spec.width, A = spec.height - pw->top;
  const double cx = W / 2.0, cy = pw->top + A / 2.0, R = 0.36 * std::min(A, W);
  double M = 0.0;
  for (double f : pw->frequencies)
    if (!std::isnan(f)) M = std::max(M, f);
  // pulls are shares of the largest frequency in any unit
  M = size_measure(M);
  std::vector<double> x(N), y(N);
  for (std::size_t i = 0; i < N; ++i) {
    const double t = std::pow(std::max(pw->frequencies[i], 0.0) / M, 0.6);
    const double r = (1.0 - t) * R, a = static_cast<double>(i) * 2.399963229728653;
    x[i] = cx + r * std::cos(a);
    y[i] = cy + r * std::sin(a);
  }
  const std::size_t E = std::min(spec.edges_i.size(), spec.edges_j.size());
  if (E > 0) {
    const std::size_t S = std::min(N, kMaxSimulatedWords);
    std::vector<double> vx(S, 0.0), vy(S, 0.0), fx(S), fy(S);
    // Weights are relative pulls: a word whose springs sum past what one step
    // can follow would fling the layout to infinity, so such weights are
    // scaled down together until the strongest word's sum is kMaxPull.
    auto weight = [&](std::size_t k) {
      const double aw = std::fabs(spec.edges_w[k]);
      return aw >= 0.1 ? aw : 0.1;  // NaN counts as the floor
    };
    double wscale = 1.0;
    {
      std::fill(fx.begin(), fx.end(), 0.0);
      for (std::size_t k = 0; k < E && k < spec.edges_w.size(); ++k) {
        const std::int64_t a = spec.edges_i[k], b = spec.edges_j[k];
        if (a < 0 || b < 0 || a >= static_cast<std::int64_t>(S) || b >= static_cast<std::int64_t>(S)) continue;
        if (is_missing(spec.edges_w[k])) continue;
        fx[static_cast<std::size_t>(a)] += weight(k);
        fx[static_cast<std::size_t>(b)] += weight(k);
      }
      const double strongest = S == 0 ? 0.0 : *std::max_element(fx.begin(), fx.end());
      if (strongest > kMaxPull) wscale = kMaxPull / strongest;
    }
    for (int it = 0; it < 220; ++it) {
      std::fill(fx.begin(), fx.end(), 0.0);
      std::fill(fy.begin(), fy.end(), 0.0);
      for (std::size_t i = 0; i < S; ++i)
        for (std::size_t j = i + 1; j < S; ++j) {
          const double dx = x[i] - x[j], dy = y[i] - y[j];
          const double q = dx * dx + dy * dy + 1.0, d = std::sqrt(q), F = 900.0 / q;
          const double ax = dx * F / d, ay = dy * F / d;
          fx[i] += ax;
          fy[i] += ay;
          fx[j] -= ax;
          fy[j] -= ay;
        }
      for (std::size_t k = 0; k < E; ++k) {
        const std::int64_t a = spec.edges_i[k], b = spec.edges_j[k];
        if (a < 0 || b < 0 || a >= static_cast<std::int64_t>(S) || b >= static_cast<std::int64_t>(S)) continue;
        const std::size_t ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        double g = 0.07;
        if (k < spec.edges_w.size()) {
          if (is_missing(spec.edges_w[k])) continue;  // an edge without its weight pulls nothing
          g = 0.07 * weight(k) * wscale;
        }
        const double dx = x[ub] - x[ua], dy = y[ub] - y[ua];
        const double d = std::max(std::sqrt(dx * dx + dy * dy), 1.0), F = g * d;
        const double ax = dx * F / d, ay = dy * F / d;
        fx[ua] += ax;
        fy[ua] += ay;
        fx[ub] -= ax;
        fy[ub] -= ay;
      }
      for (std::size_t c = 0; c < S; ++c) {
        fx[c] += 0.007 * (cx - x[c]);
        fy[c] += 0.007 * (cy - y[c]);
        vx[c] = (vx[c] + 0.85 * fx[c]) * 0.86;
        vy[c] = (vy[c] + 0.85 * fy[c]) * 0.86;
        x[c] += 0.85 * vx[c];
        y[c] += 0.85 * vy[c];
      }
    }
  }
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (std::size_t i = 0; i < N; ++i) {
    if (!std::isnan(x[i])) x0 = std::min(x0, x[i]), x1 = std::max(x1, x[i]);
    if (!std::isnan(y[i])) y0 = std::min(y0, y[i]), y1 = std::max(y1, y[i]);
  }
  const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
  const double z = std::min((W - 108.0) / w, (A - 81.0) / h);
  const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
  for (std::size_t i = 0; i < N; ++i) {
    x[i] = (x[i] - mx) * z + cx;
    y[i] = (y[i] - my) * z + cy;
  }
  // The forces keep centres apart, not the words' boxes: each word, largest
  // first, moves to the nearest place clear of the words before it, its
  // centre within the frame the layout was scaled to. Where some find none,
  // all the words are tried smaller; a word without room even then is left out.
  std::vector<double> sizes = pw->sizes;
  std::vector<char> shown(N, 1);
  {
    const NearArea area{2.0, pw->top, W - 2.0, spec.height - 2.0, 54.0, pw->top + 40.5, W - 54.0, spec.height - 40.5};
    const NearFit fit = place_near_shrinking(
        [&](double scale, std::vector<double>& ws, std::vector<double>& hs) {
          ws.resize(N);
          hs.resize(N);
          for (std::size_t i = 0; i < N; ++i) {
            sizes[i] = scale * pw->sizes[i];
            ws[i] = word_box_width(pw->words[i], sizes[i]);
            hs[i] = 1.3 * sizes[i] + 4.0;
          }
        },
        x, y, area);
    for (std::size_t i = 0; i < N; ++i) {
      x[i] = fit.boxes[i].x + fit.boxes[i].w / 2.0;
      y[i] = fit.boxes[i].y + fit.boxes[i].h / 2.0;
      shown[i] = fit.boxes[i].found;
    }
    say_small_marks("wordcloud", fit.lost, N, "words", "found no room and are left out");
  }
  const bool grouped = spec.category_indices.size() >= N;
  PlotFrame page = open_wordcloud_page(spec, 2048 + 340 * std::min<std::size_t>(N, std::size_t{1} << 20), &*pw);
  std::string& svg = page.out;
  write_svg_open(svg, spec.width, spec.height);
  write_wordcloud_title(svg, spec.width, spec.title);
  for (std::size_t i = 0; i < N; ++i) {
    if (!shown[i]) continue;
    const std::size_t o = pw->order[i];
    // Group numbers index the palette through its length, so any number is
    // safe (a negative one counts as group 0); a word whose group is missing
    // is in none and takes no group's colour.
    std::uint32_t fill = series_colour(spec.palette, o);
    if (grouped && o < spec.category_indices.size())
      fill = spec.category_indices[o] == INDEX_MISSING
                 ? kNoGroupColour
                 : series_colour(spec.palette, static_cast<std::size_t>(std::max(spec.category_indices[o], 0)));
    const double f = pw->frequencies[i];
    const double pct = pw->total > 0.0 ? f / pw->total * 100.0 : 0.0;
    text::put_i(svg, "<text data-idx=\"", static_cast<std::int64_t>(i));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, pw->words[i]);
    put_v(svg, "\" data-v=\"", f);
    put_f2(svg, "\" data-kv-Pct=\"", pct);
    put_f2(svg, "%\" x=\"", x[i]);
    put_f2(svg, "\" y=\"", y[i]);
    put_f2(svg,
           "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"'Segoe UI',Arial,sans-serif\" "
           "font-weight=\"700\" font-size=\"",
           sizes[i]);
    // the word's colour where it reads on the page, else that colour moved toward the ink rule's
    text::put_hex(svg, "\" fill=\"", hued_ink_on_page(fill));
    svg.append("\" style=\"cursor:pointer\">");
    append_word_text(svg, pw->words[i], sizes[i], x[i], W);
    svg.append("</text>");
  }
  svg.append("</svg>");
  out = close_wordcloud_page(std::move(page));
}

}  // namespace korv::plot
