// The 3D bar chart: the bar family's data and variant words laid out as
// boxes and handed to the 3D page as bar blocks.
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/edits/orient_colorbar.hpp"
#include "services/plot/statistical/_3d/bar3d/bar3d_blocks.hpp"
#include "services/plot/statistical/_3d/page_args.hpp"
#include "services/plot/statistical/bar/bar_catalog.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

// Lays out the boxes before anything else, because both the block script and the page's point
// lists are taken from them. The point lists and the script stay alive as locals until the page
// has been built.
void build_bar3d_chart(std::string_view json, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  // An empty list that outlives the call, so the label fallback below has something lasting to
  // refer to.
  static const std::vector<std::string> no_labels;
  const std::string_view scene = o.scene ? std::string_view(*o.scene) : std::string_view("default");

  Bar3dLayoutInput in;
  in.variant = match_bar_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  const std::size_t z_count = all.data.z ? all.data.z->size() : 0;
  // Labels set the category count, then z; with values alone it is 0, and the basic layouts go by
  // the length of the value list.
  in.categories = all.data.labels ? all.data.labels->size() : z_count;
  if (all.data.values) in.values = *all.data.values;
  else if (all.data.z) in.values = *all.data.z;
  // Needs the category count, so it has to follow the line that sets it.
  in.series = bar_series_from_input(all.data, o, in.categories);
  if (all.data.labels && !in.values.empty() && in.series.empty())
    say_first_drawn("bar_3d", {{"labels", all.data.labels->size()}, {all.data.values ? "values" : "z", in.values.size()}},
                    "bars");
  if (o.offset_groups) in.offset_groups = *o.offset_groups;
  if (o.widths) in.widths = *o.widths;
  if (o.super_categories) in.super_categories = *o.super_categories;
  in.units_per_icon = o.units_per_icon.value_or(1.0);
  in.max_icons_per_column = o.max_icons_per_column.value_or(10);
  const std::vector<BarBlock> blocks = bar3d_blocks(in);

  std::string script;
  append_bar_block_script(script, blocks);
  std::vector<double> x, y, z;
  x.reserve(blocks.size() + 1);
  y.reserve(blocks.size() + 1);
  z.reserve(blocks.size() + 1);
  // Each box is represented by the centre of its top: a box at x 2, y 0 with top 5 gives the point
  // (2, 0, 5).
  for (const BarBlock& b : blocks) {
    x.push_back(b.x);
    y.push_back(b.y);
    z.push_back(b.z1);
  }
  // With no boxes the page still needs one point: an invisible one at the origin.
  if (blocks.empty()) x = y = z = {0.0};

  html::Page3D pg;
  pg.mode = html::Page3dMode::bar;
  pg.title = all.title;
  pg.x = x;
  pg.y = y;
  pg.z = z;
  pg.point_labels = o.color_labels ? *o.color_labels : no_labels;
  page_defaults_3d(pg, o);
  // Must follow page_defaults_3d, which may already have set a background; the dark one is only
  // for the default scene with none chosen.
  if (!pg.background && scene == "default") pg.background = "#090d18";
  pg.style = scene;
  pg.extra_script = script;
  pg.drawn = true;  // the boxes' places and tops, laid out by the chart
  std::string page;
  html::build_3d_page(page, pg);
  page = finish_page_basic(std::move(page), o);
  // The terrain scene gets a colour bar on the right when the options name no position. It is put
  // into the finished page, so this step comes after finish_page_basic.
  if (scene == "terrain" && !o.colorbar_position) page = methods::inject_colorbar(std::move(page), "right");
  append_page(out, std::move(page));
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_bar3d_chart, ::korv::plot::build_bar3d_chart)
KORV_THINNING(build_bar3d_chart, ::korv::kLeadingCut)
