#include "services/plot/statistical/waterfall/common/waterfall_steps.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

bool is_total_label(std::string_view label) noexcept {
  // ASCII folding suffices: no other character lower-cases to a run of
  // these ASCII words (U+0130 becomes "i" plus a combining dot). Compared
  // in place: a folded copy would allocate where nothing may throw.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto holds = [&](std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= label.size(); ++at) {
      std::size_t k = 0;
      while (k < word.size() && fold(label[at + k]) == word[k]) ++k;
      if (k == word.size()) return true;
    }
    return false;
  };
  return holds("total") || holds("net") || holds("final");
}

namespace {

// The steps under the page door's allowance (WaterfallSteps says how).
void thin_steps(WaterfallSteps& s, const WaterfallSpec& spec, std::size_t keep) {
  const std::size_t n = s.count;
  // where the steps end: each pixel column's first, last, least and
  // greatest running total, and its total rows' (a total row shows the
  // running total and moves it by nothing: one merged away loses no sum)
  std::vector<double> at_totals(n, NAN);
  for (std::size_t k = 0; k < n; ++k)
    if (s.is_total[k]) at_totals[k] = s.ends[k];
  const std::span<const double> keys[] = {s.ends, at_totals};
  std::vector<std::size_t> planned =
      plan_line_columns(n, std::max<std::int32_t>(s.plot_w, 1), keep, {.values = keys});
  // a total row kept is a step of its own
  std::vector<std::size_t> ends;
  ends.reserve(planned.size() + 16);
  for (std::size_t e : planned) {
    if (s.is_total[e] && e > 0 && (ends.empty() || ends.back() != e - 1)) ends.push_back(e - 1);
    ends.push_back(e);
  }
  std::vector<double>().swap(at_totals);
  note_thinned(ends.size(), n, "steps", kStepForm);
  if (ends.size() >= n) return;
  const bool per_row = spec.hover.size() >= n;
  WaterfallSteps m;
  std::size_t a = 0;
  for (std::size_t e : ends) {
    // the steps a..e, a total row among them only where it is alone
    CompensatedSum sum;
    bool any = false;
    for (std::size_t k = a; k <= e; ++k)
      if (!s.missing[k] && !s.is_total[k]) sum += s.values[k], any = true;
    const bool alone = a == e;
    m.order.push_back(per_row ? m.order.size() : s.order[a]);
    m.labels.push_back(alone ? s.labels[a] : merged_label(s.labels[a], s.labels[e]));
    m.values.push_back(alone ? s.values[a] : any ? sum.value() : NAN);
    m.starts.push_back(s.starts[a]);
    m.ends.push_back(s.ends[e]);
    m.is_total.push_back(alone && s.is_total[a]);
    m.missing.push_back(alone ? s.missing[a] : !any);
    if (per_row) m.hover.push_back(alone ? spec.hover[s.order[a]] : HoverSlot{m.labels.back(), {}});
    a = e + 1;
  }
  if (per_row) m.hover.insert(m.hover.end(), spec.hover.begin() + std::ptrdiff_t(n), spec.hover.end());
  s.order = std::move(m.order);
  s.labels = std::move(m.labels);
  s.values = std::move(m.values);
  s.starts = std::move(m.starts);
  s.ends = std::move(m.ends);
  s.is_total = std::move(m.is_total);
  s.missing = std::move(m.missing);
  s.hover = std::move(m.hover);
  s.thinned = per_row;
  s.count = s.labels.size();
}

}  // namespace

std::string steps_hover_json(const WaterfallSteps& s, const WaterfallSpec& spec) {
  return html::hover_data_json(s.thinned ? s.hover : spec.hover);
}

std::optional<WaterfallSteps> waterfall_steps(const WaterfallSpec& spec) {
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  if (n == 0) return std::nullopt;
  WaterfallSteps s;
  s.count = n;
  s.labels.reserve(n);
  s.values.reserve(n);
  s.starts.reserve(n);
  s.ends.reserve(n);
  s.is_total.reserve(n);
  s.order = sort_order(n, spec.values.first(n), spec.labels.first(n), spec.sort_order);
  s.missing.reserve(n);
  // The running total is compensated: its labels show fifteen digits. One
  // that passes the largest double is taken in units of a power of two that
  // holds it, exactly.
  const auto run = [&] {
    s.labels.clear();
    s.values.clear();
    s.starts.clear();
    s.ends.clear();
    s.is_total.clear();
    s.missing.clear();
    CompensatedSum running;
    bool fits = true;
    for (std::size_t k : s.order) {
      const double sum = running.value();
      s.labels.push_back(spec.labels[k]);
      const double v = spec.values[k];
      const bool total = is_total_label(spec.labels[k]);
      s.is_total.push_back(total);
      // A row without a value moves the running total by nothing and draws no
      // bar; a total row is drawn from the sum whatever its own value.
      const bool missing = !total && is_missing(v);
      s.missing.push_back(missing);
      s.values.push_back(total ? present_or(v, s.real(sum)) : v);
      if (total) {
        s.starts.push_back(0.0);
        s.ends.push_back(sum);
      } else {
        s.starts.push_back(sum);
        if (!missing) running += std::ldexp(v, -s.unit);
        s.ends.push_back(running.value());
      }
      fits = fits && !std::isinf(s.ends.back());
    }
    return fits;
  };
  if (!run()) {
    double top = 0.0;
    for (std::size_t k = 0; k < n; ++k)
      if (std::isfinite(spec.values[k])) top = std::max(top, std::fabs(spec.values[k]));
    s.unit = sum_unit(top, n);
    run();
  }
  double lo = 0.0, hi = 0.0;  // the axis holds 0
  for (std::size_t k = 0; k < n; ++k) {
    for (double v : {s.starts[k], s.ends[k]}) {
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // Steps that reach 1 in size keep an axis up to 1 at least, as their pages
  // always had; smaller ones take their own span, so they fill their plot.
  const double one = std::ldexp(1.0, -s.unit);
  if (std::max(-lo, hi) >= one) hi = std::max(hi, one);
  // Floored only where the steps hold nothing but 0: data below 1 fill
  // their plot as larger data do.
  s.span = axis_span(lo, hi);
  s.lo = lo;
  s.hi = hi > lo ? hi : lo + s.span;
  s.plot_w = wrap32(std::int64_t{spec.width} - 80);
  s.plot_h = wrap32(std::int64_t{spec.height} - 98);
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) thin_steps(s, spec, keep);
  s.slots = RealSlots(static_cast<double>(s.left), static_cast<double>(s.plot_w), s.count);
  if (s.slots.whole()) {
    // Narrow bars keep 4 px, yet never more than their slot: a wider one
    // would cover its neighbour, and a value text over it would lie there.
    const std::int32_t bar = text::to_px(s.slots.size * 0.62);
    s.bar_w = bar >= 5 ? bar : std::clamp<std::int32_t>(text::to_px(s.slots.size), 1, 4);
  } else {
    s.bar_w = s.slots.size;  // more steps than pixels: each fills its slot
  }
  // A name needs its widest shown form (cut to 10 bytes, 9 px) and a gap;
  // a plot of no width shows one name.
  double widest = 0.0;
  std::string shown;
  for (const std::string& label : s.labels) {
    shown.clear();
    push_marked_name(shown, label, 10);
    widest = std::max(widest, name_text_width(shown, 9.0));
  }
  s.name_every = s.slots.size > 0.0 ? label_step(s.slots.size, widest + 2.0) : s.count;
  s.zero_y = wrap32(std::int64_t{46} + text::to_px(static_cast<double>(s.plot_h) * (1.0 - s.part(0.0))));
  return s;
}

double WaterfallSteps::real(double u) const noexcept {
  return unit == 0 ? u : std::clamp(std::ldexp(u, unit), -kLargestValue, kLargestValue);
}

double WaterfallSteps::part(double v) const noexcept { return axis_part(v, lo, hi, span); }

double WaterfallSteps::at(double f) const noexcept { return axis_value(lo, hi, span, f); }

std::int32_t plot_y(const WaterfallSteps& s, double v) noexcept {
  return wrap32(std::int64_t{s.top} + text::to_px(static_cast<double>(s.plot_h) * (1.0 - s.part(v))));
}

}  // namespace korv::plot
