/*
 * Works out the colour a reader sees behind a text and picks an ink that reads there. A fill first
 * goes through the planned theme effect, is then blended over its ground, and the result goes to
 * the html ink rules. The theme is state of the calling thread, so plan_ink_theme has to run
 * before colours are asked for. SeenAtPoints repeats the blend mark by mark at chosen points, so
 * its covers must come in drawing order.
 */
#include "services/plot/statistical/common/ink.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/theme/theme_colour.hpp"

namespace korv::plot {

namespace {

// The number in attr="..." of a tag, or `none`.
double attr_number(std::string_view tag, std::string_view attr, double none) noexcept {
  // attr carries its leading space and opening quote, so that " opacity=" cannot match inside
  // fill-opacity. The number ends at the closing quote; text that is no number, or not a finite
  // one, gives `none`, and 1.7 is clamped to 1.
  const std::size_t at = tag.find(attr);
  if (at == std::string_view::npos) return none;
  const char* b = tag.data() + at + attr.size();
  char* e = nullptr;
  const double v = std::strtod(b, &e);
  return e == b || !std::isfinite(v) ? none : std::clamp(v, 0.0, 1.0);
}

// Each thread plans its own theme, and it stays in force until that thread plans another.
thread_local ThemeEffect planned_theme = ThemeEffect::None;

}  // namespace

void plan_ink_theme(ThemeEffect theme) noexcept { planned_theme = theme; }
ThemeEffect planned_ink_theme() noexcept { return planned_theme; }

std::uint32_t seen_mark(std::uint32_t fill, double opacity, theme::MarkKind kind) noexcept {
  return seen_mark_over(fill, opacity, html::drawn_page_rgb(), kind);
}

std::uint32_t seen_mark_over(std::uint32_t fill, double opacity, std::uint32_t under, theme::MarkKind kind,
                             double after) noexcept {
  // The two opacities are not interchangeable: the fill's is an input of the theme effect, while
  // `after` only scales the alpha that comes out. An alpha of 0.5 with `after` 0.5 covers a
  // quarter of `under`.
  const theme::SeenColour lit = theme::seen_through_theme(planned_theme, kind, fill, opacity);
  return html::seen_through(lit.rgb, lit.alpha * after, under);
}

std::uint32_t seen_bar(std::uint32_t fill, double opacity, double after) noexcept {
  return seen_mark_over(fill, opacity, html::drawn_page_rgb(), theme::MarkKind::Bar, after);
}

std::string_view ink_on_bar(std::uint32_t fill, double opacity, std::string_view usual) noexcept {
  return html::text_ink(seen_bar(fill, opacity), usual);
}

std::uint32_t gradient_mean(std::uint32_t from, std::uint32_t to) noexcept {
  std::uint32_t out = 0;
  // Each channel is averaged on its own with halves rounded up: 0x000000 and 0xff0001 give
  // 0x800001.
  for (int shift = 16; shift >= 0; shift -= 8) out = out << 8 | (((from >> shift & 0xff) + (to >> shift & 0xff) + 1) / 2);
  return out;
}

std::uint32_t page_ground() noexcept { return html::drawn_page_rgb(); }

std::string_view ink_on_page(std::string_view usual) noexcept {
  return html::text_ink(html::drawn_page_rgb(), usual);
}

std::string_view ink_on_mark(std::uint32_t fill, double opacity, std::string_view usual, theme::MarkKind kind,
                             double after) noexcept {
  return html::text_ink(seen_mark_over(fill, opacity, html::drawn_page_rgb(), kind, after), usual);
}

std::string_view soft_white_ink(std::uint32_t under) noexcept {
  // Contrast is measured on the white as blended with the ground, since at 0.92 some of the ground
  // shows through and lowers it.
  if (html::contrast_ratio(under, html::seen_through(0xffffff, 0.92, under)) >= 3.0) return "rgba(255,255,255,0.92)";
  return html::text_ink(under, html::kWhiteInk);
}

std::uint32_t hued_ink_on_page(std::uint32_t colour, double opacity) noexcept {
  return html::hued_ink(html::drawn_page_rgb(), colour, opacity);
}

std::uint32_t hued_ink_on_mark(std::uint32_t fill, double fill_opacity, std::uint32_t colour,
                               double opacity) noexcept {
  return html::hued_ink(seen_mark(fill, fill_opacity), colour, opacity);
}

// paint-order draws the stroke before the fill, so the halo lies under the letters instead of
// eating into them; half of its width of 3 shows outside their outline.
char* write_halo(char* p, std::uint32_t ground) noexcept {
  p = text::write_lit(p, " stroke=\"");
  p = text::write_hex_rgb(p, ground);
  return text::write_lit(p, "\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"");
}

char* write_page_halo(char* p) noexcept { return write_halo(p, html::drawn_page_rgb()); }

void append_halo(std::string& out, std::uint32_t ground) {
  // The buffer is not terminated, so the length comes from the returned end pointer. The fixed
  // text alone takes 72 of the 80 bytes: a longer attribute needs a larger kPageHaloMost.
  char buf[kPageHaloMost];
  out.append(buf, static_cast<std::size_t>(write_halo(buf, ground) - buf));
}

void append_page_halo(std::string& out) { append_halo(out, html::drawn_page_rgb()); }

InkAcross ink_across(std::span<const std::uint32_t> grounds, std::string_view usual) noexcept {
  if (grounds.empty()) return {usual, std::nullopt};
  const auto reads_on_each = [&](std::string_view ink) {
    const std::optional<std::uint32_t> c = html::opaque_rgb(ink);
    // An ink with no opaque colour cannot be measured here, so it counts as not reading.
    if (!c) return false;
    for (const std::uint32_t g : grounds)
      if (html::contrast_ratio(g, *c) < 3.0) return false;
    return true;
  };
  if (reads_on_each(usual)) return {usual, std::nullopt};
  const std::string_view centre = html::text_ink(grounds[0], usual);
  if (reads_on_each(centre)) return {centre, std::nullopt};
  for (const std::string_view ink : {html::kDarkTitle, html::kWhiteInk})
    if (reads_on_each(ink)) return {ink, std::nullopt};
  // No single ink reads everywhere, so the text is matched to its centre's ground and carries that
  // ground along as a halo. This is why callers must put the centre first.
  return {centre, grounds[0]};
}

std::uint32_t seen_last_shape(std::string_view svg) noexcept {
  // One walk back over the tags to the nearest shape: a search for each kind
  // would cross the whole page for a kind it has none of, once a text.
  std::size_t at = std::string_view::npos;
  // At k == 0 the walk must stop explicitly: k - 1 would wrap to npos and rfind would start again
  // from the end. Closing tags never match, as a slash follows their bracket.
  for (std::size_t k = svg.rfind('<'); k != std::string_view::npos && at == std::string_view::npos;
       k = k == 0 ? std::string_view::npos : svg.rfind('<', k - 1)) {
    const std::string_view rest = svg.substr(k);
    for (const std::string_view open : {"<rect", "<path", "<circle", "<ellipse", "<polygon"})
      if (rest.starts_with(open)) at = k;
  }
  if (at == std::string_view::npos) return html::drawn_page_rgb();
  std::string_view tag = svg.substr(at);
  tag = tag.substr(0, tag.find('>'));
  const std::size_t f = tag.find(" fill=\"");
  if (f == std::string_view::npos) return html::drawn_page_rgb();
  std::string_view value = tag.substr(f + 7);
  value = value.substr(0, value.find('"'));
  const std::optional<std::uint32_t> fill = html::opaque_rgb(value);
  if (!fill) return html::drawn_page_rgb();
  // the fill's opacity goes through the filter, the element's after it
  const double fill_opacity = attr_number(tag, " fill-opacity=\"", 1.0), after = attr_number(tag, " opacity=\"", 1.0);
  // the theme filters data marks only, rects among them with the bar filter
  const bool indexed = tag.find(" data-idx=\"") != std::string_view::npos;
  // A rect with only data-series stays Plain, while a circle or path with it is a Shape.
  const theme::MarkKind kind = tag.starts_with("<rect")
                                   ? (indexed ? theme::MarkKind::Bar : theme::MarkKind::Plain)
                                   : (indexed || tag.find(" data-series=\"") != std::string_view::npos
                                          ? theme::MarkKind::Shape
                                          : theme::MarkKind::Plain);
  return seen_mark_over(*fill, fill_opacity, html::drawn_page_rgb(), kind, after);
}

std::string_view ink_on_last_shape(std::string_view svg, std::string_view usual) noexcept {
  return html::text_ink(seen_last_shape(svg), usual);
}

std::uint32_t hued_ink_on_last_shape(std::string_view svg, std::uint32_t colour) noexcept {
  return html::hued_ink(seen_last_shape(svg), colour);
}

namespace {

// Crossings of a ray from (x, y) to the right with the outline's edges: odd
// inside.
bool crosses_odd(std::span<const SeenAtPoints::Point> outline, double x, double y) noexcept {
  // j trails i and starts at the last point, so the closing edge is counted without repeating the
  // first point. An empty outline never enters the loop.
  bool odd = false;
  const std::size_t n = outline.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const auto [xi, yi] = outline[i];
    const auto [xj, yj] = outline[j];
    // The uneven comparison counts a vertex shared by two edges once, and it skips level edges, so
    // yj - yi is not zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) odd = !odd;
  }
  return odd;
}

struct Box {
  // The box starts inside out, so outlines without points leave one that holds nothing.
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  void take(std::span<const SeenAtPoints::Point> outline) noexcept {
    for (const auto& [x, y] : outline) {
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
};

}  // namespace

// The page colour is read here, so the page's background must be settled before points are added.
// The returned number indexes points_, seen_ and last_, which grow together, and stays valid until
// clear.
std::size_t SeenAtPoints::add(double x, double y) {
  points_.emplace_back(x, y);
  seen_.push_back(html::drawn_page_rgb());
  last_.push_back(0);
  return points_.size() - 1;
}

void SeenAtPoints::sort_by_x() {
  by_x_.resize(points_.size());
  for (std::size_t k = 0; k < by_x_.size(); ++k) by_x_[k] = k;
  // NaN coordinates last: no box holds them
  std::stable_sort(by_x_.begin(), by_x_.end(), [&](std::size_t a, std::size_t b) {
    const double xa = points_[a].first, xb = points_[b].first;
    // A plain < is no consistent order once NaN is present, so NaN is ranked after every number.
    // The search in visit relies on this order.
    if (std::isnan(xa)) return false;
    return std::isnan(xb) || xa < xb;
  });
}

void SeenAtPoints::clear() noexcept {
  points_.clear();
  // visit re-sorts only when the sizes differ. If by_x_ kept its entries, an equal number of new
  // points would be searched in the old points' order.
  by_x_.clear();
  seen_.clear();
  last_.clear();
  covers_ = 0;
}

void SeenAtPoints::cover_circle(double cx, double cy, double r, std::uint32_t fill, double opacity, Kind kind) {
  cover_where(
      cx - r, cy - r, cx + r, cy + r, fill, opacity,
      [&](std::size_t, double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, kind);
}

void SeenAtPoints::cover_polygon(std::span<const Point> outline, std::uint32_t fill, double opacity, Kind kind) {
  cover_outlines({outline}, fill, opacity, kind);
}

void SeenAtPoints::cover_outlines(std::initializer_list<std::span<const Point>> outlines, std::uint32_t fill,
                                  double opacity, Kind kind) {
  Box b;
  for (const auto& o : outlines) b.take(o);
  // Parity runs across all outlines: a point inside both the outer and inner outline of a ring
  // flips twice and is not held, one between them flips once and is.
  cover_where(b.x0, b.y0, b.x1, b.y1, fill, opacity, [&](std::size_t, double x, double y) {
    bool odd = false;
    for (const auto& o : outlines)
      if (!o.empty() && crosses_odd(o, x, y)) odd = !odd;
    return odd;
  }, kind);
}

void SeenAtPoints::cover_wedge(double cx, double cy, double rho, double from, double to, std::uint32_t fill,
                               double opacity, Kind kind) {
  constexpr double kTurn = 6.283185307179586;
  cover_where(cx - rho, cy - rho, cx + rho, cy + rho, fill, opacity, [&](std::size_t, double x, double y) {
    // SVG y grows downward, so dy is reversed to make angles run counterclockwise.
    const double dx = x - cx, dy = cy - y;
    if (dx * dx + dy * dy > rho * rho) return false;
    // the point's angle taken into [from, from + one turn)
    const double a = std::atan2(dy, dx);
    // atan2 gives -pi to pi, while a wedge may cross that seam. From 3 to 4, a point at -2.5 lies
    // -5.5 from the start; floor gives -1, one turn is added, and 0.78 is within the span of 1.
    const double past = a - from - kTurn * std::floor((a - from) / kTurn);
    return past <= to - from;
  }, kind);
}

std::string_view SeenAtPoints::ink(std::size_t k, std::string_view usual) const noexcept {
  return html::text_ink(seen_[k], usual);
}

HuedAcross hued_ink_across(std::span<const std::uint32_t> grounds, std::uint32_t colour, double opacity) noexcept {
  if (grounds.empty()) return {colour, std::nullopt};
  // One ink is sought for all grounds together; only if it fails on one of them is the colour
  // fitted to the first ground alone, with that ground as the halo.
  const std::uint32_t ink = html::hued_ink(grounds, colour, opacity);
  if (html::reads_on_each(grounds, ink, opacity)) return {ink, std::nullopt};
  return {html::hued_ink(grounds[0], colour, opacity), grounds[0]};
}

}  // namespace korv::plot
