// The deluxe and plasma bubble styles: glossy spheres and neon rings on the
// shared value frame. Filter and gradient ids carry the chart id, so charts
// that share one document never borrow each other's definitions.
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/theme/theme_filters.hpp"
#include "services/plot/statistical/theme/theme_groups.hpp"

namespace korv::plot {

using text::append_hex_rgb;
using text::append_uint;
using text::put_f2;
using text::put_v;
using text::put_i;

namespace {

constexpr std::array<std::array<std::uint32_t, 4>, 7> DELUXE_RAMPS{{
    {0x0d2a4a, 0x3b82f6, 0x93c5fd, 0xdbeafe},
    {0x1a0a2e, 0x7c3aed, 0xa78bfa, 0xede9fe},
    {0x052e1c, 0x059669, 0x34d399, 0xd1fae5},
    {0x2d1b00, 0xd97706, 0xfbbf24, 0xfef3c7},
    {0x2d0a1a, 0xdb2777, 0xf472b6, 0xfce7f3},
    {0x001a2d, 0x0284c7, 0x38bdf8, 0xe0f2fe},
    {0x1a0a2e, 0x9333ea, 0xc084fc, 0xf3e8ff},
}};

constexpr std::array<std::uint32_t, 8> PLASMA_PALETTE{0x00e5ff, 0xff00c8, 0x00ff88, 0xffd600,
                                                      0xff4d00, 0x7b00ff, 0x00ffd0, 0xff0055};

// "<base>-<chart id>", and "-<k>" for the per-point ones.
void put_id(std::string& o, std::string_view base, std::uint64_t chart, const std::size_t* k = nullptr) {
  o.append(base).append("-");
  append_uint(o, chart);
  if (k) {
    o.append("-");
    append_uint(o, *k);
  }
}

void stop(std::string& o, std::string_view off, std::uint32_t c, std::string_view op) {
  o.append("<stop offset=\"").append(off).append("\" stop-color=\"");
  append_hex_rgb(o, c);
  o.append("\" stop-opacity=\"").append(op).append("\"/>");
}

void blur_filter(std::string& o, std::string_view base, std::uint64_t chart, std::string_view box,
                 std::string_view size, std::string_view dev) {
  o.append("<filter id=\"");
  put_id(o, base, chart);
  o.append("\" x=\"").append(box).append("\" y=\"").append(box).append("\" width=\"").append(size);
  o.append("\" height=\"").append(size).append("\"><feGaussianBlur stdDeviation=\"").append(dev);
  o.append("\" result=\"b\"/><feMerge><feMergeNode in=\"b\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>");
}

// The variant a styled page keys and names its bubbles as: the plain
// renderer's own, for the variants it draws.
std::uint8_t styled_as(const BubbleSpec& spec) noexcept {
  const std::uint8_t v = bubble_drawn_as(spec);
  const bool own = v == BUBBLE_CATEGORICAL || v == BUBBLE_LABELED || v == BUBBLE_OUTLINED;
  return own ? v : static_cast<std::uint8_t>(BUBBLE_BASIC);
}

// What a styled page keys: the categories, the key's colours the style's
// own, a bubble's colour its category's where keyed, else its own in turn.
struct StyledKey {
  std::uint8_t v;
  BubbleCategories cats;
  bool keyed;

  StyledKey(const BubbleSpec& spec, const BubbleExtent& ext)
      : v(styled_as(spec)), cats(bubble_categories(spec, ext, v)), keyed(bubble_keyed(v, cats)) {}
  std::size_t slot(const BubbleSpec& spec, std::size_t k) const {
    return keyed ? bubble_colour_slot(spec, cats, v, k) : k;
  }
};

// A bubble's group, named on its card as the plain drawing names it.
void group_open(std::string& o, const BubbleSpec& spec, const StyledKey& key, std::size_t k) {
  put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(k));
  write_bubble_card(o, spec, key.cats, key.v, k, key.slot(spec, k));
  o.append("\">");
}

void circle_open(std::string& o, double cx, double cy, double r) {
  put_i(o, "<circle cx=\"", static_cast<std::int64_t>(cx));
  put_i(o, "\" cy=\"", static_cast<std::int64_t>(cy));
  put_f2(o, "\" r=\"", r);
}

// The attribute that draws a part through the blur `base`, where `own`.
void own_blur(std::string& o, std::string_view base, std::uint64_t chart, bool own) {
  if (!own) return;
  o.append("\" filter=\"url(#");
  put_id(o, base, chart);
  o.push_back(')');
}

// A layer that draws its parts through the blur `base` at once.
void open_layer(std::string& o, std::string_view base, std::uint64_t chart, std::string_view rest) {
  o.append("<g filter=\"url(#");
  put_id(o, base, chart);
  o.append(")\"").append(rest).push_back('>');
}

// Where the blurs given to each bubble's parts would paint past the page's
// budget, each blurred part is drawn in a layer that takes the blur once (a
// filtered element is a paint pass of its own, on every frame), as the
// theme's filters go to groups, and bubbles of one colour share their
// gradients. `scales`: the radii of a bubble's blurred parts, in radii;
// `filters`: the blurs' text.
bool layered(const BubbleSpec& spec, const BubbleExtent& ext, const BubbleGeometry& g,
             std::span<const double> scales, std::string_view filters, double share) {
  theme::FilterCost cost = theme::read_filter_cost(filters, share);
  // the regions hold their own share, whatever a part's size
  cost.spread = 0;
  theme::MarkPaint paint(cost.reach);
  paint.reserve(ext.n * scales.size());
  for (std::size_t k : ext.order) {
    const double r = g.radius(spec, ext, spec.sizes[k]);
    for (double s : scales) paint.add(2 * s * r, 2 * s * r, spec.width, spec.height);
  }
  return paint.by_group(cost);
}

}  // namespace

std::string render_bubble_deluxe(const BubbleSpec& spec) {
  const auto ext_opt = prepare_bubble_points(spec);
  if (!ext_opt) return {};
  const BubbleExtent& ext = *ext_opt;
  const StyledKey key(spec, ext);
  PlotFrame f = open_bubble_frame(spec, ext, bubble_plot_width(spec, key.keyed));
  std::string& o = f.out;
  const std::uint64_t id = f.chart_id;
  std::string blur;
  blur_filter(blur, "irdsf", id, "-50%", "200%", "6");
  static constexpr double kHalo[] = {1.2};
  const bool layers = layered(spec, ext, geometry_of(f), kHalo, blur, 0.5);
  const std::size_t gradients = layers ? std::min(ext.n, DELUXE_RAMPS.size()) : ext.n;
  o.append("<defs>").append(blur);
  for (std::size_t k = 0; k < gradients; ++k) {
    const auto& c = DELUXE_RAMPS[(layers ? k : key.slot(spec, k)) % 7];
    o.append("<radialGradient id=\"");
    put_id(o, "irdrg", id, &k);
    o.append("\" cx=\"32%\" cy=\"28%\" r=\"72%\" fx=\"32%\" fy=\"28%\">");
    stop(o, "0", c[3], "0.98");
    stop(o, "0.3", c[2], "0.82");
    stop(o, "0.65", c[1], "0.55");
    stop(o, "1", c[0], "0.22");
    o.append("</radialGradient><radialGradient id=\"");
    put_id(o, "irdsh", id, &k);
    o.append("\" cx=\"38%\" cy=\"30%\" r=\"35%\">");
    stop(o, "0", 0xffffff, "0.7");
    stop(o, "1", 0xffffff, "0");
    o.append("</radialGradient>");
  }
  o.append("</defs>");
  write_bubble_axes(f, spec, ext);
  const BubbleGeometry g = geometry_of(f);
  const auto halo = [&](std::size_t k, double cx, double cy, double r) {
    circle_open(o, cx, cy, 1.2 * r);
    o.append("\" fill=\"");
    append_hex_rgb(o, DELUXE_RAMPS[key.slot(spec, k) % 7][1]);
    o.append("\" fill-opacity=\"0.12");
    own_blur(o, "irdsf", id, !layers);
    o.append("\"/>");
  };
  if (layers) {
    open_layer(o, "irdsf", id, " pointer-events=\"none\"");
    for (std::size_t k : ext.order)
      halo(k, g.cx(ext, spec.x[k]), g.cy(ext, spec.y[k]), g.radius(spec, ext, spec.sizes[k]));
    o.append("</g>");
  }
  for (std::size_t k : ext.order) {
    const std::size_t ramp = key.slot(spec, k) % 7;
    const auto& c = DELUXE_RAMPS[ramp];
    const double cx = g.cx(ext, spec.x[k]), cy = g.cy(ext, spec.y[k]), r = g.radius(spec, ext, spec.sizes[k]);
    const std::size_t own = layers ? ramp : k, shine = layers ? 0 : k;
    group_open(o, spec, key, k);
    if (!layers) halo(k, cx, cy, r);
    circle_open(o, cx, cy, r);
    o.append("\" fill=\"url(#");
    put_id(o, "irdrg", id, &own);
    o.append(")\" stroke=\"");
    append_hex_rgb(o, c[1]);
    o.append("\" stroke-width=\"0.8\" stroke-opacity=\"0.45\"/>");
    circle_open(o, cx, cy, r);
    o.append("\" fill=\"url(#");
    put_id(o, "irdsh", id, &shine);
    o.append(")\"/></g>");
  }
  if (key.keyed) {
    std::array<std::uint32_t, DELUXE_RAMPS.size()> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = DELUXE_RAMPS[i][1];
    write_bubble_key(f, spec, key.cats, colours);
  }
  return close_bubble_frame(std::move(f), spec);
}

std::string render_bubble_plasma(const BubbleSpec& spec) {
  const auto ext_opt = prepare_bubble_points(spec);
  if (!ext_opt) return {};
  const BubbleExtent& ext = *ext_opt;
  const StyledKey key(spec, ext);
  PlotFrame f = open_bubble_frame(spec, ext, bubble_plot_width(spec, key.keyed));
  std::string& o = f.out;
  const std::uint64_t id = f.chart_id;
  std::string blurs;
  blur_filter(blurs, "plsf", id, "-80%", "360%", "4");
  blur_filter(blurs, "plscore", id, "-100%", "400%", "2.5");
  // the three rings and the core each take a blur
  static constexpr double kBlurred[] = {2.2, 1.6, 1.15, 0.55};
  const bool layers = layered(spec, ext, geometry_of(f), kBlurred, blurs, 0.8);
  write_bubble_axes(f, spec, ext);
  o.append("<defs>").append(blurs).append("</defs>");
  const BubbleGeometry g = geometry_of(f);
  struct Ring {
    double scale;
    std::string_view rest;
  };
  static constexpr Ring rings[3] = {
      {2.2, "\" stroke-width=\"1\" stroke-opacity=\"0.12"},
      {1.6, "\" stroke-width=\"1.5\" stroke-opacity=\"0.25"},
      {1.15, "\" stroke-width=\"2\" stroke-opacity=\"0.55"},
  };
  // ring i of bubble k, through its own blur where it has one
  const auto ring = [&](std::size_t k, int i, double cx, double cy, double r, bool own_filter) {
    const std::uint32_t c = PLASMA_PALETTE[key.slot(spec, k) % 8];
    circle_open(o, cx, cy, rings[i].scale * r);
    if (i < 2) {
      o.append("\" fill=\"none");
    } else {
      o.append("\" fill=\"");
      append_hex_rgb(o, c);
      o.append("\" fill-opacity=\"0.06");
    }
    o.append("\" stroke=\"");
    append_hex_rgb(o, c);
    o.append(rings[i].rest);
    own_blur(o, "plsf", id, own_filter);
    o.append("\"/>");
  };
  if (layers) {
    // the outer rings take the ring blur in one layer; the inner ring and
    // the core, the bubble itself, take the core's
    open_layer(o, "plsf", id, " pointer-events=\"none\"");
    for (std::size_t k : ext.order) {
      const double cx = g.cx(ext, spec.x[k]), cy = g.cy(ext, spec.y[k]), r = g.radius(spec, ext, spec.sizes[k]);
      ring(k, 0, cx, cy, r, false);
      ring(k, 1, cx, cy, r, false);
    }
    o.append("</g>");
    open_layer(o, "plscore", id, "");
  }
  for (std::size_t k : ext.order) {
    const std::uint32_t c = PLASMA_PALETTE[key.slot(spec, k) % 8];
    const double cx = g.cx(ext, spec.x[k]), cy = g.cy(ext, spec.y[k]), r = g.radius(spec, ext, spec.sizes[k]);
    group_open(o, spec, key, k);
    for (int i = layers ? 2 : 0; i < 3; ++i) ring(k, i, cx, cy, r, !layers);
    circle_open(o, cx, cy, 0.55 * r);
    o.append("\" fill=\"");
    append_hex_rgb(o, c);
    o.append("\" fill-opacity=\"0.9");
    own_blur(o, "plscore", id, !layers);
    o.append("\"/></g>");
  }
  if (layers) o.append("</g>");
  if (key.keyed) write_bubble_key(f, spec, key.cats, PLASMA_PALETTE);
  return close_bubble_frame(std::move(f), spec);
}

}  // namespace korv::plot
