// The `band` radar variant: consecutive series pairs become translucent
// bands with a dashed centre line and a dot per spoke.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/radar/common/radar_grid.hpp"

namespace korv::plot {
namespace {

// Bytes of a trailing white-space character of the text, or 0.
std::size_t trailing_space(std::string_view s) noexcept {
  // back counts from the end, 1 being the last byte. Call it only once the size is known to reach
  // that far, as the subtraction is unsigned and would wrap. The cast keeps bytes above 0x7F
  // positive where char is signed.
  const auto b = [&](std::size_t back) { return static_cast<unsigned char>(s[s.size() - back]); };
  if (s.empty()) return 0;
  const unsigned char last = b(1);
  if (last == 0x20 || (last >= 0x09 && last <= 0x0D)) return 1;
  if (s.size() >= 2 && b(2) == 0xC2 && (last == 0x85 || last == 0xA0)) return 2;
  if (s.size() >= 3) {
    const unsigned char a = b(3), m = b(2);
    if (a == 0xE1 && m == 0x9A && last == 0x80) return 3;                  // U+1680
    // The range test on the last byte has only an upper bound, so the return below rejects bytes
    // under 0x80.
    if (a == 0xE2 && m == 0x80 && (last <= 0x8A || last == 0xA8 || last == 0xA9 || last == 0xAF))
      return last >= 0x80 ? 3 : 0;                                          // U+2000..200A, 2028, 2029, 202F
    if (a == 0xE2 && m == 0x81 && last == 0x9F) return 3;                  // U+205F
    if (a == 0xE3 && m == 0x80 && last == 0x80) return 3;                  // U+3000
  }
  return 0;
}

void strip_suffix(std::string_view& s, std::string_view suffix) noexcept {
  while (s.ends_with(suffix)) s.remove_suffix(suffix.size());
}

void put_point(std::string& svg, double x, double y) {
  text::append_two_decimals(svg, x);
  svg.push_back(',');
  text::append_two_decimals(svg, y);
}

}  // namespace

// White space goes first so that a suffix before it is found: "Load_low " becomes "Load_low", then
// "Load". Matching is case-sensitive, and a suffix repeated at the end is removed each time.
std::string band_label(std::string_view name) {
  while (std::size_t k = trailing_space(name)) name.remove_suffix(k);
  strip_suffix(name, "_low");
  strip_suffix(name, " low");
  strip_suffix(name, "Low");
  return std::string(name);
}

// Series 2k is the low edge of band k and 2k + 1 the high one. Fewer than three axes or two series
// leaves the page empty.
void render_radar_band(std::string& page, const RadarSpec& spec) {
  const std::uint64_t q = spec.axes.size();
  const std::uint64_t n = spec.series.size();
  if (q < 3 || n < 2) {
    page.clear();
    return;
  }
  // Rounds down: five series make two bands, and the fifth is not drawn, though the scale below
  // still counts its values.
  const std::uint64_t bands = n / 2;
  const std::int32_t tb = spec.title.empty() ? 0 : 34;
  RadarGeometry g = radar_layout(spec.width, spec.height, 140, tb, q, n);
  g.max_value = radar_scale_max(spec.series);

  // A band writes under 150 bytes a spoke: both edges, the centre line and
  // its dot.
  PlotFrame f = open_svg_in_page(spec.title, capped_reserve(radar_frame_bytes(spec, 320), 150, sat_mul(q, bands)),
                                 radar_cards_json(spec, bands, 2));
  std::string& svg = f.out;
  write_svg_open(svg, spec.width, spec.height);
  write_svg_title(svg, spec.title, text::to_px(g.cx), spec.title.empty() ? 0 : 24);
  SeenAtPoints over;
  // Passing over holds the ring numbers back and records where they will stand; the bands then add
  // their fills to it, and the numbers are written after them in an ink chosen against what lies
  // beneath.
  write_radar_grid(svg, spec.axes, g, &over);

  std::vector<std::string> labels;
  labels.reserve(bands);
  for (std::size_t k = 0; k < bands; ++k) {
    // Kept past the loop because the legend takes views into these strings.
    labels.push_back(band_label(spec.series[2 * k].name));
    const std::string c = colour_digits(series_colour(spec.palette, k));
    // The band leaves out every spoke where either edge is missing.
    RadarPoints hi, lo;
    hi.reserve(std::min<std::uint64_t>(q, 4096));
    lo.reserve(std::min<std::uint64_t>(q, 4096));
    for (std::uint64_t j = 0; j < q; ++j) {
      const double h = radar_value(spec.series[2 * k + 1].values, j), l = radar_value(spec.series[2 * k].values, j);
      // Dropping the spoke from both lists keeps hi[j] and lo[j] on the same spoke, though j may
      // then no longer be the axis number.
      if (is_missing(h) || is_missing(l)) continue;
      hi.push_back(radar_point(h, j, g));
      lo.push_back(radar_point(l, j, g));
    }
    const std::size_t m = hi.size();
    text::put_i(svg, "<g data-series=\"", static_cast<std::int64_t>(k));
    text::put_i(svg, "\" data-idx=\"", static_cast<std::int64_t>(k));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, labels.back());
    svg.append("\">");
    if (m > 0) {
      svg.append("<path d=\"M ");
      for (std::size_t j = 0; j < m; ++j) {
        if (j) svg.append(" L ");
        put_point(svg, hi[j].first, hi[j].second);
      }
      svg.append(" L ");
      for (std::size_t j = m; j-- > 0;) {
        put_point(svg, lo[j].first, lo[j].second);
        svg.append(" L ");
      }
      put_point(svg, hi[0].first, hi[0].second);
      svg.append(" Z\" fill=\"#").append(c).append("\" fill-opacity=\"0.22\" stroke=\"#").append(c);
      svg.append("\" stroke-width=\"1\" stroke-opacity=\"0.5\"/>");
      // the band: outside the low edge, inside the high one
      over.cover_outlines({hi, lo}, series_colour(spec.palette, k), 0.22);
    }
    // Both ends lie on one spoke, so their midpoint does too: with a scale of 100, edges at 20 and
    // 60 give the point for 40.
    RadarPoints mid(m);
    for (std::size_t j = 0; j < m; ++j)
      mid[j] = {(lo[j].first + hi[j].first) * 0.5, (lo[j].second + hi[j].second) * 0.5};
    write_polygon_points(svg, mid);
    svg.append(" fill=\"none\" stroke=\"#").append(c).append("\" stroke-width=\"2\" stroke-dasharray=\"5,3\"/>");
    for (const auto& [x, y] : mid) {
      text::put_f2(svg, "<circle cx=\"", x);
      text::put_f2(svg, "\" cy=\"", y);
      svg.append("\" r=\"3\" fill=\"#").append(c).append("\" stroke=\"#fff\" stroke-width=\"1.2\"/>");
    }
    svg.append("</g>");
  }
  write_radar_ring_ticks(svg, g, over);
  // Only two or more bands get a legend. It starts at half the height less 11 px a band, but not
  // above tb + 10: at height 400 with two bands and no title, 200 - 22 = 178.
  if (n > 3) {
    const std::int32_t x = spec.width - 130;
    write_key_column(svg, KeyColumn{x, static_cast<double>(radar_legend_y(tb + 10, spec.height, bands, 0)), 24.0,
                                    static_cast<double>(spec.height), 16, spec.whole_series},
                     bands, [&](std::size_t k) -> std::string_view { return labels[k]; },
                     [&](std::size_t k) { return series_colour(spec.palette, k); });
  }
  // svg refers into f, so nothing may be written through it after this move.
  page = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
