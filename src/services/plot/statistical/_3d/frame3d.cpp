/*
 * Carries a 3D chart from its parsed options to the output text. read_frame collects the title,
 * labels, size and scene, write_3d_page joins them with the chart's point lists into one page, and
 * deliver finishes that page and adds it to the output. The note and merged-mark helpers extend
 * the script text that travels with the lists, so they have to run before write_3d_page.
 */
#include "services/plot/statistical/_3d/frame3d.hpp"

#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/plot/statistical/_3d/page_args.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"
#include "services/plot/utils/finish.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot::stat3d {

std::optional<std::string> frame_background(const ChartOptions& o) {
  const auto bg = background_3d(o);
  return bg ? std::optional<std::string>(*bg) : std::nullopt;
}

Frame3D read_frame(const All& all, std::int32_t default_width) {
  const ChartOptions& o = all.options;
  Frame3D f;
  f.title = all.title;
  f.x_label = o.x_label.value_or("");
  f.y_label = o.y_label.value_or("");
  // Only an absent label becomes "Z"; one given as empty text stays empty.
  f.z_label = o.z_label.value_or("Z");
  f.background = frame_background(o);
  f.width = o.width.value_or(default_width);
  f.height = o.height.value_or(560);
  // Without a scene option the style is looked up for "studio", not for the struct's own default
  // word.
  f.style = bar3d_style_of(o.scene ? std::string_view(*o.scene) : "studio");
  return f;
}

void append_note_script(std::string& script, std::string_view note) {
  script += "var NOTE='";
  // The note sits between single quotes in the script, so an unescaped quote in it would end the
  // string early.
  html::js_escape(script, note);
  script += "';";
}

void append_merged_script(std::string& script, std::size_t first) {
  script += "var OI=";
  text::append_uint(script, first);
  script += ",OC='";
  text::append_hex_rgb(script, kMergedMarkColour);
  script += "';";
}

void write_3d_page(std::string& out, const Frame3D& f, std::uint8_t kind, const Lists3D& lists) {
  html::Page3D pg;
  // The cast is unchecked, so the Kind3D numbers must stay equal to those of html::Page3dMode.
  pg.mode = static_cast<html::Page3dMode>(kind);
  pg.title = f.title;
  // The page refers to the caller's lists without copying them, so they must live until
  // build_3d_page returns.
  pg.x = lists.x;
  pg.y = lists.y;
  pg.z = lists.z;
  pg.x_label = f.x_label;
  pg.y_label = f.y_label;
  pg.z_label = f.z_label;
  pg.color_values = lists.c;
  pg.point_labels = lists.cl;
  pg.row_names = lists.rows;
  pg.col_names = lists.cols;
  pg.width = f.width;
  pg.height = f.height;
  if (f.background) pg.background = std::string_view(*f.background);
  pg.style = f.style;
  pg.extra_script = lists.extra;
  pg.drawn = lists.drawn;
  html::build_3d_page(out, pg);
}

void deliver(std::string page, const ChartOptions& o, std::string& out) {
  std::string done = finish_page_basic(std::move(page), o);
  // An empty output takes over the finished page without copying it; otherwise the page goes after
  // what is already there.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// e is null when the thrown object was not a std::exception, and the report then carries no
// message text.
void report_failure(std::string_view chart, const std::exception* e) noexcept {
  report_chart_failure(chart, e ? e->what() : nullptr);
}

}  // namespace korv::plot::stat3d
