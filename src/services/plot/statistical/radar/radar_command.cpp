// The `radar` command: reads the payload into the radar record, draws the
// variant and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

// Leaves the group open: the caller writes the closing tag after its shapes. The limit counts
// bytes, so a name of exactly 16 bytes gets no data-lbl.
void open_radar_group(std::string& svg, std::size_t i, std::string_view name) {
  text::put_i(svg, "<g data-series=\"", static_cast<std::int64_t>(i));
  text::put_i(svg, "\" data-idx=\"", static_cast<std::int64_t>(i));
  if (name.size() > kRadarKeyLimit) {
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, name);
  }
  svg.append("\">");
}

std::string radar_cards_json(const RadarSpec& spec, std::size_t cards, std::size_t lists_per_card) {
  // Slots given by the payload win over generated cards, and with no cards or no lists there is
  // nothing to generate. The early return also keeps zero lists away from the row loops below.
  if (!spec.hover.empty() || cards == 0 || lists_per_card == 0) return html::hover_data_json(spec.hover);
  const std::size_t q = spec.axes.size();
  // Each card its series' name and a row an axis, as a card writes them; a
  // value at most 26 with its quotes, and a row 8 more.
  std::size_t names = 0;
  for (const RadarSeries& s : spec.series) names = sat_add(names, card_text_most(s.name));
  // An upper size for one row, 38 bytes with one list and 68 with a band's two. The saturating
  // sums keep a huge request from wrapping round to a small reserve.
  const std::size_t row = sat_add(sat_mul(lists_per_card, 30), 8);
  CardList list(sat_add(sat_add(names, sat_mul(cards, 32)),
                        sat_mul(cards, sat_add(card_texts_most(spec.axes), sat_mul(q, row)))));
  for (std::size_t k = 0; k < cards; ++k) {
    // The lists of a card lie next to each other in spec.series, so with two lists per card, card
    // 3 reads series 6 and 7. The caller must pass counts whose product does not exceed the number
    // of series.
    const RadarSeries* first = &spec.series[k * lists_per_card];
    list.open(lists_per_card == 1 ? first->name : band_label(first->name), {});
    // Rows stop at the shortest list, so no list is read past its end: 5 axes with lists of 5 and
    // 3 values give rows for axes 0 to 2 at most.
    std::size_t end = q;
    for (std::size_t l = 0; l < lists_per_card; ++l) end = std::min(end, first[l].values.size());
    for (std::size_t j = 0; j < end; ++j) {
      bool whole = true;
      for (std::size_t l = 0; l < lists_per_card && whole; ++l) whole = is_present(first[l].values[j]);
      if (!whole) continue;
      list.open_row(spec.axes[j]);
      for (std::size_t l = 0; l < lists_per_card; ++l) list.value(first[l].values[j]);
      list.close_row();
    }
  }
  return std::move(list).take();
}

namespace {

// The band variant does not get here, since render_radar hands it to render_radar_band first;
// basic and any unlisted value take the default.
RadarDrawer radar_drawer(std::uint8_t variant) noexcept {
  switch (variant) {
    case RADAR_LINES: return &draw_radar_lines;
    case RADAR_FILLED: return &draw_radar_filled;
    case RADAR_MARKERS: return &draw_radar_markers;
    case RADAR_DASHED: return &draw_radar_dashed;
    case RADAR_STACKED: return &draw_radar_stacked;
    case RADAR_POLAR_BAR: return &draw_radar_polar_bar;
    default: return &draw_radar_basic;
  }
}

// A rough output size per series and axis, used only to reserve the page. The figure is higher for
// markers, which add a dot to each vertex, and for polar bars, which write a whole path per value.
std::size_t bytes_per_vertex(std::uint8_t variant) noexcept {
  switch (variant) {
    case RADAR_FILLED:
    case RADAR_STACKED: return 24;
    case RADAR_MARKERS: return 120;
    case RADAR_POLAR_BAR: return 160;
    default: return 80;
  }
}

}  // namespace

std::size_t radar_frame_bytes(const RadarSpec& spec, std::size_t per_series) {
  std::size_t names = 0;
  for (const RadarSeries& s : spec.series) names += s.name.size();
  return sat_add(4096 + 6 * spec.title.size() + 512 * spec.axes.size() + text_bytes(spec.axes),
                 sat_add(sat_mul(per_series, spec.series.size()), 2 * names));
}

void render_radar(std::string& page, const RadarSpec& spec) {
  if (spec.variant == RADAR_BAND) {
    render_radar_band(page, spec);
    return;
  }
  const std::uint64_t q = spec.axes.size();
  const std::uint64_t n = spec.series.size();
  // Fewer than three axes enclose no area. The page is cleared, so the caller gets an empty string
  // and not the former content.
  if (q < 3 || n == 0) {
    page.clear();
    return;
  }
  // The wider reserve makes room for the key, which is drawn under the same n >= 2 test and starts
  // 130 from the right edge. Change the two together.
  const std::int32_t reserve = n >= 2 ? 140 : 20;
  const std::int32_t band = spec.title.empty() ? 0 : 34;
  RadarGeometry g = radar_layout(spec.width, spec.height, reserve, band, q, n);
  // The scale must be set before the grid and the drawer run, as both work from g. For a stacked
  // radar the call also sets g.unit, by which the drawer scales its running totals.
  g.max_value = spec.variant == RADAR_STACKED ? radar_stacked_max(spec, g.unit) : radar_scale_max(spec.series);

  PlotFrame f = open_svg_in_page(
      spec.title, capped_reserve(radar_frame_bytes(spec, 512), bytes_per_vertex(spec.variant), sat_mul(q, n)),
      radar_cards_json(spec, n, 1));
  std::string& svg = f.out;
  write_svg_open(svg, spec.width, spec.height);
  write_svg_title(svg, spec.title, text::to_px(g.cx), spec.title.empty() ? 0 : 24);
  // Where the series fill the plot, the ring texts are written over them.
  const bool fills = spec.variant != RADAR_LINES && spec.variant != RADAR_MARKERS && spec.variant != RADAR_DASHED;
  // The order of the next steps matters: the grid puts the text centres into over, the drawer lays
  // its fills on them, and the ring texts then choose their ink from the result. The line variants
  // pass null, so the grid writes its texts at once.
  SeenAtPoints over;
  write_radar_grid(svg, spec.axes, g, fills ? &over : nullptr);
  radar_drawer(spec.variant)(svg, spec, g, over);
  if (fills) write_radar_ring_ticks(svg, g, over);
  if (n >= 2) {
    // Subtracted in 64 bits so that a very negative width cannot overflow; a width of 700 gives x
    // = 570.
    const std::int32_t x = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{spec.width} - 130, INT32_MIN));
    write_key_column(svg, KeyColumn{x, static_cast<double>(radar_legend_y(band + 10, spec.height, n, 0)), 24.0,
                                    static_cast<double>(spec.height), kRadarKeyLimit, spec.whole_series},
                     n, [&](std::size_t i) -> std::string_view { return spec.series[i].name; },
                     [&](std::size_t i) { return series_colour(spec.palette, i); });
  }
  page = close_svg_in_page(std::move(f));
}

namespace {

// Takes the title, axes and values out of all by move, but copies the names. The options are still
// needed after this call, when the page is finished.
RadarSpec radar_spec_from_input(All& all) {
  ChartData& d = all.data;
  ChartOptions& o = all.options;
  RadarSpec s;
  s.title = std::move(all.title);
  if (d.axes) s.axes = std::move(*d.axes);
  std::vector<std::vector<double>> values;
  if (d.series) values = std::move(*d.series);
  // Without names, every list gets an empty one, so the pairing below drops no series. With names,
  // the shorter side decides: 3 names and 5 lists make 3 series.
  std::vector<std::string> names = o.series_names ? *o.series_names : std::vector<std::string>(values.size());
  s.hover = parse_hover_slots(o);
  const std::size_t pairs = std::min(names.size(), values.size());
  s.series.reserve(pairs);
  for (std::size_t i = 0; i < pairs; ++i) s.series.push_back({std::move(names[i]), std::move(values[i])});
  s.variant = match_radar_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  s.palette = resolve_palette(o);
  // A negative size would make the SVG invalid; it draws like 0.
  s.width = std::max(o.width.value_or(700), 0);
  s.height = std::max(o.height.value_or(560), 0);
  // Only the low eight bits are kept, so 300 becomes 44 and -1 becomes 255.
  s.fill_opacity = o.fill_opacity ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*o.fill_opacity) & 0xFF) : 50;
  return s;
}

// No exception from the drawing leaves this function; it is reported instead. As out is written
// only once the page is finished, a failure in an earlier step leaves its content as it was.
void build_radar_chart(std::string_view json, std::string& out) {
  try {
    All all = parse_chart_input(json);
    RadarSpec spec = radar_spec_from_input(all);
    // past the page's budget its series and axes are thinned, its scale kept the whole's
    thin_radar(spec);
    std::string page;
    render_radar(page, spec);
    std::string done = finish_chart_page(std::move(page), all.options);
    // Text already in out is kept and the page goes after it; an empty out takes over the finished
    // string without a copy.
    if (out.empty()) out = std::move(done);
    else out.append(done);
  } catch (const std::exception& e) {
    report_draw_failure("radar chart", e.what());
  } catch (...) {
    report_draw_failure("radar chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

// The thinning forms declared with the call match those thin_radar notes: fold for stacked series,
// sample for the other variants' series and decimate for the axes.
KORV_REGISTER_CALL(build_radar_chart, ::korv::plot::build_radar_chart)
KORV_THINNING(build_radar_chart, ::korv::kFoldForm | ::korv::kDecimateForm | ::korv::kSampleForm)
