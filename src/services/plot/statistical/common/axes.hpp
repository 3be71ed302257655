#pragma once
// Axis decoration of the two-dimensional charts: tick labels, axis titles,
// grid lines, axis lines and the ready-made count and value axes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

// Label texts: x ticks use "10k" from 10000 and whole numbers from 1000;
// y ticks use whole numbers when |v| >= 1000; otherwise two decimals.
void append_x_tick_text(std::string& out, double v);
void append_y_tick_text(std::string& out, double v);

// Value tick labels stay on the page and read as their number. A label is
// written in its usual form when that form holds the number (no saturated
// digits, no two decimals of a value past 2^53 / 100 where three digits tell
// the ticks apart) and fits in `room` (tick_room); otherwise in the compact form
// ("3.81B", "-250M"), which fits wherever a plot has any margin at all.
// Ordinary ticks keep their text.
enum class TickForm : std::uint8_t {
  y_rule,        // append_y_tick_text
  x_rule,        // append_x_tick_text
  two_decimals,  // always two decimals
  whole,         // a whole number, rounded by the caller
  whole_from_1000,  // truncated whole number from 1000 up, else two decimals
  whole_digits,  // every digit of a whole number below 2^53; holds none other
};
enum class TickAnchor : std::uint8_t { end, middle, start };
// Room for a label anchored at x between the page's edges: x for a
// right-aligned label, twice the nearer edge's distance for a centred one,
// the right edge's distance for a left-aligned one (the right edge is that
// of the svg being written, where its opener noted the width).
double tick_room(double x, TickAnchor anchor) noexcept;
// The same between the edges of a page `page_w` wide, less `edge` px kept
// clear at each edge the text reaches.
double anchored_room(double x, TickAnchor anchor, double page_w, double edge = 0.0) noexcept;
// The anchor of a name set outward from a ring along a direction whose
// cosine is c: its start on the right, its end on the left, its middle
// near the top and the bottom; and the text-anchor word of an anchor.
TickAnchor outward_anchor(double c) noexcept;
std::string_view anchor_word(TickAnchor anchor) noexcept;
// The text-anchor word of a name centred under a tick at x ("middle"):
// where the centred name would pass an edge of the svg being written it
// leans inward, "end" at the right edge, "start" at the left, still at
// its tick.
std::string_view name_anchor(std::string_view name, double x, double font_px) noexcept;
// `step` is the axis's tick step where the caller knows it: below 0.01 two
// decimals cannot tell the ticks apart, and every form gives way to the fine
// one (append_fine_tick), unless the step is a millionth of the value or
// less (the floor of a span over equal values). 0 keeps the form as it is.
void append_tick(std::string& out, double v, TickForm form, double room, double font_px = 9.0, double step = 0.0);
// Two significant digits of the step: fixed decimals down to a step of
// 1e-4 ("0.0035"), a mantissa and exponent below ("3.25e-6"); a tick within
// a millionth of a step of 0 reads "0".
void append_fine_tick(std::string& out, double v, double step);
// The same rule for a label already written in a family's own form from
// `at` to the end of out: replaced by the compact form of v unless it is
// exact and fits.
void fit_tick(std::string& out, std::size_t at, double v, bool exact, double room, double font_px = 9.0);
// Three significant digits with k, M, B or T ("1.27B", "635M"), an exponent
// beyond a thousand T; below 1000 two decimals. `digits` (3 to 17) gives
// more where an axis needs them to tell its ticks apart ("1.0626B").
void append_compact_number(std::string& out, double v, int digits = 3);

// The texts of every tick of one axis, in one form: the usual one where it
// holds every tick's number, tells neighbours apart and each label fits
// beside its anchor (else two decimals where those do); the fine
// one below a step of 0.01; else the compact one with the significant
// digits that keep each tick within a twentieth of a step of its value, so
// that neighbours read apart and the end ticks name the axis's ends. A
// centred label at an end of the svg that would pass its edge leans inward
// (anchored at its end or start, still at its tick) instead of changing
// form. `values` are in units of 2^unit (0 but for axes among the
// subnormal numbers, whose ticks are no doubles of their own); xs are the
// labels' anchor positions; `fine_below` is the step below which the fine
// form takes over.
class AxisTickTexts {
 public:
  AxisTickTexts(std::span<const double> values, std::span<const double> xs, TickAnchor anchor, TickForm form,
                double step, double font_px = 9.0, int unit = 0, double fine_below = 0.01);
  void append(std::string& out, std::size_t k) const;
  // The text-anchor word of label k ("middle", "end", "start").
  std::string_view anchor(std::size_t k) const noexcept;
  // The size the labels are written at: font_px, but where no form fits
  // beside every anchor (a y label of ten digits in a 52 px margin) the
  // size in half pixels, down to 6, at which they do.
  double font_px() const noexcept { return font_px_; }

 private:
  void choose(std::span<const double> values, std::span<const double> xs, TickAnchor anchor, TickForm form,
              double step, double font_px, int unit, double fine_below);
  std::string texts_;
  std::vector<std::size_t> ends_;
  std::vector<TickAnchor> anchors_;
  double font_px_ = 9.0;
};
// The texts of the ticks at parts k / steps (k = 0 .. steps) of a mapped
// value axis, in one form, the labels anchored at xs: ticks among the
// subnormal numbers in the map's units, a span past the largest double
// through its halves.
AxisTickTexts map_tick_texts(const AxisMap& m, int steps, std::span<const double> xs, TickAnchor anchor,
                             TickForm form, double font_px = 9.0);
// The width of a number text at font_px (digits, signs, the point and the
// unit letters), as wide as it may come out in Arial or a fallback face,
// in its bold face where `bold`.
double number_text_width(std::string_view s, double font_px, bool bold = false) noexcept;
// A bound on the width of any text at font_px in any face a browser may
// draw it with: three quarters of an em for each character, a whole em
// for wide ones.
double label_text_width(std::string_view s, double font_px) noexcept;
// A close bound on the width of a shown name at font_px: each character as
// wide as Chromium draws it with the pages' "Arial,sans-serif" here or in
// Arial, in the bold face where `bold` (weights of 600 and more). Names are
// fitted by it; margins keep the looser bound above, so that pages sized by
// it keep their layout.
double name_text_width(std::string_view s, double font_px, bool bold = false) noexcept;
// Value texts (class zk-val) are measured and drawn at 12 px, semi-bold.
// The size at which `text` fits `room` pixels with one to spare each side:
// 12 where it fits, else smaller in half pixels down to 7, else 0 (the text
// is left out; its card still holds the value).
inline constexpr double kValueShownPx = 12.0;
inline constexpr double kValueSmallestPx = 7.0;
double value_text_px(std::string_view text, double room) noexcept;
// The size and weight attributes of a value text at px, as it was measured:
// ' font-size="12" font-weight="600"' (the size in two decimals where it was
// shrunk). The text carries them itself, so that no page rule sizes it.
inline constexpr std::size_t kValueFontMost = 64;
char* write_value_font(char* p, double px) noexcept;
void append_value_font(std::string& out, double px);
// Where a value text by a bar's end goes: outside the end where it fits at
// its size, else inside it where it fits there, else at the larger of the
// two sizes value_text_px gives (outside on a tie); px 0 leaves it out.
struct EndTextPlace {
  bool outside;
  double px;
};
EndTextPlace place_end_text(std::string_view text, double outside_room, double inside_room) noexcept;
// The longest start of s, cut between characters, whose name_text_width
// is at most `room`.
std::string_view label_prefix_within(std::string_view s, double font_px, double room, bool bold = false) noexcept;
// A name shown within `room` px at font_px: whole where it fits (and has at
// most `limit` bytes); else its longest start that fits with the ellipsis
// after it, `whole` false (an empty start where not even that does). The
// card or a title keeps the whole name. `bold` fits a name drawn bold.
inline constexpr std::string_view kEllipsis = "\xe2\x80\xa6";
inline constexpr std::size_t kAnyLength = static_cast<std::size_t>(-1);
struct NameFit {
  std::string_view start;
  bool whole = true;
};
NameFit fit_name(std::string_view name, double font_px, double room, std::size_t limit = kAnyLength,
                 bool bold = false) noexcept;
// That fit as text: the start and its ellipsis, empty where nothing fits.
std::string fitted_name(std::string_view name, double font_px, double room, std::size_t limit = kAnyLength,
                        bool bold = false);
// Appends the fit escaped for markup; true where the name was cut.
bool append_fitted_name(std::string& out, std::string_view name, double font_px, double room,
                        std::size_t limit = kAnyLength, bool bold = false);

// Row names written right-aligned `gap` px left of a plot, right of the
// rotated value axis title at its left: the plot's left edge where the
// widest of them fits at font_px, at least `least` and at most `most`, and
// the room it leaves a name (a wider one is cut to it).
struct RowNamesMargin {
  std::int32_t left = 0;
  double room = 0.0;
};
RowNamesMargin row_names_margin(std::span<const std::string> names, double font_px, std::int32_t gap,
                                std::int32_t least, std::int32_t most) noexcept;
RowNamesMargin row_names_margin(std::span<const std::string_view> names, double font_px, std::int32_t gap,
                                std::int32_t least, std::int32_t most) noexcept;
// A row name fitted to `room`, escaped, with the whole name as its title
// where it is cut; the caller opens and closes its text element. Names set
// anywhere else on a page (under a node, at an axis's tip) are written by
// it too, `bold` for those drawn bold.
// `after` is text written after the name (a value), its width taken from
// the room.
void append_row_name(std::string& out, std::string_view name, double font_px, double room, bool bold = false,
                     std::string_view after = {});
// A name written at x with `anchor` on a page `page_w` wide: cut where it
// would come within 2 px of the page's edge, whole in its title.
void append_name_on_page(std::string& out, std::string_view name, double font_px, double x, TickAnchor anchor,
                         double page_w, bool bold = false, std::string_view after = {});
// The width of the name as append_name_on_page writes it (cut, with its
// ellipsis), with no text after it.
double name_on_page_width(std::string_view name, double font_px, double x, TickAnchor anchor, double page_w,
                          bool bold = false) noexcept;

void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value, double step = 0.0);
void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, double value, double step = 0.0);
// Tick k of an axis whose texts are written in one form.
void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, const AxisTickTexts& ticks, std::size_t k);
void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, const AxisTickTexts& ticks, std::size_t k);
// The font-size number of an axis's labels written in a family's own
// element: "10", or "8.5" where AxisTickTexts took a smaller size.
void append_tick_px(std::string& out, double font_px);
// The fill and class of the grey x tick texts families write themselves.
inline constexpr std::string_view kXTickPaint = "fill=\"#6b7280\" class=\"zk-xt\"";
// Tick k of an axis written in one form as a family's own text element at
// (x, y): anchored as the texts chose, at their size, with `paint` (its fill
// and class attributes) after the size.
void write_tick_text(std::string& out, std::int32_t x, std::int32_t y, const AxisTickTexts& ticks, std::size_t k,
                     std::string_view paint);
// Tick k of a signed scale, whose values may be in units (SignedScale::unit):
// a tick past the largest double is written from its units ("2.5e308").
void write_x_tick_label(std::string& out, std::int32_t x, std::int32_t y, const SignedScale& scale, int k);
void write_y_tick_label(std::string& out, std::int32_t x, std::int32_t y, const SignedScale& scale, int k);
// The texts of every tick of a signed scale (k = 0 .. steps) in one form,
// the labels anchored at xs; a scale in units writes them from its units.
AxisTickTexts scale_tick_texts(const SignedScale& scale, std::span<const double> xs, TickAnchor anchor,
                               TickForm form);
// The text of tick k of a signed scale in `form` (append_tick), or, past
// the largest double, written from its units.
void append_scale_tick(std::string& out, const SignedScale& scale, int k, TickForm form, double room,
                       double font_px = 9.0);
// Three significant digits (or `digits`) of m x 2^unit in the exponent form
// ("2.5e308", "1.4e-320"), for numbers past the largest double or among the
// subnormal ones.
void append_scaled_number(std::string& out, double m, int unit, int digits = 3);
// A quotient written for a reader (a change against the step before in
// percent, a drop between stages, a ratio to the median): q = part / base x
// factor as its writer took it, in the label form (text::write_label: two
// decimals where they show its digits, "8.33e305" past them); where the
// quotient passed the largest double (q not finite), part / base x factor
// from their powers of two in the exponent form, so that the text keeps the
// value's size rather than a saturated integer. `base` may be held in units
// of 2^unit.
void append_quotient_label(std::string& out, double q, double part, double base, double factor, int unit = 0);
// The same in the one-decimal form of shares, badges and ratios: one exact
// decimal below 1e15 ("12.5"), the compact label from there ("2.63e302").
void append_quotient_one_decimal(std::string& out, double q, double part, double base, double factor,
                                 int unit = 0);
void write_x_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t y);
void write_y_axis_label(std::string& out, std::string_view text, std::int32_t x, std::int32_t top,
                        std::int32_t height);

// A grid line is always written; when show is off it is hidden by style.
void write_h_grid_line(std::string& out, std::int32_t x1, std::int32_t x2, std::int32_t y, bool show);
void write_v_grid_line(std::string& out, std::int32_t x, std::int32_t y1, std::int32_t y2, bool show);

// The 0 line across a plot whose value axis crosses zero, from (x1, y1) to
// (x2, y2): bars grow from it.
void write_zero_line(std::string& out, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
inline void write_zero_line_h(std::string& out, std::int32_t x1, std::int32_t x2, std::int32_t y) {
  write_zero_line(out, x1, y, x2, y);
}
inline void write_zero_line_v(std::string& out, std::int32_t x, std::int32_t y1, std::int32_t y2) {
  write_zero_line(out, x, y1, x, y2);
}

// The y axis line, then the x axis line.
void write_axis_lines(std::string& out, std::int32_t left, std::int32_t top, std::int32_t plot_width,
                      std::int32_t plot_height);

// The ticks of a count axis from 0 to its largest count `max`: fifths of
// max where those are whole counts, else the smallest whole step that needs
// at most five, taken up to two significant digits (250, not 247); the
// ticks are 0, step, 2 step ... up to max, each standing at its own count.
struct CountTicks {
  double step = 1.0;
  int count = 1;  // ticks 0 .. count - 1
  double value(int k) const noexcept { return k * step; }
};
CountTicks count_axis_ticks(double max) noexcept;
// The count axis of those ticks, max at the top, with grid lines above the
// bottom one.
void write_count_y_axis(PlotFrame& frame, double max, bool show);
// Seven ticks in sixths of [min, max]; the vertical grid lines are hidden.
void write_x_value_axis(PlotFrame& frame, double min, double max);
// Seven two-decimal ticks in sixths of [min, max] with light grid lines;
// min and max in units of 2^unit where a stack's sums pass the largest
// double (a tick past it written from its units).
void write_y_value_axis(PlotFrame& frame, double min, double max, bool show, int unit = 0);

}  // namespace korv::plot
