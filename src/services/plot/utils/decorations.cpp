#include "services/plot/utils/decorations.hpp"

#include <span>

#include "bindings/chart_methods/apply/edits.hpp"
#include "bindings/chart_methods/apply/effects.hpp"
#include "bindings/chart_methods/apply/orient_colorbar.hpp"
#include "bindings/chart_methods/apply/page_primitives.hpp"
#include "bindings/settings/color_bindings.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/html/page_script.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace korv::plot {
namespace {

using Decorator = std::string (*)(std::string page, const ChartOptions& o, bool is_3d);

std::string settings_3d(std::string page, const ChartOptions& o) {
  std::string patch;
  auto member = [&](std::string_view key) {
    patch += patch.empty() ? '{' : ',';
    patch += '"';
    patch += key;
    patch += "\":";
  };
  if (o.legend_position) {
    member("legend");
    patch += "true";
    member("legendPos");
    methods::push_script_string(patch, *o.legend_position);
  }
  if (o.title_color) {
    member("titleColor");
    methods::push_script_string(patch, *o.title_color);
  }
  if (o.export_button.value_or(false)) {
    member("exportBtn");
    patch += "true";
  }
  if (patch.empty()) return page;
  patch += '}';
  return settings::inject_3d_config(std::move(page), patch);
}

std::string settings_svg(std::string page, const ChartOptions& o) {
  if (o.legend_position) {
    const std::string& w = *o.legend_position;
    const std::string_view pos = (w == "left" || w == "right" || w == "top" || w == "bottom") ? std::string_view(w)
                                                                                             : std::string_view("right");
    std::string sc = "<script>window.__zk_legend_pos__=";
    methods::push_script_string(sc, pos);
    sc.append(";").append(html::legend_placement_script()).append(";</script>");
    page = methods::add_body_script(std::move(page), sc);
  }
  // Only a colour enters the rule: any other text could end it.
  if (o.title_color && html::is_css_colour(*o.title_color)) {
    std::string st = "<style>.zk-ttl{fill:";
    st.append(*o.title_color).append("!important}</style>");
    page = methods::add_head_style(std::move(page), st);
  }
  return page;
}

std::string decorate_orientation3d(std::string page, const ChartOptions& o, bool) {
  return o.orientation3d ? methods::inject_orient3d(std::move(page), *o.orientation3d) : page;
}

// A 3D page in the terrain style reads as a height map: it gets a colour
// bar on the right unless a position is given.
std::string decorate_colorbar(std::string page, const ChartOptions& o, bool is_3d) {
  if (o.colorbar_position) return methods::inject_colorbar(std::move(page), *o.colorbar_position);
  if (is_3d && parse_bar3d_style(o.scene ? std::string_view(*o.scene) : std::string_view("studio")) == 1)
    return methods::inject_colorbar(std::move(page), "right");
  return page;
}

std::string decorate_despine(std::string page, const ChartOptions& o, bool) {
  return resolve_despine(o.despine) ? methods::edit_despine(std::move(page), nullptr) : page;
}

std::string decorate_no_value(std::string page, const ChartOptions& o, bool) {
  return o.no_value.value_or(false) ? methods::edit_hide_values(std::move(page), nullptr) : page;
}

// The option's own text when given, else the thread's default watermark.
std::string decorate_watermark(std::string page, const ChartOptions& o, bool) {
  if (o.watermark_text) return methods::inject_watermark(std::move(page), *o.watermark_text, o.watermark_opacity.value_or(0.08));
  if (auto wm = thread_watermark()) return methods::inject_watermark(std::move(page), wm->text, wm->opacity);
  return page;
}

std::string decorate_caption(std::string page, const ChartOptions& o, bool) {
  return o.caption ? methods::inject_caption(std::move(page), *o.caption) : page;
}

std::string decorate_glow(std::string page, const ChartOptions& o, bool) {
  return o.glow_color ? methods::inject_glow(std::move(page), *o.glow_color) : page;
}

std::string decorate_highlight(std::string page, const ChartOptions& o, bool) {
  if (!o.highlight_at) return page;
  return methods::inject_highlight(std::move(page), *o.highlight_at,
                                   o.highlight_color ? std::string_view(*o.highlight_color) : "#f59e0b");
}

std::string decorate_subtitle(std::string page, const ChartOptions& o, bool) {
  return o.subtitle ? methods::inject_subtitle(std::move(page), *o.subtitle) : page;
}

std::string decorate_shadow(std::string page, const ChartOptions& o, bool) {
  constexpr std::string_view kDefault = "rgba(0,0,0,.35)";
  if (o.shadow_blur)
    return methods::inject_shadow(std::move(page), *o.shadow_blur, o.shadow_color ? std::string_view(*o.shadow_color) : kDefault);
  if (auto sh = thread_shadow())
    return methods::inject_shadow(std::move(page), sh->blur, sh->color ? std::string_view(*sh->color) : kDefault);
  return page;
}

std::string decorate_pulse(std::string page, const ChartOptions& o, bool) {
  if (!o.pulse_duration) return page;
  std::optional<std::string_view> colour;
  if (o.pulse_color) colour = *o.pulse_color;
  return methods::inject_pulse(std::move(page), *o.pulse_duration, o.pulse_index ? &*o.pulse_index : nullptr,
                               o.pulse_above, colour);
}

std::string decorate_outline(std::string page, const ChartOptions& o, bool) {
  return o.outline_color ? methods::inject_outline(std::move(page), *o.outline_color, o.outline_width.value_or(2.0))
                         : page;
}

// In table order; a decorator joins when its injector is built.
constexpr Decorator kDecorators[] = {
    decorate_orientation3d,
    decorate_colorbar,
    decorate_despine,
    decorate_no_value,
    decorate_watermark,
    decorate_caption,
    decorate_glow,
    decorate_highlight,
    decorate_subtitle,
    decorate_shadow,
    decorate_pulse,
    decorate_outline,
};

}  // namespace

std::string apply_option_decorations(std::string page, const ChartOptions& o) {
  const bool is_3d = html::find_text(page, "class=\"c3w\"") != std::string::npos;
  page = is_3d ? settings_3d(std::move(page), o) : settings_svg(std::move(page), o);
  for (Decorator d : kDecorators) page = d(std::move(page), o, is_3d);
  return page;
}

}  // namespace korv::plot
