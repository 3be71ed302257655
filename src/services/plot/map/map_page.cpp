#include "services/plot/map/map_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/missing.hpp"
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
  in.own_hover = !in.hover.empty();
  if (in.hover.empty()) {
    in.hover.reserve(in.n);
    for (std::size_t i = 0; i < in.n; ++i) {
      HoverSlot s;
      s.title = in.labels[i];
      if (is_present(in.values[i])) s.kv.emplace_back("Valeur", text::value_text(in.values[i]));
      in.hover.push_back(std::move(s));
    }
  }
  return in;
}

namespace {

// The path data of every outline at one drawing size. Every map page writes
// the whole map once and the labelled countries again, so the text is made
// once per size and reused.
struct Outlines {
  std::int32_t width = 0, height = 0;
  std::vector<std::vector<std::string>> d;  // by country, by polygon: "M.. L.. Z"
};

std::shared_ptr<const Outlines> make_outlines(std::int32_t width, std::int32_t height) {
  auto o = std::make_shared<Outlines>();
  o->width = width;
  o->height = height;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const std::vector<CountryShape>& map = WORLD_MAP();
  o->d.resize(map.size());
  for (std::size_t k = 0; k < map.size(); ++k) {
    for (const Polygon& p : map[k].polygons) {
      if (p.size() < 3) continue;
      std::string d;
      {
        // Each point at most 2 x 22 bytes plus " L" and a comma.
        text::Room room(d, 8 + p.size() * 48);
        char* w = text::write_lit(room.p, "M");
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (i) w = text::write_lit(w, " L");
          w = write_one_decimal(w, p[i].x / kMapWidth * W);
          *w++ = ',';
          w = write_one_decimal(w, p[i].y / kMapHeight * H);
        }
        room.p = text::write_lit(w, " Z");
      }
      o->d[k].push_back(std::move(d));
    }
  }
  return o;
}

std::shared_ptr<const Outlines> outlines(std::int32_t width, std::int32_t height) {
  static std::mutex mu;
  static std::shared_ptr<const Outlines> last;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (last && last->width == width && last->height == height) return last;
  }
  std::shared_ptr<const Outlines> made = make_outlines(width, height);
  std::lock_guard<std::mutex> lock(mu);
  last = made;
  return made;
}

void append_paths(std::string& out, const std::vector<std::string>& ds, std::string_view attrs) {
  for (const std::string& d : ds) {
    out += "<path d=\"";
    out += d;
    out += '"';
    out += attrs;
    out += "/>";
  }
}

}  // namespace

void append_country_paths(std::string& out, const CountryShape& country, std::int32_t width, std::int32_t height,
                          std::string_view attrs) {
  const std::vector<CountryShape>& map = WORLD_MAP();
  const std::shared_ptr<const Outlines> o = outlines(width, height);
  // Only countries of the world map itself have outlines at hand (std::less
  // orders any two pointers).
  const CountryShape* c = &country;
  if (std::less<const CountryShape*>()(c, map.data()) || !std::less<const CountryShape*>()(c, map.data() + map.size()))
    return;
  append_paths(out, o->d[static_cast<std::size_t>(c - map.data())], attrs);
}

void append_base_layer(std::string& out, std::int32_t width, std::int32_t height, std::string_view attrs) {
  const std::shared_ptr<const Outlines> o = outlines(width, height);
  for (const std::vector<std::string>& ds : o->d) append_paths(out, ds, attrs);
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
  // 2000 bytes an entry plus the outlines (about 95,000 points at 12 bytes);
  // labels past the map's own size add no outline, so the entries are capped.
  const std::size_t entries = std::min<std::size_t>(n, 1024) * 2000;
  return entries + 4096 + 1300000;
}

std::vector<MapMark> plan_map_marks(std::string_view chart, MapInput& in) {
  // A country's tooltip lists this many of its rows, the last ones.
  constexpr std::size_t kListedRows = 8;
  constexpr std::size_t kNamedInLine = 3;
  const std::vector<CountryShape>& map = WORLD_MAP();
  std::vector<std::size_t> rows_of(map.size(), 0), last(map.size(), 0);
  std::vector<std::uint32_t> at(in.n, UINT32_MAX);  // the row's country, by its place in the map
  for (std::size_t i = 0; i < in.n; ++i) {
    const CountryShape* c = find_country(in.labels[i]);
    // A country without a value is not marked.
    if (!c || is_missing(in.values[i])) continue;
    const auto k = static_cast<std::uint32_t>(c - map.data());
    at[i] = k;
    ++rows_of[k];
    last[k] = i;
  }
  std::vector<MapMark> marks;
  std::size_t repeated = 0;
  std::string named;
  for (std::size_t i = 0; i < in.n; ++i) {
    if (at[i] == UINT32_MAX || last[at[i]] != i) continue;
    const std::size_t k = at[i];
    marks.push_back({&map[k], i});
    if (rows_of[k] < 2) continue;
    if (++repeated <= kNamedInLine) {
      if (!named.empty()) named += ", ";
      named += map[k].code;
      named += ' ';
      text::append_uint(named, rows_of[k]);
      named += " rows";
    }
  }
  if (repeated == 0) return marks;
  if (repeated > kNamedInLine) named += ", ...";
  std::string line = "korvanth: ";
  line += chart;
  line += ": ";
  text::append_uint(line, repeated);
  line += repeated == 1 ? " country is" : " countries are";
  line += " named by more than one row (";
  line += named;
  line += "); each is drawn once, coloured by its last row, and its tooltip lists its rows\n";
  diag::write_line(line);
  if (in.own_hover) return marks;
  // The drawn row's tooltip: its value first, then how many rows name the
  // country and the values of the last few of them before it.
  std::vector<std::size_t> skip(map.size(), 0);
  for (std::size_t k = 0; k < map.size(); ++k)
    if (rows_of[k] > kListedRows) skip[k] = rows_of[k] - kListedRows;
  for (std::size_t i = 0; i < in.n; ++i) {
    const std::uint32_t k = at[i];
    if (k == UINT32_MAX || rows_of[k] < 2 || last[k] == i) continue;
    if (skip[k]) {
      --skip[k];
      continue;
    }
    auto& kv = in.hover[last[k]].kv;
    if (kv.size() == 1) {
      std::string count = std::to_string(rows_of[k]);
      if (rows_of[k] > kListedRows) count += " (the last " + std::to_string(kListedRows) + " listed)";
      kv.emplace_back("Rows", std::move(count));
    }
    std::string key = "Row ";
    text::append_uint(key, i);
    kv.emplace_back(std::move(key), text::value_text(in.values[i]));
  }
  return marks;
}

void report_unmatched_labels(std::string_view chart, const MapInput& in) {
  constexpr std::size_t kShown = 3;
  std::size_t unmatched = 0;
  std::string shown;
  for (std::size_t i = 0; i < in.n; ++i) {
    if (find_country(in.labels[i])) continue;
    if (++unmatched > kShown) continue;
    if (!shown.empty()) shown += ", ";
    // One short line whatever the label holds.
    json::append_quoted_excerpt(shown, in.labels[i], '\'');
  }
  if (unmatched == 0) return;
  std::string line = "korvanth: ";
  line += chart;
  line += ": ";
  text::append_uint(line, unmatched);
  line += " of ";
  text::append_uint(line, in.n);
  line += in.n == 1 ? " label names" : " labels name";
  line += " no country (";
  line += shown;
  if (unmatched > kShown) line += ", ...";
  line += "); a label is a country's English name or its ISO 3166-1 two- or three-letter code\n";
  diag::write_line(line);
}

}  // namespace korv::plot::map
