// Prints one complete chart page built with the shared writers: a grouped bar
// chart of two series over three categories, for the browser tests.
#include <fmt/format.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"

using namespace korv::plot;
namespace text = korv::text;

// Builds the page front to back in f.out: head, SVG opening, axes, bars, legend, then the tail.
// The order of calls is the order of the markup, while the hover slots are gathered alongside and
// handed over at the end.
int main() {
  const std::vector<std::string> categories = {"North", "South & East", "West"};
  const std::vector<std::string> series = {"2023", "2024"};
  // Rows are series and columns are categories; both sizes must match the vectors above, whose
  // lengths bound the loops.
  const double values[2][3] = {{12.5, 30, 7.25}, {18, 22.75, 40}};
  // Equals the largest value, so that bar fills the full plot height.
  const double vmax = 40;

  PlotFrame f;
  f.width = 720;
  f.height = 420;
  f.left = 56;
  f.top = 42;
  f.plot_width = 560;
  f.plot_height = 320;
  // Set before the page head is written, which takes the id.
  f.chart_id = next_chart_id();
  f.out.reserve(64 * 1024);

  html::write_page_head(f.out, "Sales by region", f.chart_id);
  write_svg_open_plot_area(f.out, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  write_svg_title(f.out, "Sales by region", f.left + f.plot_width / 2, 26);
  write_y_value_axis(f, 0, vmax, true);
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, "Region", f.left + f.plot_width / 2, f.top + f.plot_height + 34);
  write_y_axis_label(f.out, "Sales", 14, f.top, f.plot_height);

  std::vector<HoverSlot> slots;
  // Integer division: 560 / 3 gives slots of 186 and bars of 62. Two bars plus half a bar of
  // margin on each side fill a slot exactly.
  const int slot_w = f.plot_width / static_cast<int>(categories.size());
  const int bar_w = slot_w / 3;
  const int bottom = f.top + f.plot_height;
  for (std::size_t c = 0; c < categories.size(); ++c) {
    // Left edge of the slot, not its centre: 56, 242, 428.
    const int cx = f.left + static_cast<int>(c) * slot_w;
    fmt::format_to(std::back_inserter(f.out),
                   "<text x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
                   "fill=\"#6b7280\" class=\"zk-xt\">",
                   cx + slot_w / 2, bottom + 14);
    text::push_xml_escaped(f.out, categories[c]);
    f.out.append("</text>");
    for (std::size_t s = 0; s < series.size(); ++s) {
      const double v = values[s][c];
      // For 12.5 this is 12.5 / 40 * 320 = 100 pixels. SVG y grows downwards, so the bar's top is
      // bottom - h = 262.
      const int h = text::to_px(v / vmax * f.plot_height);
      // Read before the push below, so data-idx matches the slot's position. Each bar must push
      // exactly one slot; the second series of the second category gets 3.
      const std::size_t idx = slots.size();
      fmt::format_to(std::back_inserter(f.out), "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"",
                     cx + bar_w / 2 + static_cast<int>(s) * bar_w, bottom - h, bar_w, h);
      text::append_hex_rgb(f.out, series_colour({}, s));
      fmt::format_to(std::back_inserter(f.out), "\" data-idx=\"{}\" data-series=\"{}\" data-lbl=\"", idx, s);
      text::push_xml_escaped(f.out, categories[c]);
      f.out.append("\" data-v=\"");
      text::append_shortest(f.out, v);
      f.out.append("\"/>");

      HoverSlot slot{categories[c] + " \xe2\x80\x94 " + series[s], {}, std::nullopt, std::nullopt, std::nullopt};
      // The slot is moved in and comes back as the result, so it has to be assigned again.
      slot = html::hover_item_add_kv(std::move(slot), "Series", series[s]);
      slot = html::hover_item_add_kv(std::move(slot), "Value", text::shortest(v));
      slots.push_back(std::move(slot));
    }
  }
  write_legend_at(f, series, {}, "right");

  // Gives up the frame, so f must not be read after this call.
  const std::string page = close_svg_with_tail(std::move(f), html::hover_data_json(slots));
  // Writes by length, so percent signs in the page are not taken as formatting.
  std::fwrite(page.data(), 1, page.size(), stdout);
  return 0;
}
