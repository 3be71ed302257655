#pragma once
// The ink of a chart's texts, taken from what lies behind each: the page the
// chart is drawn on, or the mark (slice, stage, bar) a text sits on. One
// rule for every family: the text's usual ink where it reads at 3:1 or
// better there, else the dark title colour or white (html::text_ink), or
// for a text in its series' colour that colour moved toward them
// (html::hued_ink).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/plot/statistical/theme/theme_colour.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"

namespace korv::plot {

// The theme effect the page now drawn will take, planned with its
// background when the chart's input is read (None until then).
void plan_ink_theme(ThemeEffect theme) noexcept;
ThemeEffect planned_ink_theme() noexcept;

// The colour a reader sees of a mark filled with `fill` at `opacity` on the
// page, under the page's theme effect (its shape filter and mark style, as
// theme::seen_through_theme reads them); a mark the theme leaves as drawn
// (one without data) is theme::MarkKind::Plain.
std::uint32_t seen_mark(std::uint32_t fill, double opacity, theme::MarkKind kind = theme::MarkKind::Shape) noexcept;
// The same over `under` (marks drawn over marks, a halo over a halo), for a
// mark the theme draws as `kind`. `opacity` is the fill's, which the filter
// takes in; `after` the element's own opacity, laid on what the filter gives.
std::uint32_t seen_mark_over(std::uint32_t fill, double opacity, std::uint32_t under,
                             theme::MarkKind kind = theme::MarkKind::Shape, double after = 1.0) noexcept;

// The same for a bar (a rect data mark, which the theme draws with its bar
// filter), and the ink of a text on it.
std::uint32_t seen_bar(std::uint32_t fill, double opacity, double after = 1.0) noexcept;
std::string_view ink_on_bar(std::uint32_t fill, double opacity, std::string_view usual) noexcept;

// A two-stop gradient's fill read as the mean of its stops.
std::uint32_t gradient_mean(std::uint32_t from, std::uint32_t to) noexcept;

// The colour of the page now drawn, and the ink of a text on it and on a
// mark of it.
std::uint32_t page_ground() noexcept;
std::string_view ink_on_page(std::string_view usual) noexcept;
// (`after` the mark's element opacity, laid on what the theme's filter gives)
std::string_view ink_on_mark(std::uint32_t fill, double opacity, std::string_view usual,
                             theme::MarkKind kind = theme::MarkKind::Shape, double after = 1.0) noexcept;

// A soft white (white at 0.92) where it reads at 3:1 on `under`, else the
// ink rule's dark or white there.
std::string_view soft_white_ink(std::uint32_t under) noexcept;

// Ink of a text whose colour names its series (html::hued_ink), drawn at
// `opacity` on the page now drawn, and on a mark of it.
std::uint32_t hued_ink_on_page(std::uint32_t colour, double opacity = 1.0) noexcept;
std::uint32_t hued_ink_on_mark(std::uint32_t fill, double fill_opacity, std::uint32_t colour,
                               double opacity = 1.0) noexcept;

// What a reader sees of the last shape written to `svg` (its fill="#..",
// fill-opacity and opacity), for a text drawn on it next; the page where the
// last shape has no colour fill.
std::uint32_t seen_last_shape(std::string_view svg) noexcept;
// Ink of a text on the last shape written to `svg`, and of one in its
// series' colour there.
std::string_view ink_on_last_shape(std::string_view svg, std::string_view usual) noexcept;
std::uint32_t hued_ink_on_last_shape(std::string_view svg, std::uint32_t colour) noexcept;

// A text wider than the small mark it lies on (a name on a dot) reads
// mostly on the page: it takes the page's ink, and these attributes give it
// a halo of the page's colour where it crosses the mark.
void append_page_halo(std::string& out);
// A halo of `ground` under a text's letters (the attributes after its fill).
void append_halo(std::string& out, std::uint32_t ground);
char* write_halo(char* p, std::uint32_t ground) noexcept;

// The ink of a text laid over several grounds (what is seen at points across
// its letters, its centre's first): `usual` where it reads at 3:1 on each,
// else the ink rule's on the centre's ground, or the dark or white that
// reads on each; where none does, that of the centre's ground on a halo of
// it (`halo`), which then lies under the letters wherever they reach.
struct InkAcross {
  std::string_view ink;
  std::optional<std::uint32_t> halo;
};
InkAcross ink_across(std::span<const std::uint32_t> grounds, std::string_view usual) noexcept;
// The same for a text in its series' colour drawn at `opacity`
// (html::hued_ink over each ground).
struct HuedAcross {
  std::uint32_t ink;
  std::optional<std::uint32_t> halo;
};
HuedAcross hued_ink_across(std::span<const std::uint32_t> grounds, std::uint32_t colour, double opacity = 1.0) noexcept;
// Whether a band of band_px (a thin stage, a track) holds the letters of a
// text of font_px laid across it; where not, the text reads mostly on the
// page and takes the page's ink and halo.
constexpr bool band_holds_text(double band_px, double font_px) noexcept { return band_px >= 1.1 * font_px + 2.0; }
// The same written raw (see text::Room): at most kPageHaloMost bytes.
inline constexpr std::size_t kPageHaloMost = 80;
char* write_page_halo(char* p) noexcept;

// What a reader sees at a few points (the centres of texts still to be
// written) once translucent marks are drawn over them: each point starts as
// the page, and every mark that holds it lays its seen colour over what was
// there, in drawn order. Texts over several fills (the rings of a polar
// chart, overlapping circles) take their ink from this composite.
class SeenAtPoints {
 public:
  using Point = std::pair<double, double>;

  // Points are added before the marks are drawn over them.
  std::size_t add(double x, double y);
  std::size_t size() const noexcept { return points_.size(); }
  // Drops the points, keeping the room they took.
  void clear() noexcept;

  // Each cover takes the kind of mark the theme draws it as: a data mark
  // through the shape filter unless told otherwise; a mark without data (a
  // track, a bulb, a masked overlay) as drawn, MarkKind::Plain.
  using Kind = theme::MarkKind;
  void cover_circle(double cx, double cy, double r, std::uint32_t fill, double opacity, Kind kind = Kind::Shape);
  // A polygon filled by the even-odd rule; several outlines make one shape
  // (a ring between an outer and an inner outline).
  void cover_polygon(std::span<const Point> outline, std::uint32_t fill, double opacity, Kind kind = Kind::Shape);
  void cover_outlines(std::initializer_list<std::span<const Point>> outlines, std::uint32_t fill, double opacity,
                      Kind kind = Kind::Shape);
  // A wedge from (cx, cy) out to rho between two angles (radians, counter-
  // clockwise with y up, from <= to).
  void cover_wedge(double cx, double cy, double rho, double from, double to, std::uint32_t fill, double opacity,
                   Kind kind = Kind::Shape);

  // Calls visit(k, x, y) for every point k within the box x0..x1, y0..y1.
  template <class Visit>
  void visit(double x0, double y0, double x1, double y1, Visit visit) {
    // by x, so that a mark looks only at the points across its width
    if (by_x_.size() != points_.size()) sort_by_x();
    auto it = std::lower_bound(by_x_.begin(), by_x_.end(), x0,
                               [&](std::size_t k, double x) { return points_[k].first < x; });
    for (; it != by_x_.end() && points_[*it].first <= x1; ++it) {
      const auto [x, y] = points_[*it];
      if (y >= y0 && y <= y1) visit(*it, x, y);
    }
  }

  // A mark of any other shape: within the box x0..x1, y0..y1, it holds the
  // point (x, y) where holds(k, x, y), k the point's number.
  template <class Holds>
  void cover_where(double x0, double y0, double x1, double y1, std::uint32_t fill, double opacity, Holds holds,
                   Kind kind = Kind::Shape) {
    ++covers_;
    visit(x0, y0, x1, y1, [&](std::size_t k, double x, double y) {
      if (!holds(k, x, y)) return;
      seen_[k] = seen_mark_over(fill, opacity, seen_[k], kind);
      last_[k] = covers_;
    });
  }

  // A mark the caller knows holds point k, laid over it alone.
  void cover_point(std::size_t k, std::uint32_t fill, double opacity, Kind kind = Kind::Shape) noexcept {
    seen_[k] = seen_mark_over(fill, opacity, seen_[k], kind);
    last_[k] = ++covers_;
  }

  std::uint32_t seen(std::size_t k) const noexcept { return seen_[k]; }
  // The number of the last cover call whose mark holds point k (calls
  // counted from 1), 0 where none does.
  std::size_t last_cover(std::size_t k) const noexcept { return last_[k]; }
  std::string_view ink(std::size_t k, std::string_view usual) const noexcept;

 private:
  void sort_by_x();

  std::vector<Point> points_;
  std::vector<std::size_t> by_x_;
  std::vector<std::uint32_t> seen_;
  std::vector<std::size_t> last_;
  std::size_t covers_ = 0;
};

}  // namespace korv::plot
