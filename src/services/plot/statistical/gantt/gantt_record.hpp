#pragma once
// The Gantt family: its render record, the rows in display order with the
// time range and category colours, the page frame every variant shares and
// the variant renderers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/plot/statistical/common/real_slots.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

enum GanttVariant : std::uint8_t { GANTT_BASIC = 0, GANTT_PROGRESS = 1, GANTT_MILESTONE = 2 };
inline constexpr std::size_t GANTT_VARIANT_COUNT = 3;

struct GanttRender {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::string sort_mode = "none";
  std::vector<HoverSlot> hover;  // slot k belongs to the row at input position k
  std::vector<std::string> labels;
  std::vector<double> starts;
  std::vector<double> ends;
  std::vector<std::string> categories;
  std::vector<double> progress;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 1000;
  std::int32_t height = 520;
  std::uint8_t variant = GANTT_BASIC;
  bool show_grid = false;
};

struct GanttFrame {
  std::vector<std::size_t> order;  // input position of each display row
  std::vector<std::string> labels;
  std::vector<double> starts;
  std::vector<double> ends;
  std::vector<std::string> categories;
  std::vector<double> progress;  // clamped to 0..1, NaN stays NaN
  std::vector<std::string> legend_categories;
  std::unordered_map<std::string_view, std::uint32_t> category_colors;  // keys view legend_categories
  std::size_t row_count = 0;
  // Past the page's budget fewer rows than the whole's `whole_count`: of
  // each pixel row the first and last task, the one starting first and the
  // one ending last, and every task the names along the rows name, each in
  // its own row (drawn row i is the whole's at[i]); the time axis, the
  // names and the key stay the whole's.
  std::size_t whole_count = 0;
  std::vector<std::size_t> at;
  std::vector<std::string> whole_labels;
  std::size_t place(std::size_t i) const noexcept { return at.empty() ? i : at[i]; }
  // a thinned page's key: the drawn tasks' categories (at most the
  // allowance), each in its whole colour, and how many more the whole holds
  std::vector<std::string_view> key_shown;
  std::size_t key_more = 0;
  double t_min = 0.0;
  double t_span = 1.0;
  double t_max = 1.0;  // t_min + t_span, or the last end where that passes the largest double
};

// Row geometry shared by the arms.
struct GanttGeometry {
  // one row a task: whole pixels while a row holds one, else in two decimals
  RealSlots rows;
  double row_h = 0.0;
  double bar_h = 0.0;
  double half_bar = 0.0;
  // rows too close to read are named every k-th (each bar's card keeps its name)
  std::size_t name_every = 1;
  // the room a task name has left of the plot (a wider one is cut to it)
  double name_room = 0.0;
};

std::span<const ChartVariant> gantt_variants();
std::uint8_t resolve_gantt_variant(std::string_view word) noexcept;

std::optional<GanttFrame> build_gantt_frame(const GanttRender& r);
// The page with its head and time axis; its hover slots, which follow their
// rows into display order when they cover every row, are taken for the tail.
PlotFrame open_gantt_page(const GanttRender& r, const GanttFrame& g);
GanttGeometry gantt_geometry(const PlotFrame& p, const GanttFrame& g) noexcept;
// The middle of row i, in the rows' form.
double gantt_row_centre(const GanttGeometry& geo, const GanttFrame& g, std::size_t i) noexcept;
std::int32_t gantt_offset(const PlotFrame& p, const GanttFrame& g, double v) noexcept;
std::uint32_t gantt_row_colour(const GanttRender& r, const GanttFrame& g, std::size_t i) noexcept;
// A task is drawn when its start and end are both present; its row label stays.
bool gantt_task_present(const GanttFrame& g, std::size_t i) noexcept;
// Row i's name, where the rows' step names it.
void write_gantt_row_label(std::string& out, const GanttFrame& g, const GanttGeometry& geo, std::size_t i,
                           std::int32_t left, std::int32_t yc);
void write_gantt_bar_data(std::string& out, const GanttFrame& g, std::size_t i);
// A task bar's rect up to its fill colour: the caller adds what follows the
// fill and closes it.
void write_gantt_bar(std::string& out, const GanttFrame& g, std::size_t i, std::int32_t x, double top,
                     std::int64_t width, std::string_view bar_h, std::uint32_t colour);
void write_gantt_legend(PlotFrame& p, const GanttFrame& g);
// Closes the SVG and writes the page tail with the slots taken at the opening.
std::string close_gantt_page(PlotFrame&& p);

void render_gantt(std::string& out, const GanttRender& r);
void render_basic_gantt(std::string& out, const GanttRender& r);
void render_progress_gantt(std::string& out, const GanttRender& r);
void render_milestone_gantt(std::string& out, const GanttRender& r);

}  // namespace korv::plot
