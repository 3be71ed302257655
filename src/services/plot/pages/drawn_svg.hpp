#pragma once
// The picture a chart page shows once its scripts have run, for the files
// the export methods write. A browser draws the page and the picture is
// taken from what it drew: the marks the methods' scripts add, the styles
// the page gives them and what the page shows around the chart (subtitle,
// notes, watermark, colour bar) become one standalone SVG. Without a
// browser, or when it fails, the picture is the chart's SVG as the page text
// holds it (standalone_svg), and the note names what that leaves out.
#include <string>
#include <string_view>

namespace korv::pages {

struct Picture {
  std::string svg;
  // One whole diagnostic line, or empty: what the picture leaves out and why.
  std::string note;
};

// page holds an SVG span (extract_svg); call names the method for the note
// ("export_svg"). Runs a browser: call it with the interpreter lock released.
Picture drawn_picture(std::string_view page, std::string_view call);

}  // namespace korv::pages
