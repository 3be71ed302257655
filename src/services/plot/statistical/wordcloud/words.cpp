// Word list preparation, the spiral placement and the inside tests of the
// word clouds.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <utility>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

void say_words_without_room(const PreparedWords& pw, std::size_t placed) {
  const auto sized = static_cast<std::size_t>(
      std::count_if(pw.sizes.begin(), pw.sizes.end(), [](double s) { return std::isfinite(s); }));
  if (placed < sized) say_small_marks("wordcloud", sized - placed, pw.words.size(), "words", "found no room and are left out");
}

std::vector<std::size_t> heaviest_links(std::vector<std::size_t> links, std::span<const double> weights) {
  const std::size_t keep = draw_allowance();
  note_thinned(std::min(links.size(), keep), links.size(), "links", kLargestForm);
  if (links.size() <= keep) return links;
  std::vector<double> w(links.size());
  for (std::size_t j = 0; j < links.size(); ++j) w[j] = links[j] < weights.size() ? weights[links[j]] : 1.0;
  std::vector<std::size_t> out;
  out.reserve(keep);
  for (const std::size_t j : plan_largest(w, keep)) out.push_back(links[j]);
  return out;
}

std::optional<PreparedWords> prepare_words(const WordCloudSpec& spec) {
  const std::size_t n = std::min(spec.words.size(), spec.frequencies.size());
  if (n == 0) return std::nullopt;
  // The sorted lists, and for each sorted entry its payload position.
  std::vector<std::string> L;
  std::vector<double> V;
  std::vector<std::size_t> from;
  const std::string_view word = spec.sort_order;
  if (word.empty() || word == "none") {
    L = spec.words;
    V = spec.frequencies;
    from.resize(n);
    std::iota(from.begin(), from.end(), std::size_t{0});
  } else {
    from = sort_order(n, spec.frequencies, spec.words, word);
    L.reserve(n);
    V.reserve(n);
    for (std::size_t k : from) {
      L.push_back(spec.words[k]);
      V.push_back(spec.frequencies[k]);
    }
  }
  // A negative frequency counts as none: it would grow a font from below
  // the scale and subtract from the percentages of the others.
  for (double& v : V)
    if (v < 0.0 && is_present(v)) v = 0.0;
  double hi = 0.0, lo = std::numeric_limits<double>::infinity();
  for (double v : V) {
    if (is_missing(v)) continue;
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  double range = hi - lo;
  if (!(range >= 1.0)) range = 1.0;
  auto size_of = [&](std::size_t k) { return (V[k] - lo) / range * (spec.max_font - spec.min_font) + spec.min_font; };
  std::vector<double> sizes(n);
  // A word whose frequency is missing gets no size: it sorts last and is left out.
  for (std::size_t k = 0; k < n; ++k) sizes[k] = is_missing(V[k]) ? std::numeric_limits<double>::quiet_NaN() : size_of(k);
  std::vector<std::size_t> idx(n);
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    const double x = sizes[a], y = sizes[b];
    return !std::isnan(x) && (std::isnan(y) || x > y);
  });
  // Past the page's allowance the largest words are drawn and the rest,
  // each smaller, left out: the scale and the total stay the whole list's.
  const std::size_t sized = static_cast<std::size_t>(std::count_if(
      idx.begin(), idx.end(), [&](std::size_t k) { return !is_missing(V[k]); }));
  const std::size_t keep = std::min(sized, draw_allowance());
  note_thinned(keep, sized, "words", kLargestForm);
  PreparedWords pw;
  pw.words.reserve(std::min(n, keep));
  for (std::size_t k : idx) {
    if (is_missing(V[k])) continue;
    if (pw.words.size() == keep) break;
    pw.words.push_back(L[k]);
    pw.frequencies.push_back(V[k]);
    pw.sizes.push_back(sizes[k]);
    pw.order.push_back(k);
    pw.source.push_back(from[k]);
  }
  double total = -0.0;
  for (double v : V)
    if (is_present(v)) total += v;
  pw.total = total;
  pw.top = spec.title.empty() ? 8.0 : 38.0;
  return pw;
}

namespace {

// Decodes one UTF-8 scalar; a broken byte counts as one character.
char32_t next_scalar(std::string_view s, std::size_t& i) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return c;
}

// Upper-case letters of the Latin, Greek, Cyrillic and Armenian blocks and
// the full-width Latin capitals: the scripts a word cloud meets most.
bool is_upper(char32_t c) noexcept {
  if (c >= 'A' && c <= 'Z') return true;
  if (c < 0xC0) return false;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return true;
  if (c >= 0x100 && c <= 0x17F) return c == 0x178 || (c <= 0x137 ? c % 2 == 0 : (c >= 0x139 && c <= 0x148) ? c % 2 == 1 :
                                                      (c >= 0x14A && c <= 0x177) ? c % 2 == 0 : (c == 0x179 || c == 0x17B || c == 0x17D));
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return true;
  if (c >= 0x400 && c <= 0x42F) return true;
  if (c >= 0x460 && c <= 0x4FF) return c % 2 == 0 && !(c >= 0x482 && c <= 0x489);
  if (c >= 0x531 && c <= 0x556) return true;
  if (c >= 0x1E00 && c <= 0x1EFF) return c % 2 == 0 && !(c >= 0x1E96 && c <= 0x1E9F);
  if (c >= 0xFF21 && c <= 0xFF3A) return true;
  return false;
}

// Boxes already placed, bucketed by grid cell, so that an overlap test looks
// at the neighbours of a candidate instead of at every box.
class BoxGrid {
 public:
  BoxGrid(double W, double H) {
    cell_ = std::max({16.0, W / 256.0, H / 256.0});
    cols_ = static_cast<std::size_t>(std::clamp(std::ceil(std::max(W, 1.0) / cell_), 1.0, 256.0));
    rows_ = static_cast<std::size_t>(std::clamp(std::ceil(std::max(H, 1.0) / cell_), 1.0, 256.0));
    cells_.resize(cols_ * rows_);
  }
  static constexpr std::size_t kNoBox = static_cast<std::size_t>(-1);
  bool overlaps(const std::vector<WordBox>& boxes, double x, double y, double w, double h) const {
    return first_overlap(boxes, x, y, w, h) != kNoBox;
  }
  // The first placed box the given one overlaps, in the order overlaps() meets them.
  std::size_t first_overlap(const std::vector<WordBox>& boxes, double x, double y, double w, double h) const {
    std::size_t c0, c1, r0, r1;
    span(x, w, cols_, c0, c1);
    span(y, h, rows_, r0, r1);
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c)
        for (std::size_t k : cells_[r * cols_ + c]) {
          const WordBox& b = boxes[k];
          if (x + w > b.x && b.x + b.w > x && y + h > b.y && b.y + b.h > y) return k;
        }
    return kNoBox;
  }
  void add(const WordBox& b, std::size_t k) {
    std::size_t c0, c1, r0, r1;
    span(b.x, b.w, cols_, c0, c1);
    span(b.y, b.h, rows_, r0, r1);
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c) cells_[r * cols_ + c].push_back(k);
  }

 private:
  // Cells touched by [a, a + len]; everything outside the grid lands on its edge cells.
  void span(double a, double len, std::size_t count, std::size_t& lo, std::size_t& hi) const {
    auto at = [&](double v) {
      const double c = std::floor(v / cell_);
      if (!(c > 0.0)) return std::size_t{0};
      return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(c);
    };
    lo = at(a);
    hi = at(a + len);
  }
  double cell_;
  std::size_t cols_, rows_;
  std::vector<std::vector<std::size_t>> cells_;
};

// A canvas of a few thousand pixels needs some 100,000 spiral steps; beyond
// that a word that fits nowhere would keep one call busy for minutes.
constexpr std::size_t kMaxSpiralSteps = 200000;
// The steps of all the spirals of one place_near call: a crowded cloud of
// thousands of words would otherwise walk a long spiral for each.
constexpr std::size_t kMaxNearSteps = 4000000;

}  // namespace

double word_text_width(std::string_view word, double m) noexcept {
  // Advance widths in ems of the bold face of the widest sans serif a
  // browser falls back to (printable ASCII from the space on); other letters
  // by their case, the wide scripts a whole em.
  static constexpr double kAscii[95] = {
      0.349, 0.457, 0.521, 0.838, 0.696, 1.002, 0.873, 0.307, 0.458, 0.458, 0.523, 0.838, 0.380, 0.416, 0.380, 0.366,
      0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.400, 0.400, 0.838, 0.838, 0.838, 0.581,
      1.000, 0.774, 0.763, 0.734, 0.831, 0.684, 0.684, 0.821, 0.837, 0.373, 0.373, 0.775, 0.638, 0.996, 0.837, 0.851,
      0.733, 0.851, 0.771, 0.721, 0.683, 0.813, 0.774, 1.104, 0.771, 0.725, 0.726, 0.458, 0.366, 0.458, 0.838, 0.500,
      0.500, 0.675, 0.716, 0.593, 0.716, 0.679, 0.436, 0.716, 0.712, 0.343, 0.343, 0.666, 0.343, 1.042, 0.712, 0.688,
      0.716, 0.716, 0.494, 0.596, 0.479, 0.712, 0.652, 0.924, 0.646, 0.652, 0.583, 0.712, 0.366, 0.712, 0.838};
  double em = 0.0;
  for (std::size_t i = 0; i < word.size();) {
    const char32_t c = next_scalar(word, i);
    if (c >= 0x20 && c < 0x7f) em += kAscii[c - 0x20];
    else if (c >= 0x1100) em += 1.0;
    else if (c >= 0x80) em += is_upper(c) ? 0.9 : 0.75;
  }
  return em * m;
}

double word_box_width(std::string_view word, double m) noexcept {
  // a few pixels of the page between two words
  return word.empty() ? 8.0 : 8.0 + word_text_width(word, m);
}

std::vector<WordBox> place_words_plain(std::span<const std::string> words, std::span<const double> sizes, double W, double H,
                                 double T, const void* env, InsideTest test) {
  const WordArea a{W / 2.0, T + (H - T) / 2.0, W / 2.0 - 6.0, (H - T) / 2.0 - 6.0};
  const double rmax = std::max(W, H) / 1.6;
  constexpr double kDr = 0.32 / (2.0 * std::numbers::pi);
  std::vector<WordBox> boxes;
  boxes.reserve(std::min<std::size_t>(words.size(), 1 << 16));
  BoxGrid grid(W, H);
  const std::size_t n = std::min(words.size(), sizes.size());
  // Every word walks the same spiral: its radii and the cosine and sine of
  // its angles are worked out once, as far as any word has gone.
  std::vector<double> rs, cs, ss;
  double r_acc = 0.0, a_acc = 0.0;
  auto extend = [&](std::size_t step) {
    while (rs.size() <= step) {
      rs.push_back(r_acc);
      cs.push_back(std::cos(a_acc));
      ss.push_back(std::sin(a_acc));
      r_acc += kDr;
      a_acc += 0.32;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double m = sizes[i];
    const double w = word_box_width(words[i], m), h = 1.3 * m + 4.0;
    bool placed = false;
    for (std::size_t step = 0; step < kMaxSpiralSteps; ++step) {
      if (step >= rs.size()) extend(step);
      const double r = rs[step];
      if (r > rmax) break;
      const double x = a.cx + r * cs[step] - w / 2.0;
      const double y = a.cy + 0.65 * r * ss[step] - h / 2.0;
      if (x >= 2.0 && x + w <= W - 2.0 && y >= T && y + h <= H - 2.0 && test(env, x, y, w, h, a) &&
          (boxes.empty() || !grid.overlaps(boxes, x, y, w, h))) {
        boxes.push_back({x, y, w, h, m, i});
        placed = true;
        break;
      }
    }
    if (!placed && boxes.empty()) boxes.push_back({a.cx - w / 2.0, a.cy - h / 2.0, w, h, m, i});
    if (boxes.size() && boxes.back().index == i) grid.add(boxes.back(), boxes.size() - 1);
  }
  return boxes;
}

namespace {

// What is known of one spiral step: a word of width w and height h placed
// there fails when w >= wb or h >= hb (the canvas edges) or when w >= wo and
// h >= ho (the box that last blocked the step; boxes are never taken away).
// Every threshold is loosened by far more than rounding moves a box edge, so
// it only spares the exact test where that test would fail too.
struct StepBounds {
  double wb, hb, wo, ho;
};

// Where the old words have blocked a word of the given size at step s.
bool step_blocked(const StepBounds& b, double w, double h) noexcept {
  return w >= b.wb || h >= b.hb || (w >= b.wo && h >= b.ho);
}

// A mask's cells, as seen from the canvas, are rectangles wider and taller
// than a square of side 2 * slack: a point of such a square lies in a cell
// only if one of its corners does.
bool mask_cells_exceed(const void* env, const WordArea& a, double slack) {
  const MaskGrid& g = *static_cast<const MaskGrid*>(env);
  if (g.cells.empty() || g.width <= 0 || g.height <= 0) return false;
  const double cw = 2.0 * a.rx / std::max(g.width - 1, 1), ch = 2.0 * a.ry / std::max(g.height - 1, 1);
  return std::isfinite(cw) && std::isfinite(ch) && cw > 4.0 * slack && ch > 4.0 * slack;
}

}  // namespace

std::vector<WordBox> place_words(std::span<const std::string> words, std::span<const double> sizes, double W, double H,
                                 double T, const void* env, InsideTest test) {
  const std::size_t n = std::min(words.size(), sizes.size());
  // The shortcuts hold for boxes of positive finite size on a finite canvas.
  std::vector<double> ws(n), hs(n);
  double w_min = std::numeric_limits<double>::infinity(), h_min = w_min, w_max = 0.0, h_max = 0.0;
  bool usable = std::isfinite(W) && std::isfinite(H) && std::isfinite(T);
  for (std::size_t i = 0; i < n && usable; ++i) {
    ws[i] = word_box_width(words[i], sizes[i]);
    hs[i] = 1.3 * sizes[i] + 4.0;
    usable = ws[i] > 0.0 && hs[i] > 0.0 && std::isfinite(ws[i]) && std::isfinite(hs[i]);
    w_min = std::min(w_min, ws[i]);
    h_min = std::min(h_min, hs[i]);
    w_max = std::max(w_max, ws[i]);
    h_max = std::max(h_max, hs[i]);
  }
  if (!usable || n == 0) return place_words_plain(words, sizes, W, H, T, env, test);

  const WordArea a{W / 2.0, T + (H - T) / 2.0, W / 2.0 - 6.0, (H - T) / 2.0 - 6.0};
  const double rmax = std::max(W, H) / 1.6;
  constexpr double kDr = 0.32 / (2.0 * std::numbers::pi);
  // The spiral every word walks, as far as any word can go, with the very
  // sums of the step-by-step walk; X, Y are the centres of the boxes.
  std::vector<double> X, Y;
  {
    double r_acc = 0.0, a_acc = 0.0;
    for (std::size_t step = 0; step < kMaxSpiralSteps && !(r_acc > rmax); ++step) {
      X.push_back(a.cx + r_acc * std::cos(a_acc));
      Y.push_back(a.cy + 0.65 * r_acc * std::sin(a_acc));
      r_acc += kDr;
      a_acc += 0.32;
    }
  }
  // Rounding moves an edge by about 1e-16 of the largest coordinate; the
  // slack is ten million times that.
  double scale = 1.0 + std::fabs(W) + std::fabs(H) + std::fabs(T) + w_max + h_max + rmax * 2.0;
  const double slack = scale * 1e-9;
  std::vector<StepBounds> known(X.size());
  std::vector<std::uint32_t> alive(X.size());
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (std::size_t s = 0; s < X.size(); ++s) {
    known[s] = {2.0 * std::min(X[s] - 2.0, (W - 2.0) - X[s]) + slack,
                2.0 * std::min(Y[s] - T, (H - 2.0) - Y[s]) + slack, kInf, kInf};
    if (!(known[s].wb == known[s].wb)) known[s].wb = kInf;  // NaN: the exact test decides
    if (!(known[s].hb == known[s].hb)) known[s].hb = kInf;
    alive[s] = static_cast<std::uint32_t>(s);
  }
  // Steps where even the smallest word is blocked are dropped for good.
  std::erase_if(alive, [&](std::uint32_t s) { return step_blocked(known[s], w_min, h_min); });
  // A mask tests a box's centre among its five points, and every word's box
  // at step s is centred within rounding of (X, Y): where that centre and the
  // square of the slack around it lie outside the mask, every word fails.
  if (test == &inside_mask && mask_cells_exceed(env, a, slack)) {
    std::erase_if(alive, [&](std::uint32_t s) {
      for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {-slack, -slack}, {-slack, slack}, {slack, -slack}, {slack, slack}})
        if (test(env, X[s] + dx, Y[s] + dy, 0.0, 0.0, a)) return false;
      return true;
    });
  }

  std::vector<WordBox> boxes;
  boxes.reserve(std::min<std::size_t>(n, 1 << 16));
  BoxGrid grid(W, H);
  std::size_t dead = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double m = sizes[i];
    const double w = ws[i], h = hs[i];
    bool placed = false;
    for (const std::uint32_t s : alive) {
      StepBounds& kb = known[s];
      if (step_blocked(kb, w, h)) continue;
      const double x = X[s] - w / 2.0;
      const double y = Y[s] - h / 2.0;
      if (!(x >= 2.0 && x + w <= W - 2.0 && y >= T && y + h <= H - 2.0)) continue;
      if (!boxes.empty()) {
        const std::size_t k = grid.first_overlap(boxes, x, y, w, h);
        if (k != BoxGrid::kNoBox) {
          const WordBox& b = boxes[k];
          const double bx = b.x + b.w, by = b.y + b.h;
          kb.wo = 2.0 * std::max(b.x - X[s], X[s] - bx) + slack;
          kb.ho = 2.0 * std::max(b.y - Y[s], Y[s] - by) + slack;
          if (step_blocked(kb, w_min, h_min)) ++dead;
          continue;
        }
      }
      if (!test(env, x, y, w, h, a)) continue;
      boxes.push_back({x, y, w, h, m, i});
      placed = true;
      break;
    }
    if (!placed && boxes.empty()) boxes.push_back({a.cx - w / 2.0, a.cy - h / 2.0, w, h, m, i});
    if (boxes.size() && boxes.back().index == i) grid.add(boxes.back(), boxes.size() - 1);
    if (dead * 4 > alive.size()) {
      std::erase_if(alive, [&](std::uint32_t s) { return step_blocked(known[s], w_min, h_min); });
      dead = 0;
    }
  }
  return boxes;
}

std::vector<WordBox> place_near(std::span<const double> ws, std::span<const double> hs, std::span<const double> xs,
                                std::span<const double> ys, const NearArea& area) {
  const std::size_t n = std::min({ws.size(), hs.size(), xs.size(), ys.size()});
  std::vector<WordBox> boxes;
  boxes.reserve(n);
  const double W = area.x1 - area.x0, H = area.y1 - area.y0;
  const double reach = std::max(W, H);
  if (!(reach > 0.0) || !std::isfinite(reach)) {
    for (std::size_t i = 0; i < n; ++i) boxes.push_back({xs[i] - ws[i] / 2.0, ys[i] - hs[i] / 2.0, ws[i], hs[i], 0.0, i});
    return boxes;
  }
  // The grid covers the area from its corner; boxes are kept in their own
  // coordinates and shifted for it.
  BoxGrid grid(W, H);
  std::vector<WordBox> shifted;
  shifted.reserve(n);
  const auto outside = [&](double x, double y, double w, double h) {
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    return std::max({0.0, area.x0 - x, x + w - area.x1, area.y0 - y, y + h - area.y1}) +
           std::max({0.0, area.cx0 - cx, cx - area.cx1, area.cy0 - cy, cy - area.cy1});
  };
  // Arms some 4 px apart, steps some 3 px along them.
  constexpr double kArm = 4.0, kStep = 3.0;
  std::size_t budget = kMaxNearSteps;
  // A wanted centre is taken at the hundredth of a pixel a page writes it
  // at: a rounding in the numbers behind it (the same chart with its values
  // scaled) must not send a box to another free place.
  const auto written = [](double v) { return std::abs(v) < 1e15 ? std::round(v * 100.0) / 100.0 : v; };
  for (std::size_t i = 0; i < n; ++i) {
    const double w = ws[i], h = hs[i], wx = written(xs[i]), wy = written(ys[i]);
    double x = xs[i] - w / 2.0, y = ys[i] - h / 2.0;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
      boxes.push_back({x, y, w, h, 0.0, i});
      continue;
    }
    const double allowed = outside(wx - w / 2.0, wy - h / 2.0, w, h) + 1e-9 * (1.0 + reach);
    double r = 0.0, a = 0.0;
    bool found = false;
    // (the wanted place itself is tried even once the steps are spent)
    while ((budget > 0 || r == 0.0) && r <= reach) {
      if (budget > 0) --budget;
      const double px = wx + r * std::cos(a) - w / 2.0, py = wy + r * std::sin(a) - h / 2.0;
      if (outside(px, py, w, h) <= allowed &&
          (shifted.empty() || !grid.overlaps(shifted, px - area.x0, py - area.y0, w, h))) {
        // (a box that stays keeps its very centre)
        if (r > 0.0) x = px, y = py;
        found = true;
        break;
      }
      const double da = r > 0.0 ? std::min(0.6, kStep / r) : 0.6;
      a += da;
      r += kArm * da / (2.0 * std::numbers::pi);
    }
    boxes.push_back({x, y, w, h, 0.0, i, found});
    shifted.push_back({x - area.x0, y - area.y0, w, h, 0.0, i});
    grid.add(shifted.back(), shifted.size() - 1);
  }
  return boxes;
}

NearFit place_near_shrinking(const std::function<void(double, std::vector<double>&, std::vector<double>&)>& boxes,
                             std::span<const double> xs, std::span<const double> ys, const NearArea& area) {
  // Words shrink to no less than this share of their size to find room.
  constexpr double kLeastScale = 0.5;
  NearFit fit;
  std::vector<double> ws, hs;
  for (;;) {
    boxes(fit.scale, ws, hs);
    fit.boxes = place_near(ws, hs, xs, ys, area);
    fit.lost = static_cast<std::size_t>(
        std::count_if(fit.boxes.begin(), fit.boxes.end(), [](const WordBox& b) { return !b.found; }));
    if (fit.lost == 0 || fit.scale <= kLeastScale) return fit;
    fit.scale = std::max(fit.scale * 0.85, kLeastScale);
  }
}

namespace {

bool shape_point(std::uint8_t shape, double nx, double ny) noexcept {
  switch (shape) {
    case SHAPE_CIRCLE: return nx * nx + ny * ny <= 1.0;
    case SHAPE_HEART: {
      const double q = nx * nx + ny * ny - 1.0;
      return q * q * q + nx * nx * ny * ny * ny <= 0.0;
    }
    case SHAPE_BIRD: {
      static constexpr double d[7][3] = {{0, 0, 0.3025},      {0.4, -0.2, 0.1764},  {-0.35, 0.15, 0.1764},
                                         {0.25, 0.45, 0.1296}, {-0.15, -0.4, 0.1024}, {0.55, 0.25, 0.09},
                                         {0.1, -0.55, 0.0784}};
      for (const auto& c : d)
        if ((nx - c[0]) * (nx - c[0]) + (ny - c[1]) * (ny - c[1]) <= c[2]) return true;
      return false;
    }
    case SHAPE_GLASSES: {
      if (std::fabs(nx) <= 0.55 && std::fabs(ny) <= 0.05) return true;
      const double a = (nx - 0.5) / 0.42, b = (nx + 0.5) / 0.42, c = ny / 0.34;
      return a * a + c * c <= 1.0 || b * b + c * c <= 1.0;
    }
    case SHAPE_DIAMOND: return std::fabs(nx) + std::fabs(ny) <= 1.0;
    case SHAPE_STAR: {
      const double r2 = nx * nx + ny * ny;
      if (r2 <= 0.0001) return true;
      return std::sqrt(r2) <= 0.45 + 0.55 * std::fabs(std::cos(2.5 * (std::atan2(ny, nx) + std::numbers::pi / 2)));
    }
    default: return std::fabs(nx) <= 1.0 && std::fabs(ny) <= 1.0;
  }
}

template <class F>
bool five_points(double x, double y, double w, double h, F inside) {
  return inside(x + w / 2, y + h / 2) && inside(x, y) && inside(x + w, y) && inside(x, y + h) &&
         inside(x + w, y + h);
}

}  // namespace

bool inside_shape(const void* env, double x, double y, double w, double h, const WordArea& a) {
  const std::uint8_t shape = *static_cast<const std::uint8_t*>(env);
  return five_points(x, y, w, h,
                     [&](double px, double py) { return shape_point(shape, (px - a.cx) / a.rx, (py - a.cy) / a.ry); });
}

bool inside_mask(const void* env, double x, double y, double w, double h, const WordArea& a) {
  const MaskGrid& g = *static_cast<const MaskGrid*>(env);
  if (g.cells.empty() || g.width <= 0 || g.height <= 0) return true;
  auto cell = [](double v, std::int32_t count) {
    double r = std::round(v * (count - 1));
    if (std::isnan(r)) r = 0.0;
    return static_cast<std::int64_t>(std::clamp(r, 0.0, static_cast<double>(count - 1)));
  };
  return five_points(x, y, w, h, [&](double px, double py) {
    const double u = ((px - a.cx) / a.rx + 1.0) * 0.5, v = ((py - a.cy) / a.ry + 1.0) * 0.5;
    if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return false;
    const std::int64_t idx = cell(v, g.height) * g.width + cell(u, g.width);
    return idx < static_cast<std::int64_t>(g.cells.size()) && g.cells[static_cast<std::size_t>(idx)] != 0;
  });
}

bool inside_anywhere(const void*, double, double, double, double, const WordArea&) { return true; }

}  // namespace korv::plot
