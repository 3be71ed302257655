/*
 * Groups values by category and draws one Gaussian density curve per group on a 3D page. The chart
 * builder forms the groups and hands them to the shared writer, which drops missing values, pools
 * surplus groups, computes the curves on one common grid and writes the page. That order matters:
 * pooling ranks groups by their present values, and the curves and labels must come from the same
 * pooled list.
 */
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/_3d/kde3d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/diag.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::stat3d {
namespace {

void build_kde3d_chart(std::string_view json, std::string& out) {
  guarded("kde 3D", [&] {
    All all = parse_chart_input(json);
    static const std::vector<double> none;
    const std::vector<double>& values = all.data.values ? *all.data.values : none;
    std::vector<ValueGroup> groups;
    // Without categories all values form one curve named "Series".
    if (all.data.categories && !all.data.categories->empty())
      groups = group_values_by_name("kde3d", "categories", *all.data.categories, values);
    else
      groups.push_back({"Series", values});
    write_density_chart(out, all, std::move(groups), 120, KIND_KDE, "kde3d");
  });
}

}  // namespace

std::vector<ValueGroup> group_values_by_name(std::string_view family, std::string_view names_key,
                                             std::span<const std::string> names, std::span<const double> values) {
  say_lengths_differ(family, {{names_key, names.size()}, {"values", values.size()}},
                     "the first " + std::to_string(std::min(names.size(), values.size())) +
                         " values are drawn, each in its group's curve");
  return group_values_by_name(names, values);
}

std::vector<ValueGroup> group_values_by_name(std::span<const std::string> names, std::span<const double> values) {
  std::vector<ValueGroup> groups;
  // The keys view the caller's strings, not the copies in groups, which move when that vector
  // grows.
  std::unordered_map<std::string_view, std::size_t> index;
  const std::size_t n = std::min(names.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The candidate position is the next free one and is stored only for a new name: for a, b, a
    // the third lookup finds position 0 again.
    auto [it, fresh] = index.try_emplace(names[i], groups.size());
    if (fresh) groups.push_back({names[i], {}});
    groups[it->second].values.push_back(values[i]);
  }
  return groups;
}

// Uses the sample deviation, with n - 1. For 1, 2, 3 the deviation is 1 and the result 1.06 *
// 3^-0.2, about 0.85. Equal values give 0, which callers must not divide by.
double density_bandwidth(std::span<const double> v) {
  const std::size_t n = v.size();
  if (n < 2) return 1.0;
  double sum = 0;
  for (double x : v) sum += x;
  const double m = sum / static_cast<double>(n);
  double ss = 0;
  for (double x : v) ss += (x - m) * (x - m);
  const double s = std::sqrt(ss / static_cast<double>(n - 1));
  return 1.06 * s * std::pow(static_cast<double>(n), -0.2);
}

// Evaluates every group on the same P positions, so the curves line up. Output is group after
// group, P points each, with the group's number as both y and c.
DensityPoints density_curves_3d(std::span<const ValueGroup> groups, std::size_t P) {
  DensityPoints out;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const ValueGroup& g : groups)
    for (double v : g.values)
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  // Nothing finite to span: a grid around 0, every curve flat.
  if (lo > hi) lo = hi = 0;
  // Values from 2 to 12 give a pad of 1.2 and a grid from 0.8 to 13.2. If all values are equal the
  // pad is 0.12, so the grid still has width.
  const double pad = std::max(hi - lo, 1.0) * 0.12;
  const double g0 = lo - pad, g1 = hi + pad;
  const double step = P > 1 ? (g1 - g0) / static_cast<double>(P - 1) : 0;
  const std::size_t total = groups.size() * P;
  out.x.reserve(total);
  out.y.reserve(total);
  out.z.reserve(total);
  out.c.reserve(total);
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const auto& vals = groups[gi].values;
    const double n = static_cast<double>(vals.size());
    const double h = density_bandwidth(vals);
    // The constant is 1 / sqrt(2 pi). An empty group divides by zero here, but it has no terms to
    // sum, so its curve stays 0.
    const double k = 0.3989422804014327 / (n * h);
    for (std::size_t g = 0; g < P; ++g) {
      const double x = g0 + static_cast<double>(g) * step;
      double dens = 0;
      // Equal values have a bandwidth of 0 and draw a flat curve instead of dividing by it. A NaN
      // bandwidth passes, and its terms are dropped below.
      if (!(h <= 0)) {
        for (double v : vals) {
          const double zz = (x - v) / h;
          const double z2 = zz * zz;
          // Terms four or more bandwidths away are left out.
          if (!(z2 < 16)) continue;  // also drops NaN terms
          dens += k * std::exp(-z2 / 2);
        }
      }
      out.x.push_back(x);
      out.y.push_back(static_cast<double>(gi));
      out.z.push_back(dens);
      out.c.push_back(static_cast<double>(gi));
    }
  }
  return out;
}

// Ranks groups by how many values they hold, so values that should not count must be removed
// before the call.
void pool_density_groups(std::vector<ValueGroup>& groups, std::string_view family) {
  const std::size_t keep = std::min(kMaxDensityGroups, draw_allowance()), n = groups.size();
  if (n <= keep) {
    note_thinned(n, n, "categories", kFoldForm);
    return;
  }
  std::vector<double> sizes(n);
  for (std::size_t i = 0; i < n; ++i) sizes[i] = static_cast<double>(groups[i].values.size());
  const FoldPlan plan = plan_fold(sizes, keep);
  ValueGroup pooled{other_label(plan.folded.size()), {}};
  pooled.values.reserve(static_cast<std::size_t>(plan.sum));
  // The folded values are copied before groups is moved from in the next step.
  for (const std::size_t i : plan.folded)
    pooled.values.insert(pooled.values.end(), groups[i].values.begin(), groups[i].values.end());
  groups = gather_kept(plan.kept, std::move(groups));
  groups.push_back(std::move(pooled));
  // A page's allowance thinned them, or the curves a scene holds: that is
  // the family's own bound, said on its own line.
  if (keep < kMaxDensityGroups) {
    note_thinned(plan.kept.size(), n, "categories", kFoldForm);
    return;
  }
  note_thinned(n, n, "categories", kFoldForm);
  diag::write_line("korvanth: " + std::string(family) + " draws " + std::to_string(plan.kept.size()) + " of " +
                     std::to_string(n) + " categories, the " + std::to_string(plan.kept.size()) +
                     " of most values, and one curve '" + groups.back().name + "' of all the others' " +
                     std::to_string(groups.back().values.size()) + " values (a scene holds " +
                     std::to_string(kMaxDensityGroups) + " curves)\n");
}

void write_density_chart(std::string& out, const All& all, std::vector<ValueGroup> groups, std::size_t P,
                         std::uint8_t kind, std::string_view family) {
  // With no value in any group, out is left untouched.
  const bool any = std::any_of(groups.begin(), groups.end(), [](const ValueGroup& g) { return !g.values.empty(); });
  if (!any) return;
  // The densities are those of the present values.
  for (ValueGroup& g : groups)
    if (any_missing(g.values)) g.values = present_values(g.values);
  // Runs before the curves and labels are made, so the pooled group gets both.
  pool_density_groups(groups, family);
  const DensityPoints pts = density_curves_3d(groups, P);
  std::vector<std::string> cl;
  cl.reserve(groups.size());
  // Labels follow group order, which is the number each point carries in c. The names are moved
  // out, so groups must not be used for them afterwards.
  for (ValueGroup& g : groups) cl.push_back(std::move(g.name));
  const Frame3D f = read_frame(all);
  Lists3D l;
  l.x = pts.x;
  l.y = pts.y;
  l.z = pts.z;
  l.c = pts.c;
  l.cl = cl;
  l.drawn = true;
  std::string page;
  write_3d_page(page, f, kind, l);
  deliver(std::move(page), all.options, out);
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_kde3d_chart, ::korv::plot::stat3d::build_kde3d_chart)
KORV_THINNING(build_kde3d_chart, ::korv::kFoldForm)
