#pragma once
// The picture a chart page shows once its scripts have run, for the files
// the export methods write. A browser draws the page and the picture is
// taken from what it drew: the marks the methods' scripts add, the styles
// the page gives them and what the page shows around the chart (subtitle,
// notes, watermark, colour bar) become one standalone SVG. Without a
// browser, or when it fails, the picture is the chart's SVG as the page text
// holds it (standalone_svg), and the note names what that leaves out; a
// page drawn on a canvas has no such text, and then has no picture.
#include <string>
#include <string_view>

namespace korv::pages {

struct Picture {
  std::string svg;
  // One whole diagnostic line, or empty: what the picture leaves out and why.
  std::string note;
  // Where svg is empty: why there is no picture, for the error the caller
  // raises ("export_svg: the chart is drawn on a canvas ...").
  std::string failure;
  // A signal handler of the host asked the browser's wait to end: no
  // picture, and nothing is to be written.
  bool stopped = false;
};

// A page whose chart is drawn on a canvas: no "<svg", a canvas element.
// Its picture is the canvas as the browser drew it.
bool drawn_on_canvas(std::string_view page);

// page holds an SVG span (extract_svg) or is drawn on a canvas; call names
// the method for the note ("export_svg"). Runs a browser: call it with the
// interpreter lock released.
Picture drawn_picture(std::string_view page, std::string_view call);

}  // namespace korv::pages
