// The `gauge` command: reads the payload into the gauge record, draws the
// variant's dial and finishes the page.
#include <algorithm>
#include <cmath>
#include <optional>
#include <exception>
#include <string>
#include <string_view>

#include "platform/diag.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/gauge/gauge_drawers.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {

GaugeDrawer gauge_drawer(std::uint8_t variant) noexcept {
  switch (variant) {
    case GAUGE_RADIAL: return &draw_gauge_radial;
    case GAUGE_ARC270: return &draw_gauge_arc270;
    case GAUGE_SLEEK: return &draw_gauge_sleek;
    case GAUGE_TICK: return &draw_gauge_tick;
    case GAUGE_SEGMENTED: return &draw_gauge_segmented;
    case GAUGE_GLOW: return &draw_gauge_glow;
    case GAUGE_CONCENTRIC: return &draw_gauge_concentric;
    default: return &draw_gauge_basic;  // a sparkline never nests
  }
}

std::string render_gauge_page(const GaugeSpec& spec) {
  std::string page;
  if (spec.variant == GAUGE_SPARKLINE) {
    build_gauge_sparkline(page, spec);
    return page;
  }
  const bool round = spec.variant == GAUGE_RADIAL || spec.variant == GAUGE_ARC270;
  const GaugeGeometry geo = gauge_geometry(spec, round ? 0.55 : 0.65, round ? 0.36 : 0.38);
  PlotFrame f = open_svg_in_page(spec.title, gauge_svg_bytes(spec), html::hover_data_json(spec.hover));
  std::string& svg = f.out;
  write_gauge_svg_root(svg, spec);
  gauge_drawer(spec.variant)(svg, spec, geo);
  return close_svg_in_page(std::move(f));
}

namespace {

void append_number(std::string& line, std::string_view lead, double v) {
  line.append(lead);
  append_given(line, v);
}

// An end of the scale that is no number (NaN, an infinity) has no place on
// a dial: the end's default stands in, and the line says so.
double scale_end(std::optional<double> given, double fallback, std::string_view key, std::string_view verb) {
  if (!given || std::isfinite(*given)) return given.value_or(fallback);
  std::string line = "korvanth: gauge: ";
  append_number(line, std::string(key) + " ", *given);
  line.append(" is no end of a scale: the scale ").append(verb);
  append_number(line, " at ", fallback);
  line.append(" instead\n");
  diag::write_line(line);
  return fallback;
}

// What the dial cannot show as given: a scale that does not run upwards
// (the value stands at one of its ends), and a value past the scale (the
// dial stops at the end it passes; the readout shows the value).
void say_off_scale(const GaugeSpec& spec, bool value_given) {
  std::string line = "korvanth: gauge: ";
  if (!(spec.min_val < spec.max_val)) {
    append_number(line, "min_val ", spec.min_val);
    append_number(line, " is not below max_val ", spec.max_val);
    line.append(": the scale does not run upwards, and the dial shows the value at one of its ends (give min_val "
                "below max_val)\n");
  } else if (value_given && std::isfinite(spec.value) && (spec.value < spec.min_val || spec.value > spec.max_val)) {
    const bool above = spec.value > spec.max_val;
    append_number(line, "value ", spec.value);
    append_number(line, above ? " is past the scale's end " : " is below the scale's start ",
                  above ? spec.max_val : spec.min_val);
    line.append(": the dial stops at that end, and the readout shows the value\n");
  } else {
    return;
  }
  diag::write_line(line);
}

void build_gauge_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  GaugeSpec spec;
  spec.title = std::move(all.title);
  spec.value = all.data.value.value_or(0.0);
  spec.hover = parse_hover_slots(o);
  spec.variant = match_gauge_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  if (o.label) spec.caption = *o.label;
  if (o.base_style) spec.base_style = *o.base_style;
  if (o.history) spec.history = *o.history;
  // (NaN and the infinities read as 0: the ends as the payload wrote them)
  const auto written = [&](const std::optional<double>& v, ChartOptionId id) {
    return v ? std::optional<double>(as_written(o, id, *v)) : std::nullopt;
  };
  spec.min_val = scale_end(written(o.min_val, ChartOptionId::min_val), 0.0, "min_val", "starts");
  spec.max_val = scale_end(written(o.max_val, ChartOptionId::max_val), 100.0, "max_val", "ends");
  spec.comparison = o.comparison.value_or(0.0);
  say_off_scale(spec, all.data.value.has_value());
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(400), 0);
  spec.height = std::max(o.height.value_or(300), 0);
  spec.earlier_form = build::is_earlier();
  // past the page's budget its history is thinned, every number kept the whole's
  thin_gauge_history(spec);

  std::string done = finish_chart_page(render_gauge_page(spec), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_gauge(std::string_view json, std::string& out) {
  try {
    build_gauge_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("gauge chart", e.what());
  } catch (...) {
    report_draw_failure("gauge chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_gauge, ::korv::plot::build_gauge)
KORV_THINNING(build_gauge, ::korv::kDecimateForm)
