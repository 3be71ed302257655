// Office lollipop: one tinted panel per group with its mean line, or plain
// stems when the chart has no usable groups.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

struct Panel {
  std::string_view name;
  std::vector<std::size_t> members;
};

}  // namespace

void render_lollipop_office(std::string& out, const LollipopChart& chart) {
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  PlotFrame f = open_lollipop_frame(chart, 64, 56, 26, 52);
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height, B = add32(T, PH);
  const double pad = std::fabs(saturated_span(rows->min_value, rows->max_value)) * 0.08;
  const double lo = rows->min_value - pad < 0.0 ? saturated_add(rows->min_value, -pad) : 0.0;
  const double hi = saturated_add(rows->max_value, pad);
  // (data below 1 keep their own range; all-zero data take 1; a range past
  // the largest double is mapped through halves)
  const double range = hi - lo > 0.0 ? hi - lo : 1.0;
  const LollipopScale sc{lo, range, std::isfinite(range) ? lo + range : hi};
  const auto ypos = [&](double v) { return sub32(B, to_px(sc.part(v) * PH)); };
  for (int k = 0; k <= 5; ++k) write_lollipop_h_grid(f, L, add32(L, PW), sub32(B, to_px(double(k) * PH / 5)), chart.gridlines);
  write_y_axis_label(f.out, chart.y_label, 12, T, PH);
  write_lollipop_y_ticks(f, sc);
  std::string& o = f.out;
  if (rows->groups.empty()) {
    const RealSlots slots(L, PW, n);
    const auto colours = lollipop_row_colors(chart, rows->groups, n);
    for (std::size_t i = 0; i < n; ++i) {
      if (is_missing(rows->values[i])) continue;  // the slot stays empty
      const double x = slots.centre(i);
      const std::int32_t yv = ypos(rows->values[i]);
      open_lollipop_stem(f, *rows, i, slots, x, B, x, yv);
      put_hex(o, "\" stroke=\"", colours[i]);
      o.append("\" stroke-width=\"1.6\" opacity=\"0.7\"/>");
      write_lollipop_head(f, *rows, i, slots, x, yv, 4, colours[i]);
    }
    out = close_svg_in_page(std::move(f));
    return;
  }
  std::vector<Panel> panels;
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [it, fresh] = index.try_emplace(rows->groups[i], panels.size());
    if (fresh) panels.push_back({rows->groups[i], {}});
    panels[it->second].members.push_back(i);
  }
  const std::size_t G = panels.size();
  // a thinned page's panels keep the widths and mean lines of all their rows
  const bool whole = chart.panel_rows.size() == G && chart.panel_means.size() == G;
  double rows_in_panels = double(n);
  if (whole) rows_in_panels = double(std::accumulate(chart.panel_rows.begin(), chart.panel_rows.end(), std::size_t{0}));
  double gap = 0.012 * PW;
  double usable = PW - double(G > 0 ? G - 1 : 0) * gap;
  // With very many groups the gaps alone would overfill the plot and turn
  // the panel widths negative; the panels then stand without gaps.
  if (usable < 0.0) {
    gap = 0.0;
    usable = PW;
  }
  double x = L;
  LabelRoom pills;
  std::vector<double> panel_values;
  panel_values.reserve(n);
  for (std::size_t g = 0; g < G; ++g) {
    const Panel& p = panels[g];
    const double ng = double(p.members.size());
    const double w = (whole ? double(chart.panel_rows[g]) : ng) / rows_in_panels * usable;
    const double x_end = x + w;
    // The panel's mean line is that of its present values; none, no line.
    // (summed in units of a power of two where the sum passes the largest
    // double)
    panel_values.clear();
    for (std::size_t i : p.members)
      if (is_present(rows->values[i])) panel_values.push_back(rows->values[i]);
    const double panel_mean = whole ? chart.panel_means[g] : present_mean(panel_values);
    const std::int32_t ym = ypos(panel_mean);
    const std::uint32_t c = chart.palette.empty() ? 0x636EFAu : chart.palette[g % chart.palette.size()];
    const double cx = (x + x_end) * 0.5;
    put_f2(o, "<rect x=\"", x);
    put_i(o, "\" y=\"", T);
    put_f2(o, "\" width=\"", std::max(w, 0.0));
    put_i(o, "\" height=\"", std::max(PH, 0));
    put_hex(o, "\" fill=\"", c);
    o.append("\" opacity=\"0.04\"/>");
    if (whole ? !std::isnan(panel_mean) : !panel_values.empty()) {
      put_f2(o, "<line x1=\"", x + 4.0);
      put_i(o, "\" y1=\"", ym);
      put_f2(o, "\" x2=\"", x_end - 4.0);
      put_i(o, "\" y2=\"", ym);
      put_hex(o, "\" stroke=\"", c);
      o.append("\" stroke-width=\"4\" stroke-linecap=\"round\" opacity=\"0.85\"/>");
    }
    // A group's pill holds its name; pills too close to read keep clear of
    // one another, the panel keeping its marks and their cards.
    const bool pill =
        pills.take(cx - 38.0, static_cast<double>(add32(T, -26)), cx + 38.0, static_cast<double>(add32(T, -8)), 0.0);
    if (pill) {
    put_f2(o, "<rect x=\"", cx - 38.0);
    put_i(o, "\" y=\"", add32(T, -26));
    o.append("\" width=\"76\" height=\"18\" rx=\"").append(lollipop_look().pill_rx);
    put_hex(o, "\" fill=\"none\" stroke=\"", c);
    o.append("\" stroke-width=\"1\"/>");
    put_f2(o, "<text x=\"", cx);
    put_i(o, "\" y=\"", add32(T, -13));
    // the group's name in its colour where that reads on the page, else that colour moved toward the ink rule's
    put_hex(o, "\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" "
               "font-weight=\"600\" fill=\"", hued_ink_on_page(c));
    o.append("\">");
    // kept inside its pill, whole in its title (its stems' cards name the group)
    append_row_name(o, p.name, 11.0, 70.0, true);
    o.append("</text>");
    }
    const double slot = w / ng;
    const double base = x + slot * 0.5;
    for (std::size_t j = 0; j < p.members.size(); ++j) {
      const std::size_t i = p.members[j];
      if (is_missing(rows->values[i])) continue;
      const double xj = slot * double(j) + base;
      const std::int32_t yv = ypos(rows->values[i]);
      // a stem's card names its row and its group; a stem of no length (a
      // value on its panel's mean, as a group of one row has) draws
      // nothing to hover, so its head carries the card
      if (yv != ym) {
        o.append("<line");
        write_lollipop_point_attrs(f, *rows, i, p.name);
        put_f2(o, " x1=\"", xj);
        put_i(o, "\" y1=\"", ym);
        put_f2(o, "\" x2=\"", xj);
        put_i(o, "\" y2=\"", yv);
        put_hex(o, "\" stroke=\"", c);
        o.append("\" stroke-width=\"1.2\" opacity=\"0.55\"/>");
        o.append("<circle");
      } else {
        o.append("<circle");
        write_lollipop_point_attrs(f, *rows, i, p.name);
      }
      put_f2(o, " cx=\"", xj);
      put_i(o, "\" cy=\"", yv);
      put_hex(o, "\" r=\"3.2\" fill=\"", c);
      o.append("\" opacity=\"0.9\"/>");
    }
    x = x_end + gap;
  }
  out = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
