#include "services/plot/statistical/kde/kde_command.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_map>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

DensitySpec density_spec_from_input(const All& all) {
  const ChartData& data = all.data;
  const ChartOptions& o = all.options;
  DensitySpec s;
  s.title = all.title;
  const std::vector<double> none;
  const std::vector<double>& samples = data.x ? *data.x : data.values ? *data.values : none;
  if (data.y) s.y_values = *data.y;
  s.variant = match_kde_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  // The density maps pair x with y (and a category); the others read x and categories.
  const bool paired = s.variant == KDE_CONTOUR || s.variant == KDE_LEVELS;
  const std::size_t ny = paired && data.y ? data.y->size() : 0;
  const std::size_t nc = data.categories ? data.categories->size() : 0;
  const std::size_t points = std::min({samples.size(), ny ? ny : samples.size(), nc ? nc : samples.size()});
  say_lengths_differ("kde", {{data.x ? "x" : "values", samples.size()}, {"y", ny}, {"categories", nc}},
                     "the first " + std::to_string(points) + " points are drawn");
  if (!data.categories) {
    s.series.push_back({"Series", samples});
  } else {
    const auto& cats = *data.categories;
    // y goes with its points however long it is, so no layer pairs one
    // category's x with another's y.
    const std::size_t n = ny ? std::min({cats.size(), samples.size(), ny}) : std::min(cats.size(), samples.size());
    const bool with_y = data.y && (ny || data.y->size() == samples.size());
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) {
      auto [it, fresh] = index.try_emplace(cats[i], s.series.size());
      if (fresh) {
        s.series.push_back({cats[i], {}});
        if (with_y) s.y_series.emplace_back();
      }
      s.series[it->second].values.push_back(samples[i]);
      if (with_y) s.y_series[it->second].push_back((*data.y)[i]);
    }
  }
  s.hover = parse_hover_slots(o);
  s.x_label = o.x_label.value_or("");
  s.y_label = o.y_label ? *o.y_label : s.variant <= KDE_CUMULATIVE || s.variant == KDE_GRADIENT ? "Density" : "";
  s.palette = resolve_palette(o);
  s.bandwidth = o.bandwidth.value_or(0.0);
  s.filled = o.filled.value_or(true);
  // The option reads as a percentage (the reader turns 0.3 into 30), clamped
  // to 0..100 and kept as the renderers' 0..255 alpha.
  s.fill_opacity = o.fill_opacity
                       ? static_cast<std::uint8_t>(std::lround(std::clamp(*o.fill_opacity, 0, 100) * 255 / 100.0))
                       : 50;
  s.gridlines = resolve_gridlines(o.gridlines);
  s.bins = o.bins.value_or(0);
  s.width = o.width.value_or(900);
  s.height = o.height.value_or(420);
  s.sort_order = o.sort_order.value_or("none");
  s.n_points = 80;
  if (s.variant == KDE_GRADIENT && data.series && !data.series->empty()) {
    // The gradient areas also take their series as lists of values, one
    // density each.
    s.series.clear();
    s.y_series.clear();
    for (std::size_t i = 0; i < data.series->size(); ++i)
      s.series.push_back({"Series " + std::to_string(i + 1), (*data.series)[i]});
  }
  return s;
}

namespace {

// The gradient areas' grid: the payload's `n_points` (a count; a grid of at
// least 60 points is drawn anyway), at most kMostGradientPoints so that a
// small request cannot ask for a page of gigabytes.
constexpr std::uint64_t kMostGradientPoints = 4096;

void read_gradient_points(std::string_view json, DensitySpec& spec) {
  json::Value v;
  if (!json::try_parse(json, v) || !v.is_object()) return;
  const json::Value* n = v.find("n_points");
  if (!n || !n->is_integer() || (n->kind() == json::Kind::I64 && n->as_i64() < 0)) return;
  const std::uint64_t count = n->kind() == json::Kind::U64 ? n->as_u64() : static_cast<std::uint64_t>(n->as_i64());
  spec.n_points = std::min(count, kMostGradientPoints);
  if (count > kMostGradientPoints)
    diag::write_line("korvanth: density chart draws " + std::to_string(kMostGradientPoints) + " of its " +
                     std::to_string(count) + " grid points\n");
}

}  // namespace

void build_kde_chart(std::string_view json, std::string& out) {
  try {
    const All all = parse_chart_input(json);
    DensitySpec spec = density_spec_from_input(all);
    spec.request_bytes = json.size();
    if (spec.variant == KDE_GRADIENT) read_gradient_points(json, spec);
    pool_density_series(spec);
    std::string page;
    render_kde(page, spec);
    std::string done = finish_chart_page(std::move(page), all.options);
    if (out.empty()) out = std::move(done);
    else out.append(done);
  } catch (const std::exception& e) {
    report_draw_failure("density chart", e.what());
  } catch (...) {
    report_draw_failure("density chart", nullptr);
  }
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_kde_chart, ::korv::plot::build_kde_chart)
KORV_THINNING(build_kde_chart, ::korv::kFoldForm | ::korv::kSampleForm)
