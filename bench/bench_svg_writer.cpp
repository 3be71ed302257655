// Writes one chart page with 1,000,000 bar marks through the shared writers
// (one room per mark, the raw number writers) into a single reserved buffer;
// prints the rate of finished page and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <string>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"

using namespace korv::plot;
namespace text = korv::text;

namespace {

// Reserves one large string, fills it with a complete chart page in a small warm-up build and five
// timed ones, and reports the best time, the rate and the peak memory. The string is moved into
// the frame and the finished page is moved back out, so its storage can serve the next build. The
// final capacity is compared with the reserved one to tell whether the buffer had to grow.
constexpr std::size_t kMarks = 1'000'000;
// A mark comes to about 110 bytes, so 160 leaves slack.
constexpr std::size_t kBytesPerMark = 160;

std::size_t build(std::string& out, std::size_t marks) {
  PlotFrame f;
  // Moving hands over the heap buffer instead of copying it, and clear() drops the old page but
  // keeps the capacity.
  f.out = std::move(out);
  f.out.clear();
  f.width = 1600;
  f.height = 900;
  f.left = 56;
  f.top = 42;
  f.plot_width = 1500;
  f.plot_height = 800;
  f.chart_id = next_chart_id();
  html::write_page_head(f.out, "Bench", f.chart_id);
  write_svg_open_plot_area(f.out, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  write_svg_title(f.out, "Bench", f.left + f.plot_width / 2, 26);
  write_y_value_axis(f, 0, 1000, true);
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);

  // Set again in each call, so every run draws the same values.
  std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
  const std::int32_t bottom = f.top + f.plot_height;
  // With 1,000,000 marks a step is 0.0015 pixels, so about 667 neighbouring marks share each x.
  const double step = static_cast<double>(f.plot_width) / static_cast<double>(marks);
  for (std::size_t i = 0; i < marks; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits scaled by 2^-53 lie in [0, 1), so v stays below 1000, the top of the axis. v
    // = 250 gives a height of 200 and, with bottom at 842, y = 642, since SVG y grows downward.
    const double v = static_cast<double>(seed >> 11) * 0x1.0p-53 * 1000.0;
    const std::int32_t h = text::to_px(v / 1000.0 * f.plot_height);
    const std::size_t s = i & 3;
    // The writers get only a bare pointer and cannot grow the string, so 256 must cover the
    // longest mark.
    text::Room r(f.out, 256);
    char* p = r.p;
    p = text::write_lit(p, "<rect x=\"");
    p = text::write_int(p, f.left + text::to_px(static_cast<double>(i) * step));
    p = text::write_lit(p, "\" y=\"");
    p = text::write_int(p, bottom - h);
    p = text::write_lit(p, "\" width=\"1\" height=\"");
    p = text::write_int(p, h);
    p = text::write_lit(p, "\" fill=\"");
    p = text::write_hex_rgb(p, series_colour({}, s));
    p = text::write_lit(p, "\" data-idx=\"");
    p = text::write_int(p, static_cast<std::int64_t>(i));
    p = text::write_lit(p, "\" data-series=\"");
    p = text::write_int(p, static_cast<std::int64_t>(s));
    p = text::write_lit(p, "\" data-v=\"");
    p = text::write_two_decimals(p, v);
    p = text::write_lit(p, "\"/>");
    // The writers advanced the local p; without this r would still hold the start of the mark.
    r.p = p;
  }
  const std::string names[] = {"a", "b", "c", "d"};
  write_legend_rows(f, std::vector<std::string>(std::begin(names), std::end(names)), {}, 1570);
  out = close_svg_with_tail(std::move(f), "[]");
  return out.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t marks = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : kMarks;
  std::string buf;
  // The extra 16 KB is for what surrounds the marks, such as the axes and the legend.
  buf.reserve(marks * kBytesPerMark + html::page_frame_size("Bench") + 16 * 1024);
  const std::size_t cap = buf.capacity();

  build(buf, 1000);  // warm up
  double best = 1e300;
  std::size_t bytes = 0;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = build(buf, marks);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("marks: %zu\noutput: %.1f MB\nbest time: %.3f s\nrate: %.0f MB/s\nbuffer grew: %s\npeak RSS: %.1f MB\n",
              marks, bytes / 1e6, best, bytes / 1e6 / best, buf.capacity() > cap ? "yes" : "no",
              ru.ru_maxrss / 1024.0);
  return 0;
}
