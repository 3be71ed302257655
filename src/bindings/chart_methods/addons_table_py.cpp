// The interactive add-on block of Chart.
#include "services/plot/edits/addons.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// Every edit here takes the page by value and moves it on, so a large page is not copied at this
// step. The unnamed Arg pointer keeps the signature equal to that of the edits with parameters.
std::string edit_png(std::string page, const Arg*) { return inject_png_button(std::move(page)); }
std::string edit_lasso(std::string page, const Arg*) { return inject_lasso(std::move(page)); }
std::string edit_slider(std::string page, const Arg*) { return inject_range_slider(std::move(page)); }
std::string edit_buttons(std::string page, const Arg*) { return inject_range_buttons(std::move(page)); }
// Indexes follow pFrames. Omitted labels become a null pointer, while a given list is passed by
// address and stays owned by the argument array.
std::string edit_frames(std::string page, const Arg* a) {
  return inject_frames(std::move(page), a[0].num_lists, a[1].integer, a[2].present ? &a[2].texts : nullptr);
}
// Leaves an optional empty when its argument is absent, which keeps an omitted color distinct from
// an empty string. The views point into the argument array and are valid only while it lives.
std::string edit_secondary(std::string page, const Arg* a) {
  std::optional<std::string_view> color, label;
  if (a[1].present) color = a[1].text;
  if (a[2].present) label = a[2].text;
  return inject_secondary_y(std::move(page), a[0].nums, color, label);
}
std::string edit_bar_scale(std::string page, const Arg* a) { return inject_bar_scale(std::move(page), a[0].nums); }

// A null default marks a required parameter; otherwise the text is the default as Python would
// write it. Reordering entries means changing the indexes in edit_frames too.
constexpr Param pFrames[] = {
    {"frames", K::NumberListList, nullptr}, {"speed_ms", K::Long, "600"}, {"labels", K::TextList, "None"}};
constexpr Param pSecondary[] = {
    {"values", K::NumberList, nullptr}, {"color", K::Text, "None"}, {"label", K::Text, "None"}};
constexpr Param pFactors[] = {{"factors", K::NumberList, nullptr}};

// Each alias is a full row, and it must pair the same parameter array and edit as its main name,
// since the edit reads arguments by index.
constexpr MethodRow kAddons[] = {
    row("png_button", edit_png),
    row("export_png_button", edit_png),
    row("download_png", edit_png),
    row("png_download", edit_png),
    row("lasso", edit_lasso),
    row("box_select", edit_lasso),
    row("rect_select", edit_lasso),
    row("rubber_band", edit_lasso),
    row("range_slider", edit_slider),
    row("time_slider", edit_slider),
    row("slider", edit_slider),
    row("filter_range", edit_slider),
    row("date_range", edit_slider),
    row("range_buttons", edit_buttons),
    row("time_range_buttons", edit_buttons),
    row("date_buttons", edit_buttons),
    row("range_selector", edit_buttons),
    row("quick_range", edit_buttons),
    row("frames", pFrames, edit_frames),
    row("animate_frames", pFrames, edit_frames),
    row("play", pFrames, edit_frames),
    row("frame_animation", pFrames, edit_frames),
    row("slider_animation", pFrames, edit_frames),
    row("secondary_y", pSecondary, edit_secondary),
    row("y2", pSecondary, edit_secondary),
    row("right_axis", pSecondary, edit_secondary),
    row("dual_axis", pSecondary, edit_secondary),
    row("twin_axis", pSecondary, edit_secondary),
    row("second_axis", pSecondary, edit_secondary),
    row("bar_scale", pFactors, edit_bar_scale),
    row("visual_scale", pFactors, edit_bar_scale),
    row("bar_heights", pFactors, edit_bar_scale),
    row("scale_bars", pFactors, edit_bar_scale),
};

// Definition order matters: objects in one source file are initialised top to bottom, so the table
// exists before the block takes its items, and the block before the registrar uses it.
const MethodTable<kAddons, std::size(kAddons)> kTable;
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
