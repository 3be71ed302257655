/*
 * Loads the "statistical" group into fresh registries and checks that the group list, the type
 * table and the positioner table agree on ids 70 to 88. The group list is compared in its own
 * block, so its handle is gone before the type table is locked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/registry/chart_type_registry.hpp"

using namespace korv::plot;

// The nineteen statistical kinds enter the 3D registry when their group loads;
// the bubble chart has no row.
TEST(Statistical3DTypes, GroupRowsFromTheLoadTimeList) {
  ChartRegistries r;
  register_group_from_inventory(r, "statistical");
  // Position fixes the id: entry k must sit under 70 + k, so "radar_3d" is 70 and "isosurface", at
  // index 18, is 88.
  const std::vector<std::string> names{"radar_3d", "lollipop_3d", "kde_3d", "ridgeline_3d", "pie_3d",
                                       "violin_3d", "heatmap_3d", "candlestick_3d", "dumbbell_3d", "funnel_3d",
                                       "sunburst_3d", "stacked_bar_3d", "surface_3d", "wireframe_3d", "mesh_3d",
                                       "voxels", "cone", "streamtube", "isosurface"};
  std::vector<std::uint8_t> want;
  for (std::uint8_t id = 70; id <= 88; ++id) want.push_back(id);
  {
    auto g = r.plot3d_groups.lock();
    ASSERT_TRUE(g);
    const auto ids = plot_3d_group_types(**g, "statistical");
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, want);
  }
  auto t = r.plot3d_types.lock();
  ASSERT_TRUE(t);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto id = static_cast<std::uint8_t>(70 + k);
    const auto it = (*t)->types.find(id);
    // A missing id has to end the test here, because the next lines dereference the iterator.
    ASSERT_NE(it, (*t)->types.end()) << names[k];
    EXPECT_EQ(it->second.name, names[k]);
    ASSERT_TRUE(it->second.draw);
    it->second.draw(Plot3DDrawContext{});  // draws nothing, even without a painter
    const auto pos = (*t)->positioners.find(id);
    ASSERT_NE(pos, (*t)->positioners.end());
    EXPECT_TRUE(pos->second({}, 1.0, {}, Camera3D{}, Rect2f{}).empty());
  }
}
