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
