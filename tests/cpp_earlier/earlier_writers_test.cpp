// The shared page and SVG writers in the earlier build's older form, writer
// by writer, as this edition writes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/page_script.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"

using namespace korv::plot;

namespace {

// Pairs one writer call with the exact text it has to produce, so covering another writer takes
// only one more row in the table.
struct Case {
  // Used only in the failure message, to tell which row broke.
  const char* name;
  // Takes just the output string; each lambda fixes the writer's other arguments, which lets
  // writers with different signatures share one table.
  std::function<void(std::string&)> write;
  const char* want;
};

}  // namespace

// Compares whole strings, so a change in attribute order, spacing, number format or escaping fails
// the row.
TEST(EarlierWriters, OlderForms) {
  // Some expected numbers are derived from the arguments. For the axis lines at 10, 20 with size
  // 100 by 50, the vertical line ends at y 20 + 50 = 70 and the horizontal one at x 10 + 100 =
  // 110. The legend text sits 16 right of and 10 below its box corner, giving 21 and 16. The false
  // given to both grid line writers leaves no mark in the expected text.
  const Case cases[] = {
      {"svg open", [](std::string& o) { write_svg_open(o, 300, 200); },
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\" viewBox=\"0 0 300 200\">"
       "<rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>"},
      {"svg open with plot area", [](std::string& o) { write_svg_open_plot_area(o, 300, 200, 10, 20, 250, 150); },
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\" viewBox=\"0 0 300 200\" "
       "data-zk=\"10,20,250,150\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>"},
      {"empty title", [](std::string& o) { write_svg_title(o, "", 150, 26); }, ""},
      {"title", [](std::string& o) { write_svg_title(o, "A<B", 150, 26); },
       "<text x=\"150\" y=\"26\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" "
       "font-size=\"15\" font-weight=\"700\" fill=\"#1a202c\" class=\"zk-ttl\">A&lt;B</text>"},
      {"hidden grid line is shown", [](std::string& o) { write_h_grid_line(o, 1, 9, 5, false); },
       "<line x1=\"1\" y1=\"5\" x2=\"9\" y2=\"5\" stroke=\"#cbd5e1\" stroke-width=\"0.8\" stroke-opacity=\"0.65\" "
       "class=\"zk-gl\"/>"},
      {"vertical grid line", [](std::string& o) { write_v_grid_line(o, 4, 0, 8, false); },
       "<line x1=\"4\" y1=\"0\" x2=\"4\" y2=\"8\" stroke=\"#cbd5e1\" stroke-width=\"0.8\" stroke-opacity=\"0.65\" "
       "class=\"zk-gl\"/>"},
      {"axis lines", [](std::string& o) { write_axis_lines(o, 10, 20, 100, 50); },
       "<line x1=\"10\" y1=\"20\" x2=\"10\" y2=\"70\" stroke=\"#cbd5e1\" stroke-width=\"1\" class=\"zk-ax-y\"/>"
       "<line x1=\"10\" y1=\"70\" x2=\"110\" y2=\"70\" stroke=\"#cbd5e1\" stroke-width=\"1\" class=\"zk-ax-x\"/>"},
      {"y tick", [](std::string& o) { write_y_tick_label(o, 6, 7, 2.5); },
       "<text x=\"6\" y=\"7\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#9ca3af\" "
       "class=\"zk-yt\">2.50</text>"},
      {"legend entry", [](std::string& o) { write_legend_item(o, 2, "A&B", 0x636efa, 5, 6, 14); },
       "<g data-legend=\"1\" data-series=\"2\"><rect x=\"5\" y=\"6\" width=\"12\" height=\"12\" rx=\"2\" "
       "fill=\"#636efa\"/><text x=\"21\" y=\"16\" font-family=\"Arial,sans-serif\" font-size=\"10\" "
       "fill=\"#374151\">A&amp;B</text></g>"},
  };
  for (const Case& c : cases) {
    // Starts empty for each row, since the comparison covers everything in the string.
    std::string out;
    c.write(out);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(EarlierWriters, ValueAxesWriteNoHidingStyle) {
  PlotFrame f;
  f.left = 50;
  f.top = 20;
  f.plot_width = 300;
  f.plot_height = 120;
  // All three axes go into the same f.out, so the searches below cover their combined text.
  write_y_value_axis(f, 0, 6, false);
  write_count_y_axis(f, 10, false);
  write_x_value_axis(f, 0, 1);
  EXPECT_EQ(f.out.find("display:none"), std::string::npos);
  // Keeps the two absence checks from passing on empty output: at least one grid line must have
  // been written.
  EXPECT_NE(f.out.find("class=\"zk-gl\""), std::string::npos);
  EXPECT_EQ(f.out.find("#6b7280\" class=\"zk-yt\""), std::string::npos);
}

TEST(EarlierWriters, PageSkeletonAndScript) {
  // The empty title has to come out as an empty title element, which the prefix check below
  // includes.
  const std::string page = html::write_chart_page("", "<svg></svg>", "[]");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title><style>")) << page.substr(0, 80);
  EXPECT_TRUE(page.ends_with("})();</script></div></body></html>"));
  // The searched text stops right after the id's prefix, so the test doesn't depend on what
  // follows it.
  EXPECT_NE(page.find("</style></head><body><div id=\"zkp"), std::string::npos);
  // Searches the whole page, so a match in the style, markup or script fails alike.
  for (const char* absent : {"zk-sr-only", "role=\"main\"", "prefers-contrast", "tabindex", "aria-", "'role'",
                             "addEventListener('focus'"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  // the other steps stay: hover, selection, zoom, legend toggle
  for (const char* kept : {"addEventListener('mousemove'", "addEventListener('dblclick'", "function zkRescale",
                           "document.addEventListener('keydown'"})
    EXPECT_NE(html::page_script().find(kept), std::string_view::npos) << kept;
}
