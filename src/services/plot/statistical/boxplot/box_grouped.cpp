// The grouped variant: for every category one box per series, side by side.
#include <algorithm>
#include <deque>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

namespace {

// What the grouped boxes became past the page's allowance: the values the
// pooled boxes hold, and the hover slots of the boxes drawn, in drawing order.
struct GroupedFold {
  bool folded = false;
  std::deque<std::vector<double>> pooled;
  std::deque<std::string> names;
  std::vector<HoverSlot> hover;
};

// The series of fewest values fold into one "Other (N items)" series, the
// groups of fewest into one group, each pooled box of its parts' values.
GroupedFold fold_grouped(std::vector<std::vector<std::span<const double>>>& chunks, std::vector<std::string_view>& names,
                         std::vector<std::uint32_t>& colours, std::vector<std::string>& categories,
                         std::span<const HoverSlot> hover) {
  GroupedFold out;
  const std::size_t keep = draw_allowance();
  const std::size_t S = chunks.size(), c = categories.size();
  if (keep == kNoAllowance) return out;
  note_thinned(S, S, "series", kFoldForm);
  note_thinned(c, c, "groups", kFoldForm);
  if (S <= keep && c <= keep) return out;
  // each box's hover slot, by series and group, in the drawing order of the whole
  std::vector<std::vector<const HoverSlot*>> slot(S);
  {
    std::size_t next = 0;
    for (std::size_t j = 0; j < c; ++j)
      for (std::size_t s = 0; s < S; ++s) {
        slot[s].resize(chunks[s].size(), nullptr);
        if (j < chunks[s].size()) slot[s][j] = next < hover.size() ? &hover[next++] : nullptr;
      }
  }
  auto pool = [&](auto&& each) {
    std::vector<double>& v = out.pooled.emplace_back();
    each(v);
    return std::span<const double>(v);
  };
  if (S > keep) {
    std::vector<double> counts(S, 0.0);
    for (std::size_t s = 0; s < S; ++s)
      for (std::span<const double> v : chunks[s]) counts[s] += double(count_present(v));
    const FoldPlan plan = plan_fold(counts, keep);
    std::vector<std::span<const double>> other;
    for (std::size_t j = 0; j < c; ++j) {
      bool any = false;
      for (std::size_t s : plan.folded) any = any || j < chunks[s].size();
      if (!any) break;
      other.push_back(pool([&](std::vector<double>& v) {
        for (std::size_t s : plan.folded)
          if (j < chunks[s].size()) v.insert(v.end(), chunks[s][j].begin(), chunks[s][j].end());
      }));
    }
    chunks = gather_kept(plan.kept, std::move(chunks));
    names = gather_kept(plan.kept, std::move(names));
    colours = gather_kept(plan.kept, std::move(colours));
    slot = gather_kept(plan.kept, std::move(slot));
    chunks.push_back(std::move(other));
    names.push_back(out.names.emplace_back(other_label(plan.folded.size())));
    colours.push_back(kMergedMarkColour);
    slot.emplace_back(chunks.back().size(), nullptr);
    note_thinned(plan.kept.size(), S, "series", kFoldForm);
  }
  if (c > keep) {
    std::vector<double> counts(c, 0.0);
    for (const auto& series : chunks)
      for (std::size_t j = 0; j < series.size(); ++j) counts[j] += double(count_present(series[j]));
    const FoldPlan plan = plan_fold(counts, keep);
    for (std::size_t s = 0; s < chunks.size(); ++s) {
      // a series keeps the groups it reaches in their places (a box of no
      // value draws nothing), the pooled one last
      std::vector<std::span<const double>> kept;
      std::vector<const HoverSlot*> kept_slots;
      for (std::size_t j : plan.kept) {
        kept.push_back(j < chunks[s].size() ? chunks[s][j] : std::span<const double>());
        kept_slots.push_back(j < chunks[s].size() ? slot[s][j] : nullptr);
      }
      bool any = false;
      for (std::size_t j : plan.folded) any = any || j < chunks[s].size();
      if (any) {
        kept.push_back(pool([&](std::vector<double>& v) {
          for (std::size_t j : plan.folded)
            if (j < chunks[s].size()) v.insert(v.end(), chunks[s][j].begin(), chunks[s][j].end());
        }));
        kept_slots.push_back(nullptr);
      }
      while (!kept.empty() && kept.back().empty()) {
        kept.pop_back();
        kept_slots.pop_back();
      }
      chunks[s] = std::move(kept);
      slot[s] = std::move(kept_slots);
    }
    categories = gather_kept(plan.kept, std::move(categories));
    categories.push_back(other_label(plan.folded.size()));
    note_thinned(plan.kept.size(), c, "groups", kFoldForm);
  }
  // the slots in the drawing order of what is drawn
  out.folded = true;
  if (hover.empty()) return out;
  for (std::size_t j = 0; j < categories.size(); ++j)
    for (std::size_t s = 0; s < chunks.size(); ++s)
      if (j < chunks[s].size()) out.hover.push_back(slot[s][j] ? *slot[s][j] : HoverSlot{});
  return out;
}

}  // namespace

void render_box_grouped(std::string& out, const BoxPlotSpec& spec) {
  out.clear();
  std::vector<std::string> categories = spec.labels;
  if (categories.empty()) {
    categories.reserve(spec.series.size());
    for (std::size_t i = 0; i < spec.series.size(); ++i) categories.push_back("G" + text::int_text(static_cast<std::int64_t>(i + 1)));
  }
  if (categories.empty() || spec.series.empty()) {
    render_box_basic(out, spec, spec.notch, spec.show_points, false);
    return;
  }
  std::size_t c = categories.size(), S = spec.series.size();

  // Each series is cut into c consecutive chunks of k values. Only the
  // chunks that hold values are kept and drawn: without labels every series
  // is a category of its own, and a slot for each category and series would
  // make many short series cost series² in memory and page.
  std::vector<std::vector<std::span<const double>>> chunks(S);
  for (std::size_t s = 0; s < S; ++s) {
    const std::vector<double>& vals = spec.series[s];
    const std::size_t len = vals.size();
    const std::size_t k = len / c + (len % c != 0);
    const std::size_t m = k == 0 ? 0 : len / k + (len % k != 0);  // at most c
    chunks[s].reserve(m);
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t a = j * k, b = std::min(a + k, len);
      chunks[s].push_back(std::span<const double>(vals).subspan(a, b - a));
    }
  }
  std::vector<std::string_view> names(S);
  std::vector<std::uint32_t> colours(S);
  for (std::size_t s = 0; s < S; ++s) {
    names[s] = s < spec.series_names.size() ? std::string_view(spec.series_names[s]) : std::string_view();
    colours[s] = series_colour(spec.palette, s);
  }
  // Past the page's allowance the series of fewest values pool into one, and
  // so do the groups: each box's statistics are of all its values.
  GroupedFold fold = fold_grouped(chunks, names, colours, categories, spec.hover_slots);
  S = chunks.size();
  c = categories.size();
  std::vector<std::vector<BoxStats>> stats(S);
  for (std::size_t s = 0; s < S; ++s) {
    stats[s].reserve(chunks[s].size());
    for (std::span<const double> v : chunks[s]) stats[s].push_back(box_stats(v));
  }
  // past the page's allowance a sample of each series' outliers, its boxes
  // sharing the series' allowance (their count stays each box's)
  std::vector<std::vector<std::vector<double>>> shown;
  if (draw_allowance() != kNoAllowance) {
    std::size_t total = 0, drawn = 0;
    bool sampled = false;
    shown.resize(S);
    for (std::size_t s = 0; s < S; ++s) {
      const std::size_t each = std::max<std::size_t>(2, draw_allowance() / std::max<std::size_t>(stats[s].size(), 1));
      for (const BoxStats& st : stats[s]) {
        std::vector<double>& kept = shown[s].emplace_back();
        for (std::size_t k : plan_sample(st.outliers, each)) kept.push_back(st.outliers[k]);
        total += st.outliers.size();
        drawn += kept.size();
        sampled = sampled || kept.size() < st.outliers.size();
      }
    }
    if (sampled) note_thinned(drawn, total, "outliers", kSampleForm);
    else shown.clear();
  }
  ValueRange range;
  GroupStatsCursor cursor(stats);
  while (auto st = flatten_group_values(cursor)) range.take(*st, spec.notch);
  range.settle();

  PlotFrame f = open_box_page(spec, 202, c);
  const BoxAxis axis = padded_axis(range, f);
  write_value_frame(f, spec.title, spec.gridlines, axis.lo, axis.end());

  const double slot = static_cast<double>(f.plot_width) / static_cast<double>(c);
  const double g = 0.78 * slot;
  const double e = g / static_cast<double>(S);
  const std::int32_t w = text::to_px(0.36 * e);
  const std::int32_t off = -(text::to_px(g) / 2);
  auto name_of = [&](std::size_t s) { return names[s]; };
  const std::size_t name_every = category_label_step(slot, categories);
  std::string card;
  std::string& o = f.out;
  // The series that still have a chunk at category j, in series order.
  std::vector<std::size_t> live(S);
  for (std::size_t s = 0; s < S; ++s) live[s] = s;
  // each box its own hover slot: a slot shared across groups shows one card
  std::uint32_t slot_idx = 0;
  for (std::size_t j = 0; j < c; ++j) {
    const std::int32_t cc = add32(f.left, text::to_px(static_cast<double>(j) * slot + 0.5 * slot));
    const std::int32_t a = add32(cc, off);
    std::erase_if(live, [&](std::size_t s) { return stats[s].size() <= j; });
    const bool named = j % name_every == 0;
    for (std::size_t s : live) {
      const std::int32_t x = add32(a, text::to_px((static_cast<double>(s) + 0.5) * e));
      // a box's card names its series and its group
      card_name(card, name_of(s), categories[j]);
      const std::uint32_t colour = colours[s];
      text::put_i(o, "<g data-series=\"", static_cast<std::int64_t>(s));
      o.append("\">");
      write_box_glyph(f, x, w, stats[s][j], colour, spec.fill_opacity, spec.stroke_width, spec.notch,
                      card, slot_idx++, axis);
      write_outlier_points(f, x, shown.empty() ? std::span<const double>(stats[s][j].outliers)
                                                : std::span<const double>(shown[s][j]),
                           colour, 2.5, axis);
      o.append("</g>");
    }
    if (named) write_category_label(f, cc, categories[j]);
  }
  write_key_column(o, KeyColumn{add32(f.width, -128), static_cast<double>(f.top), 22.0, static_cast<double>(f.height), 16},
                   S, name_of, [&](std::size_t s) { return colours[s]; });
  write_x_axis_label(o, spec.x_label, add32(f.left, f.plot_width / 2), add32(f.height, -4));
  write_y_axis_label(o, spec.y_label, 14, f.top, f.plot_height);
  out = close_svg_with_tail(std::move(f), html::hover_data_json(fold.folded ? fold.hover : spec.hover_slots),
                            kBoxGlyphKeys);
}

}  // namespace korv::plot
