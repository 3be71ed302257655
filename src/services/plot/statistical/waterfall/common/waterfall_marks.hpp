#pragma once
// The value axis, labels and hover attributes of the vertical waterfalls,
// the row geometry the variants share, and the frame they all run in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/waterfall/common/waterfall_steps.hpp"

namespace korv::plot {

inline constexpr std::int32_t WATERFALL_TITLE_BASELINE = 26;
inline constexpr std::string_view kValueInk = "#374151";

// Where a value text that stands `above` px over a mark goes: there, unless
// its letters (at the page's shown size) would reach the title; then inside
// a bar's top where it is tall enough to hold them, in an ink that reads on
// the bar of `rgb` at (element) `opacity` as the page's theme shows it, else under the
// mark's bottom (a stem holds none).
struct ValueTextPlace {
  std::int32_t y;
  std::string_view fill;
};
ValueTextPlace value_text_place(std::int32_t mark_top, std::int32_t mark_bottom, std::int32_t above,
                                std::uint32_t rgb, double opacity, bool holds = true) noexcept;

// The texts of a value axis's ticks at equal parts of it, one a place of
// `xs` (seven on the vertical axis, six across), in one form.
AxisTickTexts waterfall_tick_texts(const WaterfallSteps& s, std::span<const double> xs, TickAnchor anchor);
// The compact label of u in units of 2^unit; a value past the largest
// double is written from its units.
char* write_units_label(char* p, double u, int unit) noexcept;

void write_value_axis(std::string& out, bool grid, const WaterfallSteps& s);
void write_value_label(std::string& out, std::int32_t x, std::int32_t y, double value, int unit,
                       std::string_view fill = kValueInk);
void write_category_label(std::string& out, std::int32_t x, std::int32_t y, std::string_view label);
// Step k's name under the plot at x; nothing where names are thinned out.
void write_step_name(std::string& out, const WaterfallSteps& s, std::size_t k, std::int32_t x);
// Whether the value text of `value` (in the steps' units), centred on x at
// baseline y, crosses none written before it; it takes its room if not.
bool value_text_free(const WaterfallSteps& s, std::int32_t x, std::int32_t y, double value);
// The width a step's value text takes at the size the page shows it.
double value_text_width(const WaterfallSteps& s, double value);
// The same for any text shown at the value texts' size.
bool text_free(const WaterfallSteps& s, std::int32_t x, std::int32_t y, std::string_view shown, bool bold = false);
// ` data-idx=.. data-y=.. data-lbl=..` inside a tag the caller has opened.
void write_step_hover_attrs(std::string& out, const WaterfallSteps& s, std::size_t k);

// Total rows, rising rows and falling (or NaN) rows.
std::uint32_t step_colour(const WaterfallSteps& s, std::size_t k) noexcept;

struct StepGeometry {
  std::int32_t y_start;
  std::int32_t y_end;
  std::int32_t bar_top;
  std::int32_t raw_h;
  std::int32_t drawn_h;
  double bar_x;
  double mid;           // the bar's centre, in the slots' form
  std::int32_t centre;  // where its texts stand
  double label_value;  // the running total for a total row, else its own value, in the steps' units
};
StepGeometry step_geometry(const WaterfallSteps& s, std::size_t k) noexcept;
// The left edge of row k's bar, and the middle of its slot, in the slots' form.
double bar_x_of(const WaterfallSteps& s, std::size_t k) noexcept;
double slot_mid(const WaterfallSteps& s, std::size_t k) noexcept;
// Row of the category labels under the plot.
std::int32_t category_label_y(const WaterfallSteps& s) noexcept;
// True when a row follows k and it is not a total row.
bool connector_after(const WaterfallSteps& s, std::size_t k) noexcept;

// The level dashed connector from this bar's right edge to the next bar.
void write_bar_connector(std::string& out, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                         std::string_view style);
inline constexpr std::string_view CONNECTOR_BOLD = "\" stroke=\"#475569\" stroke-width=\"1.3\" stroke-dasharray=\"4,3\"/>";
inline constexpr std::string_view CONNECTOR_THIN = "\" stroke=\"#6b7280\" stroke-width=\"0.8\" stroke-dasharray=\"2,2\"/>";

// The basic bar with its hover attributes, at the given opacity text.
void write_step_bar(std::string& out, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                    std::string_view opacity);

// Raw forms of the row pieces (see text::Room), each within its bound: the
// label's bytes count six times (escaped), the style and opacity texts once.
inline constexpr std::size_t kValueLabelMost = 256;
inline constexpr std::size_t kCategoryLabelMost = 224;  // the label is cut to 10 bytes
inline constexpr std::size_t kHoverAttrsMost = 96;
inline constexpr std::size_t kConnectorMost = 128;  // its x ends in two decimals, 24 bytes each
inline constexpr std::size_t kStepBarMost = kHoverAttrsMost + 160;
char* raw_value_label(char* p, std::int32_t x, std::int32_t y, double value, int unit,
                      std::string_view fill = kValueInk) noexcept;
char* raw_category_label(char* p, std::int32_t x, std::int32_t y, std::string_view label) noexcept;
char* raw_step_name(char* p, const WaterfallSteps& s, std::size_t k, std::int32_t x) noexcept;
char* raw_step_hover_attrs(char* p, const WaterfallSteps& s, std::size_t k) noexcept;
char* raw_bar_connector(char* p, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                        std::string_view style) noexcept;
char* raw_step_bar(char* p, const WaterfallSteps& s, std::size_t k, const StepGeometry& g,
                   std::string_view opacity) noexcept;

// Steps, titled frame and value axis; per row `marks(svg, steps, k)`; then
// the page. Leaves `out` empty when there is no step.
template <class Marks, class After>
void run_vertical_frame(std::string& out, const WaterfallSpec& spec, std::size_t per_row, Marks&& marks,
                        After&& after);

// The arrowed variant's direction arrow on a bar.
void write_step_arrow(std::string& svg, const RealSlots& slots, double centre, std::int32_t bar_top,
                      std::int32_t drawn_h, double bar_w, bool rising, std::uint32_t rgb);
// The trend variant's halo, line and markers; nothing below two points.
void write_running_total_line(std::string& svg, const RealSlots& slots,
                              const std::vector<std::pair<double, std::int32_t>>& points);

// Reservation for the SVG text, capped so that huge inputs grow the buffer
// instead. per_row is at least what a row writes: a short estimate moves
// the page as it grows, and keeps a large page out of the lent room.
std::size_t waterfall_reserve(std::size_t count, std::size_t per_row) noexcept;

// The page head with room for the SVG and the hover data, then the titled
// frame and the value axis.
PlotFrame open_vertical_frame(const WaterfallSpec& spec, const WaterfallSteps& s, std::size_t per_row,
                              std::string_view hover_json);
// The page head with room for count rows of per_row bytes and the hover data.
PlotFrame open_waterfall_page(const WaterfallSpec& spec, std::size_t count, std::size_t per_row,
                              std::string_view hover_json);
void close_waterfall_page(std::string& out, PlotFrame&& page, std::string_view hover_json);

template <class Marks, class After>
void run_vertical_frame(std::string& out, const WaterfallSpec& spec, std::size_t per_row, Marks&& marks,
                        After&& after) {
  out.clear();
  const auto steps = waterfall_steps(spec);
  if (!steps) return;
  const std::string hover = steps_hover_json(*steps, spec);
  PlotFrame page = open_vertical_frame(spec, *steps, per_row, hover);
  std::string& svg = page.out;
  for (std::size_t k = 0; k < steps->count; ++k) marks(svg, *steps, k);
  after(svg, *steps);
  close_waterfall_page(out, std::move(page), hover);
}

}  // namespace korv::plot
