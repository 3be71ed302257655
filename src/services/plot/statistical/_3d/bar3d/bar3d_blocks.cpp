/*
 * Turns the bar family's input into boxes for the 3D page and writes those boxes as script arrays.
 * bar3d_blocks chooses one layout by variant number, and the layout fills a list of boxes, mostly
 * through push; two variants borrow the flat bar chart's segment layout instead.
 * append_bar_block_script then writes the list as parallel arrays, so the same index in every
 * array belongs to the same box. Nothing is kept between calls, and an input that gives no boxes
 * yields an empty list.
 */
#include "services/plot/statistical/_3d/bar3d/bar3d_blocks.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bar/bar_input.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {
namespace {

// Reading past the end gives 0, so a list shorter than the category count yields flat boxes, not a
// read out of range.
double value_at(const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }
double series_at(const BarSeries& s, std::size_t c) { return c < s.values.size() ? s.values[c] : 0.0; }

void push(std::vector<BarBlock>& out, double x, double y, double z0, double z1, double hw, double hd,
          std::uint64_t ci) {
  BarBlock b;
  b.x = x;
  b.y = y;
  b.z0 = z0;
  b.z1 = z1;
  b.half_width = hw;
  b.half_depth = hd;
  b.series = ci;
  out.push_back(b);
}

// Only the number of labels is set, from the category count; the label texts stay blank.
std::vector<BarBlock> segments(const Bar3dLayoutInput& in, bool stacked) {
  BarRenderInput r;
  r.category_labels.resize(in.categories);
  r.series = in.series;
  return layout_bar_segments(r, stacked);
}

// A value that is no number cannot be placed in the page's cube: such
// basic and horizontal bars are left out, as the other layouts do.
void basic(const Bar3dLayoutInput& in, std::vector<BarBlock>& out, bool horizontal) {
  // The longer of the two counts wins: 5 values with 3 categories give 5 boxes, and 3 values with
  // 5 categories give two more boxes of height 0.
  const std::size_t n = std::max(in.values.size(), in.categories);
  // The up-front reserve stops at 2^20 boxes; a longer list grows as it is filled.
  out.reserve(std::min<std::size_t>(n, 1u << 20));
  for (std::size_t k = 0; k < n; ++k) {
    const double v = value_at(in.values, k);
    if (!std::isfinite(v)) continue;
    const double kd = static_cast<double>(k);
    // A lying bar is centred halfway along its value, so it runs from 0 to v: v = -4 gives centre
    // -2 and half width 2, which spans -4 to 0. The absolute value keeps the half width from going
    // negative.
    if (horizontal) push(out, v * 0.5, kd, 0, 0.22, std::fabs(v) * 0.5, 0.35, k);
    else push(out, kd, 0, 0, v, 0.35, 0.35, k);
  }
}

// Stacks each category in percent, positive values up from 0 and negative values down, each sign
// measured against its own total. Values 30, 10 and -5 give boxes 0 to 75, 75 to 100 and -100 to
// 0.
void relative(const Bar3dLayoutInput& in, std::vector<BarBlock>& out) {
  for (std::size_t c = 0; c < in.categories; ++c) {
    double pos = 0, neg = 0;
    for (const BarSeries& s : in.series) {
      const double v = series_at(s, c);
      if (!std::isfinite(v)) continue;
      if (v >= 0) pos += v;
      else neg += v;
    }
    double up = 0, down = 0;
    const double cd = static_cast<double>(c);
    for (std::size_t s = 0; s < in.series.size(); ++s) {
      // A series too short for this category still gets a box, of no height, at the current top; a
      // value that is present but not finite gets none.
      if (c >= in.series[s].values.size()) {
        push(out, cd, 0, up, up, 0.32, 0.32, s);
        continue;
      }
      const double v = in.series[s].values[c];
      if (!std::isfinite(v)) continue;
      if (v >= 0) {
        // The floor on the total matters when all the non-negative values are 0: the share is then
        // 0 instead of 0/0.
        const double share = v / std::max(pos, 1e-9) * 100.0;
        push(out, cd, 0, up, up + share, 0.32, 0.32, s);
        up += share;
      } else {
        const double share = v / std::max(std::fabs(neg), 1e-9) * 100.0;
        // The share is negative here, so down + share is the lower edge and has to be passed as
        // the bottom.
        push(out, cd, 0, down + share, down, 0.32, 0.32, s);
        down += share;
      }
    }
  }
}

// Series that share a group name stack in one column, and the groups stand side by side in depth
// within each category.
void grouped_stacked(const Bar3dLayoutInput& in, std::vector<BarBlock>& out) {
  // Groups in order of first appearance, found by name; the reserve keeps
  // every name where the table's views point.
  std::vector<std::string> names;
  names.reserve(in.series.size());
  FirstSeen seen;
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t s = 0; s < in.series.size(); ++s) {
    // A series beyond the end of the group list is named by its own index, so series 2 stands
    // alone unless some group is called "2".
    std::string g = s < in.offset_groups.size() ? in.offset_groups[s] : std::to_string(s);
    const std::size_t k = seen.find(g);
    if (k == seen.size()) {
      names.push_back(std::move(g));
      seen.add(names.back());
      members.push_back({s});
    } else {
      members[k].push_back(s);
    }
  }
  // Half the spread of the groups, which centres them on depth 0: three groups stand at -1, 0 and
  // 1.
  const double h = (static_cast<double>(names.size()) - 1.0) * 0.5;
  for (std::size_t c = 0; c < in.categories; ++c)
    for (std::size_t g = 0; g < members.size(); ++g) {
      double base = 0;
      for (std::size_t s : members[g]) {
        const double v = series_at(in.series[s], c);
        if (!std::isfinite(v)) continue;
        push(out, static_cast<double>(c), static_cast<double>(g) - h, base, base + v, 0.3, 0.3, s);
        base += v;
      }
    }
}

// Draws one column per category, with its own width, split into shares of that category's positive
// total, so a column's shares add up to 1.
void marimekko(const Bar3dLayoutInput& in, std::vector<BarBlock>& out) {
  // Widths count only when there is exactly one per category; otherwise every column is 1 wide.
  const bool given = in.widths.size() == in.categories;
  double x = 0;
  for (std::size_t c = 0; c < in.categories; ++c) {
    const double wc = given ? present_or(in.widths[c], 1.0) : 1.0;  // a missing width is the default
    const double w = wc > 0.05 ? wc : 0.05;  // NaN compares false
    double total = 0;
    for (const BarSeries& s : in.series) {
      const double v = series_at(s, c);
      if (std::isfinite(v) && v > 0) total += v;
    }
    // A category without a positive value draws nothing and avoids a division by 0, yet x still
    // moves on by its width, which leaves a gap in its place.
    if (total > 0) {
      double base = 0;
      for (std::size_t s = 0; s < in.series.size(); ++s) {
        const double v = series_at(in.series[s], c);
        const double a = is_present(v) && v > 0 ? v : 0.0;
        if (!(a > 0)) continue;
        // x is the column's left edge, so the centre is half a width further on. The factor 0.92
        // leaves a gap: two columns of width 2 stand 0.16 apart.
        push(out, x + w / 2, 0, base, base + a / total, (w / 2) * 0.92, 0.32, s);
        base += a / total;
      }
    }
    x += w;
  }
}

void pictogram(const Bar3dLayoutInput& in, std::vector<BarBlock>& out) {
  const double u = in.units_per_icon > 1 ? in.units_per_icon : 1.0;
  // At least 1, because m divides the icon index below.
  const std::int64_t m = in.max_icons_per_column >= 2 ? in.max_icons_per_column : 1;
  // The icon budget is shared by the whole chart and spent in value order: two values that each
  // reach the cap of 100000 leave nothing for later ones.
  std::int64_t budget = kBar3dChartIconCap;
  for (std::size_t t = 0; t < in.values.size() && budget > 0; ++t) {
    // With 10 units per icon, a value of 47 rounds to 5 icons, then the per-value cap and the
    // remaining budget apply. Values that round below 1 draw nothing but keep their place on x.
    const std::int64_t icons = std::min({text::to_i64_sat(std::round(in.values[t] / u)), kBar3dIconCap, budget});
    if (icons < 1) continue;
    budget -= icons;
    for (std::int64_t i = 0; i < icons; ++i) {
      // Icons fill a column upwards before the next one starts. With 10 per column, icon 23 falls
      // in column 2, row 3, so it sits 1.1 to the right of its value's place and runs from 0.66 to
      // 0.84 in height.
      const double col = static_cast<double>(i / m), row = static_cast<double>(i % m);
      push(out, static_cast<double>(t) + col * 0.55, 0, row * 0.22, row * 0.22 + 0.18, 0.12, 0.12, t);
    }
  }
}

void multicategory(const Bar3dLayoutInput& in, std::vector<BarBlock>& out) {
  const auto& sc = in.super_categories;
  std::vector<double> p(in.categories, 0.0);
  for (std::size_t c = 1; c < in.categories; ++c) {
    // A change of super category widens the step to 1.6, and so does the first category past the
    // end of the list. Super categories A, A, B with four categories give positions 0, 1, 2.6 and
    // 4.2.
    double step = 1.0;
    if (c < sc.size()) step = sc[c - 1] == sc[c] ? 1.0 : 1.6;
    else if (c == sc.size()) step = 1.6;
    p[c] = p[c - 1] + step;
  }
  // Series take precedence over the plain value list and stand side by side in depth, centred on
  // 0.
  if (!in.series.empty()) {
    const double h = (static_cast<double>(in.series.size()) - 1.0) * 0.5;
    for (std::size_t c = 0; c < in.categories; ++c)
      for (std::size_t s = 0; s < in.series.size(); ++s) {
        const double v = series_at(in.series[s], c);
        if (std::isfinite(v)) push(out, p[c], static_cast<double>(s) - h, 0, v, 0.3, 0.3, s);
      }
    return;
  }
  for (std::size_t c = 0; c < in.categories; ++c) {
    const double v = value_at(in.values, c);
    if (std::isfinite(v)) push(out, p[c], 0, 0, v, 0.32, 0.32, c);
  }
}

}  // namespace

std::vector<BarBlock> bar3d_blocks(const Bar3dLayoutInput& in) {
  std::vector<BarBlock> out;
  // Variants 2 to 6 need both categories and series; without either, the list stays empty. The
  // other layouts can also draw from the value list alone.
  const bool grid = in.categories > 0 && !in.series.empty();
  switch (in.variant) {
    case 0: basic(in, out, false); break;
    case 1: basic(in, out, true); break;
    case 2: if (grid) out = segments(in, false); break;
    case 3: if (grid) out = segments(in, true); break;
    case 4: if (grid) relative(in, out); break;
    case 5: if (grid) grouped_stacked(in, out); break;
    case 6: if (grid) marimekko(in, out); break;
    case 7: pictogram(in, out); break;
    case 8: if (in.categories > 0) multicategory(in, out); break;
    default: break;
  }
  return out;
}

void append_bar_block_script(std::string& out, const std::vector<BarBlock>& blocks) {
  out.reserve(out.size() + 64 + blocks.size() * 60);
  text::put_i(out, "var BN=", static_cast<std::int64_t>(blocks.size()));
  // One writer serves all the decimal arrays through a member pointer. Each name brings its
  // leading comma and opening bracket, so an empty list still gives valid empty arrays.
  const auto field = [&](std::string_view name, double BarBlock::*f) {
    out += name;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (i) out += ',';
      // A width or total that overflowed must still leave a script that parses;
      // past 2^45 four decimals would write digits the value does not have.
      const double v = std::isfinite(blocks[i].*f) ? blocks[i].*f : 0.0;
      if (std::fabs(v) < 35184372088832.0) text::append_fixed(out, v, 4);
      else text::append_value(out, v);
    }
    out += ']';
  };
  field(",BX=[", &BarBlock::x);
  field(",BY=[", &BarBlock::y);
  field(",BZ0=[", &BarBlock::z0);
  field(",BZ1=[", &BarBlock::z1);
  field(",BHW=[", &BarBlock::half_width);
  field(",BHD=[", &BarBlock::half_depth);
  out += ",BCI=[";
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i) out += ',';
    // The colour index is a whole number, so it has its own loop instead of going through the
    // decimal writer.
    text::append_uint(out, blocks[i].series);
  }
  out += "];";
}

}  // namespace korv::plot
