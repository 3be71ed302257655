// The `hexbin` command and the count variants drawn on the standard frame.
#include <string>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/hexbin/hexbin_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

namespace {

// Draws the variants that colour cells by point count, in a fixed order: bounds, then the frame,
// then the binning, which takes both to lay its lattice. Cells are written in the binning's order,
// their count texts are held back until the loop ends, and the colour bar follows. An empty x or y
// returns an empty string before a frame is opened.
std::string render_count_variant(const HexbinSpec& spec) {
  const std::size_t n = std::min(spec.x.size(), spec.y.size());
  if (n == 0) return {};
  const HexBounds b = hex_bounds(spec.x, spec.y, n);
  PlotFrame f = open_hexbin_frame(spec, b);
  const auto bin = bin_hex_counts(spec.x, spec.y, spec.grid_size, f, b);
  const double r = bin->r;
  const double cmin = bin->min_count, cmax = bin->max_count;
  const std::string_view scale = spec.colorscale.empty() ? std::string_view("viridis") : spec.colorscale;
  std::uint32_t threshold = 1;
  // The cutoff is the sorted count at index floor(0.85 * m). With counts 1 to 10, m is 10, the
  // index is 8 and the cutoff 9, so the cells of 9 and 10 stand out. Cells tied with the cutoff
  // are raised too, so equal counts can raise far more than 15 % of them. The non-empty test keeps
  // m - 1 from wrapping.
  if (spec.variant == HEXBIN_HIGHLIGHT && !bin->cells.empty()) {
    std::vector<std::uint32_t> counts;
    counts.reserve(bin->cells.size());
    for (const HexCell& c : bin->cells) counts.push_back(c.count);
    std::sort(counts.begin(), counts.end());
    const std::size_t m = counts.size();
    const std::size_t q = std::min(m - 1, static_cast<std::size_t>(std::floor(0.85 * static_cast<double>(m))));
    threshold = std::max<std::uint32_t>(counts[q], 1);
  }
  // Raised to 1 before the cast, so a zero or negative min_count keeps each cell that holds a
  // point instead of wrapping to a huge unsigned limit.
  const std::uint32_t limit = static_cast<std::uint32_t>(std::max(spec.min_count, 1));
  // The 1e-9 floor avoids dividing by zero when all counts are equal. With counts from 1 to 99,
  // lden is ln 50 = 3.91, so a count of 9 lands at ln 5 / 3.91 = 0.41, against 8 / 98 = 0.08 on
  // the linear scale.
  const double lmin = std::log(cmin + 1), lden = std::max(std::log(cmax + 1) - lmin, 1e-9);
  const bool big = r > 13;
  // Cells whose count is written, with their fills: the counts follow every cell.
  std::vector<std::pair<const HexCell*, std::uint32_t>> counted;
  std::size_t k = 0;
  for (const HexCell& c : bin->cells) {
    const double count = c.count;
    // Linear place between the lowest and highest count: with counts 2 to 10, a count of 4 gives 2
    // / 8 = 0.25. Equal counts would give 0 / 0; the floor of 1 makes them 0.
    const double t_range = (count - cmin) / std::max(cmax - cmin, 1.0);
    switch (spec.variant) {
      case HEXBIN_OUTLINED:
        write_hex_cell(f, k, c, 0.94 * r, sample_colormap(scale, t_range), std::nullopt, true);
        // Holds a pointer into bin->cells, so that vector must not grow or be reordered before the
        // counts are written after the loop.
        if (big) counted.emplace_back(&c, sample_colormap(scale, t_range));
        break;
      case HEXBIN_SPACED:
        write_hex_cell(f, k, c, 0.72 * r, sample_colormap(scale, t_range), std::nullopt, false);
        break;
      case HEXBIN_HIGHLIGHT:
        if (c.count >= threshold) {
          write_hex_cell(f, k, c, 0.98 * r, sample_colormap(scale, t_range), 1.0, true);
          if (big) counted.emplace_back(&c, sample_colormap(scale, t_range));
        } else {
          write_hex_cell(f, k, c, 0.98 * r, sample_colormap(scale, t_range), 0.16, false);
        }
        break;
      case HEXBIN_MINCNT:
        if (c.count >= limit)
          write_hex_cell(f, k, c, 0.98 * r, sample_colormap(scale, t_range), std::nullopt, false);
        break;
      case HEXBIN_LOG_COUNTS: {
        const double t = std::clamp((std::log(count + 1) - lmin) / lden, 0.0, 1.0);
        write_hex_cell(f, k, c, 0.98 * r, sample_colormap(scale, t), std::nullopt, false);
        break;
      }
      case HEXBIN_DOTTED: {
        std::string& o = f.out;
        o.append("<path data-idx=\"");
        text::append_uint(o, k);
        o.append("\" data-y=\"");
        text::append_uint(o, c.count);
        o.append("\" d=\"");
        write_hexagon_path(o, c.cx, c.cy, 0.98 * r);
        // Dotted cells are scaled from 0 rather than from the lowest count: with counts 5 to 10
        // the lowest cell takes 0.5 here, where t_range would give 0.
        text::put_hex(o, "\" fill=\"", sample_colormap(scale, count / std::max(cmax, 1.0)));
        o.append("\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.5\" stroke-dasharray=\"2,2\"/>");
        break;
      }
      default:
        write_hex_cell(f, k, c, 0.98 * r, sample_colormap(scale, t_range), std::nullopt, false);
        break;
    }
    // Advances for skipped cells as well, so an index is the cell's place in the binning even
    // where min_count leaves gaps.
    ++k;
  }
  for (const auto& [cell, fill] : counted) write_hex_count(f, *cell, fill, 1.0);
  // A minimum no cell reaches leaves the plot empty: said, and no colour bar
  // of counts that no cell shows.
  const bool none_kept = spec.variant == HEXBIN_MINCNT && !(bin->max_count >= limit);
  // When min_count hides only some cells the bar is still drawn, and its ends are the extremes of
  // all cells, hidden ones included.
  if (none_kept)
    diag::write_line("korvanth: hexbin: no cell holds min_count=" + std::to_string(limit) + " points (the most is " +
                     std::to_string(bin->cells.empty() ? 0u : bin->max_count) + "); no cell drawn\n");
  else
    write_hex_colour_bar(f, spec.colorscale, text::int_text(bin->min_count), text::int_text(bin->max_count), "zkhb");
  if (spec.variant == HEXBIN_LOG_COUNTS) {
    text::put_i(f.out, "<text x=\"", add32(add32(f.left, f.plot_width), 18));
    text::put_i(f.out, "\" y=\"", sub32(f.top, 6));
    f.out.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" font-style=\"italic\" fill=\"");
    f.out.append(ink_on_page("#94a3b8")).append("\">log scale</text>");
  }
  return close_hexbin_page(std::move(f));
}

}  // namespace

// A variant number without a renderer of its own goes to the count renderer, whose default case
// draws it as plain cells.
std::string render_hexbin(const HexbinSpec& spec) {
  switch (spec.variant) {
    case HEXBIN_WEIGHTED: return render_hexbin_weighted(spec);
    case HEXBIN_NESTED: return render_hexbin_nested(spec);
    case HEXBIN_MARGINALS: return render_hexbin_marginals(spec);
    default: return render_count_variant(spec);
  }
}

namespace {

// Fills the spec from the parsed input, reports unequal lengths and missing points, then renders.
// The spec's text and number lists are non-owning views, so `all` has to live until the page is
// finished and the spec must not be kept beyond this call.
void build_hexbin_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  HexbinSpec spec;
  spec.title = all.title;
  spec.hover = parse_hover_slots(o);
  // Resolved ahead of the data checks because their wording and the lists they look at depend on
  // the variant.
  spec.variant = resolve_hexbin_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  if (o.x_label) spec.x_label = *o.x_label;
  if (o.y_label) spec.y_label = *o.y_label;
  if (o.colorscale) spec.colorscale = *o.colorscale;
  if (all.data.x) spec.x = *all.data.x;
  if (all.data.y) spec.y = *all.data.y;
  say_lengths_differ("hexbin", {{"x", spec.x.size()}, {"y", spec.y.size()}},
                     "the first " + std::to_string(std::min(spec.x.size(), spec.y.size())) + " points are binned");
  if (all.data.values) spec.values = *all.data.values;
  // Weights matter to the weighted variant alone. For 5 x, 4 y and 3 values the earlier text
  // speaks of the first 4 points and this one of the first 3.
  if (spec.variant == HEXBIN_WEIGHTED && !spec.values.empty())
    say_lengths_differ("hexbin", {{"x", spec.x.size()}, {"y", spec.y.size()}, {"values", spec.values.size()}},
                       "the first " + std::to_string(std::min({spec.x.size(), spec.y.size(), spec.values.size()})) +
                           " points are weighed into the cells");
  spec.gridlines = resolve_gridlines(o.gridlines);
  // The floor of 2 is applied while the number is still signed, so a negative request cannot
  // become a huge column count.
  spec.grid_size = static_cast<std::uint32_t>(std::max(o.bins.value_or(20), 2));
  spec.min_count = std::max(o.min_count.value_or(0), 0);
  spec.width = o.width.value_or(900);
  spec.height = o.height.value_or(520);
  // Points of which none has both x and y fill no cell: no chart rather
  // than a frame of saturated ticks (the call's own note says so).
  if (!any_present_pair(spec.x, spec.y)) {
    append_page(out, finish_chart_page(std::string(), o));
    return;
  }
  // A point missing its x or y (or, weighed, its weight) falls in no cell.
  if (spec.variant == HEXBIN_WEIGHTED && !spec.values.empty())
    name_missing("hexbin", "a point is weighed into the cell of its 'x' and 'y' by its value", {},
                 {spec.x, spec.y, spec.values}, std::min({spec.x.size(), spec.y.size(), spec.values.size()}));
  else
    name_missing("hexbin", "a point is binned by its 'x' and 'y'", {}, {spec.x, spec.y},
                 std::min(spec.x.size(), spec.y.size()));
  // Has to run before render_hexbin, since it may change the grid size and tooltips that the
  // renderers read from the spec.
  block_hex_cells(spec);
  std::string done = finish_chart_page(render_hexbin(spec), o);
  // An empty `out` takes over the finished page's buffer without a copy; otherwise the page goes
  // after what is already there.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Turns an exception from parsing or drawing into a report, with a null text when it is not a
// std::exception. The page is built in a local string first, so a failed drawing adds nothing to
// `out`.
void build_hexbin(std::string_view json, std::string& out) {
  try {
    build_hexbin_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("hexbin chart", e.what());
  } catch (...) {
    report_draw_failure("hexbin chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

// build_hexbin sits in an unnamed namespace and is visible only in this source file, so its
// registration has to stay here.
KORV_REGISTER_CALL(build_hexbin, ::korv::plot::build_hexbin)
KORV_THINNING(build_hexbin, ::korv::kBlockForm)
