#include "viewer/ui/viewer_ui.hpp"
#include "viewer/utils/image_loader.hpp"

namespace korv::viewer {

gui::OpenResult run_viewer_window(ChartViewerApp app) { return run_viewer_window(std::move(app), {}); }

gui::OpenResult run_viewer_window(ChartViewerApp app, gui::WindowOptions opt) {
  for (const char* f : {"src/asset/logo.png", "../src/asset/logo.png", "../../v2/src/asset/logo.png"}) {
    if (auto p = load_image_file(f)) {
      opt.icon = gui::Icon{static_cast<int>(p->width), static_cast<int>(p->height), std::move(p->rgba)};
      break;
    }
  }
  return gui::run_window(opt, [&app] { update(app); });
}

}  // namespace korv::viewer
