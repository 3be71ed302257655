/*
 * Checks the registries that map numeric chart type ids to renderers and group names to lists of
 * ids, for flat and 3D charts. Each test makes its own ChartRegistries. Group loaders must be
 * installed with init_group_loaders before load_group can fill anything; a load then registers the
 * types and their group, and selection decides which group the lookups report. Each registry sits
 * behind a mutex that can be poisoned, and many tests poison one on purpose and compare the exact
 * text on stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/registry/chart_type_registry.hpp"

using namespace korv::plot;

namespace {

void r1(const ChartDrawContext&) {}
void r2(const ChartDrawContext&) {}
void svg_a(std::string& o, std::span<const double>, std::span<const std::string>, std::int32_t, std::int32_t,
           std::int32_t, const SignedScale&, bool) {
  o += "a";
}
void draw3(const Plot3DDrawContext&) {}
std::vector<std::pair<Point2f, std::uint64_t>> pos3(std::span<const double>, double, std::span<const std::uint64_t>,
                                                    const Camera3D&, const Rect2f&) {
  return {};
}

// Throws while the guard is alive, so that unwinding releases the lock during an exception and
// marks the mutex poisoned. Google Test allows ASSERT_TRUE only in functions returning void, and a
// failure here leaves this helper but not the calling test.
template <class T>
void poison(korv::sync::PoisonMutex<T>& m) {
  try {
    auto g = m.lock_ignoring_poison();
    throw 1;
  } catch (int) {
  }
  ASSERT_TRUE(m.is_poisoned());
}

// Returns {255} for a group that was never registered, which keeps it distinct from a registered
// but empty group. The lock result is dereferenced unchecked, so plot3d_groups must not be
// poisoned when this is called.
std::vector<std::uint8_t> group3d(ChartRegistries& r, const std::string& g) {
  auto lk = r.plot3d_groups.lock();
  auto v = plot_3d_group_types(**lk, g);
  return v ? *v : std::vector<std::uint8_t>{255};
}

TEST(ChartTypeRegistry, BuilderChecksComeBeforeTheLock) {
  ChartRegistries r;
  // With the lock already poisoned, reaching it would print a warning. The empty stderr below
  // therefore shows that the arguments are rejected first, and the name before the renderer.
  poison(r.chart_types);
  struct Case {
    const char* name;
    ChartRenderer renderer;
    const char* error;
  } cases[] = {{"", nullptr, "Name required"}, {"", r1, "Name required"}, {"x", nullptr, "Renderer required"}};
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    auto err = ChartTypeBuilder{c.name, 1, c.renderer, nullptr}.build(r);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, c.error);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ChartTypeRegistry, PoisonedBuildFailsAndWarnsOnce) {
  ChartRegistries r;
  poison(r.chart_types);
  testing::internal::CaptureStderr();
  // Two failed builds and a failed lookup share one warning, which names the first operation that
  // hit the lock.
  EXPECT_TRUE((ChartTypeBuilder{"x", 1, r1, nullptr}.build(r).has_value()));
  EXPECT_TRUE((ChartTypeBuilder{"y", 2, r1, nullptr}.build(r).has_value()));
  EXPECT_EQ(get_svg_renderer(r, 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvanth: chart registry lock poisoned in ChartTypeBuilder::build -- chart type lookups/registration "
            "will silently fail from here on; this warning prints once\n");
}

TEST(ChartTypeRegistry, LaterRegistrationKeepsTheSvgRenderer) {
  ChartRegistries r;
  EXPECT_FALSE((ChartTypeBuilder{"first", 5, r1, svg_a}.build(r)));
  // Registering id 5 again replaces its name and renderer, but a null SVG renderer does not erase
  // the earlier svg_a.
  EXPECT_FALSE((ChartTypeBuilder{"second", 5, r2, nullptr}.build(r)));
  EXPECT_EQ(get_svg_renderer(r, 5), svg_a);
  // Taken only after get_svg_renderer has returned, because that lookup needs the same lock.
  auto g = r.chart_types.lock();
  EXPECT_EQ((*g)->types[5].name, "second");
  EXPECT_EQ((*g)->types[5].renderer, r2);
}

TEST(ChartTypeRegistry, CurrentGroupTypes) {
  ChartRegistries r;
  EXPECT_TRUE(current_chart_group_types(r).empty());  // "default" not loaded yet
  init_group_loaders(r);
  load_group(r, "default");
  const std::vector<std::pair<std::uint8_t, std::string>> want = {{0, "line"}, {1, "scatter"}, {2, "bar"}};
  EXPECT_EQ(current_chart_group_types(r), want);
  // One load fills both sides: flat ids 0 to 2 and 3D ids 3 to 5 under the same group name.
  EXPECT_EQ(group3d(r, "default"), (std::vector<std::uint8_t>{3, 4, 5}));
  EXPECT_NE(get_svg_renderer(r, 2), nullptr);
  {
    // The inner scope gives the lock back before select_chart_group has to take it. Choosing an
    // unknown group returns false and keeps the current one.
    auto g = r.chart_groups.lock();
    EXPECT_FALSE(set_current_chart_group(**g, "nope"));
    EXPECT_EQ((*g)->current, "default");
    (*g)->groups["gap"] = {9, 1};  // key 9 has no type
  }
  select_chart_group(r, "gap");
  // Ids without a registered type are left out, so {9, 1} yields only scatter.
  EXPECT_EQ(current_chart_group_types(r), (std::vector<std::pair<std::uint8_t, std::string>>{{1, "scatter"}}));
}

TEST(ChartTypeRegistry, LoaderGroups) {
  ChartRegistries r;
  load_group(r, "default");  // before init: nothing
  {
    auto g = r.chart_groups.lock();
    EXPECT_TRUE((*g)->groups.empty());
  }
  init_group_loaders(r);
  testing::internal::CaptureStderr();
  // An unknown name is ignored without a message and creates no group, hence the count of 4 below.
  for (const char* g : {"default", "map", "seaborn", "statistical", "unknown"}) load_group(r, g);
  load_group(r, "default");  // twice gives the same registries
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  struct Case {
    const char* group;
    std::vector<std::uint8_t> keys;
  } cases[] = {{"default", {0, 1, 2}}, {"map", {20, 21}}, {"seaborn", {40, 41, 42}}, {"statistical", {60, 61, 62, 63}}};
  auto g = r.chart_groups.lock();
  for (const Case& c : cases) EXPECT_EQ(*chart_group_types(**g, c.group), c.keys) << c.group;
  EXPECT_EQ((*g)->groups.size(), 4u);
  // Drops the group lock, so the lookups below run without it held.
  g.reset();
  SvgRenderer s = get_svg_renderer(r, 60);
  ASSERT_NE(s, nullptr);
  std::string out;
  s(out, std::vector<double>{1, 2}, std::vector<std::string>{"#fff"}, 0, 10, 10, signed_scale(0, 0, 1), true);
  EXPECT_EQ(out, "");
  EXPECT_EQ(group3d(r, "default"), (std::vector<std::uint8_t>{3, 4, 5}));
  EXPECT_EQ(group3d(r, "seaborn"), (std::vector<std::uint8_t>{43, 44, 45}));
  EXPECT_EQ(group3d(r, "map"), (std::vector<std::uint8_t>{23}));
  std::vector<std::uint8_t> stat;
  for (int k = 70; k <= 88; ++k) stat.push_back(static_cast<std::uint8_t>(k));
  EXPECT_EQ(group3d(r, "statistical"), stat);
  auto t = r.plot3d_types.lock();
  EXPECT_EQ((*t)->types.at(4).name, "scatter_3d");
  // Separate ids may share one draw function: 44 from the seaborn group draws with the same one as
  // 4 from default.
  EXPECT_EQ((*t)->types.at(44).draw, (*t)->types.at(4).draw);
  EXPECT_TRUE((*t)->positioners.contains(5));
}

TEST(ChartTypeRegistry, InventorySortsAndReportsEmptyNames) {
  ChartRegistries r;
  korv::reg::List<Plot3DTypeRecord> list;
  // The rows are out of order on purpose. For group "g" the ids 9, 2 and 7 must come out as 2, 7,
  // 9, while the "h" row with id 1 is passed over.
  static const Plot3DTypeRecord rows[] = {{"g", "b", draw3, pos3, 9},
                                          {"g", "", draw3, pos3, 2},
                                          {"h", "other", draw3, pos3, 1},
                                          {"g", "a", draw3, pos3, 7}};
  // The list is given pointers to these nodes, which in turn point at the rows, so both are static
  // and outlive every use of the list.
  static korv::reg::Node<Plot3DTypeRecord> nodes[4] = {{&rows[0]}, {&rows[1]}, {&rows[2]}, {&rows[3]}};
  for (auto& n : nodes) list.push(&n);
  testing::internal::CaptureStderr();
  register_group_from_inventory(r, "g", list);
  register_group_from_inventory(r, "empty", list);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvanth: failed to register 3D chart type '' (id 2) in group 'g': Name required\n");
  // Id 2 stays in the group although its empty name made the type registration fail, so a listed
  // id need not have a type.
  EXPECT_EQ(group3d(r, "g"), (std::vector<std::uint8_t>{2, 7, 9}));
  // A group with no matching rows is still registered, as an empty list and not the {255} of an
  // absent one.
  EXPECT_EQ(group3d(r, "empty"), (std::vector<std::uint8_t>{}));
  auto t = r.plot3d_types.lock();
  EXPECT_FALSE((*t)->types.contains(2));
  EXPECT_TRUE((*t)->positioners.contains(2));  // its positioner still registers
  EXPECT_FALSE((*t)->types.contains(1));
}

// Each poisoned lock: what its operation prints, and that it prints once.
TEST(ChartTypeRegistry, PoisonedLockLines) {
  const std::string loader =
      "korvanth: chart-type group loader registry mutex poisoned in load_group -- chart type groups will silently "
      "fail to register/load from here on; this warning prints once\n";
  {
    ChartRegistries r;
    // The loaders go in before the poisoning, so the empty result below comes from the lock and
    // not from missing loaders.
    init_group_loaders(r);
    poison(r.loaders);
    testing::internal::CaptureStderr();
    load_group(r, "default");
    load_group(r, "default");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), loader);
    EXPECT_TRUE(current_chart_group_types(r).empty());
  }
  {
    ChartRegistries r;
    poison(r.chart_groups);
    init_group_loaders(r);
    testing::internal::CaptureStderr();
    load_group(r, "map");
    load_group(r, "map");
    select_chart_group(r, "map");
    // This line is printed on each failed load, so two loads give it twice; the select call adds
    // nothing.
    const std::string line = "korvanth: failed to register 'map' chart group, group registry lock poisoned\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
    EXPECT_TRUE(current_chart_group_types(r).empty());
  }
  {
    ChartRegistries r;
    poison(r.plot3d_types);
    init_group_loaders(r);
    testing::internal::CaptureStderr();
    load_group(r, "default");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvanth: 3D chart registry lock poisoned in Plot3DTypeBuilder::build -- 3D chart type "
              "lookups/registration will silently fail from here on; this warning prints once\n");
    // Group lists have a lock of their own, so they are filled even though none of the three types
    // could be registered. Those three failures print one warning.
    EXPECT_EQ(group3d(r, "default"), (std::vector<std::uint8_t>{3, 4, 5}));
  }
  {
    ChartRegistries r;
    poison(r.plot3d_groups);
    init_group_loaders(r);
    testing::internal::CaptureStderr();
    load_group(r, "default");
    // Meets the same poisoned lock as the load before it, yet adds no second warning.
    select_plot_3d_group(r, "default");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvanth: 3D chart registry lock poisoned in register_group_from_inventory -- 3D chart type "
              "lookups/registration will silently fail from here on; this warning prints once\n");
  }
}

}  // namespace
