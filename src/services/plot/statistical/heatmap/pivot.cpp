// The pivot heatmap (cells with values, row and column totals) and the polar
// heatmap (rings of sectors read like a clock face).
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/value_form.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_scale.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;

namespace {

// The first `n` characters (not bytes) of a label.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t k = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (k == n) break;
      ++k;
    }
  }
  return s.substr(0, i);
}

// A cell's value text: the label where it fits the cell's width at its
// font or smaller (down to 7 px), else the compact label where that does;
// empty where neither does. `px` is the size it is written at.
struct CellTexts {
  double room = 0;
  std::size_t asked = 0, shown = 0;
  double px = 0;

  double size_within(std::string_view t, double font_px, bool bold) const {
    const double w = number_text_width(t, font_px, bold);
    if (w <= room) return font_px;
    const double smaller = std::floor(font_px * room / w * 2.0) / 2.0;
    return smaller >= 7.0 ? smaller : 0.0;
  }

  // The page's form for its texts, noted over all of them before any is written.
  ValueTextForm form;

  void note(double v, double font_px, bool bold) {
    if (form.compact() || !(std::fabs(v) >= 1000.0)) return;
    char buf[text::kValueMax];
    if (size_within(std::string_view(buf, static_cast<std::size_t>(text::write_label(buf, v) - buf)), font_px, bold) == 0 &&
        size_within(std::string_view(buf, static_cast<std::size_t>(text::write_compact_label(buf, v) - buf)), font_px,
                    bold) > 0)
      form.shown_compactly(v);
  }

  std::string_view fit(char* buf, double v, double font_px, bool bold) {
    ++asked;
    std::string_view t = form.write(buf, v);
    px = size_within(t, font_px, bold);
    if (px == 0 && !form.compact()) {
      t = std::string_view(buf, static_cast<std::size_t>(text::write_compact_label(buf, v) - buf));
      px = size_within(t, font_px, bold);
    }
    if (px == 0) return {};
    ++shown;
    return t;
  }

  // Closes a text's opening tag, smaller than its font where it has to be.
  void close_tag(std::string& o, double font_px) const {
    if (px < font_px) {
      text::put_f2(o, "\" style=\"font-size:", px);
      o.append("px");
    }
    o.append("\">");
  }
};

void total_cell(std::string& o, std::int64_t x, std::int64_t y, std::int64_t cw, std::int64_t ch, std::int64_t tx,
                std::int64_t ty, double v, std::string_view fill, std::string_view text_rest, bool with_text,
                CellTexts& texts, double font_px) {
  put_i(o, "<rect x=\"", x);
  put_i(o, "\" y=\"", y);
  put_i(o, "\" width=\"", cw);
  put_i(o, "\" height=\"", ch);
  o.append("\" fill=\"").append(fill).append("\" stroke=\"#ffffff\" stroke-width=\"0.6\"/>");
  if (!with_text) {
    ++texts.asked;
    return;
  }
  char buf[text::kValueMax];
  const std::string_view t = texts.fit(buf, v, font_px, true);
  if (t.empty()) return;
  put_i(o, "<text x=\"", tx);
  put_i(o, "\" y=\"", ty);
  o.append(text_rest.substr(0, text_rest.size() - 2));  // all but its closing `">`
  texts.close_tag(o, font_px);
  o.append(t);
  o.append("</text>");
}

// About 140 bytes a cell without its value text.
constexpr std::size_t kBytesPerCell = 140;

// The grid drawn with its column and row totals ct and rt.
void draw_pivot(std::string& out, const HeatmapSpec& spec, std::span<const double> ct, std::span<const double> rt) {
  const std::size_t R = spec.row_labels.size();
  const std::size_t C = spec.col_labels.empty() ? R : spec.col_labels.size();
  const auto cols = spec.col_labels.empty() ? spec.row_labels : spec.col_labels;
  const auto v = spec.flat_matrix.first(R * C);
  double lo, hi;
  present_span_or_unit(v, lo, hi);
  const double range = std::max(hi - lo, 1e-12);
  double grand = 0;
  for (double t : ct) grand += t;
  const std::int64_t Ci = static_cast<std::int64_t>(C), Ri = static_cast<std::int64_t>(R);
  const std::int64_t cw = std::max<std::int64_t>(std::max<std::int64_t>(std::int64_t{spec.width} - 210, 40) / (Ci + 1), 6);
  // Cells keep their 6 units: the page grows to hold them, the totals and
  // the margins.
  auto side = [](std::int64_t asked, std::int64_t cells, std::int64_t each, std::int64_t margins) {
    const double need = static_cast<double>(cells) * static_cast<double>(each);
    const std::int64_t grid = need >= 4e18 ? INT32_MAX : cells * each;
    return std::min<std::int64_t>(std::max<std::int64_t>(asked, margins + std::max<std::int64_t>(grid, 40)), INT32_MAX);
  };
  const std::int64_t W = side(spec.width, Ci + 1, cw, 210);
  const std::int64_t H1 = spec.height > 0 ? spec.height : (Ri + 1) * cw + 150;
  const std::int64_t ch = std::max<std::int64_t>(std::max<std::int64_t>(H1 - 150, 40) / (Ri + 1), 6);
  const std::int64_t H0 = side(H1, Ri + 1, ch, 150);
  say_heatmap_size("heatmap pivot", spec.width, spec.height > 0 ? H1 : H0, W, H0);
  // Names and values too close to read apart: every k-th row is named, and
  // rows lower than a line of 10 px show their values in their cards only.
  constexpr double kRowRoom = 12.0;
  const std::size_t row_every = label_step(static_cast<double>(ch), kRowRoom);
  const bool value_rows = static_cast<double>(ch) >= kRowRoom;
  // Column labels wider than their column turn and rise from it, as the
  // grid's do; the grid and the page move down by what they need past the
  // band under the title.
  double longest = 0;
  for (const std::string& c : cols) longest = std::max(longest, label_text_width(marked_name(c, 12), 10));
  const bool turned = longest > static_cast<double>(cw) - 2;
  constexpr double kSin = 0.6427876096865393, kCos = 0.766044443118978;
  const double rise = longest * kSin + 10 * kCos + 2, band = 82.0 - (spec.title.empty() ? 2.0 : 30.0);
  const std::int64_t down = turned && rise > band ? text::to_px(std::ceil(rise - band)) : 0;
  const std::size_t col_every = turned ? label_step(static_cast<double>(cw) * kSin, kRowRoom) : 1;
  const std::int64_t H = H0 + down, gy = 90 + down, ly = 82 + down;
  auto xc = [&](std::int64_t c) { return 110 + c * cw + cw / 2; };
  auto yb = [&](std::int64_t r) { return gy + r * ch + ch / 2 + 3; };
  // Under 300 bytes a cell with its value; a row or column adds its label
  // and its total.
  const std::size_t labels = text_bytes(spec.row_labels) + text_bytes(cols);
  PlotFrame f = open_svg_in_page(spec.title,
                                 capped_reserve(4096 + 6 * spec.title.size() + 512 * (R + C + 1) + labels, 300, R * C),
                                 heatmap_hover_json(spec));
  std::string& o = f.out;
  put_i(o, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", W);
  put_i(o, "\" height=\"", H);
  put_i(o, "\" viewBox=\"0 0 ", W);
  put_i(o, " ", H);
  o.append("\"><rect width=\"100%\" height=\"100%\" fill=\"#f8f9fa\"/>");
  // Every cell names its row and column on its card, from the names
  // written once.
  write_card_names(o, cols, C, R, [&](std::size_t r) { return std::string_view(spec.row_labels[r]); });
  if (!spec.title.empty()) {
    put_i(o, "<text x=\"", W / 2);
    o.append("\" y=\"22\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
             "font-weight=\"700\" fill=\"#1a202c\">");
    text::push_xml_escaped(o, spec.title);
    o.append("</text>");
  }
  // A turned name rises to the right: one whose box would reach the TOTAL
  // beside the last column is left to its cells' cards.
  const double total_left = static_cast<double>(xc(Ci)) - name_text_width("TOTAL", 10.0, true) * 0.5;
  for (std::size_t c = 0; c < C; c += col_every) {
    const std::int64_t x = xc(static_cast<std::int64_t>(c));
    if (turned) {
      const std::string shown = marked_name(cols[c], 12);
      const double reach = name_text_width(shown, 10.0, true) * kCos + 10.0 * kSin;
      if (static_cast<double>(x) + reach + 2.0 > total_left) continue;
    }
    put_i(o, "<text x=\"", x);
    put_i(o, "\" y=\"", ly);
    if (turned) {
      put_i(o, "\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\" "
               "font-weight=\"600\" transform=\"rotate(-40,", x);
      put_i(o, ",", ly);
      o.append(")\">");
    } else {
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\" "
               "font-weight=\"600\">");
    }
    text::push_xml_escaped(o, marked_name(cols[c], 12));
    o.append("</text>");
  }
  put_i(o, "<text x=\"", xc(Ci));
  put_i(o, "\" y=\"", ly);
  o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6366f1\" "
           "font-weight=\"800\">TOTAL</text>");
  // A text keeps a unit of its cell free at each side.
  CellTexts texts;
  texts.room = static_cast<double>(cw) - 2.0;
  if (value_rows) {
    for (double val : v)
      if (!is_missing(val)) texts.note(val, 10.0, false);
    for (double t : rt) texts.note(t, 10.0, true);
    for (double t : ct) texts.note(t, 10.0, true);
    texts.note(grand, 11.0, true);
  }
  constexpr std::string_view kTotalText =
      "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#fde68a\" font-weight=\"700\">";
  for (std::size_t r = 0; r < R; ++r) {
    const std::int64_t ri = static_cast<std::int64_t>(r);
    if (r % row_every == 0) {
      put_i(o, "<text x=\"104\" y=\"", yb(ri));
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\" "
               "font-weight=\"600\">");
      text::push_xml_escaped(o, marked_name(spec.row_labels[r], 14));
      o.append("</text>");
    }
    for (std::size_t c = 0; c < C; ++c) {
      const std::int64_t cj = static_cast<std::int64_t>(c);
      const double val = v[r * C + c];
      if (is_missing(val)) continue;  // an empty cell: no colour, no value text
      const double t = std::clamp(axis_part(val, lo, hi, range), 0.0, 1.0);  // (halves past the largest double)
      const std::uint32_t colour = heatmap_cell_color(t, spec);
      o.append("<rect data-idx=\"");
      text::append_uint(o, r * C + c);
      put_v(o, "\" data-v=\"", val);
      o.push_back('"');
      add_cell_card(o, r, c);
      put_i(o, " x=\"", 110 + cj * cw);
      put_i(o, "\" y=\"", gy + ri * ch);
      put_i(o, "\" width=\"", cw);
      put_i(o, "\" height=\"", ch);
      text::put_hex(o, "\" fill=\"", colour);
      o.append("\" stroke=\"#ffffff\" stroke-width=\"0.6\"/>");
      if (!value_rows) {
        ++texts.asked;
        continue;
      }
      char buf[text::kValueMax];
      const std::string_view shown = texts.fit(buf, val, 10.0, false);
      if (shown.empty()) continue;
      put_i(o, "<text x=\"", xc(cj));
      put_i(o, "\" y=\"", yb(ri));
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
      o.append(value_text_colour(colour));
      texts.close_tag(o, 10.0);
      o.append(shown);
      o.append("</text>");
    }
    total_cell(o, 110 + Ci * cw, gy + ri * ch, cw, ch, xc(Ci), yb(ri), rt[r], "#1e293b", kTotalText, value_rows,
               texts, 10.0);
  }
  put_i(o, "<text x=\"104\" y=\"", yb(Ri));
  o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6366f1\" "
           "font-weight=\"800\">TOTAL</text>");
  for (std::size_t c = 0; c < C; ++c) {
    const std::int64_t cj = static_cast<std::int64_t>(c);
    total_cell(o, 110 + cj * cw, gy + Ri * ch, cw, ch, xc(cj), yb(Ri), ct[c], "#1e293b", kTotalText, value_rows,
               texts, 10.0);
  }
  total_cell(o, 110 + Ci * cw, gy + Ri * ch, cw, ch, xc(Ci), yb(Ri), grand, "#312e81",
             "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#fef3c7\" "
             "font-weight=\"800\">", value_rows, texts, 11.0);
  if (texts.shown < texts.asked)
    diag::write_line("korvanth: heatmap pivot: " + std::to_string(texts.asked - texts.shown) + " of " +
                     std::to_string(texts.asked) +
                     " value and total texts are left out, their cells too small to hold them even in the compact "
                     "form (the cells' cards hold the values); a larger width or height would show them\n");
  out = close_svg_in_page(std::move(f));
}

}  // namespace

void render_pivot_heatmap(std::string& out, const HeatmapSpec& spec) {
  out.clear();
  const std::size_t R = spec.row_labels.size();
  const std::size_t C = spec.col_labels.empty() ? R : spec.col_labels.size();
  const auto cols = spec.col_labels.empty() ? spec.row_labels : spec.col_labels;
  if (R == 0 || spec.flat_matrix.size() / R < C) return;
  const GridTotals t = grid_totals(spec.flat_matrix.first(R * C), R, C);
  // More cells than a page holds within its budget are drawn in blocks,
  // each the mean of its cells, beside totals that stay the sums of theirs.
  // Cells large enough for their value texts take about twice the bytes: a
  // page past the budget is drawn again in blocks grown by what its cells
  // took.
  std::size_t kx = 1, ky = 1;
  grow_blocks_to_budget(R, C, kBytesPerCell, kx, ky);
  draw_blocks_within_budget(out, R, C, kx, ky, [&] {
    if (kx == 1 && ky == 1) return draw_pivot(out, spec, t.cols, t.rows);
    const CellBlocks cb = heatmap_cell_blocks(spec, cols, kx, ky);
    say_total_blocks("heatmap pivot", R, C, kx, ky);
    say_block_names("heatmap pivot", spec.row_labels, cols, kx, ky);
    draw_pivot(out, blocked_heatmap(spec, cb), block_sums(t.cols, kx), block_sums(t.rows, ky));
  });
}

namespace {

// Of the wheel: the radius of its inner disc and of its rim, and half the
// gap between two sectors (radians) and between two rings (units).
constexpr double kPolarDisc = 0.072, kPolarRim = 0.385, kSectorGap = 0.006108652381980153, kRingGap = 0.8;

// The wheel of every cell of the grid (a blocked grid: of every block).
void draw_polar(std::string& out, const HeatmapSpec& spec) {
  const std::size_t rows = spec.row_labels.size();
  const std::size_t cols = spec.col_labels.empty() ? 24 : spec.col_labels.size();
  double vmin, vmax;
  present_span_or_unit(spec.flat_matrix, vmin, vmax);
  auto norm = [&](double v) {
    if (!(vmax > vmin)) return 0.5;
    double t = axis_part(v, vmin, vmax, vmax - vmin);  // (halves past the largest double)
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return t;
  };
  const double S = static_cast<double>(std::min(spec.width, spec.height));
  const double cx = spec.width * 0.5, cy = spec.height * 0.5 + 10;
  const double r0 = kPolarDisc * S, R = S * kPolarRim, w = (R - r0) / static_cast<double>(rows);
  constexpr double delta = kSectorGap;
  constexpr double pi = std::numbers::pi;
  const std::int64_t ly = text::to_px(cy + R + 34);
  // A legend line wider than the page would run off both its edges: it
  // wraps into lines of as many entries as fit, each centred, the colour
  // bar and the page moving down by the lines added.
  const std::int64_t Wi = spec.width, Ri = static_cast<std::int64_t>(std::min<std::size_t>(rows, INT32_MAX));
  const std::int64_t per_line = Ri * 120 > Wi ? std::max<std::int64_t>((Wi - 20) / 120, 1) : Ri;
  const std::int64_t more = (Ri - 1) / per_line * 14;
  // The colour bar's labels stand 36 units under the legend's first line:
  // the page holds them, with room for their descent.
  const std::int64_t page_h = std::max<std::int64_t>(spec.height, ly + more + 42);
  const std::int64_t bx = (static_cast<std::int64_t>(spec.width) - 200) / 2;
  auto col_label = [&](std::size_t c) -> std::string_view {
    return spec.col_labels.empty() ? std::string_view() : std::string_view(spec.col_labels[c]);
  };
  const std::size_t cells = rows * cols;
  std::vector<HoverSlot> items;
  items.reserve(std::min<std::size_t>(cells, 1u << 22));
  // Under 256 bytes a sector and 160 its hover item (built as the sectors
  // are), besides the row and column names the item repeats twice; a row or
  // column adds its ring or tick, key and label.
  const std::size_t row_bytes = text_bytes(spec.row_labels), col_bytes = text_bytes(spec.col_labels);
  const std::size_t names = sat_add(sat_mul(cols, row_bytes), sat_mul(rows, col_bytes));
  const std::size_t base = sat_add(16384 + 6 * spec.title.size() + 512 * (rows + cols) + row_bytes + col_bytes,
                                   sat_add(names, names));
  PlotFrame f = open_svg_in_page(spec.title, capped_reserve(base, 256 + 160, cells));
  std::string& o = f.out;
  put_i(o, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", spec.width);
  put_i(o, "\" height=\"", page_h);
  text::put_hex(o, "\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/><defs><linearGradient id=\"ph-cscale\" "
                   "x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" stop-color=\"", spec.color_low);
  text::put_hex(o, "\"/><stop offset=\"1\" stop-color=\"", spec.color_high);
  o.append("\"/></linearGradient></defs>");
  auto centre = [&](std::string& s) {
    put_f2(s, "<circle cx=\"", cx);
    put_f2(s, "\" cy=\"", cy);
  };
  for (std::size_t k = 1; k < rows; ++k) {
    centre(o);
    put_f2(o, "\" r=\"", static_cast<double>(k) * w + r0);
    o.append("\" fill=\"none\" stroke=\"#060a14\" stroke-width=\"1.5\"/>");
  }
  auto point = [&](double rho, double a) {
    text::append_two_decimals(o, rho * std::cos(a) + cx);
    o.push_back(' ');
    text::append_two_decimals(o, rho * std::sin(a) + cy);
  };
  const double cd = static_cast<double>(cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t idx = r * cols + c;
      const double v = spec.flat_matrix[idx];
      const double ri = static_cast<double>(r) * w + r0 + kRingGap, ro = static_cast<double>(r + 1) * w + r0 - kRingGap;
      const double a0 = static_cast<double>(c) * 2 * pi / cd - pi / 2 + delta;
      const double a1 = static_cast<double>(c + 1) * 2 * pi / cd - pi / 2 - delta;
      HoverSlot slot;
      slot.title = spec.row_labels[r];
      slot.title.append(" \xC2\xB7 ").append(col_label(c));
      if (is_missing(v)) {  // an empty cell; its slot keeps the title only
        items.push_back(std::move(slot));
        continue;
      }
      o.append("<path data-idx=\"");
      text::append_uint(o, idx);
      o.append("\" d=\"M ");
      point(ri, a0);
      put_f2(o, " A ", ri);
      put_f2(o, " ", ri);
      o.append(" 0 0 1 ");
      point(ri, a1);
      o.append(" L ");
      point(ro, a1);
      put_f2(o, " A ", ro);
      put_f2(o, " ", ro);
      o.append(" 0 0 0 ");
      point(ro, a0);
      text::put_hex(o, " Z\" fill=\"", heatmap_cell_color(norm(v), spec));
      o.append("\"/>");
      std::string value = text::value_text(v);
      if (!spec.unit.empty()) value.append(" ").append(spec.unit);
      slot = html::hover_item_add_kv(std::move(slot), "Intensite", std::move(value));
      slot = html::hover_item_add_kv(std::move(slot), "Region", spec.row_labels[r]);
      slot = html::hover_item_add_kv(std::move(slot), "Heure locale", std::string(col_label(c)));
      items.push_back(std::move(slot));
    }
  }
  centre(o);
  put_f2(o, "\" r=\"", R);
  o.append("\" fill=\"none\" stroke=\"#1e293b\" stroke-width=\"1\"/>");
  centre(o);
  put_f2(o, "\" r=\"", r0);
  o.append("\" fill=\"#060a14\" stroke=\"#1e293b\" stroke-width=\"1\"/>");
  centre(o);
  o.append("\" r=\"3\" fill=\"#6366f133\"/>");
  // Where a column's name stands by its tick: centred past it, or at the
  // sides starting just past it and reading away from the wheel, cut to the
  // room left to the edge.
  struct Placed {
    bool side;
    double x, y, room;
  };
  auto place = [&](std::size_t c) {
    const double a = (static_cast<double>(c) + 0.5) * 2 * pi / cd - pi / 2;
    const double ca = std::cos(a), sa = std::sin(a);
    const bool side = std::fabs(ca) > 0.3 && label_text_width(col_label(c), 7.5) / 2 > 17;
    if (!side) return Placed{false, (R + 19) * ca + cx, (R + 19) * sa + cy + 3.5, 0.0};
    const double x = (R + 10) * ca + cx;
    return Placed{true, x, (R + 10) * sa + cy + 3.5, (ca > 0 ? spec.width - x : x) - 2};
  };
  // Every third name, or fewer where neighbours would meet around the wheel.
  const RingLabels named = least_clear_ring_step(cols, [&](std::size_t c, double* b) {
    const Placed p = place(c);
    const double a = (static_cast<double>(c) + 0.5) * 2 * pi / cd - pi / 2;
    const double w = p.side ? name_text_width(fitted_name(col_label(c), 7.5, p.room), 7.5)
                            : name_text_width(col_label(c), 7.5);
    b[0] = !p.side ? p.x - w / 2 : std::cos(a) > 0 ? p.x : p.x - w;
    b[2] = b[0] + w;
    b[1] = p.y - 0.905 * 7.5;
    b[3] = p.y + 0.212 * 7.5;
  }, 2.0, 3);
  const auto shown = [&](std::size_t c) { return named.every == 3 ? c % 3 == 0 : named.shown(c); };
  for (std::size_t c = 0; c < cols; ++c) {
    const double a = (static_cast<double>(c) + 0.5) * 2 * pi / cd - pi / 2;
    put_f2(o, "<line x1=\"", R * std::cos(a) + cx);
    put_f2(o, "\" y1=\"", R * std::sin(a) + cy);
    put_f2(o, "\" x2=\"", (R + 7) * std::cos(a) + cx);
    put_f2(o, "\" y2=\"", (R + 7) * std::sin(a) + cy);
    o.append("\" stroke=\"#1e293b\" stroke-width=\"0.6\"/>");
    if (shown(c)) {
      const double ca = std::cos(a);
      const std::string_view name = col_label(c);
      const Placed p = place(c);
      put_f2(o, "<text x=\"", p.x);
      put_f2(o, "\" y=\"", p.y);
      if (!p.side) {
        o.append("\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" fill=\"#334155\">");
        text::push_xml_escaped(o, name);
      } else {
        o.append(ca > 0 ? "\" text-anchor=\"start\"" : "\" text-anchor=\"end\"");
        o.append(" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" fill=\"#334155\">");
        append_fitted_name(o, name, 7.5, p.room);
      }
      o.append("</text>");
    }
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const std::int64_t ri = static_cast<std::int64_t>(r), line = ri / per_line;
    const std::int64_t in_line = std::min(per_line, Ri - line * per_line);
    const std::int64_t x = (Wi - in_line * 120) / 2 + 120 * (ri % per_line), ky = ly + line * 14;
    // The row's key colour is the mean of its present cells.
    double sum = -0.0, count = 0.0;
    for (std::size_t c = 0; c < cols; ++c)
      if (is_present(spec.flat_matrix[r * cols + c])) {
        sum += spec.flat_matrix[r * cols + c];
        count += 1.0;
      }
    const double m = sum / count;
    put_i(o, "<rect x=\"", x);
    put_i(o, "\" y=\"", ky - 5);
    text::put_hex(o, "\" width=\"8\" height=\"8\" rx=\"2\" fill=\"", heatmap_cell_color(norm(m), spec));
    // A swatch as light (or dark) as the page would not show: outlined.
    o.append("\" stroke=\"#64748b\" stroke-width=\"0.6");
    put_i(o, "\"/><text x=\"", x + 12);
    put_i(o, "\" y=\"", ky + 2);
    o.append("\" font-family=\"system-ui,sans-serif\" font-size=\"7.5\" fill=\"#475569\">");
    const std::string_view name = spec.row_labels[r];
    const std::string_view first = first_chars(name, 13);
    if (first.size() == name.size()) text::push_xml_escaped(o, name);
    else text::push_xml_escaped(o, first_chars(name, 12)), o.append(kEllipsis);
    o.append("</text>");
  }
  // The two ends of the bar share its 200 units, the high end's unit
  // (when the caller names one) taken off its half.
  const std::string unit = spec.unit.empty() ? std::string() : " " + std::string(spec.unit);
  const double ends[2] = {vmin, vmax}, rooms[2] = {98.0, 98.0 - label_text_width(unit, 6.5)};
  const ColourBarTexts bar_texts(ends, rooms, 6.5, BarTextForm::label);
  put_i(o, "<rect x=\"", bx);
  put_i(o, "\" y=\"", ly + more + 22);
  put_i(o, "\" width=\"200\" height=\"5\" rx=\"2\" fill=\"url(#ph-cscale)\"/><text x=\"", bx);
  put_i(o, "\" y=\"", ly + more + 36);
  o.append("\" text-anchor=\"start\" font-family=\"system-ui,sans-serif\" font-size=\"6.5\" fill=\"#334155\">");
  bar_texts.append(o, 0);
  put_i(o, "</text><text x=\"", bx + 200);
  put_i(o, "\" y=\"", ly + more + 36);
  o.append("\" text-anchor=\"end\" font-family=\"system-ui,sans-serif\" font-size=\"6.5\" fill=\"#334155\">");
  bar_texts.append(o, 1);
  text::push_xml_escaped(o, unit);
  o.append("</text>");
  if (!spec.title.empty()) {
    put_f2(o, "<text x=\"", cx);
    o.append("\" y=\"20\" text-anchor=\"middle\" font-family=\"system-ui,sans-serif\" font-size=\"9.5\" "
             "font-weight=\"700\" fill=\"#1a2744\" letter-spacing=\"3\" class=\"zk-ttl\">");
    text::push_xml_escaped(o, spec.title);
    o.append("</text>");
  }
  f.hover_json = html::hover_data_json(items);
  out = close_svg_in_page(std::move(f));
}

}  // namespace

void render_polar_heatmap(std::string& out, const HeatmapSpec& spec) {
  out.clear();
  const std::size_t rows = spec.row_labels.size();
  const std::size_t cols = spec.col_labels.empty() ? 24 : spec.col_labels.size();
  if (rows == 0 || spec.flat_matrix.size() / rows < cols) return;
  // A ring narrower than its two gaps and a unit of colour, or a sector
  // whose arc at the rim is narrower than its gap and a unit, is drawn
  // turned inside out or not at all: more rows or columns than the wheel
  // holds so are drawn in blocks, each the mean of its cells, as the grid
  // draws them; and blocks grow until the page holds its budget.
  const double S = static_cast<double>(std::min(spec.width, spec.height));
  const double band = S * (kPolarRim - kPolarDisc), rim = S * kPolarRim;
  auto most = [](double n) { return n >= 1.0 ? static_cast<std::size_t>(std::min(n, 1e15)) : std::size_t{1}; };
  const std::size_t rings = most(band / (2 * kRingGap + 1.0));
  const std::size_t sectors = spec.col_labels.empty() ? cols : most(6.283185307179586 / (2 * kSectorGap + 1.0 / rim));
  std::size_t kx = (cols + sectors - 1) / sectors, ky = (rows + rings - 1) / rings;
  const bool by_wheel = kx > 1 || ky > 1;
  // An unnamed wheel's 24 columns are never blocked.
  const std::vector<std::string> unnamed(spec.col_labels.empty() ? cols : 0);
  const std::span<const std::string> names =
      spec.col_labels.empty() ? std::span<const std::string>(unnamed) : spec.col_labels;
  draw_blocks_within_budget(out, rows, spec.col_labels.empty() ? 1 : cols, kx, ky, [&] {
    if (kx == 1 && ky == 1) return draw_polar(out, spec);
    HeatmapSpec cells = spec;
    cells.col_labels = names;
    const CellBlocks cb = heatmap_cell_blocks(cells, names, kx, ky);
    say_cell_blocks("heatmap polar", rows, cols, kx, ky, "each sector the mean of its values",
                    by_wheel ? "the wheel's " + std::to_string(rings) + " rings of " + std::to_string(sectors) +
                                   " sectors"
                             : std::string(kBudgetHolds));
    say_block_names("heatmap polar", spec.row_labels, spec.col_labels, kx, ky);
    draw_polar(out, blocked_heatmap(cells, cb));
  });
}

}  // namespace korv::plot
