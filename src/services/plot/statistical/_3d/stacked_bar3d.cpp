// Candlestick and stacked-bar 3D charts: boxes per category.
#include <algorithm>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot::stat3d {
namespace {

// What a candle of the scene draws: its wick and five faces.
constexpr std::size_t kCandleMarks = 6;

// Gives a reference in both cases, so no list is copied; it refers into `v` when a list is
// present, so `v` must outlive its use.
const std::vector<double>& nums(const std::optional<std::vector<double>>& v) {
  static const std::vector<double> none;
  return v ? *v : none;
}
// An empty text counts as not given, so an axis cannot be blanked this way and takes the fallback.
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
    // More candles than the scene draws apart are drawn in runs.
    // (and past the page's allowance)
    const CandleRuns runs = candle_runs(labels, nums(d.open), nums(d.high), nums(d.low), nums(d.close),
                                        std::min(html::kSceneMarksDrawnWhole / kCandleMarks, draw_allowance()));
    // `names` is filled only when candles were joined, so its size is the drawn count just for k
    // above 1; otherwise each candle counts for itself.
    note_thinned(runs.k > 1 ? runs.names.size() : runs.candles, runs.candles, "candles", kBlockForm);
    std::string script;
    // The label list fits the unjoined case: Y and C then hold a candle's place in the input,
    // which indexes the labels correctly even when candles in between were dropped.
    std::span<const std::string> names = labels;
    if (runs.k > 1) {
      // Says "up to" because the last run may hold fewer candles than k.
      const std::string what = "are drawn as " + std::to_string(runs.names.size()) + ", each a run of up to " +
                               std::to_string(runs.k) +
                               ": the first's open, the highest high, the lowest low and the last's close";
      say_small_marks("candlestick3d", runs.candles, runs.candles, "candles",
                      what + " (more candles than the scene draws apart)");
      append_note_script(script, std::to_string(runs.candles) + " candles " + what);
      // In runs, Y and C hold run numbers, so the names must switch to the run names or the cards
      // would show the labels of the first few bars.
      names = runs.names;
    }
    const Points3D& p = runs.points;
    Frame3D f = read_frame(all);
    f.x_label = given_or(o.x_label, "Price");
    f.y_label = given_or(o.y_label, "Bar");
    std::string page;
    write_3d_page(page, f, KIND_CANDLESTICK, {p.x, p.y, p.z, p.c, names, script});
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
    // Absent names become one blank per series, which keeps the name list as long as the series
    // list.
    if (o.series_names) names = *o.series_names;
    else names.assign(series.size(), std::string());
    const std::size_t cats = d.labels ? d.labels->size() : 0;
    // A bar of every series on every category: the page's budget bounds the
    // categories drawn.
    std::size_t fit = cats;
    // Both limits below divide by a number derived from the series count, so no series must skip
    // them; stacked_points then yields no points whatever `fit` is.
    if (!series.empty()) {
      const std::size_t per_category = sat_mul(series.size(), kStackedPointBytes);
      // The smallest of three limits: the categories given, the point cap and the byte budget.
      // With 4 series a category takes 4 * 48 = 192 bytes, so a budget of 19200 allows 100
      // categories, while the point cap allows 250000. The inner maximum lets a tight budget still
      // pass one category.
      fit = std::min({cats, kMaxStackedPoints / series.size(),
                      std::max<std::size_t>(page_budget(json.size()) / per_category, 1)});
    }
    // Uses the reduced count, and the report below compares that same count with the categories
    // given.
    const Points3D p = stacked_points(fit, series);
    report_leading_drawn("stacked bar 3D", "draws", fit, cats, "categories");
    Frame3D f = read_frame(all);
    f.x_label = given_or(o.x_label, "Category");
    f.y_label = given_or(o.y_label, "Series");
    // Tests the text alone, so a label given as "Z" in the payload is replaced just like a default
    // one.
    if (f.z_label == "Z") f.z_label = "Value";
    std::string page;
    write_3d_page(page, f, KIND_STACKED_BAR, {p.x, p.y, p.z, p.c, names, {}});
    deliver(std::move(page), o, out);
  });
}

}  // namespace

// Cuts the five lists to the shortest. C is left empty for candle_runs to fill.
Points3D candle_points(std::span<const std::string> labels, std::span<const double> open,
                       std::span<const double> high, std::span<const double> low, std::span<const double> close) {
  Points3D p;
  const std::size_t n = std::min({labels.size(), open.size(), high.size(), low.size(), close.size()});
  p.x.reserve(4 * n);
  p.y.reserve(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // A candle with a missing price is not drawn; the others keep their bars.
    if (is_missing(open[i]) || is_missing(high[i]) || is_missing(low[i]) || is_missing(close[i])) continue;
    // candle_runs reads these by offset, 1 for the high, 2 for the low and 3 for the close, so the
    // order is fixed.
    p.x.insert(p.x.end(), {open[i], high[i], low[i], close[i]});
    // Y keeps the input position rather than a running count: with candle 1 missing out of three,
    // Y is 0 four times and then 2 four times. That position also leads back to the label.
    p.y.insert(p.y.end(), 4, static_cast<double>(i));
  }
  // Sized from X and not from n, since dropped candles leave fewer points.
  p.z.assign(p.x.size(), 0.0);
  return p;
}

CandleRuns candle_runs(std::span<const std::string> labels, std::span<const double> open,
                       std::span<const double> high, std::span<const double> low, std::span<const double> close,
                       std::size_t most) {
  CandleRuns out;
  Points3D whole = candle_points(labels, open, high, low, close);
  // Four points make a candle, so this counts the candles left after those with a missing price
  // are gone.
  const std::size_t n = whole.x.size() / 4;
  out.candles = n;
  // Keeps the division below defined when the caller allows 0.
  most = std::max<std::size_t>(most, 1);
  // Rounds up so that the runs fit the limit: 10 candles with at most 4 give k = 13 / 4 = 3 and
  // runs of 3, 3, 3 and 1. Rounding down would give k = 2 and 5 runs.
  out.k = n > most ? (n + most - 1) / most : 1;
  if (out.k == 1) {
    // The points move over as they are, and C is then copied from the moved Y; `names` stays
    // empty, which tells the caller to use the labels.
    out.points = std::move(whole);
    // each candle's four points name it: its card is its own
    out.points.c = out.points.y;
    return out;
  }
  Points3D& p = out.points;
  for (std::size_t a = 0; a < n; a += out.k) {
    // The last run ends at n, so it can be shorter than k.
    const std::size_t b = std::min(n, a + out.k);
    // Starts from the first candle's own high and low, so a run of one needs no special case and
    // no artificial limits enter.
    double hi = whole.x[4 * a + 1], lo = whole.x[4 * a + 2];
    for (std::size_t j = a + 1; j < b; ++j) {
      hi = std::max(hi, whole.x[4 * j + 1]);
      lo = std::min(lo, whole.x[4 * j + 2]);
    }
    // `a` is a multiple of k, so this is exactly the run's number and also the index its name gets
    // in out.names.
    const double run = static_cast<double>(a / out.k);
    // Keeps the open, high, low, close order of a single candle, so the page draws a run the same
    // way; the close is taken from the last candle, b - 1.
    p.x.insert(p.x.end(), {whole.x[4 * a], hi, lo, whole.x[4 * (b - 1) + 3]});
    p.y.insert(p.y.end(), 4, run);
    p.c.insert(p.c.end(), 4, run);
    std::string name;
    // Indexes the labels by the stored Y, not by `a`, because the two differ once a candle has
    // been dropped before this one.
    const std::string& first = labels[static_cast<std::size_t>(whole.y[4 * a])];
    const std::string& last = labels[static_cast<std::size_t>(whole.y[4 * (b - 1)])];
    // A run of one takes the plain label instead of a span from a label to itself.
    if (b - a == 1) name = first;
    else span_name(name, first, last);
    out.names.push_back(std::move(name));
  }
  p.z.assign(p.x.size(), 0.0);
  return out;
}

Points3D stacked_points(std::size_t categories, std::span<const std::vector<double>> series) {
  Points3D p;
  // Bounds the product below, which therefore cannot overflow; the test for empty avoids a
  // division by zero. More series than the cap give 0 categories.
  if (!series.empty()) categories = std::min(categories, kMaxStackedPoints / series.size());
  const std::size_t total = categories * series.size();
  p.x.reserve(total);
  p.y.reserve(total);
  p.z.reserve(total);
  p.c.reserve(total);
  // The category is the outer loop, so 2 categories of 3 series come out as (0,0), (0,1), (0,2),
  // (1,0), (1,1), (1,2). Cutting the category count thus removes points from the end only.
  for (std::size_t u = 0; u < categories; ++u)
    for (std::size_t i = 0; i < series.size(); ++i) {
      p.x.push_back(static_cast<double>(u));
      p.y.push_back(static_cast<double>(i));
      // Z is the bar's own value and not a running sum; a row shorter than the category index also
      // gives 0, so each category has one point per series.
      p.z.push_back(present_at(series[i], u, 0.0));  // a missing value adds nothing to the stack
      p.c.push_back(static_cast<double>(i));
    }
  return p;
}

}  // namespace korv::plot::stat3d

// The forms differ because the charts shrink differently: candles are joined into runs, while
// stacked bars lose their last categories.
KORV_REGISTER_CALL(build_candlestick3d_chart, ::korv::plot::stat3d::build_candlestick3d_chart)
KORV_THINNING(build_candlestick3d_chart, ::korv::kBlockForm)
KORV_REGISTER_CALL(build_stacked_bar3d_chart, ::korv::plot::stat3d::build_stacked_bar3d_chart)
KORV_THINNING(build_stacked_bar3d_chart, ::korv::kLeadingCut)
