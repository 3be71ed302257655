#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/plot/html/hover/background.hpp"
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

  PlotFrame f2 = open_svg_in_page("t", 0, "[]");
  f2.out.append("<svg>");
  const std::string p2 = close_svg_in_page(std::move(f2));
  const std::string next = "id=\"zkp" + std::to_string(id + 1) + "\"";
  EXPECT_EQ(p2.find("id=\"zkp" + std::to_string(id) + "\""), std::string::npos);
  EXPECT_NE(p2.find("<svg></svg><div class=\"zk-sel-ov\""), std::string::npos);
  EXPECT_NE(p2.find("var data=[];"), std::string::npos);
}

// A page written in place is the page write_chart_page builds around the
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
    const std::string want =
        korv::plot::html::write_chart_page(c.title, svg + "</svg>", korv::plot::html::hover_data_json(slots));
    EXPECT_EQ(page, want) << c.counter_at_open << " + " << c.taken_between;
  }
  CHART_ID_COUNTER.store(saved + 1000);  // ids stay unique for the tests after this one
}

namespace {

// The page open_svg_in_page writes around a small SVG, with the id counter
// set first so that two pages can be compared byte for byte.
std::string small_page(std::uint64_t id) {
  CHART_ID_COUNTER.store(id);
  PlotFrame f = open_svg_in_page("T", 64, "[]");
  f.out.append("<svg width=\"10\" height=\"10\"><rect class=\"zk-bg\"/>");
  return close_svg_in_page(std::move(f));
}

}  // namespace

// A background planned before the page is written lands in its head then;
// the finisher's settle step finds it made for the same colour, takes it
// back out for another or for none, and leaves a page it did not edit alone.
TEST(RenderFrame, APlannedBackgroundIsTheBackgroundTheFinisherWouldWrite) {
  namespace h = korv::plot::html;
  const std::uint64_t saved = CHART_ID_COUNTER.load();
  const struct {
    const char* planned;
    const char* finished;  // nullptr: no background at the finish
    bool early;            // the head kept the edit it took
  } cases[] = {{"#0f172a", "#0f172a", true}, {"navy", "navy", true},       {"black", "#1a1a2e", true},
               {"#0f172a", "red", false},    {"#0f172a", nullptr, false},  {"#ffffff", "#ffffff", false},
               {"#f8fafc", "#0f172a", false}, {"url(x)", "url(x)", false}};
  for (const auto& c : cases) {
    const std::string plain = small_page(500);
    std::string want = plain;
    if (c.finished) want = h::set_page_background(plain, std::string_view(c.finished));

    h::plan_page_background(std::string_view(c.planned));
    std::string page = small_page(500);
    std::size_t done = 0;
    const std::optional<std::string_view> fin =
        c.finished ? std::optional<std::string_view>(c.finished) : std::nullopt;
    page = h::settle_planned_background(std::move(page), fin, done);
    EXPECT_EQ(done != 0, c.early) << c.planned;
    if (!done && c.finished) page = h::set_page_background(std::move(page), *fin);
    EXPECT_EQ(page, want) << c.planned << " then " << (c.finished ? c.finished : "none");
  }
  // The edit is settled once, and only on the page that took it.
  h::plan_page_background(std::string_view("#0f172a"));
  const std::string took = small_page(600);
  const std::string other = small_page(600);
  std::size_t done = 0;
  EXPECT_EQ(h::settle_planned_background(other, std::string_view("#0f172a"), done), other);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(h::settle_planned_background(took, std::string_view("#0f172a"), done), took);
  EXPECT_EQ(done, 0u) << "the mark went with the first settle";
  CHART_ID_COUNTER.store(saved + 1000);
}
