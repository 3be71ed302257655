// The split bubble variant: half-discs on a categorical grid, the first group
// on the left in blue, every other group on the right in red-orange.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;

namespace {

constexpr std::string_view kFirst = "#3b5bfd";
constexpr std::string_view kOther = "#fd5c4b";

void text_open(std::string& o) { o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">"); }

}  // namespace

std::string render_bubble_split(const BubbleSpec& spec) {
  const std::size_t n =
      std::min({spec.sizes.size(), spec.categories.size(), spec.x_categories.size(), spec.y_categories.size()});
  if (n == 0) return {};
  // Columns, rows and groups numbered by a hash of their texts.
  std::vector<std::size_t> col_of, row_of, group_of;
  // (a thinned page's grid and key are the whole request's)
  auto named = [&](std::span<const std::string> whole, std::span<const std::string> texts, std::vector<std::size_t>& at) {
    return whole.empty() ? first_seen_names(texts, n, at) : numbered_names(whole, texts, n, at);
  };
  const std::vector<std::string_view> cols = named(spec.x_names, spec.x_categories, col_of);
  const std::vector<std::string_view> rows = named(spec.y_names, spec.y_categories, row_of);
  const std::vector<std::string_view> groups = named(spec.category_names, spec.categories, group_of);
  double M = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (is_present(spec.sizes[i]) && spec.sizes[i] > M) M = spec.sizes[i];
  // (the sizes' own top however small, subnormal ones included; 1 where none is above 0)
  M = axis_span(0.0, M);
  const double nx = static_cast<double>(std::max<std::size_t>(1, cols.size()));
  const double ny = static_cast<double>(std::max<std::size_t>(1, rows.size()));
  const std::int32_t W = spec.width, H = spec.height;
  const std::int32_t T = spec.title.empty() ? 20 : 50;
  // the row names' margin grows with the widest, up to a third of the page
  const RowNamesMargin names = row_names_margin(rows, 11.0, 10, 90, W / 3);
  const std::int32_t PL = names.left;
  const std::int32_t PW = sub32(sub32(W, PL), 150), PH = sub32(sub32(H, T), 44);
  const double R = 0.42 * std::min(PW / nx, PH / ny);
  // Negative outline widths are invalid SVG.
  const std::string sw = text::two_decimals(spec.stroke_width >= 0 ? spec.stroke_width : 0.0);

  // About 310 bytes a bubble with its label.
  std::size_t bytes = std::min<std::size_t>(n, 1u << 20) * 420 + 4096;
  // (each bubble's card names its group, row and column, cut there)
  for (std::size_t i = 0; i < n; ++i)
    for (const auto* names : {&spec.categories, &spec.x_categories, &spec.y_categories})
      bytes = sat_add(bytes, 6 * std::min((*names)[i].size(), kTipTextCut));
  PlotFrame page = open_svg_in_page(spec.title, bytes,
                                    spec.hover.empty() ? std::string("[]") : html::hover_data_json(spec.hover));
  std::string& o = page.out;
  write_svg_open_plot_area(o, W, H, PL, T, PW, PH);
  o.append("<rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!spec.title.empty()) write_svg_title(o, spec.title, W / 2, 20);
  // Names closer than they read are thinned to every k-th (each bubble's
  // card still names its column and row).
  double widest = 0.0;
  for (const std::string_view c : cols) widest = std::max(widest, name_text_width(c, 11.0));
  const std::size_t col_step = label_step(PW / nx, widest + 6.0), row_step = label_step(PH / ny, 15.0);
  for (std::size_t c = 0; c < cols.size(); ++c) {
    const double X = ((c + 0.5) / nx) * PW + PL;
    put_f2(o, "<line x1=\"", X);
    put_i(o, "\" y1=\"", T);
    put_f2(o, "\" x2=\"", X);
    put_i(o, "\" y2=\"", sub32(H, 44));
    o.append("\" stroke=\"#cbd5e1\" stroke-width=\"0.8\" stroke-dasharray=\"4,3\"/>");
    if (c % col_step != 0) continue;
    put_f2(o, "<text x=\"", X);
    put_i(o, "\" y=\"", sub32(H, 24));
    o.append("\" text-anchor=\"middle");
    text_open(o);
    append_name_on_page(o, cols[c], 11.0, X, TickAnchor::middle, W);
    o.append("</text>");
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double Y = ((r + 0.5) / ny) * PH + T;
    put_i(o, "<line x1=\"", PL);
    put_f2(o, "\" y1=\"", Y);
    put_i(o, "\" x2=\"", sub32(W, 150));
    put_f2(o, "\" y2=\"", Y);
    o.append("\" stroke=\"#cbd5e1\" stroke-width=\"0.8\" stroke-dasharray=\"4,3\"/>");
    if (r % row_step != 0) continue;
    put_i(o, "<text x=\"", sub32(PL, 10));
    put_f2(o, "\" y=\"", Y + 4);
    o.append("\" text-anchor=\"end");
    text_open(o);
    append_row_name(o, rows[r], 11.0, names.room);
    o.append("</text>");
  }
  put_i(o, "<rect x=\"", PL);
  put_i(o, "\" y=\"", T);
  put_i(o, "\" width=\"", PW);
  put_i(o, "\" height=\"", PH);
  o.append("\" fill=\"none\" stroke=\"#1f2937\" stroke-width=\"1\"/>");
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(spec.sizes[i])) continue;  // a missing size draws no half
    const bool first = group_of[i] == 0;
    const double cx = ((col_of[i] + 0.5) / nx) * PW + PL;
    const double cy = ((row_of[i] + 0.5) / ny) * PH + T;
    double rho = std::sqrt(spec.sizes[i] / M) * R;
    if (!(rho >= 1.5)) rho = 1.5;
    put_i(o, "<path data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\" data-lbl=\"");
    append_card_name(o, spec.categories[i], {});
    // the card names the bubble's row and column as well
    put_v(o, "\" data-v=\"", spec.sizes[i]);
    o.append("\" data-r=\"");
    text::push_xml_escaped(o, cut_name(spec.y_categories[i], kTipTextCut));
    o.append("\" data-c=\"");
    text::push_xml_escaped(o, cut_name(spec.x_categories[i], kTipTextCut));
    put_f2(o, "\" d=\"M", cx);
    put_f2(o, ",", cy - rho);
    put_f2(o, " A", rho);
    put_f2(o, ",", rho);
    o.append(first ? " 0 0,0 " : " 0 0,1 ");
    text::append_two_decimals(o, cx);
    put_f2(o, ",", cy + rho);
    o.append(" Z\" fill=\"").append(first ? kFirst : kOther);
    o.append("\" fill-opacity=\"0.72\" stroke=\"#111827\" stroke-width=\"").append(sw).append("\"/>");
  }
  put_i(o, "<text x=\"", sub32(W, 124));
  put_i(o, "\" y=\"", sub32(T, 4));
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"700\" fill=\"#374151\">Legend</text>");
  // the key runs down to the size key's top value, then "+N more"
  const double key_top = static_cast<double>(sub32(H, 54)) - static_cast<double>(spec.title.empty() ? sub32(H, 164)
                                                                                                   : sub32(H, 194));
  const std::size_t keys = legend_rows_fit(groups.size(), static_cast<double>(T) + 4.0, 20.0, key_top - 4.0);
  for (std::size_t gi = 0; gi < keys; ++gi) {
    const std::int32_t Yg = add32(add32(T, 14), static_cast<std::int32_t>(20u * static_cast<std::uint32_t>(gi)));
    put_i(o, "<circle cx=\"", sub32(W, 116));
    put_i(o, "\" cy=\"", Yg);
    o.append("\" r=\"7\" fill=\"").append(gi == 0 ? kFirst : kOther);
    o.append("\" fill-opacity=\"0.72\" stroke=\"#111827\"/>");
    put_i(o, "<text x=\"", sub32(W, 102));
    put_i(o, "\" y=\"", add32(Yg, 4));
    text_open(o);
    append_name_on_page(o, groups[gi], 11.0, sub32(W, 102), TickAnchor::start, W);
    o.append("</text>");
  }
  write_legend_more(o, groups.size() - keys, sub32(W, 123), add32(T, text::to_px(20.0 * static_cast<double>(keys) + 18.0)),
                    "#374151", 11.0);
  // The key runs from a fifth of the largest size (at least 1 where the
  // sizes reach 1) up to it, taken in units of 2^unit where the sizes are
  // subnormal; its values read in the digits that tell them apart.
  const int unit = axis_unit(0.0, M);
  const double Mu = std::ldexp(M, -unit);
  const double L = M >= 1.0 ? std::max(M / 5, 1.0) : Mu / 5;
  const double S = static_cast<double>(spec.title.empty() ? sub32(H, 164) : sub32(H, 194));
  double key[5], key_x[5];
  for (int k = 0; k <= 4; ++k) {
    key[k] = (Mu - L) * (k * 0.25) + L;
    key_x[k] = sub32(W, 84);
  }
  const AxisTickTexts small_key(key, key_x, TickAnchor::middle, TickForm::whole, (Mu - L) * 0.25, 10.0, unit);
  // (whole numbers where they tell the key's values apart: sizes up to 3
  // would read 1, 2, 2, 3, 3)
  bool whole = M >= 1.0;
  for (int k = 1; k <= 4 && whole; ++k) whole = std::round(key[k]) != std::round(key[k - 1]);
  // Each whole label as it fits alone, unless that mixes the plain and the
  // compact form ("1900000000" beside "3.8B"): then all in the one form of
  // an axis's ticks.
  std::string whole_texts;
  std::size_t whole_ends[5] = {};
  int compact_labels = 0;
  double whole_values[5];
  for (int k = 0; k <= 4 && whole; ++k) {
    whole_values[k] = std::round(key[k]);
    const std::size_t at = whole_texts.size();
    append_tick(whole_texts, whole_values[k], TickForm::whole, tick_room(sub32(W, 84), TickAnchor::middle), 10.0);
    whole_ends[k] = whole_texts.size();
    compact_labels += whole_texts.find_first_of("kMBT", at) != std::string::npos;
  }
  const bool one_axis_form = whole && compact_labels > 0 && compact_labels < 5;
  const AxisTickTexts whole_key(std::span<const double>(whole_values, one_axis_form ? 5 : 0), key_x,
                                TickAnchor::middle, TickForm::whole, (Mu - L) * 0.25, 10.0);
  for (int k = 0; k <= 4; ++k) {
    const double fr = k * 0.25;
    const double v = key[k];
    double rk = std::sqrt(v / Mu) * R;
    if (!(rk >= 2)) rk = 2;
    const double Yk = static_cast<double>(sub32(H, 54)) - fr * S;
    put_i(o, "<circle cx=\"", sub32(W, 84));
    put_f2(o, "\" cy=\"", Yk);
    put_f2(o, "\" r=\"", rk);
    o.append("\" fill=\"#e040fb\" fill-opacity=\"0.75\" stroke=\"#111827\"/>");
    put_i(o, "<text x=\"", sub32(W, 84));
    put_f2(o, "\" y=\"", Yk + 4);
    const std::string_view ink = ink_on_last_shape(o, "#ffffff");
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"700\" "
             "fill=\"");
    o.append(ink).append("\">");
    if (one_axis_form) whole_key.append(o, static_cast<std::size_t>(k));
    else if (whole) o.append(whole_texts, k == 0 ? 0 : whole_ends[k - 1], whole_ends[k] - (k == 0 ? 0 : whole_ends[k - 1]));
    else small_key.append(o, static_cast<std::size_t>(k));
    o.append("</text>");
  }
  return close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
