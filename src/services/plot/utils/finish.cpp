#include "services/plot/utils/finish.hpp"

#include <cstdint>
#include <utility>

#include "services/plot/settings/color_bindings.hpp"
#include "services/plot/chart_input/annotate/draw_annotations.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/utils/decorations.hpp"

namespace korv::plot {
namespace {

constexpr std::string_view kHeadEnd = "</head>";

// A head that already ends with the responsive style was written by the
// renderer (write_chart_page_head): such a page holds no srcdoc document,
// since every text in it went through an escaper, so there is nothing left to
// do. Any other page gets the style in its head and in every nested page.
// `before_end`: bytes of a style that stands between it and the head's end.
std::string with_responsive_style(std::string page, std::size_t before_end = 0) {
  const std::string_view css = html::responsive_css();
  const std::size_t h = html::find_text(page, kHeadEnd);
  if (h != std::string::npos && h >= css.size() + before_end &&
      std::string_view(page).substr(h - before_end - css.size(), css.size()) == css)
    return page;
  std::string style;
  style.reserve(css.size() + kHeadEnd.size());
  style.append(css).append(kHeadEnd);
  return html::transform_page_deep(std::move(page), html::insert_before_head_end(style));
}

std::int32_t explicit_angle(std::uint8_t option) noexcept {
  switch (option) {
    case 2: return 90;
    case 3: return 180;
    case 4: return 270;
    default: return 0;
  }
}

std::string option_decorations_step(std::string page, const ChartOptions& o) {
  return apply_option_decorations(std::move(page), o);
}

std::string finish_2d(std::string page, const ChartOptions& o, bool auto_rotate) {
  const std::optional<std::string> bg = choose_background(o);
  std::optional<std::string_view> bgv;
  if (bg) bgv = *bg;
  // A background its head took early stands after the responsive style.
  std::size_t early = 0;
  page = html::settle_planned_background(std::move(page), bgv, early);
  page = with_responsive_style(std::move(page), early > 1 ? early : 0);
  if (early) bgv.reset();  // the head has it already
  page = html::hide_axes(std::move(page), bgv, !o.no_x_axis.value_or(false), !o.no_y_axis.value_or(false));

  std::int32_t angle = 0;
  if (o.orientation_option)
    angle = explicit_angle(*o.orientation_option);
  else if (auto_rotate && o.is_horizontal())
    angle = 90;
  page = html::rotate_chart_page(std::move(page), angle);

  page = draw_annotations(std::move(page), o);
  page = option_decorations_step(std::move(page), o);
  page = settings::inject_color_bindings(std::move(page));
  if (o.theme) page = apply_theme_effect(std::move(page), *o.theme);
  return page;
}

}  // namespace

std::optional<std::string> choose_background(const ChartOptions& o) {
  const std::optional<std::string>& chosen = o.background ? o.background : o.bg_color;
  if (chosen && html::page_colour(*chosen)) return chosen;
  std::optional<std::string> bg = thread_background();
  if (bg && !html::page_colour(*bg)) bg.reset();
  return bg;
}

std::string finish_chart_page(std::string page, const ChartOptions& options) {
  return finish_2d(std::move(page), options, true);
}

std::string finish_chart_page_unrotated(std::string page, const ChartOptions& options) {
  return finish_2d(std::move(page), options, false);
}

std::string finish_page_basic(std::string page, const ChartOptions& o) {
  const std::optional<std::string> bg = choose_background(o);
  std::size_t early = 0;
  page = html::settle_planned_background(std::move(page), bg ? std::optional<std::string_view>(*bg) : std::nullopt,
                                         early);
  if (bg && !early) page = html::set_page_background(std::move(page), std::string_view(*bg));
  page = draw_annotations(std::move(page), o);
  page = option_decorations_step(std::move(page), o);
  page = settings::inject_color_bindings(std::move(page));
  return page;
}

}  // namespace korv::plot
