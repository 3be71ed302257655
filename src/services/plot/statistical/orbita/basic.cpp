// The orbita renderer: every variant is the classic drawing with one flag
// switching single elements, sizes or colours.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/orbita/orbita_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::put_v;

namespace {

// The largest value (0 at least) and the least (0 at most) of every value.
struct ValueEnds {
  double m = 0.0, least = 0.0;
};

ValueEnds value_ends(std::span<const double> values) {
  ValueEnds e;
  for (double v : values)
    if (is_present(v)) {
      e.m = std::max(e.m, v);
      e.least = std::min(e.least, v);
    }
  return e;
}

std::string draw_orbita(const OrbitaSpec& spec, bool bubble, bool trail, bool glow, bool delta, bool minimal,
                        ValueEnds ends) {
  const std::size_t s_count = spec.series_names.size();
  const std::size_t l_count = spec.labels.size();
  std::string page;
  // The product is checked by division so that huge counts cannot wrap.
  if (s_count == 0 || l_count == 0 || spec.matrix.size() / s_count < l_count) return page;

  const double w = spec.width, h = spec.height;
  const double t = spec.title.empty() ? 0.0 : 22.0;
  const double cx = w * 0.5, cy = (h + t) * 0.5;
  const double m = ends.m, least = ends.least;
  const double div = fitted_top(m);  // values below 1e-9 fill the orbit too
  // A trail point lies within 0.2 of a gap of its orbit: the largest value
  // outside, the least (0 where none is below it) inside, so that a negative
  // value stays on its own spoke, nearer the centre, however large.
  const double trail_span = map_span(least, m);

  const std::uint64_t id = next_chart_id();
  const std::string hover = html::hover_data_json(spec.hover);
  // A point with its path step and value, each label's spoke and each ring's
  // name, and both names again on each of their points' cards (cut there).
  std::size_t svg = capped_reserve(4096, 180, s_count * l_count);
  for (const std::string& label : spec.labels)
    svg = sat_add(svg, sat_add(300 + 6 * label.size(), sat_mul(s_count, 6 * std::min(label.size(), kTipTextCut))));
  for (std::size_t s = 0; s < s_count; ++s)
    svg = sat_add(svg, sat_add(600 + 6 * spec.series_names[s].size(),
                               sat_mul(l_count, 6 * std::min(spec.series_names[s].size(), kTipTextCut))));
  page = html::chart_page_buffer(spec.title, id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(hover.size()), svg));
  // Sizes below 0 would make the root invalid; they are written as 0.
  put_i(page, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", std::max(spec.width, 0));
  put_i(page, "\" height=\"", std::max(spec.height, 0));
  page.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (glow) {
    page.append("<defs>");
    for (std::size_t s = 0; s < s_count; ++s) {
      put_i(page, "<filter id=\"og", static_cast<std::int64_t>(s));
      page.append("\"><feGaussianBlur stdDeviation=\"3\" result=\"b\"/><feMerge><feMergeNode in=\"b\"/>"
                  "<feMergeNode in=\"SourceGraphic\"/></feMerge></filter>");
    }
    page.append("</defs>");
  }
  if (!spec.title.empty()) {
    put_f2(page, "<text x=\"", cx);
    page.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" "
                "font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(page, spec.title);
    page.append("</text>");
  }

  const double sn = static_cast<double>(s_count);
  const double r_use = std::max(std::min(w, h) * 0.5 - 48.0 - t * 0.5, 40.0);
  const double gap = std::fmin(spec.orbit_gap, (r_use - spec.inner_r) / sn);
  const double base_r = minimal ? 2.5 : 4.5;
  auto orbit = [&](std::size_t s) { return spec.inner_r + (static_cast<double>(s) + 0.5) * gap; };

  const double ln = static_cast<double>(l_count);
  std::vector<double> cosines(l_count), sines(l_count);
  for (std::size_t j = 0; j < l_count; ++j) {
    const double a = static_cast<double>(j) * 6.283185307179586 / ln + (-1.5707963267948966);
    cosines[j] = std::cos(a);
    sines[j] = std::sin(a);
  }
  auto dot_radius = [&](double v) {
    // A negative radius is an SVG error; such dots shrink to nothing.
    return bubble ? std::fmax(std::fmin(v / div * 8.0 + 2.5, 14.0), 0.0) : base_r;
  };

  // Ring names stand in a row left of the centre, one orbit gap apart:
  // every k-th where the row is too close for all, and none whose middle a
  // dot (drawn after) would cover. Every dot's card names both.
  double widest_ring = 0.0;
  for (const std::string& name : spec.series_names) widest_ring = std::max(widest_ring, name_text_width(name, 9.0));
  const std::size_t ring_every = label_step(gap, widest_ring + 4.0);
  const double name_middle = cy + 4.0 - 0.35 * 9.0;
  SeenAtPoints under_names;
  for (std::size_t s = 0; s < s_count; ++s)
    under_names.add(cx - orbit(s) - 4.0 - 0.5 * name_text_width(spec.series_names[s], 9.0), name_middle);
  for (std::size_t s = 0; s < s_count; ++s)
    for (std::size_t j = 0; j < l_count; ++j) {
      const double v = spec.matrix[s * l_count + j];
      if (is_missing(v)) continue;
      const double r = dot_radius(v), y = cy + orbit(s) * sines[j];
      if (std::fabs(y - name_middle) > r) continue;  // clear of the names' row
      under_names.cover_circle(cx + orbit(s) * cosines[j], y, r, series_colour(spec.palette, s), 1.0);
    }
  const double r_out = spec.inner_r + (sn + 0.2) * gap;
  double widest = 0.0;
  if (spec.show_labels)
    for (const std::string& label : spec.labels) widest = std::max(widest, name_text_width(label, 10.0));
  const RingLabels named = ring_label_step(l_count, r_out + 14.0, widest + 4.0);
  // The ring names' row runs left to the page's edge, or to the spoke name
  // written across it there.
  double row_end = 2.0;
  if (spec.show_labels)
    for (std::size_t j = 0; j < l_count; ++j)
      if (named.shown(j) && outward_anchor(cosines[j]) == TickAnchor::end &&
          std::fabs((r_out + 14.0) * sines[j]) < 12.0)
        row_end = std::max(row_end, cx + (r_out + 14.0) * cosines[j] + 4.0);
  for (std::size_t s = 0; s < s_count; ++s) {
    const double rs = orbit(s);
    if (!minimal) {
      put_f2(page, "<circle cx=\"", cx);
      put_f2(page, "\" cy=\"", cy);
      put_f2(page, "\" r=\"", rs);
      page.append("\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.8\" stroke-dasharray=\"3,3\"/>");
    }
    if (s % ring_every != 0 || under_names.last_cover(s) != 0) continue;
    put_f2(page, "<text x=\"", cx - rs - 4.0);
    put_f2(page, "\" y=\"", cy + 4.0);
    // the ring's colour where it reads on the page, else that colour moved toward the ink rule's
    put_hex(page, "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"",
            hued_ink_on_page(series_colour(spec.palette, s), 0.8));
    page.append("\" fill-opacity=\"0.8\">");
    append_row_name(page, spec.series_names[s], 9.0, cx - rs - 4.0 - row_end);
    page.append("</text>");
  }

  for (std::size_t j = 0; j < l_count; ++j) {
    const double c = cosines[j], q = sines[j];
    if (!minimal) {
      put_f2(page, "<line x1=\"", cx + 0.6 * spec.inner_r * c);
      put_f2(page, "\" y1=\"", cy + 0.6 * spec.inner_r * q);
      put_f2(page, "\" x2=\"", cx + r_out * c);
      put_f2(page, "\" y2=\"", cy + r_out * q);
      page.append("\" stroke=\"#f1f5f9\" stroke-width=\"0.5\"/>");
    }
    if (spec.show_labels && named.shown(j)) {
      put_f2(page, "<text x=\"", cx + (r_out + 14.0) * c);
      put_f2(page, "\" y=\"", cy + (r_out + 14.0) * q + 4.0);
      page.append("\" text-anchor=\"");
      page.append(anchor_word(outward_anchor(c)));
      page.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"500\" fill=\"#374151\">");
      // set outward, a name is cut where it would pass the page
      append_name_on_page(page, spec.labels[j], 10.0, cx + (r_out + 14.0) * c, outward_anchor(c), spec.width);
      page.append("</text>");
    }
  }

  std::vector<std::pair<double, double>> pts;
  for (std::size_t s = 0; s < s_count; ++s) {
    const double rs = orbit(s);
    const std::uint32_t colour = series_colour(spec.palette, s);
    const double* row = spec.matrix.data() + s * l_count;
    if (trail) {
      pts.clear();
      pts.reserve(l_count);
      bool gaps = false;
      for (std::size_t j = 0; j < l_count; ++j) {
        const double rho = (axis_part(row[j], least, m, trail_span) - 0.5) * gap * 0.4 + rs;
        pts.emplace_back(cx + rho * cosines[j], cy + rho * sines[j]);
        gaps = gaps || is_missing(row[j]);
      }
      // The trail breaks at a missing value and closes only when whole.
      put_hex(page, "<path fill=\"none\" stroke=\"", colour);
      page.append("\" stroke-width=\"1.5\" stroke-opacity=\"0.6\" d=\"");
      bool pen = false;
      for (std::size_t j = 0; j < l_count; ++j) {
        if (is_missing(row[j])) {
          pen = false;
          continue;
        }
        put_f2(page, pen ? "L" : "M", pts[j].first);
        put_f2(page, ",", pts[j].second);
        pen = true;
      }
      page.append(gaps ? "\"/>" : "Z\"/>");
    }
    for (std::size_t j = 0; j < l_count; ++j) {
      const double v = row[j];
      if (is_missing(v)) continue;  // no dot; the spoke and its label stay
      const double radius = dot_radius(v);
      std::uint32_t fill = colour;
      if (delta && s >= 1) {
        const double d = v - spec.matrix[(s - 1) * l_count + j];
        if (d > 1e-9) fill = 0x22c55e;
        else if (d < -1e-9) fill = 0xef4444;
      }
      put_f2(page, "<circle cx=\"", cx + rs * cosines[j]);
      put_f2(page, "\" cy=\"", cy + rs * sines[j]);
      put_f2(page, "\" r=\"", radius);
      put_hex(page, "\" fill=\"", fill);
      page.append("\"");
      if (glow) put_i(page, " filter=\"url(#og", static_cast<std::int64_t>(s)), page.append(")\"");
      put_i(page, minimal ? " fill-opacity=\"0.9\" stroke=\"none\" data-idx=\""
                          : " fill-opacity=\"0.85\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"",
            static_cast<std::int64_t>(s * l_count + j));
      // a dot's card names its ring and its spoke, written or not, and shows its value
      put_v(page, "\" data-v=\"", v);
      page.append("\" data-lbl=\"");
      append_card_name(page, spec.series_names[s], spec.labels[j]);
      page.append("\"/>");
    }
  }
  page.append("</svg>");
  html::write_page_tail(page, id, hover);
  return page;
}

// Past the draw's allowance of series or labels, consecutive ones are drawn
// in blocks, named by their ends: a block's dot is the mean of its present
// values, and the sizes and trails keep the whole matrix's largest and
// least value.
std::optional<OrbitaSpec> orbita_blocks(const OrbitaSpec& spec) {
  const std::size_t keep = draw_allowance();
  const std::size_t S = spec.series_names.size(), L = spec.labels.size();
  if (keep == kNoAllowance || S == 0 || L == 0 || spec.matrix.size() / S < L) return std::nullopt;
  const std::size_t ks = (S + keep - 1) / keep, kl = (L + keep - 1) / keep;
  const std::size_t bs = (S + ks - 1) / ks, bl = (L + kl - 1) / kl;
  note_thinned(bs, S, "series", kBlockForm);
  note_thinned(bl, L, "labels", kBlockForm);
  if (ks == 1 && kl == 1) return std::nullopt;
  OrbitaSpec b;
  b.title = spec.title;
  b.series_names = run_names(spec.series_names, ks);
  b.labels = run_names(spec.labels, kl);
  b.inner_r = spec.inner_r;
  b.orbit_gap = spec.orbit_gap;
  b.width = spec.width;
  b.height = spec.height;
  b.show_labels = spec.show_labels;
  // a block of series takes its first series' colour
  for (std::size_t a = 0; a < bs; ++a) b.palette.push_back(series_colour(spec.palette, a * ks));
  b.matrix.assign(bs * bl, 0.0);
  std::vector<CompensatedSum> sums(bs * bl);
  std::vector<std::size_t> counts(bs * bl, 0);
  for (std::size_t s = 0; s < S; ++s)
    for (std::size_t j = 0; j < L; ++j) {
      const double v = spec.matrix[s * L + j];
      if (!is_present(v)) continue;
      const std::size_t at = (s / ks) * bl + j / kl;
      sums[at] += v;
      ++counts[at];
    }
  for (std::size_t k = 0; k < b.matrix.size(); ++k)
    b.matrix[k] = counts[k] ? sums[k].value() / double(counts[k]) : std::numeric_limits<double>::quiet_NaN();
  return b;
}

}  // namespace

std::string render_orbita(const OrbitaSpec& spec, bool bubble, bool trail, bool glow, bool delta, bool minimal) {
  const ValueEnds ends = value_ends(spec.matrix);
  const std::optional<OrbitaSpec> blocks = orbita_blocks(spec);
  return draw_orbita(blocks ? *blocks : spec, bubble, trail, glow, delta, minimal, ends);
}

}  // namespace korv::plot
