// Sunburst, pie and funnel 3D charts: parts of a whole, drawn without axes;
// their axis labels only name the tooltip rows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/common/compensated_sum.hpp"

namespace korv::plot::stat3d {
namespace {

constexpr double kTau = 6.283185307179586;

const std::vector<std::string>& texts(const std::optional<std::vector<std::string>>& v) {
  static const std::vector<std::string> none;
  return v ? *v : none;
}
const std::vector<double>& nums(const std::optional<std::vector<double>>& v) {
  static const std::vector<double> none;
  return v ? *v : none;
}

// The shorter side of a page of width w and height h, as the engine takes it.
double shorter_side(const Frame3D& f) noexcept {
  return std::min(f.width > 0 ? static_cast<double>(f.width) : 1.0, f.height > 0 ? static_cast<double>(f.height) : 1.0);
}

// The thin parts of `members` (point indices) of a whole drawn along a rim
// of `rim` px: taken out of p, and their sum appended as one point of its
// own (its index past every item and the parts drawn as one before it),
// named by its label. Gives the parts folded and their share of the whole.
struct Folded {
  std::size_t count = 0;
  double share = 0.0;
  std::string label;
};
Folded fold_thin(Points3D& p, std::span<const std::size_t> members, double rim, std::string_view items,
                 std::vector<bool>& gone, std::size_t keep) {
  CompensatedSum whole;
  for (std::size_t k : members) whole += p.z[k];
  const double total = whole.value();
  Folded f;
  if (!(total > 0.0)) return f;
  ThinParts t = thin_parts(
      members.size(),
      [&](std::size_t m) { return p.z[members[m]] >= 0.0 ? p.z[members[m]] / total : std::numeric_limits<double>::quiet_NaN(); }, rim, items,
      keep);
  if (!t.count) return f;
  CompensatedSum sum;
  for (std::size_t m = 0; m < members.size(); ++m)
    if (t.thin[m]) {
      sum += p.z[members[m]];
      gone[members[m]] = true;
    }
  const double at = static_cast<double>(p.cl.size());
  p.x.push_back(at);
  p.y.push_back(p.y[members.front()]);
  p.z.push_back(sum.value());
  p.c.push_back(at);
  p.cl.push_back(t.label);
  f.count = t.count;
  f.share = std::min(sum.value() / total, 1.0);
  f.label = std::move(t.label);
  return f;
}

// Drops the points folded away (the parts drawn as one stay, at the end).
void drop_gone(Points3D& p, const std::vector<bool>& gone) {
  std::size_t w = 0;
  for (std::size_t k = 0; k < p.x.size(); ++k) {
    if (k < gone.size() && gone[k]) continue;
    p.x[w] = p.x[k];
    p.y[w] = p.y[k];
    p.z[w] = p.z[k];
    p.c[w] = p.c[k];
    ++w;
  }
  p.x.resize(w);
  p.y.resize(w);
  p.z.resize(w);
  p.c.resize(w);
}

// A funnel's stages past the page's allowance: the greatest drawn in their
// order, the rest one stage after them of their sum, each named by its own
// label (the engine thins what a frame draws apart itself).
void fold_stages(Points3D& p) {
  const std::size_t n = p.x.size(), keep = draw_allowance();
  if (n <= keep) {
    note_thinned(n, n, "stages", kFoldForm);
    return;
  }
  const FoldPlan plan = plan_fold(p.z, keep);
  Points3D f;
  for (const std::size_t k : plan.kept) {
    f.x.push_back(static_cast<double>(f.x.size()));
    f.z.push_back(p.z[k]);
    f.c.push_back(p.c[k]);
  }
  f.x.push_back(static_cast<double>(f.x.size()));
  f.z.push_back(plan.sum);
  f.c.push_back(static_cast<double>(p.cl.size()));
  p.cl.push_back(other_label(plan.folded.size()));
  f.y = f.x;
  p.x = std::move(f.x);
  p.y = std::move(f.y);
  p.z = std::move(f.z);
  p.c = std::move(f.c);
  note_thinned(plan.kept.size(), n, "stages", kFoldForm);
}

void write_share_chart(std::string& out, All& all, Points3D& p, std::uint8_t kind, std::string_view yl,
                       std::string_view zl, std::string_view family) {
  Frame3D f = read_frame(all, 700);
  f.x_label.clear();
  f.y_label = yl;
  f.z_label = zl;
  std::string script;
  fold_thin_parts(p, f, kind, family, script);
  std::string page;
  write_3d_page(page, f, kind, {p.x, p.y, p.z, p.c, p.cl, script});
  deliver(std::move(page), all.options, out);
}

void build_sunburst3d_chart(std::string_view json, std::string& out) {
  guarded("sunburst 3D", [&] {
    All all = parse_chart_input(json);
    say_node_lists("sunburst3d", texts(all.data.labels).size(), texts(all.data.parents).size(),
                   nums(all.data.values).size());
    Points3D p = sunburst_points(texts(all.data.labels), texts(all.data.parents), nums(all.data.values));
    write_share_chart(out, all, p, KIND_SUNBURST, "Ring", "Value", "sunburst3d");
  });
}

void build_pie3d_chart(std::string_view json, std::string& out) {
  guarded("pie 3D", [&] {
    All all = parse_chart_input(json);
    say_first_drawn("pie3d", {{"labels", texts(all.data.labels).size()}, {"values", nums(all.data.values).size()}},
                    "slices");
    Points3D p = share_points(texts(all.data.labels), nums(all.data.values),
                              all.options.sort_order ? std::string_view(*all.options.sort_order) : "none");
    write_share_chart(out, all, p, KIND_PIE, "", "", "pie3d");
  });
}

void build_funnel3d_chart(std::string_view json, std::string& out) {
  guarded("funnel 3D", [&] {
    All all = parse_chart_input(json);
    say_first_drawn("funnel3d", {{"labels", texts(all.data.labels).size()}, {"values", nums(all.data.values).size()}},
                    "stages");
    Points3D p = share_points(texts(all.data.labels), nums(all.data.values),
                              all.options.sort_order ? std::string_view(*all.options.sort_order) : "none");
    fold_stages(p);
    write_share_chart(out, all, p, KIND_FUNNEL, "Stage", "Value", "funnel3d");
  });
}

}  // namespace

Points3D sunburst_points(std::span<const std::string> labels, std::span<const std::string> parents,
                         std::span<const double> values) {
  Points3D p;
  const std::size_t n = std::min({parents.size(), labels.size(), values.size()});
  std::unordered_map<std::string, double> ring_of;
  ring_of.reserve(n + 1);
  ring_of.emplace(std::string(), 0.0);
  p.x.reserve(n);
  p.y.reserve(n);
  p.z.reserve(n);
  p.c.reserve(n);
  p.cl.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = ring_of.find(parents[i]);
    const double ring = it != ring_of.end() ? it->second + 1 : 1;
    ring_of[labels[i]] = ring;
    // A missing value has no segment (its children keep their ring); the
    // labels stay indexed by position, as the colour values read them.
    p.cl.push_back(labels[i]);
    if (is_missing(values[i])) continue;
    p.x.push_back(static_cast<double>(i));
    p.y.push_back(ring);
    p.z.push_back(values[i]);
    p.c.push_back(static_cast<double>(i));
  }
  return p;
}

void fold_thin_parts(Points3D& p, const Frame3D& f, std::uint8_t kind, std::string_view family,
                     std::string& script) {
  if (kind != KIND_PIE && kind != KIND_SUNBURST) return;
  const std::size_t n = p.x.size();
  std::vector<bool> gone(n, false);
  std::string note;
  if (kind == KIND_PIE) {
    // the engine's pie: radius 0.28 of the shorter side
    std::vector<std::size_t> all(n);
    for (std::size_t k = 0; k < n; ++k) all[k] = k;
    const Folded d = fold_thin(p, all, kTau * 0.28 * shorter_side(f), "slices", gone, draw_allowance());
    note_thinned(n - d.count, n, "slices", kFoldForm);
    if (!d.count) return;
    p.y.back() = p.x.back();  // a slice's Y is its place, as every slice's
    note = drawn_as_one("slice", d.label, 100.0 * d.share);
    say_small_marks(family, d.count, n, "slices", note);
    note = std::to_string(d.count) + " of " + std::to_string(n) + " slices " + note;
  } else {
    // the engine's rings: ring r of R reaches 0.3 (r + 1) / (R + 1) x 0.88 + 0.09 of the shorter side
    std::size_t R = 0;
    for (double y : p.y) R = std::max(R, static_cast<std::size_t>(y));
    std::vector<std::vector<std::size_t>> rings(R + 1);
    for (std::size_t k = 0; k < n; ++k) rings[static_cast<std::size_t>(p.y[k])].push_back(k);
    std::size_t count = 0, held = 0;
    Folded one;
    // (the page's allowance shared by the rings, each in proportion)
    std::vector<std::size_t> sizes;
    for (const auto& ring : rings) sizes.push_back(ring.size());
    const std::vector<std::size_t> keep = draw_allowance() == kNoAllowance
                                              ? std::vector<std::size_t>(rings.size(), kNoAllowance)
                                              : split_allowance(sizes, draw_allowance());
    for (std::size_t r = 0; r <= R; ++r) {
      if (rings[r].empty()) continue;
      const double rim = kTau * 0.3 * shorter_side(f) *
                         ((static_cast<double>(r) + 1) / (static_cast<double>(R) + 1) * 0.88 + 0.09);
      Folded d = fold_thin(p, rings[r], rim, "segments", gone, keep[r]);
      if (!d.count) continue;
      count += d.count;
      if (!held++) one = std::move(d);
    }
    note_thinned(n - count, n, "segments", kFoldForm);
    if (!count) return;
    note = held == 1 ? drawn_as_one("segment", one.label, 100.0 * one.share, "its ring")
                     : "are narrower than a pixel and are drawn as one segment 'Other' in each of the " +
                           std::to_string(held) + " rings that hold them";
    say_small_marks(family, count, n, "segments", note);
    note = std::to_string(count) + " of " + std::to_string(n) + " segments " + note;
  }
  const std::size_t first = p.cl.size() - (p.x.size() - n);
  drop_gone(p, gone);
  append_note_script(script, note);
  append_merged_script(script, first);
}

Points3D share_points(std::span<const std::string> labels, std::span<const double> values, std::string_view sort) {
  SortedLabelsValues s = sort_labels_values(labels, values, sort);
  Points3D p;
  const std::size_t n = std::min(s.labels.size(), s.values.size());
  // A missing value has no slice or stage; the labels stay indexed by position.
  p.x.reserve(n);
  p.z.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(s.values[i])) continue;
    p.x.push_back(static_cast<double>(i));
    p.z.push_back(s.values[i]);
  }
  p.y = p.x;
  p.c = p.x;
  s.labels.resize(n);
  p.cl = std::move(s.labels);
  return p;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_sunburst3d_chart, ::korv::plot::stat3d::build_sunburst3d_chart)
KORV_THINNING(build_sunburst3d_chart, ::korv::kFoldForm)
KORV_REGISTER_CALL(build_pie3d_chart, ::korv::plot::stat3d::build_pie3d_chart)
KORV_THINNING(build_pie3d_chart, ::korv::kFoldForm)
KORV_REGISTER_CALL(build_funnel3d_chart, ::korv::plot::stat3d::build_funnel3d_chart)
KORV_THINNING(build_funnel3d_chart, ::korv::kFoldForm)
