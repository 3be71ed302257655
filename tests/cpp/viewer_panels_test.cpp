// The viewer's frame in a headless ImGui context: the texts each panel
// draws, and scripted clicks by label.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/gui.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/ui_state.hpp"
#include "viewer/ui/viewer_ui.hpp"

using namespace korv::viewer;

namespace {

// Every test gets its own ImGui context and text log. The chart registries and the current chart
// kind live outside the fixture, so SetUp puts them back to a known state each time.
class Panels : public testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves window positions, so an earlier run can't
    // move the panels.
    io.IniFilename = nullptr;
    // No platform backend runs here, so the display size and frame time have to be set by hand
    // before the first NewFrame.
    io.DisplaySize = ImVec2(1200, 600);
    io.DeltaTime = 1.0f / 60;
    korv::gui::load_fonts();
    unsigned char* px;
    int w, h;
    // Asking for the pixels builds the font atlas, which a renderer would otherwise do. The pixels
    // themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    korv::gui::set_text_log(&log_);
    auto& r = korv::plot::chart_registries();
    korv::plot::init_group_loaders(r);
    korv::plot::load_group(r, "default");
    korv::plot::load_group(r, "map");
    korv::plot::select_chart_group(r, "default");
    // Kind 2 is the bar chart; the selector test expects to find it marked as current.
    set_current_chart_kind(2);
  }
  void TearDown() override {
    // The log is a member of the fixture, so the pointer to it is withdrawn before the fixture
    // goes away.
    korv::gui::set_text_log(nullptr);
    ImGui::DestroyContext(ctx_);
  }
  // Runs one whole frame and returns only the texts drawn in it. The result is a copy, so a later
  // frame doesn't change it.
  std::vector<std::string> frame(ChartViewerApp& app) {
    log_.clear();
    ImGui::NewFrame();
    update(app);
    ImGui::Render();
    return log_;
  }
  static bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  static ChartViewerApp app_of(std::vector<double> values) {
    auto data = std::make_shared<ViewerChartData>();
    ChartPayload p;
    for (std::size_t i = 0; i < values.size(); ++i) p.labels.push_back("E" + std::to_string(i));
    p.values = values;
    p.title = "Panel chart";
    p.hover_data.resize(values.size());
    data->chart = p;
    return create_viewer_app(data, values.size());
  }
  ImGuiContext* ctx_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(Panels, TopBarAtStart) {
  auto app = app_of({1, 2, 3, 4});
  auto t = frame(app);
  for (const char* s : {"➕", "➖", "⬜", "🔄 Reset Selection", "📋", "🔄", "📊", "🎲", "⚙", "🔀", "📚", "🌐", "ℹ",
                        "🔍 1.0x", "Panel chart"})
    EXPECT_TRUE(has(t, s)) << s;
  EXPECT_FALSE(has(t, "🗺"));
  EXPECT_FALSE(has(t, "Display Elements"));
  // The map button depends on the selected chart group alone; the app itself is not touched
  // between the frames.
  korv::plot::select_chart_group(korv::plot::chart_registries(), "map");
  t = frame(app);
  EXPECT_TRUE(has(t, "🗺"));
  korv::plot::select_chart_group(korv::plot::chart_registries(), "default");
  EXPECT_FALSE(has(frame(app), "🗺"));
}

TEST_F(Panels, ZoomAndSystemInformation) {
  auto app = app_of({1, 2});
  // A queued click takes effect during the next frame, after the read-out is drawn. The second
  // frame thus shows 1.2x while it handles the second click, and the third shows 1.4x.
  korv::gui::queue_click("➕");
  frame(app);
  korv::gui::queue_click("➕");
  EXPECT_TRUE(has(frame(app), "🔍 1.2x"));  // the read-out lags one frame
  EXPECT_TRUE(has(frame(app), "🔍 1.4x"));
  korv::gui::queue_click("ℹ");
  // This frame handles the click that opens the panel; its texts are read from the next one.
  frame(app);
  auto t = frame(app);
  EXPECT_TRUE(has(t, "Display Elements"));
  EXPECT_TRUE(has(t, "Export to HTML"));
  // Each click gets a frame of its own. The third brings the sort mode to 0.
  for (int i = 0; i < 3; ++i) {
    korv::gui::queue_click("📊");
    frame(app);
  }
  EXPECT_EQ(app.sort_mode, 0);
}

TEST_F(Panels, ProcessorComputeAndStatistics) {
  auto app = app_of({1, 2, 3, 4});
  korv::gui::queue_click("⚙");
  frame(app);
  auto t = frame(app);
  for (const char* s : {"Data Processing Operations", "Filter", "Threshold %", "Limit", "Statistics", "Compute",
                        "Reset All"})
    EXPECT_TRUE(has(t, s)) << s;
  korv::gui::queue_click("Compute");
  frame(app);
  t = frame(app);
  for (const char* s : {"Sum: 10.00", "Mean: 2.50", "Max: 4.00", "Min: 1.00", "Count: 4.00"}) EXPECT_TRUE(has(t, s));
  // Hiding an element in the element list changes the statistics at once.
  korv::gui::queue_click("📋");
  frame(app);
  // E3 holds the value 4, so the sum falls from 10 to 6 without another click on Compute.
  korv::gui::queue_click("E3");
  frame(app);
  EXPECT_TRUE(has(frame(app), "Sum: 6.00"));
}

TEST_F(Panels, ChartTypeSelector) {
  auto app = app_of({1, 2});
  korv::gui::queue_click("🔀");
  frame(app);
  auto t = frame(app);
  EXPECT_TRUE(has(t, "Chart Types"));
  // Square brackets mark the current type; the others are listed by plain name.
  EXPECT_TRUE(has(t, "[bar]"));
  EXPECT_TRUE(has(t, "line"));
  korv::gui::queue_click("scatter");
  frame(app);
  EXPECT_EQ(get_current_chart_kind(), 1);
  EXPECT_TRUE(has(frame(app), "[scatter]"));
}

TEST_F(Panels, ApiDocumentationBuiltOnceAndSearched) {
  auto app = app_of({1});
  korv::gui::queue_click("📚");
  frame(app);
  // The first frame with the panel open already builds the reference. The test stops here if it is
  // missing, because the next line dereferences it.
  ASSERT_TRUE(app.wiki && app.wiki->reference);
  const ApiReference* first = &*app.wiki->reference;
  auto t = frame(app);
  EXPECT_TRUE(has(t, "Korvanth v2.8.1 - API Documentation"));
  for (const char* s : {"📦 Charts2D", "📦 Charts3D", "📦 ChartsMap", "📦 ML", "📦 Config", "Python", "Rust"})
    EXPECT_TRUE(has(t, s)) << s;
  korv::gui::queue_click("📚");
  frame(app);
  korv::gui::queue_click("📚");
  frame(app);
  EXPECT_EQ(&*app.wiki->reference, first);  // reused, not rebuilt
  // The search ignores case, and groups without a match disappear, such as Config. The functions
  // of a group are listed only once it has been clicked open, and their parameters only after a
  // click on the function.
  app.wiki->search = "BAR";
  korv::gui::queue_click("📦 Charts2D");
  frame(app);
  t = frame(app);
  EXPECT_TRUE(has(t, "🔧 build_bar_chart"));
  EXPECT_FALSE(has(t, "🔧 build_line_chart"));
  EXPECT_FALSE(has(t, "📦 Config"));
  korv::gui::queue_click("🔧 build_bar_chart");
  frame(app);
  t = frame(app);
  EXPECT_TRUE(has(t, "• color_hex (int): Fill color 0xRRGGBB (default: 0x636EFA)"));
  EXPECT_TRUE(has(t, "Returns: Chart"));
  // A search without any match removes the groups but leaves the language choice in place.
  app.wiki->search = "xyz";
  t = frame(app);
  EXPECT_FALSE(has(t, "📦 Charts2D"));
  EXPECT_TRUE(has(t, "Language:"));
  // This button clears the search, so the groups are back in the following frame.
  korv::gui::queue_click("🗑️");
  frame(app);
  EXPECT_TRUE(has(frame(app), "📦 Config"));
}

TEST_F(Panels, WaitingAndEmptyStates) {
  // Three situations get three different texts: no chart yet, a chart without values, and a chart
  // whose elements are all hidden.
  auto none = create_viewer_app(std::make_shared<ViewerChartData>(), 0);
  EXPECT_TRUE(has(frame(none), "Waiting for data..."));
  auto empty = app_of({});
  EXPECT_TRUE(has(frame(empty), "No data"));
  auto hidden = app_of({1, 2});
  hidden.visible_elements.fill(false);
  EXPECT_TRUE(has(frame(hidden), "No visible data"));
  auto three = app_of({1, 2, 3});
  three.mode_3d = true;
  auto t = frame(three);
  for (const char* s : {"Rotation X", "Rotation Y", "Rotation Z", "Zoom In", "Zoom Out", "↺ Reset", "ℹInfo"})
    EXPECT_TRUE(has(t, s)) << s;
  EXPECT_TRUE(has(t, "X"));  // the axis letters of the 3D bars
}

}  // namespace

namespace {

TEST_F(Panels, PainterDropsTextPrintedOverTheLastOnItsLine) {
  log_.clear();
  ImGui::NewFrame();
  ImGui::Begin("painter");
  korv::gui::ImGuiPainter p = korv::gui::window_painter();
  using korv::plot::TextAnchor;
  // A text is compared with the last one drawn. The second is centred 1 px beside the first on the
  // same line and is dropped; a different y or enough distance in x lets a text through. Only
  // texts really drawn reach the log.
  p.text(100, 50, TextAnchor::TopCentre, 10, 0xffffffff, "first");
  p.text(101, 50, TextAnchor::TopCentre, 10, 0xffffffff, "overlaps");   // same line, over it
  p.text(101, 80, TextAnchor::TopCentre, 10, 0xffffffff, "lower");      // another line
  p.text(300, 80, TextAnchor::TopCentre, 10, 0xffffffff, "apart");      // clear of the last
  ImGui::End();
  ImGui::Render();
  EXPECT_EQ(log_, (std::vector<std::string>{"first", "lower", "apart"}));
}

}  // namespace
