// The `bar` command: reads the payload, picks the variant, gathers the
// renderer record and finishes the page.
#include <exception>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/bar/bar_catalog.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/bar/bar_thinning.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

namespace {

// T is deduced from the optional alone, which is what lets callers pass a bare {} as the fallback.
template <class T>
T take_or(std::optional<T>& v, T fallback) {
  return v ? std::move(*v) : std::move(fallback);
}

}  // namespace

// Nothing is written to `out` before the last step, so an exception from parsing, rendering or
// finishing leaves earlier content as it was.
static void build_bar_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;

  BarRenderInput in;
  // The record keeps the title as a view, so `all` has to outlive the rendering.
  in.title = all.title;
  in.variant = match_bar_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // Two copies, because the renderers pair `labels` with `values` but `category_labels` with
  // `series`. Without labels both stay empty.
  if (all.data.labels) {
    in.labels = *all.data.labels;
    in.category_labels = *all.data.labels;
  }
  in.values = take_or(all.data.values, {});
  in.color_groups = take_or(o.color_groups, {});
  in.hover = parse_hover_slots(o);
  in.palette = resolve_palette(o);
  in.offset_groups = take_or(o.offset_groups, {});
  in.widths = take_or(o.widths, {});
  in.super_categories = take_or(o.super_categories, {});
  in.unit_description = take_or(o.unit_description, {});
  in.x_label = take_or(o.x_label, {});
  in.y_label = take_or(o.y_label, {});
  in.sort_order = o.sort_order ? *o.sort_order : std::string("none");
  in.legend_position = o.legend_position ? *o.legend_position : std::string("none");
  in.series = bar_series_from_input(all.data, o, in.category_labels.size());
  // These fallbacks repeat the initialisers of BarRenderInput; a default changed only in the
  // struct has no effect on this command.
  in.units_per_icon = o.units_per_icon.value_or(1.0);
  in.bar_gap = o.bar_gap.value_or(0.2);
  in.bargroup_gap = o.bargroup_gap.value_or(0.1);
  in.width = o.width.value_or(900);
  in.height = o.height.value_or(480);
  in.color_hex = o.color_hex.value_or(0);
  in.icon_size = o.icon_size.value_or(24);
  in.max_icons_per_column = o.max_icons_per_column.value_or(10);
  in.corner_radius = o.corner_radius.value_or(0);
  in.orientation = o.is_horizontal() ? 'h' : 'v';
  in.gridlines = resolve_gridlines(o.gridlines);
  // The first option given wins, even when it is false: show_values=false with show_text=true
  // hides the values. With neither given, only the diverging variant shows them, so the variant
  // must be set before this line.
  in.show_values = o.show_values ? *o.show_values : o.show_text ? *o.show_text : in.variant == BAR_DIVERGING;
  in.theme_effect = static_cast<std::uint8_t>(theme_effect_id(o.theme ? std::string_view(*o.theme) : "none"));
  // Round the circle a bar and its name stand on one spoke: a missing value
  // has neither (on an axis its slot and name stay). Groups past the bars
  // colour none.
  if (in.variant == BAR_CIRCULAR || in.variant == BAR_CIRCULAR_GROUPED) {
    name_missing("bar", "a circular bar and its name stand on its value's spoke", in.labels, in.values);
    // Only whole label and value pairs count: 8 labels with 6 values make 6 bars, so a seventh
    // colour group is reported. Fewer groups than bars are not reported here.
    const std::size_t bars = std::min(in.labels.size(), in.values.size());
    if (in.variant == BAR_CIRCULAR_GROUPED && bars && in.color_groups.size() > bars)
      say_lengths_differ("bar", {{"bars", bars}, {"color_groups", in.color_groups.size()}},
                         "the groups past the bars are left out");
  }
  // A distribution draws one list of values a label, the pairs alone.
  if (in.variant == BAR_DISTRIBUTION && all.data.series)
    say_lengths_differ("bar", {{"labels", in.category_labels.size()}, {"series", all.data.series->size()}});

  // past the page's budget its lists are thinned, every number kept the whole's
  thin_bar_input(in);
  // Rendered into its own string because render_bar_variant clears its target first, which would
  // wipe whatever `out` already holds.
  std::string page;
  render_bar_variant(page, in);
  // The comparison relies on enum order: basic, horizontal, grouped and stacked (0 to 3) take the
  // unrotated finish. A variant inserted among them would shift that boundary.
  std::string done = in.variant <= BAR_STACKED ? finish_chart_page_unrotated(std::move(page), o)
                                              : finish_chart_page(std::move(page), o);
  // An empty `out` takes over the finished buffer without a copy; otherwise the page goes after
  // the existing content.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

namespace {

// Turns exceptions from the build into a reported draw failure instead of passing them on to the
// caller.
void build_bar(std::string_view json, std::string& out) {
  try {
    build_bar_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("bar chart", e.what());
  } catch (...) {
    // Something not derived from std::exception carries no message to pass on, hence the null.
    report_draw_failure("bar chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_bar, ::korv::plot::build_bar)
KORV_THINNING(build_bar, ::korv::kFoldForm | ::korv::kDecimateForm)
