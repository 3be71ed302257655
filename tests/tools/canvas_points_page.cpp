// Writes a canvas point layer page for the browser tests, which have no chart
// builder of their own for it here. Usage: canvas_points_page dots|line
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "services/plot/canvas_points/canvas_points.hpp"

int main(int argc, char** argv) {
  korv::plot::CanvasPointsSpec spec;
  spec.title = "Canvas it's </script>";
  spec.x_label = "x";
  spec.y_label = "y";
  spec.mode = (argc == 2 && std::strcmp(argv[1], "line") == 0) ? 1 : 0;
  spec.index_x = spec.mode == 1;  // as the line chart hands its points over
  spec.gridlines = true;
  std::vector<double> xs, ys;
  for (int i = 0; i < 4000; ++i) {
    xs.push_back(i);
    ys.push_back(std::sin(i / 200.0) * 50 + 100);
  }
  const std::string page = korv::plot::render_canvas_points(spec, xs, ys);
  std::fwrite(page.data(), 1, page.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
