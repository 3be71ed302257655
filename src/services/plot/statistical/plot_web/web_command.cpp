// The `plot_web` command and catalog entry: labelled points linked into
// webs by group, as a scatter plot or a radial web.
#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/plot_web/web_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 4> kScatter{"web", "connected", "default", "flow"};
constexpr std::array<SV, 4> kRadial{"solar", "stellar", "mandala", "spider"};
// Positions count here: build_plot_web_into takes index 1 as radial and anything else as scatter,
// so swapping the two entries would swap the renderers.
constexpr std::array<ChartVariant, 2> kVariants{{{"scatter", kScatter}, {"radial", kRadial}}};

std::span<const ChartVariant> variants_op() { return kVariants; }
// Names the same variant that build_plot_web_into falls back to when the request gives none; the
// two have to change together.
std::string_view default_scatter() { return "scatter"; }
const ChartFamily kWebFamily{"plot_web", &variants_op, &default_scatter};

void build_plot_web_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  const ChartData& d = all.data;
  // A missing variant is read as "scatter", and a name that matches no entry gives index 0, so
  // both end in the scatter renderer.
  const bool radial = match_variant(o.variant ? SV(*o.variant) : SV("scatter"), kVariants).value_or(0) == 1;
  WebChartInput in;
  in.title = all.title;
  if (d.x) in.x_values = *d.x;
  if (d.y) in.y_values = *d.y;
  // When both keys are sent, 'sizes' wins and 'size' is not read.
  if (d.sizes) in.sizes = *d.sizes;
  else if (d.size) in.sizes = *d.size;
  if (d.labels) in.labels = *d.labels;
  // Sizes are scaled between the smallest and the largest, so a negative one
  // still draws (as the smallest): it is only named.
  name_negatives("plot_web", "point sizes take values of 0 or more", std::span<const std::string>(in.labels),
                 std::span<const double>(in.sizes));
  // 'categories' wins over 'color_groups' even when its list is empty, and the message below names
  // whichever key was used.
  if (d.categories) in.groups = *d.categories;
  else if (o.color_groups) in.groups = *o.color_groups;
  say_first_drawn("plot_web",
                     {{"x", in.x_values.size()}, {"y", in.y_values.size()}, {"labels", in.labels.size()},
                      {d.categories ? "categories" : "color_groups", in.groups.size()}}, "points");
  say_past("plot_web", {"points", std::min(in.x_values.size(), in.y_values.size())}, {"sizes", in.sizes.size()},
           "the sizes past the points are left out");
  name_missing("plot_web", "a point takes its place from 'x' and 'y' and its size from 'sizes'", in.labels,
               {in.x_values, in.y_values, in.sizes}, std::min(in.x_values.size(), in.y_values.size()));
  // web::point_count takes the shortest of x, y, labels and groups, so an empty group list would
  // leave nothing to draw. One empty name per x puts all points in a single group. It is filled
  // after say_first_drawn, which thus sees the length as given.
  if (in.groups.empty()) in.groups.assign(in.x_values.size(), std::string());
  in.palette = resolve_palette(o);
  if (o.x_label) in.x_label = *o.x_label;
  if (o.y_label) in.y_label = *o.y_label;
  if (o.z_label) in.size_label = *o.z_label;
  in.min_r = o.min_size.value_or(6);
  in.max_r = o.max_size.value_or(38);
  in.width = o.width ? static_cast<std::uint32_t>(*o.width) : 1440u;
  in.height = o.height ? static_cast<std::uint32_t>(*o.height) : 580u;
  in.x_log = o.log_scale.value_or(false);
  // web::card_labels derives the page budget from this when it decides whether cards share their
  // fixed parts.
  in.request_bytes = json.size();
  std::string page;
  if (radial) render_web_radial(page, in);
  else render_web_scatter(page, in);
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Stops every exception here and reports it. The page is built in local strings and out is written
// in the last step, so a failure before that leaves out as the caller passed it.
void build_plot_web(std::string_view json, std::string& out) {
  try {
    build_plot_web_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("web chart", e.what());
  } catch (...) {
    report_draw_failure("web chart", nullptr);
  }
}

}  // namespace

// Runs during static initialisation; kWebFamily is defined above it in the same unit and so is
// ready first.
static reg::Registrar<ChartFamily> register_web_family(chart_families, kWebFamily);

}  // namespace korv::plot

KORV_REGISTER_CALL(build_plot_web, ::korv::plot::build_plot_web)
KORV_THINNING(build_plot_web, ::korv::kFoldForm | ::korv::kSampleForm)
