// Bubble 3D: points in space sized by a size list.
#include <algorithm>
#include <cmath>
#include <limits>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::stat3d {
namespace {

// Cuts the lists to a common length, drops incomplete bubbles, and only then scales the sizes and
// writes them to the script. An exception on the way is reported by guarded and adds no page.
void build_bubble3d_chart(std::string_view json, std::string& out) {
  guarded("bubble 3D", [&] {
    All all = parse_chart_input(json);
    const ChartData& d = all.data;
    const ChartOptions& o = all.options;
    static const std::vector<double> none;
    // When both lists are given, size wins over sizes; the length message below names whichever
    // was used.
    const auto& sizes = d.size ? *d.size : d.sizes ? *d.sizes : none;
    const auto& x = d.x ? *d.x : none;
    const auto& y = d.y ? *d.y : none;
    const auto& z = d.z ? *d.z : none;
    // The shortest of the four lists decides: five points with three sizes give three bubbles. The
    // colour list does not count here and is passed on whole.
    const std::size_t n = std::min({x.size(), y.size(), z.size(), sizes.size()});
    say_point_lists("bubble3d", x, y, z, o.color_values ? std::span<const double>(*o.color_values) : std::span<const double>(),
                    sizes, d.size ? "size" : "sizes");
    // A bubble with a missing coordinate or size is left out, its colour and
    // size with it.
    const PresentPoints p =
        present_points(std::span(x).first(n), std::span(y).first(n), std::span(z).first(n),
                       o.color_values ? std::span<const double>(*o.color_values) : std::span<const double>(),
                       std::span(sizes).first(n));
    // Scaling the filtered sizes keeps one scale per drawn point, and a bubble left out cannot
    // stretch the range.
    const std::vector<double> s = bubble_scales(p.s);
    const std::string script = bubble_script(s);
    static const std::vector<std::string> no_labels;
    const Frame3D f = read_frame(all);
    std::string page;
    write_3d_page(page, f, KIND_BUBBLE,
                  {p.x, p.y, p.z, p.c,
                   o.color_labels ? std::span<const std::string>(*o.color_labels) : std::span<const std::string>(),
                   script});
    deliver(std::move(page), o, out);
  });
}

}  // namespace

// Maps sizes linearly onto 0 to 1 by the smallest and largest finite size: 10, 20 and 30 become 0,
// 0.5 and 1. The result always has as many entries as the input.
std::vector<double> bubble_scales(std::span<const double> sizes) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : sizes)
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  std::vector<double> s(sizes.size(), 0.0);
  // The bounds are still crossed only if no finite size was seen, so every scale stays 0.
  if (lo > hi) return s;
  // Equal sizes would make the span 0; the floor avoids dividing by it, and they all get scale 0.
  const double span = std::max(hi - lo, 1e-9);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double v = (sizes[i] - lo) / span;
    s[i] = std::isfinite(v) ? v : 0.0;  // a missing size draws the smallest bubble
  }
  return s;
}

// Writes the scales in point order, with three decimals, as the script's S array. A scale that is
// not finite is written as 0, so the script still parses; no scales give an empty array.
std::string bubble_script(std::span<const double> scales) {
  std::string s;
  s.reserve(8 + 6 * scales.size());
  s += "var S=[";
  for (std::size_t i = 0; i < scales.size(); ++i) {
    if (i) s += ',';
    text::append_fixed(s, std::isfinite(scales[i]) ? scales[i] : 0.0, 3);
  }
  s += "];";
  return s;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_bubble3d_chart, ::korv::plot::stat3d::build_bubble3d_chart)
KORV_THINNING(build_bubble3d_chart, ::korv::kLeadingCut)
