#include "services/plot/map/map_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot::map {
namespace {

// One decimal by the rule of the two-decimal form: trunc(|v| * 10 + 0.5).
inline char* write_one_decimal(char* p, float v) noexcept {
  const double s = std::fabs(static_cast<double>(v)) * 10.0 + 0.5;
  std::uint64_t m;
  if (std::isnan(s)) m = 0;
  else if (s >= 18446744073709551616.0) m = std::numeric_limits<std::uint64_t>::max();
  else m = static_cast<std::uint64_t>(s);
  if (v < 0) *p++ = '-';
  p = std::to_chars(p, p + 20, m / 10).ptr;
  p[0] = '.';
  p[1] = static_cast<char>('0' + m % 10);
  return p + 2;
}

}  // namespace

MapInput read_map_input(std::string_view json) {
  MapInput in;
  in.all = parse_chart_input(json);
  const ChartOptions& opt = in.all.options;
  if (in.all.data.labels) in.labels = *in.all.data.labels;
  if (in.all.data.values) in.values = *in.all.data.values;
  in.n = std::min(in.labels.size(), in.values.size());
  in.width = opt.width.value_or(1200);
  in.height = opt.height.value_or(600);
  in.hover = parse_hover_slots(opt);
  if (in.hover.empty()) {
    in.hover.reserve(in.n);
    for (std::size_t i = 0; i < in.n; ++i) {
      HoverSlot s;
      s.title = in.labels[i];
      s.kv.emplace_back("Valeur", text::two_decimals(in.values[i]));
      in.hover.push_back(std::move(s));
    }
  }
  return in;
}

void append_country_paths(std::string& out, const CountryShape& country, std::int32_t width, std::int32_t height,
                          std::string_view attrs) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  for (const Polygon& p : country.polygons) {
    if (p.size() < 3) continue;
    // Each point at most 2 x 24 bytes plus " L" and a comma.
    text::Room room(out, 16 + p.size() * 52 + attrs.size());
    char* w = text::write_lit(room.p, "<path d=\"M");
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i) w = text::write_lit(w, " L");
      w = write_one_decimal(w, p[i].x / kMapWidth * W);
      *w++ = ',';
      w = write_one_decimal(w, p[i].y / kMapHeight * H);
    }
    w = text::write_lit(w, " Z\"");
    w = text::write_text(w, attrs);
    room.p = text::write_lit(w, "/>");
  }
}

void append_base_layer(std::string& out, std::int32_t width, std::int32_t height, std::string_view attrs) {
  for (const CountryShape& c : WORLD_MAP()) append_country_paths(out, c, width, height, attrs);
}

void append_map_svg_open(std::string& out, std::int32_t width, std::int32_t height, std::string_view background) {
  text::put_i(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", width);
  text::put_i(out, "\" height=\"", height);
  text::put_i(out, "\" viewBox=\"0 0 ", width);
  text::put_i(out, " ", height);
  out += "\"><rect width=\"100%\" height=\"100%\" fill=\"";
  out += background;
  // A country is hundreds of marks: the page's staggered entrance would take
  // tens of seconds to reach the last one, so every mark enters at once.
  out += "\"/><style>path[data-idx]{animation-delay:0ms!important}</style>";
}

void finish_map_page(const MapInput& in, std::string_view svg, std::string& out) {
  std::string page;
  if (!svg.empty()) page = html::write_chart_page(in.all.title, svg, html::hover_data_json(in.hover));
  std::string done = finish_chart_page(std::move(page), in.all.options);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

std::size_t map_svg_reserve(std::size_t n) {
  // 2000 bytes an entry plus the outlines (about 95,000 points at 12 bytes), capped.
  const std::size_t entries = std::min<std::size_t>(n, 1u << 16) * 2000;
  return entries + 4096 + 1300000;
}

}  // namespace korv::plot::map
