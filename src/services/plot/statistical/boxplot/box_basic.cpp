// The vertical box plot: basic, notched, points and outliers variants.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

// Draws the page in one pass. The boxes fix the value range, the range fixes the axis, and each
// box then becomes one group of glyph, outliers, optional dots and name. The same boxes feed the
// hover data at the end, so marks and tooltips agree. Without labels or values, out is left empty.
void render_box_basic(std::string& out, const BoxPlotSpec& spec, bool notch, bool show_points,
                      bool emphasize_outliers) {
  out.clear();
  if (spec.labels.empty() || spec.values.empty()) return;
  const OrderedBoxes boxes = ordered_boxes(spec);
  const std::size_t n = boxes.names.size();
  ValueRange range;
  // The notch flag widens the range by the interval ends, so notch points past the whiskers still
  // fit. settle() must follow the last take().
  for (const BoxStats& s : boxes.stats) range.take(s, notch);
  range.settle();

  // The side is the left margin of 62 plus the right one: 62 + 20 = 82 for a single box, 62 + 130
  // = 192 where a key column needs room.
  PlotFrame f = open_box_page(spec, n < 2 ? 82 : 192, n);
  const std::uint32_t right = n < 2 ? 20 : 130;
  const BoxAxis axis = padded_axis(range, f);
  write_value_frame(f, spec.title, spec.gridlines, axis.lo, axis.end());

  const double slot = static_cast<double>(f.plot_width) / static_cast<double>(n);
  // w is a half-width. Three boxes on a 900 px page have slots of 708 / 3 = 236, so w is about 66.
  const std::int32_t w = text::to_px(slot * 0.28);
  const double radius = emphasize_outliers ? 4.5 : 3.0;
  const bool outlier_labels = emphasize_outliers && spec.show_text;
  // A constant seed makes the same input give the same dots on every run. One generator serves all
  // boxes, so an extra draw anywhere moves every later dot.
  Xorshift64 rng{0x9E3779B97F4A7C15ull};
  std::string& o = f.out;
  // past the page's allowance a sample of each box's dots, its statistics of all
  const std::vector<std::vector<double>> dots =
      show_points ? sampled_dots(boxes.groups, "points", !spec.label_ends.empty()) : std::vector<std::vector<double>>{};

  const std::size_t count = std::min({boxes.names.size(), boxes.groups.size(), boxes.stats.size()});
  const std::size_t name_every = category_label_step(slot, boxes.names);
  // outlier numbers are written where they cross none written before them
  LabelRoom numbers;
  for (std::size_t i = 0; i < count; ++i) {
    const BoxStats& s = boxes.stats[i];
    const std::uint32_t colour = series_colour(spec.palette, i);
    const std::int32_t xc = add32(f.left, text::to_px(static_cast<double>(i) * slot + 0.5 * slot));
    text::put_i(o, "<g data-series=\"", static_cast<std::int64_t>(i));
    o.append("\">");
    write_box_glyph(f, xc, w, s, colour, spec.fill_opacity, spec.stroke_width, notch, boxes.names[i],
                    static_cast<std::uint32_t>(boxes.order[i]), axis);
    write_outlier_points(f, xc, drawn_outliers(boxes, i), colour, radius, axis);
    if (show_points) {
      for (double v : dots.empty() ? std::span<const double>(boxes.groups[i]) : std::span<const double>(dots[i])) {
        if (!std::isfinite(v)) continue;
        const double u = rng.next();
        // With w = 66 and jitter 0.35, a dot lies at most 66 * 1.1 * 0.35, about 25 px, from the
        // centre.
        const std::int32_t dx = text::to_px((((u - 0.5) * (static_cast<double>(w) * 1.1)) * spec.jitter) * 2.0);
        text::put_i(o, "<circle cx=\"", add32(xc, dx));
        text::put_i(o, "\" cy=\"", axis.y(v));
        text::put_hex(o, "\" r=\"2\" fill=\"", colour);
        o.append("\" fill-opacity=\"0.55\"/>");
      }
    }
    if (outlier_labels) {
      std::int64_t k = 0;
      for (double v : drawn_outliers(boxes, i)) {
        // Counted before the room check, so a number left out leaves a gap and the others keep
        // their place in the list.
        ++k;
        const double ty = static_cast<double>(axis.y(v)) + 3.0;
        const double tx = static_cast<double>(xc) + 8.0;
        char mark[24] = {'#'};
        const auto end = std::to_chars(mark + 1, mark + sizeof mark, k).ptr;
        const double tw = name_text_width(std::string_view(mark, static_cast<std::size_t>(end - mark)), 9.0);
        if (!numbers.take(tx, ty - 9.0, tx + tw, ty + 2.0)) continue;
        text::put_i(o, "<text x=\"", add32(xc, 8));
        text::put_i(o, "\" y=\"", add32(axis.y(v), 3));
        text::put_i(o, "\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\">#", k);
        o.append("</text>");
      }
    }
    if (i % name_every == 0) write_category_label(f, xc, boxes.names[i]);
    o.append("</g>");
  }
  write_box_legend_and_titles(f, boxes.names, spec.palette, spec.x_label, spec.y_label, right);
  // The frame is moved away here, so nothing may be written to f or o afterwards.
  out = close_svg_with_tail(std::move(f), html::hover_data_json(box_hover_slots(spec, boxes)), kBoxGlyphKeys);
}

}  // namespace korv::plot
