/*
 * Lays out, paints and locates chart values as 3D points in a box of edge 0.5 around the origin.
 * The visible list holds indices into the values: the place in the list picks the slot, the index
 * picks the value and colour. A drawer checks its context, paints axes and ticks, projects the
 * points, sorts them by height and paints them. The position functions go through the same layout
 * functions, so a located point matches the painted one for the same camera and rectangle. The
 * records at the end pair each drawer with its position function.
 */
#include "viewer/chart/types3d.hpp"

#include <algorithm>
#include <cmath>

#include "services/plot/statistical/common/reserve.hpp"
#include "viewer/render/native3d.hpp"

namespace korv::viewer {
namespace {

using plot::rgba;

constexpr std::uint32_t kHovered = rgba(255, 220, 0);

// One projected value, ready to paint: e is its index in the values, z its height, kept only as
// the sort key. q is filled in for bars alone.
struct Item {
  plot::Point2f p, q;  // q: second point (bar base)
  std::uint64_t e;
  std::uint32_t colour;
  float z;
};

unsigned grid_side(float x) { return static_cast<unsigned>(x); }

// The colour follows the value's index, not its slot, so hiding other values does not recolour it:
// with 8 colours, index 10 takes colour 2. The palette must not be empty, which usable() checks
// first.
std::uint32_t colour_of(const plot::Plot3DDrawContext& c, std::uint64_t e) {
  if (c.hovered && *c.hovered == e) return kHovered;
  return c.palette[e % c.palette.size()];
}

bool hot(const plot::Plot3DDrawContext& c, std::uint64_t e) { return c.hovered && *c.hovered == e; }

// The floor of 1 under the maximum is the one value_height applies, so labels and heights use the
// same scale.
void common_start(const plot::Plot3DDrawContext& c) {
  paint_3d_axes(*c.painter, LatticeBox{{0, 0, 0}, 0.5f}, *c.camera, c.rect);
  paint_value_ticks(*c.painter, c.rect, std::max(c.max_value, 1.0));
}

// Lowest first, so higher items are painted over lower ones; the stable sort leaves equal heights
// in visible order.
void sort_items(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z < b.z; });
}

bool finite(plot::Point2f p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool usable(const plot::Plot3DDrawContext& c) { return c.painter && c.camera && !c.palette.empty(); }

}  // namespace

// With a maximum of 100, the value 0 gives -0.25, 50 gives 0 and 100 or more gives 0.25, the
// bottom, middle and top of the box. The floor of 1 also avoids dividing by a zero maximum.
float value_height(double v, double max_value) {
  const double M = std::max(max_value, 1.0);
  const double f = std::clamp(v / M, 0.0, 1.0);  // NaN stays NaN and is dropped by the projection
  return (static_cast<float>(f) - 0.5f) * 0.5f;
}

// Fills the smallest cube lattice that holds n points, column first, then row, then layer. For n =
// 20 the side is 3, and k = 14 lands in layer 1, row 1, column 2, at (0.25, 0, 0). The value's
// height z counts only for a lone point, where the side is 1 and d would be 0.
plot::Vec3f scatter_point(std::size_t k, std::size_t n, float z) {
  const unsigned g = grid_side(std::ceil(std::cbrt(static_cast<float>(n))));
  if (g <= 1) return {0, 0, z};
  const std::size_t g2 = static_cast<std::size_t>(g) * g;
  const float d = static_cast<float>(g - 1);
  const float layer = static_cast<float>(k / g2), row = static_cast<float>((k % g2) / g),
              col = static_cast<float>((k % g2) % g);
  return {(col / d - 0.5f) * 0.5f, (row / d - 0.5f) * 0.5f, (layer / d - 0.5f) * 0.5f};
}

// The foot of a bar on the floor of the box; callers put the value's height in the third
// coordinate to get the top. For n = 5 the side is 3, so k = 4 stands at column 1, row 1, the
// middle of the floor. The lower limits on g and D prevent division by zero for n of 0 and 1.
plot::Vec3f bar_point(std::size_t k, std::size_t n) {
  const unsigned g = std::max(1u, grid_side(std::ceil(std::sqrt(static_cast<float>(n)))));
  const float D = g == 1 ? 1.0f : static_cast<float>(g - 1);
  const float col = static_cast<float>(k % g), row = static_cast<float>(k / g);
  return {(col / D - 0.5f) * 0.5f, (row / D - 0.5f) * 0.5f, -0.25f};
}

// Needs n of at least 2, since n - 1 is the divisor; both callers return earlier otherwise. For n
// = 5, k = 1 gives x = -0.125.
plot::Vec3f line_point(std::size_t k, std::size_t n, float z) {
  const float d = static_cast<float>(n - 1);
  return {(static_cast<float>(k) / d - 0.5f) * 0.5f, 0, z};
}

void draw_scatter_3d(const plot::Plot3DDrawContext& c) {
  const std::size_t n = c.visible.size();
  if (n == 0 || !usable(c)) return;
  common_start(c);
  std::vector<Item> items;
  items.reserve(plot::capped_reserve(0, 1, n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t e = c.visible[k];
    // An index past the values is skipped but still counted in n, so the remaining points keep
    // their slots.
    if (e >= c.values.size()) continue;
    const plot::Vec3f p = scatter_point(k, n, value_height(c.values[e], c.max_value));
    if (auto s = project_point_3d(*c.camera, p)) items.push_back({to_screen(c.rect, *s), {}, e, colour_of(c, e), p[2]});
  }
  sort_items(items);
  for (const Item& it : items) c.painter->fill_circle(it.p.x, it.p.y, 9.0f, it.colour);
}

void draw_bar_3d(const plot::Plot3DDrawContext& c) {
  if (!usable(c)) return;
  // Comes before any look at the visible list, so an empty list still shows the box and labels.
  common_start(c);
  const std::size_t n = c.visible.size();
  std::vector<Item> items;
  items.reserve(plot::capped_reserve(0, 1, n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t e = c.visible[k];
    if (e >= c.values.size()) continue;
    const plot::Vec3f base = bar_point(k, n);
    const float z = value_height(c.values[e], c.max_value);
    const plot::Vec3f top{base[0], base[1], z};
    const auto b = project_point_3d(*c.camera, base), t = project_point_3d(*c.camera, top);
    // A bar needs both ends. A NaN value is dropped here through its top, which keeps NaN out of
    // the sort keys, where it would break the ordering.
    if (!b || !t) continue;
    const plot::Point2f B = to_screen(c.rect, *b), T = to_screen(c.rect, *t);
    if (!finite(B) || !finite(T)) continue;
    items.push_back({B, T, e, colour_of(c, e), z});
  }
  sort_items(items);
  for (const Item& it : items) {
    const bool h = hot(c, it.e);
    c.painter->line(it.p.x, it.p.y, it.q.x, it.q.y, h ? 8.0f : 5.5f, it.colour);
    c.painter->fill_circle(it.p.x, it.p.y, h ? 6.0f : 4.5f, it.colour);
    c.painter->fill_circle(it.q.x, it.q.y, h ? 7.5f : 5.5f, it.colour);
    if (h) {
      c.painter->stroke_circle(it.q.x, it.q.y, 9.5f, 2.0f, rgba(255, 200, 0));
      c.painter->stroke_circle(it.p.x, it.p.y, 8.0f, 2.0f, rgba(255, 200, 0));
    }
  }
}

void draw_line_3d(const plot::Plot3DDrawContext& c) {
  const std::size_t n = c.visible.size();
  if (n < 2 || !usable(c)) return;
  common_start(c);
  std::vector<Item> items;
  items.reserve(plot::capped_reserve(0, 1, n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t e = c.visible[k];
    if (e >= c.values.size()) continue;
    const plot::Vec3f p = line_point(k, n, value_height(c.values[e], c.max_value));
    const auto s = project_point_3d(*c.camera, p);
    if (!s) continue;
    const plot::Point2f S = to_screen(c.rect, *s);
    if (finite(S)) items.push_back({S, {}, e, colour_of(c, e), p[2]});
  }
  // The polyline follows height order, as the type always has.
  sort_items(items);
  for (std::size_t j = 0; j < items.size(); ++j) {
    const Item& it = items[j];
    const bool h = hot(c, it.e);
    // The segment takes the colour and width of the item it leads to; a dropped value leaves no
    // gap, as its neighbours in height order are joined.
    if (j > 0) c.painter->line(items[j - 1].p.x, items[j - 1].p.y, it.p.x, it.p.y, h ? 4.5f : 3.5f, it.colour);
    c.painter->fill_circle(it.p.x, it.p.y, h ? 8.0f : 6.0f, it.colour);
    if (h) c.painter->stroke_circle(it.p.x, it.p.y, 10.0f, 2.0f, rgba(255, 255, 255));
  }
}

namespace {
// Returns screen points in visible order, not paint order, each with its index in the values;
// values that do not project are left out.
template <class PointOf>
Placed place(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
             const plot::Camera3D& cam, const plot::Rect2f& rect, PointOf point_of) {
  Placed out;
  out.reserve(plot::capped_reserve(0, 1, visible.size()));
  for (std::size_t k = 0; k < visible.size(); ++k) {
    const std::uint64_t e = visible[k];
    if (e >= values.size()) continue;
    if (auto s = project_point_3d(cam, point_of(k, value_height(values[e], max_value))))
      out.emplace_back(to_screen(rect, *s), e);
  }
  return out;
}
}  // namespace

Placed position_scatter_3d(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
                           const plot::Camera3D& cam, const plot::Rect2f& rect) {
  const std::size_t n = visible.size();
  return place(values, max_value, visible, cam, rect, [n](std::size_t k, float z) { return scatter_point(k, n, z); });
}

Placed position_bar_3d(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
                       const plot::Camera3D& cam, const plot::Rect2f& rect) {
  const std::size_t n = visible.size();
  return place(values, max_value, visible, cam, rect, [n](std::size_t k, float z) {
    // The top of the bar is the point reported, not its foot.
    plot::Vec3f p = bar_point(k, n);
    p[2] = z;
    return p;
  });
}

Placed position_line_3d(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
                        const plot::Camera3D& cam, const plot::Rect2f& rect) {
  const std::size_t n = visible.size();
  // Same limit as draw_line_3d: a line of fewer than two entries has no points to locate.
  if (n < 2) return {};
  return place(values, max_value, visible, cam, rect, [n](std::size_t k, float z) { return line_point(k, n, z); });
}

namespace {
// Defined above the registrars because objects in one source file are initialised in order of
// definition.
const plot::Plot3DTypeRecord kRows[] = {
    {"default", "line_3d", draw_line_3d, position_line_3d, 3},
    {"default", "scatter_3d", draw_scatter_3d, position_scatter_3d, 4},
    {"default", "bar_3d", draw_bar_3d, position_bar_3d, 5},
};
plot::Plot3DTypeRegistrar kReg0(kRows[0]), kReg1(kRows[1]), kReg2(kRows[2]);
}  // namespace

}  // namespace korv::viewer
