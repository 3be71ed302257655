// The `candlestick` command: reads the payload into the candlestick record,
// thins long series, draws the variant and finishes the page.
#include <span>
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/candlestick/candlestick_record.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {

void render_candlestick(std::string& out, const CandlestickSpec& spec) {
  switch (spec.variant) {
    case CANDLE_HOLLOW: render_candles_hollow(out, spec); break;
    case CANDLE_OHLC: render_candles_ohlc(out, spec); break;
    case CANDLE_HEIKIN: render_candles_heikin(out, spec); break;
    case CANDLE_OUTLINED: render_candles_outlined(out, spec); break;
    case CANDLE_LINE: render_candles_line(out, spec); break;
    case CANDLE_MOUNTAIN: render_candles_mountain(out, spec); break;
    case CANDLE_RANGE: render_candles_range(out, spec); break;
    case CANDLE_VOLUME: render_volume_candlesticks(out, spec); break;
    default: render_candles_basic(out, spec); break;
  }
}

namespace {

template <class T>
void take(std::vector<T>& dst, std::optional<std::vector<T>>& src) {
  if (src) dst = std::move(*src);
}

void build_candlestick_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  ChartData& d = all.data;
  CandlestickSpec spec;
  spec.title = all.title;
  take(spec.labels, d.labels);
  take(spec.open, d.open);
  take(spec.high, d.high);
  take(spec.low, d.low);
  take(spec.close, d.close);
  take(spec.volume, d.volume);
  name_negatives("candlestick", "volumes take values of 0 or more", std::span<const std::string>(spec.labels), std::span<const double>(spec.volume));
  spec.hover = parse_hover_slots(o);
  // A candle is one row of every price list and its label.
  say_first_drawn("candlestick",
                  {{"labels", spec.labels.size()}, {"open", spec.open.size()}, {"high", spec.high.size()},
                   {"low", spec.low.size()}, {"close", spec.close.size()}},
                  "candles");

  spec.variant = resolve_candlestick_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // Said before a point limit thins the lists: thinning clears a volume list
  // that misses rows.
  if (spec.variant == CANDLE_VOLUME && !spec.volume.empty()) {
    const std::size_t rows =
        std::min({spec.labels.size(), spec.open.size(), spec.high.size(), spec.low.size(), spec.close.size()});
    if (rows && spec.volume.size() != rows)
      say_lengths_differ("candlestick", {{"volume", spec.volume.size()}, {"candles", rows}},
                         spec.volume.size() < rows ? "the volume panel is not drawn"
                                                   : "the volumes past the candles are left out");
  }

  if (o.max_points && *o.max_points != 0) {
    // Only rows that every price list reaches make candles. The lists are cut
    // to that common length first, so that one plan thins all of them (and
    // the tooltips) by the same positions and no candle mixes two rows.
    const std::size_t n =
        std::min({spec.labels.size(), spec.open.size(), spec.high.size(), spec.low.size(), spec.close.size()});
    if (*o.max_points < n) {
      spec.labels.resize(n);
      spec.open.resize(n);
      spec.high.resize(n);
      spec.low.resize(n);
      spec.close.resize(n);
      // A volume list that misses rows draws no panel; thinned, it would be
      // long enough to pair with the wrong candles.
      if (spec.volume.size() < n) spec.volume.clear();
      else spec.volume.resize(n);
      DecimationPlan plan;
      plan.indices = lttb_indices(spec.close, static_cast<std::size_t>(*o.max_points));
      plan.source_len = n;
      spec.labels = decimate_labels(plan, std::move(spec.labels));
      spec.open = decimate_values(plan, std::move(spec.open));
      spec.high = decimate_values(plan, std::move(spec.high));
      spec.low = decimate_values(plan, std::move(spec.low));
      spec.close = decimate_values(plan, std::move(spec.close));
      spec.volume = decimate_values(plan, std::move(spec.volume));
      if (spec.hover.size() >= n) {
        spec.hover.resize(n);
        spec.hover = decimate_list(plan, std::move(spec.hover));
      }
    }
  }

  spec.palette = resolve_palette(o);
  if (o.x_label) spec.x_label = *o.x_label;
  if (o.y_label) spec.y_label = *o.y_label;
  if (o.sort_order) spec.sort_mode = *o.sort_order;
  spec.show_grid = resolve_gridlines(o.gridlines);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(1100), 0);
  spec.height = std::max(o.height.value_or(500), 0);

  std::string page;
  render_candlestick(page, spec);
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_candlestick(std::string_view json, std::string& out) {
  run_chart_command("candlestick", [&] { build_candlestick_into(json, out); });
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_candlestick, ::korv::plot::build_candlestick)
KORV_THINNING(build_candlestick, ::korv::kDecimateForm)
