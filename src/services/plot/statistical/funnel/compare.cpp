// The compare funnel: one funnel per series, side by side, each scaled to its
// own largest value.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {

using text::put_i;

namespace {

struct StageNumbers {
  double value, first, previous;
  ScaledSum total;  // in units of 2^unit where the stages' sum passes the largest double
};

// v as a percent of base x 2^unit, one decimal; a percent that passes the
// largest double (a stage far above a tiny first one) from its power of two.
void percent_part(std::string& out, double v, double base, int unit = 0) {
  if (!(base > 0.0)) {
    out.append("0.0%");
    return;
  }
  const double p = (unit == 0 ? v : std::ldexp(v, -unit)) / base * 100.0;
  append_quotient_one_decimal(out, p, v, base, 100.0, unit);
  out.push_back('%');
}

// The parts that `text_info` names, joined with " · ".
void value_text(std::string& out, std::string_view info, const StageNumbers& s) {
  bool first_part = true;
  std::size_t pos = 0;
  while (true) {
    const std::size_t plus = info.find('+', pos);
    const std::string_view word = info.substr(pos, plus == std::string_view::npos ? std::string_view::npos : plus - pos);
    const std::size_t before = out.size();
    if (!first_part) out.append(" \xc2\xb7 ");
    const std::size_t mark = out.size();
    const double v = s.value;
    if (word == "value") {
      // One decimal of the largest unit the value reaches; past a thousand
      // T its leading digits with the exponent, as the compact label.
      static constexpr double kUnit[] = {1e3, 1e6, 1e9, 1e12};
      static constexpr char kName[] = {'k', 'M', 'B', 'T'};
      // (a value below 1e-4 would write its zeros, up to 323 of them)
      if (v >= 1e15 || (v != 0.0 && std::fabs(v) < 1e-4)) {
        text::append_compact_label(out, v);
      } else if (v >= 1000.0) {
        int u = 3;
        while (u > 0 && v < kUnit[u]) --u;
        text::append_fixed(out, v / kUnit[u], 1);
        out.push_back(kName[u]);
      } else {
        text::append_shortest(out, v);
      }
    } else if (word == "percent_initial") {
      percent_part(out, v, s.first);
    } else if (word == "percent_previous") {
      percent_part(out, v, s.previous);
    } else if (word == "percent_total") {
      percent_part(out, v, s.total.sum, s.total.unit);
    }
    if (out.size() == mark) out.resize(before);  // no part, no separator
    else first_part = false;
    if (plus == std::string_view::npos) break;
    pos = plus + 1;
  }
}

// Where a stage's text may go: inside the stage, centred, or beside its
// right side.
// The funnels' columns across the page, 20 px in from each side: 24 px
// apart while a column is three times as wide as its gap, in whole pixels;
// past that columns and gaps shrink together, a gap a quarter of a column's
// pitch, in real numbers written with two decimals (a stage's width is its
// share of the column, which whole pixels round to nothing), so any number
// of series stays across the page.
struct SideBySide {
  bool whole = true;
  double pitch = 0.0, width = 0.0;

  SideBySide(std::int32_t page_w, std::size_t n) {
    const std::int32_t n32 = count32(n);
    const std::int32_t gaps = mul32w(24, std::max(sub32w(n32, 1), 0));
    const std::int32_t w = div32w(sub32w(sub32w(page_w, 40), gaps), n32);
    whole = w >= 72;
    if (whole) {
      width = w;
      pitch = add32w(w, 24);
    } else {
      pitch = std::max(0.0, static_cast<double>(page_w) - 40.0) / (static_cast<double>(n) - 0.25);
      width = 0.75 * pitch;
    }
  }
  double centre(std::size_t i) const noexcept {
    if (!whole) return 20.0 + pitch * static_cast<double>(i) + width / 2.0;
    const auto w = static_cast<std::int32_t>(width);
    return add32w(add32w(20, w / 2), mul32w(count32(i), static_cast<std::int32_t>(pitch)));
  }
  // A stage's width at `ratio` of the column's, and half of it.
  double across(double ratio) const noexcept {
    return whole ? static_cast<double>(text::to_px(ratio * width)) : ratio * width;
  }
  double half(double w) const noexcept { return whole ? static_cast<double>(static_cast<std::int32_t>(w) / 2) : w / 2.0; }
  void put(std::string& out, std::string_view lit, double x) const {
    if (whole) text::put_i(out, lit, text::to_px(x));
    else text::put_f2(out, lit, x);
  }
};

struct TextSpot {
  std::int32_t y = 0;
  double beside_x = 0.0, inside_room = 0.0, beside_room = 0.0;
};

}  // namespace

void render_funnel_compare(std::string& out, const FunnelRender& f) {
  const std::size_t n = f.series.size();
  if (n == 0) return;
  const std::int32_t plot_h = sub32w(f.height, 80);
  // Each funnel draws the stages the plot holds at a pixel each, as a single
  // column does; the stages past them are left out.
  const std::size_t held = stages_held(plot_h, 2);
  const auto shown_of = [&](const FunnelSeries& s) {
    return held >= 1 ? std::min(s.values.size(), held) : s.values.size();
  };
  std::size_t all_values = 0, all_stages = 0;
  for (const auto& s : f.series) {
    all_values += std::min<std::size_t>(shown_of(s), 1u << 20);
    all_stages += s.values.size();
  }
  // About 520 bytes a value.
  PlotFrame page = open_svg_in_page(f.title, 640 * std::min<std::size_t>(all_values, 1u << 20) + 2048,
                                    html::hover_data_json(f.hover));
  std::string& svg = page.out;
  write_svg_open(svg, f.width, f.height);
  if (!f.title.empty()) {
    write_title_text(svg, f.title, f.width / 2, 26);
  }
  const SideBySide cols(f.width, n);
  const double col_w = cols.width;
  std::uint64_t k = 0;
  std::size_t left_out = 0;
  std::string text_buf, later;
  // The series' names under the title: one crossing the title goes a few
  // px lower, one crossing a name before it is left to its funnel's cards.
  LabelRoom title_room, name_room(48.0);
  if (!f.title.empty()) {
    const double tw = label_text_width(f.title, 15.0);
    title_room.hold(f.width / 2.0 - tw / 2.0, 26.0 - 0.9 * 15.0, f.width / 2.0 + tw / 2.0, 26.0 + 0.25 * 15.0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const FunnelSeries& s = f.series[i];
    if (s.values.empty()) continue;
    const std::vector<std::string>* stage_labels = i < f.category_series.size() ? &f.category_series[i] : nullptr;
    const std::size_t shown = shown_of(s);
    left_out += s.values.size() - shown;
    // Missing stages take no part in the scale, the totals or the ratios. The
    // scale is that of the stages drawn; the total stays the series' own.
    double largest = 0.0;
    for (std::size_t j = 0; j < shown; ++j) {
      const double v = s.values[j];
      if (is_present(v) && v > largest) largest = v;
    }
    const ScaledSum total = scaled_sum(s.values, is_present);
    // Each funnel at its own scale, however small its values; the floor only
    // keeps a funnel of zeros off a division by 0.
    const double scale = largest > 0.0 ? largest : 1e-12;
    const auto first_present = std::find_if(s.values.begin(), s.values.end(), is_present);
    const double first = first_present != s.values.end() ? *first_present : 0.0;
    double previous = first;
    const std::uint32_t colour = funnel_series_colour(f, i);
    const double c = cols.centre(i);
    {
      // a side's name keeps over its own column and on the page, cut
      // there, whole in its title
      const double room = std::min(anchored_room(c, TickAnchor::middle, f.width, 2.0), col_w + 20.0);
      const NameFit fit = fit_name(s.name, 12.0, room, kAnyLength, true);
      const double half = (name_text_width(fit.start, 12.0, true) +
                           (fit.whole ? 0.0 : name_text_width(kEllipsis, 12.0, true))) / 2.0;
      const auto box_free = [&](const LabelRoom& room, double y) {
        return room.free(c - half, y - 0.9 * 12.0, c + half, y + 0.25 * 12.0, 0.0);
      };
      const std::int32_t name_y = box_free(title_room, 36.0) ? 36 : 41;
      if (name_room.take(c - half, name_y - 0.9 * 12.0, c + half, name_y + 0.25 * 12.0, 0.0)) {
        cols.put(svg, "<text x=\"", c);
        put_i(svg, "\" y=\"", name_y);
        svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" "
                   "font-weight=\"700\" fill=\"");
        svg.append(ink_on_page("#374151")).append("\">");
        append_row_name(svg, s.name, 12.0, room, true);
        svg.append("</text>");
      }
    }
    const std::int32_t sc = count32(shown);
    const std::int32_t sh = div32w(sub32w(plot_h, mul32w(2, sub32w(sc, 1))), sc);
    // A stage's texts, a value and under it its name 12 px lower, read apart
    // from the next stage's 14 px on: stages closer than that show them on
    // every k-th stage.
    const bool named = stage_labels && !stage_labels->empty();
    const std::size_t label_every = label_step(static_cast<double>(sh) + 2.0, named ? 26.0 : 14.0);
    // Texts reaching into the stages below go on top of them once drawn.
    std::string& tx = label_every > 1 ? later : svg;
    // A white outline covers a stage of one pixel whole, or the sides of a
    // column a few pixels wide; the gaps part them.
    const bool outlined = sh != 1 && col_w >= 8.0;
    double prev_ratio = 1.0;
    for (std::size_t j = 0; j < shown; ++j) {
      const double v = s.values[j];
      if (is_missing(v)) {
        ++k;
        continue;
      }
      const double ratio = v / scale;
      const double top_w = cols.across(prev_ratio), bot_w = cols.across(ratio);
      const std::int32_t t = add32w(50, mul32w(count32(j), add32w(sh, 2)));
      const std::int32_t b = add32w(t, sh);
      const std::int32_t mid = add32w(t, sh / 2);
      const bool labelled = f.show_text && j % label_every == 0;
      const std::string_view stage_name =
          stage_labels && j < stage_labels->size() ? std::string_view((*stage_labels)[j]) : std::string_view();
      text_buf.clear();
      if (f.show_text) value_text(text_buf, f.text_info, StageNumbers{v, first, previous, total});
      put_i(svg, "<path data-idx=\"", static_cast<std::int64_t>(k));
      svg.append("\" data-lbl=\"");
      text::push_xml_escaped(svg, s.name);
      svg.append("\" data-group=\"");
      text::push_xml_escaped(svg, s.name);
      // The card holds the stage's whole name and text, cut or not on the page.
      if (stage_labels && j < stage_labels->size()) {
        svg.append("\" data-kv-Stage=\"");
        text::push_xml_escaped(svg, stage_name);
      }
      if (!text_buf.empty()) {
        svg.append("\" data-kv-Info=\"");
        text::push_xml_escaped(svg, text_buf);
      }
      cols.put(svg, "\" d=\"M ", c - cols.half(top_w));
      put_i(svg, " ", t);
      cols.put(svg, " L ", c + cols.half(top_w));
      put_i(svg, " ", t);
      cols.put(svg, " L ", c + cols.half(bot_w));
      put_i(svg, " ", b);
      cols.put(svg, " L ", c - cols.half(bot_w));
      put_i(svg, " ", b);
      text::put_hex(svg, " Z\" fill=\"", colour);
      svg.append(outlined ? "\" opacity=\"0.9\" stroke=\"#fff\" stroke-width=\"1\"/>" : "\" opacity=\"0.9\"/>");
      ++k;
      prev_ratio = ratio;
      previous = v;
      if (!labelled) continue;
      // Each text inside the stage where it fits there, else beside the
      // stage's right side up to the column's end, else at the larger size
      // either room gives (a name cut with an ellipsis).
      const std::string_view inside_ink = ink_on_mark(colour, 1.0, "#ffffff", theme::MarkKind::Shape, 0.9);
      // A text in the stage whose rows (from its baseline) pass the stage's
      // edges lies on stripes of stage and page: the page's ink, haloed in
      // the page's colour, reads on both.
      const auto striped = [&](std::int32_t y, double font_px) {
        return y - 0.8 * font_px < static_cast<double>(t) || y + 0.25 * font_px > static_cast<double>(b);
      };
      const auto place = [&](std::int32_t y, double font_px) {
        TextSpot at;
        at.y = y;
        // The funnel's width at the text's top and bottom rows, from its
        // baseline: past this stage's edges the stages around it go on much
        // as its sides do; above the first stage there is only the page.
        const auto across = [&](double row) {
          if (j == 0 && row < t) return 0.0;
          const double q = sh > 0 ? (row - t) / static_cast<double>(sh) : 0.0;
          return std::max(0.0, top_w + (static_cast<double>(bot_w) - top_w) * q);
        };
        const double inside = std::min(across(y - 0.8 * font_px), across(y + 0.25 * font_px)) - 4.0;
        // The stage's right side at the text's rows, where a text beside it starts.
        const double side = std::max(top_w, bot_w) / 2.0 + 4.0;
        at.beside_x = c + side;
        at.inside_room = inside;
        at.beside_room = std::min(col_w / 2.0 + 12.0 - side,
                                  static_cast<double>(f.width) - at.beside_x - 2.0);
        return at;
      };
      {
        const std::size_t whole_size = text_buf.size();
        TextSpot at = place(sub32w(mid, 2), kValueShownPx);
        // An empty text (no part named) keeps its element, in the stage.
        EndTextPlace where = text_buf.empty() ? EndTextPlace{true, kValueShownPx}
                                              : place_end_text(text_buf, at.inside_room, at.beside_room);
        // Too wide for either room: its first parts, whole numbers each, and
        // an ellipsis; the card holds the whole text.
        while (where.px <= 0) {
          const std::size_t dot = text_buf.rfind(" \xc2\xb7 ");
          if (dot == std::string::npos) break;
          text_buf.resize(dot);
          text_buf.append("\xe2\x80\xa6");
          where = place_end_text(text_buf, at.inside_room, at.beside_room);
          text_buf.resize(dot);
        }
        if (where.px > 0 && text_buf.size() < whole_size) text_buf.append("\xe2\x80\xa6");
        // place_end_text's "outside" is its first room: here the stage.
        if (where.px > 0) {
          if (where.outside) cols.put(tx, "<text class=\"zk-val\" x=\"", c);
          else text::put_f2(tx, "<text class=\"zk-val\" x=\"", at.beside_x);
          put_i(tx, "\" y=\"", at.y);
          tx.append(where.outside ? "\" text-anchor=\"middle\"" : "\" text-anchor=\"start\"");
          tx.append(" font-family=\"Arial,sans-serif\"");
          append_value_font(tx, where.px);
          tx.append(" fill=\"");
          const bool haloed = where.outside && striped(at.y, where.px);
          tx.append(where.outside && !haloed ? inside_ink : ink_on_page("#374151"));
          tx.push_back('"');
          if (haloed) append_page_halo(tx);
          tx.append(" pointer-events=\"none\">");
          text::push_xml_escaped(tx, text_buf);
          tx.append("</text>");
        }
      }
      if (stage_labels && j < stage_labels->size()) {
        const TextSpot at = place(add32w(mid, 10), 8.5);
        const double wide = label_text_width(cut_name(stage_name, 16), 8.5);
        const bool inside = stage_name.size() <= 16 ? wide <= at.inside_room : at.inside_room >= at.beside_room;
        const bool beside = !inside && (wide <= at.beside_room || at.beside_room > at.inside_room);
        const std::string shown = fitted_name(stage_name, 8.5, beside ? at.beside_room : at.inside_room, 16);
        if (!shown.empty()) {
          if (beside) text::put_f2(tx, "<text x=\"", at.beside_x);
          else cols.put(tx, "<text x=\"", c);
          put_i(tx, "\" y=\"", at.y);
          tx.append(beside ? "\" text-anchor=\"start\"" : "\" text-anchor=\"middle\"");
          tx.append(" font-family=\"Arial,sans-serif\" font-size=\"8.5\" fill=\"");
          const bool haloed = !beside && striped(at.y, 8.5);
          tx.append(beside || haloed ? ink_on_page("#374151") : inside_ink);
          tx.push_back('"');
          if (haloed) append_page_halo(tx);
          tx.append(" pointer-events=\"none\">");
          text::push_xml_escaped(tx, shown);
          tx.append("</text>");
        }
      }
    }
    // Stages left out keep their indices: a later series' stage keeps its tooltip.
    k += s.values.size() - shown;
    svg.append(later);
    later.clear();
  }
  say_stages_left_out(left_out, all_stages, plot_h, held, " of each series");
  out = close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
