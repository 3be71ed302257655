// Packed bubbles: one circle per word, its area growing with the frequency,
// packed outward from the centre along a spiral, the word written inside.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;

namespace {

struct Bubble {
  double x, y, r;
  std::size_t index;
};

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
  bool collides(const std::vector<Bubble>& all, double x, double y, double r) const {
    const std::size_t c0 = at(x - r - reach_, cols_), c1 = at(x + r + reach_, cols_);
    const std::size_t r0 = at(y - r - reach_, rows_), r1 = at(y + r + reach_, rows_);
    for (std::size_t row = r0; row <= r1; ++row)
      for (std::size_t c = c0; c <= c1; ++c)
        for (std::size_t k : cells_[row * cols_ + c]) {
          const Bubble& b = all[k];
          if (std::sqrt((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) < b.r + r + 2.5) return true;
        }
    return false;
  }
  void add(const Bubble& b, std::size_t k) { cells_[at(b.y, rows_) * cols_ + at(b.x, cols_)].push_back(k); }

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

}  // namespace

void render_bubbles(std::string& out, const WordCloudSpec& spec) {
  const auto pw = prepare_words(spec);
  if (!pw) return;
  const std::size_t n = pw->words.size();
  const double W = spec.width, H = spec.height, T = pw->top;
  const double Cx = W / 2.0, Cy = T + (H - T) / 2.0;
  double M = 0.0;
  for (double f : pw->frequencies)
    if (!std::isnan(f)) M = std::max(M, f);
  M = std::max(M, 1.0);
  const double s = std::min(W, H - T) * 0.16 - 12.0;
  const double rho_max = 1.5 * std::max(W, H);
  auto radius = [&](double f) { return 12.0 + s * std::sqrt(std::max(f, 0.0) / M); };
  double r_big = 12.0;
  for (double f : pw->frequencies) r_big = std::max(r_big, radius(f));
  std::vector<Bubble> placed;
  placed.reserve(n);
  BubbleGrid grid(W, H, r_big + 2.5);
  constexpr double kDrho = 2.2 * 0.32 / (2.0 * 3.141592653589793);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = radius(pw->frequencies[i]);
    double rho = 0.0, th = 0.0;
    Bubble b{Cx, Cy, r, i};
    for (std::size_t step = 0; step < kMaxSpiralSteps; ++step) {
      const double px = Cx + rho * std::cos(th), py = Cy + 0.82 * rho * std::sin(th);
      if (px - r >= 2.0 && px + r <= W - 2.0 && py - r >= T + 2.0 && py + r <= H - 2.0 &&
          !grid.collides(placed, px, py, r)) {
        b.x = px;
        b.y = py;
        break;
      }
      rho += kDrho;
      th += 0.32;
      if (rho > rho_max) break;  // no room: on top of the centre
    }
    placed.push_back(b);
    grid.add(b, placed.size() - 1);
  }
  std::string svg;
  svg.reserve(2048 + 420 * std::min<std::size_t>(n, std::size_t{1} << 20));
  write_svg_open(svg, spec.width, spec.height);
  write_wordcloud_title(svg, spec.width, spec.title);
  const double lo = spec.min_font, hi = 0.65 * spec.max_font;
  for (const Bubble& b : placed) {
    const std::size_t i = b.index;
    const double f = pw->frequencies[i];
    const double pct = pw->total > 0.0 ? f / pw->total * 100.0 : 0.0;
    // min over max: defined also when the bounds cross (the upper one wins).
    const double fs = std::min(hi, std::max(lo, 0.4 * b.r));
    put_f2(svg, "<circle cx=\"", b.x);
    put_f2(svg, "\" cy=\"", b.y);
    put_f2(svg, "\" r=\"", b.r);
    text::put_hex(svg, "\" fill=\"", series_colour(spec.palette, pw->order[i]));
    svg.append("\" fill-opacity=\"0.82\" stroke=\"rgba(255,255,255,0.18)\" stroke-width=\"1\"/>");
    text::put_i(svg, "<text data-idx=\"", static_cast<std::int64_t>(i));
    svg.append("\" data-lbl=\"");
    html::push_xml_escaped(svg, pw->words[i]);
    put_f2(svg, "\" data-v=\"", f);
    put_f2(svg, "\" data-kv-Pct=\"", pct);
    put_f2(svg, "%\" x=\"", b.x);
    put_f2(svg, "\" y=\"", b.y + 0.38 * fs);
    put_f2(svg, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-weight=\"700\" font-size=\"",
           fs);
    svg.append("\" fill=\"rgba(255,255,255,0.92)\" style=\"cursor:pointer\">");
    html::push_xml_escaped(svg, pw->words[i]);
    svg.append("</text>");
  }
  svg.append("</svg>");
  const std::string_view bg = spec.background ? std::string_view(*spec.background) : std::string_view("#ffffff");
  out = wrap_wordcloud_page(spec, std::move(svg), bg, &*pw);
}

}  // namespace korv::plot
