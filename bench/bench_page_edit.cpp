// Time per call of the page edits on large pages: one marker edit through
// transform_page_deep, the background, the theme effect and the whole finisher
// chain. Run by hand: build/bench/bench_page_edit
#include <chrono>
#include <cstdio>
#include <string>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/utils/finish.hpp"

namespace h = korv::plot::html;
namespace kp = korv::plot;

namespace {

// A chart page of about `bytes` bytes: many marks with tooltip attributes.
std::string big_page(std::size_t bytes) {
  std::string svg = "<svg width=\"900\" height=\"480\" data-zk=\"60,40,800,400\"><rect class=\"zk-bg\" width=\"900\" height=\"480\"/>";
  // The loop stops at the first mark that reaches the target, and a mark is about 120 bytes, so
  // 256 spare bytes hold the overshoot and the closing tag. The 4 MB page carries roughly 34,000
  // marks.
  svg.reserve(bytes + 256);
  for (std::size_t i = 0; svg.size() < bytes; ++i)
    svg.append("<rect data-idx=\"")
        .append(std::to_string(i))
        .append("\" data-series=\"0\" data-lbl=\"item\" data-v=\"12.5\" x=\"10\" y=\"20\" width=\"8\" height=\"300\" fill=\"#636efa\"/>");
  svg.append("</svg>");
  return h::write_chart_page("Bench", svg, "[]");
}

// Gives the mean time per call, not the best. Since f gets the same const page each time, edits do
// not pile up from call to call.
template <class F>
double micros_per_call(const std::string& page, F&& f) {
  int reps = 0;
  std::size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  auto now = start;
  // Both limits must be met: a 1 ms call repeats about 300 times, while a 100 ms call still gets
  // 20 repetitions and takes 2 s.
  while (reps < 20 || now - start < std::chrono::milliseconds(300)) {
    sink += f(page).size();
    ++reps;
    now = std::chrono::steady_clock::now();
  }
  // Reading sink here keeps the results in use; the blank line appears only if every result was
  // empty.
  if (sink == 0) std::puts("");
  return std::chrono::duration<double, std::micro>(now - start).count() / reps;
}

}  // namespace

int main() {
  // Both option sets are parsed once, up front, so the two finish columns hold no parsing time.
  const kp::ChartOptions plain = kp::parse_chart_input("{}").options;
  const kp::ChartOptions full =
      kp::parse_chart_input(R"({"background":"black","no_x_axis":true,"orientation":"h","theme":"neon"})").options;
  constexpr std::string_view style = "<style>.x{color:red}</style></head>";

  std::printf("%10s %12s %12s %12s %12s %12s\n", "page KB", "head edit", "background", "theme", "finish", "finish+all");
  // Each size is four times the one before, so a pass that is linear in the page length should
  // show times about four times apart.
  for (std::size_t kb : {256, 1024, 4096}) {
    const std::string page = big_page(kb * 1024);
    const double edit = micros_per_call(page, [&](const std::string& p) {
      // The edit object is made anew in each call, so its construction is timed as well.
      return h::transform_page_deep(p, h::insert_before_head_end(style));
    });
    const double bg = micros_per_call(page, [](const std::string& p) {
      return h::set_page_background(p, std::string_view("black"));
    });
    const double theme = micros_per_call(page, [](const std::string& p) { return kp::apply_theme_effect(p, "neon"); });
    const double fin = micros_per_call(page, [&](const std::string& p) { return kp::finish_chart_page(p, plain); });
    const double fin_all = micros_per_call(page, [&](const std::string& p) { return kp::finish_chart_page(p, full); });
    // Shows the real page size, a little above kb because the SVG alone already reaches the
    // target.
    std::printf("%10zu %10.1fus %10.1fus %10.1fus %10.1fus %10.1fus\n", page.size() / 1024, edit, bg, theme, fin,
                fin_all);
  }
  return 0;
}
