// Candlestick and stacked-bar 3D charts: boxes per category.
#include <algorithm>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::plot::stat3d {
namespace {

const std::vector<double>& nums(const std::optional<std::vector<double>>& v) {
  static const std::vector<double> none;
  return v ? *v : none;
}
std::string given_or(const std::optional<std::string>& v, std::string_view fallback) {
  return v && !v->empty() ? *v : std::string(fallback);
}

void build_candlestick3d_chart(std::string_view json, std::string& out) {
  guarded("candlestick 3D", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    const ChartOptions& o = all.options;
    static const std::vector<std::string> none;
    const auto& labels = d.labels ? *d.labels : none;
    say_first_drawn("candlestick3d",
                    {{"labels", labels.size()}, {"open", nums(d.open).size()}, {"high", nums(d.high).size()},
                     {"low", nums(d.low).size()}, {"close", nums(d.close).size()}},
                    "candles");
    const Points3D p = candle_points(labels, nums(d.open), nums(d.high), nums(d.low), nums(d.close));
    Frame3D f = read_frame(all);
    f.x_label = given_or(o.x_label, "Price");
    f.y_label = given_or(o.y_label, "Bar");
    std::string page;
    write_3d_page(page, f, KIND_CANDLESTICK, {p.x, p.y, p.z, {}, labels, {}});
    deliver(std::move(page), o, out);
  });
}

void build_stacked_bar3d_chart(std::string_view json, std::string& out) {
  guarded("stacked bar 3D", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    const ChartOptions& o = all.options;
    static const std::vector<std::vector<double>> no_series;
    const auto& series = d.series ? *d.series : no_series;
    std::vector<std::string> names;
    if (o.series_names) names = *o.series_names;
    else names.assign(series.size(), std::string());
    const std::size_t cats = d.labels ? d.labels->size() : 0;
    // A bar of every series on every category: the page's budget bounds the
    // categories drawn.
    std::size_t fit = cats;
    if (!series.empty()) {
      const std::size_t per_category = sat_mul(series.size(), kStackedPointBytes);
      fit = std::min({cats, kMaxStackedPoints / series.size(),
                      std::max<std::size_t>(page_budget(json.size()) / per_category, 1)});
    }
    const Points3D p = stacked_points(fit, series);
    report_leading_drawn("stacked bar 3D", "draws", fit, cats, "categories");
    Frame3D f = read_frame(all);
    f.x_label = given_or(o.x_label, "Category");
    f.y_label = given_or(o.y_label, "Series");
    if (f.z_label == "Z") f.z_label = "Value";
    std::string page;
    write_3d_page(page, f, KIND_STACKED_BAR, {p.x, p.y, p.z, p.c, names, {}});
    deliver(std::move(page), o, out);
  });
}

}  // namespace

Points3D candle_points(std::span<const std::string> labels, std::span<const double> open,
                       std::span<const double> high, std::span<const double> low, std::span<const double> close) {
  Points3D p;
  const std::size_t n = std::min({labels.size(), open.size(), high.size(), low.size(), close.size()});
  p.x.reserve(4 * n);
  p.y.reserve(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // A candle with a missing price is not drawn; the others keep their bars.
    if (is_missing(open[i]) || is_missing(high[i]) || is_missing(low[i]) || is_missing(close[i])) continue;
    p.x.insert(p.x.end(), {open[i], high[i], low[i], close[i]});
    p.y.insert(p.y.end(), 4, static_cast<double>(i));
  }
  p.z.assign(p.x.size(), 0.0);
  return p;
}

Points3D stacked_points(std::size_t categories, std::span<const std::vector<double>> series) {
  Points3D p;
  if (!series.empty()) categories = std::min(categories, kMaxStackedPoints / series.size());
  const std::size_t total = categories * series.size();
  p.x.reserve(total);
  p.y.reserve(total);
  p.z.reserve(total);
  p.c.reserve(total);
  for (std::size_t u = 0; u < categories; ++u)
    for (std::size_t i = 0; i < series.size(); ++i) {
      p.x.push_back(static_cast<double>(u));
      p.y.push_back(static_cast<double>(i));
      p.z.push_back(present_at(series[i], u, 0.0));  // a missing value adds nothing to the stack
      p.c.push_back(static_cast<double>(i));
    }
  return p;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_candlestick3d_chart, ::korv::plot::stat3d::build_candlestick3d_chart)
KORV_THINNING(build_candlestick3d_chart, ::korv::kLeadingCut)
KORV_REGISTER_CALL(build_stacked_bar3d_chart, ::korv::plot::stat3d::build_stacked_bar3d_chart)
KORV_THINNING(build_stacked_bar3d_chart, ::korv::kLeadingCut)
