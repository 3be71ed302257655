// Radar 3D: one polygon per series, stacked in layers, with a ring-gap slider.
#include <algorithm>
#include <cmath>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::stat3d {
namespace {

// Runs at once in the page and needs its names cid, W and R, plus the RG declared just before it.
// It puts the chart element in a flex column with a slider row below it. The slider counts 0 to
// 200 and RG is that count / 200, so an RG of 0.25 starts the handle at 50, and moving it to 120
// sets RG to 0.60 and calls R to redraw. When the element is absent it returns early and RG keeps
// its starting value.
constexpr std::string_view kRingGapControl =
    "(function(){var wrap=document.getElementById(cid);if(!wrap)return;"
    "var outer=document.createElement('div');"
    "outer.style.cssText='display:flex;flex-direction:column;align-items:center;gap:10px;max-width:100%';"
    "wrap.parentNode.insertBefore(outer,wrap);outer.appendChild(wrap);"
    "var row=document.createElement('div');"
    "row.style.cssText='width:'+W+'px;max-width:100%;box-sizing:border-box;display:flex;align-items:center;"
    "gap:10px;font:11px -apple-system,BlinkMacSystemFont,\"Segoe UI\",Roboto,sans-serif;color:#cbd5e1;"
    "background:rgba(15,23,42,.6);padding:7px 12px;border-radius:9px';"
    "var lab=document.createElement('span');lab.textContent='ring gap';"
    "lab.style.cssText='white-space:nowrap;opacity:.75';"
    "var sl=document.createElement('input');sl.type='range';sl.min='0';sl.max='200';sl.step='1';"
    "sl.value=String(Math.round(RG*200));sl.style.cssText='flex:1;cursor:pointer';"
    "var val=document.createElement('span');val.textContent=RG.toFixed(2);"
    "val.style.cssText='width:32px;text-align:right;font-weight:700;color:#f1f5f9';"
    "sl.addEventListener('input',function(){RG=parseInt(sl.value,10)/200;val.textContent=RG.toFixed(2);R();});"
    "row.appendChild(lab);row.appendChild(sl);row.appendChild(val);outer.appendChild(row);})();";

void build_radar3d_chart(std::string_view json, std::string& out) {
  guarded("radar 3D", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    // Without axes there is no angle to place a value at, so the builder stops before anything is
    // delivered to `out`.
    if (!d.axes || d.axes->empty()) return;
    static const std::vector<std::vector<double>> no_series;
    const auto& series = d.series ? *d.series : no_series;
    std::vector<std::string> names;
    // Series and names are later cut to the shorter of the two lists, so absent names become one
    // blank per series; an empty list would leave no series to draw.
    if (all.options.series_names) names = *all.options.series_names;
    else names.assign(series.size(), std::string());
    // Past the page's allowance the series of greatest total are drawn and
    // the rest folded into one "Other" series of their sums, each polygon
    // on its own scale.
    std::vector<std::vector<double>> folded;
    // Has to come before the points and the page are made: it may rewrite `names`, and `drawn` may
    // then view `folded`, which is declared outside the call so that it lives as long as the span.
    const std::span<const std::vector<double>> drawn = fold_radar_series(series, names, folded);
    Points3D p = radar_points(drawn, names, d.axes->size());
    const std::string script = radar_script(all.options.ring_gap.value_or(1.0));
    const Frame3D f = read_frame(all);
    std::string page;
    write_3d_page(page, f, KIND_RADAR, {p.x, p.y, p.z, p.c, names, script, true});
    // Searches the finished page for its body tag, so it comes after write_3d_page and before the
    // page is moved away.
    mark_radar_height(page, f.height);
    deliver(std::move(page), all.options, out);
  });
}

}  // namespace

// The result views either `series` or `folded`, so both must outlive it. Rows are appended to
// `folded`, which the caller passes in empty so that row s and names[s] keep describing the same
// series.
std::span<const std::vector<double>> fold_radar_series(std::span<const std::vector<double>> series,
                                                       std::vector<std::string>& names,
                                                       std::vector<std::vector<double>>& folded) {
  // Only series that have a name take part. The early return hands back `series` uncut even when
  // names are fewer, and radar_points applies the same minimum again.
  const std::size_t m = std::min(series.size(), names.size()), keep = draw_allowance();
  if (m <= keep) {
    note_thinned(m, m, "series", kFoldForm);
    return series;
  }
  std::vector<double> totals(m);
  // The totals rank the series by their present values; the values of each series stay unscaled
  // here, since radar_points divides by the row's maximum later.
  for (std::size_t s = 0; s < m; ++s) totals[s] = present_sum(series[s]);
  const FoldPlan plan = plan_fold(totals, keep);
  std::vector<CompensatedSum> sums;
  for (const std::size_t s : plan.folded) {
    // Rows may differ in length, so the sums grow to the longest folded row and are added position
    // by position: {1, 2} and {3, 4, 5} give {4, 6, 5}. A missing value is skipped and leaves its
    // axis sum as it was.
    if (sums.size() < series[s].size()) sums.resize(series[s].size());
    for (std::size_t j = 0; j < series[s].size(); ++j)
      if (is_present(series[s][j])) sums[j] += series[s][j];
  }
  std::vector<std::string> kept_names;
  for (const std::size_t s : plan.kept) {
    folded.push_back(series[s]);
    // The names are moved out one by one, which is harmless because the whole list is replaced
    // below.
    kept_names.push_back(std::move(names[s]));
  }
  // The summed row goes last, and its label is likewise pushed last, so both sit at the same
  // index.
  folded.emplace_back();
  for (const CompensatedSum& c : sums) folded.back().push_back(c.value());
  kept_names.push_back(other_label(plan.folded.size()));
  names = std::move(kept_names);
  // Counts the kept series alone; the "Other" row is not one of them.
  note_thinned(plan.kept.size(), m, "series", kFoldForm);
  return folded;
}

// Also fine with A = 0: k is then 0 and the division by A is not reached.
Points3D radar_points(std::span<const std::vector<double>> series, std::span<const std::string> names,
                      std::size_t A) {
  Points3D p;
  const std::size_t m = std::min(series.size(), names.size());
  for (std::size_t s = 0; s < m; ++s) {
    const auto& row = series[s];
    double M = 0.0;
    for (double v : row)
      if (is_present(v)) M = std::max(M, v);
    // The floor stops a row of zeros from dividing by zero; its vertices then all fall on the
    // centre.
    const double D = std::max(M, 1e-9);
    // Values past the last axis are dropped, and a short row simply has no vertices on its
    // remaining axes.
    const std::size_t k = std::min(row.size(), A);
    for (std::size_t j = 0; j < k; ++j) {
      if (is_missing(row[j])) continue;  // no vertex: the outline joins its neighbours
      // Axis j sits at j / A of a full turn. With 4 axes and a row maximum of 10, a value of 5 on
      // axis 1 has angle pi/2 and radius 0.5, so it lands at about x = 0, z = 0.5.
      const double a = static_cast<double>(j) * 6.283185307179586 / static_cast<double>(A);
      const double r = row[j] / D;
      p.x.push_back(std::cos(a) * r);
      p.y.push_back(static_cast<double>(s));
      p.z.push_back(std::sin(a) * r);
      p.c.push_back(static_cast<double>(s));
    }
  }
  return p;
}

// NaN is replaced first because it passes through std::max and std::min unchanged in this argument
// order. Other values are clamped to 0..1, so 1.7 is written as 1.0000.
std::string radar_script(double g) {
  if (std::isnan(g)) g = 1.0;
  g = std::min(std::max(g, 0.0), 1.0);
  std::string s = "var RG=";
  text::append_fixed(s, g, 4);
  // The declaration has to end before the control follows, as that script reads RG the moment it
  // runs.
  s += ';';
  s += kRingGapControl;
  return s;
}

// The marker carries the height plus 60, so 560 gives 620. The sum is made in 64 bits, so a height
// near the 32-bit limit does not overflow. A page without the tag is left unchanged.
void mark_radar_height(std::string& page, std::int32_t height) {
  const std::size_t at = page.find("<body>");
  if (at == std::string::npos) return;
  std::string mark = "<body><div height=\"";
  text::append_int(mark, static_cast<std::int64_t>(height) + 60);
  mark += "\" style=\"display:none\"></div>";
  // Replaces the 6 characters of the tag with text that begins with the same tag, so the tag
  // itself survives.
  page.replace(at, 6, mark);
}

}  // namespace korv::plot::stat3d

// The thinning form declared with this call is the one fold_radar_series reports, so the two have
// to change together.
KORV_REGISTER_CALL(build_radar3d_chart, ::korv::plot::stat3d::build_radar3d_chart)
KORV_THINNING(build_radar3d_chart, ::korv::kFoldForm)
