// The one skeleton of every dumbbell variant: rows, frame, per-row marks, close.
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

// Turns a chart record into a finished page, or an empty string when there are no rows to prepare.
// The variant picks one row writer before the loop, so every row passes through the same function.
// Each pass works out a row's geometry and flags, and the writer appends its marks to the frame's
// text, so rows land in the page in prepared order.
std::string render_dumbbell(const DumbbellChart& chart) {
  const std::optional<DumbbellRows> prepared = prepare_dumbbell_rows(chart);
  if (!prepared) return {};
  const DumbbellRows& rows = *prepared;
  DumbbellFrame frame = open_dumbbell_frame(chart, rows);

  using RowWriter = void (*)(DumbbellFrame&, const DumbbellChart&, const DumbbellRows&, const DumbbellRowPlace&);
  RowWriter write_row = &write_basic_row;
  switch (chart.variant) {
    case DUMBBELL_ARROW: write_row = &write_arrow_row; break;
    case DUMBBELL_DELTA: write_row = &write_delta_row; break;
    case DUMBBELL_BARBELL: write_row = &write_barbell_row; break;
    case DUMBBELL_GLOW: write_row = &write_glow_row; break;
    case DUMBBELL_DOTTED: write_row = &write_dotted_row; break;
    case DUMBBELL_RANKED: write_row = &write_ranked_row; break;
    // BASIC and any value outside the enum keep the basic writer set above.
    default: break;
  }
  if (chart.variant == DUMBBELL_ARROW) write_arrow_defs(frame);

  const std::size_t n = rows.count;
  // Names are stacked across the rows: each needs a line of its font (the
  // ranked rows' numbers are set larger).
  const double line = chart.variant == DUMBBELL_RANKED && chart.show_text ? 14.0 : 12.0;
  const std::size_t every = label_step(static_cast<double>(frame.plot_height) / static_cast<double>(n), line);
  for (std::size_t i = 0; i < n; ++i) {
    DumbbellRowPlace p;
    p.i = i;
    p.n = n;
    // Row 0 is always named; with a step of 3, rows 0, 3 and 6 are.
    p.named = i % every == 0;
    p.y = dumbbell_row_y(frame, i, n);
    p.xs = dumbbell_value_x(frame, rows, rows.start_values[i]);
    p.xe = dumbbell_value_x(frame, rows, rows.end_values[i]);
    // xs and xe are computed even for a missing value, so writers must test these flags before
    // drawing there.
    p.has_start = is_present(rows.start_values[i]);
    p.has_end = is_present(rows.end_values[i]);
    write_row(frame, chart, rows, p);
  }
  return close_dumbbell_frame(std::move(frame), chart, rows, rows.start_color, rows.end_color);
}

}  // namespace korv::plot
