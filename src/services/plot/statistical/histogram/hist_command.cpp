// The `histogram` command: reads the payload into the histogram record,
// routes it to one renderer and finishes the page.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_record.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// The bins setting as drawn: 0 the automatic count, 1 to 512 as asked. A
// count that cannot be drawn as asked is named, with the count drawn
// instead: past 512 the most a histogram draws, at or below 0 (no count at
// all) the automatic one.
std::uint64_t drawn_bins(std::int32_t asked, std::size_t present) {
  if (asked > 0 && static_cast<std::uint64_t>(asked) <= HISTOGRAM_MAX_BINS) return static_cast<std::uint64_t>(asked);
  const std::uint64_t drawn = asked > 0 ? HISTOGRAM_MAX_BINS : histogram_bin_count(0, present);
  std::string line = "korvanth: histogram: bins " + std::to_string(asked);
  if (asked > 0) line += " is more than the " + std::to_string(HISTOGRAM_MAX_BINS) + " a histogram draws; ";
  else line += " is not a count of bins; the automatic ";
  line += std::to_string(drawn) + " bins are drawn\n";
  diag::write_line(line);
  return asked == 0 ? 0 : drawn;  // 0 is the automatic count itself
}

// Infinite values have no bin; the line names how many were left out.
void say_infinite_values(std::span<const double> values, std::span<const double> overlay) {
  std::size_t infinite = 0;
  for (std::span<const double> list : {values, overlay})
    for (double v : list) infinite += std::isinf(v) ? 1 : 0;
  say_small_marks("histogram", infinite, values.size() + overlay.size(), "values",
                  "are infinite and left out of the bins; finite numbers are binned");
}

void build_histogram_into(std::string_view json, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  HistogramRender r;
  read_axis_head(r, all);
  if (all.data.values) r.values = *all.data.values;
  if (all.data.overlay) r.overlay_values = *all.data.overlay;
  if (o.bins) r.bins = drawn_bins(*o.bins, count_present(r.values));
  r.width = o.width.value_or(860);
  r.height = o.height.value_or(380);
  r.sort_order = o.sort_order.value_or("none");
  if (o.color_hex && *o.color_hex != 0) r.color = *o.color_hex;
  else if (!r.palette.empty()) r.color = r.palette.front();
  r.overlay_color = o.overlay_color_hex.value_or(0xf43f5e);
  if (o.color_groups) r.color_groups = *o.color_groups;
  say_past("histogram", {"values", r.values.size()}, {"color_groups", r.color_groups.size()},
           "the groups past the values are left out");
  if (o.series_names && o.series_names->size() >= 2)
    r.series_names.emplace((*o.series_names)[0], (*o.series_names)[1]);
  r.gap = o.gap.value_or(2);
  r.stroke_width = o.stroke_width.value_or(1.0);
  r.show_counts = o.show_counts.value_or(false);

  const auto matched = match_histogram_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  const bool horizontal = o.is_horizontal();
  std::uint8_t variant = matched.value_or(HIST_BASIC);
  if (horizontal && !matched) variant = HIST_HORIZONTAL;
  const bool deluxe =
      theme_effect_id(o.theme ? std::string_view(*o.theme) : std::string_view("none")) == ThemeEffect::Deluxe;

  // Values that are all missing draw no chart rather than an empty frame
  // (the call's own note says so).
  if (count_present(r.values) == 0 && count_present(r.overlay_values) == 0) {
    append_page(out, finish_chart_page(std::string(), o));
    return;
  }
  say_infinite_values(r.values, r.overlay_values);
  std::string page;
  bool drawn_sideways = false;
  if (deluxe && variant == HIST_STACKED && !horizontal) {
    // its groups keep the plain page's segments, cards and key
    page = render_histogram_stacked(r, true);
  } else if (deluxe) {
    page = render_histogram_deluxe(r);
  } else if (horizontal || variant == HIST_HORIZONTAL) {
    page = render_histogram_horizontal(r);
    drawn_sideways = true;
  } else if (variant == HIST_BASIC && !r.overlay_values.empty()) {
    page = render_histogram_overlay(r);
  } else {
    switch (variant) {
      case HIST_NORMALIZED: page = render_histogram_normalized(r); break;
      case HIST_CUMULATIVE: page = render_histogram_cumulative(r); break;
      case HIST_STACKED: page = render_histogram_stacked(r); break;
      case HIST_OVERLAY: page = render_histogram_overlay(r); break;
      case HIST_STEP: page = render_histogram_step(r); break;
      default: page = render_histogram_basic(r); break;
    }
  }
  // A page the horizontal renderer laid out sideways is not turned again.
  const bool sideways = variant <= HIST_HORIZONTAL || drawn_sideways;
  append_page(out, sideways ? finish_chart_page_unrotated(std::move(page), o) : finish_chart_page(std::move(page), o));
}

void build_histogram(std::string_view json, std::string& out) {
  run_chart_command("histogram", [&] { build_histogram_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_histogram, ::korv::plot::build_histogram)
KORV_THINNING(build_histogram, ::korv::kFoldForm)
