// Dispatch of a bar chart to the renderer of its theme effect or variant.
#include <algorithm>
#include <span>

#include "services/plot/default/bar.hpp"
#include "services/plot/statistical/bar/bar_catalog.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/bar/distribution.hpp"
#include "services/plot/statistical/bar/group_stack_render.hpp"
#include "services/plot/statistical/bar/multicategory.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"

namespace korv::plot {
namespace {

std::string default_bar(const BarRenderInput& in, char orientation) {
  return render_default_bar(in.title, in.labels, in.values, in.width, in.height, in.hover, orientation,
                            in.color_groups, in.show_values, in.x_label, in.y_label, in.palette, in.color_hex,
                            in.gridlines, in.sort_order, in.legend_position);
}

std::string grouped_bar(const BarRenderInput& in, bool stacked) {
  GroupedBarSpec spec;
  spec.title = std::string(in.title);
  spec.x_label = in.x_label;
  spec.y_label = in.y_label;
  spec.sort_word = in.sort_order;
  spec.hover_slots = in.hover;
  spec.legend_position = in.legend_position;
  spec.labels = in.category_labels;
  spec.series = in.series;
  spec.palette = in.palette;
  spec.width = in.width;
  spec.height = in.height;
  spec.value_label_min = 16;
  spec.orientation = in.orientation;
  spec.gridlines = in.gridlines;
  spec.stacked = stacked;
  spec.show_values = in.show_values;
  return render_grouped_bar(spec);
}

// Whether the variant draws its series rather than the values beside the
// labels.
bool by_series(const BarRenderInput& in) noexcept {
  switch (in.variant) {
    case BAR_GROUPED:
    case BAR_STACKED:
    case BAR_RELATIVE:
    case BAR_GROUPED_STACKED:
    case BAR_MARIMEKKO:
    case BAR_POPULATION_PYRAMID:
    case BAR_DISTRIBUTION: return true;
    case BAR_MULTICATEGORY: return !in.series.empty();
    default: return false;
  }
}

// The styled bars of the deluxe and prism themes draw the values beside the
// labels; a variant of several series keeps its own drawing (which the
// theme then restyles), or its series would be lost.
bool styled_bars(const BarRenderInput& in) noexcept {
  const bool styled = in.theme_effect == static_cast<std::uint8_t>(ThemeEffect::Deluxe) ||
                      in.theme_effect == static_cast<std::uint8_t>(ThemeEffect::Prism);
  return styled && !(by_series(in) && std::min(in.labels.size(), in.values.size()) == 0);
}

// Whether the data the variant draws holds a value: the series for the
// variants of several series, else the values beside the labels.
bool holds_a_value(const BarRenderInput& in) {
  if (!styled_bars(in) && by_series(in)) {
    for (const BarSeries& s : in.series)
      if (count_present(s.values) != 0) return true;
    return false;
  }
  const std::size_t n = std::min(in.labels.size(), in.values.size());
  return count_present(std::span<const double>(in.values).first(n)) != 0;
}

}  // namespace

bool bar_styled(const BarRenderInput& in) noexcept { return styled_bars(in); }
bool bar_draws_series(const BarRenderInput& in) noexcept { return !styled_bars(in) && by_series(in); }

void render_bar_variant(std::string& out, const BarRenderInput& in) {
  out.clear();
  // Values that are all missing draw no chart rather than an empty frame.
  if (!holds_a_value(in)) return;
  if (styled_bars(in) && in.theme_effect == static_cast<std::uint8_t>(ThemeEffect::Deluxe)) {
    render_deluxe_bar(out, in, in.orientation);
    return;
  }
  if (styled_bars(in)) {
    render_prism_bar(out, in);
    return;
  }
  switch (in.variant) {
    case BAR_BASIC: out = default_bar(in, in.orientation); break;
    case BAR_HORIZONTAL: out = default_bar(in, 'h'); break;
    case BAR_GROUPED: out = grouped_bar(in, false); break;
    case BAR_STACKED: out = grouped_bar(in, true); break;
    case BAR_RELATIVE: render_relative_bar(out, in); break;
    case BAR_GROUPED_STACKED: render_grouped_stacked_bar(out, in); break;
    case BAR_MARIMEKKO: render_marimekko_bar(out, in); break;
    case BAR_PICTOGRAM: render_pictogram_bar(out, in); break;
    case BAR_MULTICATEGORY: render_multicategory_bar(out, in); break;
    case BAR_CIRCULAR: render_circular_bar(out, in, in.show_values, in.gridlines, false); break;
    case BAR_CIRCULAR_GROUPED: render_circular_bar(out, in, in.show_values, in.gridlines, true); break;
    case BAR_POPULATION_PYRAMID: render_population_pyramid(out, in); break;
    case BAR_DIVERGING: render_diverging_bar(out, in); break;
    case BAR_DISTRIBUTION: render_distribution_bar(out, in); break;
    default: out = default_bar(in, in.orientation); break;
  }
}

}  // namespace korv::plot
