// The `pulse` command: reads the payload into the pulse record, draws the
// variant and finishes the page.
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/pulse/pulse_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// Filled and outlined are the radial drawing with one flag set; PULSE_RADIAL itself and a number
// outside the enum take the default.
std::string render_pulse_page(const PulseSpec& spec, std::uint8_t variant) {
  switch (variant) {
    case PULSE_WAVE: return render_pulse_wave(spec);
    case PULSE_DOT: return render_pulse_dot(spec);
    case PULSE_FILLED: return render_pulse_radial(spec, true, false);
    case PULSE_OUTLINED: return render_pulse_radial(spec, false, true);
    default: return render_pulse_radial(spec, false, false);
  }
}

// May throw; build_pulse stands around it. out is touched only in the last step, so a failure
// while parsing or drawing leaves it as it was.
void build_pulse_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  PulseSpec spec;
  spec.title = std::move(all.title);
  // Runs while labels and values are still in the parsed input, before they are moved into the
  // spec.
  leave_out_negatives("pulse", "spoke lengths take values of 0 or more", all.data.labels, all.data.values);
  if (all.data.labels) spec.labels = std::move(*all.data.labels);
  if (all.data.values) spec.values = std::move(*all.data.values);
  spec.palette = resolve_palette(o);
  // An absent variant reads as "radial". The number is settled before thinning, which counts the
  // longer of labels and values for the radial forms and the values alone for wave and dot.
  const std::uint8_t variant =
      match_pulse_variant(o.variant ? std::string_view(*o.variant) : std::string_view("radial"));
  spec.hover = parse_hover_slots(o);
  spec.width = o.width.value_or(560);
  spec.height = o.height.value_or(560);
  // past the page's budget its spokes are thinned, every number kept the whole's
  thin_pulse(spec, variant);

  std::string done = finish_chart_page(render_pulse_page(spec, variant), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Stops exceptions here: what() is reported where there is one, and a null message otherwise.
void build_pulse(std::string_view json, std::string& out) {
  try {
    build_pulse_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("pulse chart", e.what());
  } catch (...) {
    report_draw_failure("pulse chart", nullptr);
  }
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_pulse, ::korv::plot::build_pulse)
KORV_THINNING(build_pulse, ::korv::kDecimateForm)
