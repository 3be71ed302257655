// Cosmos: every word a star on a sunflower spiral by frequency order, over a
// fixed field of faint stars, joined by curved constellation lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;

namespace {

// The nearest-neighbour lines compare every pair of words; past this many
// words the later ones get no automatic line.
constexpr std::size_t kMaxLinkedWords = 3000;

// Points across a name's letters, as parts of its width from its middle and
// of its size above its baseline, where the ground under it is also read.
constexpr std::array<std::pair<double, double>, 12> kWordPoints{{{-0.45, 0.7},
                                                                {0.0, 0.7},
                                                                {0.45, 0.7},
                                                                {-0.45, 0.35},
                                                                {-0.2, 0.35},
                                                                {0.2, 0.35},
                                                                {0.45, 0.35},
                                                                {-0.45, 0.05},
                                                                {0.0, 0.05},
                                                                {0.45, 0.05},
                                                                {-0.25, 0.55},
                                                                {0.25, 0.55}}};

double u24(std::uint32_t h) noexcept { return static_cast<double>(h >> 8) * (1.0 / 16777216.0); }

}  // namespace

void render_cosmos(std::string& out, const WordCloudSpec& spec) {
  const std::size_t n = std::min(spec.words.size(), spec.frequencies.size());
  if (n == 0) return;
  // A negative frequency counts as none, as in every other layout; a
  // missing one is NaN, its word sorts last and is not drawn.
  auto freq = [&](std::size_t i) {
    const double f = spec.frequencies[i];
    return is_missing(f) ? std::numeric_limits<double>::quiet_NaN() : f > 0.0 ? f : 0.0;
  };
  // Past the page's allowance the stars of the largest words are drawn, in
  // their own places, and the rest, each smaller, left out.
  std::vector<char> kept;
  auto drawn = [&](std::size_t i) { return !std::isnan(freq(i)) && (kept.empty() || kept[i]); };
  // Radii are shares of the largest frequency and cards of the total, in
  // any unit; the total is taken scaled where it passes the largest double.
  double fmax = 0.0;
  for (std::size_t i = 0; i < spec.frequencies.size(); ++i)
    if (!std::isnan(freq(i))) fmax = std::max(fmax, freq(i));
  fmax = size_measure(fmax);
  const ScaledSum total = scaled_sum(spec.frequencies, [](double f) { return is_present(f) && f > 0.0; });
  const double W = spec.width, H = spec.height;
  const double top = spec.title.empty() ? 16.0 : 46.0;
  const double cx = W / 2.0, cy = (top + H) / 2.0;
  const double S = std::max(std::min(H - top, W) * 0.43, 70.0);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const double x = freq(a), y = freq(b);
    return !std::isnan(x) && (std::isnan(y) || x > y);
  });
  {
    const std::size_t stars = static_cast<std::size_t>(
        std::count_if(order.begin(), order.end(), [&](std::size_t i) { return !std::isnan(freq(i)); }));
    const std::size_t keep = std::min(stars, draw_allowance());
    note_thinned(keep, stars, "words", kLargestForm);
    if (keep < stars) {
      kept.assign(n, 0);
      for (std::size_t k = 0; k < keep; ++k) kept[order[k]] = 1;
    }
  }
  const double rmax = std::min(26.0, std::max(10.0, 0.48 * spec.max_font));
  std::vector<double> xs(n), ys(n), rs(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    const double rho = n == 1 ? 0.0 : std::sqrt(static_cast<double>(k) / static_cast<double>(n - 1)) * S;
    const double a = static_cast<double>(k) * 2.399963229728653;
    xs[i] = cx + rho * std::cos(a);
    ys[i] = cy + rho * std::sin(a);
    rs[i] = freq(i) / fmax * (rmax - 3.5) + 3.5;
  }
  // Ids carry the chart id so that two cosmos charts in one document keep
  // their own filters; the id is taken here, before the SVG is written.
  const std::uint64_t id = next_chart_id();
  std::string ids = "-";
  text::append_uint(ids, id);
  PlotFrame page = open_wordcloud_page(spec, 10240 + 800 * std::min<std::size_t>(n, std::size_t{1} << 20), nullptr, id);
  std::string& svg = page.out;
  text::put_i(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", spec.width);
  text::put_i(svg, "\" height=\"", spec.height);
  text::put_i(svg, "\" viewBox=\"0 0 ", spec.width);
  text::put_i(svg, " ", spec.height);
  svg.append("\"><defs><radialGradient id=\"csbg").append(ids);
  svg.append("\" cx=\"50%\" cy=\"50%\" r=\"72%\"><stop offset=\"0%\" stop-color=\"#f8fafc\"/><stop offset=\"100%\" "
             "stop-color=\"#ffffff\"/></radialGradient>");
  struct Halo {
    const char* name;
    const char* xy;
    const char* wh;
    const char* sd;
  };
  for (const Halo& h : {Halo{"cs-outer", "-150%", "500%", "6"}, Halo{"cs-mid", "-80%", "360%", "3"},
                        Halo{"cs-core", "-60%", "320%", "1.6"}}) {
    svg.append("<filter id=\"").append(h.name).append(ids);
    svg.append("\" x=\"").append(h.xy).append("\" y=\"").append(h.xy);
    svg.append("\" width=\"").append(h.wh).append("\" height=\"").append(h.wh);
    svg.append("\" color-interpolation-filters=\"sRGB\"><feGaussianBlur stdDeviation=\"").append(h.sd);
    svg.append("\" result=\"blur\"/><feMerge><feMergeNode in=\"blur\"/><feMergeNode in=\"SourceGraphic\"/></feMerge>"
               "</filter>");
  }
  svg.append("</defs><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/><g id=\"cs-stars").append(ids);
  svg.append("\" pointer-events=\"none\">");
  const double area = W * H / 2600.0;
  const std::uint64_t count = area > 450.0 ? 450 : area < 90.0 ? 90 : static_cast<std::uint64_t>(area);
  std::uint32_t s = 0x9e3779b9u;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint32_t a = s * 0xaf490a95u + 0xd1ccf6e9u;
    const std::uint32_t b = s * 0x0979e791u + 0xaaf95334u;
    const std::uint32_t c = s * 0x0019660du + 0x3c6ef35fu;
    const std::uint32_t d = s * 0x17385ca9u + 0x47502932u;
    put_f2(svg, "<circle cx=\"", u24(c) * W);
    put_f2(svg, "\" cy=\"", u24(d) * H);
    put_f2(svg, "\" r=\"", u24(a) * 0.9 + 0.15);
    put_f2(svg, "\" fill=\"#94a3b8\" fill-opacity=\"", u24(b) * 0.38 + 0.06);
    svg.append("\"/>");
    s = b;
  }
  svg.append("</g>");
  if (!spec.title.empty()) {
    text::put_i(svg, "<text x=\"", spec.width / 2);
    svg.append("\" y=\"30\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-size=\"14\" "
               "font-weight=\"700\" fill=\"#1a202c\" letter-spacing=\"1.5\" class=\"zk-ttl\">");
    text::push_xml_escaped(svg, spec.title);
    svg.append("</text>");
  }
  svg.append("<g id=\"cs-edges").append(ids).append("\">");
  auto edge = [&](std::size_t a, std::size_t b, double qx, double qy, std::uint32_t colour, double width, bool fixed,
                  double opacity) {
    put_f2(svg, "<path d=\"M", xs[a]);
    put_f2(svg, " ", ys[a]);
    put_f2(svg, " Q", qx);
    put_f2(svg, " ", qy);
    put_f2(svg, " ", xs[b]);
    put_f2(svg, " ", ys[b]);
    text::put_hex(svg, "\" fill=\"none\" stroke=\"", colour);
    svg.append("\" stroke-width=\"");
    if (fixed) svg.append("0.45");
    else text::append_two_decimals(svg, width);
    put_f2(svg, "\" stroke-opacity=\"", opacity);
    svg.append("\"/>");
  };
  if (!spec.edges_i.empty() && spec.edges_i.size() == spec.edges_j.size()) {
    double wmax = 1.0;
    for (double w : spec.edges_w)
      if (is_present(w)) wmax = std::max(wmax, w);
    std::vector<std::size_t> links;
    for (std::size_t k = 0; k < spec.edges_i.size(); ++k) {
      const std::int64_t a = spec.edges_i[k], b = spec.edges_j[k];
      if (a < 0 || b < 0 || a >= static_cast<std::int64_t>(n) || b >= static_cast<std::int64_t>(n)) continue;
      if (!drawn(static_cast<std::size_t>(a)) || !drawn(static_cast<std::size_t>(b))) continue;
      if (k < spec.edges_w.size() && is_missing(spec.edges_w[k])) continue;  // no weight, no edge
      links.push_back(k);
    }
    for (const std::size_t k : heaviest_links(std::move(links), spec.edges_w)) {
      const std::size_t ua = static_cast<std::size_t>(spec.edges_i[k]), ub = static_cast<std::size_t>(spec.edges_j[k]);
      // A weight list that ends early leaves the remaining edges at weight 1.
      const double wn = (k < spec.edges_w.size() ? spec.edges_w[k] : 1.0) / wmax;
      const double opacity = std::min(std::max(0.04, 0.38 * wn), 0.42);
      const double width = std::min(std::max(0.25, 1.2 * wn + 0.25), 1.8);
      const double qx = (xs[ua] + xs[ub]) / 2.0 + 0.14 * (ys[ub] - ys[ua]);
      const double qy = (ys[ua] + ys[ub]) / 2.0 + 0.14 * (xs[ua] - xs[ub]);
      edge(ua, ub, qx, qy, series_colour(spec.palette, ua), width, false, opacity);
    }
  } else {
    const std::size_t m = std::min(n, kMaxLinkedWords);
    const double span = 2.0 * std::max(W, H);
    for (std::size_t i = 0; i < m; ++i) {
      if (!drawn(i)) continue;
      std::size_t best[2] = {m, m};
      double dist[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
      for (std::size_t j = 0; j < m; ++j) {
        if (j == i || !drawn(j)) continue;
        const double d2 = (xs[j] - xs[i]) * (xs[j] - xs[i]) + (ys[j] - ys[i]) * (ys[j] - ys[i]);
        if (best[0] == m || d2 < dist[0]) {
          best[1] = best[0];
          dist[1] = dist[0];
          best[0] = j;
          dist[0] = d2;
        } else if (best[1] == m || d2 < dist[1]) {
          best[1] = j;
          dist[1] = d2;
        }
      }
      for (int l = 0; l < 2; ++l) {
        const std::size_t j = best[l];
        if (j == m || j < i) continue;
        const double d = std::max(std::sqrt(dist[l]), 1.0);
        const double opacity = std::min(std::max(0.32 - d / span, 0.03), 0.28);
        const double qx = (xs[i] + xs[j]) / 2.0 + 0.12 * (ys[j] - ys[i]);
        const double qy = (ys[i] + ys[j]) / 2.0 + 0.12 * (xs[i] - xs[j]);
        edge(i, j, qx, qy, series_colour(spec.palette, i), 0.0, true, opacity);
      }
    }
  }
  svg.append("</g><g id=\"cs-nodes").append(ids).append("\">");
  const double fs_hi = 0.8 * spec.max_font;
  // min over max: defined also when the bounds cross (the upper one wins).
  auto font_of = [&](std::size_t i) { return std::min(fs_hi, std::max(8.5, 1.05 * rs[i] + 5.5)); };
  // The name hangs below its star, or above it where below would pass the
  // canvas's bottom edge (descenders take about a quarter of the size).
  auto baseline_of = [&](std::size_t i) {
    const double fs = font_of(i), below = ys[i] + rs[i] + fs + 2.0;
    return below + 0.25 * fs > H ? ys[i] - rs[i] - 0.25 * fs - 2.0 : below;
  };
  // The stars bucketed by place: a name's ground is the page through every
  // halo and core that covers its middle (its own and its neighbours'), in
  // the order they are drawn.
  const double reach = std::max(2.8 * rmax, 1.0);
  const std::size_t cols = static_cast<std::size_t>(std::clamp(std::ceil(std::max(W, 1.0) / reach), 1.0, 256.0));
  const std::size_t rows = static_cast<std::size_t>(std::clamp(std::ceil(std::max(H, 1.0) / reach), 1.0, 256.0));
  auto cell = [&](double v, std::size_t count) {
    const double c = std::floor(v / reach);
    if (!(c > 0.0)) return std::size_t{0};
    return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(c);
  };
  std::vector<std::vector<std::size_t>> cells(cols * rows);
  for (std::size_t j = 0; j < n; ++j)
    if (drawn(j)) cells[cell(ys[j], rows) * cols + cell(xs[j], cols)].push_back(j);
  std::vector<std::size_t> near;
  auto ground_at = [&](double px, double py) {
    near.clear();
    for (std::size_t r = cell(py - reach, rows); r <= cell(py + reach, rows); ++r)
      for (std::size_t c = cell(px - reach, cols); c <= cell(px + reach, cols); ++c)
        near.insert(near.end(), cells[r * cols + c].begin(), cells[r * cols + c].end());
    std::sort(near.begin(), near.end());
    std::uint32_t g = html::drawn_page_rgb();
    for (const std::size_t j : near) {
      const double d = std::hypot(px - xs[j], py - ys[j]), r = rs[j];
      const std::uint32_t Cj = series_colour(spec.palette, j);
      // the halos carry no data: the theme leaves them as drawn
      constexpr theme::MarkKind kPlain = theme::MarkKind::Plain;
      if (d < 2.8 * r) g = seen_mark_over(Cj, 0.04, g, kPlain);
      if (d < 1.5 * r) g = seen_mark_over(Cj, 0.12, g, kPlain);
      if (d < r) g = seen_mark_over(Cj, 0.88, g, kPlain);
      if (d < std::max(0.22 * r, 1.0)) g = html::seen_through(0xffffff, 0.94, g);
    }
    return g;
  };
  // A name is written where it crosses no name written before it, the most
  // frequent first; a star whose name is left out carries its card itself.
  // (Names are the stars' hover marks: a crowd of words would otherwise be
  // written over one another, each inked against every halo under it.)
  std::vector<char> named(n, 0);
  {
    // Names may touch at their bodies' rims (as the spiral sets them), and
    // their lines (ascent to descent, as drawn, cut at the page's edge) share
    // under 30% of the smaller one: names stacked closer, or a small one
    // within a large one's rise, read as one. The widths bound some scripts'
    // letters (the widest under a lead byte), hence the margin.
    constexpr double kLinesShared = 0.28;
    LabelRoom room, lines;
    for (const std::size_t i : order) {
      if (!drawn(i)) continue;
      // The name's body, its x-height and a little of its letters' rise.
      const double fs = font_of(i), base = baseline_of(i), wide = name_text_width(spec.words[i], fs, true);
      // a name that draws no letter (control characters) shows nothing:
      // its star carries its card
      if (!(wide > 0.0)) continue;
      const double half = std::max(0.5 * wide - 0.1 * fs, 0.0);
      if (!room.free(xs[i] - half, base - 0.62 * fs, xs[i] + half, base + 0.1 * fs, 0.0)) continue;
      const double line = 0.5 * name_on_page_width(spec.words[i], fs, xs[i], TickAnchor::middle, W, true);
      const double lx0 = xs[i] - line, ly0 = base - 0.905 * fs, lx1 = xs[i] + line, ly1 = base + 0.212 * fs;
      if (lines.most_shared(lx0, ly0, lx1, ly1) > kLinesShared) continue;
      room.hold(xs[i] - half, base - 0.62 * fs, xs[i] + half, base + 0.1 * fs);
      lines.hold(lx0, ly0, lx1, ly1);
      named[i] = 1;
    }
  }
  auto card = [&](std::size_t i) {
    const double share = (total.positive() ? total.share(freq(i)) : freq(i)) * 100.0;
    text::put_i(svg, " data-idx=\"", static_cast<std::int64_t>(i));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, spec.words[i]);
    put_v(svg, "\" data-v=\"", freq(i));
    put_f2(svg, "\" data-kv-Pct=\"", share);
    svg.append("%\"");
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!drawn(i)) continue;
    const std::uint32_t C = series_colour(spec.palette, i);
    const double r = rs[i];
    // A star whose name is left out is hovered on its core, through the
    // white heart drawn over it.
    auto circle = [&](double radius, const char* opacity, const char* filter, bool with_card = false) {
      svg.append("<circle");
      if (with_card) card(i);
      put_f2(svg, " cx=\"", xs[i]);
      put_f2(svg, "\" cy=\"", ys[i]);
      put_f2(svg, "\" r=\"", radius);
      text::put_hex(svg, "\" fill=\"", C);
      svg.append("\" fill-opacity=\"").append(opacity);
      svg.append("\" filter=\"url(#").append(filter).append(ids).append(")\"");
      svg.append(with_card ? " style=\"cursor:pointer\"/>" : "/>");
    };
    circle(2.8 * r, "0.04", "cs-outer");
    circle(1.5 * r, "0.12", "cs-mid");
    circle(r, "0.88", "cs-core", !named[i]);
    put_f2(svg, "<circle cx=\"", xs[i]);
    put_f2(svg, "\" cy=\"", ys[i]);
    put_f2(svg, "\" r=\"", std::max(0.22 * r, 1.0));
    svg.append("\" fill=\"#ffffff\" fill-opacity=\"0.94\"");
    svg.append(named[i] ? "/>" : " pointer-events=\"none\"/>");
  }
  // The names over every star: each is inked against all the stars under
  // its middle, and a star drawn after it must not cover it.
  for (std::size_t i = 0; i < n; ++i) {
    if (!named[i]) continue;
    const std::uint32_t C = series_colour(spec.palette, i);
    const double fs = font_of(i), base = baseline_of(i);
    svg.append("<text");
    card(i);
    put_f2(svg, " x=\"", xs[i]);
    put_f2(svg, "\" y=\"", base);
    put_f2(svg, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-size=\"", fs);
    // the star's colour, drawn at 0.88, where it reads on the halos and cores under the name (its middle,
    // and across its letters), else that colour moved toward the ink rule's
    std::array<std::uint32_t, 1 + kWordPoints.size()> grounds;
    grounds[0] = ground_at(xs[i], base - 0.345 * fs);
    const double wide = name_text_width(spec.words[i], fs, true);
    for (std::size_t k = 0; k < kWordPoints.size(); ++k)
      grounds[k + 1] = ground_at(xs[i] + kWordPoints[k].first * wide, base - kWordPoints[k].second * fs);
    const HuedAcross ink = hued_ink_across(grounds, C, 0.88);
    text::put_hex(svg, "\" font-weight=\"600\" fill=\"", ink.ink);
    svg.append("\" fill-opacity=\"0.88\"");
    if (ink.halo) append_halo(svg, *ink.halo);
    svg.append(" style=\"cursor:pointer\">");
    append_word_text(svg, spec.words[i], fs, xs[i], spec.width);
    svg.append("</text>");
  }
  svg.append("</g></svg>");
  // data-idx is the payload position here, so the slots stand as given.
  out = close_wordcloud_page(std::move(page), id);
}

}  // namespace korv::plot
