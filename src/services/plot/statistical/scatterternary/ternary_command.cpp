// The `build_scatter_ternary` command.
#include <exception>
#include <string>

#include "bindings/call_registry.hpp"
#include "platform/diag.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/scatterternary/ternary_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

template <class T>
std::vector<T> take(std::optional<std::vector<T>>& v) {
  return v ? std::move(*v) : std::vector<T>{};
}

std::string corner(std::optional<std::string>& v, std::string_view fallback) {
  return (v && !v->empty()) ? std::move(*v) : std::string(fallback);
}

void build_ternary_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartData& d = all.data;
  ChartOptions& o = all.options;
  TernarySpec s;
  s.title = all.title;
  s.labels = take(d.labels);
  s.x = take(d.x);
  s.y = take(d.y);
  s.z = take(d.z);
  s.hover_slots = parse_hover_slots(o);
  s.variant = match_ternary_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  s.palette = resolve_palette(o);
  s.color_values = o.color_values ? *o.color_values : std::vector<double>{};
  s.x_label = corner(o.x_label, "A");
  s.y_label = corner(o.y_label, "B");
  s.z_label = corner(o.z_label, "C");
  s.point_size = o.point_size.value_or(4.0);
  s.width = o.width.value_or(700);
  s.height = o.height.value_or(640);
  std::string done = finish_chart_page(render_scatter_ternary(s), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_scatter_ternary(std::string_view json, std::string& out) {
  try {
    build_ternary_into(json, out);
  } catch (const std::exception& e) {
    diag::write_line(std::string("korvanth: ternary chart failed (") + e.what() + ")\n");
  } catch (...) {
    diag::write_line("korvanth: ternary chart failed\n");
  }
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_scatter_ternary, ::korv::plot::build_scatter_ternary)
