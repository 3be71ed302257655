// The stage model of the single-column funnels and the three stage texts.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/hover_order.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {

using text::put_i;

// A stage needs a pixel row besides its gap: the plot holds so many, and
// the stages past them are left out (a plot too low for one keeps them all).
std::size_t stages_held(std::int32_t plot_height, std::int32_t gap) noexcept {
  if (plot_height <= 0) return 0;
  return static_cast<std::size_t>(static_cast<std::int64_t>(plot_height) + gap) / static_cast<std::size_t>(1 + gap);
}

void say_stages_left_out(std::size_t left, std::size_t total, std::int32_t plot_height, std::size_t held,
                         std::string_view of_each) {
  const std::string h = std::to_string(held);
  std::string what = "are left out: the plot's " + std::to_string(plot_height) + " px hold " + h +
                     " stages of a pixel or more, and the first " + h;
  what.append(of_each).append(" are drawn (a taller height holds more)");
  say_small_marks("funnel", left, total, "stages", what);
}

double width_at_middle(std::int32_t top_w, std::int32_t bottom_w, std::int32_t height, double text_px) noexcept {
  const double h = static_cast<double>(height);
  if (!(h > 0.0)) return std::min(top_w, bottom_w);
  const double half = std::min(0.5, text_px / 2.0 / h);
  const auto at = [&](double f) { return top_w + (static_cast<double>(bottom_w) - top_w) * f; };
  return std::min(at(0.5 - half), at(0.5 + half));
}

std::optional<FunnelLayout> funnel_stage_layout(const FunnelRender& f) {
  const std::size_t n = std::min(f.labels.size(), f.values.size());
  if (n == 0) return std::nullopt;
  FunnelLayout L;
  L.order = sort_order(n, f.values, f.labels, f.sort_order);
  L.plot_width = sub32w(f.width, 160);
  L.plot_height = sub32w(f.height, 66);
  const std::size_t fit = stages_held(L.plot_height, L.stage_gap);
  // Past the page's allowance (or the stages the plot holds, within one)
  // the greatest stages are drawn in their order and the rest folded into
  // one after them: every share is of the whole funnel's largest stage.
  const std::size_t allowance = draw_allowance();
  const std::size_t keep = std::min(fit >= 1 ? fit : n, allowance);
  double m = 0.0;
  FoldPlan plan;
  if (allowance != kNoAllowance && keep < n) {
    std::vector<double> values(n);
    for (std::size_t k = 0; k < n; ++k) {
      values[k] = f.values[L.order[k]];
      if (is_present(values[k]) && values[k] > m) m = values[k];
    }
    plan = plan_fold(values, keep);
    L.place = plan.kept;
    for (std::size_t& k : plan.kept) k = L.order[k];
    L.order = std::move(plan.kept);
  } else if (fit >= 1 && fit < n) {
    say_stages_left_out(n - fit, n, L.plot_height, fit, "");
    L.order.resize(fit);
  }
  note_thinned(L.order.size(), n, "stages", kFoldForm);
  L.count = L.order.size();
  L.labels.reserve(L.count + 1);
  L.values.reserve(L.count + 1);
  for (std::size_t i : L.order) {
    L.labels.push_back(f.labels[i]);
    L.values.push_back(f.values[i]);
    if (is_present(f.values[i]) && f.values[i] > m) m = f.values[i];
  }
  if (plan.folds()) {
    L.folded = L.count++;
    L.labels.push_back(other_label(plan.folded.size()));
    L.values.push_back(plan.sum);
  }
  // The widest stage spans the plot however small the values; the floor is
  // only for a funnel with no stage above 0.
  L.max_value = m > 0.0 ? m : 1e-12;
  const std::int32_t gaps = mul32w(L.stage_gap, sub32w(count32(L.count), 1));
  L.stage_height = div32w(sub32w(L.plot_height, gaps), count32(L.count));
  L.center_x = f.width / 2;
  // Texts of 10 and 11 px read apart from 14 px on, as bar category rows do.
  L.label_every = label_step(static_cast<double>(L.stage_height) + L.stage_gap, 14.0);
  return L;
}

std::uint32_t stage_colour(const FunnelRender& f, const FunnelLayout& L, std::size_t i) noexcept {
  if (i == L.folded) return kMergedMarkColour;
  return series_colour(f.palette, i < L.place.size() ? L.place[i] : i);
}

double stage_ratio(const FunnelLayout& L, std::size_t i) noexcept {
  const double r = L.values[i] / L.max_value;
  return i == L.folded ? std::min(r, 1.0) : r;
}

void fold_funnel_series(FunnelRender& f) {
  const std::uint8_t drawn = funnel_drawn_as(f);
  if (drawn != FUNNEL_COMPARE && drawn != FUNNEL_GROUPED) return;
  const std::size_t m = f.series.size(), keep = draw_allowance();
  if (m <= keep) {
    note_thinned(m, m, "series", kFoldForm);
    return;
  }
  std::vector<double> totals(m);
  for (std::size_t j = 0; j < m; ++j) totals[j] = present_sum(f.series[j].values);
  FoldPlan plan = plan_fold(totals, keep);
  FunnelSeries other;
  other.name = other_label(plan.folded.size());
  std::vector<CompensatedSum> sums;
  for (const std::size_t j : plan.folded) {
    const std::vector<double>& v = f.series[j].values;
    if (sums.size() < v.size()) sums.resize(v.size());
    for (std::size_t s = 0; s < v.size(); ++s)
      if (is_present(v[s])) sums[s] += v[s];
  }
  for (const CompensatedSum& c : sums) other.values.push_back(c.value());
  // The tooltips: a compared funnel's by series, stage after stage; a
  // grouped one's by row, series after series.
  std::vector<HoverSlot> hover;
  if (!f.hover.empty()) {
    if (drawn == FUNNEL_COMPARE) {
      std::vector<std::size_t> from(m + 1, 0);
      for (std::size_t j = 0; j < m; ++j) from[j + 1] = from[j] + f.series[j].values.size();
      for (const std::size_t j : plan.kept)
        for (std::size_t k = from[j]; k < from[j + 1] && k < f.hover.size(); ++k) hover.push_back(std::move(f.hover[k]));
    } else {
      // (the folded series' segments take no slot of theirs)
      for (std::size_t s = 0; s * m < f.hover.size(); ++s) {
        for (const std::size_t j : plan.kept)
          hover.push_back(s * m + j < f.hover.size() ? std::move(f.hover[s * m + j]) : HoverSlot{});
        hover.emplace_back();
      }
    }
  }
  f.hover = std::move(hover);
  if (!f.category_series.empty()) f.category_series = gather_kept(plan.kept, std::move(f.category_series));
  f.series = gather_kept(plan.kept, std::move(f.series));
  f.series.push_back(std::move(other));
  f.series_place = std::move(plan.kept);
  note_thinned(f.series_place.size(), m, "series", kFoldForm);
}

std::uint32_t funnel_series_colour(const FunnelRender& f, std::size_t j) noexcept {
  if (f.series_place.empty()) return series_colour(f.palette, j);
  return j < f.series_place.size() ? series_colour(f.palette, f.series_place[j]) : kMergedMarkColour;
}

// Stage k's tooltip is the slot of its own input item: a sort moves the
// stages, so the slots move with them. A stage without a slot ahead of a
// slotted one gets the title the page would have taken from its mark.
std::vector<HoverSlot> funnel_stage_hover(const FunnelRender& f, const FunnelLayout& L) {
  return hover_in_order(f.hover, L.order, [&](std::size_t k) {
    HoverSlot s;
    s.title = L.labels[k];
    return s;
  });
}

char* raw_stage_name_label(char* p, std::int32_t x, std::int32_t y, std::string_view name, double room,
                           std::string_view ink, double band) noexcept {
  const bool held = band_holds_text(band, 11.0);
  const auto [start, whole] = fit_name(name, 11.0, room, 18, true);
  if (start.empty()) return p;  // no room: the card holds the name
  p = text::write_lit(p, "<text x=\"");
  p = text::write_int(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, add32w(y, 4));
  p = text::write_lit(p, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" "
                         "font-weight=\"700\" fill=\"");
  p = text::write_text(p, held ? ink : ink_on_page("#374151"));
  p = text::write_lit(p, "\"");
  if (!held) p = write_page_halo(p);
  p = text::write_lit(p, " pointer-events=\"none\">");
  p = text::write_xml_escaped(p, start);
  if (!whole) p = text::write_text(p, kEllipsis);
  return text::write_lit(p, "</text>");
}

char* raw_stage_percent_label(char* p, std::int32_t x, std::int32_t y, double value, double reference) noexcept {
  const double pc = reference > 0.0 ? value / reference * 100.0 : 0.0;
  p = text::write_lit(p, "<text class=\"zk-val\" x=\"");
  p = text::write_int(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, add32w(y, 4));
  p = text::write_lit(p, "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\"");
  p = write_value_font(p, kValueShownPx);
  p = text::write_lit(p, " fill=\"");
  p = text::write_text(p, ink_on_page("#374151"));
  p = text::write_lit(p, "\">");
  p = text::write_two_decimals(p, pc);
  return text::write_lit(p, "%</text>");
}

char* raw_stage_value_label(char* p, std::int32_t x, std::int32_t y, double value, std::int32_t room) noexcept {
  char num[text::kValueMax];
  // Below a tenth two decimals lose the value's digits: its label keeps two.
  char* end = std::fabs(value) < 0.1 ? text::write_label(num, value) : text::write_compact_label(num, value);
  const std::string_view label(num, static_cast<std::size_t>(end - num));
  const double px = value_text_px(label, static_cast<double>(room));
  if (px <= 0) return p;
  p = text::write_lit(p, "<text class=\"zk-val\" x=\"");
  p = text::write_int(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, add32w(y, 4));
  p = text::write_lit(p, "\" text-anchor=\"start\" font-family=\"Arial,sans-serif\"");
  p = write_value_font(p, px);
  p = text::write_lit(p, " fill=\"");
  p = text::write_text(p, ink_on_page("#374151"));
  p = text::write_lit(p, "\">");
  p = text::write_text(p, label);
  return text::write_lit(p, "</text>");
}

void write_stage_name_label(std::string& svg, std::int32_t x, std::int32_t y, std::string_view name, double room,
                            std::string_view ink, double band) {
  text::Room w(svg, kStageLabelsMost);
  w.p = raw_stage_name_label(w.p, x, y, name, room, ink, band);
}

void write_stage_percent_label(std::string& svg, std::int32_t x, std::int32_t y, double value, double reference) {
  text::Room w(svg, kStageLabelsMost);
  w.p = raw_stage_percent_label(w.p, x, y, value, reference);
}

void write_stage_value_label(std::string& svg, std::int32_t x, std::int32_t y, double value, std::int32_t room) {
  text::Room w(svg, kStageLabelsMost);
  w.p = raw_stage_value_label(w.p, x, y, value, room);
}

}  // namespace korv::plot
