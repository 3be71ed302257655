// The hierarchy variants `basic`, `outlined` and `leaf_focus`: the labels,
// parents and values lists drawn as nested circles.
#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/circle_pack/circle_pack_record.hpp"
#include "services/plot/statistical/circle_pack/common.hpp"
#include "services/plot/statistical/circle_pack/fold.hpp"
#include "services/plot/statistical/common/label_index.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

std::string render_circle_pack_hierarchy(const CirclePackSpec& spec, bool outlined, bool leaf_focus, bool gradient) {
  using namespace circle_pack_detail;
  std::size_t n = std::min({spec.labels.size(), spec.parents.size(), spec.values.size()});
  std::string out;
  if (n == 0) return out;

  const LabelIndex index(std::span<const std::string>(spec.labels).first(n));
  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < n; ++i) {
    if (spec.parents[i].empty()) {
      roots.push_back(i);
    } else if (const std::size_t at = index.find(spec.parents[i]); at != LabelIndex::npos) {
      children[at].push_back(i);
    }
  }

  // Post-order from the roots; the visited marks keep the walk finite.
  // A missing value adds nothing to the sums; a node without a value and
  // without a child that has one is not drawn, its place in the ring stays.
  std::vector<double> agg(spec.values.begin(), spec.values.begin() + static_cast<std::ptrdiff_t>(n));
  for (double& v : agg) v = present_or(v, 0.0);
  std::vector<char> seen(n, 0);
  for (const std::size_t root : roots) {
    std::vector<std::pair<std::size_t, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [q, expanded] = stack.back();
      stack.pop_back();
      if (expanded) {
        double sum = -0.0;
        for (const std::size_t c : children[q]) sum += agg[c];
        if (sum > agg[q]) agg[q] = sum;
        continue;
      }
      if (seen[q]) continue;
      seen[q] = 1;
      stack.push_back({q, true});
      for (auto it = children[q].rbegin(); it != children[q].rend(); ++it)
        if (!seen[*it]) stack.push_back({*it, false});
    }
  }
  double total = 0.0;
  for (const std::size_t root : roots) total += agg[root];

  // Past the page's allowance the smallest circles fold among their
  // siblings: the rest is drawn from the folded forest, every value the whole's.
  std::optional<PackNodes> folded = fold_pack_nodes(spec, n, children, roots, agg, seen);
  std::vector<std::string_view> labels, parents;
  std::span<const double> values(spec.values.data(), n);
  const std::vector<HoverSlot>* slots = &spec.hover;
  if (folded) {
    n = folded->labels.size();
    labels = std::move(folded->labels);
    parents = std::move(folded->parents);
    values = folded->values;
    agg = std::move(folded->agg);
    children = std::move(folded->children);
    roots = std::move(folded->roots);
    slots = &folded->hover;
  } else {
    labels.assign(spec.labels.begin(), spec.labels.begin() + static_cast<std::ptrdiff_t>(n));
    parents.assign(spec.parents.begin(), spec.parents.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const auto colour_of = [&](const PackCircle& c, std::size_t i) {
    return folded && folded->merged[i] ? kMergedMarkColour : series_colour(spec.palette, static_cast<std::size_t>(c.group));
  };

  std::vector<std::uint64_t> depth(n, 0), group(n, 0);
  {
    std::vector<char> queued(n, 0);
    std::deque<std::size_t> queue(roots.begin(), roots.end());
    for (const std::size_t root : roots) queued[root] = 1;
    std::uint64_t counter = 0;
    while (!queue.empty()) {
      const std::size_t q = queue.front();
      queue.pop_front();
      for (const std::size_t c : children[q]) {
        if (queued[c]) continue;
        queued[c] = 1;
        depth[c] = depth[q] + 1;
        group[c] = counter;
        queue.push_back(c);
      }
      if (depth[q] == 0) group[q] = counter++;
    }
  }

  const std::int32_t w = spec.width, h = spec.height;
  const double r0 = std::max(static_cast<double>(std::min(w, h)) * 0.5 - 20.0, 30.0);
  const double share = size_measure(total);
  std::vector<PackCircle> circles(n);
  for (std::size_t i = 0; i < n; ++i) {
    PackCircle& c = circles[i];
    c.label = labels[i];
    c.children = children[i];
    c.r = std::sqrt(agg[i] / share) * r0;
    c.depth = depth[i];
    c.group = group[i];
  }
  place_pack_roots(circles, agg, roots, w, h, spec.padding);
  for (const std::size_t root : roots) pack_circle_children(circles, agg, root, spec.padding);

  // A circle with its tooltip attributes and label takes up to about 300
  // bytes past the label's text, which it may write twice.
  const std::string hover = html::hover_data_json(*slots);
  std::size_t label_bytes = 0;
  for (const std::string_view l : labels) label_bytes += l.size();
  const std::uint64_t id = next_chart_id();
  out = html::chart_page_buffer(spec.title, id, html::page_frame_size(spec.title) + capped_reserve(4096 + 2 * label_bytes, 400, n) + html::page_tail_size(hover.size()));
  write_svg_open(out, w, h);
  write_title_text(out, spec.title, w);
  if (gradient) {
    // One radial gradient per node, in node order: circle i is filled from cpg<i>.
    out.append("<defs>");
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t colour = colour_of(circles[i], i);
      text::put_i(out, "<radialGradient id=\"cpg", static_cast<std::int64_t>(i));
      text::put_hex(out, "\"><stop offset=\"0%\" stop-color=\"", colour);
      text::put_hex(out, "\" stop-opacity=\"0.9\"/><stop offset=\"100%\" stop-color=\"", colour);
      out.append("\" stop-opacity=\"0.45\"/></radialGradient>");
    }
    out.append("</defs>");
  }

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return larger_first(circles[a].r, circles[b].r); });
  // Names largest first; one that would cross a name written before it is
  // left to its circle's card. A name that a later, smaller circle covers
  // is written after every circle, in the ink of the circles over it.
  const auto drawn = [&](std::size_t i) { return !(is_missing(values[i]) && !(agg[i] > 0)); };
  const auto font_of = [&](const PackCircle& c) { return std::max(std::min(c.r * 0.28, 13.0), 8.0); };
  const auto cover_opacity = [&](const PackCircle& c) {
    if (outlined || (leaf_focus && !c.children.empty())) return 0.0;
    if (gradient) return 0.675;  // the gradient's stops, 0.9 and 0.45, taken at their mean
    if (leaf_focus) return 0.85;
    return c.depth == 0 ? 0.25 : c.depth == 1 ? 0.55 : 0.80;
  };
  LabelRoom names;
  SeenAtPoints under;
  std::vector<std::size_t> name_at(n, SIZE_MAX), own_cover(n, 0);
  for (const std::size_t i : order) {
    const PackCircle& c = circles[i];
    if (!drawn(i) || !spec.show_text || !(!leaf_focus || c.children.empty()) || !(c.r > 12.0)) continue;
    const double fs = font_of(c), hw = 0.5 * name_text_width(c.label, fs, !spec.earlier_form && c.depth <= 1);
    if (names.take(c.x - hw, c.y + 4.0 - 0.8 * fs, c.x + hw, c.y + 4.0 + 0.25 * fs, 0.0))
      name_at[i] = under.add(c.x, c.y + 4.0 - 0.35 * fs);
  }
  std::size_t covers = 0;
  for (const std::size_t i : order) {
    if (!drawn(i)) continue;
    const PackCircle& c = circles[i];
    const double o = cover_opacity(c);
    if (o > 0.0) {
      under.cover_circle(c.x, c.y, std::isnan(c.r) ? 2.0 : std::max(c.r, 2.0), colour_of(c, i), o);
      ++covers;
    }
    own_cover[i] = covers;
  }
  const auto weight_of = [&](const PackCircle& c) -> std::string_view {
    return spec.earlier_form ? "" : c.depth <= 1 ? "700" : "400";
  };
  bool covered = false;
  for (const std::size_t i : order) {
    if (!drawn(i)) continue;
    const PackCircle& c = circles[i];
    const std::uint32_t colour = colour_of(c, i);
    const bool leaf = c.children.empty();
    text::put_f2(out, "<circle cx=\"", c.x);
    text::put_f2(out, "\" cy=\"", c.y);
    text::put_f2(out, "\" r=\"", std::isnan(c.r) ? 2.0 : std::max(c.r, 2.0));
    out.push_back('"');
    append_pack_card(out, parents[i], c.label, agg[i]);
    text::put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
    // An unfilled circle takes the pointer only on its stroke; pointer-events
    // makes its inside hover like the filled variants.
    if (outlined) {
      text::put_hex(out, "\" fill=\"none\" pointer-events=\"all\" stroke=\"", colour);
      out.append("\" stroke-width=\"2\"/>");
    } else if (leaf_focus && !leaf) {
      text::put_hex(out, "\" fill=\"none\" pointer-events=\"all\" stroke=\"", colour);
      out.append("\" stroke-width=\"1\" stroke-opacity=\"0.35\" stroke-dasharray=\"3,3\"/>");
    } else if (gradient) {
      text::put_i(out, "\" fill=\"url(#cpg", static_cast<std::int64_t>(i));
      out.append(")\"/>");
    } else if (leaf_focus) {
      text::put_hex(out, "\" fill=\"", colour);
      out.append("\" fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"0.75\"/>");
    } else {
      text::put_hex(out, "\" fill=\"", colour);
      out.append(c.depth == 0 ? "\" fill-opacity=\"0.25\"/>"
                 : c.depth == 1 ? "\" fill-opacity=\"0.55\"/>"
                                : "\" fill-opacity=\"0.80\"/>");
    }
    if (name_at[i] == SIZE_MAX) continue;
    if (under.last_cover(name_at[i]) > own_cover[i]) {
      covered = true;
      continue;
    }
    // (in the ink of every circle over it, the larger ones under its own)
    write_label(out, c.x, c.y, leaf_focus && leaf ? leaf_ink(out) : under.ink(name_at[i], "#1e293b"), weight_of(c),
                font_of(c), c.label, w);
  }
  if (covered)
    for (const std::size_t i : order)
      if (name_at[i] != SIZE_MAX && under.last_cover(name_at[i]) > own_cover[i])
        write_label(out, circles[i].x, circles[i].y, under.ink(name_at[i], "#1e293b"), weight_of(circles[i]),
                    font_of(circles[i]), circles[i].label, w);
  out.append("</svg>");
  html::write_page_tail(out, id, hover);
  return out;
}

}  // namespace korv::plot
