// The `correlogram` command and its renderer: a grid of cells for a ready
// correlation matrix, names left of and under the grid, an optional legend.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/correlogram/correlogram_record.hpp"
#include "services/plot/statistical/heatmap/cell_blocks.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

using text::put_f2;

namespace {

constexpr double kTurnedNameGap = 8;  // from the grid's bottom to a turned name's end

// Where the names go. The grid moves right by the room the widest row name
// needs; column names wider than their column turn down to the left (40
// degrees, upright where neighbours at 40 would touch) and the page grows
// below by their room, the grid moving right again where the first ones
// would pass the left edge. Widths are bounds at the largest font size the
// cells allow (the font shrinks with the cells), and a name keeps at most
// 40 % of the width.
struct NameLayout {
  double left = 52, cell = 0, fs = 0, room = 0;
  std::int32_t angle = 0;  // 0: flat, centred under its column
  std::int32_t below = 0;  // added to the page's height
};

NameLayout lay_out_names(const CorrelogramSpec& spec, double top, double right) {
  NameLayout L;
  const double nd = static_cast<double>(spec.labels.size());
  const double H = spec.height;
  auto cell_at = [&](double left) { return std::min((spec.width - left - right) / nd, (H - top - 52) / nd); };
  L.fs = std::clamp(0.3 * cell_at(52), 7.5, 10.5);
  L.room = std::max(0.4 * spec.width, 40.0);
  double widest = 0;
  for (const std::string& l : spec.labels)
    widest = std::max(widest, label_text_width(label_prefix_within(l, L.fs, L.room), L.fs));
  if (widest + 6 > L.left) L.left = std::ceil(widest + 6);
  L.cell = cell_at(L.left);
  if (!(widest > L.cell - 2)) return L;
  L.angle = L.cell * std::sin(40 * (std::numbers::pi / 180.0)) >= 1.25 * L.fs ? 40 : 90;
  const double a = L.angle * (std::numbers::pi / 180.0), sin_a = std::sin(a), cos_a = std::cos(a);
  for (int pass = 0; pass < 8; ++pass) {
    double need = L.left;
    for (std::size_t k = 0; k < spec.labels.size(); ++k) {
      const double w = label_text_width(label_prefix_within(spec.labels[k], L.fs, L.room), L.fs);
      need = std::max(need, w * cos_a + L.fs * sin_a + 2 - (static_cast<double>(k) + 0.5) * L.cell);
    }
    if (!(need > L.left)) break;
    L.left = std::ceil(need);
    L.cell = cell_at(L.left);
  }
  const double reach = kTurnedNameGap + widest * sin_a + L.fs * cos_a + 2;
  const double under = H - top - nd * L.cell;
  if (reach > under) L.below = text::to_px(std::ceil(reach - under));
  return L;
}

bool over_diagonal(std::size_t r, std::size_t c) { return c > r; }
bool under_diagonal(std::size_t r, std::size_t c) { return c < r; }
bool off_diagonal(std::size_t r, std::size_t c) { return c != r; }

// The page of the grid's cells, its labels on the axes and `cards` on the
// cells' cards; in `blocks`, each a block of cells, a block on the diagonal
// is drawn whatever the layout leaves out of it (it holds cells of both
// sides), the mixed layout's with its first mark.
std::string draw_correlogram(const CorrelogramSpec& spec, std::span<const std::string> cards, std::string_view first,
                             std::string_view second, std::string_view layout, bool legend, bool blocks) {
  const std::size_t n = spec.labels.size();
  // A cell takes up to about 450 bytes (a mark, its tooltip attributes and
  // a value text); the labels are written on both axes.
  const std::string hover = spec.hover && !spec.hover->empty() ? html::hover_data_json(*spec.hover) : "[]";
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  const std::size_t svg =
      sat_add(capped_reserve(8192 + 4 * label_bytes, 400, n), capped_reserve(0, 600, sat_mul(n, n)));
  const std::uint64_t id = next_chart_id();
  std::string o = html::chart_page_buffer(spec.title, id, html::page_frame_size(spec.title) + svg + html::page_tail_size(hover.size()));
  const double top = spec.title.empty() ? 12 : 34;
  const double right = legend ? 44 : 12;
  const NameLayout names = lay_out_names(spec, top, right);
  const double left = names.left, cell = names.cell;
  text::put_i(o, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", spec.width);
  text::put_i(o, "\" height=\"", add32(spec.height, names.below));
  o.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!spec.title.empty()) {
    put_f2(o, "<text x=\"", spec.width / 2.0);
    o.append("\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" font-weight=\"700\" "
             "fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(o, spec.title);
    o.append("</text>");
  }
  const double nd = static_cast<double>(n);
  const double fs = std::clamp(0.3 * cell, 7.5, 10.5);
  const bool five = layout.size() == 5;
  const bool upper = five && layout == "upper", lower = five && layout == "lower", mixed = five && layout == "mixed";
  const std::string_view below = second.empty() ? first : second;
  // Rows of names (and columns turned across them) closer than a line: every
  // k-th is written. Every cell names its row and column on its card, from
  // the names written once.
  const std::size_t name_every = across_name_step(cell, fs);
  write_card_names(o, cards, n, n, [&](std::size_t k) { return std::string_view(cards[k]); });
  std::string card;
  ValueTextCount texts;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (blocks && i == j) {
        // (a block on the diagonal holds cells of both sides)
      } else if ((upper && !(j > i)) || (lower && !(j < i)) || (mixed && j == i)) {
        continue;
      }
      if (is_missing(spec.matrix[i * n + j])) continue;  // an empty cell: no mark, no number
      const std::string_view method = mixed && j < i ? below : first;
      card.clear();
      add_cell_card(card, i, j);
      text::put_v(card, " data-v=\"", spec.matrix[i * n + j]);
      card.push_back('"');
      write_correlogram_cell(o, method, i * n + j, spec.matrix[i * n + j], left + (static_cast<double>(j) + 0.5) * cell,
                             top + (static_cast<double>(i) + 0.5) * cell, cell, spec.show_values, texts, card);
    }
  if (texts.painted != 0)
    diag::write_line("korvanth: correlogram: " + std::to_string(texts.painted) + " of " +
                     std::to_string(texts.asked) +
                     " cells are too small to hold their value texts even at 7 px and are painted in their "
                     "values' colours instead, each value on its cell's card; a larger width or height would "
                     "show them\n");
  if (texts.shown + texts.painted < texts.asked)
    diag::write_line("korvanth: correlogram: " + std::to_string(texts.asked - texts.shown - texts.painted) +
                     " of " + std::to_string(texts.asked) +
                     " value texts are left out, their cells too small to hold them even at 7 px; a larger width "
                     "or height would show them\n");
  const double sin_a = std::sin(names.angle * (std::numbers::pi / 180.0));
  const double cos_a = std::cos(names.angle * (std::numbers::pi / 180.0));
  for (std::size_t k = 0; k < n; k += name_every) {
    const double kk = static_cast<double>(k) + 0.5;
    // Cut with an ellipsis where the margin is too narrow for the whole name.
    const NameFit fit = fit_name(spec.labels[k], names.fs, names.room);
    const std::string_view name = fit.start;
    put_f2(o, "<text x=\"", left - 4);
    put_f2(o, "\" y=\"", top + kk * cell + 3.5);
    put_f2(o, "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"", fs);
    o.append("\" fill=\"#374151\">");
    text::push_xml_escaped(o, name);
    if (!fit.whole && !name.empty()) o.append(kEllipsis);
    if (names.angle == 0) {
      put_f2(o, "</text><text x=\"", left + kk * cell);
      put_f2(o, "\" y=\"", top + nd * cell + 14);
      put_f2(o, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"", fs);
      o.append("\" fill=\"#374151\">");
    } else {
      // Ending under its column, its middle line through the column's centre.
      const double x = left + kk * cell + 0.35 * fs * sin_a, y = top + nd * cell + kTurnedNameGap + 0.35 * fs * cos_a;
      put_f2(o, "</text><text x=\"", x);
      put_f2(o, "\" y=\"", y);
      put_f2(o, "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"", fs);
      text::put_i(o, "\" fill=\"#374151\" transform=\"rotate(-", names.angle);
      put_f2(o, ",", x);
      put_f2(o, ",", y);
      o.append(")\">");
    }
    text::push_xml_escaped(o, name);
    if (!fit.whole && !name.empty()) o.append(kEllipsis);
    o.append("</text>");
  }
  if (legend) {
    const double lx = left + nd * cell + 14, ly = top + 4, lh = nd * cell - 8, seg = lh / 40;
    for (int k = 0; k < 40; ++k) {
      const double r = std::clamp(1 + 2 * (k / -39.0), -1.0, 1.0);
      put_f2(o, "<rect x=\"", lx);
      put_f2(o, "\" y=\"", ly + k * seg);
      put_f2(o, "\" width=\"14\" height=\"", seg + 0.5);
      text::put_hex(o, "\" fill=\"", correlogram_color(r));
      o.append("\"/>");
    }
    put_f2(o, "<rect x=\"", lx);
    put_f2(o, "\" y=\"", ly);
    put_f2(o, "\" width=\"14\" height=\"", lh);
    o.append("\" fill=\"none\" stroke=\"#94a3b8\" stroke-width=\"0.6\"/>");
    const std::pair<double, std::string_view> ticks[3] = {{1, "1"}, {0, "0"}, {-1, "-1"}};
    for (const auto& [v, t] : ticks) {
      put_f2(o, "<text x=\"", lx + 19);
      put_f2(o, "\" y=\"", ly + (1 - (v + 1) / 2) * lh + 3.5);
      o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#64748b\">").append(t).append("</text>");
    }
  }
  o.append("</svg>");
  html::write_page_tail(o, id, hover);
  return o;
}

}  // namespace

std::string render_correlogram(const CorrelogramSpec& spec, std::string_view first, std::string_view second,
                               std::string_view layout, bool legend) {
  const std::size_t n = spec.labels.size();
  if (n == 0 || spec.matrix.size() / n < n) return {};
  // More rows than the grid has units: a cell would be under a unit, finer
  // than the picture shows. Blocks of k x k cells are drawn as one, the
  // mean of the present values the layout shows of them, and blocks grow
  // until the page holds its budget (square: one list names both sides).
  const NameLayout names = lay_out_names(spec, spec.title.empty() ? 12 : 34, legend ? 44 : 12);
  const double units = std::floor(static_cast<double>(n) * names.cell);
  const std::size_t fit = units >= 1.0 ? static_cast<std::size_t>(std::min(units, 1e15)) : 1;
  std::size_t kx = (n + fit - 1) / fit, ky = kx;
  const bool by_picture = kx > 1;
  const bool five = layout.size() == 5;
  bool (*shown)(std::size_t, std::size_t) = !five                ? nullptr
                                            : layout == "upper" ? over_diagonal
                                            : layout == "lower" ? under_diagonal
                                            : layout == "mixed" ? off_diagonal
                                                                : nullptr;
  std::string page;
  draw_blocks_within_budget(page, n, n, kx, ky, [&] {
    kx = ky = std::max(kx, ky);
    if (kx == 1) {
      page = draw_correlogram(spec, spec.labels, first, second, layout, legend, false);
      return;
    }
    std::vector<std::string> axis, cards;
    block_names(spec.labels, kx, axis, cards);
    const std::vector<double> means = block_means(spec.matrix, n, n, kx, kx, shown);
    CorrelogramSpec blocked = spec;
    blocked.labels = axis;
    blocked.matrix = means;
    blocked.hover = nullptr;
    const std::string px = std::to_string(fit);
    say_cell_blocks("correlogram", n, n, kx, kx, "each the mean of its values",
                    by_picture ? "the grid's " + px + " x " + px + " px" : std::string(kBudgetHolds));
    say_block_names("correlogram", spec.labels, spec.labels, kx, kx);
    page = draw_correlogram(blocked, cards, first, second, layout, legend, true);
  });
  return page;
}

namespace {

void build_correlogram_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  std::vector<std::string> labels = all.data.labels.value_or(std::vector<std::string>{});
  const std::size_t n = labels.size();
  // Each row is padded with NaN or cut to n values, so a short or long row
  // never shifts the cells of the rows after it.
  std::vector<double> matrix;
  if (all.data.matrix && n > 0) {
    const auto& rows = *all.data.matrix;
    const std::size_t take = std::min(rows.size(), n);
    matrix.reserve(take * n);
    for (std::size_t i = 0; i < take; ++i) {
      const auto& row = rows[i];
      for (std::size_t j = 0; j < n; ++j)
        matrix.push_back(j < row.size() ? row[j] : std::numeric_limits<double>::quiet_NaN());
    }
  }
  // a correlation past 1 (or below -1) has no circle or colour that fits its cell
  name_outside("correlogram", "correlations take values from -1 to 1", {}, matrix, -1.0, 1.0);
  const std::uint8_t variant =
      resolve_correlogram_variant(o.variant ? std::string_view(*o.variant) : std::string_view("circle"));
  const std::vector<HoverSlot> hover = parse_hover_slots(o);
  CorrelogramSpec spec;
  spec.title = all.title;
  spec.hover = &hover;
  spec.labels = labels;
  spec.matrix = matrix;
  spec.width = o.width.value_or(560);
  spec.height = o.height.value_or(520);
  spec.show_values = o.show_values.value_or(false);
  std::string page;
  switch (variant) {
    case CORR_HEATMAP: page = render_correlogram(spec, "square", "", "full", false); break;
    case CORR_TEXT: page = render_correlogram(spec, "number", "", "full", false); break;
    case CORR_ELLIPSE: page = render_correlogram(spec, "ellipse", "", "full", false); break;
    case CORR_MIXED: page = render_correlogram(spec, "circle", "number", "mixed", false); break;
    case CORR_PIE_SQUARE: page = render_correlogram(spec, "pie", "square", "mixed", false); break;
    case CORR_CIRCLE_LEGEND: page = render_correlogram(spec, "circle", "", "upper", true); break;
    default:
      page = render_correlogram(spec, o.cell_shape ? std::string_view(*o.cell_shape) : std::string_view("circle"),
                                o.cell_shape2 ? std::string_view(*o.cell_shape2) : std::string_view(),
                                o.layout ? std::string_view(*o.layout) : std::string_view("full"), false);
      break;
  }
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_correlogram(std::string_view json, std::string& out) {
  try {
    build_correlogram_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("correlogram chart", e.what());
  } catch (...) {
    report_draw_failure("correlogram chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_correlogram, ::korv::plot::build_correlogram)
KORV_THINNING(build_correlogram, ::korv::kLeadingCut)
