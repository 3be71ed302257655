// Points clustered on (x, y, z) with the exact DBSCAN and drawn on the 3D
// scatter page, one colour and legend row per cluster.
#include "services/plot/default/dbscan3d_chart.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diag.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/registry/call_registry.hpp"
#include "services/plot/settings/color_bindings.hpp"
#include "services/ml/cluster/dbscan.hpp"
#include "services/plot/statistical/_3d/page_args.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// (v - min) / max(max - min, 1e-12) over the values that are numbers; NaN stays NaN.
void min_max_scale(std::vector<double>& v) {
  // Starting from the infinities lets the first number set both bounds. A NaN fails both
  // comparisons, so it never becomes one.
  double lo = INFINITY, hi = -INFINITY;
  for (double d : v) {
    if (d < lo) lo = d;
    if (d > hi) hi = d;
  }
  // The bounds are still crossed only when the list is empty or all NaN, and it is then left as it
  // was.
  if (lo > hi) return;
  // The floor avoids 0/0 for a constant column, whose values all become 0. Otherwise 2, 4, 6
  // become 0, 0.5, 1.
  const double span = std::max(hi - lo, 1e-12);
  for (double& d : v) d = (d - lo) / span;
}

std::vector<double> first_n(const std::optional<std::vector<double>>& v, std::size_t n) {
  // An absent list gives an empty one. The min below keeps the end iterator inside a list shorter
  // than n.
  if (!v) return {};
  return std::vector<double>(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(std::min(n, v->size())));
}

}  // namespace

void dbscan3d_groups(const std::vector<std::int32_t>& labels, std::uint64_t clusters, std::vector<double>& colour,
                     std::vector<std::string>& names) {
  colour.assign(labels.size(), 0.0);
  bool noise = false;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::int32_t l = labels[i];
    // The sign is tested before the cast, since a negative label would turn into a huge unsigned
    // number. Noise takes the value just after the last cluster: labels 0, 1, -1 with 2 clusters
    // give colours 0, 1, 2.
    if (l < 0 || static_cast<std::uint64_t>(l) >= clusters) {
      noise = true;
      colour[i] = static_cast<double>(clusters);
    } else {
      colour[i] = static_cast<double>(l);
    }
  }
  names.clear();
  names.reserve(clusters + 1);
  for (std::uint64_t c = 0; c < clusters; ++c) names.push_back("Cluster " + std::to_string(c + 1));
  // Added last so that its position equals the noise colour value, and only when some point needs
  // the row.
  if (noise) names.emplace_back("Noise");
}

bool dbscan_eps_usable(std::string_view chart, double eps, std::string_view instead) {
  const std::string e = ml::range_error("eps", eps, ml::kFiniteAboveZero);
  if (e.empty()) return true;
  std::string line = "korvanth: ";
  line += chart;
  line += ": ";
  line += e;
  line += "; ";
  line += instead;
  diag::write_line(line);
  return false;
}

void build_dbscan_chart_3d(std::string_view json, std::string& out) {
  const All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  const double eps = o.eps.value_or(0.5);
  const std::uint64_t min_samples = o.min_samples.value_or(5);
  const auto len = [](const std::optional<std::vector<double>>& v) { return v ? v->size() : std::size_t{0}; };
  // An absent coordinate list counts as length 0, so n is 0, the clustering is skipped and the
  // page gets no points.
  const std::size_t n = std::min({len(all.data.x), len(all.data.y), len(all.data.z)});
  std::vector<double> x = first_n(all.data.x, n), y = first_n(all.data.y, n), z = first_n(all.data.z, n);
  // Scaling comes before the fit, so eps is then a distance in scaled units, and the page plots
  // the scaled coordinates too.
  if (o.normalize.value_or(false) && n > 0) {
    min_max_scale(x);
    min_max_scale(y);
    min_max_scale(z);
  }

  std::vector<double> colour;
  std::vector<std::string> names;
  if (n > 0) {
    // The returned bool is not used: the call is made for its message, and the fit below runs with
    // eps either way.
    dbscan_eps_usable("dbscan3d chart", as_written(o, ChartOptionId::eps, eps), "every point is drawn as noise");
    std::vector<std::vector<double>> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows[i] = {x[i], y[i], z[i]};
    const ml::DbscanResult r = ml::dbscan_fit(rows, eps, min_samples);
    std::vector<std::int32_t> labels = r.labels;
    labels.resize(n, -1);  // an empty result leaves every point noise
    dbscan3d_groups(labels, r.n_clusters, colour, names);
  }

  html::Page3D pg;
  pg.mode = html::Page3dMode::scatter;
  pg.title = all.title;
  pg.x = x;
  pg.y = y;
  pg.z = z;
  pg.color_values = colour;
  pg.point_labels = names;
  page_defaults_3d(pg, o);
  pg.style = bar3d_style_of(o.scene ? std::string_view(*o.scene) : std::string_view("studio"));
  std::string page;
  html::build_3d_page(page, pg);
  // The legend names the clusters; the page hides it unless told.
  if (!page.empty()) page = settings::inject_3d_config(std::move(page), "{\"legend\":true}");
  append_page(out, finish_page_basic(std::move(page), o));
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_dbscan_chart_3d, ::korv::plot::build_dbscan_chart_3d)
