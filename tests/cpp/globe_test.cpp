/*
 * Checks the 3-D globe from its geometry up to the calls a painter receives. Most tests fill a
 * GlobeFrame with a shared camera and rectangle, ask globe_draw_items for the shapes and pick out
 * those of one country by its index in WORLD_MAP. Hit-test points come from a separate function,
 * so one test requires both to agree on where a country lies. The last test compares the painter's
 * calls with the same list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/plot/default/chart_types.hpp"
#include "services/plot/map/_3d/globe.hpp"
#include "services/plot/map/svg_parser.hpp"

using namespace korv::plot;
using namespace korv::plot::map;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Looking at longitude 0 from above the equator.
Camera3D europe_camera() {
  Camera3D c;
  // globe_point(0, 0) lies on the positive x axis, so an eye at x = 2 faces it. The tests below
  // need France, Germany and Spain on this near side.
  c.eye = {2.0f, 0.6f, 0.0f};
  c.target = {0, 0, 0};
  c.up = {0, 1, 0};
  c.fov = 0.9f;
  return c;
}
const ScreenRect kRect{0, 0, 800, 600};

// Counts the edges crossed by a ray running right from the point; an odd count means inside. j
// trails i and starts at the last corner, which closes the outline. Horizontal edges fail the
// first condition, so the division never gets a zero. An empty outline gives false, as the loop
// does not run.
bool inside(const std::vector<ScreenPoint>& poly, ScreenPoint p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((p.y < poly[i].y) != (p.y < poly[j].y) &&
        p.x < (p.y - poly[i].y) * (poly[j].x - poly[i].x) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

// Returns the size of the map for an unknown code, an index that no entry has.
std::size_t map_index(const char* code) {
  const auto& m = WORLD_MAP();
  for (std::size_t k = 0; k < m.size(); ++k)
    if (m[k].code == code) return k;
  return m.size();
}

TEST(Globe, PlacementAndProjection) {
  const Vec3 p = globe_point(0, 0);
  EXPECT_FLOAT_EQ(p[0], 0.45f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  const auto [lat, lon] = map_units_to_geo(0, 0);
  EXPECT_NEAR(lat, 83.600842, 1e-9);
  EXPECT_NEAR(lon, -169.110266, 1e-9);
  Camera3D c;
  c.eye = {0, 0, 0};
  c.target = {0, 0, 0};
  EXPECT_FALSE(project_point_3d(c, {0, 0, 1}));  // no view axis
  c = europe_camera();
  EXPECT_FALSE(project_point_3d(c, {4, 0, 0}));  // behind the eye
  // The point the camera looks at lands at 0, 0, so results are centred on the view axis and not
  // on a corner of the screen.
  const auto centre = project_point_3d(c, {0, 0, 0});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 0.0f, 1e-6);
  EXPECT_NEAR(centre->y, 0.0f, 1e-6);
}

// Hit-test points sit on their own country, so hovering a country finds the
// element that coloured it.
TEST(Globe, HitPointsSitOnTheirCountries) {
  // Labels may be codes in either case or full names. "nowhere" matches no country, index 9 has no
  // element, and the second "FR" is not in the visible list, which leaves elements 0, 2 and 3.
  const std::vector<std::string> labels = {"FR", "nowhere", "Germany", "es", "FR"};
  const std::vector<double> values = {1, 2, 3, 4, 5};
  const std::vector<std::uint64_t> visible = {0, 1, 2, 3, 9};
  const auto pts = position_globe_points(values, 5, visible, labels, europe_camera(), kRect);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].second, 0u);
  EXPECT_EQ(pts[1].second, 2u);
  EXPECT_EQ(pts[2].second, 3u);
  GlobeFrame f;
  f.values = values;
  f.visible = visible;
  f.labels = labels;
  f.camera = europe_camera();
  f.rect = kRect;
  f.max_value = 5;
  const auto items = globe_draw_items(f);
  for (const auto& [pt, idx] : pts) {
    SCOPED_TRACE(labels[idx]);
    const std::size_t want = map_index(idx == 0 ? "FR" : idx == 2 ? "DE" : "ES");
    // A country can have several outlines, so it is enough that one of them holds the point.
    bool on = false;
    for (const GlobeDrawItem& it : items)
      if (it.country == want && inside(it.points, pt)) on = true;
    EXPECT_TRUE(on);
  }
}

TEST(Globe, CountryColours) {
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    std::vector<double> values;
    double max_value;
    std::optional<std::uint64_t> highlight;
    std::uint32_t fill;
  };
  // The colour follows value / max(1, max_value), held within 0 to 1: 7.5 of 10 gives 0.75, and 30
  // of 10 gives 1. With a ceiling of 0.5 the divisor is 1, so 0.5 takes the middle colour instead
  // of red. A highlight replaces the value's colour, and countries without an element keep the
  // dark base fill.
  const std::vector<Case> cases = {
      {"zero is blue", {"FR"}, {0}, 10, std::nullopt, rgba(0, 0, 255)},
      {"half is green", {"fr"}, {5}, 10, std::nullopt, rgba(127, 255, 0)},
      {"three quarters orange", {"France"}, {7.5}, 10, std::nullopt, rgba(255, 127, 0)},
      {"at and above the ceiling red", {"FR"}, {30}, 10, std::nullopt, rgba(255, 0, 0)},
      {"negative as zero", {"FR"}, {-3}, 10, std::nullopt, rgba(0, 0, 255)},
      {"NaN paints black", {"FR"}, {kNaN}, 10, std::nullopt, rgba(0, 0, 0)},
      {"scale runs to at least 1", {"FR"}, {0.5}, 0.5, std::nullopt, rgba(127, 255, 0)},
      {"highlighted", {"FR"}, {0}, 10, 0, rgba(255, 220, 50)},
      {"unknown label", {"Atlantis"}, {1}, 10, std::nullopt, rgba(26, 26, 46, 200)},
      {"no labels", {}, {}, 10, std::nullopt, rgba(26, 26, 46, 200)},
  };
  const std::size_t fr = map_index("FR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint64_t> visible = {0};
    GlobeFrame f;
    f.values = c.values;
    f.visible = visible;
    f.labels = c.labels;
    f.camera = europe_camera();
    f.rect = kRect;
    f.max_value = c.max_value;
    f.highlight = c.highlight;
    std::size_t seen = 0;
    for (const GlobeDrawItem& it : globe_draw_items(f))
      if (it.country == fr) {
        EXPECT_EQ(it.fill, c.fill);
        ++seen;
      }
    // Without this the colour check would pass when no outline of France is drawn at all.
    EXPECT_GT(seen, 0u);
  }
}

TEST(Globe, PainterGetsItemsBackToFront) {
  // Records one entry per painter call, so the number of calls can be compared with the list of
  // items.
  struct Rec : GlobePainter {
    std::vector<std::size_t> sizes;
    void closed_path(std::span<const ScreenPoint> p, std::uint32_t, float, std::uint32_t) override {
      sizes.push_back(p.size());
    }
  } rec;
  GlobeFrame f;
  f.camera = europe_camera();
  f.rect = kRect;
  draw_globe_3d(f, &rec);
  const auto items = globe_draw_items(f);
  ASSERT_EQ(rec.sizes.size(), items.size());
  EXPECT_GT(items.size(), 100u);
  // Depth grows toward the viewer. Later shapes cover earlier ones, so a falling depth would paint
  // far countries over near ones.
  for (std::size_t k = 1; k < items.size(); ++k) EXPECT_LE(items[k - 1].depth, items[k].depth);
  // A missing painter must be accepted; the test passes if the call returns.
  draw_globe_3d(f, nullptr);
}

}  // namespace
