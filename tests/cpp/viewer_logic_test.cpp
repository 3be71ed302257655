/*
 * Checks the chart viewer's logic without opening a window: which elements are shown and in what
 * order, statistics, filters, camera, hit testing, tooltip placement and HTML export. App tests
 * build a ChartViewerApp over a small payload, change its masks or settings by hand, run one
 * operation and read the result back through order_of or shown. Two bit masks, visible and
 * selected, are the shared state: filters, limits and resets rewrite them, and the display order
 * combines them. The export tests start from a plain snapshot instead, and end in a document or a
 * whole page.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "services/plot/html/export_page.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "viewer/chart/app.hpp"
#include "viewer/chart/export.hpp"
#include "viewer/render/native3d.hpp"

using namespace korv::viewer;

namespace {

// Builds an app over a ready payload. Without labels, the elements are named L0, L1 and so on.
// Hover rows and masks are sized by the labels, not the values, so a test that passes its own
// labels also decides how many elements the app has.
ChartViewerApp app_with(std::vector<double> values, std::vector<std::string> labels = {}) {
  auto data = std::make_shared<ViewerChartData>();
  ChartPayload p;
  if (labels.empty())
    for (std::size_t i = 0; i < values.size(); ++i) labels.push_back("L" + std::to_string(i));
  p.labels = std::move(labels);
  p.values = std::move(values);
  p.hover_data.resize(p.labels.size());
  // The count is read before the payload is moved into data, since p.labels can't be relied on
  // afterwards.
  const std::size_t n = p.labels.size();
  data->chart = std::move(p);
  return create_viewer_app(data, n);
}

// Both dereferences are unchecked, so the app must have chart data that already holds a chart. An
// app made from nullptr can't be passed here.
std::vector<std::uint64_t> order_of(const ChartViewerApp& a) { return display_order(a, *a.chart_data->snapshot()); }

TEST(ViewerApp, CreationState) {
  // Masks are stored in 64-bit words, rounded up: 64 elements fit in one word, 65 need two, and
  // none need none.
  struct Case {
    std::size_t n, words;
  } cases[] = {{0, 0}, {1, 1}, {64, 1}, {65, 2}};
  for (const Case& c : cases) {
    auto a = create_viewer_app(std::make_shared<ViewerChartData>(), c.n);
    EXPECT_EQ(a.visible_elements.words.size(), c.words);
    EXPECT_EQ(a.selected_elements.words.size(), c.words);
    // Whole words are compared, so the bits past the last element are set as well: with n = 1, all
    // 64 bits are 1. Code that reads a mask must stop at its bit count.
    for (auto w : a.visible_elements.words) EXPECT_EQ(w, ~0ull);
  }
  // A null data pointer is accepted at creation; only the defaults are read from this app.
  auto a = create_viewer_app(nullptr, 3);
  EXPECT_EQ(a.palette[8], korv::plot::rgba(0xbc, 0x8f, 0x8f));
  EXPECT_EQ(a.menu.items.size(), 10u);
  EXPECT_EQ(a.menu.items[4].label, "Filter by Region");
  EXPECT_EQ(a.limit, 50u);
  EXPECT_TRUE(a.orientation_flag);
  EXPECT_FLOAT_EQ(a.controller_camera.camera.yaw, 0.785f);
}

TEST(ViewerApp, CacheFolderPlaces) {
  // TEMP wins over TMPDIR, and /tmp is the fallback when neither is set.
  struct Case {
    const char *temp, *tmpdir, *want;
  } cases[] = {{"/t1", "/t2", "/t1/.korvanth_cache"},
               {nullptr, "/t2", "/t2/.korvanth_cache"},
               {nullptr, nullptr, "/tmp/.korvanth_cache"}};
  const char* old_temp = std::getenv("TEMP");
  const char* old_tmpdir = std::getenv("TMPDIR");
  // The values are copied because setenv and unsetenv may invalidate what getenv returned. After
  // the loop the old pointers are only tested for null, which tells a variable that was unset from
  // one that was empty.
  const std::string keep_temp = old_temp ? old_temp : "", keep_tmpdir = old_tmpdir ? old_tmpdir : "";
  for (const Case& c : cases) {
    if (c.temp) setenv("TEMP", c.temp, 1);
    else unsetenv("TEMP");
    if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(image_cache_folder(), c.want);
  }
  if (old_temp) setenv("TEMP", keep_temp.c_str(), 1);
  else unsetenv("TEMP");
  if (old_tmpdir) setenv("TMPDIR", keep_tmpdir.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST(ViewerApp, DisplayOrderNeedsBothMasks) {
  auto a = app_with({5, NAN, 9, 1, 7});
  a.visible_elements.set(3, false);
  a.selected_elements.set(0, false);
  // Hiding 3 and unselecting 0 leaves elements 1, 2 and 4 with NaN, 9 and 7. Mode 1 sorts upwards
  // (7, 9) and mode 2 downwards (9, 7), with NaN last both times. An unknown mode such as 7 keeps
  // the chart's order.
  struct Case {
    int sort;
    std::vector<std::uint64_t> want;
  } cases[] = {{0, {1, 2, 4}}, {1, {4, 2, 1}}, {2, {2, 4, 1}}, {7, {1, 2, 4}}};
  for (const Case& c : cases) {
    a.sort_mode = c.sort;
    EXPECT_EQ(order_of(a), c.want) << c.sort;
  }
  // A set bit past the values is not shown.
  auto b = app_with({1, 2});
  b.visible_elements = BitSet::all_ones(70);
  b.selected_elements = BitSet::all_ones(70);
  EXPECT_EQ(order_of(b), (std::vector<std::uint64_t>{0, 1}));
}

TEST(ViewerApp, Statistics) {
  auto a = app_with({1, 2, 3, 4});
  compute_statistics(a);
  // A set makes the check independent of the order in which the lines come out.
  std::set<std::string> lines;
  for (auto& l : statistics_lines(a)) lines.insert(l);
  EXPECT_EQ(lines, (std::set<std::string>{"Sum: 10.00", "Mean: 2.50", "Max: 4.00", "Min: 1.00", "Count: 4.00"}));
  // The figures cover visible elements only: without the 4, the sum is 1 + 2 + 3 = 6.
  a.visible_elements.set(3, false);
  compute_statistics(a);
  EXPECT_DOUBLE_EQ(a.stats["Sum"], 6);
  a.visible_elements.fill(false);
  compute_statistics(a);
  EXPECT_EQ(statistics_lines(a), std::vector<std::string>{"No statistics computed"});
  // With nothing but NaN the sum becomes NaN, while Max and Min stay at minus and plus infinity,
  // because no NaN compares as larger or smaller.
  auto n = app_with({NAN, NAN});
  compute_statistics(n);
  EXPECT_TRUE(std::isnan(n.stats["Sum"]));
  EXPECT_EQ(n.stats["Max"], -INFINITY);
  EXPECT_EQ(n.stats["Min"], INFINITY);
  // With no chart loaded the call is allowed and leaves the map empty.
  auto none = create_viewer_app(std::make_shared<ViewerChartData>(), 3);
  compute_statistics(none);
  EXPECT_TRUE(none.stats.empty());
}

// Lists the indexes set in the visible mask alone, in ascending order, whatever the sort mode or
// selection. It stops at bits, since the last word has set bits beyond it.
std::vector<std::uint64_t> shown(const ChartViewerApp& a) {
  std::vector<std::uint64_t> v;
  for (std::size_t i = 0; i < a.visible_elements.bits; ++i)
    if (a.visible_elements.test(i)) v.push_back(i);
  return v;
}

TEST(ViewerApp, FilterAndLimit) {
  // The threshold is a percentage of the largest value, and a value equal to the cut stays: 50 %
  // of 100 keeps both 50 and 100. At 0 % the cut is 0, which hides negative values, and NaN is
  // hidden because it fails the comparison.
  struct Filter {
    std::vector<double> values;
    double threshold;
    std::vector<std::uint64_t> want;
  } filters[] = {{{10, 50, 100}, 50, {1, 2}},
                 {{10, 50, 100}, 250, {2}},  // clamped to 100
                 {{-1, -2}, 0, {}},
                 {{3, NAN, 4}, 0, {0, 2}}};
  for (const Filter& f : filters) {
    auto a = app_with(f.values);
    a.filter_threshold = f.threshold;
    apply_value_filter(a);
    EXPECT_EQ(shown(a), f.want) << f.threshold;
  }
  // The limit keeps the first elements of the current sort, not of the chart. For 5, 9, 1, 7 in
  // mode 2 a limit of 2 keeps 9 and 7, so indexes 1 and 3; in mode 1 it keeps 1 and 5, so 2 and 0.
  // Zero hides everything and 99 keeps all four.
  struct Limit {
    int sort;
    std::uint64_t limit;
    std::vector<std::uint64_t> want;
  } limits[] = {{2, 2, {1, 3}}, {1, 2, {0, 2}}, {0, 3, {0, 1, 2}}, {0, 0, {}}, {0, 99, {0, 1, 2, 3}}};
  for (const Limit& l : limits) {
    auto a = app_with({5, 9, 1, 7});
    a.sort_mode = l.sort;
    a.limit = l.limit;
    apply_limit(a);
    EXPECT_EQ(shown(a), l.want) << l.sort << " " << l.limit;
  }
  auto a = app_with({5, 9, 1, 7});
  a.selected_elements.set(1, false);
  a.limit = 4;
  apply_limit(a);  // unselected elements end hidden too
  EXPECT_EQ(shown(a), (std::vector<std::uint64_t>{0, 2, 3}));
  // Element 1 was off in the selected mask too, so a count of 4 shows that the reset restores both
  // masks.
  reset_all(a);
  EXPECT_EQ(order_of(a).size(), 4u);
}

TEST(ViewerApp, LimitText) {
  // The whole text must be digits after an optional plus sign. The largest 64-bit number is still
  // accepted; one more overflows and gives no value instead of wrapping to 0.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  } cases[] = {{"12", 12},       {"+12", 12}, {"", std::nullopt}, {"-1", std::nullopt}, {"+", std::nullopt},
               {"1a", std::nullopt}, {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_limit(c.text), c.want) << c.text;
}

TEST(ViewerApp, RegionFilter) {
  // The lists are summed, so a code that stood under two continents would be counted twice and
  // break the total.
  std::size_t total = 0;
  for (const char* c : CONTINENTS) total += continent_codes(c).size();
  EXPECT_EQ(total, 197u);
  // Each flag switches one continent: slot 1 brings in FR and slot 3 brings in us. Codes match
  // whatever their case, but a full name such as France matches none, so element 3 stays hidden
  // even with all five on.
  struct Case {
    std::array<bool, 5> on;
    std::vector<std::uint64_t> want;
  } cases[] = {{{false, true, false, false, false}, {0}},
               {{false, true, false, true, false}, {0, 1}},
               {{true, true, true, true, true}, {0, 1, 2}},
               {{false, false, false, false, false}, {}}};
  for (const Case& c : cases) {
    auto a = app_with({1, 2, 3, 4}, {"FR", "us", "JP", "France"});
    a.region_enabled = c.on;
    apply_region_filter(a);
    EXPECT_EQ(shown(a), c.want);
    EXPECT_EQ(order_of(a), c.want);  // both masks follow
  }
}

TEST(ViewerApp, ZoomReadout) {
  // From 1 upwards the zoom is shown with one decimal; below 1 it is shown as a fraction, so 0.5
  // reads 1/2.0.
  struct Case {
    float zoom;
    const char* want;
  } cases[] = {{1.0f, "🔍 1.0x"}, {1.44f, "🔍 1.4x"}, {1.0f / 1.2f, "🔍 1/1.2"}, {0.5f, "🔍 1/2.0"}};
  for (const Case& c : cases) EXPECT_EQ(zoom_readout(c.zoom), c.want);
  // Two float steps of 1.2 give about 1.44, which must still read 1.4x despite the rounding error.
  float z = 1.0f;
  z *= 1.2f;
  z *= 1.2f;
  EXPECT_EQ(zoom_readout(z), "🔍 1.4x");
}

TEST(ViewerApp, ResetSelectionFillsBothWords) {
  // 70 elements take two words, so a reset that filled only the first would fail the loops below.
  auto a = create_viewer_app(nullptr, 70);
  a.visible_elements.fill(false);
  a.selected_elements.set(3, false);
  a.selecting = true;
  a.selection_start = korv::plot::Point2f{1, 1};
  reset_selection(a);
  for (auto w : a.visible_elements.words) EXPECT_EQ(w, ~0ull);
  for (auto w : a.selected_elements.words) EXPECT_EQ(w, ~0ull);
  EXPECT_FALSE(a.selecting);
  EXPECT_FALSE(a.selection_start);
}

TEST(ViewerCamera, ButtonsDragAndScroll) {
  ControllerCamera cc;
  // Each press multiplies the zoom by 0.8, so five give 0.8^5 = 0.32768. Twenty more would go far
  // below 0.1, where the zoom is clamped.
  for (int i = 0; i < 5; ++i) camera_button(cc, CameraButton::ZoomIn);
  EXPECT_NEAR(cc.camera.zoom, 0.32768f, 1e-6);
  for (int i = 0; i < 20; ++i) camera_button(cc, CameraButton::ZoomIn);
  EXPECT_FLOAT_EQ(cc.camera.zoom, 0.1f);
  // Reset turns both angles to 0, not back to the 0.785 radians a new camera starts with. That
  // places the eye on the x axis.
  camera_button(cc, CameraButton::Reset);
  EXPECT_EQ(cc.camera.yaw, 0);
  EXPECT_EQ(cc.camera.pitch, 0);
  EXPECT_FLOAT_EQ(cc.camera.eye[0], 1.0f);  // orbit_target + (distance, 0, 0)
  EXPECT_NEAR(cc.camera.eye[2], 0.0f, 1e-7);

  ControllerCamera d;
  const float yaw0 = d.camera.yaw;
  camera_drag(d, true, false, korv::plot::Point2f{100, 100});
  // Ten moves of 10 px turn the camera by 1 radian, so 0.01 per pixel. Each move counts from the
  // previous position: measured from the press every time, the same drag would add up to 550 px,
  // or 5.5 radians.
  for (int x = 110; x <= 200; x += 10) camera_drag(d, false, false, korv::plot::Point2f{float(x), 100});
  camera_drag(d, false, true, std::nullopt);
  EXPECT_NEAR(d.camera.yaw - yaw0, 1.0f, 1e-5);
  EXPECT_FALSE(d.dragging);
  camera_drag(d, true, false, korv::plot::Point2f{0, 1000});
  camera_drag(d, false, false, korv::plot::Point2f{0, 0});  // a long drag upwards
  EXPECT_FLOAT_EQ(d.camera.pitch, korv::plot::kPitchLimit);

  ControllerCamera s;
  // Scrolling up multiplies by 0.85 and down by 1.15. The two are not inverses: one of each leaves
  // 0.9775, not 1. A scroll of 0 must change nothing.
  camera_scroll(s, 1.0f);
  EXPECT_FLOAT_EQ(s.camera.zoom, 0.85f);
  camera_scroll(s, -1.0f);
  EXPECT_FLOAT_EQ(s.camera.zoom, 0.85f * 1.15f);
  camera_scroll(s, 0.0f);
  EXPECT_FLOAT_EQ(s.camera.zoom, 0.85f * 1.15f);
  // The angles read 44.98° rather than 45° because the default is 0.785 radians, slightly less
  // than a quarter of pi.
  EXPECT_EQ(camera_help_text(ControllerCamera{}.camera),
            "Drag: Rotation | Scroll: Zoom | WASD/Arrows: Pan | Orbite: 44.98° Élévation: 44.98° | Zoom: 1.00x | "
            "Pan: (0.00, 0.00)");
}

TEST(ViewerView, HitTestAndTypeChoice) {
  using P = std::vector<std::pair<korv::plot::Point2f, std::uint64_t>>;
  struct Case {
    P cands;
    std::optional<std::uint64_t> want;
  } cases[] = {{{{{10, 0}, 1}, {{0, 10}, 2}}, 1},  // equal distance: the first
               {{{{25, 0}, 1}}, std::nullopt},     // exactly 25 px is not near
               {{{{NAN, 0}, 1}, {{3, 4}, 2}}, 2},
               {{}, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(nearest_candidate(c.cands, {0, 0}), c.want);
  // A NaN pointer position makes the distance NaN, which is never below the 25 px limit.
  EXPECT_EQ(nearest_candidate({{{1, 1}, 3}}, {NAN, 0}), std::nullopt);
  // With no kept types the result is the kind plus 3 in eight bits, so 1 gives 4 and 255 wraps
  // round to 2. Otherwise kind 2, third among the keys, gets the third kept type, 5. Kinds missing
  // from the keys get the first kept type.
  struct Type {
    std::uint8_t kind;
    std::vector<std::uint8_t> kept, keys;
    std::uint8_t want;
  } types[] = {{1, {}, {}, 4},          {255, {}, {}, 2},          {2, {3, 4, 5}, {0, 1, 2}, 5},
               {9, {3, 4, 5}, {0}, 3}, {1, {43}, {40, 41, 42}, 43}, {0, {3}, {}, 3}};
  for (const Type& t : types) EXPECT_EQ(choose_3d_type(t.kind, t.kept, t.keys), t.want) << int(t.kind);
  // The maximum never falls below 1, and NaN is skipped.
  EXPECT_EQ(max_value_of({0.5, 0.2}), 1.0);
  EXPECT_EQ(max_value_of({NAN, 3}), 3.0);
}

TEST(ViewerView, GlobeFallbackMarkers) {
  ChartPayload p;
  p.labels = {"nowhere", "FR"};
  p.values = {1, 2};
  korv::plot::Camera3D cam;
  cam.eye = {0, 0, 0};  // degenerate: nothing projects
  cam.target = {0, 0, 0};
  // Index 5 lies past the two labels and must be tolerated. Eye and target coincide, so there is
  // no direction to look in and the result is empty.
  EXPECT_TRUE(globe_markers(p, {0, 1, 5}, cam, {0, 0, 800, 600}).empty());
  korv::plot::Camera3D front;
  front.eye = {-2, 0, 0};  // looks along +x at the point (-0.45, 0, 0)... of longitude -180
  front.target = {0, 0, 0};
  front.up = {0, 1, 0};
  auto m = globe_markers(p, {0}, front, {0, 0, 800, 600});
  // Element 0 names no country: longitude -180, latitude -60.
  const double la = -60 * M_PI / 180, lo = -180 * M_PI / 180;
  // The globe has radius 0.45 with latitude along y, which puts the point near (-0.225, -0.390,
  // 0), on the side facing the eye at x = -2.
  const korv::plot::Vec3f pt{float(0.45 * std::cos(la) * std::cos(lo)), float(0.45 * std::sin(la)),
                             float(0.45 * std::cos(la) * std::sin(lo))};
  auto s = project_point_3d(front, pt);
  // These two stop the test on failure, because the last line dereferences s and indexes m.
  ASSERT_TRUE(s);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_FLOAT_EQ(m[0].first.x, to_screen({0, 0, 800, 600}, *s).x);
}

TEST(ViewerTooltip, Placement) {
  // The box sits 15 px right of the pointer and 80 px above it, at least 60 wide, with 15 px per
  // text row. At x = 1150 a 130 px box would end at 1295, past 1200, so it moves to the left with
  // a 10 px gap. At y = 30 the top would be -50 and is held at 5. At y = 600 an 83 px box would
  // end at 603, so its bottom is held 5 px above the edge.
  struct Case {
    HoverRows rows;
    float x, y;
    float left, top, w, h;
  } cases[] = {
      {{{"Name", "Paris"}, {"Population", "2.1M"}}, 100, 300, 115, 220, 60, 30},
      {{{"k", std::string(20, 'x')}}, 1150, 300, 1150 - 130 - 10, 220, 130, 15},  // flips left
      {{{"k", "v"}}, 100, 30, 115, 5, 60, 15},                                   // top edge
      {{{"image", "a.png"}, {"Image", "b"}}, 100, 600, 115, 600 - 83 - 5, 60, 83},  // pushed up
  };
  for (const Case& c : cases) {
    const TooltipBox b = tooltip_box(c.rows, c.x, c.y, {0, 0, 1200, 600});
    EXPECT_FLOAT_EQ(b.left, c.left);
    EXPECT_FLOAT_EQ(b.top, c.top);
    EXPECT_FLOAT_EQ(b.width, c.w);
    EXPECT_FLOAT_EQ(b.height, c.h);
  }
}

// The rectangles are padded by a share of the slot, 15 % in x and 5 % in y, whichever way the bars
// run. One bar over 600 px gets 90 px on either side; with four bars the slot is 150 px and the
// padding 22.5 and 7.5. A negative value adds no height, so only the padding around the axis is
// left.
TEST(ViewerPainter, HitRects) {
  const korv::plot::Point2f O{40, 20};
  auto one = hit_rect(0, 1, 5, 10, O, 600, 400, true);
  EXPECT_FLOAT_EQ(one.min_x, 40 - 90);
  EXPECT_FLOAT_EQ(one.max_x, 40 + 600 + 90);
  auto neg = hit_rect(1, 4, -5, 10, O, 600, 400, true);  // a band around the axis
  EXPECT_FLOAT_EQ(neg.min_y, 420 - 7.5f);
  EXPECT_FLOAT_EQ(neg.max_y, 420 + 7.5f);
  auto h = hit_rect(2, 4, 10, 10, O, 400, 600, false);
  EXPECT_FLOAT_EQ(h.min_y, 20 + 300 - 7.5f);
  EXPECT_FLOAT_EQ(h.max_x, 40 + 400 + 22.5f);
}

// Visibility flags are sized by the labels, so values beyond the last label have no flag. Hover
// rows stay empty unless a test fills them.
ExportSnapshot snapshot(std::vector<double> v, std::vector<std::string> l, int sort = 0) {
  ExportSnapshot s;
  s.values = std::move(v);
  s.labels = std::move(l);
  s.visible.assign(s.labels.size(), true);
  s.sort_mode = sort;
  s.chart_kind = 250;  // no renderer: axes, grid and labels only
  return s;
}

TEST(ViewerExport, DocumentOfTheExample) {
  const ExportDocument d = export_document(snapshot({5, 15, 8}, {"A", "B", "C"}));
  EXPECT_EQ(d.state_json,
            "{\"hover_data\":{\"0\":{\"fields\":[]},\"1\":{\"fields\":[]},\"2\":{\"fields\":[]}},\"labels\":[\"A\","
            "\"B\",\"C\"],\"values\":[5.0,15.0,8.0],\"visible_count\":3}");
  // The largest value, 15, gives an axis up to 30. Five steps of 6 are spread over 580 px, so the
  // lines lie 116 px apart from 620 up to 40.
  for (const char* y : {"620.0", "504.0", "388.0", "272.0", "156.0", "40.0"})
    EXPECT_NE(d.svg.find(std::string("x1=\"75.0\" y1=\"") + y + "\""), std::string::npos) << y;
  for (const char* t : {">0<", ">6<", ">12<", ">18<", ">24<", ">30<"}) EXPECT_NE(d.svg.find(t), std::string::npos);
  for (const char* x : {"x=\"80.0\" y=\"640.0\"", "x=\"620.0\" y=\"640.0\"", "x=\"1160.0\" y=\"640.0\""})
    EXPECT_NE(d.svg.find(x), std::string::npos) << x;
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(d.svg.rfind("<svg viewBox=\"0 0 1200 700\"", 0), 0u);
  EXPECT_EQ(d.svg.substr(d.svg.size() - 6), "</svg>");
}

TEST(ViewerExport, OrderFilterAndEdges) {
  ExportSnapshot s = snapshot({5, 15, 8}, {"A", "B", "C"}, 2);
  s.hover_data = {{{"k", "a"}}, {{"k", "b"}}, {}};
  // Labels, values and hover rows are written in sorted order, and the hover keys are display
  // positions: key 0 carries the rows of B, element 1 of the snapshot.
  EXPECT_EQ(export_document(s).state_json,
            "{\"hover_data\":{\"0\":{\"fields\":[[\"k\",\"b\"]]},\"1\":{\"fields\":[]},\"2\":{\"fields\":[[\"k\","
            "\"a\"]]}},\"labels\":[\"B\",\"C\",\"A\"],\"values\":[15.0,8.0,5.0],\"visible_count\":3}");
  ExportSnapshot hidden = snapshot({5, 15, 8}, {"A", "B", "C"});
  hidden.visible[1] = false;
  EXPECT_NE(export_document(hidden).state_json.find("\"labels\":[\"A\",\"C\"]"), std::string::npos);
  const ExportDocument empty = export_document(snapshot({}, {}));
  EXPECT_EQ(empty.state_json, "{\"hover_data\":{},\"labels\":[],\"values\":[],\"visible_count\":0}");
  // An empty chart still gets an axis, with the smallest maximum of 20.
  EXPECT_NE(empty.svg.find(">20<"), std::string::npos);
  ExportSnapshot extra = snapshot({1, 2}, {"<a&b>"});  // more values than labels
  const ExportDocument e = export_document(extra);
  EXPECT_NE(e.svg.find(">&lt;a&amp;b&gt;</text>"), std::string::npos);
  // Text is escaped in the svg only; the JSON keeps it as it is. The second value has neither
  // label nor flag, yet it is exported, with an empty label.
  EXPECT_NE(e.state_json.find("\"labels\":[\"<a&b>\",\"\"]"), std::string::npos);
  // JSON has no NaN, so such a value is written as null and keeps its position.
  ExportSnapshot nan = snapshot({NAN, 3}, {"x", "y"});
  EXPECT_NE(export_document(nan).state_json.find("\"values\":[null,3.0]"), std::string::npos);
}

TEST(ViewerExport, AxisMaximum) {
  // The largest value is cut to a whole number, lowered to a multiple of ten and raised by 20:
  // 95.3 becomes 95, then 90, then 110. NaN is ignored and an empty list counts as 0. Huge values
  // are clamped to 2147483647 first, and the result, 2147483660, already needs more than 32 bits.
  struct Case {
    std::vector<double> v;
    std::int64_t want;
  } cases[] = {{{100}, 120}, {{95.3}, 110}, {{79.9}, 90}, {{0.5}, 20}, {{}, 20}, {{NAN, 5}, 20},
               {{2147483647.0}, 2147483660LL}, {{1e300}, 2147483660LL}};
  for (const Case& c : cases) EXPECT_EQ(export_axis_max(c.v), c.want);
}

// The export page and what it said on stderr.
// A page without the door's note: its note lines, and the height and view
// box of its root svg, which the note's strip grows.
std::string without_note(std::string page) {
  page = std::regex_replace(page, std::regex("<text class=\"zk-note\"[^>]*>[^<]*</text>"), "");
  const std::size_t at = page.find("<svg");
  if (at == std::string::npos) return page;
  const std::size_t end = page.find('>', at);
  // Only the root tag is edited, so sizes of inner elements are still compared. The pattern takes
  // the space before the attribute too, leaving no gap that would differ between pages.
  const std::string tag = std::regex_replace(page.substr(at, end - at), std::regex(" (height|viewBox)=\"[^\"]*\""), "");
  return page.replace(at, end - at, tag);
}

std::pair<std::string, std::string> export_said(const ExportSnapshot& s) {
  // The capture must start before the export runs and be read once after it; gtest allows only one
  // stderr capture at a time.
  testing::internal::CaptureStderr();
  std::string page = export_page(s);
  return {std::move(page), testing::internal::GetCapturedStderr()};
}

TEST(ViewerExport, PastTheBudgetTheDocumentIsDrawnFromItsLeadingItems) {
  // labels, values and hover rows are in the page state, the labels in the
  // svg: a cut of the labels alone would leave it past the budget
  constexpr std::size_t n = 100000;
  ExportSnapshot s = snapshot({}, {}, 2);
  for (std::size_t i = 0; i < n; ++i) {
    // 7919 shares no factor with 1000, so the values run through 0 to 999 in scrambled order, 100
    // times each. Sorting therefore really moves items, and ties occur.
    s.values.push_back(double(i * 7919 % 1000));
    s.labels.push_back("L" + std::to_string(i));
    s.hover_data.push_back({{"row", std::to_string(i)}});
  }
  s.visible.assign(n, true);
  // One hidden item near the start makes sure that the cut and the filter are tested together.
  s.visible[1] = false;
  const auto [page, said] = export_said(s);
  EXPECT_LE(page.size(), korv::plot::kPageCeiling);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex("korvanth: viewer export draws its first (\\d+) of (\\d+) items "
                                                    "\\((\\d+) left out: the page would pass its size budget\\)\n")))
      << said;
  // Nothing may surround the match, so stderr held exactly this one message.
  EXPECT_EQ(m.prefix().str() + m.suffix().str(), "");
  const std::size_t k = std::stoul(m[1]);
  EXPECT_EQ(std::stoul(m[2]), n);
  EXPECT_EQ(std::stoul(m[3]), n - k);
  // At least four items keep the hidden element 1 inside the cut, and k below n proves that
  // something was left out.
  ASSERT_GE(k, 4u);
  ASSERT_LT(k, n);
  // the page is the export of the snapshot's leading k items, sorted and
  // filtered as the window showed them
  ExportSnapshot lead = s;
  lead.values.resize(k);
  lead.labels.resize(k);
  lead.hover_data.resize(k);
  lead.visible.resize(k);
  const auto [again, quiet] = export_said(lead);
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(without_note(page), without_note(again));
  EXPECT_EQ(again.find("zk-note"), std::string::npos);
  // and the page says what it drew
  ASSERT_TRUE(std::regex_search(page, m, std::regex("<text class=\"zk-note\"[^>]*>The first ([\\d,]+) of ([\\d,]+) "
                                                    "items drawn")))
      << page.substr(page.size() - std::min<std::size_t>(page.size(), 4000));
  // The note groups digits with commas, which are removed before comparing.
  EXPECT_EQ(std::regex_replace(m[1].str(), std::regex(","), ""), std::to_string(k));
  EXPECT_EQ(std::regex_replace(m[2].str(), std::regex(","), ""), std::to_string(n));
  // The cut follows snapshot order, not rank: L0 has the value 0, last in a descending sort, and
  // still it stays.
  EXPECT_NE(page.find("\"L0\""), std::string::npos);
  EXPECT_EQ(page.find("\"L" + std::to_string(k) + "\""), std::string::npos);
  // within the budget, the whole snapshot and nothing said, more values
  // than labels among them
  const auto [small, none] = export_said(snapshot({1, 2, 3}, {"a", "b"}));
  EXPECT_EQ(none, "");
  EXPECT_NE(small.find("\"labels\":[\"a\",\"b\",\"\"]"), std::string::npos);
}

TEST(ExportPage, StateCannotEndTheScript) {
  korv::plot::HtmlExport e;
  e.title = "a<b&c";
  e.svg = "<svg></svg>";
  e.page_state = korv::json::parse("{\"labels\":[\"</script><script>x()</script>\"],\"b\":1}");
  const std::string page = korv::plot::build_export_page(e, "export page");
  EXPECT_NE(page.find("<title>a&lt;b&amp;c</title>"), std::string::npos);
  EXPECT_NE(page.find("window.__KORVANTH_STATE__={\"b\":1,\"labels\":[\"\\u003c/script>\\u003cscript>x()\\u003c/script>\"]}</script>"),
            std::string::npos);
  EXPECT_EQ(page.rfind("<!DOCTYPE html><html><head><meta charset=UTF-8><title>", 0), 0u);
  EXPECT_NE(page.find(std::string(korv::plot::export_stylesheet())), std::string::npos);
  EXPECT_NE(page.find(std::string(korv::plot::export_script())), std::string::npos);
  // A default page state must give an empty object, so that the assignment in the script stays
  // valid.
  korv::plot::HtmlExport empty;
  EXPECT_NE(korv::plot::build_export_page(empty, "export page").find("__KORVANTH_STATE__={}</script>"), std::string::npos);
}

}  // namespace
