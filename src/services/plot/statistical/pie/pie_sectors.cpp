// One pie or ring of slices: geometry, hatch definitions, caption, sectors,
// in-slice percentages or floating labels, centre texts and legend rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/common/compensated_sum.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/point_texts.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"

namespace korv::plot {

using text::append_two_decimals;
using text::put_f2;
using text::put_v;
using text::put_i;

namespace {

constexpr double kTurn = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kFullTurnMin = 6.282185307179586;  // 2π − 0.001

// x × 100 + 0.5, truncated and saturated to 32 bits.
void put_whole_percent(std::string& out, double f) { text::append_int(out, text::to_px(f * 100.0 + 0.5)); }

// k = i + offset, written as a wrapping signed 32-bit integer.
std::int32_t pattern_id(std::size_t i, std::uint64_t offset) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) + offset));
}

void put_point(std::string& out, double x, double y) {
  append_two_decimals(out, x);
  out.push_back(',');
  append_two_decimals(out, y);
}

std::string_view hatch_of(std::string_view kind) {
  if (kind == "dots") return "<circle cx=\"5\" cy=\"5\" r=\"1.6\" fill=\"#0d1117\" opacity=\"0.55\"/>";
  if (kind == "cross")
    return "<path d=\"M0,5 L10,5 M5,0 L5,10\" stroke=\"#0d1117\" stroke-width=\"1.2\" opacity=\"0.5\"/>";
  if (kind == "diagonal") return "<path d=\"M0,10 L10,0\" stroke=\"#0d1117\" stroke-width=\"1.4\" opacity=\"0.55\"/>";
  return "<path d=\"M0,3 L10,3 M0,7 L10,7\" stroke=\"#0d1117\" stroke-width=\"1.4\" opacity=\"0.55\"/>";
}

void write_patterns(std::string& out, std::span<const std::uint32_t> palette, std::size_t n,
                    const SectorSpec& s, const std::vector<bool>& merged) {
  const std::string_view hatch = hatch_of(s.pattern);
  out.append("<defs>");
  for (std::size_t i = 0; i < n; ++i) {
    if (!merged.empty() && merged[i]) continue;
    put_i(out, "<pattern id=\"zk-pat-", pattern_id(i, s.pattern_id_offset));
    out.append("\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" fill=\"");
    text::append_hex_rgb(out, series_colour(palette, i + s.color_offset));
    out.append("\"/>");
    out.append(hatch);
    out.append("</pattern>");
  }
  out.append("</defs>");
}

// A slice's share as its label writes it, "37%".
std::string_view whole_percent(char (&buf)[32], double f) noexcept {
  char* p = text::write_int(buf, text::to_px(f * 100.0 + 0.5));
  *p++ = '%';
  return {buf, static_cast<std::size_t>(p - buf)};
}

// The share (12 px, above y2) and the name (10 px, below) between top and
// bottom: a label that would leave the page slides along its circle round
// the slice, so it stays clear of the slice too; one past x_lo..x_hi moves
// in. A label that would cross one written before it is not written.
void write_floating_label(std::string& out, LabelRoom& room, double sx, double sy, double R, double m, double f,
                          std::uint32_t colour, std::string_view label, double x_lo, double x_hi, double top,
                          double bottom) {
  const double c = std::cos(m), sn = std::sin(m);
  const double reach = R + 34.0;
  double x2 = sx + reach * c, y2 = sy + reach * sn;
  double lc = c, ls = sn;  // the leader's direction
  const double lo = top + 15.0, hi = bottom - 14.0;
  if ((y2 < lo || y2 > hi) && lo <= hi) {
    y2 = std::clamp(y2, lo, hi);
    const double dy = y2 - sy;
    const double dx = std::sqrt(std::max(0.0, reach * reach - dy * dy));
    x2 = c >= 0.0 ? sx + dx : sx - dx;
    lc = (x2 - sx) / reach;
    ls = dy / reach;
  }
  {
    // a label past the page's side moves in, its leader with it
    const bool east = c >= 0.0;
    char buf[32];
    const double wide = std::max(number_text_width(whole_percent(buf, f), 12.0, true),
                                 name_text_width(marked_name(label, 16), 10.0));
    double x0 = east ? x2 + 6.0 : x2 - 6.0 - wide;
    if (x0 + wide > x_hi) x0 = x_hi - wide;
    if (x0 < x_lo) x0 = x_lo;
    const double moved = x0 - (east ? x2 + 6.0 : x2 - 6.0 - wide);
    if (!room.take(x0, y2 - 15.0, x0 + wide, y2 + 14.0)) return;
    x2 += moved;
  }
  put_f2(out, "<line x1=\"", sx + (R + 4.0) * lc);
  put_f2(out, "\" y1=\"", sy + (R + 4.0) * ls);
  put_f2(out, "\" x2=\"", x2);
  put_f2(out, "\" y2=\"", y2);
  text::put_hex(out, "\" stroke=\"", colour);
  out.append("\" stroke-width=\"1\" opacity=\"0.6\"/>");
  const bool right = c >= 0.0;  // NaN goes left
  const double tx = right ? x2 + 6.0 : x2 - 6.0;
  const std::string_view anchor = right ? "start" : "end";
  put_f2(out, "<text class=\"zk-val\" x=\"", tx);
  put_f2(out, "\" y=\"", y2 - 3.0);
  out.append("\" text-anchor=\"").append(anchor);
  out.append("\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"12\" font-weight=\"700\" fill=\"");
  // the slice's colour where it reads on the page, else that colour moved toward the ink rule's
  text::append_hex_rgb(out, hued_ink_on_page(colour));
  out.append("\">");
  put_whole_percent(out, f);
  put_f2(out, "%</text><text x=\"", tx);
  put_f2(out, "\" y=\"", y2 + 11.0);
  out.append("\" text-anchor=\"").append(anchor);
  out.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"").append(ink_on_page("#64748b")).append("\">");
  push_marked_name(out, label, 16);
  out.append("</text>");
}

void write_centre_texts(std::string& out, double cx, double cy, double r, const SectorSpec& s) {
  const double fs = r > 0.0 ? std::clamp(0.55 * r, 14.0, 36.0) : 22.0;
  put_f2(out, "<text class=\"zk-val\" x=\"", cx);
  put_f2(out, "\" y=\"", cy);
  put_f2(out,
         "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"-apple-system,Arial,sans-serif\" "
         "font-weight=\"800\" font-size=\"",
         fs);
  // In the hole, on the page.
  out.append("\" fill=\"").append(ink_on_page("#f1f5f9")).append("\" pointer-events=\"none\">");
  text::push_xml_escaped(out, s.center_text);
  out.append("</text>");
  if (s.center_subtext.empty()) return;
  put_f2(out, "<text x=\"", cx);
  put_f2(out, "\" y=\"", cy + 0.85 * fs);
  out.append("\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"Arial,sans-serif\" "
             "font-weight=\"600\" font-size=\"11\" fill=\"");
  out.append(ink_on_page("#94a3b8")).append("\" letter-spacing=\"0.08em\" pointer-events=\"none\">");
  text::push_xml_escaped(out, s.center_subtext);
  out.append("</text>");
}

// Slices narrower than a pixel, drawn together as one slice after the others.
struct MergedSlices {
  std::vector<bool> merged;  // by slice; empty when none is
  std::size_t count = 0;
  double value = 0.0;  // their sum
  double part = 0.0;   // their share of the pie's total
  std::size_t index = 0;  // its data-idx and legend key: past every slice and hover slot
  std::string label;
};

// Slices whose arc at the rim is shorter than a pixel (`rim` is the rim's
// length for the whole total): two or more of them become one slice, as
// they show nothing apart, and the line says how many. One such slice stays
// as it is.
MergedSlices merge_thin_slices(const PieRenderSpec& spec, std::span<const double> values, const ScaledSum& total,
                               double rim) {
  MergedSlices m;
  const std::size_t n = values.size();
  ThinParts t = thin_parts(
      n,
      [&](std::size_t i) {
        return is_slice(values[i]) ? total.share(values[i]) : std::numeric_limits<double>::quiet_NaN();
      },
      rim, "slices");
  note_thinned(n - t.count, n, "slices", kFoldForm);
  if (!t.count) return m;
  CompensatedSum value, part;
  for (std::size_t i = 0; i < n; ++i)
    if (t.thin[i]) {
      value += values[i];
      part += total.share(values[i]);
    }
  m.merged = std::move(t.thin);
  m.value = value.value();
  m.part = part.value();
  m.count = t.count;
  m.index = std::max(n, spec.hover.size());
  m.label = std::move(t.label);
  PieRenderSpec::Merged& all = spec.merged;
  all.slices += m.count;
  all.share = m.part * 100.0;
  all.label = m.label;
  ++all.pies;
  return m;
}

void write_legend_rows(std::string& out, std::span<const std::uint32_t> palette, std::span<const std::string> labels,
                       std::span<const double> values, std::size_t n, const ScaledSum& total, const SectorSpec& s,
                       const MergedSlices& m) {
  const std::size_t rows = m.count ? n - m.count + 1 : n;
  const std::int32_t lx = text::to_px(s.left + 0.66 * s.width);
  const std::int32_t ly =
      text::to_px(s.top + std::max((s.height - 22.0 * static_cast<double>(rows)) / 2.0, 30.0));
  std::uint32_t y = static_cast<std::uint32_t>(ly);
  // The two x texts are the same on every row: written once, copied at a
  // fixed size (each is at most 11 bytes, within the slack of a row).
  constexpr std::size_t kX = 32;
  char rect_x[kX] = {}, text_x[kX] = {};
  const std::size_t rect_x_len = static_cast<std::size_t>(text::write_int(rect_x, lx) - rect_x);
  const std::size_t text_x_len = static_cast<std::size_t>(
      text::write_int(text_x, static_cast<std::int32_t>(static_cast<std::uint32_t>(lx) + 17u)) - text_x);
  constexpr std::size_t kRowMost = 336;  // 297 written besides the name, and 21 of the copies' slack
  // Rows go in blocks under one room: the room's setup is paid per block.
  constexpr std::size_t kBlock = 64;
  // Row k of n + 1 is the merged slices' when there are some.
  const std::size_t last = m.count ? n + 1 : n;
  for (std::size_t from = 0; from < last; from += kBlock) {
    const std::size_t to = std::min(last, from + kBlock);
    std::size_t most = 0;
    for (std::size_t i = from; i < to; ++i)
      most += kRowMost + 6 * std::min<std::size_t>(i < n ? labels[i].size() : m.label.size(), 22);
    text::Room w(out, most);
    char* q = w.p;
    for (std::size_t i = from; i < to; ++i) {
      if (i < n && !m.merged.empty() && m.merged[i]) continue;
      const bool other = i == n;
      const std::int32_t yi = static_cast<std::int32_t>(y);
      const std::string_view name = other ? std::string_view(m.label) : std::string_view(labels[i]);
      const double v = other ? m.value : values[i];
      q = text::write_lit(q, "<g data-legend=\"1\" style=\"display:none\" data-series=\"");
      q = text::write_int(q, static_cast<std::int64_t>((other ? m.index : i) + s.index_offset));
      q = text::write_lit(q, "\"><rect x=\"");
      std::memcpy(q, rect_x, kX);
      q += rect_x_len;
      q = text::write_lit(q, "\" y=\"");
      q = text::write_int(q, yi);
      q = text::write_lit(q, "\" width=\"13\" height=\"13\" rx=\"3\" fill=\"");
      q = text::write_hex_rgb(q, other ? kMergedMarkColour : series_colour(palette, i + s.color_offset));
      q = text::write_lit(q, "\"/><text x=\"");
      std::memcpy(q, text_x, kX);
      q += text_x_len;
      q = text::write_lit(q, "\" y=\"");
      q = text::write_int(q, static_cast<std::int32_t>(y + 11u));
      q = text::write_lit(q, "\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#cbd5e1\">");
      q = write_marked_name(q, name, 22);
      if (is_slice(v)) {  // a missing or negative item keeps its row, without a share
        q = text::write_lit(q, " (");
        q = text::write_two_decimals(q, (other ? m.part : total.share(v)) * 100.0);
        q = text::write_lit(q, "%)");
      }
      q = text::write_lit(q, "</text></g>");
      y += 22u;
    }
    w.p = q;
  }
}

// write_pie_arc with the end point's cosine and sine at hand: a slice's
// start is the previous slice's end, so each angle is turned once.
void write_arc_to(std::string& out, double cx, double cy, double rad, double from, double to, double cos_to,
                  double sin_to, const char* large, char sweep_flag);

using SlicePoints = PointTexts<','>;

// " A" radius "," radius " 0 " of one circle, written once per pie.
struct ArcLead {
  static constexpr std::size_t kMost = 56;
  explicit ArcLead(double rad) noexcept {
    char* p = text::write_lit(text, " A");
    p = text::write_two_decimals(p, rad);
    *p++ = ',';
    p = text::write_two_decimals(p, rad);
    len = static_cast<std::size_t>(text::write_lit(p, " 0 ") - text);
  }
  char text[kMost] = {};
  std::size_t len;
};

// The most a common slice writes besides its label, with the slack the
// fixed-size copies of point texts and arc leads write past their ends.
constexpr std::size_t kSliceMost = 528;  // at most 517 written, and 3 of slack

// An arc shorter than a full turn, its end point taken through the point
// texts: at most 109 bytes.
char* raw_arc(char* p, const ArcLead& lead, SlicePoints& points, double cx, double cy, double rad, double cos_to,
              double sin_to, const char* large, char sweep_flag) noexcept {
  std::memcpy(p, lead.text, ArcLead::kMost);
  p += lead.len;
  *p++ = large[0];
  *p++ = ',';
  *p++ = sweep_flag;
  *p++ = ' ';
  return points.put(p, cx + rad * cos_to, cy + rad * sin_to);
}

}  // namespace

void report_merged_slices(const PieRenderSpec& spec) {
  const PieRenderSpec::Merged& m = spec.merged;
  if (m.pies == 1) {
    say_small_marks("pie", m.slices, m.of, "slices", drawn_as_one("slice", m.label, m.share));
  } else {
    say_small_marks("pie", m.slices, m.of, "slices",
                    "are narrower than a pixel and are drawn as one slice 'Other' in each of the " +
                        std::to_string(m.pies) + " pies that hold them");
  }
  spec.merged = {};
}

void write_pie_arc(std::string& out, double cx, double cy, double rad, double from, double to, const char* large,
               char sweep_flag) {
  if (std::fabs(to - from) >= kFullTurnMin) {
    const double mid = (from + to) / 2.0;
    put_f2(out, " A", rad);
    put_f2(out, ",", rad);
    out.append(" 0 0,").push_back(sweep_flag);
    out.push_back(' ');
    put_point(out, cx + rad * std::cos(mid), cy + rad * std::sin(mid));
    large = "0";
    from = mid;
  }
  put_f2(out, " A", rad);
  put_f2(out, ",", rad);
  out.append(" 0 ").append(large).push_back(',');
  out.push_back(sweep_flag);
  out.push_back(' ');
  put_point(out, cx + rad * std::cos(to), cy + rad * std::sin(to));
}

namespace {

void write_arc_to(std::string& out, double cx, double cy, double rad, double from, double to, double cos_to,
                  double sin_to, const char* large, char sweep_flag) {
  if (std::fabs(to - from) >= kFullTurnMin) {
    write_pie_arc(out, cx, cy, rad, from, to, large, sweep_flag);
    return;
  }
  put_f2(out, " A", rad);
  put_f2(out, ",", rad);
  out.append(" 0 ").append(large).push_back(',');
  out.push_back(sweep_flag);
  out.push_back(' ');
  put_point(out, cx + rad * cos_to, cy + rad * sin_to);
}

}  // namespace

bool is_slice(double v) noexcept { return is_present(v) && !(v < 0.0); }

ScaledSum slice_total(std::span<const double> values) noexcept {
  return scaled_sum(values, [](double v) { return is_slice(v); });
}

void report_left_out_slices(std::span<const std::string> labels, std::span<const double> values) {
  std::string line;
  std::size_t count = 0;
  const std::size_t n = std::min(labels.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_present(values[i]) || !(values[i] < 0.0)) continue;
    line.append(count++ == 0 ? "" : ", ");
    json::append_quoted_excerpt(line, cut_name(labels[i], 40), '\'');
    line.append(" (");
    text::append_value(line, values[i]);
    line.push_back(')');
  }
  if (count == 0) return;
  diag::write_line("korvanth: pie: " + std::string(count == 1 ? "slice " : "slices ") + line +
                   " left out: pie slices take values of 0 or more\n");
}

void draw_pie_sectors(std::string& out, const PieRenderSpec& spec, std::span<const std::string> labels,
                      std::span<const double> values, std::span<const double> pull, const SectorSpec& s) {
  const std::size_t n = std::min(labels.size(), values.size());
  if (n == 0) return;
  report_left_out_slices(labels.first(n), values.first(n));
  const ScaledSum total = slice_total(values.first(n));
  if (!total.positive()) return;
  const std::span<const std::uint32_t> palette = spec.palette;

  const double w = s.side_legend ? s.width * 0.62 : s.width;
  // A caption takes an 18 px line atop its rectangle; one lower than that
  // (a grid of more pies than the page has lines) would write its caption
  // over its neighbours', so the caption is left to its slices' cards.
  const bool captioned = s.show_caption == 1 && !s.caption.empty();
  const double reserve = captioned && s.height >= 18.0 ? 18.0 : 0.0;
  const std::string_view owner = captioned && reserve == 0.0 ? s.caption : std::string_view();
  const double sweep = s.sweep > 0.0 ? std::min(s.sweep, kTurn) : kTurn;
  const bool full = !(sweep < kFullTurnMin);
  const double k1 = full ? 0.9 : 1.7, k2 = full ? 0.42 : 0.46, k3 = full ? 0.52 : 0.82;
  const double scale = std::clamp(std::isnan(s.radius_scale) ? 0.05 : s.radius_scale, 0.05, 1.0);
  const double R = scale * std::max(1.0, k2 * std::min(k1 * (s.height - reserve), w));
  const double r = s.inner_ratio > 0.0 ? std::min(0.9, s.inner_ratio) * R : 0.0;
  const double cx = s.left + w / 2.0;
  const double cy = s.top + reserve + (s.height - reserve) * k3;
  const bool ring = r > 0.0;

  spec.merged.of += n;
  const MergedSlices merged = merge_thin_slices(spec, values.first(n), total, sweep * R);
  if (!s.pattern.empty()) write_patterns(out, palette, n, s, merged.merged);
  if (reserve == 18.0) {
    put_f2(out, "<text x=\"", cx);
    put_f2(out, "\" y=\"", s.top + 14.0);
    out.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"12\" "
               "font-weight=\"700\" fill=\"");
    out.append(ink_on_page("#cbd5e1")).append("\">");
    // a caption wider than its cell is cut, whole in its title
    append_row_name(out, s.caption, 12.0, w - 4.0, true);
    out.append("</text>");
  }

  double b = s.start_angle;
  double cb = std::cos(b), sb = std::sin(b);
  const ArcLead outer_lead(R), inner_lead(r);
  SlicePoints centres, outer, inner;
  // One slice of share f from where the last one ended; `patterned` fills it
  // with its hatch when the pie has one.
  LabelRoom room;
  auto slice = [&](std::size_t i, double v, double f, std::string_view label, std::uint32_t colour, bool patterned,
                   double p) {
    const bool summed = i >= n;  // the merged slice carries the sum of its slices
    const double a = sweep * f;
    const double m = b + a / 2.0;
    const double e = b + a;
    p = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 0.6);
    // The mid-angle is turned only when the slice is pulled or labelled: an
    // unpulled slice at a finite angle sits at the centre exactly.
    const double pr = p * R;
    const bool labelled = s.labeled || (spec.show_pct && f >= spec.min_label_frac);
    double cm = 0.0, sm = 0.0, sx = cx, sy = cy;
    if (labelled || !(pr == 0.0) || !std::isfinite(m)) {
      cm = std::cos(m);
      sm = std::sin(m);
      sx = cx + pr * cm;
      sy = cy + pr * sm;
    }
    const char* large = a > kPi ? "1" : "0";
    const double ce = std::cos(e), se = std::sin(e);

    if (std::fabs(e - b) < kFullTurnMin) {
      // The common slice, written raw: path, label, value, share and colour.
      text::Room w(out, kSliceMost + (owner.empty() ? 6 * label.size() : card_name_most(owner, label)));
      char* q = text::write_lit(w.p, "<path data-idx=\"");
      q = text::write_int(q, static_cast<std::int64_t>(i + s.index_offset));
      q = text::write_lit(q, "\" d=\"M");
      if (ring) {
        q = outer.put(q, sx + R * cb, sy + R * sb);
        q = raw_arc(q, outer_lead, outer, sx, sy, R, ce, se, large, '1');
        q = text::write_lit(q, " L");
        q = inner.put(q, sx + r * ce, sy + r * se);
        q = raw_arc(q, inner_lead, inner, sx, sy, r, cb, sb, large, '0');
      } else {
        q = centres.put(q, sx, sy);
        q = text::write_lit(q, " L");
        q = outer.put(q, sx + R * cb, sy + R * sb);
        q = raw_arc(q, outer_lead, outer, sx, sy, R, ce, se, large, '1');
      }
      q = text::write_lit(q, " Z\" data-lbl=\"");
      q = owner.empty() ? text::write_xml_escaped(q, label) : write_card_name(q, owner, label);
      q = text::write_lit(q, "\" data-v=\"");
      q = summed ? text::write_derived(q, v) : text::write_value(q, v);
      q = text::write_lit(q, "\" data-kv-Part=\"");
      q = text::write_two_decimals(q, f * 100.0);
      if (!patterned) {
        q = text::write_lit(q, "%\" fill=\"");
        q = text::write_hex_rgb(q, colour);
      } else {
        q = text::write_lit(q, "%\" fill=\"url(#zk-pat-");
        q = text::write_int(q, pattern_id(i, s.pattern_id_offset));
        *q++ = ')';
      }
      w.p = ring ? text::write_lit(q, "\" stroke=\"#0d1117\" stroke-width=\"1.5\"/>")
                 : text::write_lit(q, "\" stroke=\"#0d1117\" stroke-width=\"1.8\"/>");
    } else {
      if (ring) {
        put_i(out, "<path data-idx=\"", static_cast<std::int64_t>(i + s.index_offset));
        out.append("\" d=\"M");
        put_point(out, sx + R * cb, sy + R * sb);
        write_arc_to(out, sx, sy, R, b, e, ce, se, large, '1');
        out.append(" L");
        put_point(out, sx + r * ce, sy + r * se);
        write_arc_to(out, sx, sy, r, e, b, cb, sb, large, '0');
        out.append(" Z\"");
        out.append(" data-lbl=\"");
      } else {
        put_i(out, "<path data-idx=\"", static_cast<std::int64_t>(i + s.index_offset));
        out.append("\" d=\"M");
        put_point(out, sx, sy);
        out.append(" L");
        put_point(out, sx + R * cb, sy + R * sb);
        write_arc_to(out, sx, sy, R, b, e, ce, se, large, '1');
        out.append(" Z\"");
        out.append(" data-lbl=\"");
      }
      if (owner.empty())
        text::push_xml_escaped(out, label);
      else
        append_card_name(out, owner, label);
      (summed ? text::put_derived : text::put_v)(out, "\" data-v=\"", v);
      put_f2(out, "\" data-kv-Part=\"", f * 100.0);
      if (!patterned) {
        text::put_hex(out, "%\" fill=\"", colour);
      } else {
        put_i(out, "%\" fill=\"url(#zk-pat-", pattern_id(i, s.pattern_id_offset));
        out.push_back(')');
      }
      out.append(ring ? "\" stroke=\"#0d1117\" stroke-width=\"1.5\"/>" : "\" stroke=\"#0d1117\" stroke-width=\"1.8\"/>");
    }

    if (s.labeled) {
      write_floating_label(out, room, sx, sy, R, m, f, colour, label, s.left, s.left + s.width, s.top,
                           s.top + s.height);
    } else if (labelled && [&] {
                 // a share that would cross one written before it is left to the slice's card
                 const double lr = ring ? (R + r) / 2.0 : 0.66 * R;
                 char buf[32];
                 // (the width is the widest face's: shares on neighbour slices may touch)
                 const double hw = 0.42 * number_text_width(whole_percent(buf, f), 11.0, true);
                 const double x = sx + lr * cm, y = sy + lr * sm;
                 return room.take(x - hw, y - 6.0, x + hw, y + 6.0, 0.0);
               }()) {
      const double lr = ring ? (R + r) / 2.0 : 0.66 * R;
      put_f2(out, "<text class=\"zk-val\" x=\"", sx + lr * cm);
      put_f2(out, "\" y=\"", sy + lr * sm);
      out.append("\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"Arial,sans-serif\" "
                 "font-size=\"11\" font-weight=\"700\" fill=\"");
      out.append(ink_on_mark(colour, 1.0, "#fff")).append("\" pointer-events=\"none\">");
      put_whole_percent(out, f);
      out.append("%</text>");
    }
    b = e;
    cb = ce;
    sb = se;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    if (!is_slice(v)) continue;  // no sector; the others close the circle
    if (merged.count && merged.merged[i]) continue;
    slice(i, v, total.share(v), labels[i], series_colour(palette, i + s.color_offset), !s.pattern.empty(),
          i < pull.size() ? pull[i] : 0.0);
  }
  if (merged.count) slice(merged.index, merged.value, merged.part, merged.label, kMergedMarkColour, false, 0.0);

  if (!s.center_text.empty()) write_centre_texts(out, cx, cy, r, s);
  if (s.side_legend) write_legend_rows(out, palette, labels, values, n, total, s, merged);
}

}  // namespace korv::plot
