#pragma once
// The dumbbell family: the render record filled by the command, the rows
// and page under construction shared by every variant, and the mark writers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

enum DumbbellVariant : std::uint8_t {
  DUMBBELL_BASIC = 0,
  DUMBBELL_ARROW = 1,
  DUMBBELL_DELTA = 2,
  DUMBBELL_BARBELL = 3,
  DUMBBELL_GLOW = 4,
  DUMBBELL_DOTTED = 5,
  DUMBBELL_RANKED = 6,
};
inline constexpr std::size_t DUMBBELL_VARIANT_COUNT = 7;

struct DumbbellChart {
  std::string series_name_start = "Start";
  std::string series_name_end = "End";
  std::string title;
  std::string x_label;
  std::string y_label;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover_slots;
  std::vector<std::string> labels;
  std::vector<double> start_values;
  std::vector<double> end_values;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 1000;
  std::int32_t height = 500;
  std::uint8_t variant = DUMBBELL_BASIC;
  bool gridlines = false;
  bool show_text = false;
  // Drawn thinner than its rows (past the page's budget): each drawn row's
  // place among all `whole_rows` rows, from the first drawn.
  std::vector<std::size_t> places;
  std::size_t whole_rows = 0;
};

// The rows in drawing order; every list holds exactly `count` entries.
struct DumbbellRows {
  std::vector<std::string> labels;
  std::vector<double> start_values;
  std::vector<double> end_values;
  std::size_t count = 0;
  double lo = 0.0;
  double hi = 1.0;
  double span = 1.0;
  std::uint32_t start_color = 0x636efa;
  std::uint32_t end_color = 0x22d3ee;
  // The hover data of the page, slots paired with the drawn rows.
  std::string hover_json;
  // Series names past the shared length go once in the page as " (name)",
  // start then end, and each dot's slot names its one; empty otherwise.
  std::vector<std::string> name_tails;
};

struct DumbbellFrame {
  // This build's form of the marks that differ by build.
  const build::DumbbellForms* look = &build::dumbbell_forms(build::this_build());
  std::string text;
  std::uint64_t chart_id = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 132;
  std::int32_t top = 38;
  std::int32_t plot_width = 0;
  std::int32_t plot_height = 0;
};

// Past the page's budget (drawn under an allowance): the rows along the
// axis decimated to its pixels, each column's first, last, least and
// greatest start and end kept, so the axis and the ranks are all rows'.
void thin_dumbbell(DumbbellChart& chart);

// Variant word to catalog index; unknown words give basic.
std::uint8_t match_dumbbell_variant(std::string_view word) noexcept;

// nullopt when labels, start or end values are empty.
std::optional<DumbbellRows> prepare_dumbbell_rows(const DumbbellChart& chart);
DumbbellFrame open_dumbbell_frame(const DumbbellChart& chart, const DumbbellRows& rows);
std::string close_dumbbell_frame(DumbbellFrame&& frame, const DumbbellChart& chart, const DumbbellRows& rows,
                                 std::uint32_t start_color, std::uint32_t end_color);

// Row geometry: the centre line of row i and the x position of a value.
std::int32_t dumbbell_row_y(const DumbbellFrame& frame, std::size_t i, std::size_t n) noexcept;
std::int32_t dumbbell_value_x(const DumbbellFrame& frame, const DumbbellRows& rows, double v) noexcept;

struct DumbbellRowPlace;
// Row label right of x = L - 6, cut to `budget` bytes at a character
// boundary, in the page's ink; nothing for a row whose name is thinned out.
void write_dumbbell_row_label(DumbbellFrame& frame, const std::vector<std::string>& labels,
                              const DumbbellRowPlace& p, std::size_t budget = 18);
// The card attributes of the mark of series s (0 start, 1 end) of row i:
// its slot, its value and its row's name with its series' (a shared name
// through the slot); the name's attribute is left open.
void append_dumbbell_card(std::string& o, const DumbbellRows& rows, std::size_t i, int s,
                          std::string_view series_name);
// The data dot of series s (0 start, 1 end) of row i; radius is one digit.
void write_dumbbell_dot(DumbbellFrame& frame, const DumbbellRows& rows, std::size_t i, int s,
                        std::string_view series_name, std::int32_t cx, std::int32_t cy, int radius,
                        std::uint32_t colour);

// Positions of row i handed to a variant's row writer.
struct DumbbellRowPlace {
  std::size_t i = 0;
  std::size_t n = 0;
  std::int32_t y = 0;
  std::int32_t xs = 0;
  std::int32_t xe = 0;
  // A missing start or end has no dot; the connector needs both.
  bool has_start = true;
  bool has_end = true;
  // Rows closer than a line of text name only every k-th; the others keep
  // their names in their dots' cards.
  bool named = true;
  bool whole() const noexcept { return has_start && has_end; }
};

// One writer per variant: the marks of one row.
void write_basic_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p);
void write_arrow_defs(DumbbellFrame& f);
void write_arrow_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p);
void write_delta_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p);
void write_barbell_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r,
                       const DumbbellRowPlace& p);
void write_glow_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r, const DumbbellRowPlace& p);
void write_dotted_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r,
                      const DumbbellRowPlace& p);
void write_ranked_row(DumbbellFrame& f, const DumbbellChart& c, const DumbbellRows& r,
                      const DumbbellRowPlace& p);

// The whole page, or "" when the chart has no rows.
std::string render_dumbbell(const DumbbellChart& chart);

}  // namespace korv::plot
