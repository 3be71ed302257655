/*
 * Checks how apply_option_decorations turns chart options into changes of a small 3D page:
 * settings passed as JSON to a hook call, a new starting camera, and a colour bar put into the
 * markup.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/plot/utils/decorations.hpp"

namespace p = korv::plot;

namespace {
const std::string k3d =
    "<html><body><div id=\"c3d_1\" class=\"c3w\"><button>x</button></div>"
    "<script>var X=[0],Z=[1,5];var yaw=0.785,pitch=0.6,zoom=1.0;</script></body></html>";

std::string hook_call(const std::string& page) {
  // The marker is 7 characters long, so the JSON argument starts at at + 7. A page without the
  // call gives an empty string, which the last case below expects.
  const std::size_t at = page.find("if(f)f(");
  if (at == std::string::npos) return "";
  return page.substr(at + 7, page.find(");})();", at) - at - 7);
}
}  // namespace

TEST(OptionDecorations, ThreeDSettingsGoToTheHook) {
  struct Case {
    const char* legend;
    const char* title;
    bool export_button;
    std::string want;
  };
  const Case cases[] = {
      {"Top", nullptr, false, "{\"legend\":true,\"legendPos\":\"Top\"}"},
      {nullptr, nullptr, true, "{\"exportBtn\":true}"},
      {"left", "</script>", true, "{\"legend\":true,\"legendPos\":\"left\",\"titleColor\":\"\\u003c/script\\u003e\",\"exportBtn\":true}"},
      {nullptr, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    p::ChartOptions o{};
    if (c.legend) o.legend_position = c.legend;
    if (c.title) o.title_color = c.title;
    o.export_button = c.export_button;
    const std::string got = p::apply_option_decorations(k3d, o);
    EXPECT_EQ(hook_call(got), c.want);
    if (c.want.empty()) {
      EXPECT_EQ(got, k3d);
    }
    EXPECT_EQ(got.find("__zk_legend_pos__"), std::string::npos);
  }
}

TEST(OptionDecorations, CameraAndColourBarOn3dPages) {
  p::ChartOptions o{};
  o.orientation3d = "top";
  o.colorbar_position = "left";
  const std::string got = p::apply_option_decorations(k3d, o);
  // The top view changes only the pitch, from 0.6 to 1.48; yaw keeps its value but is rewritten
  // with four decimals.
  EXPECT_NE(got.find("var yaw=0.7850,pitch=1.4800,zoom=1.0"), std::string::npos);
  EXPECT_NE(got.find("</button><div style=\"position:absolute;top:50%;left:10px"), std::string::npos);
  // The two labels are the numbers of Z=[1,5] in the page's script.
  EXPECT_NE(got.find(">1.00</span><span"), std::string::npos);
  EXPECT_NE(got.find(">5.00</span></div></div>"), std::string::npos);
}
