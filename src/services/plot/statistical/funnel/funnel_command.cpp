// The `funnel` command: reads the payload into the funnel record, draws the
// variant and finishes the page.
#include <span>
#include <algorithm>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// Parses the payload into `all`, reports missing stages and leaves out negative ones, moves the
// data into the record `f`, settles the options, then folds, renders and appends the page. Checks
// on the raw data come first because the moves empty `all.data`.
void build_funnel_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  // A reference into `all`: only the title and data are moved out below, so the options stay
  // readable up to the finishing call.
  const ChartOptions& o = all.options;
  FunnelRender f;
  f.title = std::move(all.title);
  // Stages without a value are left out, and said, before negative ones
  // join them.
  constexpr std::string_view kStageRule = "a stage's width is its value";
  // The span stops at the shorter list, so each value checked has a label: 5 labels with 3 values
  // check 3, and 3 labels with 5 values also check 3.
  if (all.data.values && all.data.labels)
    name_missing("funnel", kStageRule, *all.data.labels,
                 std::span<const double>(*all.data.values).first(std::min(all.data.labels->size(), all.data.values->size())));
  if (all.data.series)
    for (std::size_t i = 0; i < all.data.series->size(); ++i) {
      // a compared funnel names its stages per series
      const auto& cats = all.data.category_series;
      // A series past the end of `category_series` falls back to the shared labels, and to no
      // names when there are none.
      const std::span<const std::string> names = cats && i < cats->size() ? std::span<const std::string>((*cats)[i])
                                                 : all.data.labels ? std::span<const std::string>(*all.data.labels)
                                                                   : std::span<const std::string>{};
      name_missing("funnel", kStageRule, names, (*all.data.series)[i]);
    }
  // A negative stage has no width to draw: it is left out like a missing one.
  leave_out_negatives("funnel", "stage sizes take values of 0 or more", all.data.labels, all.data.values);
  // Moved before the series loop, which reads the stage names from `f.labels`.
  if (all.data.labels) f.labels = std::move(*all.data.labels);
  if (all.data.values) f.values = std::move(*all.data.values);
  if (all.data.series) {
    const std::vector<std::string> names = o.series_names.value_or(std::vector<std::string>{});
    f.series.reserve(all.data.series->size());
    for (std::size_t i = 0; i < all.data.series->size(); ++i) {
      FunnelSeries s;
      // Series without a given name are numbered from 1: names {"A"} for three series give A, S2,
      // S3.
      s.name = i < names.size() ? names[i] : "S" + std::to_string(i + 1);
      s.values = std::move((*all.data.series)[i]);
      leave_out_negatives("funnel", "stage sizes take values of 0 or more", std::span<const std::string>(f.labels), std::span<double>(s.values));
      f.series.push_back(std::move(s));
    }
  }
  if (all.data.category_series) f.category_series = std::move(*all.data.category_series);
  say_past("funnel", {"series", f.series.size()}, {"category_series", f.category_series.size()},
           "the stage names past the series name none");
  if (o.text_info) f.text_info = *o.text_info;
  f.hover = parse_hover_slots(o);
  f.variant = resolve_funnel_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // Needs the series and their stage names in place: basic with two series and no
  // `category_series` is drawn grouped. `f.variant` keeps the requested value, and `render_funnel`
  // works out the drawn one again.
  if (const std::uint8_t drawn = funnel_drawn_as(f); drawn != f.variant) note_variant_drawn(funnel_variants(), drawn);
  f.palette = resolve_palette(o);
  if (o.sort_order) f.sort_order = *o.sort_order;
  // A negative size is no valid SVG; it draws like 0.
  f.width = std::max(o.width.value_or(800), 0);
  f.height = std::max(o.height.value_or(480), 0);
  f.show_text = o.show_text.value_or(true);

  // Runs once the record is filled, since it rewrites series and tooltips together, and before the
  // renderer, which only reads them.
  fold_funnel_series(f);
  // Built apart from `out`, which this function touches only after rendering and finishing are
  // done.
  std::string page;
  render_funnel(page, f);
  append_page(out, finish_chart_page(std::move(page), o));
}

void build_funnel(std::string_view json, std::string& out) {
  run_chart_command("funnel", [&] { build_funnel_into(json, out); });
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_funnel, ::korv::plot::build_funnel)
KORV_THINNING(build_funnel, ::korv::kFoldForm)
