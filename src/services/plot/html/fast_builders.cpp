#include "services/plot/html/fast_builders.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "services/plot/utils/simd_ops.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"

namespace korv::plot {

std::string fast_page_svg(std::span<const double> values) {
  const std::size_t n = values.size();
  std::string out;
  out.reserve(std::min<std::size_t>(n, std::size_t{1} << 20) * 7200 / 64 + 256);
  out += "<svg viewBox=\"0 0 1200 600\" xmlns=\"http://www.w3.org/2000/svg\"><rect class=\"zk-bg\" width=\"1200\" "
         "height=\"600\"/>";
  // The scale is taken from the finite values: an infinite one would make
  // it 0 and flatten every bar; a value that is not finite has no height.
  const PresentRange range = present_range(values);
  const double top = std::max(range.empty() ? 1.0 : range.hi, 1.0);
  const double s = 500.0 / top;
  // Values below 0 put 0 on a tick inside the band and hang from it, as the
  // fast chart's bars do; heights stay lengths.
  const bool below = !range.empty() && range.lo < 0.0;
  const SignedScale axis = below ? signed_scale_in_units(range, top) : SignedScale{};
  const std::int32_t zero = below ? axis.zero_offset(500.0) : 0;
  const float step = 1200.0f / static_cast<float>(std::max<std::size_t>(n, 1));
  const std::int32_t w = text::to_px(step);
  const std::uint32_t colours = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
  char buf[160];
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    std::int64_t h = 0;
    std::int32_t y = 550 - zero;
    if (!std::isfinite(v)) {
    } else if (!below) {
      // (a value above 0 keeps a bar of a pixel, as the fast chart's do)
      h = std::max<std::int64_t>(text::to_i64_sat(v * s), v > 0.0 ? 1 : 0);
      y = static_cast<std::int32_t>(550u - static_cast<std::uint32_t>(h));
    } else {
      h = axis.length(v, 500.0);
      y = static_cast<std::int32_t>(550 - zero - (v < 0.0 ? 0 : h));
    }
    const std::int32_t x = text::to_px(static_cast<float>(i) * step);
    char* p = buf;
    p = text::write_lit(p, "<rect x=\"");
    p = text::write_int(p, x);
    p = text::write_lit(p, "\" y=\"");
    p = text::write_int(p, y);
    p = text::write_lit(p, "\" width=\"");
    p = text::write_int(p, w);
    p = text::write_lit(p, "\" height=\"");
    p = text::write_int(p, h);
    p = text::write_lit(p, "\" fill=\"");
    p = text::write_hex_rgb(p, capi::bar_hue_colour(static_cast<std::uint32_t>(i), colours));
    p = text::write_lit(p, "\"/>");
    out.append(buf, static_cast<std::size_t>(p - buf));
  }
  out += "</svg>";
  return out;
}

std::string fast_page(std::string_view title, std::string_view svg, std::string_view state) {
  std::string out;
  out.reserve(state.size() + svg.size() + title.size() + 3000);
  out += "<!DOCTYPE html><html><head><meta charset=UTF-8><title>";
  text::push_html_quoted(out, title);
  out +=
      "</title><style>*{margin:0;padding:0;box-sizing:border-box}body{background:#f5f5f5;font:12px sans-serif}"
      ".chart-container{width:100%;height:100vh;display:flex;align-items:center;justify-content:center;"
      "background:#fff;position:relative;overflow:hidden}svg{width:90%;height:90%;max-width:1200px;"
      "max-height:600px;display:block}</style></head><body><div class=chart-container>";
  out += svg;
  out += "</div><script>window.__KORVANTH_STATE__=";
  out += state;
  out += "</script></body></html>";
  return out;
}

}  // namespace korv::plot
