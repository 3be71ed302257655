// Frames of the native viewer window at 1,000, 10,000 and 100,000 elements
// in the 2D bar view and the 3D bar view (needs an X display; run it under
// Xvfb through bench_viewer.py). Prints one JSON line per case: frames a
// second from the drawing time alone (the loop's wait for events left out).
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/ui_state.hpp"
#include "viewer/ui/viewer_ui.hpp"

using namespace korv;

int main() {
  auto& r = plot::chart_registries();
  plot::init_group_loaders(r);
  plot::load_group(r, "default");
  plot::select_chart_group(r, "default");
  plot::select_plot_3d_group(r, "default");
  viewer::set_current_chart_kind(2);
  for (std::size_t n : {1000u, 10000u, 100000u}) {
    for (bool three_d : {false, true}) {
      auto data = std::make_shared<viewer::ViewerChartData>();
      viewer::ChartPayload p;
      p.title = "Bench";
      for (std::size_t i = 0; i < n; ++i) {
        p.labels.push_back("e" + std::to_string(i));
        p.values.push_back(1.0 + std::fmod(static_cast<double>(i) * 7.31, 100.0));
      }
      p.hover_data.resize(n);
      data->chart = std::move(p);
      // The toolkit side alone: frames built in a headless context.
      double cpu_ms = 0;
      int vertices = 0;
      {
        auto app = viewer::create_viewer_app(data, n);
        app.mode_3d = three_d;
        ImGuiContext* ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1200, 600);
        io.DeltaTime = 1 / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the OpenGL3 backend
        gui::load_fonts();
        unsigned char* px;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 10; ++f) {
          ImGui::NewFrame();
          viewer::update(app);
          ImGui::Render();
          vertices = ImGui::GetDrawData()->TotalVtxCount;
        }
        cpu_ms = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 10 * 1000;
        ImGui::DestroyContext(ctx);
      }
      auto app = viewer::create_viewer_app(data, n);
      app.mode_3d = three_d;
      double busy = 0;
      gui::WindowOptions opt;
      opt.frame_limit = 60;
      opt.busy_seconds = &busy;
      if (viewer::run_viewer_window_here(std::move(app), opt) != gui::OpenResult::Closed) {
        std::fprintf(stderr, "no window: run under an X display\n");
        return 1;
      }
      std::printf("{\"elements\": %zu, \"view\": \"%s\", \"frame_ms\": %.3f, \"fps\": %.1f, \"cpu_ms\": %.3f, \"vertices\": %d}\n",
                  n, three_d ? "3d" : "2d", busy / 60 * 1000, 60 / busy, cpu_ms, vertices);
      std::fflush(stdout);
    }
  }
}
