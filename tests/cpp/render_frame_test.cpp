#include <gtest/gtest.h>

#include <string>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"

using namespace korv::plot;

namespace {
const std::string kNs = "http://www.w3.org/2000/svg";
const std::string kBg = "<rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>";
}  // namespace

TEST(RenderFrame, SvgOpen) {
  const struct {
    int w, h;
    std::string want;
  } cases[] = {
      {900, 480, "<svg xmlns=\"" + kNs + "\" role=\"group\" width=\"900\" height=\"480\" viewBox=\"0 0 900 480\">" + kBg},
      {-5, 480, "<svg xmlns=\"" + kNs + "\" role=\"group\" width=\"-5\" height=\"480\" viewBox=\"0 0 -5 480\">" + kBg},
  };
  for (const auto& c : cases) {
    std::string out;
    write_svg_open(out, c.w, c.h);
    EXPECT_EQ(out, c.want);
  }
  std::string out;
  write_svg_open_plot_area(out, 900, 480, 56, 42, 824, 368);
  EXPECT_EQ(out, "<svg xmlns=\"" + kNs +
                     "\" role=\"group\" width=\"900\" height=\"480\" viewBox=\"0 0 900 480\" "
                     "data-zk=\"56,42,824,368\">" +
                     kBg);
}

TEST(RenderFrame, Title) {
  std::string empty;
  write_svg_title(empty, "", 10, 26);
  EXPECT_EQ(empty, "<title>Chart</title>");
  std::string out;
  write_svg_title(out, "A & B", 450, 26);
  EXPECT_EQ(out,
            "<title>A &amp; B</title><text x=\"450\" y=\"26\" text-anchor=\"middle\" "
            "font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" font-weight=\"700\" fill=\"#1a202c\" "
            "class=\"zk-ttl\">A &amp; B</text>");
}

TEST(RenderFrame, ClosersUseTheRightIds) {
  PlotFrame f;
  f.chart_id = next_chart_id();
  korv::plot::html::write_page_head(f.out, "t", f.chart_id);
  const std::string head = f.out;
  write_svg_open(f.out, 10, 10);
  const std::string before_close = f.out;
  const std::uint64_t id = f.chart_id;
  std::string page = close_svg_with_tail(std::move(f), "[]");
  std::string want = before_close + "</svg>";
  korv::plot::html::write_page_tail(want, id, "[]");
  EXPECT_EQ(page, want);

  const std::string p2 = close_svg_to_page("<svg>", "t", {});
  const std::string next = "id=\"zkp" + std::to_string(id + 1) + "\"";
  EXPECT_EQ(p2.find("id=\"zkp" + std::to_string(id) + "\""), std::string::npos);
  EXPECT_NE(p2.find("<svg></svg><div class=\"zk-sel-ov\""), std::string::npos);
  EXPECT_NE(p2.find("var data=[];"), std::string::npos);
}

// A page written in place is the page close_svg_to_page builds around the
// same SVG with the id it would take, whatever other pages took their ids
// between the open and the close (the id may gain a digit meanwhile).
TEST(RenderFrame, PagesWrittenInPlaceMatchTheCopiedOnes) {
  const struct {
    std::uint64_t counter_at_open;
    int taken_between;
    const char* title;
  } cases[] = {
      {41, 0, "Sales"},  {41, 1, "Sales"},  {99, 1, "zkp99 of 100"}, {9, 3, ""},
      {7, 0, "<b>&</b>"}, {999, 5, "zkp999"},
  };
  const std::vector<HoverSlot> slots = {{"a \"b\"", {{"k", "v"}}, {}, {}, {}}};
  const std::string svg = "<svg width=\"10\" height=\"10\"><rect/>";
  const std::uint64_t saved = CHART_ID_COUNTER.load();
  for (const auto& c : cases) {
    CHART_ID_COUNTER.store(c.counter_at_open);
    PlotFrame f = open_svg_in_page(c.title, 64, korv::plot::html::hover_data_json(slots));
    f.out.append(svg);
    for (int k = 0; k < c.taken_between; ++k) next_chart_id();
    const std::string page = close_svg_in_page(std::move(f));

    CHART_ID_COUNTER.store(c.counter_at_open + c.taken_between);
    EXPECT_EQ(page, close_svg_to_page(svg, c.title, slots)) << c.counter_at_open << " + " << c.taken_between;
  }
  CHART_ID_COUNTER.store(saved + 1000);  // ids stay unique for the tests after this one
}
