#pragma once

#include <string_view>

namespace korv::plot::html {

// The constant script body of every chart page: it starts right after the
// hover data ("var data=" + JSON) with ";\n\nvar dpts=..." and ends with
// "})();</script>". The script opening with the wrapper id is the page
// tail's to write.
std::string_view page_script();
// The same for a page of more marks than it can set up at start without
// holding the tab (see kStillMarks): no entrance, and the marks' roles,
// labels and focus listeners come as focus reaches them.
std::string_view still_page_script();

// The legend placement script as bare JavaScript (no script tags); the
// option decorations set window.__zk_legend_pos__ just before it in the
// same script element.
std::string_view legend_placement_script();

}  // namespace korv::plot::html
