// The page shared by the strip, swarm and violin variants, and the strip body.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_bodies.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::plot {

// The dashes run w pixels to either side of cx. The strip and swarm bodies call this before
// writing their circles, so the dots lie over the line.
void write_median_line(PlotFrame& f, std::int32_t cx, std::int32_t w, std::int32_t ym, std::uint32_t colour) {
  std::string& o = f.out;
  text::put_i(o, "<line x1=\"", sub32(cx, w));
  text::put_i(o, "\" y1=\"", ym);
  text::put_i(o, "\" x2=\"", add32(cx, w));
  text::put_i(o, "\" y2=\"", ym);
  text::put_hex(o, "\" stroke=\"", colour);
  o.append("\" stroke-opacity=\"0.65\" stroke-width=\"1.6\" stroke-dasharray=\"4,3\"/>");
}

namespace {

// Draws one circle per finite value, shifted sideways at random around the category's centre. The
// generator comes in by reference and runs on from one category to the next, so a category's
// offsets depend on how many dots were drawn before it.
void write_strip_body(PlotFrame& f, const BoxCategory& c, const SkeletonGeometry& g, double jitter,
                      Xorshift64& rng) {
  const std::int32_t w = text::to_px(0.34 * g.slot);
  // The spread is worked out in steps: with a slot of 100 px, w is 34 and j is 54.4, so at jitter
  // 1 a draw between 0 and 1 moves a dot at most 40.8 px either way.
  const double j = static_cast<double>(w) * 1.6;
  write_median_line(f, c.cx, w, g.axis.y(c.stats.median), c.colour);
  std::string& o = f.out;
  for (double v : c.values) {
    // The skip comes before the draw, so a missing value uses up no random number and leaves the
    // dots after it where they were.
    if (!std::isfinite(v)) continue;
    const double u = rng.next();
    const std::int32_t dx = text::to_px((((u - 0.5) * j) * jitter) * 1.5);
    text::put_i(o, "<circle data-idx=\"", c.index);
    o.append("\" data-lbl=\"");
    text::push_xml_escaped(o, c.name);
    text::put_v(o, "\" data-y=\"", v);
    text::put_i(o, "\" cx=\"", add32(c.cx, dx));
    text::put_i(o, "\" cy=\"", g.axis.y(v));
    text::put_hex(o, "\" r=\"3\" fill=\"", c.colour);
    o.append("\" fill-opacity=\"0.6\" stroke=\"#fff\" stroke-width=\"0.6\"/>");
  }
}

// Strip and swarm draw a mark per value, each with its group's name: past
// the page's budget they draw every stride-th present value of each group
// (the box statistics still use them all) and say so.
struct MarkSample {
  std::size_t stride = 1;
};

// Estimates the page's size from the present values and their names, and returns stride 1 while
// that fits the budget. A name counts only up to kTipTextCut, as the render loop cuts it there
// too; the bytes saved are added up in cut and reported. The sums saturate, so a huge input cannot
// wrap round to a small estimate.
MarkSample sample_marks(const OrderedBoxes& boxes, std::size_t count, const BoxPlotSpec& spec) {
  // A mark's attributes and numbers come to about 170 bytes.
  constexpr std::size_t kMarkBytes = 170;
  std::size_t bytes = 0, marks = 0, cut = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t present = count_present(boxes.groups[i]);
    const std::size_t name = boxes.names[i].size();
    marks = sat_add(marks, present);
    bytes = sat_add(bytes, sat_mul(present, kMarkBytes + std::min(name, kTipTextCut)));
    if (name > kTipTextCut) cut = sat_add(cut, sat_mul(present, name - kTipTextCut));
  }
  report_tip_cut("box plot's", cut);
  MarkSample s;
  const std::size_t budget = page_budget(spec.request_bytes);
  if (bytes <= budget) return s;
  // Dividing and adding one brings the estimate below the budget: 2500 bytes against a budget of
  // 1000 give stride 3, and so do exactly 2000.
  s.stride = bytes / budget + 1;
  const std::size_t drawn = (marks + s.stride - 1) / s.stride;
  diag::write_line("korvanth: box plot draws 1 in every " + std::to_string(s.stride) + " values of each group (" +
                   std::to_string(marks - std::min(marks, drawn)) + " of " + std::to_string(marks) +
                   " values left out: the page would pass its size budget)\n");
  return s;
}

}  // namespace

// The value range is settled from the statistics before the frame opens, the axis is then fitted
// to that frame, and the bodies draw against the axis, so these steps cannot change places.
// Clearing out first means an early return leaves it empty, which callers read as nothing to draw.
void render_box_skeleton(std::string& out, const BoxPlotSpec& spec, BoxBody body) {
  out.clear();
  if (spec.labels.empty() || spec.values.empty()) return;
  const OrderedBoxes boxes = ordered_boxes(spec);
  const std::size_t n = boxes.names.size();
  ValueRange range;
  // The range comes from the statistics of the whole groups, so thinning the dots later does not
  // move the axis. The notch counts only for the violin, the one body here that draws a box.
  for (const BoxStats& s : boxes.stats) range.take(s, body == BoxBody::Violin && spec.notch);
  range.settle();
  // This margin goes with the 82 or 192 passed to open_box_page: both pairs differ by 110, so
  // change them together.
  const std::uint32_t right = n < 2 ? 20 : 130;

  PlotFrame f = open_box_page(spec, n < 2 ? 82 : 192, n);
  const SkeletonGeometry g{static_cast<double>(f.plot_width) / static_cast<double>(n), padded_axis(range, f)};
  write_value_frame(f, spec.title, spec.gridlines, g.axis.lo, g.axis.end());

  // The seed is fixed, so the same payload gives the same jitter on each render.
  Xorshift64 rng{0xDEADBEEFCAFEBABEull};
  const std::size_t count = std::min({boxes.names.size(), boxes.groups.size(), boxes.stats.size()});
  // past the page's allowance a sample of each box's dots, in proportion;
  // within it every stride-th where the page's own size asks
  const std::vector<std::vector<double>> dots =
      body == BoxBody::Violin ? std::vector<std::vector<double>>{} : sampled_dots(boxes.groups, "points", !spec.label_ends.empty());
  // The two ways of thinning exclude each other: a stride is planned only when sampled_dots
  // returned nothing. The violin takes neither, since its density is computed from the full group.
  const MarkSample sample = body == BoxBody::Violin || !dots.empty() ? MarkSample{} : sample_marks(boxes, count, spec);
  std::vector<double> kept;
  const std::size_t name_every = category_label_step(g.slot, boxes.names);
  for (std::size_t i = 0; i < count; ++i) {
    std::span<const double> values = boxes.groups[i];
    std::string_view name = boxes.names[i];
    if (body != BoxBody::Violin) {
      name = cut_name(name, kTipTextCut);
      if (!dots.empty()) values = dots[i];
      // Only present values advance k, so stride 3 keeps the first, fourth and seventh present
      // value of a group. The buffer is reused and values becomes a view of it, so a body must be
      // done with c.values before the next pass clears it.
      if (sample.stride > 1) {
        kept.clear();
        std::size_t k = 0;
        for (double v : values)
          if (is_present(v) && k++ % sample.stride == 0) kept.push_back(v);
        values = kept;
      }
    }
    // Colour and data-series follow the drawing position i, while the index written on the marks
    // is boxes.order[i]; the two need not agree. With four boxes on a 600 px plot the slot is 150
    // and the centres lie 75, 225, 375 and 525 px from the left edge.
    const BoxCategory c{add32(f.left, text::to_px(static_cast<double>(i) * g.slot + 0.5 * g.slot)),
                        static_cast<std::uint32_t>(boxes.order[i]),
                        series_colour(spec.palette, i),
                        name,
                        values,
                        boxes.stats[i],
                        drawn_outliers(boxes, i)};
    text::put_i(f.out, "<g data-series=\"", static_cast<std::int64_t>(i));
    f.out.append("\">");
    switch (body) {
      case BoxBody::Strip: write_strip_body(f, c, g, spec.jitter, rng); break;
      case BoxBody::Swarm: write_swarm_body(f, c, g); break;
      case BoxBody::Violin: write_violin_body(f, c, g, spec); break;
    }
    if (i % name_every == 0) write_category_label(f, c.cx, c.name);
    f.out.append("</g>");
  }
  write_box_legend_and_titles(f, boxes.names, spec.palette, spec.x_label, spec.y_label, right);
  // The hover data is built from the full boxes, not from the sampled dots. Closing moves the
  // frame away, so nothing can be written to f after this.
  out = close_svg_with_tail(std::move(f), html::hover_data_json(box_hover_slots(spec, boxes)), kBoxGlyphKeys);
}

}  // namespace korv::plot
