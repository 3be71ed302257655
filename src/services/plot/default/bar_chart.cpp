// The default bar and horizontal-bar charts: registry handlers over the
// default bar renderer.
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/bar.hpp"
#include "services/plot/default/bar_chart.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// Both charts share this path. hbar forces horizontal bars and also changes the defaults: height
// 500 instead of 480, and value texts shown. A bar chart turned horizontal by its options keeps
// the bar defaults and the unrotated finish.
void build(std::string_view json, std::string& out, bool hbar) {
  const All all = parse_chart_input(json);
  const ChartOptions& opt = all.options;
  // Stand in for absent lists. Being static lvalues, they let the conditionals below pick a list
  // without copying it; an empty list makes the renderer return an empty page.
  static const std::vector<std::string> no_texts;
  static const std::vector<double> no_values;
  // The || binds tighter than the ?:, so either condition gives 'h'.
  const char orientation = hbar || opt.is_horizontal() ? 'h' : 'v';
  const std::vector<HoverSlot> hover = parse_hover_slots(opt);
  const std::vector<std::uint32_t> palette = resolve_palette(opt);
  std::string page = render_default_bar(
      all.title, all.data.labels ? *all.data.labels : no_texts, all.data.values ? *all.data.values : no_values,
      opt.width.value_or(900), opt.height.value_or(hbar ? 500 : 480), hover, orientation,
      opt.color_groups ? *opt.color_groups : no_texts, opt.show_text.value_or(hbar), opt.x_label.value_or(""),
      opt.y_label.value_or(""), palette, opt.color_hex.value_or(0), resolve_gridlines(opt.gridlines),
      opt.sort_order.value_or("none"), opt.legend_position.value_or("none"));
  std::string done = hbar ? finish_chart_page(std::move(page), opt) : finish_chart_page_unrotated(std::move(page), opt);
  // Text already in out is kept and the page goes after it; an empty out takes the page by move.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

}  // namespace

void build_bar_chart(std::string_view json, std::string& out) { build(json, out, false); }
void build_hbar(std::string_view json, std::string& out) { build(json, out, true); }

}  // namespace korv::plot

KORV_REGISTER_CALL(build_bar_chart, ::korv::plot::build_bar_chart)
KORV_REGISTER_CALL(build_hbar, ::korv::plot::build_hbar)
