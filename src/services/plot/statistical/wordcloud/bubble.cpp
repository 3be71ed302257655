// Packed bubbles: one circle per word, its area growing with the frequency,
// packed outward from the centre along a spiral, the word written inside.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;

namespace {

// Bubbles bucketed by their centre, so a candidate is tested against its
// neighbours only; the answer is the same as a scan of every bubble.
class BubbleGrid {
 public:
  BubbleGrid(double W, double H, double reach) : reach_(reach) {
    cell_ = std::max({16.0, reach, W / 256.0, H / 256.0});
    cols_ = static_cast<std::size_t>(std::clamp(std::ceil(std::max(W, 1.0) / cell_), 1.0, 256.0));
    rows_ = static_cast<std::size_t>(std::clamp(std::ceil(std::max(H, 1.0) / cell_), 1.0, 256.0));
    cells_.resize(cols_ * rows_);
  }
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // A placed bubble that the one given would come too close to, kNone when none does.
  std::size_t collision(const std::vector<PlacedBubble>& all, double x, double y, double r) const {
    const std::size_t c0 = at(x - r - reach_, cols_), c1 = at(x + r + reach_, cols_);
    const std::size_t r0 = at(y - r - reach_, rows_), r1 = at(y + r + reach_, rows_);
    for (std::size_t row = r0; row <= r1; ++row)
      for (std::size_t c = c0; c <= c1; ++c)
        for (std::size_t k : cells_[row * cols_ + c]) {
          const PlacedBubble& b = all[k];
          if (std::sqrt((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) < b.r + r + 2.5) return k;
        }
    return kNone;
  }
  void add(const PlacedBubble& b, std::size_t k) { cells_[at(b.y, rows_) * cols_ + at(b.x, cols_)].push_back(k); }

 private:
  std::size_t at(double v, std::size_t count) const {
    const double c = std::floor(v / cell_);
    if (!(c > 0.0)) return 0;
    return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(c);
  }
  double reach_, cell_;
  std::size_t cols_, rows_;
  std::vector<std::vector<std::size_t>> cells_;
};

constexpr std::size_t kMaxSpiralSteps = 200000;
constexpr double kDrho = 2.2 * 0.32 / (2.0 * 3.141592653589793);
// Bubbles shrink to no less than this share of their size to find room.
constexpr double kLeastBubbleScale = 0.3;

// The grid's reach: no bubble is smaller than this less 2.5 away from one it touches.
double largest_radius(std::span<const double> radii) {
  double r_big = 12.0;
  for (const double r : radii) r_big = std::max(r_big, r);
  return r_big;
}

}  // namespace

std::vector<PlacedBubble> place_bubbles_plain(std::span<const double> radii, double W, double H, double T) {
  const double r_big = largest_radius(radii);
  const double Cx = W / 2.0, Cy = T + (H - T) / 2.0;
  const double rho_max = 1.5 * std::max(W, H);
  std::vector<PlacedBubble> placed;
  placed.reserve(radii.size());
  BubbleGrid grid(W, H, r_big + 2.5);
  for (std::size_t i = 0; i < radii.size(); ++i) {
    const double r = radii[i];
    double rho = 0.0, th = 0.0;
    PlacedBubble b{Cx, Cy, r, i};
    for (std::size_t step = 0; step < kMaxSpiralSteps; ++step) {
      const double px = Cx + rho * std::cos(th), py = Cy + 0.82 * rho * std::sin(th);
      if (px - r >= 2.0 && px + r <= W - 2.0 && py - r >= T + 2.0 && py + r <= H - 2.0 &&
          grid.collision(placed, px, py, r) == BubbleGrid::kNone) {
        b.x = px;
        b.y = py;
        b.found = true;
        break;
      }
      rho += kDrho;
      th += 0.32;
      if (rho > rho_max) break;  // no room: on top of the centre
    }
    placed.push_back(b);
    grid.add(b, placed.size() - 1);
  }
  return placed;
}

// The same walk, for finite radii, remembering per spiral step the radius
// from which a bubble is known not to fit there: the plot's edges and the
// bubble that last blocked the step stand for every larger radius too
// (bubbles are never taken away). Steps where even the smallest bubble
// cannot fit are dropped, so once the plot is full a bubble costs next to
// nothing. Each bound is loosened by far more than rounding moves an edge,
// and only spares the exact test where that test would fail as well.
std::vector<PlacedBubble> place_bubbles(std::span<const double> radii, double W, double H, double T) {
  bool finite = std::isfinite(W) && std::isfinite(H) && std::isfinite(T);
  double r_min = std::numeric_limits<double>::infinity(), r_abs = 0.0;
  for (const double r : radii) {
    finite = finite && std::isfinite(r);
    r_min = std::min(r_min, r);
    r_abs = std::max(r_abs, std::fabs(r));
  }
  if (!finite) return place_bubbles_plain(radii, W, H, T);
  const double r_big = largest_radius(radii);
  const double Cx = W / 2.0, Cy = T + (H - T) / 2.0;
  const double rho_max = 1.5 * std::max(W, H);
  // The centres of the spiral's steps, with the very sums of the walk above.
  std::vector<double> X, Y;
  {
    const double steps = std::clamp(rho_max / kDrho + 2.0, 1.0, static_cast<double>(kMaxSpiralSteps));
    X.reserve(static_cast<std::size_t>(steps));
    Y.reserve(static_cast<std::size_t>(steps));
    double rho = 0.0, th = 0.0;
    for (std::size_t step = 0; step < kMaxSpiralSteps; ++step) {
      X.push_back(Cx + rho * std::cos(th));
      Y.push_back(Cy + 0.82 * rho * std::sin(th));
      rho += kDrho;
      th += 0.32;
      if (rho > rho_max) break;
    }
  }
  const double slack = (1.0 + std::fabs(W) + std::fabs(H) + std::fabs(T) + r_abs + 2.0 * rho_max) * 1e-9;
  // blocked_from[s]: no bubble of this radius or larger fits at step s.
  std::vector<double> blocked_from(X.size());
  std::vector<std::uint32_t> alive;
  alive.reserve(X.size());
  for (std::size_t s = 0; s < X.size(); ++s) {
    const double room = std::min({X[s] - 2.0, (W - 2.0) - X[s], Y[s] - (T + 2.0), (H - 2.0) - Y[s]});
    blocked_from[s] = room + slack;
    if (!(r_min >= blocked_from[s])) alive.push_back(static_cast<std::uint32_t>(s));
  }
  std::vector<PlacedBubble> placed;
  placed.reserve(radii.size());
  BubbleGrid grid(W, H, r_big + 2.5);
  std::size_t dead = 0;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    const double r = radii[i];
    PlacedBubble b{Cx, Cy, r, i};
    for (const std::uint32_t s : alive) {
      double& from = blocked_from[s];
      if (r >= from) continue;
      const double px = X[s], py = Y[s];
      const bool fits = px - r >= 2.0 && px + r <= W - 2.0 && py - r >= T + 2.0 && py + r <= H - 2.0;
      if (fits) {
        const std::size_t k = grid.collision(placed, px, py, r);
        if (k == BubbleGrid::kNone) {
          b.x = px;
          b.y = py;
          b.found = true;
          break;
        }
        const PlacedBubble& o = placed[k];
        const double d = std::sqrt((px - o.x) * (px - o.x) + (py - o.y) * (py - o.y));
        from = std::min(from, d - o.r - 2.5 + slack);
      }
      from = std::min(from, r);
      if (r_min >= from) ++dead;
    }
    placed.push_back(b);
    grid.add(b, placed.size() - 1);
    if (dead * 4 > alive.size()) {
      std::erase_if(alive, [&](std::uint32_t s) { return r_min >= blocked_from[s]; });
      dead = 0;
    }
  }
  return placed;
}

void render_bubbles(std::string& out, const WordCloudSpec& spec) {
  const auto pw = prepare_words(spec);
  if (!pw) return;
  const std::size_t n = pw->words.size();
  const double W = spec.width, H = spec.height, T = pw->top;
  // Sizes are shares of the largest frequency in any unit: frequencies all
  // under 1 keep their proportions rather than all drawing at the least size.
  double M = 0.0;
  for (double f : pw->frequencies)
    if (std::isfinite(f)) M = std::max(M, f);
  M = size_measure(M);
  const double s = std::min(W, H - T) * 0.16 - 12.0;
  // Bubbles that find no clear place are tried again, all of them smaller
  // together (their areas keep their proportions), down to a floor; what
  // finds no room even then is left out rather than heaped on the centre.
  double scale = 1.0;
  auto radius = [&](double f) { return scale * (12.0 + s * std::sqrt(std::max(f, 0.0) / M)); };
  std::vector<double> radii(n);
  std::vector<PlacedBubble> placed;
  std::size_t lost = 0;
  for (;;) {
    for (std::size_t i = 0; i < n; ++i) radii[i] = radius(pw->frequencies[i]);
    placed = place_bubbles(radii, W, H, T);
    // (the largest bubble stays on the centre of a plot too small for it, as it always has)
    lost = static_cast<std::size_t>(std::count_if(placed.begin() + (placed.empty() ? 0 : 1), placed.end(), [](const PlacedBubble& b) {
      return !b.found;
    }));
    if (lost == 0 || scale <= kLeastBubbleScale) break;
    // the next try starts where the bubbles' areas could fill the plot at most
    double area = 0.0;
    for (const double r : radii) area += 3.141592653589793 * r * r;
    const double fill = area > 0.0 ? std::sqrt(0.6 * W * (H - T) / area) : 1.0;
    scale = std::max(scale * std::min(0.85, std::isfinite(fill) ? fill : 0.85), kLeastBubbleScale);
  }
  if (lost > 0) {
    std::erase_if(placed, [](const PlacedBubble& b) { return !b.found && b.index != 0; });
    say_small_marks("wordcloud", lost, n, "words", "found no room and are left out");
  }
  PlotFrame page = open_wordcloud_page(spec, 2048 + 480 * std::min<std::size_t>(n, std::size_t{1} << 20), &*pw);
  std::string& svg = page.out;
  write_svg_open(svg, spec.width, spec.height);
  write_wordcloud_title(svg, spec.width, spec.title);
  // the words shrink with their bubbles
  const double lo = scale * spec.min_font, hi = scale * 0.65 * spec.max_font;
  // A word is written inside its own bubble (smaller where it must be)
  // where it crosses no word written before it; else the bubble carries it
  // on its card.
  constexpr double kLeastWordPx = 6.0;
  LabelRoom room;
  const auto card = [&](std::size_t i, double f, double pct) {
    text::put_i(svg, "data-idx=\"", static_cast<std::int64_t>(i));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, pw->words[i]);
    put_v(svg, "\" data-v=\"", f);
    put_f2(svg, "\" data-kv-Pct=\"", pct);
    svg.append("%\"");
  };
  for (const PlacedBubble& b : placed) {
    const std::size_t i = b.index;
    const double f = pw->frequencies[i];
    const double pct = pw->total > 0.0 ? f / pw->total * 100.0 : 0.0;
    // min over max: defined also when the bounds cross (the upper one wins).
    double fs = std::min(hi, std::max(lo, 0.4 * b.r));
    const auto box_free = [&](double px) {
      const double half = 0.5 * name_text_width(pw->words[i], px, true), base = b.y + 0.38 * px;
      return room.take(b.x - half, base - 0.8 * px, b.x + half, base + 0.25 * px, 0.0);
    };
    // A word keeps inside its bubble, smaller where it must: its ink is
    // chosen for the bubble, and the bubbles keep inside the page.
    const double w = name_text_width(pw->words[i], fs, true), room_w = 2.0 * b.r - 4.0;
    if (w > room_w && w > 0.0) fs *= std::max(room_w, 0.0) / w;
    const bool written = fs >= kLeastWordPx && box_free(fs);
    put_f2(svg, "<circle cx=\"", b.x);
    put_f2(svg, "\" cy=\"", b.y);
    put_f2(svg, "\" r=\"", b.r);
    text::put_hex(svg, "\" fill=\"", series_colour(spec.palette, pw->order[i]));
    svg.append("\" fill-opacity=\"0.82\" stroke=\"rgba(255,255,255,0.18)\" stroke-width=\"1\"");
    if (!written) {
      svg.push_back(' ');
      card(i, f, pct);
      svg.append("/>");
      continue;
    }
    svg.append("/><text ");
    card(i, f, pct);
    put_f2(svg, " x=\"", b.x);
    put_f2(svg, "\" y=\"", b.y + 0.38 * fs);
    put_f2(svg, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-weight=\"700\" font-size=\"",
           fs);
    // white, a little faint, where it reads on the bubble; else the ink rule's
    // (the bubble carries no data: the theme leaves it as drawn)
    const std::uint32_t under = seen_mark(series_colour(spec.palette, pw->order[i]), 0.82, theme::MarkKind::Plain);
    svg.append("\" fill=\"").append(soft_white_ink(under));
    svg.append("\" style=\"cursor:pointer\">");
    text::push_xml_escaped(svg, pw->words[i]);
    svg.append("</text>");
  }
  svg.append("</svg>");
  out = close_wordcloud_page(std::move(page));
}

}  // namespace korv::plot
